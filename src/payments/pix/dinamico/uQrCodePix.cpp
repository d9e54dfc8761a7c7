/*
 * Turns a BR Code into a QR picture of one pixel per module, then enlarges it by a whole factor
 * and saves it as a PNG.
 */
#include "payments/pix/dinamico/uQrCodePix.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "platform/report/ImagemQRCode.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kalvo {

QImage ImagemQrCodePix(const QString& brcode)
{
    return ImagemQRCode(ParaCp1252(brcode), 1, 1).convertToFormat(QImage::Format_RGB888);
}

void SalvarQrCodePng(const QImage& ABitmap, const QString& AArquivo)
{
    if (ABitmap.isNull() || ABitmap.width() == 0)
        return;
    // Integer division keeps modules equal: a width of 59 gives 8, a 472-pixel picture. Above 512
    // it would give 0, hence the minimum of 1.
    const int fator = std::max(1, 512 / ABitmap.width());
    // Qt::FastTransformation is the nearest neighbour: each module stays a sharp square.
    const QImage grande =
        ABitmap.convertToFormat(QImage::Format_RGB888)
            .scaled(ABitmap.width() * fator, ABitmap.height() * fator, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QDir().mkpath(QFileInfo(AArquivo).absolutePath());
    if (!grande.save(AArquivo, "PNG"))
        throw Exception(QStringLiteral("Não foi possível gravar %1.").arg(AArquivo));
}

} // namespace kalvo
