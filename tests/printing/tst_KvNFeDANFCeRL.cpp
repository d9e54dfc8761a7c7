// The DANFCE on A4 and on the graphic roll, on a fixture note read by the NF-e reader: the
// page model in the receipt's order, the QR code read back by zbarimg, the stamps, the sizes
// of both papers, the copies, preview and PDF on a named queue that writes PDF, and data that
// looks like markup.

#include "CatalogoPdfDeTeste.h"
#include "NFeDeTeste.h"
#include "PdfDeTeste.h"

#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "printing/danfe/KvDANFCeRLSecoes.h"
#include "printing/danfe/KvNFeDANFCeRL.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The 44-digit access key of the fixture note, expected as the PDF's file name.
const QString kChave = QStringLiteral("35261211222333000181650010000004561123456780");

// An unreadable file gives an empty text, which SetUp turns into a failure that names the
// environment variable.
QString Fixture()
{
    QFile f(qEnvironmentVariable("KALVO_NOTAS_DANFE") + QStringLiteral("/nfce_tres_itens.xml"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The fixture with its items replaced by `quantos` copies of the first, codes P001, P002 ...
QString ComItens(QString xml, int quantos)
{
    // The three positions cut the text from the first item's start to the last item's end; 6 is
    // the length of the closing det tag. The fixture must have at least one item, and the items
    // must stand together.
    const qsizetype inicio = xml.indexOf(QStringLiteral("<det "));
    const qsizetype fimPrimeiro = xml.indexOf(QStringLiteral("</det>"), inicio) + 6;
    const qsizetype fim = xml.lastIndexOf(QStringLiteral("</det>")) + 6;
    const QString modelo = xml.mid(inicio, fimPrimeiro - inicio);
    QString itens;
    for (int i = 1; i <= quantos; ++i) {
        QString det = modelo;
        // Only the item number and product code change. Quantity and price stay those of the first
        // item, and the note's totals are not recalculated.
        det.replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"%1\"").arg(i));
        det.replace(QStringLiteral("<cProd>P001</cProd>"),
                    QStringLiteral("<cProd>P%1</cProd>").arg(i, 3, 10, QLatin1Char('0')));
        itens += det;
    }
    return xml.replace(inicio, fim - inicio, itens);
}

// Collects the texts of one object in page order and, within a page, in the order they were laid
// out, so the result can be compared with an ordered list.
QStringList Objetos(const TRelatorioPreparado& r, const QString& objeto)
{
    QStringList l;
    for (const TPaginaPreparada& p : r.paginas)
        for (const TTextoPreparado& t : p.textos)
            if (t.objeto == objeto)
                l << t.texto;
    return l;
}

// Joins the pieces with a blank, so an object printed in parts compares as one string: 003 and
// 42,12 become 003 42,12. A missing object gives an empty string.
QString Objeto(const TRelatorioPreparado& r, const char* objeto)
{
    return Objetos(r, QString::fromLatin1(objeto)).join(u' ');
}

// The top of the first text of the object on the first page; -1 when it is not there.
double Topo(const TPaginaPreparada& p, const char* objeto)
{
    for (const TTextoPreparado& t : p.textos)
        if (t.objeto == QLatin1String(objeto))
            return t.caixa.y();
    return -1;
}

QImage Desenhar(const TPaginaPreparada& p, double pontosPorMm)
{
    // Millimetres times dots per millimetre, with one pixel more so that the truncated fraction
    // does not cut the edge: 80 mm at 8 dots makes 641 pixels.
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm) + 1, int(p.tamanho.height() * pontosPorMm) + 1),
               QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the QR code needs a white ground to be readable.
    img.fill(Qt::white);
    QPainter pintor(&img);
    DesenharPagina(pintor, p, pontosPorMm);
    return img;
}

// Returns the decoded text, or a remark in brackets when a step fails, so the caller's comparison
// fails and shows why.
QString LerQR(const QImage& img, const QString& png)
{
    if (!img.save(png))
        return QStringLiteral("(não salvou)");
    QProcess zbar;
    // The order of the options matters: all symbologies are switched off first and then QR alone
    // is switched on. The raw option leaves out the symbology prefix, so the output is just the
    // content.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Sqrcode.enable"), png});
    // Also false when the program could not be started, so a machine without zbarimg fails here
    // and not with a wrong code.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("(zbarimg não terminou)");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

// Prepares one fixture note source and both papers for the tests below. Tests either pass a note
// to a paper directly or print with nullptr, in which case the notes held by kv are used.
class DANFCePapel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        xml = Fixture();
        ASSERT_FALSE(xml.isEmpty()) << "KALVO_NOTAS_DANFE";
        // The casts bring both objects to one pointer type, which the braced list needs. Preview
        // and status are off so that nothing opens a window unless a test asks for it.
        for (TKvNFeDANFCeRL* d : {static_cast<TKvNFeDANFCeRL*>(&a4), static_cast<TKvNFeDANFCeRL*>(&bobina)}) {
            d->MostraPreview = false;
            d->MostraStatus = false;
            d->ImprimeNomeFantasia = true;
        }
        // the fiscal data module's settings of each paper
        a4.MargemSuperior = a4.MargemInferior = a4.MargemEsquerda = a4.MargemDireita = 0.7;
        // The margins are in millimetres, and the size test counts on them: text between 4 and 76
        // on the 80 mm roll, and 5 mm below the last text.
        bobina.MargemSuperior = bobina.MargemInferior = 5;
        bobina.MargemEsquerda = bobina.MargemDireita = 4;
        bobina.FonteDosItens = QStringLiteral("Lucida Console");
        bobina.TamanhoDaFonteDosItens = 9;
        // Ties the A4 paper to kv, which is where its printing calls find the notes when they are
        // given nullptr.
        kv.SetDANFE(&a4);
    }
    // The output callbacks are shared by the process and the tests install lambdas that refer to
    // their own local variables, so they must be cleared before the next test.
    void TearDown() override { LigacoesSaidaRelatorio() = {}; }

    // Adds a note to kv on each call and fills it from the XML text; the last one added is
    // kv.Notas.back(). Arquivo takes the content here, not a path.
    nfe::TNFe& Nota(const QString& texto)
    {
        nfe::TNFe& n = kv.NovaNota();
        nfe::TNFeXmlReader leitor(&n);
        leitor.Arquivo = texto;
        // EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value.
        EXPECT_TRUE(leitor.LerXml());
        return n;
    }
    QString Pasta() const { return pasta.path() + u'/'; }

    QTemporaryDir pasta;
    QString xml;
    NFeDeTeste kv;
    TKvNFeDANFCeRLA4 a4;
    TKvNFeDANFCeRLBobina bobina;
};

TEST_F(DANFCePapel, A4NaOrdemDoCupomComNumerosBrasileiros)
{
    const nfe::TNFe& nota = Nota(xml);
    a4.CasasDecimais.SetqCom(3); // a weighed item keeps its grams
    const TRelatorioPreparado r = a4.PrepararDANFCe(&nota);
    ASSERT_EQ(r.paginas.size(), 1u);
    const TPaginaPreparada& p = r.paginas[0];
    EXPECT_NEAR(p.tamanho.width(), 210, 0.01);
    EXPECT_NEAR(p.tamanho.height(), 297, 0.01);

    // Object names from top to bottom as the receipt has them; for the item rows Topo looks at the
    // first one.
    const char* const ordem[] = {"Emitente.xFant", "Emitente.xNome", "Titulo",     "Itens.Cabecalho",
                                 "Item.xProd",     "Total",          "Pagamento",  "Troco",
                                 "Consulta",       "Chave",          "Consumidor", "Identificacao",
                                 "Protocolo",      "infCpl",         "Tributos",   "Sistema"};
    // Starts at -1, the value Topo gives for a missing object, and the test asks for strictly
    // more, so an absent object fails even in the first place.
    double anterior = -1;
    for (const char* objeto : ordem) {
        SCOPED_TRACE(objeto);
        const double topo = Topo(p, objeto);
        EXPECT_GT(topo, anterior);
        // The maximum keeps the lowest point reached, so one misplaced object does not loosen the
        // check for the next.
        anterior = std::max(anterior, topo);
    }

    struct Campo {
        const char* objeto;
        const char* texto;
    };
    // The amounts agree with each other: the items 25,00, 8,49 and 8,63 add up to 42,12, and the
    // payments of 20,00 and 30,00 leave a change of 7,88.
    const Campo campos[] = {
        {"Titulo", "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"},
        {"Emitente.CNPJ", "CNPJ: 11.222.333/0001-81 I.E.: 111.222.333.444"},
        {"Chave", "3526 1211 2223 3300 0181 6500 1000 0004 5611 2345 6780"},
        {"Consulta.url", "https://www.nfce.fazenda.sp.gov.br/consulta"},
        {"Identificacao", "NFC-e nº 000000456 Série 001 16/12/2026 10:30:00"},
        {"Protocolo", "Protocolo de Autorização: 135260000098765"},
        {"Protocolo.Data", "Data de Autorização 16/12/2026 10:30:04"},
        {"Consumidor", "CONSUMIDOR - CPF 123.456.789-09 JOSÉ <b>SILVA</b> & FILHOS"},
        {"Total", "Qtde. total de itens Valor total R$"},
        {"Total.valor", "003 42,12"},
        {"Pagamento.valor", "VALOR PAGO R$ 20,00 30,00"},
        {"Troco.valor", "7,88"},
        {"Tributos", "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 5,43"},
    };
    for (const Campo& c : campos) {
        SCOPED_TRACE(c.objeto);
        EXPECT_EQ(Objeto(r, c.objeto), QString::fromUtf8(c.texto));
    }
    // one row per item, every column
    EXPECT_EQ(Objetos(r, QStringLiteral("Item.nItem")), (QStringList{"001", "002", "003"}));
    // The third quantity needs the three decimals set above; whole quantities print without any.
    EXPECT_EQ(Objetos(r, QStringLiteral("Item.qCom")), (QStringList{"2", "1", "1,235"}));
    EXPECT_EQ(Objetos(r, QStringLiteral("Item.uCom")), (QStringList{"UN", "UN", "KG"}));
    EXPECT_EQ(Objetos(r, QStringLiteral("Item.vUnCom")), (QStringList{"12,50", "8,49", "6,99"}));
    // The last value is rounded to cents: 1,235 times 6,99 is 8,63265, printed as 8,63.
    EXPECT_EQ(Objetos(r, QStringLiteral("Item.vProd")), (QStringList{"25,00", "8,49", "8,63"}));
    EXPECT_TRUE(Objeto(r, "Pagamento").contains(QStringLiteral("Cartão de Crédito")))
        << Objeto(r, "Pagamento").toStdString();
    EXPECT_TRUE(Objetos(r, QStringLiteral("Carimbo")).isEmpty()); // authorised in production

    // the short form: everything but the items
    const TRelatorioPreparado curto = a4.PrepararDANFCe(&nota, true);
    // Leaving the items out must remove their heading as well, while the item count in the totals
    // still says 003.
    EXPECT_TRUE(Objetos(curto, QStringLiteral("Item.xProd")).isEmpty());
    EXPECT_TRUE(Objetos(curto, QStringLiteral("Itens.Cabecalho")).isEmpty());
    EXPECT_EQ(Objeto(curto, "Total.valor"), QStringLiteral("003 42,12"));
    EXPECT_EQ(Objeto(curto, "Chave"), Objeto(r, "Chave"));
}

TEST_F(DANFCePapel, QRDesenhadoLeOQRCodeDaNota)
{
    const nfe::TNFe& nota = Nota(xml);
    // Both papers draw the code at their own size, so each page is rendered and decoded; the text
    // must equal the note's QR content character for character.
    for (TKvNFeDANFCeRL* d : {static_cast<TKvNFeDANFCeRL*>(&a4), static_cast<TKvNFeDANFCeRL*>(&bobina)}) {
        SCOPED_TRACE(d == &a4 ? "A4" : "bobina");
        const TRelatorioPreparado r = d->PrepararDANFCe(&nota);
        // Fatal because the next line takes the first page.
        ASSERT_EQ(r.paginas.size(), 1u);
        // about 200 dpi, a thermal roll printer's
        EXPECT_EQ(LerQR(Desenhar(r.paginas[0], 8), Pasta() + QStringLiteral("qr.png")), nota.infNFeSupl.qrCode);
    }
}

TEST(CarimbosDoDANFCe, Tabela)
{
    using danfe::TCarimbo;
    struct Caso {
        const char* nome;
        TKvTipoAmbiente ambiente;
        TKvTipoEmissao emissao;
        const char* nProt;
        bool cancelada;
        QStringList carimbos;
    };
    // The stamps add up, and their order is part of the result: cancelled comes before the one for
    // the test environment. Offline emission is stamped only while there is no protocol number, so
    // the same emission with protocol 135 has none.
    const Caso casos[] = {
        {"autorizada em producao", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teNormal, "135", false, {}},
        {"homologacao", TKvTipoAmbiente::taHomologacao, TKvTipoEmissao::teNormal, "135", false, {"SEM VALOR FISCAL"}},
        {"contingencia sem protocolo",
         TKvTipoAmbiente::taProducao,
         TKvTipoEmissao::teOffLine,
         "",
         false,
         {"EMITIDA EM CONTINGÊNCIA"}},
        {"contingencia autorizada", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teOffLine, "135", false, {}},
        {"cancelada", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teNormal, "135", true, {"NFC-e CANCELADA"}},
        {"cancelada em homologacao",
         TKvTipoAmbiente::taHomologacao,
         TKvTipoEmissao::teNormal,
         "135",
         true,
         {"NFC-e CANCELADA", "SEM VALOR FISCAL"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh note per case, with just the fields the table varies filled in, so nothing
        // carries over from the case before.
        nfe::TNFe nota;
        nota.Ide.tpAmb = c.ambiente;
        nota.Ide.tpEmis = c.emissao;
        nota.procNFe.nProt = QString::fromLatin1(c.nProt);
        QStringList obtidos;
        for (const TCarimbo& k : danfe::CarimbosDoDANFCe(nota, c.cancelada))
            obtidos << k.texto;
        EXPECT_EQ(obtidos, c.carimbos);
    }
}

// The stamps reach both papers; the cancelled one only while it prints.
TEST_F(DANFCePapel, CarimbosNoPapel)
{
    QString contingencia = xml;
    // Turns the fixture into an offline note, and the next step takes its protocol away; both are
    // needed, since a protocol alone would suppress the stamp.
    contingencia.replace(QStringLiteral("<tpEmis>1</tpEmis>"), QStringLiteral("<tpEmis>9</tpEmis>"));
    // The dot does not match a line break by default, so this works only while the protocol
    // element stands on one line of the fixture.
    contingencia.remove(QRegularExpression(QStringLiteral("<protNFe.*</protNFe>")));
    const nfe::TNFe& nota = Nota(contingencia);
    for (TKvNFeDANFCeRL* d : {static_cast<TKvNFeDANFCeRL*>(&a4), static_cast<TKvNFeDANFCeRL*>(&bobina)}) {
        const TRelatorioPreparado r = d->PrepararDANFCe(&nota);
        EXPECT_EQ(Objeto(r, "Carimbo"), QStringLiteral("EMITIDA EM CONTINGÊNCIA"));
        EXPECT_EQ(Objeto(r, "Titulo.Ambiente"), QStringLiteral("EMITIDA EM CONTINGÊNCIA Pendente de autorização"));
        EXPECT_EQ(Objeto(r, "Identificacao.Via"), QStringLiteral("Via Empresa"));
        EXPECT_TRUE(Objeto(r, "Protocolo").isEmpty()); // offline without a protocol: none
    }
    std::vector<TRelatorioPreparado> previas;
    // Stands in for the preview window and keeps a copy of each report, so the stamps can be
    // examined after the call has returned.
    LigacoesSaidaRelatorio().Previa = [&](const TRelatorioPreparado& rel, const QString&, const QString&, int) {
        previas.push_back(rel);
    };
    bobina.MostraPreview = true;
    bobina.Impressora = QStringLiteral("Laser");
    // The cancelled state is not set by the test: the method switches it on for this printing, and
    // the last check wants it off again.
    bobina.ImprimirDANFECancelado(&nota);
    ASSERT_EQ(previas.size(), 1u);
    EXPECT_EQ(Objeto(previas[0], "Carimbo"), QStringLiteral("NFC-e CANCELADA EMITIDA EM CONTINGÊNCIA"));
    EXPECT_FALSE(bobina.Cancelada);
}

TEST_F(DANFCePapel, TamanhosDaBobinaEDoA4)
{
    // the roll: 80 mm wide, as tall as what it holds
    double anterior = 0;
    // Two item counts, so that the growth of the roll is tested and not just one height; 3 also
    // matches the fixture's own number of items.
    for (int itens : {3, 100}) {
        SCOPED_TRACE(itens);
        // Each pass adds a note to kv, and the one with 100 items comes last, which is the note
        // the A4 part below takes from Notas.back().
        const TRelatorioPreparado r = bobina.PrepararDANFCe(&Nota(ComItens(xml, itens)));
        ASSERT_EQ(r.paginas.size(), 1u);
        const TPaginaPreparada& p = r.paginas[0];
        EXPECT_NEAR(p.tamanho.width(), 80, 0.01);
        double fundo = 0;
        for (const TTextoPreparado& t : p.textos) {
            // The left limit is the 4 mm margin, the right one 80 - 4 = 76, with 0.01 mm allowed
            // for rounding.
            EXPECT_GE(t.caixa.left(), 4 - 0.01) << t.objeto.toStdString();
            EXPECT_LE(t.caixa.right(), 76 + 0.01) << t.objeto.toStdString();
            fundo = std::max(fundo, t.caixa.bottom());
        }
        // The page ends 5 mm, the bottom margin, below the lowest text, so no paper is wasted and
        // nothing is cut.
        EXPECT_NEAR(p.tamanho.height(), fundo + 5, 0.01);
        EXPECT_GT(p.tamanho.height(), anterior);
        anterior = p.tamanho.height();
        // two lines per item: the description, then the values
        EXPECT_EQ(Objetos(r, QStringLiteral("Item.qCom")).size(), itens);
        // On the roll this object holds the whole line of quantity, unit and price; on A4 the same
        // name is the quantity column alone.
        EXPECT_EQ(Objetos(r, QStringLiteral("Item.qCom")).first(), QStringLiteral("2 UN X 12,50"));
    }

    // the A4 goes on over pages; the items all there in order, the totals once
    const TRelatorioPreparado r = a4.PrepararDANFCe(kv.Notas.back().get());
    // With a single page the checks on the repeated heading would say nothing.
    ASSERT_GE(r.paginas.size(), 2u);
    QStringList esperados;
    for (int i = 1; i <= 100; ++i)
        esperados << QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
    // The texts are collected page after page, so an item lost, doubled or moved at a page break
    // shows up in this comparison.
    EXPECT_EQ(Objetos(r, QStringLiteral("Item.cProd")), esperados);
    EXPECT_EQ(Objetos(r, QStringLiteral("Total.valor")).size(), 2); // item count and total, once
    EXPECT_EQ(Objetos(r, QStringLiteral("Chave")).size(), 1);
    for (const TPaginaPreparada& p : r.paginas) {
        EXPECT_GE(Topo(p, "Itens.Cabecalho"), 0); // the heading again on every page
        // No text may reach into the bottom margin: 297 - 0.7 gives 296.3 mm as the lowest edge
        // allowed.
        for (const TTextoPreparado& t : p.textos)
            EXPECT_LE(t.caixa.bottom(), 297 - 0.7 + 0.01) << t.objeto.toStdString();
    }
}

TEST_F(DANFCePapel, CopiasPreviaESemImpressora)
{
    // The returned note is not needed; kv keeps it, and the calls with nullptr print it.
    Nota(xml);
    // This catalogue gives the test a queue named Laser whose output lands in the temporary folder
    // as Laser.pdf.
    auto catalogo = std::make_shared<teste::CatalogoPdfDeTeste>();
    catalogo->pasta = Pasta();
    a4.SetCatalogo(catalogo);
    a4.Impressora = QStringLiteral("Laser");
    a4.SetNumCopias(2);
    a4.ImprimirDANFE(nullptr);
    // The note fills one A4 page, so two copies make two pages in the file.
    EXPECT_EQ(teste::PaginasDoPdf(teste::LerArquivo(Pasta() + QStringLiteral("Laser.pdf"))), 2);

    // the preview gets the queue and the copies, and prints nothing by itself
    QFile::remove(Pasta() + QStringLiteral("Laser.pdf"));
    int copias = 0;
    QString filaDaPrevia;
    // Replaces the preview window and only records what it is given; the queue and the copies are
    // passed on for a later printing.
    LigacoesSaidaRelatorio().Previa = [&](const TRelatorioPreparado&, const QString&, const QString& fila, int c) {
        filaDaPrevia = fila;
        copias = c;
    };
    a4.MostraPreview = true;
    a4.ImprimirDANFE(nullptr);
    EXPECT_EQ(filaDaPrevia, QStringLiteral("Laser"));
    EXPECT_EQ(copias, 2);
    // The file was removed beforehand, so its absence proves that the preview printed nothing.
    EXPECT_FALSE(QFile::exists(Pasta() + QStringLiteral("Laser.pdf")));

    // no queue named and none by default (the test's print server is not there): the preview
    // still opens, printing at once cannot
    a4.Impressora.clear();
    // Set back to 0 so that the 2 expected below can only come from a new call of the preview.
    copias = 0;
    a4.ImprimirDANFE(nullptr);
    EXPECT_EQ(copias, 2);
    a4.MostraPreview = false;
    // Without the preview there is no one to choose a printer, so the call must throw with the
    // fixed message; FAIL covers the case where it returns normally.
    try {
        a4.ImprimirDANFE(nullptr);
        FAIL() << "imprimiu sem impressora";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), TextoSemImpressora());
    }
}

TEST_F(DANFCePapel, LogoSoComOArquivoEPdfComOChaveNoNome)
{
    const nfe::TNFe& nota = Nota(xml);
    const QString logo = Pasta() + QStringLiteral("logo.png");
    QImage imagem(60, 30, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    ASSERT_TRUE(imagem.save(logo));
    for (TKvNFeDANFCeRL* d : {static_cast<TKvNFeDANFCeRL*>(&a4), static_cast<TKvNFeDANFCeRL*>(&bobina)}) {
        // The file must exist for the logo to be drawn. A wrong path is not an error: the page is
        // prepared with the QR code as its only image.
        d->Logo = logo;
        EXPECT_EQ(d->PrepararDANFCe(&nota).paginas.at(0).imagens.size(), 2u); // logo and QR
        d->Logo = Pasta() + QStringLiteral("nao-existe.png");
        EXPECT_EQ(d->PrepararDANFCe(&nota).paginas.at(0).imagens.size(), 1u);
    }
    // The test does not create this subfolder, so saving the PDF has to.
    a4.SetPathPDF(Pasta() + QStringLiteral("PDF"));
    a4.ImprimirDANFEPDF(nullptr);
    EXPECT_EQ(a4.ArquivoPDF(), Pasta() + QStringLiteral("PDF/") + kChave + QStringLiteral("-nfe.PDF"));
    EXPECT_TRUE(teste::LerArquivo(a4.ArquivoPDF()).startsWith("%PDF"));
    // The second form writes to an open device instead of a file, here a memory buffer, and takes
    // the note directly.
    QBuffer b;
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    bobina.ImprimirDANFEPDF(&b, &nota);
    const std::vector<QSizeF> tamanhos = teste::TamanhosDoPdf(b.data());
    ASSERT_EQ(tamanhos.size(), 1u);
    // Half a millimetre is allowed because PDF page sizes are given in points, about 0.35 mm each.
    EXPECT_NEAR(tamanhos[0].width(), 80, 0.5);
}

// The fixture's names contain tags, ampersands and accents on purpose. They must come out as plain
// characters, both in the prepared page and in the finished PDF.
TEST_F(DANFCePapel, MarcacaoEAcentosSaemComoSao)
{
    const nfe::TNFe& nota = Nota(xml);
    const TRelatorioPreparado r = a4.PrepararDANFCe(&nota);
    EXPECT_EQ(Objeto(r, "Emitente.xNome"), QStringLiteral("CAFÉ & AÇÚCAR <b>MERCEARIA</b> LTDA"));
    // value(0) gives an empty string if there are no items, so the comparison fails instead of the
    // program stopping.
    EXPECT_EQ(Objetos(r, QStringLiteral("Item.xProd")).value(0),
              QStringLiteral("CAFÉ TORRADO <b>EXTRA</b> & FORTE 500G"));
    EXPECT_EQ(Objeto(r, "infCpl"), QStringLiteral("VOLTE SEMPRE! <b>PROMOÇÃO</b> & DESCONTOS"));
    a4.SetPathPDF(Pasta());
    a4.ImprimirDANFEPDF(&nota);
    const QSet<QChar> desenhados = teste::CaracteresDoPdf(teste::LerArquivo(a4.ArquivoPDF()));
    // Checks the characters drawn, not their order: if the b tags were taken as formatting, the
    // angle brackets would not appear in the PDF.
    for (const QChar c : QStringLiteral("<>&/ÉÇÚÃ"))
        EXPECT_TRUE(desenhados.contains(c)) << QString(c).toStdString();
}
