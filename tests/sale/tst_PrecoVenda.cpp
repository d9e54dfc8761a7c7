// The price rules without a database: tables, the promotion window and the wholesale band.

#include "sale/uPrecoVenda.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// Takes amounts with a decimal comma, as in "8,07", so the tables can hold exact money instead of
// doubles.
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s));
}
} // namespace

TEST(PrecoDaTabela, PercentualEListaDeProdutos)
{
    struct Caso {
        const char* nome;
        const char* modo;
        double acrescimo;
        bool temItem;
        const char* valor;
        double fator;
        const char* lista;
        bool encontrado;
        const char* preco;
    };
    // Mode P applies the percentage to the list price: 10,00 plus 12,5 % is 11,25. Mode L needs an
    // item and ignores the percentage; its fixed value beats the factor, so 7,35 stands although
    // 0.5 is also set, and 9,99 × 0,9 = 8,991 becomes 8,99. A result of zero or less counts as not
    // found with price 0, which leaves the product's own rules in charge.
    const Caso casos[] = {
        {"+12,5 %", "P", 12.5, false, "0", 0, "10,00", true, "11,25"},
        {"-5 % arredonda longe do zero", "P", -5, false, "0", 0, "8,49", true, "8,07"}, // 8,0655
        {"-100 % zeraria", "P", -100, false, "0", 0, "10,00", false, "0"},
        {"-150 % ficaria negativo", "P", -150, false, "0", 0, "10,00", false, "0"},
        {"0 % deixa as regras do produto", "P", 0, false, "0", 0, "10,00", false, "0"},
        {"percentual sem preco de lista", "P", 10, false, "0", 0, "0", false, "0"},
        {"modo minusculo", "p", 10, false, "0", 0, "10,00", true, "11,00"},
        {"valor fixo", "L", 0, true, "7,35", 0.5, "10,00", true, "7,35"},
        {"fator 0,9 em 9,99", "L", 0, true, "0", 0.9, "9,99", true, "8,99"},
        {"fator sem lista", "L", 0, true, "0", 0.9, "0", false, "0"},
        {"produto fora da lista", "L", 50, false, "0", 0, "10,00", false, "0"},
        {"item sem valor nem fator", "L", 0, true, "0", 0, "10,00", false, "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TRegraDaTabela regra{QString::fromLatin1(c.modo), c.acrescimo};
        const TItemDaTabela item{M(c.valor), c.fator};
        // The null pointer is how a product missing from the table's list is passed.
        const auto r = PrecoDaRegra(regra, c.temItem ? &item : nullptr, M(c.lista));
        EXPECT_EQ(r.Encontrado, c.encontrado);
        EXPECT_EQ(r.Preco, M(c.preco));
    }
}

// Both the last day of the promotion and the threshold of 10 units are inclusive. A missing start
// leaves the window open at that side, but a missing end means no promotion at all. While one
// runs, ten units without a promotional wholesale price pay 7,50 and not the ordinary wholesale
// 8,00, and a promotion with just a wholesale price changes nothing below the band.
TEST(PrecoDeVendaVigente, PromocaoAtacadoELista)
{
    const QDate dia31(2026, 3, 31);
    const QDate dia1(2026, 4, 1);
    struct Caso {
        const char* nome;
        const char* promoVarejo;
        const char* promoAtacado;
        QDate inicio;
        QDate fim;
        double quantidade;
        QDate hoje;
        const char* preco;
    };
    // list 10,00, wholesale 8,00 from 10 units
    const Caso casos[] = {
        {"abaixo da faixa", "0", "0", {}, {}, 9.999, dia31, "10,00"},
        {"na faixa", "0", "0", {}, {}, 10, dia31, "8,00"},
        {"ultimo dia da promocao", "7,50", "0", QDate(2026, 3, 1), dia31, 1, dia31, "7,50"},
        {"dia seguinte ao fim", "7,50", "0", QDate(2026, 3, 1), dia31, 1, dia1, "10,00"},
        {"dia seguinte, na faixa", "7,50", "0", QDate(2026, 3, 1), dia31, 10, dia1, "8,00"},
        {"antes do inicio", "7,50", "0", dia1, QDate(2026, 4, 30), 1, dia31, "10,00"},
        {"sem inicio vale desde sempre", "7,50", "0", {}, dia31, 1, dia31, "7,50"},
        {"sem fim nunca vale", "7,50", "6,00", QDate(2026, 1, 1), {}, 10, dia31, "8,00"},
        {"promocao sem atacado promocional paga o varejo promocional", "7,50", "0", {}, dia31, 10, dia31, "7,50"},
        {"atacado promocional na faixa", "7,50", "6,00", {}, dia31, 10, dia31, "6,00"},
        {"atacado promocional abaixo da faixa", "7,50", "6,00", {}, dia31, 9, dia31, "7,50"},
        {"promocao so de atacado", "0", "6,00", {}, dia31, 9, dia31, "10,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The initialiser follows the member order: list, wholesale, threshold, promotional
        // retail, promotional wholesale, start, end. Swapping two amounts would still compile.
        const TRegrasDoProduto p{M("10,00"), M("8,00"), 10, M(c.promoVarejo), M(c.promoAtacado), c.inicio, c.fim};
        EXPECT_EQ(PrecoDeVendaVigente(p, c.quantidade, c.hoje), M(c.preco));
    }
}

TEST(PrecoDeVendaVigente, FaixaDesligadaESemArredondar)
{
    const QDate hoje(2026, 5, 5);
    // a threshold of 0 or a wholesale price of 0 is no band
    EXPECT_EQ(PrecoDeVendaVigente({M("10,00"), M("8,00"), 0, {}, {}, {}, {}}, 50, hoje), M("10,00"));
    EXPECT_EQ(PrecoDeVendaVigente({M("10,00"), M("0"), 10, {}, {}, {}, {}}, 50, hoje), M("10,00"));
    // The price comes back with its four decimals. Rounding it to cents here would change the
    // total of larger quantities.
    EXPECT_EQ(PrecoDeVendaVigente({M("10,1234"), {}, 0, {}, {}, {}, {}}, 1, hoje), M("10,1234"));
}

TEST(PrecoDeVendaVigente, ProdutoDeBalancaNaoTemAtacado)
{
    const QDate hoje(2026, 5, 5);
    // The threshold of 1 puts five units well inside the band, so only the scale prefix can stop
    // the wholesale prices. With it both are dropped and the list price 39,90 applies; a blank
    // prefix counts as none and gives the promotional 25,00.
    const TRegrasDoProduto p{M("39,90"), M("30,00"), 1, {}, M("25,00"), {}, QDate(2026, 5, 31)};
    EXPECT_EQ(PrecoDeVendaVigente(SemAtacadoSeDeBalanca(p, QStringLiteral("201234")), 5, hoje), M("39,90"));
    EXPECT_EQ(PrecoDeVendaVigente(SemAtacadoSeDeBalanca(p, QStringLiteral("  ")), 5, hoje), M("25,00"));
}

TEST(CampoDoPreco, TravaModoRapidoEAjuste)
{
    struct Caso {
        const char* caixaRapido;
        const char* bloquear;
        const char* variavel; // "": no current product
        bool comProduto;
        bool travado;
        bool rapido;
        bool campoSomenteLeitura;
    };
    // A variable price, "S" in the third column, switches off both the lock and the quick mode.
    // The field is read-only when the price is locked, or when quick mode is on and no product has
    // been found yet. In "S", "N", "N" it is therefore read-only before a product is found and
    // open for typing afterwards.
    const Caso casos[] = {
        {"N", "S", "N", true, true, false, true},
        {"N", "S", "S", true, false, false, false}, // a variable price is typed
        {"N", "S", "", false, true, false, true},   // no product counts as not variable
        {"N", "N", "N", true, false, false, false},
        {"S", "N", "N", false, false, true, true},  // quick cash: no price to type
        {"S", "N", "S", false, false, false, false},
        {"S", "N", "N", true, false, true, false},  // a product found: the lock flag decides
        {"S", "S", "N", true, true, true, true},
        {"S", "S", "S", true, false, false, false},
        {"", "", "", false, false, false, false},
    };
    for (const auto& c : casos) {
        // These cases have no name, so the trace prints the flags that identify the failing row.
        SCOPED_TRACE(testing::Message() << c.caixaRapido << '|' << c.bloquear << '|' << c.variavel << '|'
                                        << c.comProduto);
        const QString rapido = QString::fromLatin1(c.caixaRapido);
        const QString bloquear = QString::fromLatin1(c.bloquear);
        const QString variavel = QString::fromLatin1(c.variavel);
        EXPECT_EQ(TravarPreco(bloquear, variavel), c.travado);
        EXPECT_EQ(ModoCaixaRapido(rapido, variavel), c.rapido);
        EXPECT_EQ(CampoDoPrecoSomenteLeitura(rapido, bloquear, variavel, c.comProduto), c.campoSomenteLeitura);
    }
}
