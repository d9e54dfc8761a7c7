#pragma once

#include <QString>

#include <vector>

namespace kalvo {

// Whether Code 39 can carry the text: digits, upper-case letters, blank and - . $ / + %.
bool CabeEmCode39(const QString& texto);

// The bars of Code 39 between its start and stop asterisks, without a check character, wide
// elements 2.5 times the narrow ones. Throws ERelatorio when the text does not fit.
std::vector<int> LargurasCode39(const QString& texto);

} // namespace kalvo
