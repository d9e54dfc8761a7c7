#include "platform/report/CodigoDeBarras.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The page drawn at `pontosPorMm`, and what zbarimg reads of its Code 128 symbols.
QString Ler(const TPaginaPreparada& p, double pontosPorMm, const QString& png)
{
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm), int(p.tamanho.height() * pontosPorMm)),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter pintor(&img);
        DesenharPagina(pintor, p, pontosPorMm);
    }
    if (!img.save(png))
        return QStringLiteral("(não salvou)");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Scode128.enable"), png});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("(zbarimg não terminou)");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

// What a scanner reads back is the data, with the check symbol right: zeros, nines, the digits
// that take every symbol value and a 44-digit access key, at a laser's and a thermal's dots.
TEST(CodigoDeBarras, Code128CLidoDeVolta)
{
    QTemporaryDir pasta;
    const char* dados[] = {"00", "99", "0123456789", "35261211222333000181550010000012341123456784",
                           "9988776655443322110000112233445566778899"};
    for (double pontosPorMm : {12.0, 8.0})
        for (const char* d : dados) {
            SCOPED_TRACE(d);
            SCOPED_TRACE(pontosPorMm);
            TPaginaPreparada p;
            const QString digitos = QString::fromLatin1(d);
            const double largura = (11 * (digitos.size() / 2 + 3) + 2) * 0.3; // 0.3 mm a module
            p.tamanho = QSizeF(largura + 10, 20);
            p.codigosDeBarras.push_back({QRectF(5, 5, largura, 10), TSimbologia::Code128C, digitos});
            EXPECT_EQ(Ler(p, pontosPorMm, pasta.filePath(QStringLiteral("barras.png"))), digitos);
        }
}

TEST(CodigoDeBarras, Code128CSoDigitosEmPares)
{
    for (const char* d : {"", "1", "123", "12A4", "12 4", "１２"}) {
        SCOPED_TRACE(d);
        EXPECT_THROW(LargurasCode128C(QString::fromUtf8(d)), ERelatorio);
    }
}
