#pragma once

#include <QString>

#include <vector>

namespace kalvo {

// The check digit of the first twelve digits of an EAN-13.
int DigitoEan13(const QString& dozeDigitos);
// Thirteen digits whose last is the check digit of the others.
bool Ean13Valido(const QString& codigo);

// The bars of a valid EAN-13: guards, the left half in the parities the first digit picks,
// the right half. Throws ERelatorio for anything else: a drawer that made up its own check
// digit would print a code that scans as another product.
std::vector<int> LargurasEan13(const QString& codigo);

} // namespace kalvo
