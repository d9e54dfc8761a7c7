// The payment screen's rules without a database: the line letters, the spreading over the
// items and the guards before a fiscal document.

#include "base/Excecoes.h"
#include "checkout/uFechaVenda.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s).replace(QLatin1Char('.'), QLatin1Char(',')));
}

TEST(LetraDaLinha, PulaOVEParaDepoisDoZ)
{
    const struct {
        int linha;
        const char* letra;
    } casos[] = {{0, "A"}, {1, "A"}, {2, "B"}, {21, "U"}, {22, "W"}, {25, "Z"}, {26, ""}, {-1, ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        EXPECT_EQ(LetraDaLinha(c.linha), T(c.letra));
    }
}

TEST(RatearPelosItens, PartesEARestoNoMaiorTotal)
{
    struct Caso {
        const char* nome;
        const char* valor;
        const char* subtotal;
        std::vector<const char*> itens; // VALOR_ITEM, the total without the share is the same
        TColunaRateio coluna;
        std::vector<const char*> partes;
    };
    const Caso casos[] = {
        {"10% of 33.33", "3.33", "33.33", {"10.00", "10.00", "13.33"}, TColunaRateio::Desconto, {"1.00", "1.00", "1.33"}},
        {"three of 11.11", "3.33", "33.33", {"11.11", "11.11", "11.11"}, TColunaRateio::Desconto, {"1.11", "1.11", "1.11"}},
        // 0.33 each; the first of the equal totals takes the cent
        {"1.00 over three", "1.00", "30.00", {"10.00", "10.00", "10.00"}, TColunaRateio::Desconto, {"0.34", "0.33", "0.33"}},
        {"surcharge of 10", "10.00", "100.00", {"33.33", "33.33", "33.34"}, TColunaRateio::Acrescimo, {"3.33", "3.33", "3.34"}},
        // 0.125 and 0.875 go to the even cent (half away from zero would give 1.01)
        {"ties to even", "1.00", "8.00", {"1.00", "7.00"}, TColunaRateio::Desconto, {"0.12", "0.88"}},
        // 3.34 + 3.34 + 3.33 is 10.01: the first largest total gives the cent back
        {"cent too many", "10.00", "99.99", {"33.35", "33.35", "33.29"}, TColunaRateio::Acrescimo, {"3.33", "3.34", "3.33"}},
        // surcharge shares that round to 9.99: the missing cent goes to the largest item
        {"missing cent", "10.00", "30.00", {"10.00", "10.00", "10.00"}, TColunaRateio::Acrescimo, {"3.34", "3.33", "3.33"}},
        {"empty subtotal", "5.00", "0", {"0"}, TColunaRateio::Desconto, {"0"}},
        {"nothing to spread", "0", "30.00", {"10.00", "20.00"}, TColunaRateio::Desconto, {"0", "0"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<TItemDoRateio> itens;
        for (const char* v : c.itens)
            itens.push_back({M(v), M(v)});
        const std::vector<Currency> partes = RatearPelosItens(M(c.valor), M(c.subtotal), itens, c.coluna);
        ASSERT_EQ(partes.size(), c.partes.size());
        for (size_t i = 0; i < partes.size(); ++i)
            EXPECT_EQ(partes[i], M(c.partes[i])) << i;
    }
}

TEST(RatearPelosItens, RestoDoDescontoVaiAoMaiorTotalDepoisDaParte)
{
    // A surcharge already on the second item makes its total the largest.
    const std::vector<TItemDoRateio> itens{{M("10.00"), M("10.00")}, {M("10.00"), M("11.00")}, {M("10.00"), M("10.00")}};
    const auto partes = RatearPelosItens(M("1.00"), M("30.00"), itens, TColunaRateio::Desconto);
    EXPECT_EQ(partes[1], M("0.34"));
}

TEST(BarrarValorNegativo, ZeroPassaNegativoFalha)
{
    EXPECT_EQ(BarrarValorNegativo(T("vProd"), Currency(), 7), Currency());
    EXPECT_EQ(BarrarValorNegativo(T("vProd"), M("1.50"), 7), M("1.50"));
    try {
        BarrarValorNegativo(T("vDesc"), M("-0.01"), 7);
        FAIL() << "negative value passed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), T("O campo vDesc ficou NEGATIVO (-0,01) e documento fiscal nao aceita valor negativo.\r\n\r\n"
                                  "Confira o desconto, o acrescimo e a tabela de preco desta venda antes de emitir."));
    }
}

TEST(TextoDoTotalDivergente, OsDoisTotais)
{
    const QString t = TextoDoTotalDivergente(M("10.50"), M("10.00"));
    EXPECT_TRUE(t.startsWith(T("Os itens desta venda mudaram depois que a tela de pagamento abriu.")));
    EXPECT_TRUE(t.contains(T("Total dos itens da nota: R$ 10,50\r\nTotal usado no pagamento: R$ 10,00")));
}

} // namespace
