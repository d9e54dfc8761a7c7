// The payment screen and the sale screen around it on the real program over the demo store, one
// run per test: a percent discount typed, Enter, then a card clicked, reaching the sale, its
// items and the NFC-e; on a screen of 1366 x 768 the sale screen maximised, the keyboard back in
// the product field after every window that closes, F11's window on its code field, and Enter
// on the exit question staying in the program.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "VendaE2E.h"

#include "checkout/tela/uFechaVendaTela.h"
#include "register/dialogs/uRemoveProduto.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

void Autorizando(LojaE2E& loja)
{
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder(nfe::teste::AutorizarOLote);
}

std::vector<OperadorE2E::Passo>::iterator Passo(std::vector<OperadorE2E::Passo>& p, const char* nome)
{
    return std::find_if(p.begin(), p.end(), [nome](const auto& s) { return s.nome == T(nome); });
}

TCartaoFormaPgto* Cartao(TfrmFechaVenda* p, int forma)
{
    for (TCartaoFormaPgto* c : p->Cartoes())
        if (c->IdForma == forma)
            return c;
    return nullptr;
}

QWidget* Foco()
{
    return QApplication::focusWidget();
}

bool NoCodigo()
{
    return NaVenda() && Foco() == TelaDeVenda()->EdtProdutoP;
}

// The window below has been given the keyboard back: a slow machine may deliver the activation a
// moment after the window on top closed, before a person would type.
bool TecladoDevolvido()
{
    return NaVenda() && QApplication::activeWindow() != nullptr;
}

// A code typed where the keyboard is, as a scanner does.
void Digitar(const QString& codigo)
{
    if (QWidget* w = Foco()) {
        QTest::keyClicks(w, codigo);
        QTest::keyClick(w, Qt::Key_Return);
    }
}

} // namespace

// 10 % typed in the percent field and Enter, then the cash card clicked: the discount stays
// on the screen and reaches the sale, its items and the NFC-e. The demo terminal offers NFC-e,
// order, finish and NF-e on the outcome page.
TEST(PagamentoNaTela, DescontoPercentualChegaAVendaEANFCe)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Autorizando(loja);
    loja.Executar(T("update EMPRESA set HABILITA_DESCONTO_KALVO = 'S', DESCONTO_MAXIMO = 0"));
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    QString depoisDoEnter, depoisDoClique, totalNaTela;
    QStringList acoes;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.insert(Passo(passos, "dinheiro com troco e F10"),
                  Acao(
                      "10 % e o cartao", [&v] { return v.pagamento && v.pagamento->isVisible(); },
                      [&] {
                          QTest::keyClick(v.pagamento, Qt::Key_F4);
                          auto* percentual = v.pagamento->findChild<QLineEdit*>(T("edtPercenutal"));
                          percentual->selectAll();
                          QTest::keyClicks(percentual, T("10"));
                          QTest::keyClick(percentual, Qt::Key_Return);
                          auto* valor = v.pagamento->findChild<QLineEdit*>(T("edtDesconto"));
                          depoisDoEnter = valor->text();
                          TCartaoFormaPgto* cartao = Cartao(v.pagamento, 1);
                          QTest::mouseClick(cartao, Qt::LeftButton, {}, cartao->rect().center());
                          depoisDoClique = valor->text();
                          totalNaTela = v.pagamento->findChild<QLabel*>(T("vlTotalGrandeFPG"))->text();
                      },
                      [&] { return !depoisDoClique.isNull(); }));
    passos.insert(Passo(passos, "F4"), Acao(
                                           "acoes do desfecho", [&v] { return v.pagamento->NoDesfecho(); },
                                           [&] {
                                               for (const char* n : {"cxTransmitir", "cxPedido", "cxFinalizar", "cxNFe"})
                                                   if (auto* b = v.pagamento->findChild<QWidget*>(T(n)); b && !b->isHidden())
                                                       acoes << T(n);
                                           },
                                           [&] { return !acoes.isEmpty(); }));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = JanelaDaVenda;
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();

    EXPECT_EQ(depoisDoEnter, T("5,39"));
    EXPECT_EQ(depoisDoClique, T("5,39"));
    EXPECT_EQ(totalNaTela, T("48,47"));
    EXPECT_EQ(v.troco, T("11,53"));
    EXPECT_EQ(acoes, (QStringList{T("cxTransmitir"), T("cxPedido"), T("cxFinalizar"), T("cxNFe")}));
    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(loja.Ler(T("select DESCONTO || '|' || TOTAL || '|' || SITUACAO from VENDAS_MASTER where CODIGO = %1")
                           .arg(venda))
                  .comoTexto(),
              T("5.39|48.47|F"));
    EXPECT_EQ(loja.Ler(T("select sum(VDESCONTO) from VENDAS_DETALHE where FKVENDA = %1").arg(venda))
                  .comoMoeda()
                  .ToString(),
              T("5,39"));
    const QString xml = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    const auto total = QRegularExpression(T("<ICMSTot>.*<vDesc>([^<]+)</vDesc>.*<vNF>([^<]+)</vNF>"),
                                          QRegularExpression::DotMatchesEverythingOption)
                           .match(xml);
    EXPECT_EQ(total.captured(1), T("5.39")) << xml.left(400).toStdString();
    EXPECT_EQ(total.captured(2), T("48.47"));
}

// A screen of 1366 x 768: the sale screen maximised. Enter on the exit question stays; after the
// register's opening window, after the exit question, after F11's window (which opens on its code field) and after the payment screen, a code typed
// lands in the product field.
TEST(PagamentoNaTela, FocoVoltaAoCodigoDepoisDeCadaJanela)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    Autorizando(loja);
    loja.Executar(T("update EMPRESA set CAIXA_RAPIDO = 'S', EXCLUI_KALVO = 'N'"));
    TelaDoE2E() = QSize(1366, 768);
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();
    const QString sair = T("O caixa continua aberto nesta estação");

    VendaE2E v;
    bool maximizada = false, depoisDaAbertura = false, ficou = false, depoisDaSaida = false, codigoDoF11 = false, depoisDoF11 = false;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.erase(Passo(passos, "tres bipes"), passos.end());
    passos.push_back(Acao(
        "Esc na venda", NaVenda,
        [&] {
            maximizada = TelaDeVenda()->isMaximized();
            depoisDaAbertura = NoCodigo();
            QTest::keyClick(TelaDeVenda(), Qt::Key_Escape);
        },
        [sair] { return Pergunta(sair) != nullptr; }));
    passos.push_back(Acao(
        "Enter fica", [sair] { return Pergunta(sair) != nullptr; },
        [sair] { QTest::keyClick(Pergunta(sair), Qt::Key_Return); }, NaVenda));
    passos.push_back(Acao(
        "bipe onde esta o teclado", TecladoDevolvido,
        [&] {
            ficou = TelaDeVenda()->isVisible();
            depoisDaSaida = NoCodigo();
            Digitar(T("7891234567895"));
            Digitar(T("2000004015008")); // 1,5 kg of bananas
        },
        [] { return NaVenda(); }));
    passos.push_back(Acao(
        "F11", NaVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F11); },
        [] { return Modal<TFrmRemoveProduto>() != nullptr && Modal<TFrmRemoveProduto>()->isVisible(); }));
    passos.push_back(Acao(
        "Esc no F11", [] { return Modal<TFrmRemoveProduto>() != nullptr; },
        [&] {
            codigoDoF11 = Foco() == Modal<TFrmRemoveProduto>()->EdtProduto;
            QTest::keyClick(Modal<TFrmRemoveProduto>(), Qt::Key_Escape);
        },
        NaVenda));
    passos.push_back(Acao(
        "bipe depois do F11", TecladoDevolvido,
        [&] {
            depoisDoF11 = NoCodigo();
            Digitar(T("2*7890000000017"));
        },
        NaVenda));
    std::vector<OperadorE2E::Passo> pagamento = PassosDaVenda(v);
    passos.insert(passos.end(), Passo(pagamento, "F7"), pagamento.end());
    passos.push_back(Acao(
        "bipe depois do pagamento", TecladoDevolvido,
        [&] {
            v.itens = NoCodigo() ? 1 : 0;
            Digitar(T("7891234567895"));
        },
        [] { return true; }));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [sair](QWidget* w) {
        return JanelaDaVenda(w) || qobject_cast<TFrmRemoveProduto*>(w) || Pergunta(sair) == w;
    };
    EXPECT_EQ(RodarKalvo(loja), 0);
    TelaDoE2E() = QSize(1920, 1080);
    EXPECT_EQ(operador.Parado(), T("sair")) << operador.Janelas().join(u'\n').toStdString();

    EXPECT_TRUE(maximizada);
    EXPECT_TRUE(depoisDaAbertura);
    EXPECT_TRUE(ficou);
    EXPECT_TRUE(depoisDaSaida);
    EXPECT_TRUE(codigoDoF11);
    EXPECT_TRUE(depoisDoF11);
    EXPECT_EQ(v.itens, 1) << "depois do pagamento o teclado não voltou ao código";
    // The three scans typed where the keyboard was made the paid sale; the fourth opened the next.
    const QString venda = VendaDepoisDe(vendasAntes);
    EXPECT_EQ(loja.Ler(T("select count(*) from VENDAS_DETALHE where FKVENDA = %1").arg(venda)).comoInteiro(), 3);
    EXPECT_EQ(loja.Ler(T("select count(*) from VENDAS_MASTER where CODIGO > %1").arg(vendasAntes)).comoInteiro(), 2);
}
