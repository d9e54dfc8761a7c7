#pragma once

#include <QString>

#include <vector>

// The bars of a linear barcode, as widths in modules: bar, space, bar ... starting and ending
// with a bar. The drawing turns them into rectangles; a symbology is one more case here.
namespace kalvo {

enum class TSimbologia {
    Code128C,
    Interleaved2de5,
    Ean13,
    Code39,
    Code128, // any printable ASCII, the sets chosen for the shortest symbol
};

// Code 128 in its numeric set C: an even count of digits, two per symbol, with the start,
// the check symbol and the stop. Throws ERelatorio for anything else.
std::vector<int> LargurasCode128C(const QString& digitos);

// One Code 128 symbol (0..106) appended as its widths.
void AcrescentarSimbolo128(std::vector<int>& larguras, int simbolo);

std::vector<int> LargurasDasBarras(TSimbologia simbologia, const QString& dados);

} // namespace kalvo
