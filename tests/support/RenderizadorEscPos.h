#pragma once

#include <QByteArray>
#include <QImage>

namespace kalvo::teste {

// Draws what an ESC/POS receipt printer of 80 mm (576 dots, font A 12 x 24, font B 9 x 17)
// would print for these bytes: text with its fonts and alignment, QR codes (encoded again
// with libqrencode), raster and column images, stored logos, page mode, and marks for the
// barcodes, cuts and drawer pulses. Unknown commands raise, so that a wrong length or a
// stray byte shows. For looking at receipts and for decoding their QR codes in tests; it
// needs a Qt GUI application, which it starts offscreen when there is none.
QImage DesenharEscPos(const QByteArray& bytes);

} // namespace kalvo::teste
