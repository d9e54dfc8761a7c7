#pragma once

#include "platform/report/CodigoDeBarras.h"

#include <QString>

#include <optional>

namespace kalvo {

// How a product's code is drawn on a label: EAN-13 for thirteen digits whose check digit is
// right, else Code 39 when its characters allow, else no bars (the text alone).
std::optional<TSimbologia> SimbologiaDoProduto(const QString& codigo);

} // namespace kalvo
