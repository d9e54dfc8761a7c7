// The delivery page of the real sale screen on a store database: the phone field's filter and
// timer (fired by the test), the customer list's keys, and the panel's texts.
#include "BancoDeTeste.h"
#include "CaixaDeTeste.h"
#include "ModuloDeTeste.h"
#include "SentinelaQuieta.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "sale/tela/uDeliveryNaTela.h"
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uTecladoDoCaixa.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uClienteDoDelivery.h"
#include "sale/uVendaKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// Breaks a circle: the sale wants a screen when it is built, while the screen's config wants the
// sale's datasets. The sale gets this bridge first, and alvo is filled in once the screen exists.
struct Ponte : TTelaDeVendaRepassada {};

// Builds the screen, the sale and the link between them by hand, with only the delivery page
// offered, and leaves the focus in the phone field, where each test starts.
class DeliveryNaTela : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        banco = std::make_unique<teste::BancoDeTeste>();
        direto.conectar(banco->parametros());
        // People 20 and 21 have the same phone digits in different columns and formats,
        // 21999990000 in CELULAR1 and (21) 99999-0000 in WHATSAPP. The search has to find both,
        // which is what makes the number ambiguous.
        const char* base[] = {
            "insert into EMPRESA (CODIGO, FANTASIA) values (1, 'LOJA')",
            "insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO) values (1, 1)",
            "insert into USUARIOS (CODIGO, LOGIN) values (10, 'ANA')",
            "insert into PESSOA (CODIGO, RAZAO, FANTASIA) values (1, 'CONSUMIDOR FINAL', 'CONSUMIDOR FINAL')",
            "insert into PESSOA (CODIGO, RAZAO, FANTASIA, BAIRRO, CELULAR1) values (20, 'ANA SOUZA', 'ANA', 'CENTRO', "
            "'21999990000')",
            "insert into PESSOA (CODIGO, RAZAO, FANTASIA, WHATSAPP) values (21, 'BIA LIMA', 'BIA', '(21) 99999-0000')",
        };
        for (const char* s : base)
            teste::Executar(direto, T(s));
        dados = teste::AbrirModuloNoBanco(*pasta, banco->caminho(), dialogos.ganchos());
        ASSERT_FALSE(dados->vFechaPrograma);
        teste::FazerDoModuloUmCaixa(*dados, 4, 9, 10);
        // The module and config.modo take the same constant, so the sale and the screen agree on
        // the mode from the start.
        dados->FTIpoKalvo = kModoDelivery;
        venda = std::make_unique<TVendaKalvo>(ponte);
        sentinela = std::make_unique<TSentinela>(teste::SentinelaQuieta());
        busca = TVendaNaTela::CriarGradeDeBusca();
        TConfigTelaKalvo config;
        config.modo = kModoDelivery;
        config.kalvo = false;
        config.delivery = true;
        // The screen receives plain pointers to datasets owned by venda and busca, so those have
        // to outlive it.
        config.venda = &venda->qryVenda();
        config.itens = &venda->qryItem();
        config.pesquisa = busca.get();
        config.sentinela = sentinela.get();
        tela = std::make_unique<TFrmKalvo>(config);
        // Set before the link opens the sale, since from then on the sale may speak to the screen
        // through the bridge.
        ponte.alvo = tela.get();
        tela->PageControl2->setCurrentWidget(tela->tabDelivery);
        auto* teclado = new TTecladoDoCaixa(*tela);
        ligacao = std::make_unique<TVendaNaTela>(*tela, *venda, *teclado, *busca);
        tela->resize(1366, 768);
        tela->show();
        QApplication::setActiveWindow(tela.get());
        // Qt delivers focus changes only in an active window, and both tests depend on keys and
        // focus reaching the phone field, so the setup waits for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        ligacao->Preparar();
        ligacao->AbrirVenda();
        ASSERT_EQ(tela->PaginaAtiva(), TPaginaVenda::Delivery);
        ASSERT_NE(ligacao->Delivery(), nullptr);
        tela->edtFone->setFocus();
    }
    void TearDown() override
    {
        // The bridge is cut before the screen is destroyed, so the sale cannot call into a dead
        // screen. The link holds references to the screen, the sale and the search grid and
        // therefore goes before them.
        ponte.alvo = nullptr;
        ligacao.reset();
        tela.reset();
        busca.reset();
        venda.reset();
        sentinela.reset();
        Dados = nullptr;
        dados.reset();
        direto.desconectar();
        banco.reset();
        pasta.reset();
    }
    // The address text has no member used here, so it is found by object name.
    QString Endereco() const { return tela->findChild<QLabel*>(T("pnEndereco"))->text(); }

    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<teste::BancoDeTeste> banco;
    db::Conexao direto;
    teste::Dialogos dialogos;
    std::unique_ptr<TDados> dados;
    Ponte ponte;
    std::unique_ptr<TVendaKalvo> venda;
    std::unique_ptr<TSentinela> sentinela;
    std::unique_ptr<db::ConjuntoDados> busca;
    std::unique_ptr<TFrmKalvo> tela;
    std::unique_ptr<TVendaNaTela> ligacao;
};

} // namespace

TEST_F(DeliveryNaTela, OQuartoDigitoBuscaQuandoOTimerDispara)
{
    EXPECT_TRUE(tela->edtFone->isVisible()); // the only page shows
    EXPECT_EQ(tela->edtCliente->text(), T("Cliente não identificado"));
    EXPECT_EQ(Endereco(), T("Digite o celular ao lado para buscar o cadastro"));
    // Seven characters typed, of which the parentheses, the space and the letter are dropped; what
    // is left is 219, three digits.
    QTest::keyClicks(tela->edtFone, T("(2)1 a9"));
    EXPECT_EQ(tela->edtFone->text(), T("219")); // only digits pass
    EXPECT_TRUE(tela->FTimerFone->isActive());
    EXPECT_EQ(tela->FTimerFone->interval(), 300);
    // Firing the timer with three digits stops it without a search, so the list stays hidden.
    tela->timerBuscaFoneTimer();
    EXPECT_FALSE(tela->FTimerFone->isActive());
    EXPECT_FALSE(tela->DBGridClie->isVisible());
    // The fourth digit makes 2199, enough to search. Typing only restarts the wait, and the list
    // appears when the timer fires, with the two people who share the number.
    QTest::keyClick(tela->edtFone, Qt::Key_9);
    EXPECT_TRUE(tela->FTimerFone->isActive()); // each key starts the wait again
    EXPECT_FALSE(tela->DBGridClie->isVisible());
    tela->timerBuscaFoneTimer();
    EXPECT_TRUE(tela->DBGridClie->isVisible());
    EXPECT_EQ(ligacao->Delivery()->Cliente().qryBuscaFone().quantidade(), 2);
    // Esc hides the list and leaves the screen open.
    QTest::keyClick(tela->edtFone, Qt::Key_Escape);
    EXPECT_FALSE(tela->DBGridClie->isVisible());
    EXPECT_TRUE(tela->isVisible());
}

TEST_F(DeliveryNaTela, ListaAmbiguaEscolhidaComEnter)
{
    // The whole number is typed and the timer is not fired by hand: leaving the field does the
    // search. As two people match, none is chosen and the customer field says so.
    QTest::keyClicks(tela->edtFone, T("21999990000"));
    tela->edtProdutoD->setFocus(); // leaving the field
    EXPECT_TRUE(tela->DBGridClie->isVisible());
    EXPECT_EQ(tela->edtCliente->text(), T("Mais de um cliente com este número"));
    tela->edtFone->setFocus();
    // The arrow and Enter act on the list while the focus stays in the phone field. One step down
    // selects person 21, whose code goes into the sale.
    QTest::keyClick(tela->edtFone, Qt::Key_Down);
    QTest::keyClick(tela->edtFone, Qt::Key_Return);
    EXPECT_FALSE(tela->DBGridClie->isVisible());
    EXPECT_EQ(venda->qryVenda().campo(T("ID_CLIENTE")).comoInteiro(), 21);
    EXPECT_EQ(tela->edtCliente->text(), T("BIA LIMA"));
    // Person 21 was inserted without any address column, so the panel warns about the delivery
    // instead of showing an address.
    EXPECT_EQ(Endereco(), T("Sem endereço cadastrado — a entrega vai precisar dele"));
    // Choosing a customer moves the entry on to the product.
    EXPECT_EQ(QApplication::focusWidget(), tela->edtProdutoD);
}
