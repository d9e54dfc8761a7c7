// The rules of a line already in the sale, and what the discount and price dialogs compute.

#include "sale/uRegrasDoItem.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kalvo;

namespace {

// The literals hold accented text in UTF-8, so they are decoded as such before being compared with
// the messages of the code under test.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Amounts in the tables are written with a decimal comma, as in "9,50", and become exact Currency
// values, so the comparisons need no tolerance.
Currency M(const char* s)
{
    return Currency::FromString(T(s));
}

} // namespace

TEST(RegrasDoItem, DescontoSeguePelaQuantidade)
{
    // qtd is the quantity before the change and nova the one after it.
    struct Caso { const char* desconto; double qtd, nova; const char* esperado; };
    const Caso casos[] = {
        {"1,00", 2, 3, "1,50"}, // "+"
        {"1,00", 2, 1, "0,50"}, // "-"
        {"0,00", 2, 3, "0,00"},
        {"1,00", 0, 1, "0,00"},  // no quantity to divide by
        {"0,01", 2, 1, "0,00"},  // 0,005 goes to the even neighbour
        {"0,03", 2, 1, "0,02"},  // 0,015 goes to the even neighbour
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.desconto);
        // The discount is spread over the old quantity and multiplied by the new one: 1,00 / 2 * 3
        // = 1,50. Of the two rounding rows, the one with 0,005 is the telling one: rounding halves
        // up would give 0,01 there, while 0,015 ends as 0,02 either way.
        EXPECT_EQ(DescontoNaQuantidade(M(c.desconto), c.qtd, c.nova), M(c.esperado));
    }
}

TEST(RegrasDoItem, SoLinhaSimplesMudaDeQuantidade)
{
    // This line meets every condition, so a refusal further down comes from the single thing
    // changed there.
    TLinhaDoItem base;
    base.Codigo = 5;
    base.Preco = M("10");
    base.Qtd = 2;
    EXPECT_TRUE(PodeMudarQuantidadeDoItem(base, false, false));
    // Either flag alone is enough to refuse, even for a line that is otherwise simple.
    EXPECT_FALSE(PodeMudarQuantidadeDoItem(base, true, false));
    EXPECT_FALSE(PodeMudarQuantidadeDoItem(base, false, true));
    const std::function<void(TLinhaDoItem&)> mudancas[] = {
        [](TLinhaDoItem& l) { l.Codigo = 0; },     [](TLinhaDoItem& l) { l.Grade = 3; },
        [](TLinhaDoItem& l) { l.Lote = 4; },       [](TLinhaDoItem& l) { l.Serial = 7; },
        [](TLinhaDoItem& l) { l.Acrescimo = M("0,01"); }, [](TLinhaDoItem& l) { l.Preco = {}; },
    };
    for (const auto& m : mudancas) {
        // A fresh copy per change keeps one mutation from hiding the effect of the next.
        TLinhaDoItem l = base;
        m(l);
        EXPECT_FALSE(PodeMudarQuantidadeDoItem(l, false, false));
    }
}

TEST(RegrasDoItem, ConferenciaDosCampos)
{
    // The upper bound of 9999 is inclusive, and the smallest excess over it is refused. Zero
    // passes this check; only negatives count as invalid. An empty string means the value is
    // accepted.
    EXPECT_EQ(ConferirQuantidadeDoItem(9999), QString());
    EXPECT_EQ(ConferirQuantidadeDoItem(10000), T("Quantidade maior que o permitido!!"));
    EXPECT_EQ(ConferirQuantidadeDoItem(9999.0001), T("Quantidade maior que o permitido!!"));
    EXPECT_EQ(ConferirQuantidadeDoItem(-0.001), T("Quantidade Inválida!"));
    EXPECT_EQ(ConferirQuantidadeDoItem(0), QString());
    EXPECT_EQ(ConferirValorDoItem(M("999999")), QString());
    EXPECT_EQ(ConferirValorDoItem(M("999999,01")), T("Valor maior que o permitido!!"));
    EXPECT_EQ(ConferirValorDoItem(M("-0,01")), T("Valor Inválido!"));
}

TEST(RegrasDoItem, PrecoDeReferenciaSoAcimaDoAtacado)
{
    // The wholesale price of 8 needs a quantity strictly above the threshold: 10 still pays 10, 11
    // pays 8. A threshold of 0 turns the wholesale price off, so even 50 units pay 10.
    EXPECT_EQ(PrecoDeReferencia(10, M("8"), M("10"), 10), M("10"));
    EXPECT_EQ(PrecoDeReferencia(10, M("8"), M("10"), 11), M("8"));
    EXPECT_EQ(PrecoDeReferencia(0, M("8"), M("10"), 50), M("10"));
}

TEST(RegrasDoItem, PrecoCobradoELimites)
{
    // vdesc is the discount of the whole line, pdesc its percentage, and valor the line's value
    // before the discount.
    struct Caso {
        const char *ref, *cobrado;
        double qtd, descProduto, maxEmpresa;
        const char *preco, *vdesc, *pdesc, *valor;
        TLimiteDoDesconto limite;
    };
    using L = TLimiteDoDesconto;
    const Caso casos[] = {
        {"10", "9", 3, 0, 0, "10", "3", "10", "30", L::Dentro},
        {"10", "9", 3, 5, 0, "10", "3", "10", "30", L::Produto},
        {"10", "9", 3, 10, 0, "10", "3", "10", "30", L::Dentro}, // exactly the product's limit
        {"10", "9", 3, 0, 5, "10", "3", "10", "30", L::Empresa},
        {"10", "9,50", 1, 0, 5, "10", "0,50", "5", "10", L::Dentro}, // exactly the company's limit
        {"10", "11", 3, 5, 5, "11", "0", "0", "33", L::Dentro},  // a higher price is no discount
        {"10", "7", 1, 0, 0, "10", "3", "30", "10", L::Dentro},  // table price 8 less 1
        {"0", "0", 1, 0, 0, "0", "0", "0", "0", L::Dentro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ref) + " -> " + c.cobrado);
        // For 10 charged as 9 on 3 units, the difference of 1 gives a discount of 3, which is 10%
        // of a line value of 30. When the charged price is higher, as with 11, it becomes the
        // price itself and the discount is 0.
        const TPrecoCobrado p = CalcularPrecoCobrado(M(c.ref), M(c.cobrado), c.qtd);
        EXPECT_EQ(p.Preco, M(c.preco));
        EXPECT_EQ(p.VDesconto, M(c.vdesc));
        EXPECT_EQ(p.PDesconto, M(c.pdesc));
        EXPECT_EQ(p.ValorItem, M(c.valor));
        EXPECT_EQ(TotalDaLinha(p.ValorItem, p.VDesconto, {}), M(c.valor) - M(c.vdesc));
        // A limit of 0 means no limit, and a discount equal to the limit is still within it. With
        // 10%, a product limit of 5 gives Produto and a company limit of 5 gives Empresa.
        EXPECT_EQ(LimiteDoDesconto(p, M(c.ref), M(c.cobrado), c.descProduto, c.maxEmpresa), c.limite);
    }
}

TEST(RegrasDoItem, DescontoDaVendaDepoisDaExclusao)
{
    // The discount is dropped only when both remaining arguments are zero; one of them being
    // non-zero keeps the 5 unchanged.
    EXPECT_EQ(DescontoDaVendaDepoisDaExclusao(M("5"), 0, 0), Currency());
    EXPECT_EQ(DescontoDaVendaDepoisDaExclusao(M("5"), 0, 12), M("5"));
    EXPECT_EQ(DescontoDaVendaDepoisDaExclusao(M("5"), 7, 0), M("5"));
}

TEST(DialogoDeDesconto, CamposSeguemUmAoOutro)
{
    using C = TCampoDoDesconto;
    // campo says which field was typed into and texto what it holds. That field must come back
    // exactly as typed, while the other one is recalculated.
    struct Caso { const char* preco; double limite; C campo; const char *texto, *percentual, *valor, *final; bool aviso; };
    const Caso casos[] = {
        {"50", 0, C::Percentual, "10", "10", "5,00", "R$ 45,00", false},
        {"50", 0, C::Valor, "12,5", "25,00", "12,5", "R$ 37,50", false},
        {"50", 0, C::Percentual, "150", "150", "50,00", "R$ 0,00", false},  // counts as 100
        {"50", 0, C::Valor, "60", "100,00", "60", "R$ 0,00", false},        // keeps the typed amount
        {"50", 10, C::Percentual, "10,00", "10,00", "5,00", "R$ 45,00", false},
        {"50", 10, C::Percentual, "10,01", "10,01", "5,01", "R$ 44,99", true},
        {"0", 0, C::Valor, "3", "0,00", "3", "R$ 0,00", false},
        {"50", 0, C::Percentual, "abc", "abc", "0,00", "R$ 50,00", false},
        {"2469", 0, C::Percentual, "50", "50", "1.234,50", "R$ 1.234,50", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.preco) + " " + c.texto);
        // 10,01% of 50 is 5,005, shown as 5,01, and the final price of 44,99 is 50 less that
        // rounded amount, so the two add up to the price. A price of 0 gives 0,00% instead of a
        // division by zero, and unreadable text counts as no discount.
        const auto s = SincronizarDesconto(M(c.preco), c.limite, c.campo, T(c.texto));
        EXPECT_EQ(s.Percentual, T(c.percentual));
        EXPECT_EQ(s.Valor, T(c.valor));
        EXPECT_EQ(s.PrecoFinal, T(c.final));
        EXPECT_EQ(s.PrecoAtual, T("Preço atual  R$ ") + M(c.preco).ToString(2));
        EXPECT_EQ(!s.Aviso.isEmpty(), c.aviso);
    }
    EXPECT_EQ(SincronizarDesconto(M("50"), 12.5, C::Percentual, T("20")).Aviso,
              T("Acima do máximo da empresa (12,5%)  ·  vai pedir supervisor"));
    // The dot separates thousands and the comma decimals. Unreadable text gives zero here, whereas
    // LerNovoPreco returns no value for it.
    EXPECT_EQ(LerValorDoDesconto(T("1.234,50")), M("1234,50"));
    EXPECT_EQ(LerValorDoDesconto(T("x")), Currency());
}

TEST(DialogoDePreco, LeituraDoNovoPreco)
{
    EXPECT_EQ(LerNovoPreco(T(" 1.234,56 ")), M("1234,56"));
    EXPECT_EQ(LerNovoPreco(T("7")), M("7"));
    // Zero and negative prices are refused just like unreadable text, so a caller that gets a
    // value has a price above zero.
    for (const char* t : {"", "0", "0,00", "-3", "abc", "1,2,3"}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(LerNovoPreco(T(t)).has_value());
    }
}
