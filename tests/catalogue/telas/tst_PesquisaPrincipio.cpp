// The detailed search window offscreen over a store database: typing searches, the keys move
// and choose, ESC leaves no answer, and a long list fills as it scrolls.
#include "EstoqueDeTeste.h"
#include "catalogue/telas/uPesquisaPrincipio.h"
#include "shell/theme/base/uBotaoBS.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace kalvo;

namespace {

class JanelaDePesquisa : public teste::EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        abrirEstoque();
        exec(QStringLiteral("insert into MARCA (CODIGO, DESCRICAO) values (1, 'TRAMONTINA')"));
        // Code, description, barcode, brand, balance, active, price. BORRACHA has a balance of 0,
        // two products have no brand, and LAPIS CANETA has the searched word at the end; the tests
        // below lean on these differences.
        const char* const linhas[] = {
            "1, 'CANETA AZUL', '7891000000011', 1, 5, 'S', 2.5",
            "2, 'CANETA VERMELHA', '7891000000028', null, 3, 'S', 2.75",
            "3, 'LAPIS CANETA', '7891000000035', null, 10, 'S', 1",
            "4, 'BORRACHA', '7891000000042', 1, 0, 'S', 0.5",
        };
        for (const char* l : linhas)
            exec(QStringLiteral("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, FK_MARCA, QTD_ATUAL, ATIVO, PR_VENDA) "
                                "values (%1)")
                     .arg(QLatin1String(l)));
    }
    // Shown with show and not exec, so the test keeps control; how the window ended is read later
    // from result.
    std::unique_ptr<TfrmPesquisa> abrir()
    {
        auto f = std::make_unique<TfrmPesquisa>();
        f->show();
        return f;
    }
    // Column 1 is the description. The rows come in grid order, so comparisons check the order
    // too.
    static QStringList descricoes(const TfrmPesquisa& f)
    {
        QStringList r;
        for (int l = 0; l < f.DBGridEh1->rowCount(); ++l)
            r << f.DBGridEh1->item(l, 1)->text();
        return r;
    }
};

TEST_F(JanelaDePesquisa, AbreComOsProdutosComEstoqueETextoEmMaiusculas)
{
    auto f = abrir();
    // BORRACHA is left out because its balance is 0.
    EXPECT_EQ(descricoes(*f), (QStringList{QStringLiteral("CANETA AZUL"), QStringLiteral("CANETA VERMELHA"),
                                           QStringLiteral("LAPIS CANETA")}));
    // Code, description, brand, price, balance.
    const QStringList primeira{QStringLiteral("1"), QStringLiteral("CANETA AZUL"), QStringLiteral("TRAMONTINA"),
                               QStringLiteral("2,50"), QStringLiteral("5,00")};
    // Amounts appear with a decimal comma and two places: 2.5 as 2,50 and a balance of 5 as 5,00.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(f->DBGridEh1->item(0, c)->text(), primeira[c]);
    EXPECT_EQ(f->DBGridEh1->item(1, 2)->text(), QString()); // no brand, still listed

    // Typed text becomes upper case and narrows the list at each key.
    QTest::keyClicks(f->edtDescricao, QStringLiteral("caneta v"));
    EXPECT_EQ(f->edtDescricao->text(), QStringLiteral("CANETA V"));
    EXPECT_EQ(descricoes(*f), QStringList{QStringLiteral("CANETA VERMELHA")});
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("1 produto(s)."));

    // The company's switches are read at each search.
    f->edtDescricao->clear();
    // Changed while the window is open, with no reopening. With the search by part on, LAPIS
    // CANETA counts among the three although the word is not at its start.
    empresa("CHECA_ESTOQUE_FISCAL", "N");
    empresa("PESQUISA_POR_PARTE", "S");
    QTest::keyClicks(f->edtDescricao, QStringLiteral("caneta"));
    EXPECT_EQ(descricoes(*f).size(), 3);
    QTest::keyClicks(f->edtMarca, QStringLiteral("tram"));
    // The criteria add up: BORRACHA has the same brand but not the word, and the other two have
    // the word but no brand.
    EXPECT_EQ(descricoes(*f), QStringList{QStringLiteral("CANETA AZUL")});
    f->edtMarca->clear();
    f->edtDescricao->clear();
    QTest::keyClicks(f->edtCod, QStringLiteral("4"));
    EXPECT_EQ(descricoes(*f), QStringList{QStringLiteral("BORRACHA")});
    // The x joins the 4 already in the field. A code that is not a number gives an empty list and
    // the hint, not an error.
    QTest::keyClicks(f->edtCod, QStringLiteral("x"));
    EXPECT_EQ(f->DBGridEh1->rowCount(), 0);
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("Nenhum produto encontrado."));
}

TEST_F(JanelaDePesquisa, TeclasLevamAosCriteriosEF8ALista)
{
    auto f = abrir();
    // Without an active window focusWidget would be null, and the focus checks below would mean
    // nothing.
    QApplication::setActiveWindow(f.get());
    // The open window announces itself in dados->vForm; the end of this test checks that the
    // pointer is cleared when the window is destroyed.
    EXPECT_EQ(dados->vForm, f.get());
    EXPECT_EQ(QApplication::focusWidget(), f->edtDescricao);
    struct Caso {
        Qt::Key tecla;
        QWidget* foco;
    };
    // F3 comes twice: the last step leaves the grid, which shows that the keys work from there too
    // and not just from the edits.
    const Caso casos[] = {
        {Qt::Key_F2, f->edtCod},     {Qt::Key_F3, f->edtDescricao}, {Qt::Key_F4, f->edtReferencia},
        {Qt::Key_F5, f->edtAplicacao}, {Qt::Key_F6, f->edtMarca},   {Qt::Key_F7, f->edtBarra},
        {Qt::Key_F8, f->DBGridEh1},  {Qt::Key_F3, f->edtDescricao},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.foco->objectName().toStdString());
        // Each key goes to whatever holds the focus after the previous step, as it would for a
        // user, and to the window itself if nothing does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.get(), c.tecla);
        EXPECT_EQ(QApplication::focusWidget(), c.foco);
    }
    // Enter in a criterion goes to the next field and chooses nothing.
    f->edtCod->setFocus();
    QTest::keyClick(f->edtCod, Qt::Key_Return);
    // Only leaving the field is checked, not which field comes next.
    EXPECT_NE(QApplication::focusWidget(), f->edtCod);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->vDescricao.isEmpty());
    f.reset();
    EXPECT_EQ(dados->vForm, nullptr);
}

TEST_F(JanelaDePesquisa, EscolhaPorEnterOuDuploCliqueESaidaSemEscolha)
{
    enum Modo { Enter, DuploClique, Esc, EscDepoisDeAndar };
    struct Caso {
        const char* nome;
        Modo modo;
        QDialog::DialogCode resultado;
        const char* resposta;
    };
    const Caso casos[] = {
        {"Enter in the grid", Enter, QDialog::Accepted, "CANETA VERMELHA"},
        {"double click", DuploClique, QDialog::Accepted, "CANETA VERMELHA"},
        {"ESC", Esc, QDialog::Rejected, ""},
        {"ESC in the grid on a row", EscDepoisDeAndar, QDialog::Rejected, ""},
    };
    // A new window for each case, since each case closes its own.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto f = abrir();
        f->DBGridEh1->setFocus();
        // Row 1 is CANETA VERMELHA, the answer expected when the choice is accepted. The row is
        // current in the ESC cases as well, so an empty answer there shows that standing on a row
        // is not choosing it.
        f->DBGridEh1->setCurrentCell(1, 0);
        switch (c.modo) {
        case Enter:
            QTest::keyClick(f->DBGridEh1, Qt::Key_Return);
            break;
        case DuploClique:
            // The signal is sent directly, so no mouse position has to be worked out.
            emit f->DBGridEh1->cellDoubleClicked(1, 0);
            break;
        case Esc:
            QTest::keyClick(f->edtDescricao, Qt::Key_Escape);
            break;
        case EscDepoisDeAndar:
            QTest::keyClick(f->DBGridEh1, Qt::Key_Escape);
            break;
        }
        EXPECT_EQ(f->result(), c.resultado);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->vDescricao, QString::fromUtf8(c.resposta));
    }
    // Enter with no rows keeps the window open.
    auto f = abrir();
    // Each barcode here has 000 inside but begins with 789, so the empty list also shows that the
    // barcode is matched from its start.
    QTest::keyClicks(f->edtBarra, QStringLiteral("000"));
    ASSERT_EQ(f->DBGridEh1->rowCount(), 0);
    QTest::keyClick(f->DBGridEh1, Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->vDescricao.isEmpty());
}

TEST_F(JanelaDePesquisa, ListaLongaChegaAoFimRolando)
{
    // Codes 101 to 550, each with a balance of 1 so that it is listed like the products in stock.
    for (int i = 1; i <= 450; ++i)
        produto(100 + i, QStringLiteral("QTD_ATUAL"), QStringLiteral("1"));
    auto f = abrir();
    QTest::keyClicks(f->edtDescricao, QStringLiteral("produto"));
    // Only the first 200 rows are loaded; the rest wait for the scroll bar.
    EXPECT_EQ(f->DBGridEh1->rowCount(), 200);
    // The limit of five passes makes a list that stops growing fail at the ASSERT below instead of
    // looping forever.
    for (int vez = 0; vez < 5 && f->DBGridEh1->rowCount() < 450; ++vez) {
        QScrollBar* barra = f->DBGridEh1->verticalScrollBar();
        QApplication::processEvents(); // the range follows the new rows after layout
        // setValue signals only a real change, so the range has to have grown since the last pass
        // for more rows to load.
        barra->setValue(barra->maximum());
    }
    // Stops here if rows are missing, because item(449, 0) would then be null. The first and last
    // codes show that the pages join in order.
    ASSERT_EQ(f->DBGridEh1->rowCount(), 450);
    EXPECT_EQ(f->DBGridEh1->item(0, 0)->text(), QStringLiteral("101"));
    EXPECT_EQ(f->DBGridEh1->item(449, 0)->text(), QStringLiteral("550"));
    EXPECT_EQ(f->lblDica->text(), QStringLiteral("450 produto(s)."));
    // A new search starts from the top again.
    QTest::keyClick(f->edtDescricao, Qt::Key_Backspace);
    // PRODUT still matches all 450 products, so a count of 200 means that the list was loaded
    // afresh and not merely kept.
    EXPECT_EQ(f->DBGridEh1->rowCount(), 200);
}

} // namespace
