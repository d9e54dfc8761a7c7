#pragma once

// What the login screen's units share: the log area and the card's size.

#include <QString>

namespace kalvo {

const QString kArea = QStringLiteral("Acesso");

constexpr int kLarguraCartao = 769;
constexpr int kAlturaCartao = 552;

} // namespace kalvo
