#pragma once

#include <QImage>
#include <QString>

// The QR code of a PIX window and its picture file, shared by the dynamic and the static one.
namespace kalvo {

// The BR Code's bytes alone (byte mode, no byte-order mark, in the code page its CRC was
// taken over), a quiet zone of one module, one pixel per module.
QImage ImagemQrCodePix(const QString& brcode);

// The picture enlarged by 512 div its width (at least 1) without smoothing, as a 24-bit PNG;
// nothing for no picture. Throws when the file cannot be written.
void SalvarQrCodePng(const QImage& ABitmap, const QString& AArquivo);

} // namespace kalvo
