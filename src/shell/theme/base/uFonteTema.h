#pragma once

#include <QFont>

// The kit's controls derive the fonts of their smaller parts from their own.
namespace kalvo {

// The font at a height in pixels, regular or bold.
QFont FonteNoTamanho(QFont fonte, int pixels, bool negrito = false);
// The font a few pixels smaller (a height of 13 with 2 less becomes 11).
QFont FonteMenor(const QFont& fonte, int menos, bool negrito = false);
// The same font, bold.
QFont FonteNegrito(QFont fonte);

} // namespace kalvo
