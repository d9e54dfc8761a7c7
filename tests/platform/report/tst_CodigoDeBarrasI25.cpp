// Interleaved 2 of 5 of the page's barcode object: its pattern, and what zbarimg reads back.

#include "platform/report/CodigoDeBarras.h"
#include "platform/report/CodigoDeBarrasI25.h"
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

// Draws the page to an image file and returns the digits zbarimg finds in it. Failures come back
// as a text in parentheses, which cannot equal the expected digits, so the caller's comparison
// fails and shows the cause.
QString Ler(const TPaginaPreparada& p, double pontosPorMm, const QString& png)
{
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm), int(p.tamanho.height() * pontosPorMm)),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // save.
        QPainter pintor(&img);
        DesenharPagina(pintor, p, pontosPorMm);
    }
    if (!img.save(png))
        return QStringLiteral("(não salvou)");
    QProcess zbar;
    // All symbologies are switched off first and Interleaved 2 of 5 alone is switched back on, so
    // a chance match in another one cannot add output.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Si25.enable"), png});
    // Also false when zbarimg could not be started.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("(zbarimg não terminou)");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Start, the pair "12" (1 in the bars, 2 in the spaces) and stop, narrow 1 and wide 3.
TEST(CodigoDeBarrasI25, PadraoDoPar)
{
    const std::vector<int> esperado{1, 1, 1, 1,                   // start
                                    3, 1, 1, 3, 1, 1, 1, 1, 3, 3, // 1 = wnnnw, 2 = nwnnw
                                    3, 1, 1};                     // stop
    EXPECT_EQ(LargurasInterleaved2de5(QStringLiteral("12")), esperado);
    // The general entry point must give the same widths as the direct function.
    EXPECT_EQ(LargurasDasBarras(TSimbologia::Interleaved2de5, QStringLiteral("12")), esperado);
    int modulos = 0;
    for (int l : LargurasInterleaved2de5(QString(44, u'0')))
        modulos += l;
    // A digit has three narrow and two wide elements, 3 + 2 * 3 = 9 modules, so a pair takes 18.
    // With 4 for the start and 5 for the stop, 44 digits make 405 modules.
    EXPECT_EQ(modulos, 4 + 22 * 18 + 5);
    for (const char* d : {"", "1", "123", "12A4", "12 4"}) {
        SCOPED_TRACE(d);
        EXPECT_THROW(LargurasInterleaved2de5(QString::fromUtf8(d)), ERelatorio);
    }
}

// A boleto's 44 digits at 103 mm, and shorter codes, at a laser's and a thermal's dots.
TEST(CodigoDeBarrasI25, LidoDeVolta)
{
    QTemporaryDir pasta;
    const char* dados[] = {"00193373700000001000500940144816060680935031",
                           "99999999999999999999999999999999999999999999", "0123456789", "907856"};
    for (double pontosPorMm : {12.0, 8.0})
        for (const char* d : dados) {
            SCOPED_TRACE(d);
            SCOPED_TRACE(pontosPorMm);
            const QString digitos = QString::fromLatin1(d);
            // For 44 digits this is 405 * 0.254 = 102.87 mm. A module is then about 3 dots at 12
            // dots per mm and 2 at 8.
            const double largura = (4 + 9 * digitos.size() + 5) * 0.254;
            TPaginaPreparada p;
            // The 10 mm extra leaves 5 mm of white on each side as the quiet zone.
            p.tamanho = QSizeF(largura + 10, 23);
            p.codigosDeBarras.push_back({QRectF(5, 5, largura, 13), TSimbologia::Interleaved2de5, digitos});
            EXPECT_EQ(Ler(p, pontosPorMm, pasta.filePath(QStringLiteral("i25.png"))), digitos);
        }
}

} // namespace
