// The payment screen's card charge, offscreen over a store database with the TEF window on the
// stand-in library: the issue inside the charge that fails with the sale open, and the leave
// question's undo.

#include "LojaDaCobranca.h"
#include "ModuloDeTeste.h"
#include "checkout/tela/uFechaVendaTela.h"
#include "checkout/uFechaVenda.h"
#include "payments/tef/telas/frMenuTEF.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace kalvo;
using L = teste::LojaDoFechamento;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

// The screen with its questions answered from a queue and its warnings recorded.
class TelaDeTeste : public TfrmFechaVenda {
public:
    TelaDeTeste() : TfrmFechaVenda(nullptr) {}
    QStringList perguntas, avisos;
    std::vector<bool> respostas;
    std::function<void(const QString& texto)> aoAvisar;

protected:
    bool Perguntar(const QString& titulo, const QString& texto, const QString&, const QString&, bool) override
    {
        perguntas << titulo + u'|' + texto;
        if (respostas.empty())
            return false;
        const bool r = respostas.front();
        respostas.erase(respostas.begin());
        return r;
    }
    void Avisar(const QString& titulo, const QString& texto, bool) override
    {
        avisos << titulo + u'|' + texto;
        if (aoAvisar)
            aoAvisar(texto);
    }
    int EscolherBotao(const QString&, const QString&, const QStringList&, const QString&) override { return 0; }
    void AvisarSucesso(const QString& titulo, const QString& texto) override { avisos << titulo + u'|' + texto; }
};

class CobrancaNaTela : public teste::LojaDaCobranca {
protected:
    void TearDown() override
    {
        tela.reset();
        LojaDaCobranca::TearDown();
    }
    TelaDeTeste& Abrir()
    {
        tela = std::make_unique<TelaDeTeste>();
        tela->AbrirVenda(L::kVenda);
        tela->PrepararTela(true, true);
        tela->resize(1000, 640);
        tela->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        tela->AtualizarRecebido();
        return *tela;
    }
    int Cartao(int forma)
    {
        const auto& c = tela->Cartoes();
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i]->IdForma == forma)
                return int(i);
        return -1;
    }
    // The value typed on a card and Enter.
    void Lancar(int forma, const char* valor)
    {
        tela->SelecionarCartao(Cartao(forma));
        tela->CampoValor()->Campo()->setText(T(valor));
        QTest::keyClick(tela->CampoValor()->Campo(), Qt::Key_Return);
    }
    QString LinhaDa(int forma, const char* coluna)
    {
        return teste::Ler(direto, T("select %1 from VENDAS_FPG where VENDAS_MASTER = 10 and ID_FORMA = %2")
                                      .arg(QLatin1String(coluna))
                                      .arg(forma))
            .comoTexto()
            .trimmed();
    }

    std::unique_ptr<TelaDeTeste> tela;
};

// The issue raises before the send (no fiscal engine here): the cards are undone and given back,
// the conclusion stops with its text, the card's value can change, and F10 charges it again.
TEST_F(CobrancaNaTela, EmissaoQueFalhaComAVendaAbertaDevolveOsCartoes)
{
    teste::Executar(direto, T("update VENDAS_PARAMETROS set VERSAODF = 4"));
    teste::Executar(direto, T("update EMPRESA set TRANSMITIR_CARTAO_AUTO = 'S' where CODIGO = 1"));
    Abrir();
    Lancar(L::kCredito, "100");
    QTest::keyClick(tela.get(), Qt::Key_F10);
    EXPECT_FALSE(tela->NoDesfecho());
    EXPECT_EQ(Vendas().size(), 1u);
    EXPECT_EQ(Desfeitas(), 1);
    EXPECT_EQ(Confirmadas(), 0);
    EXPECT_EQ(LinhaDa(L::kCredito, "FEZ_TEF"), "N");
    ASSERT_GE(tela->avisos.size(), 2);
    EXPECT_TRUE(tela->avisos[tela->avisos.size() - 2].startsWith(T("Atenção|Erro ao transmitir venda: ")));
    EXPECT_EQ(tela->avisos.last(), T("Atenção|A NFC-e não foi emitida e as transações TEF desta venda foram "
                                     "desfeitas. Conclua de novo para cobrar os cartões."));

    // Given back: another value is taken, and the next conclusion charges it.
    tela->avisos.clear();
    Lancar(L::kDinheiro, "30");
    Lancar(L::kCredito, "70");
    EXPECT_TRUE(tela->avisos.isEmpty()) << tela->avisos.join(u'\n').toStdString();
    EXPECT_EQ(LinhaDa(L::kCredito, "VALOR"), "70.00");
    QTest::keyClick(tela.get(), Qt::Key_F10);
    const auto vendas = Vendas();
    ASSERT_EQ(vendas.size(), 2u);
    EXPECT_EQ(vendas[1].at(PWINFO_TOTAMNT), "7000");
}

// The issue fails after it closed the sale (its warning shown as the sale turns finished): the
// card is confirmed, and the screen leaves as after an issue that ended, with no second issue.
TEST_F(CobrancaNaTela, EmissaoQueFalhaComAVendaFechadaConfirmaESai)
{
    teste::Executar(direto, T("update VENDAS_PARAMETROS set VERSAODF = 4"));
    teste::Executar(direto, T("update EMPRESA set TRANSMITIR_CARTAO_AUTO = 'S' where CODIGO = 1"));
    Abrir();
    tela->aoAvisar = [this](const QString& texto) {
        if (texto.startsWith(T("Erro ao transmitir venda: ")))
            Situacao("F");
    };
    Lancar(L::kCredito, "100");
    QTest::keyClick(tela.get(), Qt::Key_F10);
    EXPECT_EQ(Confirmadas(), 1);
    EXPECT_EQ(Desfeitas(), 0);
    EXPECT_EQ(LinhaDa(L::kCredito, "FEZ_TEF"), "S");
    EXPECT_FALSE(tela->isVisible());
    EXPECT_TRUE(tela->vFinalizou());
    EXPECT_EQ(tela->avisos.filter(T("Erro ao transmitir venda: ")).size(), 1) << tela->avisos.join(u'\n').toStdString();
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("emissao ja feita neste fechamento")), 1);
}

// "Não" to leaving undoes the started TEF sale and gives the line back; "Sim" leaves it charged.
TEST_F(CobrancaNaTela, PerguntaDeSairDesfazNoNao)
{
    Linha(100, L::kCredito, "C", "100");
    ASSERT_TRUE(Dados->InicializaTef());
    ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(100), {}, {}, 100));
    Abrir();
    tela->respostas = {false};
    tela->close();
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(Desfeitas(), 1);
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "N");
    EXPECT_EQ(teste::LinhasDoLog(T("Fechamento"), T("venda do TEF cancelada ao ficar na tela")), 1);

    ASSERT_TRUE(FrmTef->AdicionarPagamento("03", 1, 1, Currency::FromInt(100), {}, {}, 100));
    tela->respostas = {true};
    tela->close();
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(Desfeitas(), 1);
    EXPECT_EQ(Coluna(100, "FEZ_TEF"), "S");
}

// The financing menu's options begin with a blank and its digits are shortcuts: a digit chooses
// its option and confirms at once.
TEST(MenuDaCobranca, DigitoEscolheEConfirma)
{
    for (int digito = 1; digito <= 3; ++digito) {
        SCOPED_TRACE(digito);
        TFormMenuTEF m;
        m.SetOpcoes(OpcoesDeFinanciamento());
        m.SetUsaTeclasDeAtalho(true);
        m.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
        QTest::keyClick(m.lbOpcoes, char('0' + digito));
        EXPECT_FALSE(m.isVisible());
        EXPECT_EQ(m.result(), TTelaTEF::mrOk);
        EXPECT_EQ(m.ItemSelecionado(), digito - 1);
    }
}

} // namespace
