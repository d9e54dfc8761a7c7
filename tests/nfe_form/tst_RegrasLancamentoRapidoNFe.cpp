// The quick item entry's rules without a database: the product box's syntax, the list's
// statement and parameters, the price for the quantity, the stock and discount check and the
// discount percentage box.

#include "nfe_form/uRegrasLancamentoRapidoNFe.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// Literals are decoded as UTF-8, so expected messages with accents, such as "Não é permitido",
// compare as real characters.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
// Amounts in the tables below are typed with a decimal comma: "10,00" is ten.
Currency M(const char* s)
{
    return Currency::FromString(T(s));
}
} // namespace

// A number before "*" sets the quantity and overrides the quantity box; without one the box
// counts, so "PARAF" with "4" gives 4. A box that is no number, like "abc", falls back to 1.
// Blanks around the text are dropped, and a search made of digits is flagged as a code.
TEST(EntradaRapidaNFe, QuantidadeEBusca)
{
    const struct {
        const char* caixa;
        const char* qtdCaixa;
        const char* busca;
        bool codigo;
        double quantidade;
    } casos[] = {
        {"3*1234", "1", "1234", true, 3},
        {"2,5*PARAF", "1", "PARAF", false, 2.5},
        {"PARAF", "4", "PARAF", false, 4},
        {"X*PARAF", "1", "PARAF", false, 1}, // not a number before "*" counts as 1
        {"  1234  ", "abc", "1234", true, 1},
        {"", "1", "", false, 1},
        {"*5", "2", "5", true, 2}, // "*" at position 1 carries no quantity
        {"2*7891234567890", "1", "7891234567890", true, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caixa);
        // Both functions get the same raw box text, one for the search part and one for the
        // quantity, so they have to agree on where "*" splits it.
        const TEntradaRapidaNFe e = LerEntradaRapida(T(c.caixa));
        EXPECT_EQ(e.vPesquisa, T(c.busca));
        EXPECT_EQ(e.EhCodigo, c.codigo);
        EXPECT_DOUBLE_EQ(QuantidadeDaEntradaRapida(T(c.caixa), T(c.qtdCaixa)), c.quantidade);
    }
}

TEST(EntradaRapidaNFe, OSqlRecebeSoOsFragmentosFixos)
{
    const QString comEstoque = SqlDaBuscaDeProduto(T("N"));
    EXPECT_TRUE(comEstoque.contains(T("(PRO.EMPRESA=:EMP) AND (PRO.ATIVO='S') AND (PRO.QTD_ATUAL>0) /*where*/")));
    const QString todos = SqlDaBuscaDeProduto(T("S"));
    EXPECT_FALSE(todos.contains(T("QTD_ATUAL>0")));
    EXPECT_TRUE(todos.endsWith(T(" /*where*/")));

    // The marker has to be gone once the condition is in; the searched values appear in the
    // statement only as named parameters such as :DESCRICAO and :REF.
    const QString d = SqlDaBuscaPorDescricaoNFe(todos);
    EXPECT_FALSE(d.contains(T("/*where*/")));
    EXPECT_TRUE(d.contains(T("((PRO.DESCRICAO LIKE :DESCRICAO) or (PRO.REFERENCIA LIKE :REF)) ORDER BY DESCRICAO")));
    const QString c = SqlDaBuscaPorCodigo(todos);
    EXPECT_TRUE(c.contains(T("((PRO.CODBARRA=:BARRA) or (PRO.REFERENCIA=:REF) or (PRO.CODIGO =:CODIGO))")));
    // a typed text never reaches the statement
    EXPECT_FALSE(SqlDaBuscaPorDescricaoNFe(todos).contains(T("PARAF")));
}

// "N" searches by prefix and "S" puts a "%" in front of the description as well, to match anywhere
// in it.
TEST(EntradaRapidaNFe, ParametrosDaBusca)
{
    auto d = ParametrosPorDescricao(T("PARAF"), T("N"));
    EXPECT_EQ(d.Descricao, T("PARAF%"));
    EXPECT_EQ(d.Ref, T("PARAF%"));
    d = ParametrosPorDescricao(T("PARAF"), T("S"));
    EXPECT_EQ(d.Descricao, T("%PARAF%"));
    d = ParametrosPorDescricao(T("O'BRIEN 25%"), T("N")); // quotes and wildcards stay data
    // The typed "%" is kept and the search adds its own, hence two at the end.
    EXPECT_EQ(d.Descricao, T("O'BRIEN 25%%"));
    // The 26 letters are cut to 19 so that with the "%" the reference parameter has 20 characters.
    EXPECT_EQ(ParametrosPorDescricao(T("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), T("N")).Ref, T("ABCDEFGHIJKLMNOPQRS%"));

    // A code fills three parameters with separate limits: the 21 digits are cut to 14 for the bar
    // code and 19 for the reference. The product code is never cut: it is null unless the whole
    // number fits a signed 32-bit integer, so 2147483647 passes and 2147483648 does not.
    const struct {
        const char* codigo;
        const char* barra;
        const char* ref;
        qint64 produto; // -1: no product code
    } casos[] = {
        {"1234", "1234", "1234", 1234},
        // an unknown EAN-13 is no product's code: never its first six digits
        {"7891234567890", "7891234567890", "7891234567890", -1},
        {"123456789012345678901", "12345678901234", "1234567890123456789", -1},
        {"2147483647", "2147483647", "2147483647", 2147483647},
        {"2147483648", "2147483648", "2147483648", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        const auto p = ParametrosPorCodigo(T(c.codigo));
        EXPECT_EQ(p.Barra, T(c.barra));
        EXPECT_EQ(p.Ref, T(c.ref));
        if (c.produto < 0)
            EXPECT_TRUE(p.Codigo.isNull());
        else
            EXPECT_EQ(p.Codigo.toLongLong(), c.produto);
    }
}

// The decision takes the search part and the whole box text. Digits choose the code search with or
// without a quantity in front; letters or an empty search part do not.
TEST(EntradaRapidaNFe, CodigoLongoDepoisDaQuantidadeTambemEBuscado)
{
    // The box holds 15 characters here but the code only 13: the "2*" must not count towards the
    // code's length.
    EXPECT_TRUE(DecidirBuscaPorCodigo(T("7891234567890"), T("2*7891234567890")));
    EXPECT_TRUE(DecidirBuscaPorCodigo(T("1234"), T("3*1234")));
    EXPECT_TRUE(DecidirBuscaPorCodigo(T("7891234567890"), T("7891234567890")));
    EXPECT_FALSE(DecidirBuscaPorCodigo(T(""), T("3*")));
    EXPECT_FALSE(DecidirBuscaPorCodigo(T("PARAF"), T("PARAF")));
}

namespace {
// Base product for the price and stock tests: retail 10,00, wholesale 8,00 from 10 units, 2 in
// stock. Promotion and discount ceiling are left for each test to set.
TProdutoRapidoNFe Produto()
{
    TProdutoRapidoNFe p;
    p.Codigo = 1;
    p.PrVenda = M("10,00");
    p.PrecoAtacado = M("8,00");
    p.QtdAtacado = 10;
    p.QtdAtual = 2;
    return p;
}
// A fixed day keeps the promotion periods independent of the clock.
const QDate hoje(2026, 5, 10);
} // namespace

TEST(EntradaRapidaNFe, PrecoPelaQuantidade)
{
    TProdutoRapidoNFe p = Produto();
    EXPECT_EQ(PrecoPelaQuantidade(p, nullptr, 1, hoje), M("10,00"));
    EXPECT_EQ(PrecoPelaQuantidade(p, nullptr, 12, hoje), M("8,00")); // wholesale from 10
    // The customer's price is passed by pointer; nullptr in the other calls means there is none.
    // With 12 units wholesale would give 8,00, yet 9,50 is returned.
    const Currency tabela = M("9,50");
    EXPECT_EQ(PrecoPelaQuantidade(p, &tabela, 12, hoje), M("9,50")); // the customer's table wins
    p.PromoVarejo = M("7,00");
    // The period runs from yesterday to today, both ends included: 7,00 still holds on its last
    // day and the next day is back to 10,00.
    p.InicioPromocao = hoje.addDays(-1);
    p.FimPromocao = hoje;
    EXPECT_EQ(PrecoPelaQuantidade(p, nullptr, 1, hoje), M("7,00"));
    EXPECT_EQ(PrecoPelaQuantidade(p, nullptr, 1, hoje.addDays(1)), M("10,00"));
}

TEST(EntradaRapidaNFe, EstoqueEDesconto)
{
    const struct {
        const char* caso;
        double estoque, q;
        // Either a service or blocking turned off skips the stock check, so quantity 3 passes with
        // 2 in stock.
        bool servico, bloquear;
        // Zero means no ceiling. Outside a promotion the discount is measured from PrVenda: 8,00
        // against 10,00 is 20 %, over a ceiling of 10 and under one of 25. In a promotion it is
        // measured from p: 7,00 is 30 % below 10,00 but passes a ceiling of 5 because p is also
        // 7,00, while 6,00 is about 14 % below p and does not.
        const char* desconto; // the product's ceiling in percent
        bool promocao, descontoEmPromocao;
        const char* v;
        const char* p;
        // Stock problems come back in Erro and discount problems in Aviso; the other text stays
        // empty.
        const char* erro;
        const char* aviso;
    } casos[] = {
        {"stock 2, quantity 3", 2, 3, false, true, "0", false, false, "10,00", "10,00", "Estoque insuficiente!", ""},
        {"a service passes", 2, 3, true, true, "0", false, false, "10,00", "10,00", "", ""},
        {"negative stock", -1, 1, false, true, "0", false, false, "10,00", "10,00", "Estoque Negativo!", ""},
        {"not blocked", 2, 3, false, false, "0", false, false, "10,00", "10,00", "", ""},
        {"wholesale 20 % under a 10 % ceiling", 50, 12, false, true, "10", false, false, "8,00", "8,00", "",
         "Desconto máximo para este produto é de10,00%"},
        {"wholesale 20 % under a 25 % ceiling", 50, 12, false, true, "25", false, false, "8,00", "8,00", "", ""},
        {"no ceiling", 50, 12, false, true, "0", false, false, "8,00", "8,00", "", ""},
        {"promotion: price below p refused", 50, 1, false, true, "0", true, false, "6,99", "7,00", "",
         "Não é permitido descontos para produtos em promoção!"},
        {"promotion: price p passes", 50, 1, false, true, "0", true, false, "7,00", "7,00", "", ""},
        {"promotion with discounts, under p's ceiling", 50, 1, false, true, "5", true, true, "6,00", "7,00", "",
         "Desconto máximo para este produto é de5,00%"},
        {"promotion with discounts, p itself", 50, 1, false, true, "5", true, true, "7,00", "7,00", "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TProdutoRapidoNFe p = Produto();
        p.QtdAtual = c.estoque;
        p.Servico = c.servico;
        p.Desconto = M(c.desconto);
        // Only the dates put the product in promotion here; the promotional price comes in through
        // p.
        if (c.promocao) {
            p.InicioPromocao = hoje;
            p.FimPromocao = hoje;
        }
        const TConferenciaNFe r =
            ConferirEstoqueEDesconto(p, M(c.v), c.q, M(c.p), c.bloquear, c.descontoEmPromocao, hoje);
        EXPECT_EQ(r.Erro, T(c.erro));
        EXPECT_EQ(r.Aviso, T(c.aviso));
        // Either text is enough to refuse the item.
        EXPECT_EQ(r.Aceita, T(c.erro).isEmpty() && T(c.aviso).isEmpty());
    }
}

// Comma and dot both work as the decimal sign, and the value is held between 0 and 100: "150"
// becomes 100 and takes off the whole 200,00, "-3" becomes 0. Text that is no number gives 0.
TEST(PercentualDescontoNFe, LeituraEValor)
{
    const struct {
        const char* digitado;
        const char* caixa;
        const char* desconto; // of 200,00
    } casos[] = {
        {"12,5", "12,5", "25,00"}, {"12.5", "12,5", "25,00"},    {"150", "100", "200,00"}, {"-3", "0", "0,00"},
        {"abc", "0", "0,00"},      {"1.000,5", "100", "200,00"}, {"10", "10", "20,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        const TPercentualNFe p = LerPercentualDesconto(T(c.digitado));
        EXPECT_EQ(p.Texto, T(c.caixa));
        EXPECT_EQ(DescontoPeloPercentual(M("200,00"), p.Valor), M(c.desconto));
    }
    EXPECT_EQ(DescontoPeloPercentual(Currency(), 10), Currency());
    // An empty box and one starting with a comma are left as they are, so a number can still be
    // typed bit by bit; a letter turns into "0".
    EXPECT_EQ(FiltrarPercentual(T("a")), T("0"));
    EXPECT_EQ(FiltrarPercentual(T(",5")), T(",5"));
    EXPECT_EQ(FiltrarPercentual(T("")), T(""));
    // The way back from amount to percentage: 25,00 of 200,00 is 12,5, without a trailing zero. A
    // third is rounded to 33,33.
    EXPECT_EQ(PercentualDoDesconto(M("25,00"), M("200,00")), T("12,5"));
    // A zero total has no percentage to divide out, so the answer is "0".
    EXPECT_EQ(PercentualDoDesconto(M("10,00"), Currency()), T("0"));
    EXPECT_EQ(PercentualDoDesconto(M("1,00"), M("3,00")), T("33,33"));
}

// Promotion colours the row's cells, and negative stock takes over only in QTD_ATUAL. Zero stock
// is not negative and keeps the normal colour.
TEST(EntradaRapidaNFe, CoresDaLista)
{
    EXPECT_EQ(CorDaBusca(T("DESCRICAO"), true, 5), cbPromocao);
    EXPECT_EQ(CorDaBusca(T("QTD_ATUAL"), true, -1), cbEstoqueNegativo); // red wins in its column
    EXPECT_EQ(CorDaBusca(T("DESCRICAO"), true, -1), cbPromocao);
    EXPECT_EQ(CorDaBusca(T("QTD_ATUAL"), false, 0), cbNormal);
}
