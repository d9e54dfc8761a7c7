// The static PIX window's controller over the embedded database: the code from the company's
// own key and its file, picture and printout; the refusals that leave nothing to confirm.

#include "CatalogoPdfDeTeste.h"
#include "PdfDeTeste.h"
#include "PixEstaticoDeTeste.h"

#include "payments/pix/brcode/KvPIXBRCode.h"
#include "payments/pix/psp/KvPixCD.h"

#include <QProcess>

using namespace kalvo;
using namespace kalvo::teste;

// Follows one accepted sale from FormShow to its outputs. The code is parsed back into fields
// instead of being compared with a fixed string, so a wrong field is named by the check that
// fails. The sale code 1234 becomes the txid, and the sale number PV1234 the additional
// information.
TEST_F(PixEstatico, CodigoDaVenda1234)
{
    c->FormShow();
    // Checked first, since a refused code would make all the later checks fail without giving the
    // reason.
    ASSERT_TRUE(janela.erros.isEmpty()) << janela.erros.join(u'\n').toStdString();
    const QString codigo = c->BRCode();
    pix::TKvPIXQRCodeEstatico lido;
    lido.SetAsString(codigo);
    EXPECT_EQ(lido.TransactionAmount(), Currency::FromString(U("25,90")));
    EXPECT_EQ(lido.AdditionalInfo(), U("PV1234"));
    EXPECT_EQ(lido.TxId(), U("1234"));
    EXPECT_EQ(lido.PixKey(), kChaveDaLoja);
    // The receiver's name comes from RAZAO, not from the name "Mercadinho" the company was
    // inserted with.
    EXPECT_EQ(lido.MerchantName(), U("MERCADINHO LTDA"));
    EXPECT_EQ(lido.MerchantCity(), U("SAO PAULO"));
    EXPECT_EQ(lido.PostalCode(), U("01001000"));

    const TTelaPixEstatico& t = c->Tela();
    EXPECT_EQ(t.lblVenda, U("PV1234"));
    EXPECT_EQ(t.lblValor, U("R$ 25,90"));
    EXPECT_EQ(t.edtFluxoCopiaECola, codigo);
    EXPECT_TRUE(t.btnSaprovado && t.btnImprimeQR && t.btnFluxoCopiaECola);
    // The code alone in its file, as one line.
    EXPECT_EQ(Ler(c->ArquivoPixGerado()), codigo + U("\r\n"));
    // The component's own log, beside the program.
    EXPECT_TRUE(Ler(pasta->arquivo(U("logs/logpix.txt"))).contains(U("GerarQRCodeEstatico( 25.9")));
    // No provider behind it.
    EXPECT_EQ(c->KvPixCD1().PSP(), nullptr);

    // The picture holds the code's bytes exactly.
    const QString png = c->sDirQrCodePNG();
    EXPECT_EQ(png, pasta->arquivo(U("img/QrCode.png")));
    ASSERT_TRUE(QFile::exists(png));
    QProcess zbar;
    // Needs the zbarimg program on the path. Raw output drops the symbology prefix, and the binary
    // option stops zbar from converting the characters, so the bytes can be compared as they are.
    zbar.start(U("zbarimg"), {U("--raw"), U("-q"), U("-Sbinary"), png});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    ASSERT_EQ(zbar.exitCode(), 0) << zbar.readAllStandardError().constData();
    QByteArray bytes = zbar.readAllStandardOutput();
    // At most one newline is cut, the one the tool adds; any further byte would still fail the
    // comparison.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    EXPECT_EQ(bytes, codigo.toLatin1());
}

// Only the operator's word approves, and only with a code on screen.
TEST_F(PixEstatico, RecebidoOuNao)
{
    c->FormShow();
    c->btnNaprovadoClick();
    EXPECT_FALSE(c->bAprovado);
    EXPECT_EQ(janela.fechamentos, 1);
    // A new window and controller, so the second answer starts unapproved and its single close is
    // counted from zero.
    NovaJanela();
    c->FormShow();
    c->btnSaprovadoClick();
    EXPECT_TRUE(c->bAprovado);
    EXPECT_EQ(janela.fechamentos, 1);
    EXPECT_TRUE(janela.avisos.isEmpty());
}

// A code the component refuses is shown; no code, picture or file appears, and the window can
// only be left not approved.
TEST_F(PixEstatico, CodigoRecusado)
{
    // The sql column may hold several statements, and an empty erros means that exactly one error
    // is expected with its wording left open. The first case shows that a key found only in the
    // PIX_PSP_CONFIG row for code 5 is not used in place of the company's.
    const struct {
        const char* caso;
        const char* sql;
        QStringList erros;
    } casos[] = {
        {"chave so na linha do codigo 5",
         "update EMPRESA set CHAVE_PIX = null; update PIX_PSP_CONFIG set CHAVE_PIX = 'loja@example.com' "
         "where CODIGO = 5",
         {U("Falha | Chave Pix não informada\nChave Pix inválida")}},
        {"chave de tipo nenhum", "update EMPRESA set CHAVE_PIX = 'loja'", {U("Falha | Chave Pix inválida")}},
        {"sem a linha do CNPJ da empresa",
         "update EMPRESA set CNPJ = '98765432000198'",
         {U("Falha | Erro na configuração do pix!"),
          U("Falha | Nome do Recebedor não informado\nCidade do Recebedor não informada\nChave Pix não informada\n"
            "Chave Pix inválida")}},
        {"UF que nao existe", "update EMPRESA set UF = 'XX'", {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Splits on a semicolon followed by a space, so no statement in the table may hold that
        // pair inside a literal.
        for (const QString& sql : U(caso.sql).split(U("; ")))
            exec(sql);
        // The controller is made after the rows change, so nothing an earlier case produced can be
        // mistaken for this one's result.
        NovaJanela();
        c->FormShow();
        if (caso.erros.isEmpty())
            EXPECT_EQ(janela.erros.size(), 1);
        else
            EXPECT_EQ(janela.erros, caso.erros);
        EXPECT_TRUE(c->BRCode().isEmpty());
        const TTelaPixEstatico& t = c->Tela();
        EXPECT_TRUE(t.edtFluxoCopiaECola.isEmpty());
        EXPECT_TRUE(t.imgQR.isNull());
        EXPECT_FALSE(t.btnSaprovado || t.btnImprimeQR || t.btnFluxoCopiaECola);
        EXPECT_EQ(t.lblVenda, U("PV1234"));
        EXPECT_FALSE(QFile::exists(c->sDirQrCodePNG()));
        EXPECT_FALSE(QFile::exists(c->ArquivoPixGerado()));
        // The handlers are called directly although their buttons are disabled: each has to check
        // for a code by itself, and none may approve, copy, preview or close.
        c->btnSaprovadoClick();
        c->btnFluxoCopiaEColaClick();
        c->btnImprimeQRClick();
        EXPECT_FALSE(c->bAprovado);
        EXPECT_EQ(janela.fechamentos, 0);
        EXPECT_TRUE(janela.copiado.isEmpty());
        EXPECT_EQ(janela.previas, 0);
        c->btnNaprovadoClick();
        EXPECT_EQ(janela.fechamentos, 1);
        EXPECT_FALSE(c->bAprovado);
        // Put back for the next case.
        exec(U("update EMPRESA set CNPJ = '12345678000195', UF = 'SP', CHAVE_PIX = '%1'").arg(kChaveDaLoja));
    }
}

// The code's file cannot be written: the show stops as for a refused code.
TEST_F(PixEstatico, ArquivoDoCodigoQueNaoGrava)
{
    // A directory now stands where the file should go, and the one inside it keeps it from being
    // empty, so opening the path for writing fails.
    ASSERT_TRUE(QDir().mkpath(c->ArquivoPixGerado() + U("/ocupado")));
    c->FormShow();
    ASSERT_EQ(janela.erros.size(), 1);
    // Only the prefix is compared, as the rest of the text depends on why the write failed.
    EXPECT_TRUE(janela.erros[0].startsWith(U("Falha | "))) << janela.erros[0].toStdString();
    // The code was made before the write failed, yet it has to be dropped again; otherwise the
    // operator could approve a code with no file behind it.
    EXPECT_TRUE(c->BRCode().isEmpty());
    EXPECT_FALSE(c->Tela().btnSaprovado);
    EXPECT_FALSE(QFile::exists(c->sDirQrCodePNG()));
    c->btnSaprovadoClick();
    EXPECT_FALSE(c->bAprovado);
}

// Goes from the report's fields to the preview and then to direct printing, with one controller
// and one code. The terminal's row is changed between clicks without another FormShow, so
// IMPRIME_PREVIEW has to be read when the button is clicked.
TEST_F(PixEstatico, ImpressaoDoQrCode)
{
    c->FormShow();
    for (const auto& [nome, valor] : std::initializer_list<std::pair<const char*, QString>>{
             {"EMPRESA", U("MERCADINHO LTDA")},
             {"RAZAO", U("MERCADINHO LTDA")},
             {"CNPJ", U("12345678000195")},
             {"COD_PIX", kChaveDaLoja},
             {"CHAVECC", c->BRCode()},
             {"VALOR", U("R$ 25,90")},
         }) {
        SCOPED_TRACE(nome);
        // The layout's EMPRESA and RAZAO both give the company's RAZAO, so the printout does not
        // show the name "Mercadinho".
        EXPECT_EQ(c->frxReportGetValue(U(nome)), std::optional<QString>(valor));
    }
    // A name the handler does not supply gives no value, which differs from a known field that is
    // empty.
    EXPECT_EQ(c->frxReportGetValue(U("TXID")), std::nullopt);

    exec(U("update VENDAS_TERMINAIS set IMPRIME_PREVIEW = 'S'"));
    c->btnImprimeQRClick();
    ASSERT_EQ(janela.previas, 1) << janela.avisos.join(u'\n').toStdString();
    EXPECT_EQ(janela.impressoraDaPrevia, U("Laser"));
    // The button is enabled again once printing ends, so the code can be printed more than once.
    EXPECT_TRUE(c->Tela().btnImprimeQR);
    const QStringList textos = janela.previa.Textos(0);
    for (const QString& t : {U("MERCADINHO LTDA"), U("R$ 25,90"), c->BRCode()})
        EXPECT_TRUE(textos.contains(t)) << t.toStdString() << " em " << textos.join(u'|').toStdString();
    // The single picture on the page is the QR code; its text form was checked among the page's
    // texts above.
    ASSERT_EQ(janela.previa.paginas[0].imagens.size(), 1u);
    EXPECT_FALSE(janela.previa.paginas[0].imagens[0].imagem.isNull());

    // Without the preview: one copy straight to the terminal's queue.
    exec(U("update VENDAS_TERMINAIS set IMPRIME_PREVIEW = 'N'"));
    // This catalogue turns a print job into a PDF in the test folder named after the queue, so the
    // terminal's port "Laser" gives Laser.pdf.
    auto catalogo = std::make_shared<CatalogoPdfDeTeste>();
    catalogo->pasta = pasta->caminho();
    c->Impressoras = catalogo;
    c->btnImprimeQRClick();
    // Still one, from the first click: with the preview off, the window is not asked to show
    // anything.
    EXPECT_EQ(janela.previas, 1);
    QFile pdf(pasta->arquivo(U("Laser.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << janela.avisos.join(u'\n').toStdString();
    EXPECT_EQ(PaginasDoPdf(pdf.readAll()), 1);
    // For a look by eye: KALVO_AMOSTRAS names a folder.
    if (const QString amostras = qEnvironmentVariable("KALVO_AMOSTRAS"); !amostras.isEmpty())
        QFile::copy(pdf.fileName(), amostras + U("/RelQrCodePixEstatico.pdf"));
}

TEST_F(PixEstatico, CopiaDoCopiaECola)
{
    c->FormShow();
    c->btnFluxoCopiaEColaClick();
    EXPECT_EQ(janela.copiado, c->BRCode());
    EXPECT_EQ(janela.avisos, QStringList{U("Atenção | Chave copiada para a area de transferencia.")});
}
