// The first whole sale on the real program over the demo store: log in, open the register with
// a float, three scans (a barcode, a scale label, a quantity), cash with change, F10, F4 with the
// fake SEFAZ answering 107 to the status and authorising the batch; then the rows, the stock,
// the note and the receipt on the FILE port.

#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RenderizadorEscPos.h"
#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "RespostasSefaz.h"

#include "app/uAcesso.h"
#include "app/uLigarModulos.h"
#include "app/uPartida.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "register/cash/ui/uAbreCaixa.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using teste::OperadorE2E;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }


TFrmKalvo* TelaDeVenda() { return qobject_cast<TFrmKalvo*>(JanelaPrincipal()); }

// A step that acts once when its window is there, then waits for the effect.
OperadorE2E::Passo Acao(const char* nome, std::function<bool()> pronto, std::function<void()> acao,
                        std::function<bool()> depois)
{
    auto agiu = std::make_shared<bool>(false);
    return {T(nome), [=] {
                if (!*agiu) {
                    if (!pronto())
                        return false;
                    *agiu = true;
                    OperadorE2E::Postar(acao);
                    return false;
                }
                return depois();
            }};
}

template <class J>
J* Modal() { return qobject_cast<J*>(QApplication::activeModalWidget()); }

void Bipar(TFrmKalvo* tela, const QString& codigo)
{
    tela->EdtProdutoP->setFocus();
    QTest::keyClicks(tela->EdtProdutoP, codigo);
    QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
}

} // namespace

TEST(VendaOnline, DoLoginAoCupomAutorizado)
{
    teste::LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           teste::SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    int itens = 0;
    QString troco;
    TfrmFechaVenda* pagamento = nullptr;
    const auto naVenda = [] { return TelaDeVenda() && TelaDeVenda()->isVisible() && !QApplication::activeModalWidget(); };
    OperadorE2E operador({
        Acao("entrar",
             [] { return Modal<TfrmAcesso>() && Modal<TfrmAcesso>()->isVisible(); },
             [] {
                 auto* acesso = Modal<TfrmAcesso>();
                 const auto alvo = [acesso] { return acesso->focusWidget() ? acesso->focusWidget() : acesso; };
                 acesso->CbUsuario()->setFocus();
                 QTest::keyClick(alvo(), Qt::Key_Return);
                 QTest::keyClicks(alvo(), T("1234"));
                 QTest::keyClick(alvo(), Qt::Key_Return);
                 QTest::keyClick(alvo(), Qt::Key_Return);
             },
             [naVenda] { return naVenda(); }),
        Acao("abrir o caixa (F2)", [naVenda] { return naVenda() && !TelaDeVenda()->CaixaAberto(); },
             [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F2); }, [] { return Modal<TfrmAbreCaixa>() != nullptr; }),
        Acao("fundo de troco", [] { return Modal<TfrmAbreCaixa>() != nullptr; },
             [] {
                 auto* f = Modal<TfrmAbreCaixa>();
                 f->edtValor->setText(T("100,00"));
                 f->AbrirCaixa();
             },
             [naVenda] { return naVenda() && TelaDeVenda()->CaixaAberto(); }),
        Acao("tres bipes", naVenda,
             [&itens] {
                 Bipar(TelaDeVenda(), T("7891234567895"));
                 Bipar(TelaDeVenda(), T("2000004015008")); // 1,5 kg of bananas
                 Bipar(TelaDeVenda(), T("2*7890000000017"));
                 itens = 3;
             },
             [&itens] { return itens == 3; }),
        Acao("F7", naVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F7); },
             [&pagamento] { return (pagamento = Modal<TfrmFechaVenda>()) != nullptr; }),
        Acao("dinheiro com troco e F10", [&pagamento] { return pagamento && pagamento->isVisible(); },
             [&pagamento, &troco] {
                 for (size_t i = 0; i < pagamento->Cartoes().size(); ++i)
                     if (pagamento->Cartoes()[i]->IdForma == 1)
                         pagamento->SelecionarCartao(int(i));
                 pagamento->CampoValor()->Campo()->setText(T("60,00"));
                 QTest::keyClick(pagamento->CampoValor()->Campo(), Qt::Key_Return);
                 QTest::keyClick(pagamento, Qt::Key_F10);
             },
             [&pagamento, &troco] {
                 if (!pagamento->NoDesfecho())
                     return false;
                 if (auto* l = pagamento->findChild<QLabel*>(T("rotTrocoValorFPG")))
                     troco = l->text();
                 return true;
             }),
        Acao("F4", [] { return true; }, [&pagamento] { QTest::keyClick(pagamento, Qt::Key_F4); }, naVenda),
        Acao("sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }),
    });
    operador.Esperada = [](QWidget* w) {
        return qobject_cast<TfrmAcesso*>(w) || qobject_cast<TfrmAbreCaixa*>(w) || qobject_cast<TfrmFechaVenda*>(w);
    };

    qputenv("KALVO_HOME", loja.Pasta().toUtf8());
    qputenv("XDG_RUNTIME_DIR", loja.Pasta().toUtf8()); // the single-instance lock of this run only
    qputenv("KALVO_CAIXAS_NA_SAIDA", "1");
    LigarModulos();
    QByteArray nome("kalvo");
    char* argv[] = {nome.data(), nullptr};
    int argc = 1;
    const int saida = ExecutarPrograma(argc, argv);
    EXPECT_EQ(saida, 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    // The sale: closed with its three items, the change on the first cash line.
    const QString venda = T("(select min(CODIGO) from VENDAS_MASTER where CODIGO > %1)").arg(vendasAntes);
    EXPECT_EQ(troco, T("6,14"));
    EXPECT_EQ(loja.Ler(T("select SITUACAO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoTexto().trimmed(),
              T("F"));
    EXPECT_EQ(loja.Ler(T("select count(*) from VENDAS_DETALHE where FKVENDA = %1").arg(venda)).comoInteiro(), 3);
    EXPECT_EQ(loja.Ler(T("select TOTAL from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoMoeda().ToString(),
              T("53,86"));
    EXPECT_EQ(loja.Ler(T("select TROCO from VENDAS_MASTER where CODIGO = %1").arg(venda)).comoMoeda().ToString(),
              T("6,14"));
    // Stock moved, physical and fiscal: 40 rice, 60 beans, 25 kg of bananas in the demo.
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 1")).comoReal(), 39);
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_FISCAL from PRODUTO where CODIGO = 2")).comoReal(), 58);
    EXPECT_DOUBLE_EQ(loja.Ler(T("select QTD_ATUAL from PRODUTO where CODIGO = 4")).comoReal(), 23.5);
    // The note: transmitted, with key and protocol; the receipt on the FILE port, once.
    EXPECT_EQ(loja.Ler(T("select SITUACAO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto().trimmed(),
              T("T"));
    const QString chave = loja.Ler(T("select CHAVE from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    EXPECT_EQ(chave.size(), 44) << chave.toStdString();
    const QString protocolo = loja.Ler(T("select PROTOCOLO from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    EXPECT_FALSE(protocolo.isEmpty());
    // Payment lines: the change on the first cash line; the register's movement of the sale.
    EXPECT_EQ(loja.Ler(T("select count(*) from VENDAS_FPG where VENDAS_MASTER = %1").arg(venda)).comoInteiro(), 1);
    EXPECT_EQ(loja.Ler(T("select first 1 VALOR || '/' || TROCO from VENDAS_FPG where VENDAS_MASTER = %1 and ID_FORMA = 1 "
                         "order by CODIGO").arg(venda)).comoTexto(),
              T("60.00/6.14"));
    // The register's money: the float left the general account at the opening; a cash sale posts
    // nothing there (its lines are counted at the closing).
    EXPECT_EQ(loja.Ler(T("select sum(SAIDA) from CAIXA where DOC starting with 'ABRE.'")).comoMoeda().ToString(),
              T("100,00"));
    EXPECT_EQ(loja.Ler(T("select count(*) from CAIXA where FKVENDA = %1").arg(venda)).comoInteiro(), 0);
    // The XML stored: valid against the official schema, its signature checked by xmlsec1.
    QFile xml(loja.Pasta() + T("/nota.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto().toUtf8());
    xml.close();
    const bool comProtocolo = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda))
                                  .comoTexto()
                                  .contains(T("<nfeProc"));
    const QString esquema = loja.Pasta() + (comProtocolo ? T("/Schemas/procNFe_v4.00.xsd") : T("/Schemas/nfe_v4.00.xsd"));
    QString saidaXml;
    EXPECT_EQ(teste::LojaE2E::Rodar(T("xmllint"), {T("--noout"), T("--schema"), esquema, xml.fileName()}, &saidaXml), 0)
        << saidaXml.toStdString();
    EXPECT_EQ(teste::LojaE2E::Rodar(T("xmlsec1"), {T("--verify"), T("--trusted-pem"), loja.Pasta() + T("/ca.pem"),
                                                   T("--id-attr:Id"), T("infNFe"), xml.fileName()},
                                    &saidaXml),
              0)
        << saidaXml.toStdString();
    // The day's trail.
    EXPECT_EQ(loja.LinhasDoLog(T("Kalvo"), T("venda concluida no caixa")), 1);
    QFile cupom(loja.Cupom());
    ASSERT_TRUE(cupom.open(QIODevice::ReadOnly)) << "nenhum cupom na porta de arquivo";
    const QByteArray bytes = cupom.readAll();
    EXPECT_EQ(bytes.count(protocolo.toLatin1()), 1) << bytes.left(400).toStdString();
    // The receipt's QR code, drawn and decoded, is the note's own.
    const QString xmlDaNota = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    const QString qrCode = QRegularExpression(T("<qrCode>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</qrCode>"))
                               .match(xmlDaNota)
                               .captured(1);
    ASSERT_FALSE(qrCode.isEmpty());
    const QString png = loja.Pasta() + T("/cupom.png");
    ASSERT_TRUE(teste::DesenharEscPos(bytes).save(png));
    QString lido;
    EXPECT_EQ(teste::LojaE2E::Rodar(T("zbarimg"), {T("--raw"), T("-q"), T("-Sdisable"), T("-Sqrcode.enable"), png}, &lido), 0);
    EXPECT_EQ(lido.trimmed(), QString(qrCode).replace(T("&amp;"), T("&")));
}
