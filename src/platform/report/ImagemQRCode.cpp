/*
 * Encodes bytes as a QR code with libqrencode and paints the modules into a black and white image.
 * ObjetoQRCode wraps that image, at 16 pixels per module, as a picture with its box on a prepared
 * page.
 */
#include "platform/report/ImagemQRCode.h"

#include "platform/report/LayoutRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace kalvo {

QImage ImagemQRCode(const QByteArray& bytes, int zonaQuieta, int pixelsPorModulo)
{
    zonaQuieta = std::max(0, zonaQuieta);
    pixelsPorModulo = std::max(1, pixelsPorModulo);
    // 8-bit mode keeps the bytes exactly as given (no character conversion).
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!qr)
        throw ERelatorio(QStringLiteral("Não foi possível gerar o QR Code (%1 bytes).").arg(bytes.size()));
    const int largura = qr->width;
    // The quiet zone counts on both sides: 21 modules with a zone of 4 at 4 pixels each give (21 +
    // 8) * 4 = 116 pixels.
    const int lado = (largura + 2 * zonaQuieta) * pixelsPorModulo;
    QImage img(lado, lado, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    // Paints everything white, quiet zone included, so the loop only has to set the dark modules.
    img.fill(0);
    for (int y = 0; y < largura; ++y)
        for (int x = 0; x < largura; ++x) {
            // The lowest bit of each byte tells dark from light; the higher bits describe the
            // module's role in the symbol.
            if (!(qr->data[y * largura + x] & 1))
                continue;
            const int px = (x + zonaQuieta) * pixelsPorModulo;
            const int py = (y + zonaQuieta) * pixelsPorModulo;
            for (int dy = 0; dy < pixelsPorModulo; ++dy)
                for (int dx = 0; dx < pixelsPorModulo; ++dx)
                    img.setPixel(px + dx, py + dy, 1);
        }
    return img;
}

TImagemPreparada ObjetoQRCode(const QByteArray& bytes, const QRectF& caixaMm, int zonaQuieta)
{
    TImagemPreparada r;
    r.caixa = caixaMm;
    r.imagem = ImagemQRCode(bytes, zonaQuieta, 16).convertToFormat(QImage::Format_RGB32);
    return r;
}

} // namespace kalvo
