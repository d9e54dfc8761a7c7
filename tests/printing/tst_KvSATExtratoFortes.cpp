/*
 * Prepares and prints the fiscal coupon extract and checks it as a reader would get it: the text
 * and its boxes, the page size, and a QR code that zbarimg decodes from the drawn page. The
 * fixture fills one sale and one cancellation for each test; the tests hand them to the same
 * extrato object, which either returns prepared pages or writes a PDF. The decoded QR is then
 * compared with the content computed from the coupon's own fields. The tools zbarimg, pdfinfo and
 * pdftoppm must be installed where QProcess can find them.
 */
#include "CFeDeExemplo.h"

#include "dfe/codes/KvDFeChaveAcesso.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "printing/sat/KvSATExtratoFortes.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString Zbar(const QString& png)
{
    QProcess zbar;
    // All symbologies are turned off and QR alone turned back on, so no other code on the page can
    // add a line to the output; --raw leaves out the symbology prefix.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Sqrcode.enable"), png});
    // A timeout, or a program that did not start, gives a text instead of a result, so the
    // caller's comparison fails with a readable value.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("(zbarimg não terminou)");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The expected content comes from the extract class's own function, so the tests prove that the
// drawing carries that content, not that the formula is right.
QString Conteudo(const QString& id, const cfe::Tide& ide, Currency v, const QString& doc)
{
    return TKvSATExtratoClass::CalcularConteudoQRCode(id, QDateTime(ide.dEmi(), ide.hEmi()), v.ToDouble(), doc,
                                                      ide.assinaturaQRCODE);
}

// The page as the printer would get it, at 203 dpi like a thermal roll.
QImage Papel(const TPaginaPreparada& p)
{
    const double pontosPorMm = 203 / 25.4;
    // At 203 dpi there are about 7.99 dots per mm, so 80 mm gives 639.4, cut to 639; the extra
    // pixel makes 640 and keeps the last fraction on the image.
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm) + 1, int(p.tamanho.height() * pontosPorMm) + 1),
               QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white must go in before anything is drawn.
    img.fill(Qt::white);
    QPainter pintor(&img);
    DesenharPagina(pintor, p, pontosPorMm);
    return img;
}

} // namespace

class ExtratoSATGrafico : public ::testing::Test {
protected:
    void SetUp() override
    {
        kalvo::teste::PreencherCFe(cfe);
        kalvo::teste::PreencherCFeCanc(canc);
        extrato.ImprimeDescAcrescItem = false;
        extrato.ImprimeCodigoEan = true;
        extrato.SetPathPDF(pasta.path());
    }

    QStringList Linhas(const TRelatorioPreparado& r) const { return r.Textos(0); }

    // Declared first and therefore destroyed last, so the folder outlives the extrato that writes
    // PDFs into it.
    QTemporaryDir pasta;
    cfe::TCFe cfe;
    cfe::TCFeCanc canc;
    TKvSATExtratoFortes extrato;
};

// One 80 mm page with the receipt printer's sections, whose QR reads back as the coupon's.
TEST_F(ExtratoSATGrafico, PaginaDeBobinaComQRCode)
{
    struct Caso {
        const char* nome;
        TKvSATExtratoLayOut layout;
        const char* texto;
        // The text that must be missing is what tells the layouts apart: the short one shows no
        // item, the cancellation no payment.
        const char* ausente;
    };
    const Caso casos[] = {
        {"completo", TKvSATExtratoLayOut::lCompleto, "Arroz Tipo 1 5kg", "CANCELAMENTO"},
        {"resumido", TKvSATExtratoLayOut::lResumido, "TOTAL R$", "Arroz"},
        {"cancelamento", TKvSATExtratoLayOut::lCancelamento, "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO",
         "Dinheiro"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both coupons are passed for every layout, so the layout alone decides whose QR code is
        // drawn.
        const TRelatorioPreparado r = extrato.Preparar(c.layout, &cfe, &canc);
        ASSERT_EQ(r.paginas.size(), 1u);
        EXPECT_DOUBLE_EQ(r.paginas[0].tamanho.width(), 80.0);
        const QString texto = Linhas(r).join(u'\n');
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.texto))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QString::fromUtf8(c.ausente)));
        EXPECT_FALSE(texto.contains(u'<')) << "tag no papel";
        // the key on its line in groups of four, and no barcode digits
        EXPECT_EQ(texto.count(FormatarChaveAcessoDFe(cfe.infCFe.ID)), 1);
        // The first 22 characters of the ID as one run; the grouped key does not match because its
        // groups break the run.
        EXPECT_FALSE(texto.contains(cfe.infCFe.ID.left(22)));
        for (const TTextoPreparado& t : r.paginas[0].textos) {
            // Text keeps 2 mm from each edge of the 80 mm roll, so from 2 to 78; the 1e-9 absorbs
            // rounding.
            EXPECT_GE(t.caixa.left(), 2.0 - 1e-9);
            EXPECT_LE(t.caixa.right(), 78.0 + 1e-9);
        }
        const QString png = pasta.filePath(QString::fromLatin1(c.nome) + QStringLiteral(".png"));
        ASSERT_TRUE(Papel(r.paginas[0]).save(png));
        const QString esperado = c.layout == TKvSATExtratoLayOut::lCancelamento
            ? Conteudo(canc.infCFe.ID, canc.ide, canc.Total.vCFe, canc.Dest.CNPJCPF)
            : Conteudo(cfe.infCFe.ID, cfe.ide, cfe.Total.vCFe, cfe.Dest.CNPJCPF);
        EXPECT_EQ(Zbar(png), esperado);
    }
}

// To PDF: one page 80 mm wide, and its QR read from the PDF drawn at 300 dpi.
TEST_F(ExtratoSATGrafico, ParaPdf)
{
    extrato.Filtro = TKvSATExtratoFiltro::fiPDF;
    extrato.ImprimirExtrato(&cfe);
    const QString pdf = extrato.ArquivoPDF();
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString saida = QString::fromUtf8(info.readAllStandardOutput());
    // The line break after the 1 keeps a count such as 10 from matching.
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << saida.toStdString();
    // 80 mm is 80 / 25.4 * 72 = 226.77 points, which may be shown with decimals or rounded to 227.
    EXPECT_TRUE(saida.contains(QRegularExpression(QStringLiteral("Page size:\\s+22(6\\.7\\d|7) x")))) << saida.toStdString();
    QProcess ppm;
    // With -singlefile no page number is added to the name, so the output is exactly the pdf.png
    // read below.
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                           QStringLiteral("-singlefile"), pdf, pasta.filePath(QStringLiteral("pdf"))});
    ASSERT_TRUE(ppm.waitForFinished(60000));
    EXPECT_EQ(Zbar(pasta.filePath(QStringLiteral("pdf.png"))),
              Conteudo(cfe.infCFe.ID, cfe.ide, cfe.Total.vCFe, cfe.Dest.CNPJCPF));
    if (qEnvironmentVariableIsSet("KALVO_DESENHAR_RECIBOS"))
        QFile::copy(pasta.filePath(QStringLiteral("pdf.png")),
                    qEnvironmentVariable("KALVO_DESENHAR_RECIBOS") + QStringLiteral("/grafico.png"));

    // the stream form writes the same kind of document into the stream, and a later print
    // does not go there again
    QBuffer destino;
    destino.open(QIODevice::WriteOnly);
    extrato.ImprimirExtratoResumido(&destino, &cfe);
    EXPECT_TRUE(destino.data().startsWith("%PDF"));
    const qint64 tamanho = destino.data().size();
    extrato.ImprimirExtrato(&cfe);
    EXPECT_EQ(destino.data().size(), tamanho);
}

// The logo in its box of 100 x 70 screen pixels; a missing file draws none and fails nothing.
TEST_F(ExtratoSATGrafico, Logo)
{
    // Twice the box in both directions, so the proportions match and the logo fills it completely.
    QImage logo(200, 140, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const QString arquivo = pasta.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(arquivo));
    extrato.Logo = arquivo;
    TRelatorioPreparado r = extrato.Preparar(TKvSATExtratoLayOut::lCompleto, &cfe);
    ASSERT_EQ(r.paginas[0].imagens.size(), 2u);
    const QRectF caixa = r.paginas[0].imagens[0].caixa;
    // 100 pixels at 96 per inch are 26.46 mm and 70 are 18.52 mm; the box is centred at 40, half
    // the roll, and starts 2 mm from the top.
    EXPECT_NEAR(caixa.width(), 100 * 25.4 / 96, 1e-6);
    EXPECT_NEAR(caixa.height(), 70 * 25.4 / 96, 1e-6);
    EXPECT_NEAR(caixa.center().x(), 40, 1e-6);
    EXPECT_NEAR(caixa.top(), 2, 1e-6);

    extrato.Logo = pasta.filePath(QStringLiteral("nao_existe.bmp"));
    r = extrato.Preparar(TKvSATExtratoLayOut::lCompleto, &cfe);
    EXPECT_EQ(r.paginas[0].imagens.size(), 1u);
}
