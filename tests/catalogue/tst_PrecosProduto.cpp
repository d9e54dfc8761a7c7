/*
 * Checks how a product's purchase price, cost, margin and sale price are derived from one another.
 * The bare formulas come first, then the recalculation when a price field is left, then the
 * reconciliation done at saving, with its log line, and last the test of whether a field changed.
 * The row tests share one path: build a row with the values read, put it in edit or insert mode,
 * type values, run the rule and compare the columns. That order matters, because typed values are
 * judged against those the row held when editing began.
 */
#include "catalogue/rules/uPrecosProduto.h"
#include "platform/db/TabelaMemoria.h"

#include "log/uLogOperacao.h"

#include <QFile>
#include <gtest/gtest.h>

#include "PastaDoProgramaDeTeste.h"

#include "LinhaDeProduto.h"

using namespace kalvo;
using teste::Valores;

namespace {

// Takes the decimal comma, as in "16,5".
Currency M(const char* pt) { return Currency::FromString(QString::fromLatin1(pt)); }
// A column that a case leaves out compares equal to M("0"), which is why many expected values
// below are simply "0".
Currency V(const db::ConjuntoDados& p, const char* nome) { return p.campo(QLatin1String(nome)).comoMoeda(); }

// Results are rounded to cents with halves going away from zero: 0,67 + 50% is 1,005 and gives
// 1,01. The margin is taken over the cost, (15 - 11) / 11 = 36,36%, and never goes below 0, while
// the cost percentage may be negative: 9,5 against 10 gives -5. A zero cost or purchase price
// gives 0 instead of a division by zero.
TEST(FormulasDePreco, DuasCasasMeioLongeDoZero)
{
    // The formulas run while this table is being built, before any SCOPED_TRACE, so an exception
    // thrown by one of them is not tied to a case name.
    struct {
        const char* nome;
        Currency resultado, esperado;
    } const casos[] = {
        {"custo 10 + 10%", CalcularCusto(M("10"), M("10")), M("11")},
        {"venda 11 + 50%", CalcularPrecoVenda(M("11"), M("50")), M("16,5")},
        // 1,005 exactly: a binary double would round it down to 1,00
        {"venda 1 + 0,5%", CalcularPrecoVenda(M("1"), M("0,5")), M("1,01")},
        {"custo 0,67 + 50%", CalcularCusto(M("0,67"), M("50")), M("1,01")},
        {"margem 11 -> 15", CalcularMargem(M("11"), M("15")), M("36,36")},
        {"margem negativa vira 0", CalcularMargem(M("11"), M("9")), M("0")},
        {"margem sem custo", CalcularMargem(M("0"), M("9")), M("0")},
        {"% custos 10 -> 11", CalcularPercCustos(M("10"), M("11")), M("10")},
        {"% custos sem compra", CalcularPercCustos(M("0"), M("11")), M("0")},
        {"% custos abaixo da compra", CalcularPercCustos(M("10"), M("9,5")), M("-5")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Four decimals are printed so that a result left unrounded can be told from its value in
        // cents.
        EXPECT_EQ(c.resultado, c.esperado) << c.resultado.ToString(4).toStdString();
    }
}

// A product row being edited, read with the values given.
std::unique_ptr<db::TabelaMemoria> EmEdicao(const Valores& lidos)
{
    auto p = teste::LinhaDeProduto(lidos);
    p->editar();
    return p;
}

// Only stores the value. The recalculation is a separate call, so a test decides which rule runs
// after the typing.
void Digitar(db::ConjuntoDados& p, const char* nome, const char* valor)
{
    p.campo(QLatin1String(nome)).definirMoeda(M(valor));
}

// The chain runs from purchase to cost to sale price. Leaving the purchase at 10 with 10% costs
// and 50% margin gives cost 11 and sale 16,5. Typing a cost of 12 works both ways: the percentage
// becomes 20 and the sale price 18. A typed sale price leaves the cost alone and moves the margin
// instead, 22 over 11 being 100%.
TEST(SaidaDosCamposDePreco, RecalculaOsElosSeguintes)
{
    struct Caso {
        const char* nome;
        Valores lidos;
        const char* campo;
        const char* digitado;
        TCampoPreco saida;
        // Expected columns after the exit, in the order they are checked below. With a purchase
        // price of zero or none, cost and percentage no longer drive each other, so these hold
        // what was read or typed.
        const char *custo2, *venda, *margem, *perc, *anterior;
    } const casos[] = {
        {"compra com custos e lucro", {{"PERC_CUSTO", 10}, {"MARGEM", 50}}, "PR_CUSTO", "10", TCampoPreco::Compra,
         "11", "16,5", "50", "10", "10"},
        {"% custos", {{"PR_CUSTO", 10}, {"MARGEM", 50}}, "PERC_CUSTO", "10", TCampoPreco::PercCustos, "11", "16,5",
         "50", "10", "0"},
        {"custo digitado", {{"PR_CUSTO", 10}, {"MARGEM", 50}}, "PR_CUSTO2", "12", TCampoPreco::Custo, "12", "18", "50",
         "20", "0"},
        {"lucro", {{"PR_CUSTO2", 11}}, "MARGEM", "50", TCampoPreco::Lucro, "11", "16,5", "50", "0", "0"},
        {"venda dá a margem", {{"PR_CUSTO2", 11}}, "PR_VENDA", "15", TCampoPreco::Venda, "11", "15", "36,36", "0", "0"},
        {"venda abaixo do custo", {{"PR_CUSTO2", 11}}, "PR_VENDA", "9", TCampoPreco::Venda, "11", "9", "0", "0", "0"},
        {"atacado também refaz a margem", {{"PR_CUSTO2", 11}, {"PR_VENDA", 22}}, "QTD_ATACADO", "6",
         TCampoPreco::QtdAtacado, "11", "22", "100", "0", "0"},
        // without a purchase price only the margin link still works
        {"compra 0", {{"PR_CUSTO2", 7}, {"MARGEM", 50}, {"PR_VENDA", 1}}, "PR_CUSTO", "0", TCampoPreco::Compra, "7",
         "1", "50", "0", "0"},
        {"% custos sem compra", {{"PR_CUSTO2", 7}, {"PR_VENDA", 1}}, "PERC_CUSTO", "10", TCampoPreco::PercCustos, "7",
         "1", "0", "10", "0"},
        {"custo sem compra", {{"PR_CUSTO2", 7}, {"PR_VENDA", 1}}, "PR_CUSTO2", "8", TCampoPreco::Custo, "8", "1", "0",
         "0", "0"},
        {"lucro sem compra", {{"PR_CUSTO2", 10}}, "MARGEM", "30", TCampoPreco::Lucro, "10", "13", "30", "0", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto p = EmEdicao(c.lidos);
        Digitar(*p, c.campo, c.digitado);
        // The value must be in the row before this call, since the rule recalculates from what the
        // field holds now.
        AoSairDoCampoDePreco(*p, c.saida);
        EXPECT_EQ(V(*p, "PR_CUSTO2"), M(c.custo2));
        EXPECT_EQ(V(*p, "PR_VENDA"), M(c.venda));
        EXPECT_EQ(V(*p, "MARGEM"), M(c.margem));
        EXPECT_EQ(V(*p, "PERC_CUSTO"), M(c.perc));
        EXPECT_EQ(V(*p, "PR_CUSTO_ANTERIOR"), M(c.anterior));
    }
}

// At saving, a typed cost that differs from the computed one wins and the percentage follows it:
// 12 against 10 + 10% = 11 gives 20%. A cost that was not typed, or was typed as zero, is computed
// again. The sale price is filled from the margin only when it is empty: 10 + 30% is 13, while an
// existing 20 stays.
TEST(ReconciliacaoAoGravar, CustoDigitadoOuCalculado)
{
    struct Caso {
        const char* nome;
        Valores lidos;
        // Typed in this order after editing begins. An empty list means the row is saved
        // untouched.
        std::vector<std::pair<const char*, const char*>> digitados;
        bool novo;
        const char *custo2, *perc, *venda;
    } const casos[] = {
        {"custo digitado longe do calculado", {{"PR_CUSTO", 10}, {"PERC_CUSTO", 10}, {"PR_CUSTO2", 11}, {"PR_VENDA", 20}},
         {{"PR_CUSTO2", "12"}}, false, "12", "20", "20"},
        // the cost column keeps cents: 11,004 is 11,00, the computed cost
        {"custo dentro de 0,004 fica", {{"PR_CUSTO", 10}, {"PERC_CUSTO", 10}, {"PR_CUSTO2", 11}, {"PR_VENDA", 20}},
         {{"PR_CUSTO2", "11,004"}}, false, "11", "10", "20"},
        // the cost field still shows the old cost: the purchase wins
        {"só a compra mudou", {{"PR_CUSTO", 10}, {"PERC_CUSTO", 10}, {"PR_CUSTO2", 11}, {"PR_VENDA", 20}},
         {{"PR_CUSTO", "20"}}, false, "22", "10", "20"},
        {"custo zerado", {{"PR_CUSTO", 10}, {"PERC_CUSTO", 10}, {"PR_VENDA", 20}}, {{"PR_CUSTO2", "0"}}, false, "11",
         "10", "20"},
        {"preço vazio com margem", {{"PR_CUSTO", 10}, {"PR_CUSTO2", 10}, {"MARGEM", 30}}, {}, false, "10", "0", "13"},
        {"sem compra: só o preço", {{"PR_CUSTO2", 10}, {"MARGEM", 30}, {"PERC_CUSTO", 5}}, {{"PR_CUSTO2", "10"}}, false,
         "10", "5", "13"},
        // a new row has nothing changed "since editing began": the typed cost stays
        {"produto novo com custo digitado", {}, {{"PR_CUSTO", "10"}, {"PERC_CUSTO", "10"}, {"PR_CUSTO2", "12"}}, true,
         "12", "20", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto p = teste::LinhaDeProduto(c.lidos);
        // The mode must be set before anything is typed: an edited row has earlier values to
        // compare with, an appended one has none.
        if (c.novo)
            p->acrescentar();
        else
            p->editar();
        for (const auto& [campo, valor] : c.digitados)
            Digitar(*p, campo, valor);
        ReconciliarPrecosAoGravar(*p);
        EXPECT_EQ(V(*p, "PR_CUSTO2"), M(c.custo2));
        EXPECT_EQ(V(*p, "PERC_CUSTO"), M(c.perc));
        EXPECT_EQ(V(*p, "PR_VENDA"), M(c.venda));
    }
}

class LogDaReconciliacao : public teste::PastaDoProgramaDeTeste {};

// The cost of 12 differs from the computed 11, so it is kept and leaves a line in the log. The
// line carries the percentage after reconciliation, 20, not the 10 that was read, and writes
// amounts with a decimal point, unlike the commas used by M.
TEST_F(LogDaReconciliacao, CustoMantidoDeixaLinhaNoLog)
{
    auto p = teste::LinhaDeProduto({{"CODIGO", 7}, {"PR_CUSTO", 10}, {"PERC_CUSTO", 10}, {"PR_CUSTO2", 11}});
    p->editar();
    Digitar(*p, "PR_CUSTO2", "12");
    ReconciliarPrecosAoGravar(*p);
    const QByteArray log = Ler(ArquivoDoLog(QStringLiteral("Produtos")));
    EXPECT_TRUE(log.contains("custo da tela mantido no gravar")) << log.toStdString();
    EXPECT_TRUE(log.contains("produto 7 | compra 10.00 | custo 12.00 | % custos 20.00")) << log.toStdString();
}

// The comparison is made on the value, not on whether the field was assigned. It is finer than
// cents, since 10 to 10,0001 counts as a change, and clearing a field that was read as 10 counts
// too.
TEST(ReconciliacaoAoGravar, CampoMudouSobreOValorLido)
{
    auto p = teste::LinhaDeProduto({{"PR_CUSTO", 10}});
    p->editar();
    db::Campo& compra = p->campo(QStringLiteral("PR_CUSTO"));
    db::Campo& perc = p->campo(QStringLiteral("PERC_CUSTO")); // read as null
    EXPECT_FALSE(CampoMudou(compra));
    EXPECT_FALSE(CampoMudou(perc));
    perc.definirMoeda(Currency());
    EXPECT_FALSE(CampoMudou(perc)); // null to 0 is no change
    perc.definirMoeda(M("1"));
    EXPECT_TRUE(CampoMudou(perc));
    compra.definirMoeda(M("10,0001"));
    EXPECT_TRUE(CampoMudou(compra));
    compra.limpar();
    EXPECT_TRUE(CampoMudou(compra));
}

} // namespace
