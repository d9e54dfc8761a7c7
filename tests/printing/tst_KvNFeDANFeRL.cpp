// The A4 DANFE of the NF-e on fixture notes read by the NF-e reader: its page model, its key
// read back from the drawn barcode, the stamps, the simplified layout, the PDF and the copies
// on a named queue, and the page of a correction letter.

#include "CatalogoPdfDeTeste.h"
#include "NFeDeTeste.h"
#include "PdfDeTeste.h"

#include "base/Excecoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "printing/danfe/KvDANFeRLCarimbos.h"
#include "printing/danfe/KvNFeDANFeRL.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace kalvo;

namespace {

// The 44-digit access key of the fixture note, without spaces, as the barcode and the file names
// carry it. It repeats values that the tests also expect as separate texts: 2612 for December
// 2026, CNPJ 11222333000181, model 55, series 001 and number 000001234. A change to one of them in
// the fixture needs a new key here, and new grouped copies of it in the expected texts.
const QString kChave = QStringLiteral("35261211222333000181550010000012341123456784");

// The folder comes from the environment. A file that can't be opened gives an empty string, which
// SetUp turns into a failure that names the variable.
QString Fixture(const char* nome)
{
    QFile f(qEnvironmentVariable("KALVO_NOTAS_DANFE") + u'/' + QLatin1String(nome));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The fixture with its items replaced by `quantos` copies of the first, codes P001, P002 ...
QString ComItens(QString xml, int quantos)
{
    // The space in the tag matters: without it the search could stop at a longer tag name that
    // begins with det. The XML must hold at least one item.
    const qsizetype inicio = xml.indexOf(QStringLiteral("<det "));
    const qsizetype fimPrimeiro = xml.indexOf(QStringLiteral("</det>"), inicio) + 6;
    // Searching from the end makes the replaced stretch run from the first item to the last, so
    // the fixture's three items go out together.
    const qsizetype fim = xml.lastIndexOf(QStringLiteral("</det>")) + 6;
    const QString modelo = xml.mid(inicio, fimPrimeiro - inicio);
    QString itens;
    for (int i = 1; i <= quantos; ++i) {
        // Each round starts from an untouched copy, because the replacements below look for item
        // number 1 and code P001. Number 7 gives P007 and number 120 gives P120; prices and taxes
        // stay those of the first item.
        QString det = modelo;
        det.replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"%1\"").arg(i));
        det.replace(QStringLiteral("<cProd>P001</cProd>"),
                    QStringLiteral("<cProd>P%1</cProd>").arg(i, 3, 10, QLatin1Char('0')));
        itens += det;
    }
    // The XML came by value, so the caller's text is unchanged. The note's totals are not
    // recalculated, which is why five items still print a total of 1.437,00.
    return xml.replace(inicio, fim - inicio, itens);
}

// Returns void because ASSERT_TRUE needs it. A failed read ends this function but not its caller,
// so the test goes on with an incomplete note and reports the failure as well.
void Ler(const QString& xml, nfe::TNFe& nota)
{
    nfe::TNFeXmlReader leitor(&nota);
    // Arquivo takes the XML text itself here, not a path.
    leitor.Arquivo = xml;
    ASSERT_TRUE(leitor.LerXml());
}

// Collects the texts drawn under one object name, in the order the page holds them. A name that
// isn't on the page gives an empty list.
QStringList Objetos(const TPaginaPreparada& p, const QString& objeto)
{
    QStringList l;
    for (const TTextoPreparado& t : p.textos)
        if (t.objeto == objeto)
            l << t.texto;
    return l;
}

// Joins the pieces of an object with a space, so the two instalments read as "Num. 001 Num. 002".
// An object that is absent and one with an empty text both give an empty string; use Objetos to
// tell them apart.
QString Objeto(const TPaginaPreparada& p, const char* objeto)
{
    return Objetos(p, QString::fromLatin1(objeto)).join(u' ');
}

// What zbarimg reads of the Code 128 symbols in the picture.
QString Zbar(const QImage& img, const QString& png)
{
    // Failures come back as bracketed text instead of an exception. They can't equal a key, so the
    // caller's comparison fails and shows the reason.
    if (!img.save(png))
        return QStringLiteral("(não salvou)");
    QProcess zbar;
    // All symbologies are switched off first and then Code 128 alone is switched on; the order of
    // these two options counts. The raw option leaves out the symbology name that zbarimg would
    // put before the data, so the output can be compared with the bare key.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Scode128.enable"), png});
    // Waits at most 20 seconds. A zbarimg that isn't installed ends up here too, since a process
    // that never started can't finish.
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("(zbarimg não terminou)");
    // Trimming drops the line break after the symbol. A second symbol would leave a line break in
    // the middle and fail the comparison with the key.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Turns a page measured in millimetres into a picture. At 12 dots per millimetre an A4 page takes
// about 2521 by 3565 pixels; the extra pixel makes up for what the conversion to int cuts off.
QImage Desenhar(const TPaginaPreparada& p, double pontosPorMm)
{
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm) + 1, int(p.tamanho.height() * pontosPorMm) + 1),
               QImage::Format_RGB32);
    // A new QImage has undefined contents, so without the fill the bars might not stand on a white
    // ground.
    img.fill(Qt::white);
    QPainter pintor(&img);
    DesenharPagina(pintor, p, pontosPorMm);
    return img;
}

} // namespace

// GoogleTest builds a new object of this class for each test, so the folder, the component and the
// print settings start afresh. The output hooks returned by LigacoesSaidaRelatorio are outside the
// object and outlive it, so they need the reset in TearDown.
class DANFeA4 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can count on a
        // usable folder and a fixture that isn't empty.
        ASSERT_TRUE(pasta.isValid());
        xml = Fixture("nfe_tres_itens.xml");
        ASSERT_FALSE(xml.isEmpty()) << "KALVO_NOTAS_DANFE";
        // This link lets the calls without a note, or with nullptr, find the notes and events held
        // by kv.
        kv.SetDANFE(&danfe);
        // Preview and status start switched off; the tests that look at them switch them on after
        // setting their hooks or printer.
        danfe.MostraPreview = false;
        danfe.MostraStatus = false;
    }
    // Runs after a failed test too. The hooks capture local variables of the test by reference, so
    // one left in place would point to variables that are gone when the next test prints.
    void TearDown() override { LigacoesSaidaRelatorio() = {}; }

    // Adds a note to the component and fills it from the text. The reference is to the component's
    // own note, so it must not be used after kv is gone.
    nfe::TNFe& Nota(const QString& texto)
    {
        nfe::TNFe& n = kv.NovaNota();
        Ler(texto, n);
        return n;
    }
    // Ends with a slash, so callers append a file name directly.
    QString Pasta() const { return pasta.path() + u'/'; }

    QTemporaryDir pasta;
    QString xml;
    NFeDeTeste kv;
    TKvNFeDANFeRL danfe;
};

TEST_F(DANFeA4, RetratoDeTresItensDuasParcelasETransportador)
{
    const nfe::TNFe& nota = Nota(xml);
    const TRelatorioPreparado r = danfe.PrepararDANFE(); // the component's first note
    // This has to be an ASSERT, because the next line indexes the page.
    ASSERT_EQ(r.paginas.size(), 1u);
    const TPaginaPreparada& p = r.paginas[0];
    EXPECT_NEAR(p.tamanho.width(), 210, 0.01);
    EXPECT_NEAR(p.tamanho.height(), 297, 0.01);

    // header, recipient, totals, transport and instalments: pt-BR numbers under LANG=C
    struct Campo {
        const char* objeto;
        const char* texto;
    };
    // The amounts agree with each other and with the items below. Products 1.250,00 + 85,00 +
    // 39,50 give 1.374,50; adding the IPI of 62,50 gives the total of 1.437,00, which is two
    // instalments of 718,50. The ICMS is 225,00 + 15,30 + 4,74 = 245,04. Change one amount in the
    // fixture and the related ones must follow.
    const Campo campos[] = {
        {"Chave", "3526 1211 2223 3300 0181 5500 1000 0012 3411 2345 6784"},
        {"Numero", "Nº 000.001.234"},
        {"Serie", "SÉRIE 001"},
        {"Folha", "FOLHA 1/1"},
        {"tpNF", "1"},
        {"Protocolo", "135260000012345 16/12/2026 10:31:02"},
        {"natOp", "VENDA DE MERCADORIA"},
        {"IE", "111222333444"},
        {"CNPJ", "11.222.333/0001-81"},
        {"Dest.xNome", "MERCADO BOM PREÇO LTDA"},
        {"Dest.CNPJCPF", "55.666.777/0001-05"},
        {"Dest.CEP", "13015-000"},
        {"dEmi", "16/12/2026"},
        {"dSaiEnt", "16/12/2026"},
        {"hSaiEnt", "11:00:00"},
        {"vBC", "1.374,50"},
        {"vICMS", "245,04"},
        {"vBCST", "0,00"},
        {"vProd", "1.374,50"},
        {"vIPI", "62,50"},
        {"vFrete", "0,00"},
        {"vDesc", "0,00"},
        {"vNF", "1.437,00"},
        {"Transporta.xNome", "TRANSPORTES RÁPIDO LTDA"},
        {"Transporta.CNPJCPF", "44.555.666/0001-77"},
        {"modFrete", "0 - REMETENTE"},
        {"placa", "ABC1D23"},
        {"RNTC", "12345678"},
        {"qVol", "3"},
        {"esp", "CAIXA"},
        {"pesoB", "37,200"},
        {"pesoL", "35,500"},
        {"nDup", "Num. 001 Num. 002"},
        {"dVenc", "Venc. 15/01/2027 Venc. 15/02/2027"},
        {"vDup", "Valor R$ 718,50 Valor R$ 718,50"},
    };
    for (const Campo& c : campos) {
        SCOPED_TRACE(c.objeto);
        EXPECT_EQ(Objeto(p, c.objeto), QString::fromUtf8(c.texto));
    }
    // These three objects hold more text than is checked, so the test looks for a part and not for
    // equality.
    EXPECT_TRUE(Objeto(p, "Fatura").contains(QStringLiteral("Valor Líquido: R$ 1.437,00")));
    EXPECT_TRUE(Objeto(p, "infCpl").contains(QStringLiteral("PEDIDO 998877. ENTREGAR NO PERÍODO DA MANHÃ.")));
    EXPECT_TRUE(Objeto(p, "Canhoto").contains(QStringLiteral("VALOR TOTAL: R$ 1.437,00")));

    // every column of every item, in the order of the items
    const std::map<QString, QStringList> colunas = {
        {QStringLiteral("cProd"), {"P001", "P002", "P003"}},
        {QStringLiteral("xProd"),
         {"CAFÉ TORRADO E MOÍDO 500G", "AÇÚCAR <b>CRISTAL</b> & CIA 1KG", "FILTRO DE PAPEL 103"}},
        {QStringLiteral("NCM"), {"09012100", "17019900", "48236900"}},
        {QStringLiteral("CST"), {"000", "000", "000"}},
        {QStringLiteral("CFOP"), {"5102", "5102", "5102"}},
        {QStringLiteral("uCom"), {"UN", "KG", "CX"}},
        {QStringLiteral("qCom"), {"100,00", "20,00", "5,00"}},
        {QStringLiteral("vUnCom"), {"12,50", "4,25", "7,90"}},
        {QStringLiteral("vProd"), {"1.250,00", "85,00", "39,50"}},
        {QStringLiteral("vDesc"), {"0,00", "0,00", "0,00"}},
        {QStringLiteral("vBC"), {"1.250,00", "85,00", "39,50"}},
        {QStringLiteral("vICMS"), {"225,00", "15,30", "4,74"}},
        {QStringLiteral("vIPI"), {"62,50", "0,00", "0,00"}},
        {QStringLiteral("pICMS"), {"18,00", "18,00", "12,00"}},
        {QStringLiteral("pIPI"), {"5,00", "0,00", "0,00"}},
    };
    for (const auto& [objeto, esperado] : colunas) {
        SCOPED_TRACE(objeto.toStdString());
        // The Item. prefix keeps a column apart from the total of the same name: vProd is the
        // note's total, Item.vProd the column. Comparing whole lists also catches a missing, extra
        // or swapped row.
        EXPECT_EQ(Objetos(p, QStringLiteral("Item.") + objeto), esperado);
    }
    EXPECT_TRUE(Objetos(p, QStringLiteral("Carimbo")).isEmpty()); // authorised in production
    EXPECT_EQ(p.codigosDeBarras.size(), 1u);
    EXPECT_EQ(p.codigosDeBarras.at(0).dados, kChave);

    // the stub at the foot of the page
    danfe.PosCanhoto = nfe::TPosRecibo::prRodape;
    // Here the note is passed explicitly, unlike the first call, which took it from the component.
    const TRelatorioPreparado rodape = danfe.PrepararDANFE(&nota);
    ASSERT_EQ(rodape.paginas.size(), 1u);
    // Positions are in millimetres from the top of a 297 mm page. The stub is made of several
    // texts, so the largest y, its lowest text, is kept. It must lie below 260, while the issuer
    // moves up to the first 30.
    double topoDoCanhoto = 0, topoDoEmitente = 0;
    for (const TTextoPreparado& t : rodape.paginas[0].textos) {
        if (t.objeto == u"Canhoto")
            topoDoCanhoto = std::max(topoDoCanhoto, t.caixa.y());
        if (t.objeto == u"Emitente")
            topoDoEmitente = t.caixa.y();
    }
    EXPECT_GT(topoDoCanhoto, 260);
    EXPECT_LT(topoDoEmitente, 30);
}

// With 120 items the note can't fit on one page. The test asks for at least two pages and doesn't
// fix the number, so row heights may change without breaking it.
TEST_F(DANFeA4, CentoEVinteItensRepetemOCabecalhoETotalizamUmaVez)
{
    Nota(ComItens(xml, 120));
    const TRelatorioPreparado r = danfe.PrepararDANFE();
    const size_t paginas = r.paginas.size();
    ASSERT_GE(paginas, 2u);
    QStringList codigos;
    for (size_t i = 0; i < paginas; ++i) {
        SCOPED_TRACE(i);
        const TPaginaPreparada& p = r.paginas[i];
        // The total is printed on the first page too, so the number of pages has to be known
        // before the page texts are final.
        EXPECT_EQ(Objeto(p, "Folha"), QStringLiteral("FOLHA %1/%2").arg(i + 1).arg(paginas));
        EXPECT_EQ(Objeto(p, "Chave"), QStringLiteral("3526 1211 2223 3300 0181 5500 1000 0012 3411 2345 6784"));
        EXPECT_EQ(Objeto(p, "Numero"), QStringLiteral("Nº 000.001.234"));
        EXPECT_EQ(Objeto(p, "Protocolo"), QStringLiteral("135260000012345 16/12/2026 10:31:02"));
        EXPECT_EQ(p.codigosDeBarras.size(), 1u);
        // totals, recipient, transport and the stub only on the first page
        for (const char* unico : {"vNF", "Dest.xNome", "Transporta.xNome", "Canhoto", "nDup"})
            EXPECT_EQ(Objetos(p, QString::fromLatin1(unico)).isEmpty(), i > 0) << unico;
        // A page that carried only headings, with no item left for it, would fail here.
        EXPECT_FALSE(Objetos(p, QStringLiteral("Item.cProd")).isEmpty());
        // The codes are gathered page by page, and the comparison with P001 to P120 after the loop
        // shows that no item is lost, repeated or out of order at a page break.
        codigos << Objetos(p, QStringLiteral("Item.cProd"));
    }
    QStringList esperados;
    for (int i = 1; i <= 120; ++i)
        esperados << QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(codigos, esperados);
}

// Checks the drawing and not just the model: the page is painted, saved as PNG and read by an
// outside decoder, so wrong bars or too narrow a symbol would show even when the barcode's data is
// right.
TEST_F(DANFeA4, CodigoDeBarrasDesenhadoLeAChave)
{
    Nota(xml);
    const TRelatorioPreparado r = danfe.PrepararDANFE();
    ASSERT_EQ(r.paginas.size(), 1u);
    // about 300 dpi, a laser printer's
    EXPECT_EQ(Zbar(Desenhar(r.paginas[0], 12), Pasta() + QStringLiteral("danfe.png")), kChave);
}

// Tests the choice of stamps without a page. The rows fix the precedence: a missing protocol calls
// for SEM VALOR FISCAL in normal emission, but not under FS-DA, nor under EPEC when the caller
// gives the registration. EPEC without it is back to SEM VALOR FISCAL, with its own detail.
TEST(CarimbosDoDANFe, Tabela)
{
    using danfe::TCarimbo;
    struct Caso {
        const char* nome;
        TKvTipoAmbiente ambiente;
        TKvTipoEmissao emissao;
        const char* nProt;
        bool cancelada;
        const char* protocolo; // the caller's text
        // The expected stamps in order; an empty list means that the note gets none.
        std::vector<TCarimbo> carimbos;
    };
    const TCarimbo semValor{QStringLiteral("SEM VALOR FISCAL"), {}};
    // Takes the stamp by value, so semValor keeps its empty detail and can serve several rows.
    auto com = [](TCarimbo c, const char* detalhe) {
        c.detalhe = QString::fromUtf8(detalhe);
        return c;
    };
    // clang-format off
    const Caso casos[] = {
        {"autorizada em producao", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teNormal, "135", false, "", {}},
        {"homologacao", TKvTipoAmbiente::taHomologacao, TKvTipoEmissao::teNormal, "135", false, "",
         {com(semValor, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO")}},
        {"espelho sem protocolo", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teNormal, "", false, "",
         {com(semValor, "SEM PROTOCOLO DE AUTORIZAÇÃO DE USO")}},
        {"espelho em homologacao", TKvTipoAmbiente::taHomologacao, TKvTipoEmissao::teSVCAN, "", false, "",
         {com(semValor, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM PROTOCOLO DE AUTORIZAÇÃO DE USO")}},
        {"cancelada", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teNormal, "135", true, "",
         {{QStringLiteral("NF-e CANCELADA"), {}}}},
        {"FS-DA sem protocolo", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teFSDA, "", false, "",
         {{QStringLiteral("CONTINGÊNCIA FS-DA"), QStringLiteral("VÁLIDO SOMENTE IMPRESSO EM FORMULÁRIO DE SEGURANÇA")}}},
        {"EPEC registrado", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teDPEC, "", false,
         "891260000000123 16/12/2026 10:40:00",
         {{QStringLiteral("CONTINGÊNCIA EPEC"), QStringLiteral("REGISTRO DO EPEC: 891260000000123 16/12/2026 10:40:00")}}},
        {"EPEC sem registro", TKvTipoAmbiente::taProducao, TKvTipoEmissao::teDPEC, "", false, "",
         {com(semValor, "EPEC SEM O NÚMERO DO REGISTRO")}},
    };
    // clang-format on
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new note for each row, so nothing set for one case reaches the next.
        nfe::TNFe nota;
        nota.Ide.tpAmb = c.ambiente;
        nota.Ide.tpEmis = c.emissao;
        nota.procNFe.nProt = QString::fromLatin1(c.nProt);
        const auto obtidos = danfe::CarimbosDoDANFe(nota, c.cancelada, QString::fromUtf8(c.protocolo));
        // The loop below indexes both lists, so a difference in size has to stop the test,
        // including the rows still to come.
        ASSERT_EQ(obtidos.size(), c.carimbos.size());
        for (size_t i = 0; i < obtidos.size(); ++i) {
            EXPECT_EQ(obtidos[i].texto, c.carimbos[i].texto);
            EXPECT_EQ(obtidos[i].detalhe, c.carimbos[i].detalhe);
        }
    }
}

// The stamps reach the page; a cancelled print is stamped only while it prints, and the EPEC
// registration is the protocol text.
TEST_F(DANFeA4, CarimbosNaPaginaEProtocoloDoEPEC)
{
    QString homologacao = xml;
    // The finNFe tag is part of the pattern so that just the tpAmb right before it changes; one
    // elsewhere, such as in the protocol, stays as it is.
    homologacao.replace(QStringLiteral("<tpAmb>1</tpAmb><finNFe>"), QStringLiteral("<tpAmb>2</tpAmb><finNFe>"));
    Nota(homologacao);
    TRelatorioPreparado r = danfe.PrepararDANFE();
    EXPECT_EQ(Objeto(r.paginas.at(0), "Carimbo"), QStringLiteral("SEM VALOR FISCAL"));

    std::vector<TRelatorioPreparado> previas;
    // With this hook set and the preview on, the report goes to the hook instead of a printer.
    // Copies are kept so the pages can be checked after the call.
    LigacoesSaidaRelatorio().Previa = [&](const TRelatorioPreparado& rel, const QString&, const QString&, int) {
        previas.push_back(rel);
    };
    danfe.MostraPreview = true;
    // The component's note is still the homologation one, so both stamps are expected, the
    // cancellation first.
    danfe.ImprimirDANFECancelado(nullptr);
    ASSERT_EQ(previas.size(), 1u);
    EXPECT_EQ(Objeto(previas[0].paginas.at(0), "Carimbo"), QStringLiteral("NF-e CANCELADA SEM VALOR FISCAL"));
    // The flag must be back to false after the print, or the next note printed by the same object
    // would come out stamped as cancelled.
    EXPECT_FALSE(danfe.Cancelada);

    QString epec = xml;
    epec.replace(QStringLiteral("<tpEmis>1</tpEmis>"), QStringLiteral("<tpEmis>4</tpEmis>"));
    // Without its protocol the note depends on the registration given in Protocolo. The dot
    // doesn't match line breaks by default, so the pattern needs the whole protNFe block on one
    // line.
    epec.remove(QRegularExpression(QStringLiteral("<protNFe.*</protNFe>")));
    nfe::TNFe nota;
    // Read into a local note, not into the component, so it has to be passed to PrepararDANFE by
    // pointer.
    Ler(epec, nota);
    danfe.Protocolo = QStringLiteral("891260000000123 16/12/2026 10:40:00");
    r = danfe.PrepararDANFE(&nota);
    EXPECT_EQ(Objeto(r.paginas.at(0), "Protocolo"), danfe.Protocolo);
    EXPECT_EQ(Objeto(r.paginas.at(0), "Carimbo"), QStringLiteral("CONTINGÊNCIA EPEC"));
    EXPECT_TRUE(Objeto(r.paginas.at(0), "infCpl").contains(QStringLiteral("DPEC REGULARMENTE RECEBIDA")));
}

TEST_F(DANFeA4, SimplificadoDeCincoItensNumaPagina)
{
    Nota(ComItens(xml, 5));
    danfe.SetTipoDANFE(TKvTipoImpressao::tiSimplificado);
    const TRelatorioPreparado r = danfe.PrepararDANFE();
    ASSERT_EQ(r.paginas.size(), 1u);
    const TPaginaPreparada& p = r.paginas[0];
    EXPECT_EQ(Objeto(p, "DANFE"), QStringLiteral("DANFE SIMPLIFICADO"));
    EXPECT_EQ(Objetos(p, QStringLiteral("Item.cProd")), (QStringList{"P001", "P002", "P003", "P004", "P005"}));
    EXPECT_EQ(Objeto(p, "Chave"), QStringLiteral("3526 1211 2223 3300 0181 5500 1000 0012 3411 2345 6784"));
    EXPECT_EQ(Objeto(p, "Protocolo"), QStringLiteral("135260000012345 16/12/2026 10:31:02"));
    EXPECT_EQ(Objeto(p, "Dest.xNome"), QStringLiteral("MERCADO BOM PREÇO LTDA"));
    EXPECT_EQ(Objeto(p, "Folha"), QStringLiteral("FOLHA 1/1"));
    // The count comes from the five items in the XML, while the total below is still the fixture's
    // own, made for three.
    EXPECT_EQ(Objeto(p, "qItens"), QStringLiteral("5"));
    EXPECT_EQ(Objeto(p, "vNF"), QStringLiteral("1.437,00"));
    EXPECT_EQ(Zbar(Desenhar(p, 12), Pasta() + QStringLiteral("simplificado.png")), kChave);
}

TEST_F(DANFeA4, PDFNaPastaDoDANFEComONomeDaBase)
{
    Nota(xml);
    // The folder is given without a closing slash and doesn't exist yet; the print has to create
    // it and add the separator.
    danfe.SetPathPDF(Pasta() + QStringLiteral("pdf"));
    danfe.ImprimirDANFEPDF(nullptr);
    EXPECT_EQ(danfe.ArquivoPDF(), Pasta() + QStringLiteral("pdf/") + kChave + QStringLiteral("-nfe.pdf"));
    EXPECT_TRUE(teste::LerArquivo(danfe.ArquivoPDF()).startsWith("%PDF"));

    // the folder by the component's file settings: the emission month and the issuer's CNPJ
    kv.PorEmissao = true;
    kv.Configuracoes.Arquivos().SetSepararPorMes(true);
    kv.Configuracoes.Arquivos().SepararPorCNPJ = true;
    danfe.UsaSeparadorPathPDF = true;
    danfe.ImprimirDANFEPDF(nullptr);
    // This local hides the fixture's folder member, but Pasta() still returns the temporary
    // folder. The base path is passed in, and the result must differ from it once the separation
    // is on.
    const QString pasta = danfe.CaminhoPDFDoDocumento(Pasta() + QStringLiteral("pdf/"));
    EXPECT_NE(pasta, Pasta() + QStringLiteral("pdf/"));
    // Both paths are normalised, so a doubled slash can't make the prefix comparison fail.
    EXPECT_TRUE(QDir::cleanPath(danfe.ArquivoPDF()).startsWith(QDir::cleanPath(pasta)))
        << danfe.ArquivoPDF().toStdString();
    EXPECT_TRUE(danfe.ArquivoPDF().contains(QStringLiteral("11222333000181")));
    EXPECT_TRUE(teste::LerArquivo(danfe.ArquivoPDF()).startsWith("%PDF"));

    // Switching the separation off brings the output back to the plain folder, and the name set
    // next replaces the one built from the key, with .pdf added.
    danfe.UsaSeparadorPathPDF = false;
    danfe.SetNomeDocumento(QStringLiteral("nota 1234"));
    danfe.ImprimirDANFEPDF(nullptr);
    EXPECT_EQ(danfe.ArquivoPDF(), Pasta() + QStringLiteral("pdf/nota 1234.pdf"));
    EXPECT_TRUE(QFile::exists(danfe.ArquivoPDF()));

    // The overload that writes to a device needs it already open for writing; the test then looks
    // at the bytes in memory.
    QBuffer b;
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    danfe.ImprimirDANFEPDF(&b, nullptr);
    EXPECT_TRUE(b.data().startsWith("%PDF"));
}

TEST_F(DANFeA4, CopiasNaImpressoraPeloNomeSemDialogo)
{
    Nota(ComItens(xml, 120));
    // The test catalogue stands in for the installed printers. What is printed on a queue ends up
    // in a PDF named after it in this folder, so Laser gives Laser.pdf.
    auto catalogo = std::make_shared<teste::CatalogoPdfDeTeste>();
    catalogo->pasta = Pasta();
    catalogo->instaladas = {QStringLiteral("Laser"), QStringLiteral("Desligada")};
    danfe.SetCatalogo(catalogo);
    danfe.Impressora = QStringLiteral("Laser");
    danfe.SetNumCopias(2);
    QStringList status;
    // The two hooks write into one list, with a dash for hiding the status, so the list shows both
    // the text and the order of the calls.
    LigacoesSaidaRelatorio().MostrarStatus = [&](const QString& t) { status << t; };
    LigacoesSaidaRelatorio().EsconderStatus = [&] { status << QStringLiteral("-"); };
    danfe.MostraStatus = true;
    danfe.MostraPreview = true; // without a screen to show it on, it prints straight away
    // The length of one copy is taken from the page model, so the expected 2 * umaVia follows the
    // layout when it changes.
    const int umaVia = int(danfe.PrepararDANFE().paginas.size());
    danfe.ImprimirDANFE(nullptr);
    EXPECT_EQ(teste::PaginasDoPdf(teste::LerArquivo(Pasta() + QStringLiteral("Laser.pdf"))), 2 * umaVia);
    EXPECT_EQ(status, (QStringList{QStringLiteral("Imprimindo o DANFE..."), QStringLiteral("-")}));

    // the preview gets the queue and the copies, and prints nothing by itself
    QString fila;
    int copias = 0;
    LigacoesSaidaRelatorio().Previa = [&](const TRelatorioPreparado& r, const QString&, const QString& f, int c) {
        fila = f;
        copias = c;
        EXPECT_EQ(int(r.paginas.size()), umaVia);
    };
    // The first print left this file behind; it has to go, or the check that the preview printed
    // nothing would find the old one.
    QFile::remove(Pasta() + QStringLiteral("Laser.pdf"));
    danfe.ImprimirDANFE(nullptr);
    EXPECT_EQ(fila, QStringLiteral("Laser"));
    EXPECT_EQ(copias, 2);
    EXPECT_FALSE(QFile::exists(Pasta() + QStringLiteral("Laser.pdf")));

    // The preview hook is still set, so the preview must be off for the call to get as far as the
    // queue.
    danfe.MostraPreview = false;
    status.clear();
    danfe.Impressora = QStringLiteral("Desligada");
    try {
        danfe.ImprimirDANFE(nullptr);
        // FAIL records the failure and returns from the test; it throws no exception under
        // GoogleTest's default settings, so the catch below doesn't take it for the expected one.
        FAIL() << "imprimiu numa fila desligada";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Impressora não disponível: Desligada"));
    }
    // Entry 0 is the status text and entry 1 the hiding. Using value gives an empty string when
    // the list is shorter, so a missing call is a plain mismatch and not an index out of range.
    EXPECT_EQ(status.value(1), QStringLiteral("-")); // the status goes away after a failure too
}

// The names in the fixture contain tags and an ampersand on purpose. They must come out letter by
// letter, in the page model and in the PDF, and not be taken as rich text.
TEST_F(DANFeA4, MarcacaoEAcentosSaemComoSao)
{
    Nota(xml);
    danfe.SetPathPDF(Pasta());
    const TRelatorioPreparado r = danfe.PrepararDANFE();
    const TPaginaPreparada& p = r.paginas.at(0);
    EXPECT_EQ(Objeto(p, "Emitente"), QStringLiteral("CAFÉ & AÇÚCAR <b>DISTRIBUIDORA</b> LTDA"));
    EXPECT_TRUE(Objetos(p, QStringLiteral("Item.xProd")).contains(QStringLiteral("AÇÚCAR <b>CRISTAL</b> & CIA 1KG")));
    danfe.ImprimirDANFEPDF(nullptr);
    // The PDF is checked by the set of characters drawn in it, which says nothing of their order
    // or place; the exact texts are compared on the model above.
    const QSet<QChar> desenhados = teste::CaracteresDoPdf(teste::LerArquivo(danfe.ArquivoPDF()));
    for (const QChar c : QStringLiteral("<>&/ÉÇÚ"))
        EXPECT_TRUE(desenhados.contains(c)) << QString(c).toStdString();
}

TEST_F(DANFeA4, PaginaDaCartaDeCorrecao)
{
    Nota(xml);
    try {
        // The note is loaded but there is no event yet, so this call must throw with the message
        // checked below.
        danfe.PrepararEVENTO();
        FAIL() << "sem eventos";
    } catch (const Exception& e) {
        EXPECT_EQ(MensagemDaExcecao(e), QStringLiteral("Arquivo de Evento não informado!"));
    }
    // The note stays in the component next to the events, and the page takes the recipient's name
    // from it: the event filled in here has none.
    nfe::TEventoNFe& eventos = kv.NovosEventos();
    auto& item = eventos.Evento.New();
    nfe::TInfEvento& ev = item.InfEvento;
    ev.chNFe = kChave;
    ev.CNPJ = QStringLiteral("11222333000181");
    ev.tpAmb = TKvTipoAmbiente::taProducao;
    ev.tpEvento = TKvTipoEvento::teCCe;
    // Printed as 2 on the page but padded to 02 in the file name.
    ev.nSeqEvento = 2;
    ev.versaoEvento = QStringLiteral("1.00");
    ev.dhEvento = QDateTime(QDate(2026, 12, 17), QTime(9, 15, 0));
    // Quotes, an ampersand and tags again, to show that the free text of the correction is printed
    // as typed.
    const QString correcao = QStringLiteral("Onde se lê \"CAIXA\" na espécie dos volumes, leia-se \"FARDO\" & "
                                            "<b>sem</b> outra alteração.");
    ev.detEvento.xCorrecao = correcao;
    // An empty argument leads to the standard conditions of use, whose opening words are expected
    // further down.
    ev.detEvento.SetxCondUso({});
    item.RetInfEvento.cStat = 135;
    item.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    item.RetInfEvento.nProt = QStringLiteral("135260000054321");
    // Registered 42 seconds after the event, so that a page that swapped the two times would fail.
    item.RetInfEvento.dhRegEvento = QDateTime(QDate(2026, 12, 17), QTime(9, 15, 42));

    const TRelatorioPreparado r = danfe.PrepararEVENTO();
    ASSERT_EQ(r.paginas.size(), 1u);
    const TPaginaPreparada& p = r.paginas[0];
    struct Campo {
        const char* objeto;
        const char* texto;
    };
    // Number and series stand here without the "Nº" and "SÉRIE" that the DANFE puts before them.
    // Status joins the code and the reason with a dash.
    const Campo campos[] = {
        {"Evento.titulo", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {"Chave", "3526 1211 2223 3300 0181 5500 1000 0012 3411 2345 6784"},
        {"Numero", "000.001.234"},
        {"Serie", "001"},
        {"Modelo", "55"},
        {"tpEvento", "110110"},
        {"nSeqEvento", "2"},
        {"Status", "135 - Evento registrado e vinculado a NF-e"},
        {"nProt", "135260000054321"},
        {"dhRegEvento", "17/12/2026 09:15:42"},
        {"dhEvento", "17/12/2026 09:15:00"},
        {"Dest.xNome", "MERCADO BOM PREÇO LTDA"},
    };
    for (const Campo& c : campos) {
        SCOPED_TRACE(c.objeto);
        EXPECT_EQ(Objeto(p, c.objeto), QString::fromUtf8(c.texto));
    }
    EXPECT_EQ(Objeto(p, "xCorrecao"), correcao);
    EXPECT_TRUE(Objeto(p, "xCondUso").startsWith(QStringLiteral("A Carta de Correcao e disciplinada")));
    EXPECT_EQ(Zbar(Desenhar(p, 12), Pasta() + QStringLiteral("evento.png")), kChave);

    danfe.SetPathPDF(Pasta());
    danfe.ImprimirEVENTOPDF(nullptr);
    // The name is the event type 110110, the key, the sequence in two digits and a fixed ending,
    // so a second letter for the same note doesn't overwrite the first.
    EXPECT_EQ(danfe.ArquivoPDF(), Pasta() + QStringLiteral("110110") + kChave + QStringLiteral("02-procEventoNFe.pdf"));
    EXPECT_TRUE(teste::LerArquivo(danfe.ArquivoPDF()).startsWith("%PDF"));
}

// Nothing of either layout, on any page, goes into the margins the caller gives.
TEST_F(DANFeA4, NadaNasMargens)
{
    Nota(ComItens(xml, 60));
    struct Caso {
        double esquerda, direita, topo, base;
    };
    // The second case has four different margins, so a layout that mixed up two sides would fail
    // even if it passed with 5 all round.
    const Caso casos[] = {{5, 5, 5, 5}, {12, 8, 15, 20}};
    for (TKvTipoImpressao tipo : {TKvTipoImpressao::tiRetrato, TKvTipoImpressao::tiSimplificado})
        for (const Caso& c : casos) {
            SCOPED_TRACE(int(tipo));
            SCOPED_TRACE(c.esquerda);
            danfe.SetTipoDANFE(tipo);
            danfe.MargemEsquerda = c.esquerda;
            danfe.MargemDireita = c.direita;
            danfe.MargemSuperior = c.topo;
            danfe.MargemInferior = c.base;
            // The area left by the margins, widened by 0.01 mm on each side for rounding. With
            // margins 12, 8, 15 and 20 it starts at 11.99 by 14.99 and measures 190.02 by 262.02,
            // so it ends at 202.01 by 277.01.
            const QRectF util(c.esquerda - 0.01, c.topo - 0.01, 210 - c.esquerda - c.direita + 0.02,
                              297 - c.topo - c.base + 0.02);
            const TRelatorioPreparado r = danfe.PrepararDANFE();
            for (const TPaginaPreparada& p : r.paginas) {
                // Lines are checked by their end points, so the thickness of the pen isn't
                // counted; texts and barcodes are checked by their whole box.
                for (const TLinhaPreparada& l : p.linhas)
                    EXPECT_TRUE(util.contains(l.linha.p1()) && util.contains(l.linha.p2())) << l.linha.x1();
                for (const TTextoPreparado& t : p.textos)
                    EXPECT_TRUE(util.contains(t.caixa)) << t.objeto.toStdString();
                for (const TCodigoBarrasPreparado& b : p.codigosDeBarras)
                    EXPECT_TRUE(util.contains(b.caixa));
            }
        }
}
