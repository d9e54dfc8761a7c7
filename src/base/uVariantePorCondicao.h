#pragma once

#include <QVariant>

namespace kalvo {

// A copy of `seVerdade` when the condition holds, else of `seFalso`; a null value stays null.
QVariant VariantePorCondicao(bool condicao, const QVariant& seVerdade, const QVariant& seFalso);

} // namespace kalvo
