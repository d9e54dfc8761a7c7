#pragma once

#include <QString>

#include <vector>

namespace kalvo {

// Interleaved 2 of 5, narrow to wide 1:3: an even count of digits, the first of each pair in
// the bars and the second in the spaces, between the start and stop patterns. No check digit
// of its own (the boleto's barcode carries one). Throws ERelatorio for anything else.
std::vector<int> LargurasInterleaved2de5(const QString& digitos);

} // namespace kalvo
