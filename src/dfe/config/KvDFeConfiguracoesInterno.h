#pragma once

// What the configuration's groups share: passing a setting on to the facade, and reading a
// text file of lines.

#include "dfe/crypto/KvDFeSSL.h"

#include <QString>
#include <QStringList>

namespace kalvo {

// Stores a new value and, when the configuration has a facade, passes it on; an unchanged
// value is not passed again (the facade may have dropped it on purpose).
template <typename T, typename Setter>
void MudarEPassar(T& campo, const T& valor, TDFeSSL* ssl, Setter setter)
{
    if (campo == valor)
        return;
    campo = valor;
    if (ssl)
        (ssl->*setter)(valor);
}

// Lines of a text as a string list keeps them: the break after the last line makes no line.
QStringList LinhasDoTexto(const QString& texto);

QString TextoDoArquivo(const QString& nome);

} // namespace kalvo
