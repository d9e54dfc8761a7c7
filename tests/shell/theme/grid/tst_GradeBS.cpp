/*
 * Drives a data-bound grid with simulated keys and clicks, then checks both what the grid reports
 * and what ends up stored in the dataset. Each test gets its own three-row table and a grid
 * already linked to it, and changes column settings through the object that ColunaDoCampo returns.
 * Tests that click, or that look for an open editor, show the grid first, because cell positions
 * and widget visibility depend on it. Rows and columns count from 0, so row 1 is "Feijão".
 */
#include "ApoioGrade.h"

#include "platform/db/ModeloDados.h"
#include "shell/theme/grid/uEditorGradeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace kalvo::teste {
namespace {

class Grade : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The marks mix cases on purpose: "S", "n" and "s" let the check box test compare without
        // regard to case.
        MontarItens(itens, {{1, "Arroz", "S", 1, 10}, {2, "Feijão", "n", 0, 0}, {3, "Café", "s", 2, 5}});
        grade.resize(640, 260);
        grade.DefinirConjunto(&itens);
    }
    int Coluna(const char* nome) const { return grade.ModeloDosDados()->colunaDoCampo(QString::fromLatin1(nome)); }
    void Ir(int linha, const char* campo) { grade.setCurrentIndex(grade.model()->index(linha, Coluna(campo))); }
    // A cell editor is a child of the viewport, so any visible child counts as one. On a grid that
    // was not shown this is false whatever the state of the editor.
    bool EditorAberto() const
    {
        for (QWidget* w : grade.viewport()->findChildren<QWidget*>())
            if (w->isVisible())
                return true;
        return false;
    }
    // Reads the value stored in the table at that row, not the text the grid would paint.
    QString Ativo(int linha) const
    {
        return itens.valorEm(linha, itens.campo(QStringLiteral("ATIVO")).indice()).comoTexto();
    }

    // Declared before the grid so that it is destroyed after it; the grid holds a pointer to this
    // table.
    db::TabelaMemoria itens;
    TGradeBS grade;
};

TEST_F(Grade, PadroesDoControle)
{
    EXPECT_EQ(grade.Modelo(), gmLista);
    EXPECT_TRUE(grade.BotaoIncluir());
    EXPECT_TRUE(grade.LinhaEmNegrito());
    EXPECT_FALSE(grade.EnterComoTab());
    grade.SetAlturaLinha(30);
    EXPECT_EQ(grade.rowHeight(0), 30);
    EXPECT_EQ(grade.QuantidadeDeColunas(), 5);
}

TEST_F(Grade, ConjuntoComMenosCamposNaoDerrubaAGrade)
{
    // A grid that shows a dataset with fewer fields keeps the old columns' settings: the
    // routines over every column must step over those without a field.
    db::TabelaMemoria curta;
    curta.adicionarCampo(QStringLiteral("ID"), db::TipoCampo::Inteiro);
    curta.adicionarCampo(QStringLiteral("VALOR"), db::TipoCampo::Decimal, 15, 2);
    curta.abrir();
    grade.DefinirConjunto(&curta);
    // The new dataset has two fields, so a count above two proves that columns without a field are
    // still there for the next two calls to meet.
    EXPECT_GT(grade.QuantidadeDeColunas(), 2);
    AlinharTitulosNumericos(&grade);
    AplicarVisualGradeEh(&grade);
    // The mask drops the vertical bits, so the comparison is on horizontal alignment alone.
    EXPECT_EQ(grade.ColunaDoCampo(QStringLiteral("VALOR"))->TitleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    grade.DefinirConjunto(&itens);
    EXPECT_EQ(grade.ColunaDoCampo(QStringLiteral("QTD"))->TitleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(Grade, EspacoAlternaMarcaSN)
{
    TColunaBS* ativo = grade.ColunaDoCampo(QStringLiteral("ATIVO"));
    ativo->Checkbox = true;
    // A lower-case value equal to ValorMarcado ignoring case counts as checked.
    EXPECT_TRUE(ativo->Marcado(2));
    EXPECT_FALSE(ativo->Marcado(1));

    // Row 1 starts as "n", which is unchecked. The first Space writes "S" and the second "N", in
    // upper case: the column's own marks are stored, not the old spelling.
    Ir(1, "ATIVO");
    QTest::keyClick(&grade, Qt::Key_Space);
    EXPECT_EQ(Ativo(1), "S");
    QTest::keyClick(&grade, Qt::Key_Space);
    EXPECT_EQ(Ativo(1), "N");
    QTest::keyClick(&grade, Qt::Key_Space, Qt::ControlModifier); // with a modifier: not a toggle
    EXPECT_EQ(Ativo(1), "N");

    // Neither a read-only column nor a read-only grid toggles.
    ativo->ReadOnly = true;
    QTest::keyClick(&grade, Qt::Key_Space);
    EXPECT_EQ(Ativo(1), "N");
    ativo->ReadOnly = false;
    grade.SetReadOnly(true);
    // Called directly, without a key press, to show that the refusal is in AlternarMarca itself
    // and that it reports it by returning false.
    EXPECT_FALSE(grade.AlternarMarca(1, Coluna("ATIVO")));
    EXPECT_EQ(Ativo(1), "N");
}

TEST_F(Grade, CliqueNaMarcaAlternaESemEditor)
{
    TColunaBS* ativo = grade.ColunaDoCampo(QStringLiteral("ATIVO"));
    ativo->Checkbox = true;
    ativo->ValorMarcado = QStringLiteral("1");
    ativo->ValorDesmarcado = QStringLiteral("0");
    grade.show();
    const QRect r = grade.visualRect(grade.model()->index(0, Coluna("ATIVO")));
    QTest::mouseClick(grade.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(Ativo(0), "1"); // "S" is not "1": unchecked, so it becomes checked
    // Only the absence of an editor is checked here; the value left by the double click is not.
    QTest::mouseDClick(grade.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(EditorAberto());
}

TEST_F(Grade, MapaMostraTextoOuAPropriaChave)
{
    db::TabelaMemoria situacoes;
    situacoes.adicionarCampo(QStringLiteral("SIGLA"), db::TipoCampo::Texto, 1);
    situacoes.adicionarCampo(QStringLiteral("NOME"), db::TipoCampo::Texto, 20);
    situacoes.abrir();
    for (auto [s, n] : {std::pair{"S", "Ativo"}, std::pair{"N", "Inativo"}}) {
        situacoes.acrescentar();
        situacoes.campo(0).definir(QString::fromLatin1(s));
        situacoes.campo(1).definir(QString::fromLatin1(n));
        situacoes.gravar();
    }
    // The position is set before the column is asked about its list and compared afterwards, since
    // reading the source for the map must not move the row that other users of that dataset see.
    situacoes.irPara(1);
    TColunaBS* ativo = grade.ColunaDoCampo(QStringLiteral("ATIVO"));
    ativo->SetListaFonte(&situacoes);
    ativo->ListaChave = QStringLiteral("SIGLA");
    ativo->ListaTexto = QStringLiteral("NOME");
    ASSERT_TRUE(ativo->EhLookup());
    EXPECT_TRUE(ativo->TemMapa());
    EXPECT_EQ(situacoes.linhaAtual(), 1); // the source keeps its place
    EXPECT_EQ(ativo->TextoDe(QStringLiteral("N")), QStringLiteral("Inativo"));
    // A value missing from the map comes back unchanged in both directions: "x" stays "x" here,
    // and "Outro" stays "Outro" when looked up as a text.
    EXPECT_EQ(ativo->TextoDe(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(ativo->ChaveDe(QStringLiteral("Ativo")), QStringLiteral("S"));
    EXPECT_EQ(ativo->ChaveDe(QStringLiteral("Outro")), QStringLiteral("Outro"));
}

TEST_F(Grade, FonteDaListaLiberadaEhEsquecida)
{
    TColunaBS* ativo = grade.ColunaDoCampo(QStringLiteral("ATIVO"));
    {
        db::TabelaMemoria fonte;
        // The source is destroyed at the end of this block while the column still refers to it, so
        // the column has to drop its pointer by itself.
        ativo->SetListaFonte(&fonte);
    }
    EXPECT_EQ(ativo->ListaFonte(), nullptr);
    EXPECT_FALSE(ativo->EhLookup());
}

struct CasoVazio {
    bool somenteLeitura;
    bool botao;
    const char* textoVazio;
    // Text the grid must show for the three settings above, in UTF-8.
    const char* esperado;
};

TEST_F(Grade, TextosDaGradeVazia)
{
    // The cases fix the precedence: a text of the grid's own wins, then read-only, then the
    // button. With read-only and the button both on and no own text, the answer is "Nenhum
    // registro encontrado", with no hint about inserting.
    const CasoVazio casos[] = {
        {false, true, "", "Nenhum item: clique no + ou pressione Insert"},
        {false, false, "", "Nenhum item: pressione Insert para incluir"},
        {true, true, "", "Nenhum registro encontrado"},
        {true, true, "Sem itens na venda", "Sem itens na venda"},
        {false, true, "Sem itens na venda", "Sem itens na venda"},
    };
    itens.esvaziar();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        // Each pass sets all three properties, so no case inherits a setting from the one before.
        grade.SetReadOnly(c.somenteLeitura);
        grade.SetBotaoIncluir(c.botao);
        grade.SetTextoVazio(QString::fromUtf8(c.textoVazio));
        EXPECT_EQ(grade.TextoDoVazio(), QString::fromUtf8(c.esperado));
    }
}

TEST_F(Grade, MaisNoCantoIncluiSalvoSomenteLeitura)
{
    grade.show();
    QWidget* canto = nullptr;
    // The corner button is found by its place: a visible direct child at the inner corner of the
    // frame that is neither the viewport nor a header.
    for (QWidget* w : grade.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->geometry().topLeft() == QPoint(grade.frameWidth(), grade.frameWidth()) && w->isVisible() &&
            w != grade.viewport() && !qobject_cast<QHeaderView*>(w))
            canto = w;
    ASSERT_NE(canto, nullptr);

    ASSERT_TRUE(grade.MostraBotaoIncluir());
    QTest::mouseClick(canto, Qt::LeftButton, {}, canto->rect().center());
    EXPECT_EQ(itens.quantidade(), 4);
    EXPECT_EQ(itens.linhaAtual(), 3);
    EXPECT_TRUE(EditorAberto()); // on the first editable column
    // Drops the row just added, so the table is back to three and the count below can show that
    // neither the click nor Insert added one.
    itens.cancelar();

    grade.SetReadOnly(true);
    EXPECT_FALSE(grade.MostraBotaoIncluir());
    QTest::mouseClick(canto, Qt::LeftButton, {}, canto->rect().center());
    QTest::keyClick(&grade, Qt::Key_Insert);
    EXPECT_EQ(itens.quantidade(), 3);

    grade.SetReadOnly(false);
    // The grid is writable again at this point, so the refusal can come only from the dataset.
    itens.definirSomenteLeitura(true); // a dataset that cannot be modified
    EXPECT_FALSE(grade.PodeIncluir());
}

TEST_F(Grade, EnterComoTabSoQuandoLigado)
{
    // Without edit triggers Return cannot open an editor, so the test sees nothing but the
    // movement of the current cell.
    grade.setEditTriggers(QAbstractItemView::NoEditTriggers);
    Ir(0, "CODIGO");
    QTest::keyClick(&grade, Qt::Key_Return);
    EXPECT_EQ(grade.currentIndex().column(), Coluna("CODIGO"));
    grade.SetEnterComoTab(true);
    QTest::keyClick(&grade, Qt::Key_Return);
    EXPECT_EQ(grade.currentIndex().column(), Coluna("CODIGO") + 1);
    EXPECT_EQ(grade.currentIndex().row(), 0);
}

TEST_F(Grade, LinhaDaGradeSegueODataset)
{
    // The link is tested both ways: first the dataset moves and the grid follows, then the grid's
    // current cell moves and the dataset follows.
    itens.irPara(2);
    EXPECT_EQ(grade.currentIndex().row(), 2);
    Ir(1, "DESCRICAO");
    EXPECT_EQ(itens.linhaAtual(), 1);
}

TEST_F(Grade, TitulosEmDoisNiveis)
{
    // Zero means that no title has two levels. A "|" in a caption splits it into a group and a
    // title below it, which needs two lines of the header's font plus 8 pixels.
    EXPECT_EQ(grade.AlturaDosTitulos(), 0);
    grade.ColunaDoCampo(QStringLiteral("QTD"))->TitleCaption = QStringLiteral("Venda|Qtd");
    grade.ColunaDoCampo(QStringLiteral("VALOR"))->TitleCaption = QStringLiteral("Venda|Valor");
    const int h = grade.AlturaDosTitulos();
    EXPECT_EQ(h, 2 * QFontMetrics(grade.horizontalHeader()->font()).height() + 8);
    grade.setColumnHidden(Coluna("QTD"), true);
    grade.setColumnHidden(Coluna("VALOR"), true);
    EXPECT_EQ(grade.AlturaDosTitulos(), 0); // only showing columns count
}

TEST_F(Grade, TitulosNumericosAlinhados)
{
    // Nothing here calls AlinharTitulosNumericos: reopening the table must be enough for the
    // titles to be aligned. Money goes right, the quantity is centred and text stays left.
    itens.fechar();
    itens.abrir(); // the link becomes active again
    EXPECT_EQ(grade.ColunaDoCampo(QStringLiteral("VALOR"))->TitleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(grade.ColunaDoCampo(QStringLiteral("QTD"))->TitleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(grade.ColunaDoCampo(QStringLiteral("DESCRICAO"))->TitleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(Grade, ListaVivaSegueODigitadoEEscolheComEnter)
{
    db::TabelaMemoria produtos;
    produtos.adicionarCampo(QStringLiteral("ID"), db::TipoCampo::Inteiro);
    produtos.adicionarCampo(QStringLiteral("NOME"), db::TipoCampo::Texto, 30);
    produtos.abrir();
    int id = 0;
    for (const char* nome : {"Arroz", "Feijão carioca", "Feijão preto", "Farinha"}) {
        produtos.acrescentar();
        // Ids run from 1 in list order, so "Feijão carioca" is 2 and "Feijão preto" is 3.
        produtos.campo(0).definir(++id);
        produtos.campo(1).definir(QString::fromUtf8(nome));
        produtos.gravar();
    }
    TColunaBS* descricao = grade.ColunaDoCampo(QStringLiteral("DESCRICAO"));
    descricao->ListaViva = true;
    descricao->SetListaFonte(&produtos);
    descricao->ListaChave = QStringLiteral("ID");
    descricao->ListaTexto = QStringLiteral("NOME");
    descricao->ListaLargura = 300;
    ASSERT_TRUE(descricao->EhListaViva());
    QSignalSpy escolha(descricao, &TColunaBS::OnEscolha);

    grade.show();
    Ir(0, "DESCRICAO");
    grade.edit(grade.currentIndex());
    auto* editor = grade.viewport()->findChild<TEditorGradeBS*>();
    ASSERT_NE(editor, nullptr);
    // The editor opens with the cell's "Arroz"; it is emptied so that the search text is just what
    // is typed next.
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("FEIJ"));
    ASSERT_TRUE(editor->ListaAberta());
    // "FEIJ" matches without regard to case, and the first of the two matches, id 2, becomes the
    // choice.
    EXPECT_EQ(editor->ChaveEscolhida(), "2");
    EXPECT_GE(editor->Lista()->width(), 300);
    QTest::keyClicks(editor, QStringLiteral("xyz")); // nothing starts so: the list stays put
    EXPECT_EQ(editor->ChaveEscolhida(), "2");
    // Down moves from id 2 to id 3, and Return then chooses it, closing the list and emitting
    // OnEscolha once.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->ListaAberta());
    EXPECT_EQ(escolha.count(), 1);
    EXPECT_EQ(editor->text(), QString::fromUtf8("Feijão preto"));
    // The field receives the product's name, not its key, although ListaChave is the ID.
    EXPECT_EQ(itens.campo(QStringLiteral("DESCRICAO")).comoTexto(), QString::fromUtf8("Feijão preto"));
    EXPECT_EQ(grade.currentIndex().row(), 0); // Enter stayed with the list

    // Esc closes the list without choosing.
    QTest::keyClicks(editor, QStringLiteral("a"));
    ASSERT_TRUE(editor->ListaAberta());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->ListaAberta());
    EXPECT_EQ(escolha.count(), 1);
}

} // namespace
} // namespace kalvo::teste
