// The boleto's print layouts drawn to images and read back by zbarimg, the PDF, the preview
// printing offscreen on a named PDF queue, and the settings file.

#include "CatalogoPdfDeTeste.h"
#include "PastaDeTeste.h"
#include "PdfDeTeste.h"
#include "TextoDaFalha.h"

#include "base/Excecoes.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "shell/uPreviaRelatorio.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

namespace kalvo::teste {
namespace {

// What zbarimg reads of the page drawn at 12 dots a millimetre, one symbol a line.
QStringList Decodificar(const TPaginaPreparada& p, const QString& png, const char* simbologia)
{
    // The one factor sizes the image and goes to DesenharPagina, so the drawing fills the image
    // exactly: a page of 210 by 297 mm becomes 2520 by 3564 pixels.
    const double pontosPorMm = 12;
    QImage img(QSize(int(p.tamanho.width() * pontosPorMm), int(p.tamanho.height() * pontosPorMm)),
               QImage::Format_RGB32);
    // A QImage built from a size starts with undefined pixels, and bars can only be read against a
    // clean light ground.
    img.fill(Qt::white);
    {
        // The block ends the painter before the image is saved, since QPainter may hold the device
        // until it is destroyed.
        QPainter pintor(&img);
        DesenharPagina(pintor, p, pontosPorMm);
    }
    // Failures come back as a list of one readable text. It can't equal an expected code, so the
    // caller's EXPECT_EQ fails and prints the reason.
    if (!img.save(png))
        return {QStringLiteral("(não salvou)")};
    QProcess zbar;
    // The order of the -S options matters: the first turns every symbology off and the second
    // turns one back on. A page with both bars and a QR code can thus be read one kind at a time.
    // --raw drops the type prefix, leaving just the content.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                QStringLiteral("-S") + QString::fromLatin1(simbologia) + QStringLiteral(".enable"), png});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without zbarimg ends here too.
    if (!zbar.waitForFinished(30000))
        return {QStringLiteral("(zbarimg não terminou)")};
    QStringList lidos = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lidos)
        l = l.trimmed();
    // The order in which zbarimg finds symbols is not the order on the page, so the list is
    // sorted; a test expecting several codes has to sort its own list as well.
    lidos.sort();
    return lidos;
}

// Text of the first object with this name on the page. A missing object gives "(sem nome)" with
// the name filled in, which fails a comparison legibly and also lets a test prove that something
// was not drawn.
QString Objeto(const TPaginaPreparada& p, const QString& nome)
{
    for (const TTextoPreparado& t : p.textos)
        if (t.objeto == nome)
            return t.texto;
    return QStringLiteral("(sem %1)").arg(nome);
}

// Holds a boleto set up for Itaú and tied to its print settings. The tests add titles with
// Titulo(n), choose a layout in fc, and look at the prepared pages or at the files written in the
// test's folder.
class LeiautesBoleto : public PastaDeTeste {
protected:
    void SetUp() override
    {
        PastaDeTeste::SetUp();
        // The boleto prints through this pointer, so what a test later changes in fc counts for
        // GerarPDF and Imprimir without setting it again.
        boleto.SetBoletoFC(&fc);
        boleto.Banco.SetTipoCobranca(cobItau);
        boleto.Cedente.Nome = QStringLiteral("MERCADINHO BOA VISTA LTDA");
        boleto.Cedente.CNPJCPF = QStringLiteral("11222333000181");
        boleto.Cedente.Agencia = QStringLiteral("0057");
        boleto.Cedente.Conta = QStringLiteral("12345");
        fc.SoftwareHouse = QStringLiteral("Kalvo Sistemas");
    }
    void TearDown() override
    {
        // Both hooks outlive a test, and a test may leave in them a lambda that captures its local
        // variables by reference. Clearing them keeps the next test from calling into variables
        // that are gone.
        LigacoesSaidaRelatorio() = {};
        LigacoesPreviaRelatorio() = {};
        PastaDeTeste::TearDown();
    }

    // Adds a title whose number, nosso número, due date and amount all follow from n, so that each
    // has a barcode of its own. Titulo(0) is document 1000, number 500, due 10 March 2026, 150,25;
    // Titulo(3) is 1003, 503, 10 June, 153,25.
    TKvTitulo& Titulo(int n)
    {
        TKvTitulo& t = boleto.CriarTituloNaLista();
        t.NumeroDocumento = QString::number(1000 + n);
        t.NossoNumero = QString::number(500 + n);
        t.Carteira = QStringLiteral("109");
        t.Vencimento = QDate(2026, 3, 10).addMonths(n);
        t.DataDocumento = QDate(2026, 2, 10);
        t.ValorDocumento = Currency::FromString(QStringLiteral("150,25")) + Currency::FromInt(n);
        t.Sacado.NomeSacado = QStringLiteral("JOSÉ DA SILVA");
        t.Sacado.CNPJCPF = QStringLiteral("12345678909");
        t.Sacado.Logradouro = QStringLiteral("Rua das Flores");
        t.Sacado.Numero = QStringLiteral("10");
        t.Sacado.Cidade = QStringLiteral("Campinas");
        t.Sacado.UF = QStringLiteral("SP");
        t.Mensagem = {QStringLiteral("Não receber após 30 dias do vencimento.")};
        t.PercentualMulta = 2;
        return t;
    }

    TKvBoleto boleto;
    TKvBoletoFC fc;
};

TEST_F(LeiautesBoleto, PadraoLeOCodigoEALinhaDoComponente)
{
    Titulo(0);
    // lFatura and lTermica80mm pass the same checks as lPadrao because they fall back to a common
    // drawing, which the log lines below confirm.
    for (TKvBolLayOut layout : {lPadrao, lPadraoPIX, lFatura, lTermica80mm}) {
        SCOPED_TRACE(NomeDoValor(layout).toStdString());
        fc.LayOut = layout;
        const TRelatorioPreparado r = fc.Preparar(boleto);
        ASSERT_EQ(r.paginas.size(), 1u);
        const TPaginaPreparada& p = r.paginas[0];
        // The expected code comes from the component itself: this test proves that the drawing
        // carries it unharmed, not that its digits are right.
        const QString codigo = boleto.MontarCodigoBarras(boleto.ListadeBoletos[0]);
        ASSERT_EQ(p.codigosDeBarras.size(), 1u);
        EXPECT_EQ(p.codigosDeBarras[0].simbologia, TSimbologia::Interleaved2de5);
        EXPECT_NEAR(p.codigosDeBarras[0].caixa.height(), 13, 0.01);
        EXPECT_EQ(Decodificar(p, Pasta() + QStringLiteral("padrao.png"), "i25"), QStringList{codigo});
        EXPECT_EQ(Objeto(p, QStringLiteral("LinhaDigitavel")), boleto.MontarLinhaDigitavel(codigo));
        // Wallet 109, then 500 padded to eight digits. The 7 agrees with a modulo 10 over agency
        // 0057, account 12345, wallet and number: the sum is 43, and 7 are missing to 50. Changing
        // the agency or account in SetUp changes this digit.
        EXPECT_EQ(Objeto(p, QStringLiteral("NossoNumero")), QStringLiteral("109/00000500-7"));
        EXPECT_EQ(Objeto(p, QStringLiteral("NumeroBanco")), QStringLiteral("341-7"));
        EXPECT_EQ(Objeto(p, QStringLiteral("ValorDocumento")), QStringLiteral("150,25"));
        EXPECT_EQ(Objeto(p, QStringLiteral("SoftwareHouse")), QStringLiteral("Kalvo Sistemas"));
        EXPECT_TRUE(p.imagens.empty()); // no PIX code, no logo file
    }
    // a layout without a drawing of its own is named in the log once, not at every print
    fc.LayOut = lFatura;
    // The loop has already prepared lFatura once, so this second time must add no line to the log.
    fc.Preparar(boleto);
    const QStringList log = Linhas(Dia() + QStringLiteral("Boleto.log"));
    EXPECT_EQ(log.filter(QStringLiteral("lFatura")).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("lTermica80mm")).size(), 1);
}

TEST_F(LeiautesBoleto, PadraoPIXComOQRCodeEOCopiaECola)
{
    TKvTitulo& t = Titulo(0);
    const QString pix = QStringLiteral("00020101021226870014br.gov.bcb.pix2565qrpix.exemplo.com.br/qr/v2/cobv/"
                                       "9d36b84f-c70b-478f-b95c-12729b90ca255204000053039865802BR5905TESTE6008"
                                       "CAMPINAS62070503***6304ABCD");
    t.PixCopiaECola = pix;
    fc.LayOut = lPadraoPIX;
    const TRelatorioPreparado r = fc.Preparar(boleto);
    const TPaginaPreparada& p = r.paginas.at(0);
    ASSERT_EQ(p.imagens.size(), 1u);
    // The same page is read twice, once for each symbology, to show that the QR code and the bars
    // do not disturb each other.
    EXPECT_EQ(Decodificar(p, Pasta() + QStringLiteral("pix.png"), "qrcode"), QStringList{pix});
    EXPECT_EQ(Decodificar(p, Pasta() + QStringLiteral("pix.png"), "i25"),
              QStringList{boleto.MontarCodigoBarras(boleto.ListadeBoletos[0])});
    // The long code may be split over several Demonstrativo texts. They are joined with nothing
    // between them, so a break that lost or added a character would fail the search.
    QString demonstrativo;
    for (const TTextoPreparado& x : p.textos)
        if (x.objeto == u"Demonstrativo")
            demonstrativo += x.texto;
    EXPECT_TRUE(demonstrativo.contains(pix)) << demonstrativo.toStdString();

    // the code of the bank's answer serves when the title has none; lPadrao never shows it
    t.PixCopiaECola.clear();
    // The answer at position 0 belongs to the title at position 0, the only one in the list.
    boleto.ListaRetornoWeb.resize(1);
    boleto.ListaRetornoWeb[0].TituloRet.EMV = pix;
    EXPECT_EQ(fc.Preparar(boleto).paginas.at(0).imagens.size(), 1u);
    fc.LayOut = lPadrao;
    EXPECT_TRUE(fc.Preparar(boleto).paginas.at(0).imagens.empty());
}

TEST_F(LeiautesBoleto, CarneTresPorPagina)
{
    // Four titles fill one page of three and leave one over, which covers both the full page and
    // the partly filled one.
    for (int n = 0; n < 4; ++n)
        Titulo(n);
    fc.LayOut = lCarne;
    const TRelatorioPreparado r = fc.Preparar(boleto);
    ASSERT_EQ(r.paginas.size(), 2u);
    QStringList esperados;
    for (int n = 0; n < 3; ++n)
        esperados << boleto.MontarCodigoBarras(boleto.ListadeBoletos[n]);
    // Sorted as text to match the order that Decodificar returns.
    esperados.sort();
    EXPECT_EQ(r.paginas[0].codigosDeBarras.size(), 3u);
    EXPECT_EQ(Decodificar(r.paginas[0], Pasta() + QStringLiteral("carne.png"), "i25"), esperados);
    EXPECT_EQ(Decodificar(r.paginas[1], Pasta() + QStringLiteral("carne2.png"), "i25"),
              QStringList{boleto.MontarCodigoBarras(boleto.ListadeBoletos[3])});
    for (const TCodigoBarrasPreparado& c : r.paginas[0].codigosDeBarras) {
        EXPECT_NEAR(c.caixa.width(), 103, 0.01);
        // The lowest bars have to end by 287 mm, leaving at least 10 mm free at the foot of a page
        // 297 mm high.
        EXPECT_LE(c.caixa.bottom(), 297 - 10);
    }
}

TEST_F(LeiautesBoleto, LogoDoBancoPeloNumero)
{
    Titulo(0);
    // The logo is looked up in this folder by the bank's number, hence 341.png for Itaú.
    fc.DirLogo = Pasta() + QStringLiteral("Boleto/Logos");
    QDir().mkpath(fc.DirLogo);
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(fc.DirLogo + QStringLiteral("/341.png")));
    const TPaginaPreparada p = fc.Preparar(boleto).paginas.at(0);
    EXPECT_EQ(p.imagens.size(), 2u); // the receipt's and the slip's header
    // Once the logo is there it takes the place of the bank's name, so no text object called Banco
    // is drawn.
    EXPECT_EQ(Objeto(p, QStringLiteral("Banco")), QStringLiteral("(sem Banco)"));
    // the company's logo of the title goes on the receipt
    ASSERT_TRUE(logo.save(Pasta() + QStringLiteral("kv_logo.jpg")));
    boleto.ListadeBoletos[0].ArquivoLogoEmp = Pasta() + QStringLiteral("kv_logo.jpg");
    // The two bank logos counted above plus the company's.
    EXPECT_EQ(fc.Preparar(boleto).paginas.at(0).imagens.size(), 3u);
}

TEST_F(LeiautesBoleto, PdfImpressaoERecusas)
{
    Titulo(0);
    Titulo(1);
    EXPECT_THROW(boleto.GerarPDF(), Exception); // no file named
    // Nothing in this test creates the two folders of this path, so reading the file back also
    // shows that they get made.
    fc.NomeArquivo = Pasta() + QStringLiteral("Boleto/032026/Boleto_1000.pdf");
    boleto.GerarPDF();
    const QByteArray pdf = LerArquivo(fc.NomeArquivo);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(PaginasDoPdf(pdf), 2);

    // the preview, offscreen, prints on the queue the operator picks
    auto catalogo = std::make_shared<CatalogoPdfDeTeste>();
    catalogo->pasta = Pasta();
    LigacoesPreviaRelatorio().Impressoras = catalogo;
    QString fila;
    // Replaces the opening of the preview window. It notes the queue it was offered and prints at
    // once, as an operator would, so the test needs nobody at the screen.
    LigacoesSaidaRelatorio().Previa = [&](const TRelatorioPreparado& r, const QString& titulo, const QString& f,
                                          int c) {
        fila = f;
        TfrmPreviaRelatorio previa(r, titulo, f, c);
        previa.show();
        EXPECT_TRUE(previa.Imprimir());
    };
    fc.Impressora = QStringLiteral("Laser");
    boleto.Imprimir();
    EXPECT_EQ(fila, QStringLiteral("Laser"));
    EXPECT_EQ(PaginasDoPdf(LerArquivo(Pasta() + QStringLiteral("Laser.pdf"))), 2);

    // without the preview, straight to the queue
    QFile::remove(Pasta() + QStringLiteral("Laser.pdf"));
    fc.MostrarPreview = false;
    // With no preview the printers come from the catalogue given to fc, not from the one in the
    // preview's hook.
    fc.SetCatalogo(catalogo);
    fila.clear();
    boleto.Imprimir();
    // The hook would have filled this again, so an empty value proves that the preview was not
    // opened.
    EXPECT_TRUE(fila.isEmpty());
    EXPECT_EQ(PaginasDoPdf(LerArquivo(Pasta() + QStringLiteral("Laser.pdf"))), 2);

    boleto.ListadeBoletos.Clear();
    EXPECT_THROW(boleto.Imprimir(), Exception);
    // Has titles neither in its list nor print settings attached; the call has to end in an
    // Exception and not in a null pointer.
    TKvBoleto semLeiaute;
    EXPECT_THROW(semLeiaute.GerarPDF(), Exception);
}

// Cora numbers and builds its boleto: it is built here with no barcode, and printing it says
// the bank's PDF serves.
TEST_F(LeiautesBoleto, CoraSemImpressaoLocal)
{
    boleto.Banco.SetTipoCobranca(cobBancoCora);
    TKvTitulo& t = Titulo(0);
    t.NossoNumero = QStringLiteral("0");
    EXPECT_TRUE(boleto.MontarCodigoBarras(t).isEmpty());
    fc.NomeArquivo = Pasta() + QStringLiteral("cora.pdf");
    // Both ways out have to refuse with the same message. The line after the call is reached only
    // when nothing was thrown, and it records the failure.
    for (auto acao : {&TKvBoleto::Imprimir, &TKvBoleto::GerarPDF}) {
        try {
            (boleto.*acao)();
            ADD_FAILURE() << "imprimiu o boleto da Cora";
        } catch (const Exception& e) {
            EXPECT_EQ(MensagemDaExcecao(e),
                      QStringLiteral("O boleto do Cora é o PDF que o banco entrega: abra-o pelo link da cobrança, ele "
                                     "não é impresso pelo sistema."));
        }
    }
    // The refusal comes before any file is left at the chosen path.
    EXPECT_FALSE(QFile::exists(fc.NomeArquivo));
}

// The settings file: the keys present replace the properties, absent keys and unknown names
// leave them, and no secret is read from it.
TEST_F(LeiautesBoleto, ArquivoDeConfiguracao)
{
    const QString ini = Pasta() + QStringLiteral("kalvo_Boleto.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Banco]\r\nTipoCobranca=cobBancoInter\r\nCasasDecimaisMoraJuros=4\r\n"
            "[Cedente]\r\nAgencia=0001\r\nTipoInscricao=pFisica\r\nResponEmissao=tbQualquer\r\nPIX.TipoChave=3\r\n"
            "[CedenteWS]\r\nClientSecret=segredo\r\nIndicadorPix=1\r\n"
            "[WebService]\r\nAmbiente=tawsProducao\r\nVersaoDF=V2\r\nLogNivel=logSimples\r\n"
            "[Remessa]\r\nLayoutRemessa=c400\r\n"
            "[Impressao]\r\nLayOut=lCarne\r\nNumCopias=2\r\nMostrarPreview=0\r\n");
    f.close();
    // The file has no Conta key, so this value has to survive the reading.
    boleto.Cedente.Conta = QStringLiteral("999");
    boleto.LerConfiguracao(ini);
    EXPECT_EQ(boleto.Banco.TipoCobranca(), cobBancoInter);
    // The number and the maximum length are not in the file: they come along with the bank type,
    // which takes the place of the Itaú set in SetUp.
    EXPECT_EQ(boleto.Banco.Numero(), 77);
    EXPECT_EQ(boleto.Banco.TamanhoMaximoNossoNum, 11);
    EXPECT_EQ(boleto.Banco.CasasDecimaisMoraJuros, 4);
    EXPECT_EQ(boleto.Cedente.Agencia, QStringLiteral("0001"));
    EXPECT_EQ(boleto.Cedente.Conta, QStringLiteral("999"));
    EXPECT_EQ(boleto.Cedente.TipoInscricao, pFisica);
    // tbQualquer names no value of the type, so the property keeps what it had.
    EXPECT_EQ(boleto.Cedente.ResponEmissao, tbCliEmite);
    // This key is given by number, 3 for tchCNPJ, while TipoInscricao above is given by name.
    EXPECT_EQ(boleto.Cedente.PIX.TipoChave, pix::tchCNPJ);
    EXPECT_TRUE(boleto.Cedente.CedenteWS.ClientSecret.isEmpty());
    // It sits in the same section as the secret, which shows that the secret alone is passed over
    // and not the whole section.
    EXPECT_TRUE(boleto.Cedente.CedenteWS.IndicadorPix);
    EXPECT_EQ(boleto.Configuracoes.WebService.Ambiente, tawsProducao);
    EXPECT_EQ(boleto.Configuracoes.WebService.VersaoDF, QStringLiteral("V2"));
    EXPECT_EQ(boleto.Configuracoes.WebService.Operacao, tpInclui);
    EXPECT_EQ(boleto.Configuracoes.WebService.LogNivel, logSimples);
    EXPECT_EQ(boleto.LayoutRemessa, c400);
    EXPECT_EQ(fc.LayOut, lCarne);
    EXPECT_EQ(fc.NumCopias, 2);
    EXPECT_FALSE(fc.MostrarPreview);

    // A missing file is no error and resets nothing: the bank read before is still in place.
    boleto.LerConfiguracao(Pasta() + QStringLiteral("nao_existe.ini"));
    EXPECT_EQ(boleto.Banco.TipoCobranca(), cobBancoInter);
}

} // namespace
} // namespace kalvo::teste
