/*
 * Checks how a sale line's quantity, price and total are filled from what was typed or scanned.
 * The entry may be a plain code, a quantity and a code joined by "*", or a scale label whose
 * digits hold a weight, a count or a price. The product, the tab, the fields already on screen,
 * the company's label layout and the packaging go in together, and new field texts come out. The
 * tab matters because it chooses the rounding of the total. The smaller functions for rounding,
 * field reading and packaging price are also checked on their own.
 */
#include "TextoDaFalha.h"
#include "sale/uLinhaDoProduto.h"

#include <gtest/gtest.h>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

Currency R(const char* s)
{
    return Currency::FromString(T(s));
}

TProdutoDaLinha Produto(const char* preco, const char* prefixo = "", const char* unidade = "KG")
{
    TProdutoDaLinha p;
    p.Preco = R(preco);
    p.PrefixoBalanca = T(prefixo);
    p.Unidade = T(unidade);
    return p;
}

// Position and length describe the company's layout, counted from 1. They come into play when the
// product's own prefix is too short to place the value.
TEtiquetaDaEmpresa Etiqueta(int modelo, int posicao = 8, int tamanho = 5)
{
    return {T("2"), modelo, posicao, tamanho};
}

// The texts already in the fields before filling. Tests give them unusual values when they need to
// see whether a field was left alone.
TCamposDaLinha Campos(const char* quantidade, const char* preco = "0,00", const char* total = "0,00")
{
    return {T(quantidade), T(preco), T(total)};
}
} // namespace

TEST(LinhaDoProduto, ArredondamentoDaPagina)
{
    struct Caso {
        double quantidade;
        const char* preco;
        const char* caixa;  // ABNT NBR 5891
        const char* outras; // half away from zero
    };
    const Caso casos[] = {
        {0.5, "0,25", "0,12", "0,13"},   // 0,125: the 5 goes to the even neighbour
        {0.5, "0,27", "0,14", "0,14"},   // 0,135
        {0.5, "0,2502", "0,13", "0,13"}, // 0,1251: above the half goes up
        {3, "39,90", "119,70", "119,70"}, {1.5, "39,90", "59,85", "59,85"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.quantidade << " x " << c.preco);
        EXPECT_EQ(TotalDaLinha(c.quantidade, R(c.preco), avCaixa), R(c.caixa));
        // These two tabs share one rule. It differs from avCaixa only on an exact half with an
        // even digit before it, as in 0,125; in 0,135 both rules arrive at 0,14.
        EXPECT_EQ(TotalDaLinha(c.quantidade, R(c.preco), avMesas), R(c.outras));
        EXPECT_EQ(TotalDaLinha(c.quantidade, R(c.preco), avDelivery), R(c.outras));
    }
}

TEST(LinhaDoProduto, CamposIlegiveis)
{
    struct Caso {
        const char* texto;
        double quantidade;
        const char* valor;
    };
    // The comma is the decimal mark and the dot groups thousands, so 1.234,5 is read and 10.50 is
    // not. An unreadable quantity counts as 1 and an unreadable value as 0, so a bad quantity
    // still sells one unit.
    const Caso casos[] = {
        {"2,5", 2.5, "2,50"}, {"", 1, "0"}, {"abc", 1, "0"}, {"1.234,5", 1234.5, "1234,50"}, {"10.50", 1, "0"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_DOUBLE_EQ(QuantidadeDoCampo(T(c.texto)), c.quantidade);
        EXPECT_EQ(ValorDoCampo(T(c.texto)), R(c.valor));
    }
}

TEST(LinhaDoProduto, EntradaComumPorPagina)
{
    struct Caso {
        const char* entrada;
        const char* quantidadeNoCampo;
        TAbaVenda aba;
        const char* preco;
        const char* quantidade;
        const char* total;
    };
    // A quantity typed before the "*" replaces the one in the field, and an unreadable one there
    // becomes 1. An unreadable text in the field itself stays as typed while the total counts one
    // unit.
    const Caso casos[] = {
        {"7891234567895", "1", avCaixa, "39,90", "1", "39,90"},
        {"7891234567895", "2,5", avCaixa, "39,90", "2,5", "99,75"},
        {"7891234567895", "abc", avCaixa, "39,90", "abc", "39,90"}, // an unreadable quantity counts one
        {"3*7891234567895", "1", avCaixa, "39,90", "3", "119,70"},
        {"x*7891234567895", "5", avCaixa, "39,90", "1", "39,90"},
        {"0,5*123", "1", avCaixa, "0,25", "0,5", "0,12"},
        {"0,5*123", "1", avMesas, "0,25", "0,5", "0,13"},
        {"0,5*123", "1", avDelivery, "0,25", "0,5", "0,13"},
        {"*5", "2", avCaixa, "10,00", "2", "20,00"}, // no quantity before the "*"
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.entrada << " aba " << c.aba);
        const auto r = PreencherLinhaDoProduto(Produto(c.preco), T(c.entrada), c.aba, Campos(c.quantidadeNoCampo),
                                               Etiqueta(1), {});
        EXPECT_EQ(r.Campos.Quantidade, T(c.quantidade));
        EXPECT_EQ(r.Campos.Preco, T(c.preco));
        EXPECT_EQ(r.Campos.Total, T(c.total));
        EXPECT_TRUE(r.TotalEtiquetaPreco.EhZero());
    }
}

TEST(LinhaDoProduto, EtiquetaDaBalanca)
{
    struct Caso {
        const char* entrada;
        const char* prefixoDoProduto;
        const char* unidade;
        const char* preco;
        int modelo;
        int posicao;
        const char* quantidade;
        const char* total;
        const char* totalDaEtiqueta;
    };
    // In 2012340015008 a 6-character prefix leaves 001500 before the check digit: 1,500 kg x 39,90
    // is 59,85. Model 3 reads a price instead: 01250 is 12,50, and at 10,00 a kilo that makes
    // 1,250 kg, or 1,000 when the product has no price to divide by. For UN and PC the digits are
    // whole units, so 00003 is 3,000 and not 0,003.
    const Caso casos[] = {
        // the product's 6-character prefix: the value runs from position 7 up to the check digit
        {"2012340015008", "201234", "KG", "39,90", 1, 8, "1,500", "59,85", "0"},
        {"2012340015008", "201234", "KG", "39,90", 2, 8, "1,500", "59,85", "0"},
        {"2012340015008", "201234", "KG", "39,90", 4, 8, "1,500", "59,85", "0"},
        // a 5-character prefix reads 7 characters from position 6
        {"2012300015008", "20123", "KG", "10,00", 1, 8, "1,500", "15,00", "0"},
        // a short prefix: the company's layout
        {"2012340012505", "2012", "KG", "10,00", 3, 8, "1,250", "12,50", "12,50"},
        {"2012340012505", "2012", "KG", "0,00", 3, 8, "1,000", "12,50", "12,50"},
        {"2012340000036", "2012", "UN", "2,00", 1, 8, "3,000", "6,00", "0"},
        {"2012340000036", "2012", "PC", "2,00", 1, 8, "3,000", "6,00", "0"},
        {"2012340043505", "2012", "KG", "10,00", 1, 8, "4,350", "43,50", "0"}, // 4,35 is not cut to 4,349
        {"2012345678905", "2012", "KG", "10,00", 1, 9, "78,905", "789,05", "0"},
        {"2012340015008", "2012", "KG", "39,90", 1, 20, "0,001", "0,04", "0"}, // no value there: one gram
        // a model that reads no value leaves the line as it was
        {"2012340015008", "201234", "KG", "39,90", 0, 8, "7", "9,99", "0"},
        {"2012340015008", "201234", "KG", "39,90", 5, 8, "7", "9,99", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.entrada << " prefixo " << c.prefixoDoProduto << " modelo " << c.modelo);
        const auto r = PreencherLinhaDoProduto(Produto(c.preco, c.prefixoDoProduto, c.unidade), T(c.entrada), avCaixa,
                                               Campos("7", "1,00", "9,99"), Etiqueta(c.modelo, c.posicao), {});
        EXPECT_EQ(r.Campos.Quantidade, T(c.quantidade));
        EXPECT_EQ(r.Campos.Total, T(c.total));
        // Filled when the label carries the price itself, so that the printed total is kept apart
        // from the one computed from the quantity.
        EXPECT_EQ(r.TotalEtiquetaPreco, R(c.totalDaEtiqueta));
        // Models 0 and 5 must not even refresh the price: the 1,00 that was in the field has to
        // survive.
        EXPECT_EQ(r.Campos.Preco, c.modelo == 0 || c.modelo == 5 ? T("1,00") : T(c.preco));
    }
}

TEST(LinhaDoProduto, QuandoAEtiquetaNaoSeAplica)
{
    // a product without a label prefix, another first character, or a company without a prefix
    struct Caso {
        const char* entrada;
        const char* prefixoDoProduto;
        const char* prefixoDaEmpresa;
    };
    // The entry is then treated as an ordinary code: the quantity comes from the field and the
    // total is one unit at the product's price. A prefix made of blanks counts as no prefix.
    const Caso casos[] = {
        {"2012340015008", "", "2"},
        {"2012340015008", "   ", "2"},
        {"7012340015008", "201234", "2"},
        {"2012340015008", "201234", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.entrada << " [" << c.prefixoDoProduto << "] [" << c.prefixoDaEmpresa
                                        << "]");
        TEtiquetaDaEmpresa e = Etiqueta(1);
        e.Prefixo = T(c.prefixoDaEmpresa);
        const auto r =
            PreencherLinhaDoProduto(Produto("39,90", c.prefixoDoProduto), T(c.entrada), avCaixa, Campos("1"), e, {});
        EXPECT_EQ(r.Campos.Quantidade, T("1"));
        EXPECT_EQ(r.Campos.Total, T("39,90"));
    }
}

// A quantity typed before a label wins over the weight in it: the line sells 2 and not 1,500.
TEST(LinhaDoProduto, EtiquetaComQuantidadeEGrade)
{
    struct Caso {
        TAbaVenda aba;
        bool grade;
        const char* precoDaGrade;
        const char* preco;
        const char* total;
    };
    // The size's price is shown rounded as 12,13 but multiplied unrounded: 2 x 12,125 is 24,25,
    // while the shown price would give 24,26.
    const Caso casos[] = {
        {avCaixa, false, "0", "39,90", "79,80"},
        {avCaixa, true, "0", "39,90", "79,80"},      // a size without a price keeps the product's
        {avCaixa, true, "12,125", "12,13", "24,25"}, // 24,25: ABNT on 2 x 12,125
        {avMesas, true, "12,125", "12,13", "24,25"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.aba << " " << c.precoDaGrade);
        auto p = Produto("39,90", "201234");
        p.Grade = c.grade;
        p.PrecoDaGrade = R(c.precoDaGrade);
        const auto r = PreencherLinhaDoProduto(p, T("2*2012340015008"), c.aba, Campos("1"), Etiqueta(1), {});
        EXPECT_EQ(r.Campos.Quantidade, T("2"));
        EXPECT_EQ(r.Campos.Preco, T(c.preco));
        EXPECT_EQ(r.Campos.Total, T(c.total));
    }
}

TEST(LinhaDoProduto, PrecoDaEmbalagem)
{
    struct Caso {
        const char* entrada;
        const char* auxiliar;
        const char* precoDaEmbalagem;
        double unidades;
        const char* preco;
        const char* total;
    };
    // The package price is divided by its units, 30,00 / 12 = 2,50, and then multiplied by the
    // quantity typed. With 7 units the shown 4,29 would total 30,03; the total stays at 30,00
    // because it does not come from the rounded price. Without a code, a price or units, the
    // product's own 3,00 applies.
    const Caso casos[] = {
        {"12*123", "CX12", "30,00", 12, "2,50", "30,00"},
        {"24*123", "CX12", "30,00", 12, "2,50", "60,00"}, // two boxes typed as 2*CX12
        {"7*123", "CX7", "30,00", 7, "4,29", "30,00"},
        {"12*123", "", "30,00", 12, "3,00", "36,00"}, // no auxiliary code: the product's price
        {"12*123", "CX12", "0", 12, "3,00", "36,00"},
        {"12*123", "CX12", "30,00", 0, "3,00", "36,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.entrada << " " << c.auxiliar << " " << c.precoDaEmbalagem << "/"
                                        << c.unidades);
        const TEmbalagemDaLinha emb{T(c.auxiliar), R(c.precoDaEmbalagem), c.unidades};
        const auto r = PreencherLinhaDoProduto(Produto("3,00"), T(c.entrada), avMesas, Campos("1"), Etiqueta(1), emb);
        EXPECT_EQ(r.Campos.Preco, T(c.preco));
        EXPECT_EQ(r.Campos.Total, T(c.total));
    }
    EXPECT_EQ(PrecoUnitarioDaEmbalagem(R("30,00"), 12), R("2,50"));
    // Units that are not positive give zero instead of a negative price.
    EXPECT_TRUE(PrecoUnitarioDaEmbalagem(R("30,00"), -1).EhZero());
}

TEST(LinhaDoProduto, LinhaQueNaoCabe)
{
    // Both quantities can be read as numbers, but the line total is out of range: the smaller one
    // already gives about 4 x 10^15. The whole filling has to fail with one message rather than
    // return a wrong total.
    for (const char* entrada : {"100000000000000*123", "1000000000000000000*123"}) {
        SCOPED_TRACE(entrada);
        EXPECT_EQ(TextoDaFalha([&] {
                      PreencherLinhaDoProduto(Produto("39,90"), T(entrada), avCaixa, Campos("1"), Etiqueta(1), {});
                  }),
                  T("Não foi possível Selecionar Produto!"));
    }
}
