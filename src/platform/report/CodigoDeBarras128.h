#pragma once

#include <QString>

#include <vector>

namespace kalvo {

// Code 128 of any printable ASCII text: set B for text, set C for runs of digits long enough
// to pay for the switch. Throws ERelatorio for an empty text or a character outside ASCII 32..126.
std::vector<int> LargurasCode128(const QString& texto);

} // namespace kalvo
