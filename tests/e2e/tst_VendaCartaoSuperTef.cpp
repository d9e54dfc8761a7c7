// A card sale on the real program over the demo store, its card on a smart POS of the fake card
// service: four bags of rice, F7, 100,00 on the credit card and the rest in cash, F10; the
// payment approved on the third status query (the waits on a virtual clock), saved into the
// card line, and the NFC-e issued with the card's group from it.

#include "AmbienteSefaz.h"
#include "AutorizacaoDoLote.h"
#include "LojaE2E.h"
#include "OperadorE2E.h"
#include "RespostasSefaz.h"
#include "SuperTefFalso.h"
#include "VendaE2E.h"

#include "checkout/tela/uFechaVendaTela.h"
#include "payments/smartpos/uDMSuperTEF.h"
#include "sale/tela/uFrmKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::teste;
using R = SuperTefFalso::Resposta;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

void Lancar(TfrmFechaVenda* p, int forma, const char* valor)
{
    for (size_t i = 0; i < p->Cartoes().size(); ++i)
        if (p->Cartoes()[i]->IdForma == forma)
            p->SelecionarCartao(int(i));
    p->CampoValor()->Campo()->setText(T(valor));
    QTest::keyClick(p->CampoValor()->Campo(), Qt::Key_Return);
}

QString Tag(const QString& xml, const char* tag)
{
    return QRegularExpression(T("<%1>([^<]*)</%1>").arg(QLatin1String(tag))).match(xml).captured(1);
}

} // namespace

TEST(VendaCartaoSuperTef, CreditoAprovadoNaTerceiraConsulta)
{
    LojaE2E loja;
    ASSERT_TRUE(loja.Falha().isEmpty()) << loja.Falha().toStdString();
    loja.Sefaz().Responder(T("SP"), T("NfeStatusServico"),
                           SefazFalsa::RespostaSoap(T("nfeResultMsg"), nfe::teste::Documento(107)));
    loja.Sefaz().Servidor().Responder([](const PedidoRecebido& pedido) { return nfe::teste::AutorizarOLote(pedido); });

    SuperTefFalso servico;
    servico.Detalhes(501, {R{200, SuperTefFalso::Status(1)}, R{200, SuperTefFalso::Status(1)},
                           R{200, SuperTefFalso::Aprovado(501, "100")}});
    loja.Executar(T("update EMPRESA set SUPER_TEF_ATIVO = 1, SUPER_TEF_BASEURL = '%1', SUPER_TEF_TOKEN = 'tok', "
                    "SUPER_TEF_CLIENTKEY = 'k1', TRANSMITIR_CARTAO_AUTO = 'S', LANCAR_CARTAO_CR = 'S', "
                    "ID_PLANO_TAXA_CARTAO = 8")
                      .arg(servico.BaseUrl()));
    loja.Executar(T("update FORMA_PAGAMENTO set USA_TEF = 'N', USA_SUPERTEF = 'S', PARCELAS = 1, "
                    "TIPO_FINANCIAMENTOTEF = '1' where CODIGO = 2"));
    // The program's module, made before the start-up's slot: the test CA and a virtual clock.
    RelogioVirtual relogio;
    smartpos::DMSuperTEF = new smartpos::TDMSuperTEF(&relogio);
    smartpos::DMSuperTEF->DTUniSuperTEF.ArquivoCA = servico.ca;
    const qint64 vendasAntes = loja.Ler(T("select coalesce(max(CODIGO), 0) from VENDAS_MASTER")).comoInteiro();

    VendaE2E v;
    std::vector<OperadorE2E::Passo> passos = PassosDaVenda(v);
    passos.resize(3); // logged in, the register open with its float
    passos.push_back(Acao(
        "quatro arrozes", NaVenda,
        [] {
            auto* tela = TelaDeVenda();
            tela->EdtProdutoP->setFocus();
            QTest::keyClicks(tela->EdtProdutoP, T("4*7891234567895"));
            QTest::keyClick(tela->EdtProdutoP, Qt::Key_Return);
        },
        [] { return true; }));
    passos.push_back(Acao(
        "F7", NaVenda, [] { QTest::keyClick(TelaDeVenda(), Qt::Key_F7); },
        [&v] { return (v.pagamento = Modal<TfrmFechaVenda>()) != nullptr; }));
    passos.push_back(Acao(
        "cartao, dinheiro e F10", [&v] { return v.pagamento && v.pagamento->isVisible(); },
        [&v] {
            Lancar(v.pagamento, 2, "100,00");
            Lancar(v.pagamento, 1, "11,60");
            QTest::keyClick(v.pagamento, Qt::Key_F10);
        },
        NaVenda));
    passos.push_back(Acao(
        "sair", [] { return true; }, [] { qApp->exit(0); }, [] { return false; }));
    OperadorE2E operador(std::move(passos));
    operador.Esperada = [](QWidget* w) { return JanelaDaVenda(w) || w->objectName() == QLatin1String("frmSuperTEF"); };
    EXPECT_EQ(RodarKalvo(loja), 0);
    EXPECT_TRUE(operador.Parado() == T("sair")) << "parou em: " << operador.Parado().toStdString();
    EXPECT_TRUE(operador.Janelas().isEmpty()) << operador.Janelas().join(u'\n').toStdString();

    EXPECT_EQ(servico.Consultas(501), 4); // three polls and the save's detail
    const QString venda = VendaDepoisDe(vendasAntes);
    const QString linha = T("from VENDAS_FPG where VENDAS_MASTER = %1 and ID_FORMA = 2").arg(venda);
    EXPECT_EQ(loja.Ler(T("select FEZ_TEF || '/' || CODIGOPAGAMENTO || '/' || NSU || '/' || REDECNPJ || '/' || "
                         "CODIGOAUTORIZACAO ")
                       + linha)
                  .comoTexto(),
              T("S/501/NSU501/01027058000191/AUT501"));
    const QString xml = loja.Ler(T("select XML from NFCE_MASTER where FK_VENDA = %1").arg(venda)).comoTexto();
    const QString card = QRegularExpression(T("<card>.*?</card>")).match(xml).captured(0);
    ASSERT_FALSE(card.isEmpty()) << xml.toStdString();
    EXPECT_EQ(Tag(card, "tpIntegra"), T("1"));
    EXPECT_EQ(Tag(card, "CNPJ"), T("01027058000191"));
    EXPECT_EQ(Tag(card, "cAut"), T("AUT501"));
}
