// The NF-e (model 55) of a sale on the real program over the demo store: three scans (one the
// basket kit), the NF-e customer picked by the CPF, cash and a POS credit card as the larger
// line, F10, then F7 on the outcome page and the note reviewed in the NF-e editor. The fake
// SEFAZ answers the status and the authorisation; the SMTP fake takes the e-mail.

#include "AmbienteSefaz.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "SmtpFalso.h"
#include "VendaE2E.h"

#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/telas/uVendaPagar.h"
#include "checkout/uFechaVenda.h"
#include "nfe_form/email/tela/uFrmEmail.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kEmitirNFe = T("Emitir a NF-e (modelo 55) desta venda?");
const QString kGerarParcelas = T("Deseja Gerar Parcelas?");

void Bipar(const QString& codigo)
{
    TFrmKalvo* tela = TelaDeVenda();
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, codigo);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
}

// The program's own question in front whose button of that caption is pressed.
bool Responder(const QString& texto, const QString& botao)
{
    auto* d = Pergunta(texto);
    if (!d)
        return false;
    for (int i = 0; i < d->Botoes().size(); ++i)
        if (d->Botoes()[i]->Caption() == botao) {
            d->Escolher(i);
            return true;
        }
    return false;
}

TfrmCadNFe* Editor()
{
    auto* e = Modal<TfrmCadNFe>();
    return e && e->isVisible() ? e : nullptr;
}

void Pagar(TfrmFechaVenda* p, int forma, const char* valor)
{
    for (size_t i = 0; i < p->Cartoes().size(); ++i)
        if (p->Cartoes()[i]->IdForma == forma)
            p->SelecionarCartao(int(i));
    p->CampoValor()->Campo()->setText(T(valor));
    QTest::keyClick(p->CampoValor()->Campo(), Qt::Key_Return);
}

// From the login to the outcome page: rice, the basket kit and two beans (86,88); the CPF of
// the demo's NF-e customer; 30,00 cash and 56,88 on the POS credit card; F10.
std::vector<OperadorE2E::Passo> PassosAteODesfecho(VendaE2E& v)
{
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.resize(3); // login, the register opened with its float
    passos.push_back(Acao(
        "tres bipes com o kit", NaVenda,
        [&v] {
            Bipar(T("7891234567895"));
            Bipar(T("7890000000031"));
            Bipar(T("2*7890000000017"));
            v.itens = 3;
        },
        [&v] { return v.itens == 3; }));
    passos.push_back(Acao(
        "F7", NaVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F7); },
        [&v] { return (v.pagamento = Modal<TfrmFechaVenda>()) != nullptr; }));
    passos.push_back(Acao(
        "CPF do cliente", [&v] { return v.pagamento && v.pagamento->isVisible(); },
        [&v] {
            QTest::keyClick(v.pagamento, Qt::Key_F6);
            auto* cpf = v.pagamento->findChild<QLineEdit*>(T("DBEdit5"));
            QTest::keyClicks(cpf, T("52998224725"));
            QTest::keyClick(cpf, Qt::Key_Return);
        },
        [&v] { return v.pagamento->Logica().Venda().IdCliente == 3; }));
    passos.push_back(Acao(
        "dinheiro, cartao no POS e F10", [] { return true; },
        [&v] {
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
    passos.push_back(Acao(
        "F7 nas parcelas", [] { return Modal<TfrmCRParcela>() != nullptr; },
        [] { QTest::keyClick(Modal<TfrmCRParcela>(), Qt::Key_F7); }, [&v] { return v.pagamento->NoDesfecho(); }));
    return passos;
}

// F7 and "Sim": the editor open on a note.
OperadorE2E::Passo NFeNoEditor(VendaE2E& v, const char* nome)
{
    auto apertou = std::make_shared<bool>(false), respondeu = std::make_shared<bool>(false);
    return {T(nome), [&v, apertou, respondeu] {
                if (!*apertou) {
                    if (Modal<TfrmFechaVenda>() != v.pagamento || !v.pagamento->NoDesfecho())
                        return false;
                    *apertou = true;
                    OperadorE2E::Postar([&v] { QTest::keyClick(v.pagamento, Qt::Key_F7); });
                    return false;
                }
                if (!*respondeu) {
                    if (!Pergunta(kEmitirNFe))
                        return false;
                    *respondeu = true;
                    Responder(kEmitirNFe, T("Sim"));
                    return false;
                }
                return Editor() != nullptr;
            }};
}

std::function<bool(QWidget*)> JanelasDaNFe(QStringList extras = {})
{
    return [extras](QWidget* w) {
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
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString telas = qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath());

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
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelasDaNFe();
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(loja.Ler(T("select ID_CLIENTE from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoInteiro(), 3);
    // Two open notes of the sale, one number after the other, each with the kit's components.
    EXPECT_EQ(loja.Ler(T("select list(NUMERO || ':' || SITUACAO, ' ') from (select NUMERO, SITUACAO from NFE_MASTER "
                         "where FKVENDA = %1 order by NUMERO)")
                           .arg(venda))
                  .comoTexto(),
              T("1:1 2:1"));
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
    EXPECT_EQ(loja.LinhasDoLog(T("Fechamento"), T("NF-e 55 da venda deixada sem emitir")), 2);
}

// F2, F3 and "Sim" in the editor, the fake answering 107 and 100: the note authorised, its DANFE
// in the PDF folder, the e-mail with the XML and the PDF, the sale closed once.
TEST(NFeDaVenda, NFeOnline)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    SmtpFalso smtp(SmtpFalso::Plano);
    loja.PrepararNFe(smtp.porta());
    QString chave, digest;
    loja.Sefaz().Servidor().Responder([&](const PedidoRecebido& p) {
        RespostaRoteirizada r;
        if (p.caminho.contains("NfeStatusServico")) {
            r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107));
            return r;
        }
        if (!p.caminho.contains("NfeAutorizacao"))
            return r;
        QByteArray lote = SefazFalsa::ConteudoDe(p.corpo, "nfeDadosMsg");
        if (const QByteArray z = SefazFalsa::Descompactar(lote); !z.isEmpty())
            lote = z;
        const QString xml = QString::fromUtf8(lote.isEmpty() ? p.corpo : lote);
        nfe::teste::Protocolo pr;
        pr.chave = chave = QRegularExpression(T("Id=\"NFe(\\d{44})\"")).match(xml).captured(1);
        pr.digVal = digest = QRegularExpression(T("<DigestValue>([^<]+)</DigestValue>")).match(xml).captured(1);
        r.corpo = SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::RetEnviNFe(104, pr.Xml()));
        return r;
    });
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    auto arroz = std::make_shared<double>(-1);
    const QString telas = qEnvironmentVariable("KALVO_E2E_TELAS", QDir::tempPath());
    const QString transmitir = T("Deseja Enviar a NFe ?");

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosAteODesfecho(v);
    passos.push_back(Acao(
        "estoque depois da venda", [] { return true; },
        [&loja, arroz] { *arroz = loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(); },
        [arroz] { return *arroz >= 0; }));
    passos.push_back(NFeNoEditor(v, "NF-e no editor"));
    passos.push_back(Acao(
        "F2", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F2); },
        [] { return Editor() && Editor()->btnTransmitir->isEnabled(); }));
    passos.push_back(Acao(
        "F3", [] { return Editor() != nullptr; }, [] { QTest::keyClick(Editor(), Qt::Key_F3); },
        [transmitir] { return Pergunta(transmitir) != nullptr; }));
    passos.push_back(Acao(
        "Sim ao envio", [transmitir] { return Pergunta(transmitir) != nullptr; },
        [transmitir] { Responder(transmitir, T("Sim")); }, [] { return Modal<TFrmEmail>() != nullptr; }));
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
    const ConferenciaXml conferencia = ConferirXml(loja, xml, T("nfe-da-venda.xml"));
    EXPECT_TRUE(conferencia.esquema.isEmpty()) << conferencia.esquema.toStdString();
    EXPECT_TRUE(conferencia.assinatura.isEmpty()) << conferencia.assinatura.toStdString();
    EXPECT_TRUE(xml.contains(T("<tPag>03</tPag>"))) << xml.left(400).toStdString();
    // The DANFE in the PDF folder, its barcode the key.
    // The DANFE of the key, wherever the editor's DANFE put it in the store folder.
    QStringList pdfs;
    for (QDirIterator i(loja.Pasta(), {chave + T("*.pdf")}, QDir::Files, QDirIterator::Subdirectories); i.hasNext();)
        pdfs << i.next();
    ASSERT_EQ(pdfs.size(), 1) << pdfs.join(u' ').toStdString();
    const QString pdf = pdfs.first();
    EXPECT_EQ(LojaE2E::Rodar(T("pdftoppm"), {T("-r"), T("300"), T("-png"), T("-f"), T("1"), T("-l"), T("1"), pdf,
                                             loja.Pasta() + T("/danfe")}),
              0);
    QString lido;
    const QStringList pngs = QDir(loja.Pasta()).entryList({T("danfe*.png")}, QDir::Files);
    ASSERT_FALSE(pngs.isEmpty());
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
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), *arroz);
    // The day's trail.
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("NF-e 55 aberta a partir da venda")), 1);
    EXPECT_EQ(loja.LinhasDoLog(T("Fiscal"), T("venda marcada com a NF-e 55")), 1);
    EXPECT_EQ(loja.LinhasDoLog(T("Fechamento"), T("venda fechada")), 1);
}
