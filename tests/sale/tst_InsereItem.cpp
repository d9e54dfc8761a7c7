// The item insertion's rules without a database: quantities, the item value, discounts with a
// price of 0, promotions, the price origin and when a line may be added into.

#include "sale/uInsereItem.h"
#include "sale/uPrecoVenda.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// Amounts are written with a point in the tables and turned into the decimal comma that
// Currency::FromString is given here.
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}
} // namespace

TEST(InsercaoDoItem, Quantidades)
{
    const struct {
        double qtd;
        bool serie;
    } casos[] = {
        {1, true},      {1.0004, true}, {1.0005, false}, {0.9996, true},  {0.9995, false},
        {9999, false},  {9999.001, false}, {0, false},   {-1, false},     {2, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.qtd);
        EXPECT_EQ(QuantidadeDeSerieAceita(c.qtd), c.serie);
    }
}

TEST(InsercaoDoItem, ValorDoItem)
{
    struct Caso {
        const char* nome;
        const char* etiqueta;
        bool prefixo;
        const char* auxiliar;
        const char* precoEmbalagem;
        double qtdEmbalagem;
        const char* preco;
        double qtd;
        const char* valor;
    };
    // The sources are tried in order. A label total wins only if the product has a scale prefix:
    // 1.234 x 9.99 would give 12.33, but the label's 12.345 is used and its exact half goes to the
    // even 12.34. A package with a code charges per package, 24 / 12 x 30.00 = 60.00; without the
    // code the unit price applies, 24 x 2.80 = 67.20.
    const Caso casos[] = {
        {"preco x quantidade", "0", false, "", "0", 0, "2.50", 3, "7.50"},
        {"ABNT: 5 seguido de nada vai ao par", "0", false, "", "0", 0, "0.125", 1, "0.12"},
        {"ABNT: 5 com algo depois sobe", "0", false, "", "0", 0, "0.1251", 1, "0.13"},
        {"etiqueta de preco", "12.345", true, "", "0", 0, "9.99", 1.234, "12.34"},
        {"etiqueta sem prefixo no produto", "12.34", false, "", "0", 0, "2.00", 2, "4.00"},
        {"embalagem", "0", false, "789CX12", "30.00", 12, "2.80", 24, "60.00"},
        {"embalagem sem codigo", "0", false, "", "30.00", 12, "2.80", 24, "67.20"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TEstadoDoItem e;
        e.FTotalEtiquetaPreco = M(c.etiqueta);
        e.FEmbalagemAuxiliarAtual = QString::fromLatin1(c.auxiliar);
        e.FEmbalagemPrecoAtual = M(c.precoEmbalagem);
        e.FEmbalagemQuantidadeAtual = c.qtdEmbalagem;
        EXPECT_EQ(ValorDoItem(e, c.prefixo, M(c.preco), c.qtd), M(c.valor));
    }
}

TEST(InsercaoDoItem, DescontoSemPrecoBaseNaoDivide)
{
    // The function returns false for a base price of zero or less, before any division. The first
    // argument is the price charged, not the discount: 9.00 on a base of 10.00 gives 10 percent.
    double d = -1;
    EXPECT_FALSE(DescontoSobre(M("5.00"), Currency(), d));
    EXPECT_FALSE(DescontoSobre(M("5.00"), M("-1.00"), d));
    ASSERT_TRUE(DescontoSobre(M("9.00"), M("10.00"), d));
    EXPECT_NEAR(d, 10.0, 1e-9);
}

TEST(InsercaoDoItem, JanelaDaPromocao)
{
    const QDate hoje(2026, 12, 16);
    EXPECT_TRUE(EmPromocao(hoje, hoje, hoje));
    EXPECT_TRUE(EmPromocao(hoje.addDays(-3), hoje.addDays(3), hoje));
    EXPECT_FALSE(EmPromocao(hoje.addDays(1), hoje.addDays(3), hoje));
    EXPECT_FALSE(EmPromocao(hoje.addDays(-3), hoje.addDays(-1), hoje));
    // A null start date needs its own check: QDate sorts it before every valid date, so a plain
    // range test would take the promotion as running.
    EXPECT_FALSE(EmPromocao(QDate(), hoje, hoje));
}

TEST(InsercaoDoItem, OrigemDoPreco)
{
    struct Caso {
        const char* nome;
        const char* etiqueta;
        const char* prefixo;
        const char* auxiliar;
        int grade;
        bool tabela;
        const char* preco;
        char origem;
    };
    // Every row compares with a product price of 10.00. A gap under 0.005 is still the same price,
    // so 10.0049 keeps its rule and 10.005 counts as typed. Label, package and grid are named as
    // the origin even when the price differs, as 2.50 and 12.00 do. The customer's table is named
    // only while the price matches; 9.50 is typed despite it.
    const Caso casos[] = {
        {"regras do produto", "0", "", "", 0, false, "10.00", origem_preco::Regras},
        {"dentro de meio centavo", "0", "", "", 0, false, "10.0049", origem_preco::Regras},
        {"tabela do cliente", "0", "", "", 0, true, "10.00", origem_preco::Tabela},
        {"digitado", "0", "", "", 0, true, "9.50", origem_preco::Digitado},
        {"meio centavo ja e digitado", "0", "", "", 0, false, "10.005", origem_preco::Digitado},
        {"etiqueta", "5.00", "PB", "", 0, false, "10.00", origem_preco::Etiqueta},
        {"embalagem", "0", "", "789", 0, false, "2.50", origem_preco::Embalagem},
        {"grade", "0", "", "", 4, false, "12.00", origem_preco::Grade},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TEstadoDoItem e;
        e.FTotalEtiquetaPreco = M(c.etiqueta);
        e.FEmbalagemAuxiliarAtual = QString::fromLatin1(c.auxiliar);
        TProdutoDoItem p;
        p.PrefixoBalanca = QString::fromLatin1(c.prefixo);
        // This is the reference that the price in each row is measured against.
        p.VirtualPreco = M("10.00");
        p.PrecoDaTabela = c.tabela;
        EXPECT_EQ(OrigemDoPreco(e, p, M(c.preco), c.grade), c.origem);
    }
}

TEST(InsercaoDoItem, QuandoSomaNoItem)
{
    struct Caso {
        const char* nome;
        const char* obs;
        bool mesas, kit;
        const char* etiqueta;
        const char* auxiliar;
        const char* serie;
        int grade;
        bool soma;
    };
    // The first row is the plain line that may be added into, and the others change one thing at a
    // time, so a failure names its cause. A note blocks the sum at the counter but not at the
    // tables, where the same "sem gelo" still adds.
    const Caso casos[] = {
        {"simples", "", false, false, "0", "", "0", 0, true},
        {"observacao no balcao", "sem gelo", false, false, "0", "", "0", 0, false},
        {"observacao na mesa", "sem gelo", true, false, "0", "", "0", 0, true},
        {"kit", "", false, true, "0", "", "0", 0, false},
        {"etiqueta", "", false, false, "3.00", "", "0", 0, false},
        {"embalagem", "", false, false, "0", "789", "0", 0, false},
        {"serie", "", false, false, "0", "", "17", 0, false},
        {"grade", "", false, false, "0", "", "0", 2, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TEstadoDoItem e;
        e.FEmbalagemAuxiliarAtual = QString::fromLatin1(c.auxiliar);
        // No serial number is the text "0", not an empty string, so the plain rows pass it
        // explicitly.
        e.vSerie = QString::fromLatin1(c.serie);
        e.FGrade = c.grade;
        EXPECT_EQ(PodeSomarNoItem(e, QString::fromLatin1(c.obs), c.mesas, c.kit, M(c.etiqueta)), c.soma);
    }
}
