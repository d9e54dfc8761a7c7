/*
 * Checks the rules behind returning goods: which CFOP a return carries, whether a person counts as
 * being in the company's state, the text of each destination, the text form of an abatement plan
 * and the totals of the return's NF-e. The tests call the functions directly with literal values
 * and need no database or window. The small helpers turn literals into Currency and QString, with
 * amounts written with a decimal comma. The plan test changes the process-wide locale and restores
 * the C locale before it ends.
 */
#include "register/credit/uDevolucaoController.h"
#include "register/credit/uRegrasDevolucao.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }
QString T(const char* t) { return QString::fromUtf8(t); }

TEST(RegrasDevolucao, CfopDaDevolucaoDeVenda)
{
    // An empty or unusable product CFOP falls back to a mapping of the sold one: 5405 in the state
    // gives 1411, and 5929 with "220" gives 1202. In both paths the state flag picks the first
    // digit, 1 inside and 2 outside, whatever digit the source had.
    const struct { const char* vendido; bool naUF; const char* doProduto; const char* retorno; } casos[] = {
        {"5102", true, "2202", "1202"}, // the product's own, its first digit by the state
        {"5102", false, "1202", "2202"},
        {"5102", true, "5949", "5949"}, // not a "1" or "2" one: kept as it is
        {"5405", true, "", "1411"},
        {"6102", false, "", "2202"},
        {"5101", true, "", "1201"},
        {"5656", false, "", "2660"},
        {"5933", true, "", "1949"},
        {"5929", true, "220", "1202"}, // three characters are not a CFOP
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.vendido);
        EXPECT_EQ(CfopDevolucaoVenda(T(c.vendido), c.naUF, T(c.doProduto)), T(c.retorno));
    }
}

TEST(RegrasDevolucao, CfopDaDevolucaoDeCompra)
{
    // A purchase return goes out, so its first digit is 5 in the state and 6 outside. The flag
    // decides this, not the purchase's own digit: 1403 with false gives 6411. Blanks around the
    // code are ignored.
    const struct { const char* comprado; bool naUF; const char* retorno; } casos[] = {
        {"1403", false, "6411"}, {"1102", true, "5202"}, {"2101", false, "6201"}, {"1406", true, "5411"},
        {"1653", true, "5662"},  {"1401", true, "5410"}, {" 2116 ", false, "6201"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comprado);
        EXPECT_EQ(CfopDevolucaoCompra(T(c.comprado), c.naUF), T(c.retorno));
    }
}

TEST(RegrasDevolucao, EstadoDaPessoa)
{
    EXPECT_TRUE(PessoaNaUFDaEmpresa(T(" sp"), T("SP")));
    // A person without a state counts as being in the company's state.
    EXPECT_TRUE(PessoaNaUFDaEmpresa(T(""), T("SP")));
    EXPECT_FALSE(PessoaNaUFDaEmpresa(T("RJ"), T("SP")));
}

TEST(RegrasDevolucao, TextosDoDestino)
{
    EXPECT_EQ(TextoTipoDevolucao(dfTrocaMercadoria), T("TROCA MERCADORIA"));
    EXPECT_EQ(TextoTipoDevolucao(dfDevolveDinheiro), T("DEVOLVE DINHEIRO"));
    EXPECT_EQ(TextoTipoDevolucao(dfEstornaParcela), T("ESTORNA PARCELA"));
    EXPECT_EQ(TextoTipoDevolucao(dfGeraCredito), T("GERA CREDITO"));
    EXPECT_EQ(TextoTipoDevolucao(dfReembolsoCPagar), T("REEMBOLSO"));
}

// Both ends are ours: a point whatever the machine's locale, and the text reads back.
TEST(RegrasDevolucao, PlanoComPontoEmQualquerLocale)
{
    const TPlanoAbatimento plano = {{7, V("60")}, {8, V("1234,5")}};
    for (const char* nome : {"C", "pt_BR.UTF-8"}) {
        SCOPED_TRACE(nome);
        // If the machine lacks pt_BR, setlocale fails and leaves the C library's locale as it was;
        // the QLocale default below still changes, so the round keeps its value.
        std::setlocale(LC_ALL, nome);
        QLocale::setDefault(QLocale(QString::fromLatin1(nome).left(5)));
        EXPECT_EQ(TextoDoPlano(plano), T("7=60.00;8=1234.50;"));
        // The reader skips the empty entry between two semicolons. A key that is not a number
        // reads as 0 and its amount is kept, so "x=1.00" becomes {0, 1}.
        EXPECT_EQ(LerPlano(T("7=60.00;;8=1234.50;x=1.00")),
                  (TPlanoAbatimento{{7, V("60")}, {8, V("1234,5")}, {0, V("1")}}));
    }
    // Both locales belong to the process, so later tests would inherit pt_BR without this.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

TEST(RegrasDevolucao, TotaisDaNotaComST)
{
    TItemTotalNFe st; // CST 10: its ST goes into the total (vNF carries vST)
    st.Cst = T("010");
    st.Total = V("100");
    st.Desconto = V("5");
    st.BaseIcms = V("100");
    st.ValorIcms = V("18");
    st.BaseIcmsSt = V("140");
    st.ValorIcmsSt = V("7,2");
    TItemTotalNFe retido; // CST 60: retained before, stays out
    // The point in the code does not matter: "0.60" is still read as CST 60.
    retido.Cst = T("0.60");
    retido.Total = V("50");
    retido.BaseIcmsSt = V("60");
    retido.ValorIcmsSt = V("3");
    retido.ValorIpi = V("2");
    retido.VIpiDevol = V("1");
    const TTotaisNFeDevolucao t = SomarTotaisNFeDevolucao({st, retido}, 3);
    EXPECT_EQ(t.Subtotal, V("150"));
    EXPECT_EQ(t.BaseIcms, V("100"));
    EXPECT_EQ(t.TotalIcms, V("18"));
    // The retained item's base of 60 stays out of the 140, while its IPI of 2 and returned IPI of
    // 1 still enter the total below.
    EXPECT_EQ(t.BaseIcmsSt, V("140"));
    EXPECT_EQ(t.ValorIcmsSt, V("7,2"));
    EXPECT_EQ(t.Total, V("155,2")); // 150 - 5 + 7.20 + 2 + 1

    // Simples Nacional: ICMS only on CSOSN 900; CSOSN 500 is retained ST.
    TItemTotalNFe a, b;
    a.Csosn = T("900");
    a.BaseIcms = V("10");
    a.ValorIcms = V("1");
    b.Csosn = T("500");
    b.Cst = T("00");
    b.BaseIcms = V("20");
    b.ValorIcmsSt = V("4");
    // With 1 as the second argument the CSOSN decides: b also has CST 00, yet its base of 20 is
    // not added.
    const TTotaisNFeDevolucao s = SomarTotaisNFeDevolucao({a, b}, 1);
    EXPECT_EQ(s.BaseIcms, V("10"));
    EXPECT_EQ(s.TotalIcms, V("1"));
    EXPECT_EQ(s.ValorIcmsSt, Currency());
}

} // namespace
