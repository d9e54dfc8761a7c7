#include "checkout/uRegrasConclusao.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }

TEST(RegrasConclusao, CabecalhoNaOrdem)
{
    EXPECT_EQ(FaltaNoCabecalho({}, {}), u"Selecione um cliente!"); // the customer is asked first
    EXPECT_EQ(FaltaNoCabecalho(QStringLiteral("ANA"), {}), u"Selecione um vendedor!");
    EXPECT_TRUE(FaltaNoCabecalho(QStringLiteral("ANA"), QStringLiteral("JOSE")).isEmpty());
}

TEST(RegrasConclusao, PercentualAcimaDoMaximo)
{
    const struct { double percentual, maximo; bool pede; } casos[] = {
        {50, 0, false}, // no maximum set: never asks
        {10, 10, false},
        {10.01, 10, true},
        {0, 5, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.percentual);
        EXPECT_EQ(PercentualPedeSupervisor(c.percentual, c.maximo), c.pede);
    }
}

TEST(RegrasConclusao, SomaDoPagamento)
{
    const char* const menor = "Total do pagamento menor que Total da Venda!";
    const char* const troco = "Não exite troco para outras Especies!!!";
    const struct { const char* total; const char* linhas; const char* outros; const char* recusa; } casos[] = {
        {"80", "100", "0", ""},          // 100.00 cash for 80.00: change 20.00
        {"80", "100", "100", troco},     // the same by card
        {"80", "80", "80", ""},          // card for the exact total
        {"80", "79,99", "0", menor},
        {"80", "79,995", "0", ""},       // compared at two decimals
        {"80", "60", "90", menor},       // underpaid is told first
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.total) + " " + c.linhas + " " + c.outros);
        EXPECT_EQ(RecusaDaSomaDoPagamento(V(c.total), V(c.linhas), V(c.outros)), QString::fromUtf8(c.recusa));
    }
}

TEST(RegrasConclusao, DebitosECredito)
{
    EXPECT_EQ(DebitoDaFicha(V("-120,5")), V("120,5"));
    EXPECT_EQ(DebitoDaFicha(V("30")), Currency());
    EXPECT_EQ(TextoDebitoAntigoNaFicha(30, V("1234,5")),
              QString::fromUtf8("ATENÇÃO! EXISTEM DÉBITOS A MAIS DE 30 DIAS\rEM NOME DESTE CLIENTE.\r"
                                "TOTAL DO DÉBITO ....:1.234,50"));
    EXPECT_EQ(TextoLimiteDeCredito(V("1000"), V("800"), V("250")),
              QString::fromUtf8("ATENÇÃO! VENDA À PRAZO ACIMA DO LIMITE PERMITIDO P/ O CLIENTE\rLIMITE DO CLIENTE....:1.000,00\r"
                                "TOTAL DE DÉBITOS ....:800,00\rTOTAL DA VENDA ......:250,00\rTOTAL................:1.050,00"));
    EXPECT_TRUE(CreditoDoClienteCabe(V("30,004"), V("30")));
    EXPECT_TRUE(CreditoDoClienteCabe(V("30,005"), V("30")));
    EXPECT_FALSE(CreditoDoClienteCabe(V("30,01"), V("30")));
    EXPECT_EQ(TextoSaldoDeCreditoInsuficiente(V("30"), V("30,01")),
              QStringLiteral("Saldo de credito do cliente insuficiente!\r\nSaldo disponivel: R$30,00\r\n"
                             "Valor informado..: R$30,01"));
}

} // namespace
