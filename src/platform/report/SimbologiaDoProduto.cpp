/*
 * Picks the bar symbology by trying the strictest test first: a valid EAN-13 would otherwise risk
 * being drawn as Code 39.
 */
#include "platform/report/SimbologiaDoProduto.h"

#include "platform/report/CodigoDeBarras39.h"
#include "platform/report/CodigoDeBarrasEan13.h"

namespace kalvo {

std::optional<TSimbologia> SimbologiaDoProduto(const QString& codigo)
{
    if (Ean13Valido(codigo))
        return TSimbologia::Ean13;
    if (CabeEmCode39(codigo))
        return TSimbologia::Code39;
    return std::nullopt;
}

} // namespace kalvo
