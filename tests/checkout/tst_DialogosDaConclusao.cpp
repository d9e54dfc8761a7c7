// The conclusion's small dialogs offscreen over a store database: the deposit account, the card
// binding and the fiscal stock list.

#include "GravacaoDeTeste.h"
#include "checkout/telas/uContaDeposito.h"
#include "checkout/telas/uEstoque_FI_Insuficiente.h"
#include "checkout/telas/uVinculaPagamento.h"
#include "platform/db/ConsultaDados.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kalvo;

namespace {

QString T(const char* s) { return QString::fromUtf8(s); }
Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }

// Prepares a store with one company and three accounts for every test. GoogleTest builds a new
// fixture object per test, so rows a test needs beyond these are inserted by the test itself.
class Dialogos : public teste::GravacaoNoBanco {
protected:
    void SetUp() override
    {
        GravacaoNoBanco::SetUp();
        abrir();
        // A plain pointer to the object held by dados, so it is valid only while that object
        // lives; TearDown clears it before the base class takes its turn.
        Dados = dados.get();
        dados->idUsuario = 3;
        exec(T("insert into EMPRESA (CODIGO, RAZAO, UF, ID_PLANO_VENDA) values (1, 'LOJA', 'SP', 2)"));
        // B goes in before A, so a list sorted by name can't be mistaken for insertion or code
        // order. CAIXA has another TIPO and must stay out of the list.
        exec(T("insert into CONTAS (CODIGO, DESCRICAO, TIPO) values (21, 'BANCO B', 'B')"));
        exec(T("insert into CONTAS (CODIGO, DESCRICAO, TIPO) values (22, 'BANCO A', 'B')"));
        exec(T("insert into CONTAS (CODIGO, DESCRICAO, TIPO) values (23, 'CAIXA', 'S')"));
        // Reopened so that the query reads the EMPRESA row just inserted.
        dados->qryEmpresa().fechar();
        dados->qryEmpresa().abrir();
    }
    void TearDown() override
    {
        Dados = nullptr;
        GravacaoNoBanco::TearDown();
    }
    // Runs `passo` once the modal dialog of class C is up.
    template <typename C, typename F>
    static void QuandoAbrir(F passo)
    {
        // The zero timer fires once an event loop runs, which for a modal dialog is the loop
        // inside the blocking call. So call this before opening the dialog. The step is captured
        // by value because this function has returned by then.
        QTimer::singleShot(0, [passo] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<C*>(w); c && c->isVisible()) {
                    // Returning at once matters: the step usually closes the dialog, and running
                    // on would reach the failure below.
                    passo(*c);
                    return;
                }
            ADD_FAILURE() << "dialog not shown";
        });
    }
    // Collects the warnings the dialogs hand to their aviso hook, so a test can check their text
    // and order without a message box to dismiss.
    QStringList avisos;
};

QStringList Itens(const QComboBox* c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

} // namespace

// Tries to leave the dialog without an account in three ways, then confirms and reads the cash
// entry back. F4 confirms, but only with an account chosen.
TEST_F(Dialogos, DepositoPedeContaEGravaSemOTroco)
{
    TFrmContaDeposito f(*dados);
    f.idCodigo = 10;
    f.idForma = 11;
    f.vValor = V("80"); // 100.00 paid, 20.00 change
    f.vDescricao = T("DEPOSITO");
    // Title and text are joined with a bar so that one comparison covers both.
    f.aviso = [this](const QString& t, const QString& x) { avisos << t + u'|' + x; };
    EXPECT_EQ(Itens(f.cbConta), (QStringList{T("BANCO A"), T("BANCO B")})); // banks only, by name
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_F4);
    EXPECT_EQ(avisos, QStringList{T("Falta preencher|Informe a conta de destino!")});
    EXPECT_TRUE(f.isVisible());
    // Esc and the title bar do not close it.
    QTest::keyClick(&f, Qt::Key_Escape);
    f.close();
    EXPECT_TRUE(f.isVisible());
    // Row 1 is BANCO B, whose code is 21. As the list order is the reverse of the codes, the 21
    // checked below proves that the account's code is saved, not its position.
    f.cbConta->setCurrentIndex(1);
    QTest::keyClick(&f, Qt::Key_F4);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dados->vChamaImpressao);
    EXPECT_EQ(ler(T("select ENTRADA from CAIXA where FKVENDA = 10")).comoMoeda(), V("80"));
    // Joins the columns into one value to compare them at once. There is no filter, so it relies
    // on this deposit being the only row in CAIXA. The history text combines idCodigo and
    // vDescricao.
    EXPECT_EQ(ler(T("select TIPO_MOVIMENTO || '|' || FKCONTA || '|' || FPG || '|' || HISTORICO from CAIXA")).comoTexto(),
              T("DP|21|11|VENDA Nº10 - DEPOSITO"));
}

TEST_F(Dialogos, DepositoCanceladoNaoGrava)
{
    TFrmContaDeposito f(*dados);
    // Set beforehand so that the false found later proves cancelling clears it.
    dados->vChamaImpressao = true;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // With an account chosen, the empty table can only come from F5, not from the missing account
    // check.
    f.cbConta->setCurrentIndex(0);
    QTest::keyClick(&f, Qt::Key_F5);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(dados->vChamaImpressao);
    EXPECT_EQ(linhas(T("CAIXA")), 0);
}

TEST_F(Dialogos, VinculoComUmaMaquinaSoElo)
{
    // The blanks around T-77 are deliberate; the terminal must come back trimmed, as must the
    // authorization typed below.
    exec(T("insert into CARTAO_MAQUINA (CODIGO, NOME, ATIVO, CNPJ_ADQUIRENTE, ID_TERMINAL) "
           "values (1, 'STONE', 'S', '16.501.555/0001-57', ' T-77 ')"));
    exec(T("insert into CARTAO_MAQUINA (CODIGO, NOME, ATIVO) values (2, 'VELHA', 'N')"));
    exec(T("insert into CARTAO_MAQUINA_BANDEIRA (FK_MAQUINA, COD_BANDEIRA) values (1, '06')"));
    // Queued before Capturar, which doesn't return until the step has clicked OK.
    QuandoAbrir<TfrmVinculaPagamento>([](TfrmVinculaPagamento& f) {
        EXPECT_EQ(f.cbMaquina->currentText(), T("STONE")); // the only active one, chosen
        EXPECT_EQ(f.cbBandeira->currentText(), T("Elo"));
        QTest::keyClicks(f.edtAutorizacao, T(" 123456 "));
        f.btnOK->click();
    });
    QString cnpj = T("x"), aut, bandeira, terminal;
    EXPECT_TRUE(TfrmVinculaPagamento::Capturar(T("VISA    Valor: R$ 10,00"), cnpj, aut, bandeira, terminal));
    EXPECT_EQ(cnpj, T("16.501.555/0001-57"));
    EXPECT_EQ(aut, T("123456"));
    EXPECT_EQ(bandeira, T("Elo"));
    EXPECT_EQ(terminal, T("T-77"));
}

TEST_F(Dialogos, VinculoConfereNaOrdemEBandeiraForaDaTabela)
{
    exec(T("insert into CARTAO_MAQUINA (CODIGO, NOME, ATIVO) values (1, 'REDE', 'S')"));
    exec(T("insert into CARTAO_MAQUINA (CODIGO, NOME, ATIVO) values (2, 'CIELO', 'S')"));
    exec(T("insert into CARTAO_MAQUINA_BANDEIRA (FK_MAQUINA, COD_BANDEIRA) values (1, '08')"));
    exec(T("insert into CARTAO_MAQUINA_BANDEIRA (FK_MAQUINA, COD_BANDEIRA) values (2, '01')"));
    // Two brands for CIELO and one for REDE exercise both cases: several leave the choice open, a
    // single one is selected by itself.
    exec(T("insert into CARTAO_MAQUINA_BANDEIRA (FK_MAQUINA, COD_BANDEIRA) values (2, '02')"));
    TfrmVinculaPagamento f(*dados);
    f.aviso = [this](const QString&, const QString& x) { avisos << x; };
    EXPECT_EQ(Itens(f.cbMaquina), (QStringList{T("CIELO"), T("REDE")}));
    EXPECT_EQ(f.cbMaquina->currentIndex(), -1);
    // Each of the three OK clicks stops at the first missing value and adds one warning: machine,
    // then brand, then authorization. The steps between them fill in just enough to reach the next
    // check.
    f.btnOK->click();
    f.cbMaquina->setCurrentIndex(0);
    EXPECT_EQ(Itens(f.cbBandeira), (QStringList{T("Visa"), T("Mastercard")}));
    EXPECT_EQ(f.cbBandeira->currentIndex(), -1); // two brands: the operator chooses
    f.btnOK->click();
    f.cbMaquina->setCurrentIndex(1);
    // Changing the machine refilled the brands. A code without a known name is shown as the code
    // itself.
    EXPECT_EQ(f.cbBandeira->currentText(), T("08"));
    // Blanks alone count as no authorization.
    f.edtAutorizacao->setText(T("   "));
    f.btnOK->click();
    EXPECT_EQ(avisos, (QStringList{T("Selecione a maquina de cartao."), T("Selecione a bandeira do cartao."),
                                   T("Informe o numero de autorizacao do comprovante.")}));
    EXPECT_EQ(f.edtAutorizacao->maxLength(), 60);
}

// With one machine and one brand preselected and an authorization filled in, the form is complete,
// so only Esc explains the refusal. The "x" values show that cancelling empties all four outputs
// instead of leaving them untouched.
TEST_F(Dialogos, VinculoCanceladoDevolveVazio)
{
    exec(T("insert into CARTAO_MAQUINA (CODIGO, NOME, ATIVO, CNPJ_ADQUIRENTE) values (1, 'STONE', 'S', '1')"));
    exec(T("insert into CARTAO_MAQUINA_BANDEIRA (FK_MAQUINA, COD_BANDEIRA) values (1, '06')"));
    QuandoAbrir<TfrmVinculaPagamento>([](TfrmVinculaPagamento& f) {
        f.edtAutorizacao->setText(T("9"));
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    QString cnpj = T("x"), aut = T("x"), bandeira = T("x"), terminal = T("x");
    EXPECT_FALSE(TfrmVinculaPagamento::Capturar(T("VISA"), cnpj, aut, bandeira, terminal));
    EXPECT_TRUE(cnpj.isEmpty() && aut.isEmpty() && bandeira.isEmpty() && terminal.isEmpty());
}

TEST_F(Dialogos, EstoqueFiscalSoOsItensSemSaldo)
{
    exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_FISCAL) values (1, 'ARROZ', 5)"));
    exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_FISCAL) values (2, 'FEIJAO', 1)"));
    exec(T("insert into PRODUTO (CODIGO, DESCRICAO, QTD_FISCAL) values (3, 'SAL', null)"));
    // The second value is the sale, the fourth the product and the fifth the quantity. Sale 10
    // asks 5 of 5 ARROZ, 2 of 1 FEIJAO and 1 SAL with null stock, so two items fall short. The
    // last row belongs to sale 11 and must not appear, though its 9 exceed the stock.
    const char* itens[] = {"(1, 10, 1, 1, 5, 2, 10)", "(2, 10, 2, 2, 2, 3, 6)", "(3, 10, 3, 3, 1, 1, 1)",
                           "(4, 11, 1, 2, 9, 1, 9)"};
    for (const char* i : itens)
        exec(T("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, TOTAL) values ") + T(i));
    TfrmEstoque_FI_Insuficiente f(*dados, 10);
    ASSERT_TRUE(f.TemItens());
    auto& q = f.Itens();
    ASSERT_EQ(q.quantidade(), 2); // equal to the stock passes; no stock at all does not
    q.primeiro();
    EXPECT_EQ(q.campo(QStringLiteral("DESCRICAO")).comoTexto(), T("FEIJAO"));
    EXPECT_EQ(q.campo(1).titulo(), T("Código"));
    q.proximo();
    EXPECT_EQ(q.campo(QStringLiteral("DESCRICAO")).comoTexto(), T("SAL"));
    EXPECT_FALSE(q.podeModificar());
    // A sale without items reports none, so a caller can ask before showing the dialog.
    EXPECT_FALSE(TfrmEstoque_FI_Insuficiente(*dados, 99).TemItens());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}
