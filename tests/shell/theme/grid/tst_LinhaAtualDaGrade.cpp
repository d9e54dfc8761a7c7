// The grid's current cell follows the dataset's row on a shown column: after the dataset opens
// again, when the column holding it is hidden, and with titles of the grid's own.
#include "ApoioGrade.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/grid/uGradeBS.h"
#include <QApplication>
#include <QHeaderView>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

struct LinhaAtual : ::testing::Test {
    db::TabelaMemoria itens;
    TGradeBS grade;
    void SetUp() override
    {
        teste::MontarItens(itens, {{1, "ARROZ", "S", 1, 10}, {2, "FEIJAO", "S", 2, 8}, {3, "SAL", "N", 1, 2}});
        itens.irPara(1);
        grade.DefinirConjunto(&itens);
        grade.resize(500, 200);
        grade.show();
        QApplication::processEvents();
    }
    QHeaderView* h() { return grade.horizontalHeader(); }
    int Coluna(const char* campo) { return grade.ModeloDosDados()->colunaDoCampo(QLatin1String(campo)); }
};

} // namespace

TEST_F(LinhaAtual, ReaberturaVoltaALinhaDoConjunto)
{
    ASSERT_EQ(grade.currentIndex().row(), 1);
    itens.irPara(2);
    grade.DefinirConjunto(&itens); // the model is reset over the same rows
    QApplication::processEvents();
    EXPECT_EQ(grade.currentIndex().row(), 2);
    EXPECT_EQ(grade.currentIndex().column(), 0);
}

TEST_F(LinhaAtual, ColunaOcultaPassaACelulaParaAPrimeiraMostrada)
{
    struct Caso {
        const char* nome;
        std::vector<const char*> ocultas; // hidden in this order
        const char* atual;                // the column holding the current cell at the start
        const char* esperada;
    };
    const Caso casos[] = {
        {"a primeira", {"CODIGO"}, "CODIGO", "DESCRICAO"},
        {"outra que nao a atual", {"ATIVO"}, "CODIGO", "CODIGO"},
        {"do meio", {"QTD"}, "QTD", "CODIGO"},
        {"duas seguidas", {"CODIGO", "DESCRICAO"}, "CODIGO", "ATIVO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (int i = 0; i < h()->count(); ++i)
            h()->setSectionHidden(i, false);
        grade.setCurrentIndex(grade.model()->index(1, Coluna(c.atual)));
        for (const char* o : c.ocultas)
            h()->setSectionHidden(Coluna(o), true);
        EXPECT_EQ(grade.currentIndex().row(), 1);
        EXPECT_EQ(grade.currentIndex().column(), Coluna(c.esperada));
        EXPECT_EQ(itens.linhaAtual(), 1);
    }
}

TEST_F(LinhaAtual, CabecalhoNovoTambemESeguido)
{
    grade.setHorizontalHeader(new QHeaderView(Qt::Horizontal, &grade));
    grade.setCurrentIndex(grade.model()->index(2, 0));
    h()->setSectionHidden(0, true);
    EXPECT_EQ(grade.currentIndex().row(), 2);
    EXPECT_EQ(grade.currentIndex().column(), Coluna("DESCRICAO"));
    // A reset brings every section back; hiding the first again moves the row's cell off it.
    itens.irPara(0);
    grade.DefinirConjunto(&itens);
    QApplication::processEvents();
    ASSERT_EQ(grade.currentIndex().row(), 0);
    h()->setSectionHidden(0, true);
    EXPECT_EQ(grade.currentIndex().row(), 0);
    EXPECT_FALSE(h()->isSectionHidden(grade.currentIndex().column()));
}
