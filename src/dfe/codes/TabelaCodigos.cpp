/*
 * Throws when CodigoEstrito finds no row for a code, keeping the exception type out of the header.
 */
#include "dfe/codes/TabelaCodigos.h"

#include "dfe/codes/EKvException.h"

namespace kalvo::detalhe {

void ValorStringInvalido(const char* tipo, const QString& codigo)
{
    throw EKvException(QStringLiteral("Valor string inválido para ") + QLatin1String(tipo)
                       + QStringLiteral(": ") + codigo);
}

} // namespace kalvo::detalhe
