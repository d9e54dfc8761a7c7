// The receivables browser's billing keys, offscreen over a store database: F7 issues the
// marked titles' boletos through the fake bank, prints them (the barcodes read back by zbarimg)
// and mails them to the SMTP fake; F10 queues the overdue notice through a fake queue.
#include "CobrancaDeTeste.h"
#include "SmtpFalso.h"

#include "data/services/uConjuntosDados.h"
#include "people/telas/uAvisoDoConsReceber.h"
#include "people/telas/uBoletoDoConsReceber.h"
#include "people/telas/uCaixasCobrancaReceber.h"
#include "people/telas/uConsReceber.h"
#include "people/uCobrancaDosAtrasados.h"
#include "people/uRegrasConsReceber.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/RelatorioPreparado.h"
#include "platform/report/SaidaRelatorio.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QCheckBox>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::BancoFalso;

namespace {

// What zbarimg reads of a page drawn at 12 dots a millimetre.
QStringList CodigosNaPagina(const TPaginaPreparada& p, const QString& png)
{
    // Page sizes are in millimetres, so a 210 x 297 page becomes 2520 x 3564 pixels; int() drops
    // any fraction of a pixel.
    QImage img(QSize(int(p.tamanho.width() * 12), int(p.tamanho.height() * 12)), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, and the bars need a light background to be read.
    img.fill(Qt::white);
    {
        // The inner braces end the painter before save(), so the drawing is finished when the PNG
        // is written.
        QPainter pintor(&img);
        DesenharPagina(pintor, p, 12);
    }
    // A failure comes back as a one-item list of text that no barcode can equal, so the caller's
    // comparison fails and shows the reason.
    if (!img.save(png))
        return {QStringLiteral("(não salvou)")};
    QProcess zbar;
    // --raw leaves out the symbology prefix and -q the summary. All symbologies are turned off and
    // then Interleaved 2 of 5 alone is turned on, in that order, so a QR code on the page does not
    // enter the list.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Si25.enable"), png});
    // False after 30 seconds, and also when zbarimg could not be started at all.
    if (!zbar.waitForFinished(30000))
        return {QStringLiteral("(zbarimg não terminou)")};
    // The output has one line per symbol read. An unreadable page gives an empty list, which also
    // fails the comparison.
    QStringList lidos = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lidos)
        l = l.trimmed();
    return lidos;
}

// One message box as the browser asked for it, kept so that a test can check its kind and wording
// without a window opening.
struct Caixa {
    TCaixasCobrancaReceber::TTipo tipo;
    QString titulo, texto;
    QStringList detalhes;
};

// Customer 7 MARIA's titles 1, 2 and 3 on the browser, registration online at the fake bank,
// the company's mail through the SMTP fake, the boxes recorded.
class CobrancaDoConsReceber : public teste::Cobranca {
protected:
    // Builds the world in dependency order: database and billing module from the base, then the
    // fakes, then the rows that point at them, and the form last, when the replaced hooks are
    // already in place.
    void SetUp() override
    {
        Cobranca::SetUp();
        EscurecerDialogos = false;
        EscurecimentoAtivo = false;
        banco = std::make_unique<BancoFalso>(QStringLiteral("Inter"));
        online(*banco, QStringLiteral("cobBancoInter"));
        smtp = std::make_unique<teste::SmtpFalso>(teste::SmtpFalso::Plano);
        exec(QStringLiteral("update EMPRESA set EMAIL = 'loja@exemplo.com', FANTASIA = 'MERCEARIA'"));
        // The SMTP fake has to be running before this insert, because its port goes into the row.
        // The password is stored through Crypt.
        exec(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, EMAILHOST, EMAILPORTA, EMAILUSER, EMAILSENHA, "
                            "EMAILSSL, EMAILTLS) values (1, '127.0.0.1', '%1', 'envio@exemplo.com', '%2', 'N', 'N')")
                 .arg(smtp->porta())
                 .arg(dados->Crypt(QStringLiteral("C"), QStringLiteral("senha"))));
        exec(QStringLiteral("update PESSOA set CLI = 'S', WHATSAPP = '11988887777' where CODIGO = 7"));
        // Reopening makes the company query read the row again, with the e-mail and trade name
        // written above.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
        dados->idUsuario = 5;
        for (qint64 c : {1, 2, 3})
            titulo(c);
        // The global only borrows the module, which the fixture still owns; TearDown clears it
        // before the base takes the database down.
        dtmCBR = modulo.get();

        TCaixasCobrancaReceber& cx = CaixasCobrancaReceber();
        // These hooks are global and capture this fixture, so they must not outlive the test;
        // TearDown puts empty ones back.
        cx.mensagem = [this](TCaixasCobrancaReceber::TTipo t, const QString& titulo, const QString& texto,
                             const QStringList& d) {
            caixas.push_back({t, titulo, texto, d});
        };
        // Answers yes to each question, so a flow runs to its end and the order of its questions
        // can be checked afterwards.
        cx.confirmar = [this](const QString& titulo, const QString& texto) {
            perguntas << titulo + QStringLiteral(" | ") + texto;
            return true;
        };
        // The proposed value is recorded before it is overwritten, which lets a test check the
        // suggested address as well as the one typed.
        cx.pedirTexto = [this](const QString& titulo, const QString& pergunta, QString& valor) {
            perguntas << titulo + QStringLiteral(" | ") + pergunta + QStringLiteral(" | ") + valor;
            valor = email;
            return true;
        };
        // Warnings raised by the billing module itself go to their own list, apart from the
        // browser's boxes.
        LigacoesCobranca().MostrarAviso = [this](const QString& t, const QString& x, const QStringList&) {
            avisosDoModulo << t + QStringLiteral(" | ") + x;
        };
        // Takes the place of the preview window: the prepared pages are kept, and the test later
        // draws them to read the barcodes.
        LigacoesSaidaRelatorio().Previa = [this](const TRelatorioPreparado& r, const QString&, const QString&, int) {
            impressos.push_back(r);
        };
        TAcoesConsReceber acoes;
        // The form reaches billing through these two actions, so the keys run the real functions
        // and only the outer services are fake.
        acoes.boleto = &EmitirBoletosDoConsReceber;
        acoes.aviso = &CobrarAtrasadosDoConsReceber;
        form = std::make_unique<TfrmConsReceber>(nullptr, acoes);
        // Both hooks do nothing here; a test that changes rows by SQL calls Filtrar() itself.
        form->ReiniciarBusca = [] {};
        form->PararBusca = [] {};
        // The form has to be shown, since isVisible() on a button is false while its window is
        // hidden.
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes first, while the module, the database and the hooks it may use still
        // exist.
        form.reset();
        dtmCBR = nullptr;
        CaixasCobrancaReceber() = {};
        LigacoesSaidaRelatorio() = {};
        LigacoesCobranca() = {};
        LigacoesCobrancaWhatsApp() = {};
        Cobranca::TearDown();
    }
    // Gives the grid row of a title in the current result, or -1 when the filter leaves it out.
    // Rows move with each filter, so ask again after filtering rather than keep the number.
    int linhaDe(qint64 codigo)
    {
        auto& q = dados->Conjuntos().qryCR;
        for (int i = 0; i < q.quantidade(); ++i)
            if (q.valorEm(i, q.campo(QStringLiteral("CODIGO")).indice()).comoInteiro() == codigo)
                return i;
        return -1;
    }
    // Reads the marks from the table, not the grid, as one letter per title in code order, a null
    // counting as N: "SNS" means titles 1 and 3 are marked.
    QString flags()
    {
        return texto(
            QStringLiteral("select list(F, '') from (select coalesce(FLAG, 'N') as F from CRECEBER order by CODIGO)"));
    }
    // The bank's answers for these titles, in order, carrying the barcodes the component builds
    // (so the check before printing passes); gives those barcodes.
    QStringList roteirizar(const QList<qint64>& codigos)
    {
        banco->Roteirizar(banco->Respostas(int(codigos.size())));
        QStringList codigosDeBarras;
        for (int i = 0; i < codigos.size(); ++i) {
            // The bank's ids follow the position in the list, not the title's code: for {1, 3},
            // title 3 is answered under id 2.
            const int n = i + 1;
            TKvBoleto b;
            modulo->ConfigurarBoletoComponente(b);
            TLinhaCBR linha;
            EXPECT_TRUE(modulo->LerTituloCREceber(codigos[i], linha));
            TKvTitulo& t = modulo->MontarTituloCREceber(b, linha);
            // Padded to 11 digits, so the first title gets 00000000001. It is set before the
            // barcode is built from this same title.
            t.NossoNumero = QString::number(n).rightJustified(11, u'0');
            const QString barras = b.MontarCodigoBarras(t);
            codigosDeBarras << barras;
            const QJsonObject cobranca{
                {"cobranca", QJsonObject{{"codigoSolicitacao", banco->Id(n)}, {"situacao", "A_RECEBER"}}},
                {"boleto", QJsonObject{{"nossoNumero", t.NossoNumero},
                                       {"codigoBarras", barras},
                                       {"linhaDigitavel", b.MontarLinhaDigitavel(barras)}}}};
            // Looking up the registered charge by its id returns the number, barcode and digit
            // line computed above, so the bank and the component agree.
            banco->Psp().Rota("GET", "/cobranca/v3/cobrancas/" + banco->Id(n).toUtf8(),
                              teste::PspFalso::Json(200, QJsonDocument(cobranca).toJson(QJsonDocument::Compact)));
        }
        return codigosDeBarras;
    }
    // Finds the combo position through the parallel list of customer codes, then calls the change
    // handler directly so that the browser follows the choice.
    void escolherMaria()
    {
        form->cbCliente->SetItemIndex(int(form->CodigosDosClientes().indexOf(QStringLiteral("7"))));
        form->TrocouCliente();
    }

    std::unique_ptr<BancoFalso> banco;
    std::unique_ptr<teste::SmtpFalso> smtp;
    std::unique_ptr<TfrmConsReceber> form;
    std::vector<Caixa> caixas;
    QStringList perguntas, avisosDoModulo;
    QString email = QStringLiteral("Maria@Cliente.com");
    std::vector<TRelatorioPreparado> impressos;
};

// The full path of F7: two of three titles marked, registered, printed, mailed and then unmarked.
TEST_F(CobrancaDoConsReceber, F7RegistraImprimeEnviaEDesmarca)
{
    escolherMaria();
    form->CartaoClick(1);
    form->dbGrid1CellClick(linhaDe(1));
    form->dbGrid1CellClick(linhaDe(3));
    // Each click flipped one mark; everything below depends on exactly these two, so the test
    // stops here otherwise.
    ASSERT_EQ(flags(), QStringLiteral("SNS"));
    const QStringList barras = roteirizar({1, 3});
    // The whole flow runs inside the key press, as no hook waits for a person, so the results can
    // be checked at once.
    QTest::keyClick(form.get(), Qt::Key_F7);

    // The streamed text is evaluated only when the expectation fails, and then there is a first
    // box to read.
    EXPECT_TRUE(caixas.empty()) << caixas.front().texto.toStdString();
    EXPECT_TRUE(avisosDoModulo.isEmpty()) << avisosDoModulo.join(u'\n').toStdString();
    EXPECT_EQ(perguntas, (QStringList{QStringLiteral("Confirmação | Tem certeza que deseja gerar boleto?"),
                                      QStringLiteral("Confirmação | Deseja enviar boleto(s) para o email do cliente?"),
                                      QStringLiteral("Email do Cliente | Email: | maria@example.com")}));
    // The marked two registered, the other untouched.
    EXPECT_EQ(estado(1), QStringLiteral("R"));
    EXPECT_EQ(estado(2), QStringLiteral("-"));
    EXPECT_EQ(estado(3), QStringLiteral("R"));
    EXPECT_EQ(banco->PedidosEm("POST", banco->CaminhoDoRegistro()).size(), 2);
    // Printed: each page's barcode is the bank's.
    ASSERT_EQ(impressos.size(), 1u);
    // Stops before the loop indexes a page that is not there.
    ASSERT_EQ(impressos[0].paginas.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Pages must come in the order of the scripted titles: page 0 carries title 1's barcode
        // and page 1 title 3's.
        EXPECT_EQ(CodigosNaPagina(impressos[0].paginas[i], pasta->arquivo(QStringLiteral("pagina%1.png").arg(i))),
                  QStringList{barras[i]});
    }
    // Mailed to the address typed.
    const auto m = smtp->Mensagens();
    // Both boletos travel in a single message, not one each.
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].para.contains("maria@cliente.com"));
    // The mark-all box was unticked: no marks left.
    EXPECT_EQ(flags(), QStringLiteral("NNN"));
    EXPECT_TRUE(form->btnBoleto->isEnabled());
}

TEST_F(CobrancaDoConsReceber, F7ComACaixaMarcadaERecusas)
{
    // Without a customer, or without marks: refused before the bank.
    form->CartaoClick(1);
    QTest::keyClick(form.get(), Qt::Key_F7);
    escolherMaria();
    QTest::keyClick(form.get(), Qt::Key_F7);
    // One box per refused key press: the missing customer first, then the missing marks.
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_EQ(caixas[0].titulo + caixas[0].texto, QStringLiteral("Falta preencherSelecione o Cliente!"));
    EXPECT_EQ(caixas[1].texto, QStringLiteral("Clique na aba Receber e selecione as Parcelas!"));
    EXPECT_TRUE(banco->Psp().Pedidos().isEmpty());

    // A mark left on a title received since gets no boleto.
    exec(QStringLiteral("update CRECEBER set FLAG = 'S', SITUACAO = 'T', VL_RESTANTE = 0 where CODIGO = 3"));
    // The row was changed behind the browser's back, so it has to be read again before a grid row
    // is looked up.
    form->Filtrar();
    form->dbGrid1CellClick(linhaDe(2));
    form->ChckSeleciona->setChecked(true);
    // One answer only, for title 2; title 3 is marked too but must never reach the bank.
    roteirizar({2});
    email = QStringLiteral("   ");
    // Drops the two refusals, so that a box found later belongs to this run.
    caixas.clear();
    QTest::keyClick(form.get(), Qt::Key_F7);
    EXPECT_TRUE(caixas.empty()) << caixas.front().texto.toStdString();
    EXPECT_EQ(estado(2), QStringLiteral("R"));
    EXPECT_EQ(estado(3), QStringLiteral("-"));
    // A blank address sends nothing; the ticked box marks every open title.
    EXPECT_TRUE(smtp->Mensagens().isEmpty());
    // Title 3 had its S from the update and title 2 from the click; title 1's is the new one.
    EXPECT_EQ(flags(), QStringLiteral("SSS"));
}

TEST_F(CobrancaDoConsReceber, F7RecusadoPeloBancoMostraORegistroOnline)
{
    escolherMaria();
    form->CartaoClick(1);
    form->dbGrid1CellClick(linhaDe(2));
    // The registration request is answered with a 400 instead of a charge.
    banco->Psp().Uma("POST", banco->CaminhoDoRegistro(), banco->Recusa(400, "Dados invalidos", "cep", "invalido"));
    QTest::keyClick(form.get(), Qt::Key_F7);
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].tipo, TCaixasCobrancaReceber::tcErro);
    EXPECT_EQ(caixas[0].titulo, QStringLiteral("Registro Online"));
    EXPECT_FALSE(caixas[0].texto.isEmpty());
    // Nothing printed or asked after it, and the marks stay for another try.
    EXPECT_TRUE(impressos.empty());
    // The single question is the first confirmation; the one about mailing is not reached.
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_TRUE(smtp->Mensagens().isEmpty());
    EXPECT_EQ(flags(), QStringLiteral("NSN"));

    // Without the billing module: said, not a crash.
    dtmCBR = nullptr;
    caixas.clear();
    QTest::keyClick(form.get(), Qt::Key_F7);
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].texto, QStringLiteral("O módulo de boleto não está carregado."));
}

TEST_F(CobrancaDoConsReceber, F10NasVencidasMostraOResultado)
{
    std::vector<QString> enviadas;
    auto& l = LigacoesCobrancaWhatsApp();
    l.FoneValido = [](const QString& f) { return f.size() == 11; };
    // Captures a local list by reference; TearDown empties the hooks, so nothing calls this once
    // the test has ended.
    l.Enviar = [&](const QString& f, const QString& m, const QString&, const QString&, const QString&) {
        enviadas.push_back(f + u'|' + m);
        return TEnvioCobranca::ecEnfileirada;
    };
    l.DescreverResultado = [](TEnvioCobranca) { return QString(); };
    // Counted from the database's current date, so the title is five days late whenever the test
    // runs.
    exec(QStringLiteral("update CRECEBER set DTVENCIMENTO = current_date - 5, FLAG = 'S' where CODIGO = 2"));
    QTest::keyClick(form.get(), Qt::Key_F10); // not offered on "TODAS"
    EXPECT_TRUE(enviadas.empty());
    // On this card the notice button is offered, and the same key now works.
    form->CartaoClick(3);
    ASSERT_TRUE(form->btnAviso->isVisible());
    ASSERT_TRUE(form->btnAviso->isEnabled());
    QTest::keyClick(form.get(), Qt::Key_F10);
    ASSERT_EQ(enviadas.size(), 1u);
    // No company text is set here, so the message begins with the default greeting.
    EXPECT_TRUE(enviadas[0].startsWith(QStringLiteral("11988887777|Olá!"))) << enviadas[0].toStdString();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].tipo, TCaixasCobrancaReceber::tcSucesso);
    EXPECT_EQ(caixas[0].texto, QStringLiteral("1 cliente(s) com a cobrança na fila do WhatsApp."));
    EXPECT_TRUE(form->btnAviso->isEnabled());
    // The notice leaves the marks.
    EXPECT_EQ(flags(), QStringLiteral("NSN"));
}

} // namespace
