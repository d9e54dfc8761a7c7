// The quick item-entry pane offscreen over a store database: typing shows the list, Enter goes
// box by box and appends the item, Esc hides the list first; the list's colours from the painted
// pixels; the percentage box over the header.

#include "EditorDeTeste.h"
#include "nfe_form/tela/uPainelLancamentoNFe.h"
#include "nfe_form/uLancamentoRapidoNFe.h"
#include "nfe_form/uPercentualDescontoNFe.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kalvo;

namespace {

// Seeds three products whose descriptions start with PARAFUSO, one plain, one on promotion and one
// with negative stock, opens note 801 and builds the pane in a shown, active window. The tests
// send real key events to the boxes and read back the widgets, the grid and the note's items.
// Warnings from the logic land in vistos instead of opening a dialog.
class PainelLancamento : public teste::EditorNFe {
protected:
    void SetUp() override
    {
        EditorNFe::SetUp();
        produtoNFe(20);
        exec(QStringLiteral("update PRODUTO set DESCRICAO = 'PARAFUSO 3MM', QTD_ATUAL = 50 where CODIGO = 20"));
        produtoNFe(21);
        // The promotion runs from yesterday to tomorrow, so product 21 is on promotion whatever
        // day the test runs.
        exec(QStringLiteral(
            "update PRODUTO set DESCRICAO = 'PARAFUSO PROMO', QTD_ATUAL = 50, INICIO_PROMOCAO = current_date - 1, "
            "FIM_PROMOCAO = current_date + 1, PRECO_PROMO_VAREJO = 9 where CODIGO = 21"));
        produtoNFe(22);
        exec(QStringLiteral("update PRODUTO set DESCRICAO = 'PARAFUSO ZERADO', QTD_ATUAL = -3 where CODIGO = 22"));
        nota(801, 1);
        abrirNota(801);
        TDialogosLancamentoNFe g;
        g.MostrarAviso = [this](const QString& t, const QString& x) { vistos.push_back({t, x}); };
        // A message without a title is filed under "Aviso", so both hooks fill the same list of
        // title and text.
        g.MostrarMensagem = [this](const QString& x) { vistos.push_back({QStringLiteral("Aviso"), x}); };
        logica = std::make_unique<TLancamentoRapidoNFe>(*dados, *editor, g);
        janela = std::make_unique<QWidget>();
        janela->resize(900, 400);
        // The window is the pane's parent and deletes it, which is why painel is a plain pointer.
        painel = new TPainelLancamentoNFe(*logica, janela.get());
        painel->setGeometry(0, 0, 900, 70);
        painel->Ativar();
        janela->show();
        janela->activateWindow();
        // hasFocus() is true only inside the active window, so the focus checks would fail without
        // this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }
    void TearDown() override
    {
        // Reverse order of construction: the pane was built over logica and goes with the window,
        // and logica was built over the base's module and editor.
        janela.reset();
        logica.reset();
        EditorNFe::TearDown();
    }
    // Reads the colour from the painted viewport, so the check covers what the user sees and not a
    // model role. visualRect gives viewport coordinates, which match the grabbed image.
    QColor pixelDoTexto(int linha, int coluna)
    {
        TGradeBS* g = painel->DBGridBuscaP;
        const QRect r = g->visualRect(g->model()->index(linha, coluna));
        const QImage img = g->viewport()->grab().toImage();
        // the darkest-coloured pixel of the cell is its text
        QColor melhor = Qt::white;
        for (int x = r.left(); x < r.right(); ++x)
            for (int y = r.top(); y < r.bottom(); ++y) {
                const QColor c = img.pixelColor(x, y);
                // White has saturation 0, so black or grey text leaves the result white; only
                // coloured text replaces it.
                if (c.saturation() > melhor.saturation())
                    melhor = c;
            }
        return melhor;
    }
    // Looks a column up by its field name, so the tests survive a change of column order. Gives -1
    // when no column shows the field.
    int coluna(const char* campo)
    {
        for (int c = 0; c < painel->DBGridBuscaP->model()->columnCount(); ++c)
            if (painel->DBGridBuscaP->Coluna(c)
                && painel->DBGridBuscaP->Coluna(c)->NomeDoCampo() == QLatin1String(campo))
                return c;
        return -1;
    }

    std::unique_ptr<TLancamentoRapidoNFe> logica;
    std::unique_ptr<QWidget> janela;
    TPainelLancamentoNFe* painel = nullptr;
};

} // namespace

TEST_F(PainelLancamento, DigitarEnterEEscape)
{
    painel->FocarProduto();
    // The part before the asterisk is the quantity and the rest is the search: "2*paraf" puts 2 in
    // the quantity box and lists the three PARAFUSO products.
    QTest::keyClicks(painel->EdtProdutoP, QStringLiteral("2*paraf"));
    EXPECT_EQ(painel->EdtProdutoP->text(), QStringLiteral("2*PARAF"));
    EXPECT_TRUE(painel->DBGridBuscaP->isVisible());
    EXPECT_EQ(painel->DBGridBuscaP->model()->rowCount(), 3);
    EXPECT_EQ(painel->edtQtdP->text(), QStringLiteral("2"));
    // Esc hides the list first
    EXPECT_TRUE(painel->EsconderLista());
    EXPECT_FALSE(painel->DBGridBuscaP->isVisible());
    // False means there was no list left to hide.
    EXPECT_FALSE(painel->EsconderLista());

    painel->EdtProdutoP->clear();
    QTest::keyClicks(painel->EdtProdutoP, QStringLiteral("20"));
    // The list is flagged visible and laid out again, so Enter is pressed on code 20 in that
    // state.
    logica->ListaVisivel = true;
    painel->PosicionarListaDeBusca();
    QTest::keyClick(painel->EdtProdutoP, Qt::Key_Return);
    EXPECT_TRUE(painel->edtQtdP->hasFocus());
    EXPECT_EQ(painel->edtPrecoP->text(), QStringLiteral("10,00"));
    painel->edtQtdP->setText(QStringLiteral("4"));
    QTest::keyClick(painel->edtQtdP, Qt::Key_Return);
    EXPECT_TRUE(painel->edtPrecoP->hasFocus());
    // 4 units at 10,00 make 40,00.
    EXPECT_EQ(painel->lblTotalP->text(), QStringLiteral("40,00"));
    QTest::keyClick(painel->edtPrecoP, Qt::Key_Return);
    // Enter in the last box stores one item, then the pane resets for the next one: empty product,
    // quantity 1, focus back on the product.
    EXPECT_EQ(linhas(QStringLiteral("NFE_DETALHE")), 1);
    EXPECT_TRUE(painel->EdtProdutoP->text().isEmpty());
    EXPECT_EQ(painel->edtQtdP->text(), QStringLiteral("1"));
    EXPECT_TRUE(painel->EdtProdutoP->hasFocus());
}

TEST_F(PainelLancamento, CoresDaLista)
{
    painel->FocarProduto();
    QTest::keyClicks(painel->EdtProdutoP, QStringLiteral("PARAF"));
    ASSERT_EQ(painel->DBGridBuscaP->model()->rowCount(), 3);
    // Saves a picture only when the variable names a folder; the checks don't depend on it.
    if (qEnvironmentVariableIsSet("KALVO_CAPTURAS"))
        janela->grab().save(qEnvironmentVariable("KALVO_CAPTURAS") + QStringLiteral("/painel_lancamento.png"));
    // rows by description: PARAFUSO 3MM, PARAFUSO PROMO, PARAFUSO ZERADO
    const QColor promo = pixelDoTexto(1, coluna("DESCRICAO"));
    // The margin of 40 leaves room for the theme's shade and smoothed edges. White, with green and
    // red both at 255, would fail.
    EXPECT_GT(promo.green(), promo.red() + 40) << promo.name().toStdString();
    const QColor negativo = pixelDoTexto(2, coluna("QTD_ATUAL"));
    EXPECT_GT(negativo.red(), negativo.green() + 40) << negativo.name().toStdString();
    const QColor normal = pixelDoTexto(0, coluna("DESCRICAO"));
    EXPECT_LT(normal.saturation(), 60) << normal.name().toStdString();
}

TEST_F(PainelLancamento, PercentualDoDesconto)
{
    // 20 units at 10.00: a subtotal of 200.00 (totals come from the items).
    lancar(20, 20);
    // The subtotal has to be in the note before the box opens, as the percentage is taken from it.
    editor->TotalizarNota();
    TPercentualDescontoNFe logicaPc(*editor);
    TCaixaPercentualDesconto caixa(logicaPc, janela.get());
    caixa.show();
    caixa.edPCem->setFocus();
    QApplication::processEvents();
    caixa.edPCem->selectAll();
    QTest::keyClicks(caixa.edPCem, QStringLiteral("a"));
    // The letter replaces the selected text, and since it is no number the box falls back to 0.
    EXPECT_EQ(caixa.edPCem->text(), QStringLiteral("0"));
    caixa.edPCem->setText(QStringLiteral("12,5"));
    // Leaving the box is what applies the percentage.
    caixa.edPCem->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(caixa.edPCem->text(), QStringLiteral("12,5"));
    // 12,5% of 200,00 is 25,00.
    EXPECT_EQ(v().campo(QStringLiteral("DESCONTO")).comoMoeda(), Currency::FromInt(25));
}
