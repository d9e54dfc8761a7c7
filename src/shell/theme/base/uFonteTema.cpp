/*
 * Derives fonts by changing a copy, so the caller's font stays as it was; FonteMenor goes through
 * FonteNoTamanho, which keeps heights at 1 pixel or more.
 */
#include "shell/theme/base/uFonteTema.h"

#include "shell/theme/base/uDesenhoTema.h"

#include <QtGlobal>

namespace kalvo {

QFont FonteNoTamanho(QFont fonte, int pixels, bool negrito)
{
    fonte.setPixelSize(qMax(1, pixels));
    fonte.setBold(negrito);
    return fonte;
}

QFont FonteMenor(const QFont& fonte, int menos, bool negrito)
{
    return FonteNoTamanho(fonte, PixelsDaFonte(fonte) - menos, negrito);
}

QFont FonteNegrito(QFont fonte)
{
    fonte.setBold(true);
    return fonte;
}

} // namespace kalvo
