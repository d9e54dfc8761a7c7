// The sale record's rules without a database: totals, money texts, the kind of a new sale and
// the statements of the open-sale search and of the load.

#include "sale/uVendaKalvo.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// Lets the tables use a decimal point: it is turned into the comma that Currency::FromString is
// given elsewhere too.
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}
} // namespace

// Total is gross less discounts plus surcharge, and the percentage is the discount over the gross,
// rounded to two places. First case: 15 - 1 + 2 = 16 and 1 / 15 = 6.67%. The surcharge does not
// enter the subtotal or the percentage.
TEST(TotaisDaVenda, DescontoDaVendaEhASomaDosItens)
{
    struct Caso {
        const char *bruta, *descontos, *acrescimo, *subtotal, *desconto, *total, *percentual;
    };
    const Caso casos[] = {
        {"15.00", "1.00", "2.00", "15.00", "1.00", "16.00", "6.67"}, // 10 - 1 and 5, surcharge 2
        {"0", "0", "0", "0", "0", "0", "0"},                          // no items
        {"0", "0", "3.00", "0", "0", "3.00", "0"},                    // no division by an empty subtotal
        {"3.00", "1.00", "0", "3.00", "1.00", "2.00", "33.33"},
        {"50.00", "0", "2.00", "50.00", "0", "52.00", "0"},           // the surcharge once, spread or not
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bruta);
        const auto t = TotaisDaVenda(M(c.bruta), M(c.descontos), M(c.acrescimo));
        EXPECT_EQ(t.Subtotal, M(c.subtotal));
        EXPECT_EQ(t.Desconto, M(c.desconto));
        EXPECT_EQ(t.Total, M(c.total));
        EXPECT_EQ(t.Percentual, M(c.percentual));
    }
}

// When both marks appear, the last one is the decimal mark, so "1.234,56" and "1,234.56" are
// equal. A single dot is decimal, but a repeated one groups thousands, as in "1.234.567". Blanks
// are dropped even inside the number, and empty or unreadable text gives zero instead of an error.
TEST(TextoParaValor, VirgulaOuPontoComMilhares)
{
    const struct {
        const char* texto;
        const char* valor;
    } casos[] = {
        {"1.234,56", "1234.56"}, {"1,234.56", "1234.56"}, {"1234,56", "1234.56"}, {"1234.56", "1234.56"},
        {"1.234.567", "1234567"}, {"  12,5 ", "12.5"},   {"", "0"},              {"   ", "0"},
        {"abc", "0"},             {"0,00", "0"},         {"-3,10", "-3.10"},     {"1 234,56", "1234.56"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoParaValor(QString::fromLatin1(c.texto)), M(c.valor));
    }
}

// The terminal matters only on the counter page, where a cash register opens a "V" and another
// terminal a "P". Tables and delivery keep "R" and "D" on both.
TEST(VendaNova, TipoPelaPaginaEPeloTerminal)
{
    const struct {
        TPaginaVenda pagina;
        bool caixa;
        const char* tipo;
    } casos[] = {
        {TPaginaVenda::Caixa, true, "V"},    {TPaginaVenda::Caixa, false, "P"},   {TPaginaVenda::Mesas, true, "R"},
        {TPaginaVenda::Mesas, false, "R"},   {TPaginaVenda::Delivery, true, "D"}, {TPaginaVenda::Delivery, false, "D"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TipoDaVendaNova(c.pagina, c.caixa), QString::fromLatin1(c.tipo));
}

// The filters are recognised by their parameter names. The colon matters in the search: a plain
// column such as FK_MESA does not match ":MESA".
TEST(VendaAberta, FiltrosDaBuscaPorPagina)
{
    const struct {
        TPaginaVenda pagina;
        bool caixa, mesa;
        bool filtraCaixa, filtraUsuario, filtraMesa;
    } casos[] = {
        {TPaginaVenda::Caixa, true, false, true, false, false},
        {TPaginaVenda::Caixa, false, false, true, true, false},   // pre-sale: the user's own
        {TPaginaVenda::Delivery, true, false, true, false, false},
        {TPaginaVenda::Mesas, true, true, false, false, true},    // any cash register
        {TPaginaVenda::Mesas, false, false, false, false, false},
    };
    // The last case, tables with no table given, leaves just the open state as a filter, so the
    // search is not tied to a register, user or table.
    for (const auto& c : casos) {
        const QString sql = SqlUltimaVendaAberta(c.pagina, c.caixa, c.mesa);
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(sql.contains(QStringLiteral(":ACAIXA")), c.filtraCaixa);
        EXPECT_EQ(sql.contains(QStringLiteral(":USU")), c.filtraUsuario);
        EXPECT_EQ(sql.contains(QStringLiteral(":MESA")), c.filtraMesa);
        // Expected on every page, whatever the other filters are.
        EXPECT_TRUE(sql.contains(QStringLiteral("SITUACAO = 'X'")));
    }
}

TEST(VendaAberta, CargaEscolhidaPeloModoACadaVez)
{
    // A mixed terminal: the restaurant load after a counter load has no cash-register filter.
    EXPECT_TRUE(SqlDaVenda(kModoKalvo).contains(QStringLiteral(":ACAIXA")));
    // Sits between two loads that do have the filter, so a statement kept from an earlier call
    // would fail here or in the delivery check that follows.
    EXPECT_FALSE(SqlDaVenda(kModoRestaurante).contains(QStringLiteral(":ACAIXA")));
    EXPECT_TRUE(SqlDaVenda(kModoDelivery).contains(QStringLiteral(":ACAIXA")));
}
