/*
 * Matches a trimmed one-character code against a small table, so "2" and " 2 " give tiBobinaEscPos
 * while "02" or an empty text gives tiNenhum.
 */
#include "printing/service/uTipoImpressora.h"

namespace kalvo {

namespace {
struct Codigo {
    char codigo;
    TTipoImpressora tipo;
};
const Codigo codigos[] = {{'1', tiA4}, {'2', tiBobinaEscPos}, {'3', tiBobinaGrafica}};
} // namespace

TTipoImpressora TipoImpressoraPeloCodigo(const QString& aCodigo)
{
    const QString c = aCodigo.trimmed();
    if (c.size() == 1)
        for (const auto& k : codigos)
            if (c.at(0) == QLatin1Char(k.codigo))
                return k.tipo;
    return tiNenhum;
}

} // namespace kalvo
