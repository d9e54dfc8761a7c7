// The default packaging label drawn to an image: zbarimg reads the Code 128 of the auxiliary code.
#include "catalogue/embalagem/uRegrasEmbalagem.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

using namespace kalvo;

TEST(EtiquetaEmbalagem, PadraoLidoPeloLeitor)
{
    // The directory and what is in it go when this leaves scope, so the layout and the PNG last
    // exactly as long as the test.
    QTemporaryDir dir;
    const QString layout = GarantirLayoutPadraoEmbalagem(dir.path() + QStringLiteral("/Etiquetas_emb/"));
    TEtiquetaEmbalagem e;
    e.codigo = 7;
    e.embalagem = QStringLiteral("FD");
    e.auxiliar = QStringLiteral("0123456789");
    e.quantidade = 12.5;
    e.preco = Currency::FromString(QStringLiteral("99,9"));
    e.produto = QStringLiteral("ARROZ TIPO 1 5KG");
    e.empresa = QStringLiteral("MERCADO BOA VISTA");
    const TRelatorioPreparado r = PrepararEtiquetaEmbalagem(layout, e);
    ASSERT_EQ(r.paginas.size(), 1u);
    const QStringList textos = r.Textos(0);
    for (const char* t : {"ARROZ TIPO 1 5KG", "Emb: FD", "Qtd: 12,5", "Preco: 99,90", "MERCADO BOA VISTA"})
        EXPECT_TRUE(textos.contains(QLatin1String(t))) << t << " in " << textos.join(u'|').toStdString();

    const auto& p = r.paginas[0];
    EXPECT_NEAR(p.tamanho.width(), 90, 0.01);
    EXPECT_NEAR(p.tamanho.height(), 30, 0.01);
    // At 12 pixels per millimetre the 90 x 30 mm label becomes 1080 x 360 pixels, which leaves the
    // bars wide enough to decode.
    const double pontosPorMm = 12;
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm), int(p.tamanho.height() * pontosPorMm)),
               QImage::Format_RGB32);
    // A new QImage holds undefined pixels; the bars need a white ground to be read.
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter pintor(&img);
        DesenharPagina(pintor, p, pontosPorMm);
    }
    const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS");
    if (!amostras.isEmpty())
        img.save(amostras + QStringLiteral("/etiqueta_embalagem.png"));
    const QString png = dir.path() + QStringLiteral("/etiqueta.png");
    ASSERT_TRUE(img.save(png));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    // False when zbarimg could not be started or took over 20 seconds, so the test needs the
    // program on the PATH.
    ASSERT_TRUE(zbar.waitForFinished(20000));
    // zbarimg prints the symbology, a colon and the data; the leading zero must survive.
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), QStringLiteral("CODE-128:0123456789"));
}
