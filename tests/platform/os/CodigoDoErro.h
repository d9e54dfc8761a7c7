#pragma once

#include "platform/os/ErroDeCanal.h"

namespace kalvo::teste {

// The errno of the ErroDeCanal the call threw; 0 when it threw nothing.
template <class F>
int CodigoDoErro(F&& f)
{
    try {
        f();
    } catch (const os::ErroDeCanal& e) {
        return e.codigo();
    }
    return 0;
}

} // namespace kalvo::teste
