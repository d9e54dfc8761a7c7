#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>

// The program's one QR drawing: the bytes as given (byte mode, no byte-order mark), error
// level M, black modules on white.
namespace kalvo {

struct TImagemPreparada;

// Each module pixelsPorModulo pixels square, zonaQuieta white modules around it. Throws
// ERelatorio when the bytes do not fit a QR code.
QImage ImagemQRCode(const QByteArray& bytes, int zonaQuieta = 4, int pixelsPorModulo = 4);

// A QR code as a picture of a prepared page, in its box in millimetres; drawn at enough
// pixels per module that the scaling of the drawing keeps the modules sharp.
TImagemPreparada ObjetoQRCode(const QByteArray& bytes, const QRectF& caixaMm, int zonaQuieta = 4);

} // namespace kalvo
