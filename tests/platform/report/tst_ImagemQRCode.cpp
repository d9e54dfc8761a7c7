#include "platform/report/ImagemQRCode.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// What zbarimg reads, byte for byte (no character conversion).
QByteArray Ler(const QImage& img, const QString& png)
{
    if (!img.save(png))
        return "(não salvou)";
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"),
                                           QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), png});
    if (!zbar.waitForFinished(20000))
        return "(zbarimg não terminou)";
    QByteArray r = zbar.readAllStandardOutput();
    if (r.endsWith('\n'))
        r.chop(1);
    return r;
}

} // namespace

// The bytes come back exactly, whatever they are, at the narrow quiet zones a receipt uses.
TEST(ImagemQRCode, DecodificaOsBytesExatos)
{
    QTemporaryDir pasta;
    const QByteArray conteudos[] = {
        "35261212345678000195599000123450001234567898|20261216103015|33.90||Q5DLkpdRijIRGY6YSSNs+/==",
        QString::fromUtf8("Feijão à vista: R$ 8,90").toUtf8(), // UTF-8 as given, no byte-order mark
        QByteArray("\xe7\xe3o Latin-1"),                        // not UTF-8: still the same bytes
        "1",
    };
    for (int zona : {1, 2})
        for (const QByteArray& c : conteudos) {
            SCOPED_TRACE(zona);
            SCOPED_TRACE(c.toStdString());
            const QImage img = ImagemQRCode(c, zona, 4);
            EXPECT_EQ(img.width(), img.height());
            EXPECT_EQ(Ler(img, pasta.filePath(QStringLiteral("qr.png"))), c);
        }
}

TEST(ImagemQRCode, ZonaQuietaEModulos)
{
    struct Caso {
        int zona, pixels;
    };
    const Caso casos[] = {{0, 1}, {1, 4}, {2, 3}, {4, 8}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.zona);
        const QImage img = ImagemQRCode("ABC", c.zona, c.pixels);
        // "ABC" is a version 1 code: 21 modules.
        EXPECT_EQ(img.width(), (21 + 2 * c.zona) * c.pixels);
        const int margem = c.zona * c.pixels;
        for (int i = 0; i < margem; ++i)
            EXPECT_EQ(img.pixelColor(i, i), QColor(Qt::white)) << "zona quieta em " << i;
        // the finder's corner is the first dark module
        EXPECT_EQ(img.pixelColor(margem, margem), QColor(Qt::black));
        EXPECT_EQ(img.pixelColor(margem + c.pixels - 1, margem + c.pixels - 1), QColor(Qt::black));
    }
}

TEST(ImagemQRCode, GrandeDemaisEObjetoDaPagina)
{
    EXPECT_THROW(ImagemQRCode(QByteArray(4000, 'x'), 2, 1), ERelatorio);
    const TImagemPreparada o = ObjetoQRCode("ABC", QRectF(10, 20, 30, 30), 2);
    EXPECT_EQ(o.caixa, QRectF(10, 20, 30, 30));
    EXPECT_EQ(o.imagem.width(), (21 + 4) * 16);
}
