// The NF-e (model 55) of a sale on the real program over the demo store: three scans (one the
// basket kit), the NF-e customer picked by the CPF, cash and a POS credit card as the larger
// line, F10, then F7 on the outcome page and the note reviewed in the NF-e editor. The fake
// SEFAZ answers the status and the authorisation; the SMTP fake takes the e-mail.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "EventosDeTeste.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "SmtpFalso.h"
#include "VendaE2E.h"

#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/telas/uVendaPagar.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "nfe_form/email/tela/uFrmEmail.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <iostream>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Drives the sale program with key presses, then checks what it leaves in the database, the log,
// the printed files and the mail. A test builds a list of steps starting with PassosAteODesfecho,
// hands it to an OperadorE2E and starts the program; a step waits for its window, acts, and gives
// way once its result shows. The last step is built not to finish, so stopping there shows that
// the earlier ones did. The two stateful fakes of SEFAZ record requests under a mutex that the
// test also takes. VendaE2E and shared pointers carry values between steps and the final checks.
QString T(const char* s)
{
    // Texts such as "Não" and "só" are UTF-8 bytes in the literals; decoded another way they would
    // not match the program's captions, and the steps would wait in vain.
    return QString::fromUtf8(s);
}

// Dialogs are found by their text, so these strings have to follow the program's wording. A
// changed question shows up here as a step that never starts.
const QString kEmitirNFe = T("Emitir a NF-e (modelo 55) desta venda?");
const QString kGerarParcelas = T("Deseja Gerar Parcelas?");

void Bipar(const QString& codigo)
{
    // A scanner behaves as a keyboard that ends with Enter, so the product field needs the focus
    // before the keys arrive. The text goes in as typed, which is how "2*7890000000017" asks for
    // two units in one scan.
    TFrmKalvo* tela = TelaDeVenda();
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, codigo);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
}

// The program's own question in front whose button of that caption is pressed.
bool Responder(const QString& texto, const QString& botao)
{
    // False means that the question is not up or has no button with exactly this caption. Callers
    // that ignore the result rely on the step's own end condition, which then stays unmet.
    auto* d = Pergunta(texto);
    if (!d)
        return false;
    for (int i = 0; i < d->Botoes().size(); ++i)
        if (d->Botoes()[i]->Caption() == botao) {
            // The choice goes by index, found through the caption, so the order of the buttons in
            // the dialog does not matter to the tests.
            d->Escolher(i);
            return true;
        }
    return false;
}

TfrmCadNFe* Editor()
{
    // An editor that exists but is not yet shown counts as absent, so no key is sent to it before
    // it can take one.
    auto* e = Modal<TfrmCadNFe>();
    return e && e->isVisible() ? e : nullptr;
}

void Pagar(TfrmFechaVenda* p, int forma, const char* valor)
{
    // The card has to be selected before the amount is typed, because the amount goes to the line
    // of the selected form. The forma given must be the IdForma of one of the cards, 1 for cash
    // and 2 for the POS card in this store; with no match the earlier selection stays.
    for (size_t i = 0; i < p->Cartoes().size(); ++i)
        if (p->Cartoes()[i]->IdForma == forma)
            p->SelecionarCartao(int(i));
    // setText replaces whatever amount the page suggested, and Return then commits it as a payment
    // line. Typing key by key would have to clear the suggestion first.
    p->CampoValor()->Campo()->setText(T(valor));
    QTest::keyClick(p->CampoValor()->Campo(), Qt::Key_Return);
}

// From the login to the outcome page: rice, the basket kit and two beans (86,88); the CPF of
// the demo's NF-e customer; 30,00 cash and 56,88 on the POS credit card; F10.
std::vector<OperadorE2E::Passo> PassosAteODesfecho(VendaE2E& v)
{
    // The ready-made sale is cut to its opening steps, and this test's own basket follows. The 3
    // depends on the order in PassosDaVenda: a step added before the register is open has to raise
    // it.
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.resize(3); // login, the register opened with its float
    passos.push_back(Acao(
        "tres bipes com o kit", NaVenda,
        [&v] {
            Bipar(T("7891234567895"));
            Bipar(T("7890000000031"));
            Bipar(T("2*7890000000017"));
            // Set by hand after the three scans, this only tells the end condition that the action
            // has run. The basket itself is verified later, through the note's items and the
            // sale's rows.
            v.itens = 3;
        },
        [&v] { return v.itens == 3; }));
    // The end condition also stores the payment window in v.pagamento, which the later steps use
    // directly. None of them may run before this one has finished.
    passos.push_back(Acao(
        "F7", NaVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F7); },
        [&v] { return (v.pagamento = Modal<TfrmFechaVenda>()) != nullptr; }));
    passos.push_back(Acao(
        "CPF do cliente", [&v] { return v.pagamento && v.pagamento->isVisible(); },
        [&v] {
            // F6 comes before the lookup of the CPF field, and Return makes the page search for
            // the customer. The step ends when the sale's logic holds customer 3, not when the
            // text is in the field, so a CPF that finds nobody stops the run here.
            QTest::keyClick(v.pagamento, Qt::Key_F6);
            auto* cpf = v.pagamento->findChild<QLineEdit*>(T("DBEdit5"));
            QTest::keyClicks(cpf, T("52998224725"));
            QTest::keyClick(cpf, Qt::Key_Return);
        },
        [&v] { return v.pagamento->Logica().Venda().IdCliente == 3; }));
    passos.push_back(Acao(
        "dinheiro, cartao no POS e F10", [] { return true; },
        [&v] {
            // The amounts have to cover the total exactly when F10 is pressed: 86,88 less 30,00
            // leaves 56,88 for the card. A change in the basket or its prices needs new amounts
            // here.
            Pagar(v.pagamento, 1, "30,00");
            Pagar(v.pagamento, 2, "56,88");
            QTest::keyClick(v.pagamento, Qt::Key_F10);
        },
        [] { return Pergunta(kGerarParcelas) != nullptr; }));
    // The card's receivable: its one instalment generated, F7.
    passos.push_back(Acao(
        "parcela do cartao", [] { return Pergunta(kGerarParcelas) != nullptr; },
        [] { Responder(kGerarParcelas, T("Sim")); },
        [] { return Modal<TfrmCRParcela>() != nullptr && !Pergunta(kGerarParcelas); }));
    // The instalments window closes with F7 and the payment page then turns into the outcome page.
    // NoDesfecho is the state that the steps added by the tests start from.
    passos.push_back(Acao(
        "F7 nas parcelas", [] { return Modal<TfrmCRParcela>() != nullptr; },
        [] { QTest::keyClick(Modal<TfrmCRParcela>(), Qt::Key_F7); }, [&v] { return v.pagamento->NoDesfecho(); }));
    return passos;
}

// F7 and "Sim": the editor open on a note.
OperadorE2E::Passo NFeNoEditor(VendaE2E& v, const char* nome)
{
    // The step is polled many times and its function may be copied, so its progress lives in
    // shared flags. With plain locals captured by value, a copy would start over and press F7
    // twice.
    auto apertou = std::make_shared<bool>(false), respondeu = std::make_shared<bool>(false);
    return {T(nome), [&v, apertou, respondeu] {
                if (!*apertou) {
                    if (Modal<TfrmFechaVenda>() != v.pagamento || !v.pagamento->NoDesfecho())
                        return false;
                    *apertou = true;
                    // The key is posted, not pressed here, because F7 opens a question that runs
                    // its own event loop. Pressed directly, the call would not return to the
                    // operator until that question was answered.
                    OperadorE2E::Postar([&v] { QTest::keyClick(v.pagamento, Qt::Key_F7); });
                    return false;
                }
                if (!*respondeu) {
                    // The flag is set before the answer is given, so that a poll arriving while
                    // the editor opens does not answer a second time. From then on the step just
                    // waits for the editor to be visible.
                    if (!Pergunta(kEmitirNFe))
                        return false;
                    *respondeu = true;
                    Responder(kEmitirNFe, T("Sim"));
                    return false;
                }
                return Editor() != nullptr;
            }};
}

// The PDFs of a key under a folder, in its subfolders too.
QStringList PdfsDaChave(const QString& pasta, const QString& chave)
{
    QStringList pdfs;
    // The pattern is the key followed by anything and ".pdf", so a suffix after the 44 digits is
    // accepted while a file named for another key is not.
    for (QDirIterator i(pasta, {chave + T("*.pdf")}, QDir::Files, QDirIterator::Subdirectories); i.hasNext();)
        pdfs << i.next();
    return pdfs;
}

// The pages of a printed PDF, each page's text.
QStringList PaginasDoPdf(const QString& pdf)
{
    QString info;
    LojaE2E::Rodar(T("pdfinfo"), {pdf}, &info);
    // When pdfinfo fails or prints no page count, the capture is empty and toInt gives 0. The loop
    // is then skipped and the caller gets an empty list, which its page count check reports.
    const int n = QRegularExpression(T("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    QStringList paginas;
    for (int i = 1; i <= n; ++i) {
        QString texto;
        // The same number as first and last page limits pdftotext to one page, and "-" sends the
        // text to the output captured here. Page 2 is read with -f 2 -l 2, so a text missing from
        // one copy can't hide behind the other.
        LojaE2E::Rodar(T("pdftotext"), {T("-f"), QString::number(i), T("-l"), QString::number(i), pdf, T("-")}, &texto);
        paginas << texto;
    }
    return paginas;
}

std::function<bool(QWidget*)> JanelasDaNFe(QStringList extras = {})
{
    // The predicate outlives this call inside the operator, so the extra texts are captured by
    // value. It recognises the windows a test expects; the tests then require the operator's list
    // of other windows to be empty.
    return [extras](QWidget* w) {
        // A question is recognised by identity: the dialog found for that text has to be this very
        // widget. A different message that happens to be up at the same time is therefore not
        // excused.
        if (JanelaDaVenda(w) || qobject_cast<TfrmCadNFe*>(w) || qobject_cast<TFrmEmail*>(w) ||
            qobject_cast<TfrmCRParcela*>(w) || Pergunta(kEmitirNFe) == w || Pergunta(kGerarParcelas) == w)
            return true;
        for (const QString& t : extras)
            if (Pergunta(t) == w)
                return true;
        return false;
    };
}

} // namespace

// The editor left with Esc: the note stays open, the outcome page with F7 enabled; the second
// F7 makes the next number.
TEST(NFeDaVenda, EditorFechadoSemTransmitir)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.PrepararNFe();
    // The highest code before the run separates the demo store's sales from the one made here.
    // coalesce turns the null of an empty table into 0.
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString telas = qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath());

    // The steps capture v by reference, so it has to outlive the operator and the run. It is
    // declared before both for that reason.
    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosAteODesfecho(v);
    passos.push_back(Acao(
        "olhar o desfecho", [] { return true; },
        [&v, telas] { v.pagamento->grab().save(telas + T("/desfecho-nfe.png")); }, [] { return true; }));
    passos.push_back(NFeNoEditor(v, "primeira NF-e"));
    passos.push_back(Acao(
        "sair do editor", [] { return Editor() != nullptr; },
        [telas] {
            Editor()->grab().save(telas + T("/editor-nfe-da-venda.png"));
            QTest::keyClick(Editor(), Qt::Key_Escape);
        },
        [&v] { return Modal<TfrmFechaVenda>() == v.pagamento; }));
    // This step does nothing and only checks: the outcome page has to be back with its NF-e box
    // visible and enabled. Without it, a disabled F7 would show up only as the next step getting
    // stuck.
    passos.push_back(Acao(
        "F7 ainda habilitado", [] { return true; }, [] {},
        [&v] {
            auto* f7 = v.pagamento->findChild<QWidget*>(T("cxNFe"));
            return v.pagamento->NoDesfecho() && f7 && f7->isVisible() && f7->isEnabled();
        }));
    passos.push_back(NFeNoEditor(v, "segunda NF-e"));
    passos.push_back(Acao(
        "sair do editor de novo", [] { return Editor() != nullptr; },
        [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        [&v] { return Modal<TfrmFechaVenda>() == v.pagamento; }));
    // The end condition is false on purpose. The operator stays on this step while the program
    // quits, and Parado() returning "sair" is how the test knows that the steps before it were
    // completed.
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    // The operator has to exist before RodarKalvo, which runs the program until qApp->exit. Its
    // Esperada is set in between, before the first window appears.
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelasDaNFe();
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The result is an SQL expression and not a number: other tests build it before the sale
    // exists, and it is resolved inside each query. It can be placed wherever a value fits in a
    // statement.
    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(loja.Ler(T("select ID_CLIENTE from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoInteiro(), 3);
    // Two open notes of the sale, one number after the other, each with the kit's components.
    EXPECT_EQ(loja.Ler(T("select list(NUMERO || ':' || SITUACAO, ' ') from (select NUMERO, SITUACAO from NFE_MASTER "
                         "where FKVENDA = %1 order by NUMERO)")
                           .arg(venda))
                  .comoTexto(),
              T("1:1 2:1"));
    // The note lists components and not the kit: rice gives 1 item, the basket 3 and the beans 1,
    // so 5 items per note and 10 for the two notes.
    EXPECT_EQ(loja.Ler(T("select count(*) from NFE_DETALHE d join NFE_MASTER n on n.CODIGO = d.FKNFE where "
                         "n.FKVENDA = %1")
                           .arg(venda))
                  .comoInteiro(),
              10);
    // The sale is still open, not marked.
    EXPECT_EQ(loja.Ler(T("select SITUACAO || '|' || coalesce(FLAG_NFE, '-') from VENDAS_MASTER where CODIGO = %1")
                           .arg(venda))
                  .comoTexto(),
              T("X|-"));
    // One line for each time the editor was left without sending, so leaving twice gives 2.
    EXPECT_EQ(loja.LinhasDoLog(T("Fechamento"), T("NF-e 55 da venda deixada sem emitir")), 2);
}

// F2, F3 and "Sim" in the editor, the fake answering 107 and 100: the note authorised, its DANFE
// in the PDF folder, the e-mail with the XML and the PDF, the sale closed once.
TEST(NFeDaVenda, NFeOnline)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    // The fake mail server has to be listening before the store is prepared, because its port goes
    // into the store's settings.
    SmtpFalso smtp(SmtpFalso::Plano);
    loja.PrepararNFe(smtp.porta());
    const QString impressora = loja.PrepararImpressora();
    // A missing printer is only reported here, as the authorised DANFE goes to a PDF file. The one
    // check that needs the printer, that nothing was printed, is left out in that case.
    if (!impressora.isEmpty())
        std::cerr << "sem a impressora padrao: " << impressora.toStdString() << std::endl;
    QString chave, digest;
    loja.Sefaz().Servidor().Responder([&](const PedidoRecebido& p) {
        RespostaRoteirizada r;
        // The status service has to answer 107, in operation, for the send to go ahead. A request
        // for any other service than the status and the authorisation gets the default reply.
        if (p.caminho.contains("NfeStatusServico")) {
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107));
            return r;
        }
        if (!p.caminho.contains("NfeAutorizacao"))
            return r;
        // The lot may arrive compressed or plain. Descompactar returning nothing means plain, so
        // the content stays as it is, and a body without nfeDadosMsg is searched whole.
        QByteArray lote = SefazFalsa::ConteudoDe(p.corpo, "nfeDadosMsg");
        if (const QByteArray z = SefazFalsa::Descompactar(lote); !z.isEmpty())
            lote = z;
        const QString xml = QString::fromUtf8(lote.isEmpty() ? p.corpo : lote);
        nfe::teste::Protocolo pr;
        // A protocol belongs to one note through its key and digest, so both are taken from the
        // request and sent back. The key is also kept for the database, PDF and barcode checks.
        pr.chave = chave = QRegularExpression(T("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
        pr.digVal = digest = QRegularExpression(T("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
        // 104 says only that the lot was processed; the fate of the note is in the protocol inside
        // it.
        r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::RetEnviNFe(104, pr.Xml()));
        return r;
    });
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    // -1 stands for "not read yet", and the step that reads the stock ends once the value is 0 or
    // more. The demo's rice must therefore not be sold below zero.
    auto arroz = std::make_shared<double>(-1);
    const QString telas = qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath());
    const QString transmitir = T("Deseja Enviar a NFe ?");

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosAteODesfecho(v);
    // The stock is read on the outcome page, after the sale has taken its units and before the
    // note exists. A later reading equal to this one proves that the note moved nothing.
    passos.push_back(Acao(
        "estoque depois da venda", [] { return true; },
        [&loja, arroz] { *arroz = loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(); },
        [arroz] { return *arroz >= 0; }));
    passos.push_back(NFeNoEditor(v, "NF-e no editor"));
    // F3 depends on the transmit button, so the step waits until F2 has left it enabled and not
    // just until the key was pressed.
    passos.push_back(Acao(
        "F2", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F2); },
        [] { return Editor() && Editor()->btnTransmitir->isEnabled(); }));
    passos.push_back(Acao(
        "F3", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F3); },
        [transmitir] { return Pergunta(transmitir) != nullptr; }));
    passos.push_back(Acao(
        "Sim ao envio", [transmitir] { return Pergunta(transmitir) != nullptr; },
        [transmitir] { Responder(transmitir, T("Sim")); }, [] { return Modal<TFrmEmail>() != nullptr; }));
    // The e-mail window comes up inside the transmission, before the final success message. Its
    // own message has to be taken first, and only then does "Nota Transmitida com sucesso!"
    // appear.
    passos.push_back(Acao(
        "F5 no e-mail", [] { return Modal<TFrmEmail>() && Modal<TFrmEmail>()->isVisible(); },
        [telas] {
            Modal<TFrmEmail>()->grab().save(telas + T("/email-nfe-da-venda.png"));
            QTest::keyClick(Modal<TFrmEmail>(), Qt::Key_F5);
        },
        [] { return Pergunta(T("E-mail Enviado com Sucesso!")) != nullptr; }));
    passos.push_back(Acao(
        "e-mail enviado", [] { return Pergunta(T("E-mail Enviado com Sucesso!")) != nullptr; },
        [] { Pergunta(T("E-mail Enviado com Sucesso!"))->Escolher(0); },
        [] { return Pergunta(T("Nota Transmitida com sucesso!")) != nullptr; }));
    passos.push_back(Acao(
        "pronto", [] { return Pergunta(T("Nota Transmitida com sucesso!")) != nullptr; },
        [] { Pergunta(T("Nota Transmitida com sucesso!"))->Escolher(0); }, [] { return Editor() != nullptr; }));
    // Leaving the editor now leads to the sale screen and not to the outcome page, because the
    // authorised note has already closed the sale.
    passos.push_back(Acao(
        "sair do editor", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada =
        JanelasDaNFe({transmitir, T("Nota Transmitida com sucesso!"), T("E-mail Enviado com Sucesso!")});
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    const QString venda = VendaDepoisDe(vendasAntes);
    const QString nota = T("from NFE_MASTER where FKVENDA = %1").arg(venda);
    // The queries below select by sale alone, so they need exactly one note. The test stops here
    // if there are more or none, as their values would mean little.
    ASSERT_EQ(loja.Ler(T("select count(*) ") + nota).comoInteiro(), 1);
    EXPECT_EQ(loja.Ler(T("select SITUACAO ") + nota).comoTexto().trimmed(), T("2"));
    EXPECT_EQ(loja.Ler(T("select CHAVE ") + nota).comoTexto().trimmed(), chave);
    EXPECT_FALSE(loja.Ler(T("select PROTOCOLO ") + nota).comoTexto().trimmed().isEmpty());
    // The largest line is the POS card: integration 2, the sale's code as the authorisation.
    EXPECT_EQ(loja.Ler(T("select TPPAG || '|' || TPINTEGRA || '|' || NUMERO_AUTORIZACAO ") + nota).comoTexto(),
              T("2|2|%1").arg(loja.Ler(T("select %1 from RDB$DATABASE").arg(venda)).comoInteiro()));
    // The kit's components as items: rice, rice, beans and oil of the basket, then the beans.
    EXPECT_EQ(loja.Ler(T("select list(ID_PRODUTO, ',') from (select d.ID_PRODUTO from NFE_DETALHE d join NFE_MASTER n "
                         "on n.CODIGO = d.FKNFE where n.FKVENDA = %1 order by d.ITEM)")
                           .arg(venda))
                  .comoTexto(),
              T("1,1,2,3,2"));
    const QString xml = loja.Ler(T("select XML ") + nota).comoTexto();
    // Both results are error texts, empty when the XML passes the schema and when its signature
    // verifies. A failure prints the tool's own explanation.
    const ConferenciaXml conferencia = ConferirXml(loja, xml, T("nfe-da-venda.xml"));
    EXPECT_TRUE(conferencia.esquema.isEmpty()) << conferencia.esquema.toStdString();
    EXPECT_TRUE(conferencia.assinatura.isEmpty()) << conferencia.assinatura.toStdString();
    // 03 is the NF-e layout's code for a credit card, while the TPPAG column read above holds 2.
    // The check covers the translation between them.
    EXPECT_TRUE(xml.contains(T("<tPag>03</tPag>"))) << xml.left(400).toStdString();
    // The authorised note's DANFE is a file of the PDF folder, not a printout.
    if (impressora.isEmpty())
        EXPECT_TRUE(loja.Impressos(0).isEmpty()) << loja.Impressos(0).join(u' ').toStdString();
    // The DANFE in the PDF folder, its barcode the key.
    const QStringList pdfs = PdfsDaChave(loja.Pasta() + T("/PDF_NFe"), chave);
    // On failure the message lists the matches in the whole store folder, so a DANFE saved in the
    // wrong place is told apart from one that was not made.
    ASSERT_EQ(pdfs.size(), 1) << PdfsDaChave(loja.Pasta(), chave).join(u' ').toStdString();
    const QString pdf = pdfs.first();
    // The barcode has to be read from an image, so the first page is rendered at 300 dpi, fine
    // enough for the narrow bars of a 44-digit code.
    EXPECT_EQ(LojaE2E::Rodar(T("pdftoppm"), {T("-r"), T("300"), T("-png"), T("-f"), T("1"), T("-l"), T("1"), pdf,
                                             loja.Pasta() + T("/danfe")}),
              0);
    QString lido;
    // pdftoppm adds the page number to the name, with a width that depends on the page count, such
    // as danfe-1.png or danfe-01.png. The wildcard accepts either.
    const QStringList pngs = QDir(loja.Pasta()).entryList({T("danfe*.png")}, QDir::Files);
    ASSERT_FALSE(pngs.isEmpty());
    // Disabling the symbologies first and then enabling Code 128 leaves it as the only one read;
    // the order of the two options matters. --raw drops the type prefix, so the output is just the
    // digits and a line break.
    EXPECT_EQ(LojaE2E::Rodar(T("zbarimg"), {T("--raw"), T("-q"), T("-Sdisable"), T("-Scode128.enable"),
                                            loja.Pasta() + u'/' + pngs.first()},
                             &lido),
              0);
    EXPECT_EQ(lido.trimmed(), chave);
    // The e-mail to the customer with the XML and the PDF.
    const QList<MensagemSmtp> mensagens = smtp.Mensagens();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens[0].para, QList<QByteArray>{"carlos.mendes@example.com"});
    QStringList anexos;
    // Only parts with a file name are attachments; the message text has none. Each is reduced to
    // what follows its last dot, and the sort makes the check independent of their order in the
    // message.
    for (const ParteMime& p : PartesDaMensagem(mensagens[0].dados))
        if (!p.arquivo.isEmpty())
            anexos << QString::fromUtf8(p.arquivo).section(u'.', -1);
    anexos.sort();
    EXPECT_EQ(anexos, (QStringList{T("pdf"), T("xml")}));
    // The sale closed with the note; the note moved no stock (the sale did).
    EXPECT_EQ(loja.Ler(T("select SITUACAO || '|' || FLAG_NFE || '|' || FLAG_NFCE || '|' || FK_NFE from VENDAS_MASTER "
                         "where CODIGO = %1")
                           .arg(venda))
                  .comoTexto(),
              T("F|S|S|%1").arg(loja.Ler(T("select CODIGO ") + nota).comoInteiro()));
    // Equal to the reading taken on the outcome page: had the authorisation lowered the stock
    // again, this would be less.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), *arroz);
    // The day's trail.
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("NF-e 55 aberta a partir da venda")), 1);
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("venda marcada com a NF-e 55")), 1);
    EXPECT_EQ(loja.LinhasDoLog(T("Fechamento"), T("venda fechada")), 1);
}

namespace {

// The document a request carries, unzipped; the whole body when it carries none.
QString XmlDoPedido(const PedidoRecebido& p)
{
    QByteArray dados = SefazFalsa::ConteudoDe(p.corpo, "nfeDadosMsg");
    // An empty result from Descompactar means that the content was not compressed, and it is then
    // used as received.
    if (const QByteArray z = SefazFalsa::Descompactar(dados); !z.isEmpty())
        dados = z;
    return QString::fromUtf8(dados.isEmpty() ? p.corpo : dados);
}

// The fake SEFAZ of the silent afternoon: the status answers 107 everywhere; while `voltou` is
// false the send stalls and the query by key drops, and the national environment registers
// the EPEC; once it is true the send is authorised, the query does not know the key (217) and
// the voiding of a number is homologated (102).
struct SefazQueCala {
    // The step that brings SEFAZ back sets this on the program's side while server threads read
    // it, hence the atomic.
    std::atomic<bool> voltou{false};
    std::atomic<int> epecs{0}, consultas{0}, inutilizacoes{0};
    QString protocoloEpec = T("135260000000777");
    // The key of the send that went unanswered, and the one asked for once SEFAZ was back.
    QString chaveSemResposta, chaveConsultada;
    std::mutex trava; // the requests come on the server's threads

    RespostaRoteirizada operator()(const PedidoRecebido& p)
    {
        // Held for the whole reply, so requests are answered one at a time and the recorded keys
        // stay consistent. The test takes the same mutex before it reads them.
        const std::lock_guard guarda(trava);
        RespostaRoteirizada r;
        const QString xml = XmlDoPedido(p);
        // Gives the first capture, or an empty string when the pattern is not in the request, so a
        // reply to an odd request carries an empty field.
        const auto achar = [&xml](const char* re) { return QRegularExpression(T(re)).match(xml).captured(1); };
        if (p.caminho.contains("NfeStatusServico")) {
            // The status is answered even during the silence. The program therefore finds the
            // service up and still gets no answer to the send, which is a different case from a
            // service known to be down.
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107));
        } else if (p.caminho.startsWith("/AN/") && p.caminho.contains("RecepcaoEvento") && xml.contains(T("110140"))) {
            // This branch comes before the test of voltou because the national environment works
            // while the state one is silent. In the later position, the EPEC would get no
            // registration during the silence.
            ++epecs;
            nfe::teste::ResultadoEvento ev;
            ev.chave = achar("<chNFe>(\\d{44})</chNFe>");
            ev.tpEvento = T("110140");
            // 136 registers the event without linking it to a note, as is normal for an EPEC: the
            // note itself has not reached SEFAZ yet.
            ev.cStat = 136;
            ev.nProt = protocoloEpec;
            ev.xMotivo = T("Evento registrado, mas nao vinculado a NF-e");
            r.corpo = nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128, {ev}));
        } else if (!voltou) {
            if (p.caminho.contains("NfeAutorizacao")) {
                // The key is recorded before the silence, since the program will hold it as
                // pending. Another send during the silence would replace it, so the test's
                // comparison also depends on there being just one.
                chaveSemResposta = achar("Id=\"NFe(\\d{44})\"");
                r.modo = RespostaRoteirizada::Silenciar;
            } else if (p.caminho.contains("NfeConsultaProtocolo"))
                r.modo = RespostaRoteirizada::Resetar;
        } else if (p.caminho.contains("NfeAutorizacao")) {
            // The note issued under EPEC is authorised with the key and digest it arrives with, as
            // an ordinary send would be.
            nfe::teste::Protocolo pr;
            pr.chave = achar("Id=\"NFe(\\d{44})\"");
            pr.digVal = achar("<DigestValue>([^<]+)</DigestValue>");
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::RetEnviNFe(104, pr.Xml()));
        } else if (p.caminho.contains("NfeConsultaProtocolo")) {
            // The answer is 217 for whatever key is asked, which is what makes the old number free
            // to be voided. The count and the key show that the program asked once, and about
            // which note.
            ++consultas;
            chaveConsultada = achar("<chNFe>(\\d{44})</chNFe>");
            r.corpo = SefazFalsa::RespostaSoap(
                T("nfeResultMsg"),
                nfe::teste::RetConsSitNFe(217, T("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                                          achar("<chNFe>(\\d{44})</chNFe>")));
        } else if (p.caminho.contains("NfeInutilizacao")) {
            // The reply repeats the year, series and number range of the request, so it confirms
            // what was asked. To void number 1 alone, nNFIni and nNFFin both come back as 1.
            ++inutilizacoes;
            r.corpo = SefazFalsa::RespostaSoap(
                T("nfeResultMsg"),
                T("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
                  "<verAplic>SP_NFE_PL</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado"
                  "</xMotivo><cUF>35</cUF><ano>%1</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>%2</serie>"
                  "<nNFIni>%3</nNFIni><nNFFin>%4</nNFFin><dhRecbto>2026-12-16T09:00:00-03:00</dhRecbto>"
                  "<nProt>135260000000555</nProt></infInut></retInutNFe>")
                    .arg(achar("<ano>(\\d+)</ano>"), achar("<serie>(\\d+)</serie>"), achar("<nNFIni>(\\d+)</nNFIni>"),
                         achar("<nNFFin>(\\d+)</nNFFin>")));
        }
        return r;
    }
};

// The operator's answer in a text box: the motive typed over the suggestion, then Enter.
void DigitarEConfirmar(const QString& titulo, const QString& texto)
{
    // With no such dialog, or one without a text field, nothing is typed or chosen. The step's end
    // condition then stays unmet and the run stops at that step's name.
    auto* d = Pergunta(titulo);
    if (!d || !d->Campo())
        return;
    // Selecting the suggestion makes the first typed key replace it; otherwise the motive saved
    // would be both texts joined. The confirmation is the dialog's second button, index 1.
    d->Campo()->selectAll();
    QTest::keyClicks(d->Campo(), texto);
    d->Escolher(1);
}

// A message of the program in front, taken with its only button.
OperadorE2E::Passo Ciente(const char* nome, const QString& texto, std::function<bool()> depois)
{
    // Button 0 is taken without looking at its caption, so this suits messages with a single
    // button. The depois given says what has to be in front afterwards.
    return Acao(
        nome, [texto] { return Pergunta(texto) != nullptr; }, [texto] { Pergunta(texto)->Escolher(0); },
        std::move(depois));
}

} // namespace

// SEFAZ silent on the send and on the query: the note stays open with the send unanswered; the
// next F3 offers contingency and the EPEC issues it under a new number, printed twice with the
// EPEC's registration; the sale closes with it. SEFAZ back, the note opened again is authorised
// and the old number is voided.
TEST(NFeDaVenda, SefazCalaEEPEC)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.PrepararNFe();
    // Here the printer is needed, because the EPEC's registration is read from the printed copies.
    // Without one the test is skipped and not failed.
    if (const QString sem = loja.PrepararImpressora(); !sem.isEmpty())
        GTEST_SKIP() << "sem a impressora padrao da loja: " << sem.toStdString();
    // The fake holds a mutex and atomics, so it can't be copied into the handler. The shared
    // pointer lets the handler, the steps and the final checks use the same object.
    auto sefaz = std::make_shared<SefazQueCala>();
    loja.Sefaz().Servidor().Responder([sefaz](const PedidoRecebido& p) { return (*sefaz)(p); });
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    // Built before the sale exists, which works because it is an SQL expression resolved when each
    // query runs. The steps can then look at the note in the middle of the run.
    const QString venda = VendaDepoisDe(vendasAntes);
    const QString nota = T("from NFE_MASTER where FKVENDA = %1").arg(venda);
    const QString transmitir = T("Deseja Enviar a NFe ?");
    const QString semResposta = T("A Sefaz não respondeu");
    const QString escolha = T("Sefaz SP sem resposta");
    const QString motivo = T("Contingência EPEC");
    const QString numeroNovo = T("Número novo");
    const QString emContingencia = T("NF-e em contingência");
    const QString transmitida = T("Nota Transmitida com sucesso!");
    const QString numeros = T("Números da contingência");
    const QString textoDoMotivo = T("Sefaz SP sem resposta ao envio da NF-e");
    const QString telas = qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath());
    // Filled while the warning is still up, with '' in place of a null. A value left empty means
    // that the unanswered send was not recorded before the user was told.
    auto pendenteNoEnvio = std::make_shared<QString>();
    // The order of the guardar calls gives the positions checked later: 0 is the choice of
    // contingency, 1 the new number and 2 the regularised numbers. A new call in between shifts
    // them.
    auto vistos = std::make_shared<QStringList>();
    // The texts and buttons of a message before it is taken.
    const auto guardar = [vistos](const QString& texto) {
        // The text has to be read while the dialog is open, so a step calls this before it
        // answers. The button captions follow "|botoes: ", joined by commas in their order on
        // screen.
        if (auto* d = Pergunta(texto)) {
            QStringList botoes;
            for (const auto* b : d->Botoes())
                botoes << b->Caption();
            *vistos << OperadorE2E::TextosDe(d) + T("|botoes: ") + botoes.join(u',');
        }
    };

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosAteODesfecho(v);
    passos.push_back(NFeNoEditor(v, "NF-e no editor"));
    passos.push_back(Acao(
        "F2", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F2); },
        [] { return Editor() && Editor()->btnTransmitir->isEnabled(); }));
    passos.push_back(Acao(
        "F3", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F3); },
        [transmitir] { return Pergunta(transmitir) != nullptr; }));
    passos.push_back(Acao(
        "Sim ao envio", [transmitir] { return Pergunta(transmitir) != nullptr; },
        [transmitir] { Responder(transmitir, T("Sim")); }, [semResposta] { return Pergunta(semResposta) != nullptr; }));
    // While the warning is up: the unanswered send is recorded, the editor behind it.
    passos.push_back(Acao(
        "envio sem resposta gravado", [] { return true; },
        [&loja, nota, pendenteNoEnvio] {
            *pendenteNoEnvio =
                loja.Ler(T("select coalesce(cast(ENVIO_SEM_RESPOSTA as varchar(30)), '') ") + nota).comoTexto();
        },
        [] { return true; }));
    passos.push_back(Ciente("ciente do silencio", semResposta, [] { return Editor() != nullptr; }));
    // The same key now leads to the contingency choice and not to the send question, because the
    // note has an unanswered send on record.
    passos.push_back(Acao(
        "F3 de novo", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F3); },
        [escolha] { return Pergunta(escolha) != nullptr; }));
    passos.push_back(Acao(
        "EPEC", [escolha] { return Pergunta(escolha) != nullptr; },
        [escolha, guardar, telas] {
            Pergunta(escolha)->grab().save(telas + T("/contingencia-nfe-da-venda.png"));
            guardar(escolha);
            Responder(escolha, T("EPEC"));
        },
        [motivo] { return Pergunta(motivo) != nullptr; }));
    passos.push_back(Acao(
        "motivo", [motivo] { return Pergunta(motivo) != nullptr; },
        [motivo, textoDoMotivo] { DigitarEConfirmar(motivo, textoDoMotivo); },
        [numeroNovo] { return Pergunta(numeroNovo) != nullptr; }));
    passos.push_back(Acao(
        "numero novo", [numeroNovo] { return Pergunta(numeroNovo) != nullptr; },
        [numeroNovo, guardar] {
            guardar(numeroNovo);
            Pergunta(numeroNovo)->Escolher(0);
        },
        [emContingencia] { return Pergunta(emContingencia) != nullptr; }));
    passos.push_back(Ciente("emitida em contingencia", emContingencia, [] { return Editor() != nullptr; }));
    // The sale is closed by the EPEC alone, before SEFAZ has authorised anything, so the editor
    // gives way to the sale screen.
    passos.push_back(Acao(
        "sair do editor", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        NaVenda));
    // SEFAZ back, the old number waiting for more than ten minutes; the note opened again as
    // the list of notes opens it.
    passos.push_back(Acao(
        "Sefaz volta", [] { return true; },
        [&loja, sefaz] {
            // The pending number is aged and not waited for: 11 minutes back puts it past the
            // ten-minute limit. This comes before voltou is set, so that once SEFAZ answers the
            // number is already due.
            loja.Executar(T("update NFE_NUMERO_PENDENTE set DATAHORA = dateadd(-11 minute to localtimestamp)"));
            sefaz->voltou = true;
        },
        [] { return true; }));
    auto codigo = std::make_shared<qint64>(0);
    // exec runs its own event loop, so this action does not return until the editor is closed, and
    // the following steps run inside that loop. The code is read first, as it is needed both to
    // open the note and to check the sale's FK_NFE afterwards.
    passos.push_back(Acao(
        "abrir a nota", NaVenda,
        [&loja, nota, codigo] {
            *codigo = loja.Ler(T("select CODIGO ") + nota).comoInteiro();
            TfrmCadNFe f(*Dados, QApplication::activeWindow());
            f.Abrir(*codigo);
            f.exec();
        },
        [] { return Editor() != nullptr; }));
    // No send question is expected on this path: the note is already issued, and F3 goes straight
    // on to the success message.
    passos.push_back(Acao(
        "F3 com a Sefaz de volta", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F3); },
        [transmitida] { return Pergunta(transmitida) != nullptr; }));
    // The old number is dealt with after the note's own success, so its report is the message
    // expected next.
    passos.push_back(Ciente("transmitida", transmitida, [numeros] { return Pergunta(numeros) != nullptr; }));
    passos.push_back(Acao(
        "numeros regularizados", [numeros] { return Pergunta(numeros) != nullptr; },
        [numeros, guardar] {
            guardar(numeros);
            Pergunta(numeros)->Escolher(0);
        },
        [] { return Editor() != nullptr; }));
    passos.push_back(Acao(
        "sair do editor de novo", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada =
        JanelasDaNFe({transmitir, semResposta, escolha, motivo, numeroNovo, emContingencia, transmitida, numeros});
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // Server threads wrote the strings read below, so the same mutex is taken for the rest of the
    // checks.
    const std::lock_guard guarda(sefaz->trava);
    EXPECT_FALSE(pendenteNoEnvio->isEmpty());
    // The choice offered EPEC; the old number kept, the note under the next one.
    EXPECT_TRUE(vistos->value(0).contains(T("|botoes: Aguardar,Enviar normal,FS-DA,EPEC")))
        << vistos->join(u'\n').toStdString();
    const QString pendente = T("from NFE_NUMERO_PENDENTE");
    // The table is read below without a condition, so exactly one row has to be there. It is the
    // number abandoned when the EPEC was chosen.
    ASSERT_EQ(loja.Ler(T("select count(*) ") + pendente).comoInteiro(), 1);
    const qint64 antigo = loja.Ler(T("select NUMERO ") + pendente).comoInteiro();
    const qint64 novo = loja.Ler(T("select NUMERO ") + nota).comoInteiro();
    // The note moved on by one: if the unanswered send used number 1, that number waits in the
    // pending table and the EPEC goes out as 2.
    EXPECT_EQ(novo, antigo + 1);
    EXPECT_EQ(loja.Ler(T("select CHAVE ") + pendente).comoTexto(), sefaz->chaveSemResposta);
    // value() gives an empty string when the message was not captured, so a missing one fails this
    // check and does not break the run.
    EXPECT_TRUE(vistos->value(1).contains(T("emissão segue com o número %1").arg(novo)))
        << vistos->value(1).toStdString();
    EXPECT_EQ(sefaz->epecs, 1);
    EXPECT_EQ(loja.Ler(T("select EPEC_PROTOCOLO ") + nota).comoTexto().trimmed(), sefaz->protocoloEpec);
    EXPECT_EQ(loja.Ler(T("select MOTIVO_CONTIGENCIA ") + nota).comoTexto().trimmed(), textoDoMotivo);
    // Two copies of the EPEC DANFE on the store's printer, in one job, each with the registration.
    const QStringList impressos = loja.Impressos(1);
    ASSERT_EQ(impressos.size(), 1) << impressos.join(u' ').toStdString();
    // The pages are read one by one, so that the registration has to be on both copies and not
    // just somewhere in the job.
    const QStringList paginas = PaginasDoPdf(impressos[0]);
    EXPECT_EQ(paginas.size(), 2);
    for (const QString& p : paginas)
        EXPECT_TRUE(p.contains(sefaz->protocoloEpec)) << p.left(300).toStdString();
    // The EPEC closed the sale.
    EXPECT_EQ(loja.Ler(T("select SITUACAO || '|' || FLAG_NFE || '|' || FLAG_NFCE || '|' || FK_NFE from VENDAS_MASTER "
                         "where CODIGO = %1")
                           .arg(venda))
                  .comoTexto(),
              T("F|S|S|%1").arg(*codigo));
    // Authorised on the later send, with its key in EPEC form; the old number voided.
    EXPECT_EQ(loja.Ler(T("select SITUACAO ") + nota).comoTexto().trimmed(), T("2"));
    // The emission type is the 35th digit of the key, at index 34: 2 of the state, 4 of the year
    // and month, 14 of the CNPJ, 2 of the model, 3 of the series and 9 of the number make 34. The
    // digit 4 means EPEC.
    EXPECT_EQ(loja.Ler(T("select CHAVE ") + nota).comoTexto().mid(34, 1), T("4"));
    EXPECT_EQ(loja.Ler(T("select SITUACAO ") + pendente).comoTexto().trimmed(), T("I"));
    EXPECT_EQ(sefaz->consultas, 1);
    // The key asked for has to be that of the unanswered send, not the note's current one, which
    // changed along with its number.
    EXPECT_EQ(sefaz->chaveConsultada, sefaz->chaveSemResposta);
    EXPECT_EQ(sefaz->inutilizacoes, 1);
    const QString serie = loja.Ler(T("select SERIE ") + nota).comoTexto().trimmed();
    EXPECT_TRUE(vistos->value(2).contains(
        T("NF-e %1 (serie %2): não constava na Sefaz e foi inutilizada.").arg(antigo).arg(serie)))
        << vistos->value(2).toStdString();
    // The authorised DANFE as a file; nothing more on the printer.
    EXPECT_EQ(PdfsDaChave(loja.Pasta() + T("/PDF_NFe"), loja.Ler(T("select CHAVE ") + nota).comoTexto()).size(), 1);
    // Still the single job of the EPEC: the later authorisation added a PDF file and no printout.
    EXPECT_EQ(loja.Impressos(0).size(), 1);
}

// One sale, one fiscal document: F4 refused while the sale's NF-e is open, F7 refused once an
// NFC-e of the sale is authorised (written as the back office's queue would leave it).
TEST(NFeDaVenda, UmDocumentoPorVenda)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.PrepararNFe();
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString venda = VendaDepoisDe(vendasAntes);
    const QString umSo = T("Uma venda tem um só documento fiscal");
    // Holds the text of the two refusals in the order they appear, F4's first and F7's second.
    auto recusas = std::make_shared<QStringList>();
    // The open note's refusal asks whether to open it: "Não" leaves everything as it was.
    const auto recusada = [recusas, umSo](const char* nome, const char* botao) {
        // Both refusals share the step: the text is kept before the answer closes the dialog, and
        // the step ends only when the outcome page is back. A refusal that left the sale elsewhere
        // would stop the run.
        return Acao(
            nome, [umSo] { return Pergunta(umSo) != nullptr; },
            [recusas, umSo, botao] {
                *recusas << OperadorE2E::TextosDe(Pergunta(umSo));
                // The refusal for an open note asks a question and is answered by caption. The one
                // for an authorised NFC-e just informs, so it comes with a null botao and its
                // first button is taken.
                if (botao)
                    Responder(umSo, T(botao));
                else
                    Pergunta(umSo)->Escolher(0);
            },
            [] { return Modal<TfrmFechaVenda>() && Modal<TfrmFechaVenda>()->NoDesfecho(); });
    };

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosAteODesfecho(v);
    passos.push_back(NFeNoEditor(v, "NF-e no editor"));
    passos.push_back(Acao(
        "sair do editor", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        [&v] { return Modal<TfrmFechaVenda>() == v.pagamento; }));
    passos.push_back(Acao(
        "F4 com a NF-e aberta", [&v] { return v.pagamento->NoDesfecho(); },
        [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); }, [umSo] { return Pergunta(umSo) != nullptr; }));
    passos.push_back(recusada("NFC-e recusada", "Não"));
    passos.push_back(Acao(
        "NFC-e autorizada por outro caminho", [] { return true; },
        [&loja, venda] {
            // The row goes in while the program is running, so F7 has to look at the database
            // again and not rely on what it knew when the page opened. The fixed number 77 lets
            // the refusal's text be matched exactly.
            loja.Executar(T("insert into NFCE_MASTER (CODIGO, FK_VENDA, FKEMPRESA, NUMERO, SERIE, MODELO, SITUACAO) "
                            "values ((select coalesce(max(CODIGO), 0) + 1 from NFCE_MASTER), %1, 1, 77, '1', '65', 'T')")
                              .arg(venda));
        },
        [] { return true; }));
    // F7 still asks its usual question, as the NFC-e was written behind the program's back. The
    // refusal comes only after "Sim", in the next step.
    passos.push_back(Acao(
        "F7 com a NFC-e autorizada", [&v] { return v.pagamento->NoDesfecho(); },
        [&v] { QTest::keyClick(v.pagamento, Qt::Key_F7); }, [] { return Pergunta(kEmitirNFe) != nullptr; }));
    passos.push_back(Acao(
        "Sim a NF-e", [] { return Pergunta(kEmitirNFe) != nullptr; }, [] { Responder(kEmitirNFe, T("Sim")); },
        [umSo] { return Pergunta(umSo) != nullptr; }));
    passos.push_back(recusada("NF-e recusada", nullptr));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelasDaNFe({umSo});
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    const QString numero =
        loja.Ler(T("select NUMERO from NFE_MASTER where FKVENDA = %1").arg(venda)).comoTexto().trimmed();
    // at() needs a valid index, so the test stops here unless both refusals were captured.
    ASSERT_EQ(recusas->size(), 2) << recusas->join(u'\n').toStdString();
    EXPECT_TRUE(recusas->at(0).contains(T("A NF-e %1 desta venda está aberta").arg(numero)))
        << recusas->at(0).toStdString();
    EXPECT_TRUE(recusas->at(1).contains(T("A NFC-e 77 desta venda já foi autorizada"))) << recusas->at(1).toStdString();
    // Neither refusal wrote a document: the one open note, no NFC-e issued, the sale open.
    EXPECT_EQ(loja.Ler(T("select list(SITUACAO) from NFE_MASTER where FKVENDA = %1").arg(venda)).comoTexto(), T("1"));
    // Only the row inserted by the test is there, which shows that the refused F4 wrote no NFC-e
    // of its own.
    EXPECT_EQ(loja.Ler(T("select list(NUMERO || ':' || SITUACAO) from NFCE_MASTER where FK_VENDA = %1").arg(venda))
                  .comoTexto(),
              T("77:T"));
    EXPECT_EQ(loja.Ler(T("select SITUACAO || '|' || coalesce(FLAG_NFE, '-') from VENDAS_MASTER where CODIGO = %1")
                           .arg(venda))
                  .comoTexto(),
              T("X|-"));
}

// F7 by mistake: the NF-e left open and never sent. F4 says how to free the sale and offers the
// note; its items deleted and the empty note excluded on leaving, F4 issues the NFC-e.
TEST(NFeDaVenda, NFeAbertaPorEnganoEsvaziadaEDepoisNFCe)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.PrepararNFe();
    // The status has a fixed reply of its own, and AutorizarOLote answers the lot sent by the last
    // F4. The NF-e itself is not transmitted in this test.
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString umSo = T("Uma venda tem um só documento fiscal");
    const QString excluirItem = T("Tem certeza que deseja Excluir Item ?");
    const QString vazia = T("A NFe está vazia deseja excluir ela?");
    // Captured by reference in a step and read after the run, so it has to be declared before the
    // operator.
    QString oferta;

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosAteODesfecho(v);
    passos.push_back(NFeNoEditor(v, "F7 por engano"));
    passos.push_back(Acao(
        "sair do editor", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        [&v] { return Modal<TfrmFechaVenda>() == v.pagamento && v.pagamento->NoDesfecho(); }));
    passos.push_back(Acao(
        "F4", [] { return true; }, [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); },
        [umSo] { return Pergunta(umSo) != nullptr; }));
    passos.push_back(Acao(
        "abrir a NF-e", [umSo] { return Pergunta(umSo) != nullptr; },
        [&oferta, umSo] {
            oferta = OperadorE2E::TextosDe(Pergunta(umSo));
            Responder(umSo, T("Sim"));
        },
        [] { return Editor() != nullptr && Editor()->isVisible(); }));
    // Each line by its delete column, confirmed, until the grid is empty.
    auto apagou = std::make_shared<bool>(false);
    // Each poll does one small thing and returns false: it confirms the open question, or it
    // clicks delete on the first line. Five items take five rounds, and the step ends when the
    // grid is empty.
    passos.push_back({T("excluir os itens"), [excluirItem, apagou] {
                          // The confirmation is looked at first, because the grid behind it still
                          // shows the line being deleted. Clicking there again would ask for a
                          // second deletion.
                          if (Pergunta(excluirItem)) {
                              OperadorE2E::Postar([excluirItem] { Responder(excluirItem, T("Sim")); });
                              return false;
                          }
                          TfrmCadNFe* e = Editor();
                          if (!e)
                              return false;
                          TGradeBS* g = e->DBGridEh1;
                          if (!g->model() || !e->isVisible())
                              return false;
                          // An empty grid counts only after a deletion has been asked for. A grid
                          // that has not loaded its items yet also has 0 rows, and would otherwise
                          // end the step at once.
                          if (g->model()->rowCount() == 0)
                              return *apagou;
                          // The column is found by its field name, so a change in the order of the
                          // columns does not send the click elsewhere.
                          for (int c = 0; c < g->model()->columnCount(); ++c)
                              if (TColunaBS* col = g->Coluna(c); col && col->NomeDoCampo() == QLatin1String("EXCLUIR")) {
                                  // Row 0 is used each time, since the remaining lines move up
                                  // after a deletion. The cell is scrolled into view first,
                                  // because visualRect gives a point outside the visible area for
                                  // a hidden one.
                                  const QModelIndex i = g->model()->index(0, c);
                                  g->scrollTo(i);
                                  const QPoint ponto = g->visualRect(i).center();
                                  *apagou = true;
                                  // The click is posted because it opens the confirmation, whose
                                  // event loop would hold this poll. The point is in the
                                  // viewport's coordinates, so the click goes to the viewport and
                                  // not to the grid.
                                  OperadorE2E::Postar([g, ponto] {
                                      QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, ponto);
                                  });
                              }
                          return false;
                      }});
    // The same Esc that left the note open earlier now asks about excluding it, because the note
    // has no items.
    passos.push_back(Acao(
        "fechar o editor", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        [vazia] { return Pergunta(vazia) != nullptr; }));
    passos.push_back(Acao(
        "excluir a nota vazia", [vazia] { return Pergunta(vazia) != nullptr; },
        [vazia] { Responder(vazia, T("Sim")); },
        [&v] { return Modal<TfrmFechaVenda>() == v.pagamento && v.pagamento->NoDesfecho(); }));
    // With the note gone, F4 is no longer refused. The NFC-e is issued and the sale closes, which
    // shows as the return to the sale screen.
    passos.push_back(Acao(
        "F4 de novo", [] { return true; }, [&v] { QTest::keyClick(v.pagamento, Qt::Key_F4); }, NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelasDaNFe({umSo, excluirItem, vazia});
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    EXPECT_TRUE(oferta.contains(T("está aberta e não foi transmitida"))) << oferta.toStdString();
    EXPECT_TRUE(oferta.contains(T("exclua os itens dela e feche a tela"))) << oferta.toStdString();
    const QString venda = VendaDepoisDe(vendasAntes);
    // The excluded note leaves no row behind, so the sale ends with one NFC-e as its only
    // document.
    EXPECT_EQ(loja.Ler(T("select count(*) from NFE_MASTER where FKVENDA = %1").arg(venda)).comoInteiro(), 0);
    EXPECT_EQ(loja.Ler(T("select count(*) from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoInteiro(), 1);
    EXPECT_EQ(loja.Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto().trimmed(),
              T("F"));
}

namespace {

// The fake SEFAZ that authorises the first note but loses its answer: the status answers 107;
// the first send stalls, and the query by key drops until `voltou`; then the query finds that
// first note authorised, its cancellation is registered (135) and the next send is authorised.
struct SefazQuePerdeAResposta {
    std::atomic<bool> voltou{false};
    // The key and digest of the first send are kept so that the later query can return the
    // protocol that SEFAZ would have made for it.
    QString primeira, digestDaPrimeira, segunda;
    QStringList depois; // what was asked once SEFAZ was back, in order
    std::mutex trava;

    RespostaRoteirizada operator()(const PedidoRecebido& p)
    {
        const std::lock_guard guarda(trava);
        RespostaRoteirizada r;
        const QString xml = XmlDoPedido(p);
        const auto achar = [&xml](const char* re) { return QRegularExpression(T(re)).match(xml).captured(1); };
        if (p.caminho.contains("NfeStatusServico")) {
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107));
        } else if (p.caminho.contains("NfeAutorizacao")) {
            nfe::teste::Protocolo pr;
            pr.chave = achar("Id=\"NFe(\\d{44})\"");
            pr.digVal = achar("<DigestValue>([^<]+)</DigestValue>");
            // The first send is told by primeira being empty, not by voltou, so it stalls in any
            // case and each later one is authorised. The key is saved before the silence, as this
            // note counts as authorised from here on.
            if (primeira.isEmpty()) {
                primeira = pr.chave;
                digestDaPrimeira = pr.digVal;
                r.modo = RespostaRoteirizada::Silenciar;
                return r;
            }
            segunda = pr.chave;
            depois << T("autorizacao");
            // The second note gets a protocol number of its own, ending in 2. The first keeps the
            // default ending in 1 that the test looks for, so the two can't be mixed up.
            pr.nProt = T("135260000000002");
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::RetEnviNFe(104, pr.Xml()));
        } else if (p.caminho.contains("NfeConsultaProtocolo")) {
            if (!voltou) {
                r.modo = RespostaRoteirizada::Resetar;
                return r;
            }
            depois << T("consulta");
            // The lost answer is rebuilt from the saved key and digest. It is returned for that
            // key only, and another key gets 217, unknown to SEFAZ.
            nfe::teste::Protocolo pr;
            pr.chave = primeira;
            pr.digVal = digestDaPrimeira;
            r.corpo = SefazFalsa::RespostaSoap(
                T("nfeResultMsg"),
                achar("<chNFe>(\\d{44})</chNFe>") == primeira
                    ? nfe::teste::RetConsSitNFe(100, T("Autorizado o uso da NF-e"), primeira, pr.Xml())
                    : nfe::teste::RetConsSitNFe(217, T("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                                                achar("<chNFe>(\\d{44})</chNFe>")));
        } else if (p.caminho.contains("RecepcaoEvento")) {
            // The reply repeats the key and the type of the event it received, and the type also
            // goes into the trail. A cancellation appears there as "evento 110111".
            nfe::teste::ResultadoEvento ev;
            ev.chave = achar("<chNFe>(\\d{44})</chNFe>");
            ev.tpEvento = achar("<tpEvento>(\\d+)</tpEvento>");
            depois << T("evento ") + ev.tpEvento;
            r.corpo = nfe::teste::SoapDoEvento(nfe::teste::RetEnvEvento(128, {ev}));
        }
        return r;
    }
};

} // namespace

// The first NF-e authorised while its answer is lost, the editor left, a second F7: before the
// second note goes, the first one's key is asked of SEFAZ and, authorised, cancelled; the sale
// ends with the second note only.
TEST(NFeDaVenda, RespostaPerdidaResolvidaAntesDaSegunda)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.PrepararNFe();
    auto sefaz = std::make_shared<SefazQuePerdeAResposta>();
    loja.Sefaz().Servidor().Responder([sefaz](const PedidoRecebido& p) { return (*sefaz)(p); });
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString venda = VendaDepoisDe(vendasAntes);
    const QString transmitir = T("Deseja Enviar a NFe ?");
    const QString semResposta = T("A Sefaz não respondeu");
    const QString anterior = T("NF-e anterior desta venda");
    const QString transmitida = T("Nota Transmitida com sucesso!");
    auto resumo = std::make_shared<QString>();
    // F2 and F3 are the same for both notes, but what follows differs: the first goes to the send
    // question, the second to the report about the earlier note. The caller gives that end
    // condition.
    const auto enviar = [](const char* nome, std::function<bool()> depois) {
        return std::vector<OperadorE2E::Passo>{
            Acao(
                "F2", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F2); },
                [] { return Editor() && Editor()->btnTransmitir->isEnabled(); }),
            Acao(
                nome, [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F3); },
                std::move(depois)),
        };
    };

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosAteODesfecho(v);
    passos.push_back(NFeNoEditor(v, "primeira NF-e"));
    for (auto& p : enviar("F3 da primeira", [transmitir] { return Pergunta(transmitir) != nullptr; }))
        passos.push_back(std::move(p));
    passos.push_back(Acao(
        "Sim ao primeiro envio", [transmitir] { return Pergunta(transmitir) != nullptr; },
        [transmitir] { Responder(transmitir, T("Sim")); }, [semResposta] { return Pergunta(semResposta) != nullptr; }));
    passos.push_back(Ciente("ciente do silencio", semResposta, [] { return Editor() != nullptr; }));
    passos.push_back(Acao(
        "sair do editor", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        [&v] { return Modal<TfrmFechaVenda>() == v.pagamento && v.pagamento->NoDesfecho(); }));
    // SEFAZ comes back while the editor is closed, so the first note stays unresolved until the
    // second one is sent.
    passos.push_back(Acao(
        "Sefaz responde de novo", [] { return true; }, [sefaz] { sefaz->voltou = true; }, [] { return true; }));
    passos.push_back(NFeNoEditor(v, "segunda NF-e"));
    for (auto& p : enviar("F3 da segunda", [anterior] { return Pergunta(anterior) != nullptr; }))
        passos.push_back(std::move(p));
    // Taking this report does not end the second F3: the send question follows without another
    // key, so the new note goes on once the earlier one is settled.
    passos.push_back(Acao(
        "a primeira regularizada", [anterior] { return Pergunta(anterior) != nullptr; },
        [anterior, resumo] {
            *resumo = OperadorE2E::TextosDe(Pergunta(anterior));
            Pergunta(anterior)->Escolher(0);
        },
        [transmitir] { return Pergunta(transmitir) != nullptr; }));
    passos.push_back(Acao(
        "Sim ao segundo envio", [transmitir] { return Pergunta(transmitir) != nullptr; },
        [transmitir] { Responder(transmitir, T("Sim")); }, [transmitida] { return Pergunta(transmitida) != nullptr; }));
    passos.push_back(Ciente("transmitida", transmitida, [] { return Editor() != nullptr; }));
    passos.push_back(Acao(
        "sair do editor de novo", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_Escape); },
        NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelasDaNFe({transmitir, semResposta, anterior, transmitida});
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    const std::lock_guard guarda(sefaz->trava);
    // Asked and cancelled before the second note was sent.
    EXPECT_EQ(sefaz->depois, (QStringList{T("consulta"), T("evento 110111"), T("autorizacao")}));
    const QString notas = T("from NFE_MASTER where FKVENDA = %1").arg(venda);
    // Codes grow as notes are made, so the lowest belongs to the first F7 and the highest to the
    // second.
    const qint64 primeira = loja.Ler(T("select min(CODIGO) ") + notas).comoInteiro();
    const qint64 segunda = loja.Ler(T("select max(CODIGO) ") + notas).comoInteiro();
    // In order of code, 3 is the cancelled note and 2 the authorised one. The subquery fixes the
    // order in which list joins them.
    EXPECT_EQ(loja.Ler(T("select list(SITUACAO || ':' || CHAVE, ' ') from (select SITUACAO, CHAVE ") + notas
                       + T(" order by CODIGO)"))
                  .comoTexto(),
              T("3:%1 2:%2").arg(sefaz->primeira, sefaz->segunda));
    // The protocol came from the query and not from the send, whose answer was lost. Finding it
    // here shows that the first note was recorded as authorised before it was cancelled.
    EXPECT_EQ(loja.Ler(T("select PROTOCOLO from NFE_MASTER where CODIGO = %1").arg(primeira)).comoTexto().trimmed(),
              T("135260000000001"));
    EXPECT_TRUE(loja.Ler(T("select XML_CANCELAMENTO from NFE_MASTER where CODIGO = %1").arg(primeira))
                    .comoTexto()
                    .contains(T("<tpEvento>110111</tpEvento>")));
    // The pending number ends as C and keeps the first note's code and key. In the EPEC test the
    // number unknown to SEFAZ ended as I, voided.
    EXPECT_EQ(loja.Ler(T("select FK_NFE_MASTER || '|' || CHAVE || '|' || SITUACAO from NFE_NUMERO_PENDENTE"))
                  .comoTexto(),
              T("%1|%2|C").arg(primeira).arg(sefaz->primeira));
    const QString numeroDaPrimeira =
        loja.Ler(T("select NUMERO from NFE_MASTER where CODIGO = %1").arg(primeira)).comoTexto().trimmed();
    EXPECT_TRUE(resumo->contains(T("NF-e %1 (serie").arg(numeroDaPrimeira)) && resumo->contains(T("CANCELADA")))
        << resumo->toStdString();
    // The sale closed once, with the second note.
    EXPECT_EQ(loja.Ler(T("select SITUACAO || '|' || FLAG_NFE || '|' || FK_NFE from VENDAS_MASTER where CODIGO = %1")
                           .arg(venda))
                  .comoTexto(),
              T("F|S|%1").arg(segunda));
}
