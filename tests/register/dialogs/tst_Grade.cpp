// The variant chooser offscreen over a store database: the empty product, the columns a
// product's rows keep, the height cap, the entry preview and the answer.
#include "ItensDaVendaDeTeste.h"
#include "register/dialogs/uGrade.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"

#include "platform/db/ModeloDados.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

// Product 12 is marked as sold by variant but starts without any. Each test adds the rows it needs
// and then opens the dialog, which writes its preview into the base fixture's tela.
class Grade : public ItensDaVenda {
protected:
    void SetUp() override
    {
        ItensDaVenda::SetUp();
        // A fixed monitor keeps the window heights independent of the machine that runs the tests.
        DefinirMonitores({{QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 768)}});
        teste::Executar(direto, T("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, GRADE) "
                                  "values (12, 1, 'BERMUDA', 40, 'S')"));
    }
    void TearDown() override
    {
        // The dialog uses tela and the store, so it goes before the base fixture is taken down.
        // The monitor list is set outside the fixture object and has to be put back by hand.
        f.reset();
        DefinirMonitores({});
        ItensDaVenda::TearDown();
    }
    // The text arguments are pasted into the statement as SQL, so a string brings its own quotes
    // ("'P'") and a missing value is the bare word null.
    void Variacao(int codigo, const char* descricao, const char* tamanho, const char* cor, const char* qtd, const char* preco)
    {
        teste::Executar(direto, T("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, DESCRICAO, TAMANHO, COR, QTD, PRECO) "
                                  "values (%1, 12, %2, %3, %4, %5, %6)")
                                    .arg(codigo).arg(T(descricao), T(tamanho), T(cor), T(qtd), T(preco)));
        Dados->ComitarConexao();
    }
    void Abrir()
    {
        // A second call in the same test replaces the earlier dialog, so the rows must be in the
        // table before it is made.
        f = std::make_unique<TFrmGrade>(nullptr, &tela);
        f->AbrirProduto(12);
        f->show();
        QApplication::setActiveWindow(f.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // Gives the field names of the columns left visible, in model order, so that a test can
    // compare the whole layout as one text.
    QStringList Colunas() const
    {
        QStringList c;
        for (int i = 0; i < f->DBGrid1->model()->columnCount(); ++i)
            if (!f->DBGrid1->isColumnHidden(i))
                c << f->DBGrid1->ModeloDosDados()->campoDaColuna(i)->nome();
        return c;
    }
    std::unique_ptr<TFrmGrade> f;
};

} // namespace

TEST_F(Grade, ProdutoSemVariacaoMostraOAvisoEEscRespondeZero)
{
    Abrir();
    EXPECT_TRUE(f->FVazio->isVisible());
    EXPECT_TRUE(f->FVazio->text().startsWith(T("Este produto está marcado para venda por grade")));
    EXPECT_FALSE(f->DBGrid1->isVisible());
    EXPECT_FALSE(f->FBtEscolher->isEnabled());
    EXPECT_EQ(f->FSub->toolTip(), T("nenhuma variação cadastrada para este produto"));
    // Kept to compare with the height of a dialog that has two rows, further down.
    const int vazio = f->height();
    QTest::keyClick(f.get(), Qt::Key_Return);
    EXPECT_TRUE(f->isVisible()); // nothing to choose
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    // Zero is the answer for leaving without a choice.
    EXPECT_EQ(f->idGrade, 0);
    // Two rows are as high as none: the list keeps room for three.
    Variacao(1, "null", "'P'", "null", "1", "40");
    Variacao(2, "null", "'M'", "null", "1", "40");
    Abrir();
    EXPECT_EQ(f->height(), vazio);
}

TEST_F(Grade, ColunasSeguemOQueAsLinhasTem)
{
    struct Caso {
        const char* nome;
        std::vector<std::array<const char*, 5>> linhas; // descricao, tamanho, cor, qtd, preco
        const char* colunas;
        const char* titulo;
    };
    // A column goes when its rows have nothing to tell apart. "Lisa" and "LISA" count as the same
    // description, and null sizes, colours or stock hide theirs. With no size, colour or
    // description at all, DESCRICAO stays to identify the row. A stock of 0 is a value and keeps
    // QTD, and the price shows even when equal.
    const Caso casos[] = {
        {"mesma descrição, estoque nulo: só tamanho e preço",
         {{"'Lisa'", "'P'", "null", "null", "40"}, {"'LISA'", "'G'", "null", "null", "42"}}, "TAMANHO,PRECO", "BERMUDA"},
        {"nada identifica: a Variação fica", {{"null", "null", "null", "1", "40"}, {"''", "null", "null", "0", "40"}},
         "DESCRICAO,QTD,PRECO", "BERMUDA"},
        {"descrição, tamanho e cor", {{"'Lisa'", "'P'", "'Azul'", "3", "40"}, {"'Xadrez'", "'M'", "'Verde'", "0", "40"}},
         "DESCRICAO,TAMANHO,COR,QTD,PRECO", "BERMUDA"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share product 12 and restart their codes at 101, so the rows of the previous
        // case must go first.
        teste::Executar(direto, T("delete from PRODUTO_GRADE where FK_PRODUTO = 12"));
        int codigo = 100;
        for (const auto& l : c.linhas)
            Variacao(++codigo, l[0], l[1], l[2], l[3], l[4]);
        Abrir();
        EXPECT_EQ(Colunas().join(u','), T(c.colunas));
        EXPECT_EQ(f->FTitulo->toolTip(), T(c.titulo));
        EXPECT_TRUE(f->DBGrid1->isVisible());
        EXPECT_TRUE(f->FBtEscolher->isEnabled());
        f.reset();
    }
}

TEST_F(Grade, QuarentaVariacoesCabemEm690)
{
    for (int i = 1; i <= 40; ++i)
        Variacao(200 + i, "null", QByteArray("'T").append(QByteArray::number(i)).append('\'').constData(), "null", "5", "40");
    Abrir();
    // On a monitor 768 high the window stops at 690, and the remaining rows are reached by
    // scrolling.
    EXPECT_EQ(f->height(), 690);
    EXPECT_EQ(f->FSub->toolTip(), T("Cód. 12  ·  40 variações"));
    EXPECT_GT(f->DBGrid1->verticalScrollBar()->maximum(), 0); // the list scrolls
}

TEST_F(Grade, PreviaSegueALinhaEEnterEscolhe)
{
    Variacao(31, "null", "'P'", "null", "5", "10");
    Variacao(32, "null", "'PP'", "null", "5", "1234.5");
    // The quantity is set before opening because the first row is previewed at once: 2 times 10
    // gives 20,00. Moving to the second row gives 2 times 1234.5, or 2.469,00.
    tela.campos[TCampoEntrada::Quantidade] = T("2");
    Abrir();
    EXPECT_EQ(tela.campos[TCampoEntrada::Preco], T("10,00"));
    EXPECT_EQ(tela.campos[TCampoEntrada::Total], T("20,00"));
    QTest::keyClick(f->DBGrid1, Qt::Key_Down);
    EXPECT_EQ(tela.campos[TCampoEntrada::Preco], T("1.234,50"));
    EXPECT_EQ(tela.campos[TCampoEntrada::Total], T("2.469,00"));
    QTest::keyClick(f->DBGrid1, Qt::Key_Return);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(f->idGrade, 32);
}

TEST_F(Grade, EscolherPeloDialogoModal)
{
    Variacao(41, "null", "'P'", "null", "5", "10");
    struct Caso { Qt::Key tecla; int esperado; };
    for (const Caso& c : {Caso{Qt::Key_Return, 41}, Caso{Qt::Key_Escape, 0}}) {
        SCOPED_TRACE(c.tecla);
        // EscolherGradeDoProduto blocks in the dialog's own event loop, so the key is queued
        // beforehand and is sent once that loop runs. Capturing c by reference works because the
        // call returns within the same round.
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            // The key goes to the widget that has the focus, as a real one would, or to the window
            // if none has it.
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, c.tecla);
        });
        EXPECT_EQ(EscolherGradeDoProduto(12, &tela), c.esperado);
    }
}

TEST_F(Grade, SeloDoEstoquePintadoNaCorDoSaldo)
{
    // Listed by size: red, amber, green.
    Variacao(51, "null", "'A'", "null", "0", "40");
    Variacao(52, "null", "'B'", "null", "3", "40");
    Variacao(53, "null", "'C'", "null", "3.5", "40");
    Abrir();
    const int coluna = f->DBGrid1->ModeloDosDados()->colunaDoCampo(QStringLiteral("QTD"));
    ASSERT_GE(coluna, 0);
    const QImage imagem = f->DBGrid1->viewport()->grab().toImage();
    const QRgb cores[] = {qRgb(0xDC, 0x35, 0x45), qRgb(0xB9, 0x89, 0x00), qRgb(0x19, 0x87, 0x54)};
    for (int linha = 0; linha < 3; ++linha) {
        SCOPED_TRACE(linha);
        // visualRect is given in viewport coordinates, which is why the image is taken from the
        // viewport and not from the whole grid.
        const QRect celula = f->DBGrid1->visualRect(f->DBGrid1->model()->index(linha, coluna));
        int daCor[3] = {0, 0, 0};
        for (int y = celula.top(); y <= celula.bottom(); ++y)
            for (int x = celula.left(); x <= celula.right(); ++x)
                for (int c = 0; c < 3; ++c)
                    daCor[c] += imagem.pixel(x, y) == cores[c];
        // Exact colours are counted, so blended edges and the text do not count. The row's own
        // colour must fill more than 100 pixels and the other two must be absent from the cell.
        for (int c = 0; c < 3; ++c)
            if (c == linha)
                EXPECT_GT(daCor[c], 100); // the badge's fill
            else
                EXPECT_EQ(daCor[c], 0);
    }
}
