/*
 * Picks one of two QVariants by a flag; both arguments are evaluated beforehand.
 */
#include "base/uVariantePorCondicao.h"

namespace kalvo {

QVariant VariantePorCondicao(bool condicao, const QVariant& seVerdade, const QVariant& seFalso)
{
    return condicao ? seVerdade : seFalso;
}

} // namespace kalvo
