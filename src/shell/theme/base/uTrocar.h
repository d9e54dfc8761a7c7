#pragma once

namespace kalvo {

// Property writers: stores the value and tells whether it changed.
template <typename T, typename V>
bool Trocar(T& campo, const V& valor)
{
    if (campo == valor)
        return false;
    campo = valor;
    return true;
}

} // namespace kalvo
