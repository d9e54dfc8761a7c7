#include "checkout/uBandeirasCartao.h"
#include "checkout/uRegrasFinanceiro.h"

#include <gtest/gtest.h>
#include <ostream>

namespace kalvo {
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;

namespace {

Currency V(const char* t) { return Currency::FromString(QString::fromLatin1(t)); }

using D = TDestinoFinanceiro;

struct Rota {
    const char* geracr;
    const char* tipo;
    bool cartaoNoCaixa;
    D destino;
    char letra; // 0: none
};
const Rota rotas[] = {
    {"T", "D", false, D::Troca, 0},
    {"D", "D", false, D::Deposito, 0},
    {"C", "F", false, D::FichaCliente, 0},
    {"X", "F", false, D::Nada, 0},
    {"", "F", false, D::Nada, 0},
    {"R", "Q", true, D::Cheque, 'Q'},
    {"R", "B", false, D::ContasReceber, 'F'},
    {"R", "T", false, D::ContasReceber, 'F'},
    {"R", "V", false, D::ContasReceber, 'F'},
    {" r ", "f", false, D::ContasReceber, 'F'}, // trimmed, any case
    {"R", "C", true, D::CartaoCredito, 'C'},
    {"R", "C", false, D::ContasReceber, 'C'},
    {"R", "E", true, D::CartaoDebito, 'E'},
    {"R", "E", false, D::ContasReceber, 'E'},
    {"R", "D", false, D::Nada, 0}, // cash has no finance of its own
    {"R", "", false, D::Nada, 0},
};

TEST(RegrasFinanceiro, RotaDaLinha)
{
    for (const auto& c : rotas) {
        SCOPED_TRACE(std::string(c.geracr) + "/" + c.tipo + (c.cartaoNoCaixa ? " caixa" : ""));
        const auto r = RotaDaLinha(QString::fromLatin1(c.geracr), QString::fromLatin1(c.tipo), c.cartaoNoCaixa);
        EXPECT_EQ(r.Destino, c.destino);
        EXPECT_EQ(r.Letra, c.letra ? QChar(c.letra) : QChar());
    }
    EXPECT_EQ(TipoDoRecebivel(u'Q'), u"C");
    EXPECT_EQ(TipoDoRecebivel(u'F'), u"T");
    EXPECT_EQ(TipoDoRecebivel(u'C'), u"R");
    EXPECT_EQ(TipoDoRecebivel(u'E'), u"R");
}

struct LinhaCartao {
    int dias; // from today
    const char* valor;
    const char* taxa;
};
struct CasoCartao {
    const char* nome;
    const char* valor;
    int parcelas, intervalo;
    double taxa;
    bool credito;
    int dias;
    std::vector<LinhaCartao> esperado;
};

TEST(RegrasFinanceiro, ParcelasDoCartao)
{
    const CasoCartao casos[] = {
        {"credito 3x com taxa", "100", 3, 30, 2.5, true, 0, {{30, "33,33", "0,83"}, {60, "33,33", "0,83"}, {90, "33,34", "0,84"}}},
        {"debito 2x no prazo da forma", "50", 2, 30, 0, false, 2, {{2, "25", "0"}, {2, "25", "0"}}},
        {"zero parcelas vale uma", "10", 0, 30, 1, true, 0, {{30, "10", "0,10"}}},
        {"resto de centavo na ultima", "0,10", 3, 1, 0, true, 0, {{1, "0,03", "0"}, {2, "0,03", "0"}, {3, "0,04", "0"}}},
        {"taxa que some na divisao", "0,10", 2, 1, 1, true, 0, {{1, "0,05", "0"}, {2, "0,05", "0"}}},
    };
    const QDate hoje(2026, 3, 1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto p = ParcelasDoCartao(V(c.valor), c.parcelas, c.intervalo, c.taxa, hoje, c.credito, c.dias);
        ASSERT_EQ(p.size(), c.esperado.size());
        for (size_t i = 0; i < p.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(p[i].Emissao, hoje.addDays(c.esperado[i].dias));
            EXPECT_EQ(p[i].Valor, V(c.esperado[i].valor));
            EXPECT_EQ(p[i].Taxa, V(c.esperado[i].taxa));
        }
    }
}

TEST(RegrasFinanceiro, ParcelasAPrazo)
{
    const auto p = ParcelasAPrazo(V("100"), 3, 30, QDate(2026, 3, 1), 1234);
    ASSERT_EQ(p.size(), 3u);
    const struct { const char* doc; QDate venc; const char* valor; } esperado[] = {
        {"1234/1", QDate(2026, 3, 31), "33,34"},
        {"1234/2", QDate(2026, 4, 30), "33,33"},
        {"1234/3", QDate(2026, 5, 30), "33,33"},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p[i].Documento, QLatin1String(esperado[i].doc));
        EXPECT_EQ(p[i].Vencimento, esperado[i].venc);
        EXPECT_EQ(p[i].Valor, V(esperado[i].valor));
    }
    const auto centavos = ParcelasAPrazo(V("0,10"), 3, 30, QDate(2026, 3, 1), 7);
    ASSERT_EQ(centavos.size(), 3u);
    EXPECT_EQ(centavos[0].Valor, V("0,04"));
    EXPECT_EQ(centavos[2].Valor, V("0,03"));
    EXPECT_TRUE(ParcelasAPrazo(V("100"), 0, 30, QDate(2026, 3, 1), 7).empty());
}

TEST(RegrasFinanceiro, ConferenciaDoFinanceiro)
{
    using L = TLinhaConferida;
    const L cartaoNoCaixa{QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("VISA"), false, false};
    const L boletoSemCR{QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("BOLETO"), false, false};
    const L boletoComCR{QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("BOLETO"), true, false};
    const L fichaSem{QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("NOTINHA"), false, false};
    const L dinheiro{QStringLiteral("X"), QStringLiteral("D"), QStringLiteral("DINHEIRO"), false, false};
    const struct { const char* nome; std::vector<L> linhas; bool cartaoNoCaixa; const char* falta; } casos[] = {
        {"completo", {dinheiro, boletoComCR}, true, ""},
        {"cartao no caixa nao encerra", {cartaoNoCaixa, boletoSemCR}, true, "Não foi gerado BOLETO [CONTAS RECEBER]"},
        {"cartao que devia ter CR", {cartaoNoCaixa}, false, "Não foi gerado VISA [CONTAS RECEBER]"},
        {"ficha", {boletoComCR, fichaSem}, false, "Não foi gerado NOTINHA [FICHA CLIENTE]"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(FaltaNoFinanceiro(c.linhas, c.cartaoNoCaixa), QString::fromUtf8(c.falta));
    }
}

TEST(RegrasFinanceiro, TotalDasParcelas)
{
    EXPECT_FALSE(TotalDasParcelasDiverge({}, V("100"))); // nothing generated yet
    EXPECT_FALSE(TotalDasParcelasDiverge({V("33,34"), V("33,33"), V("33,33")}, V("100")));
    EXPECT_TRUE(TotalDasParcelasDiverge({V("33,34"), V("33,33"), V("33,32")}, V("100")));
    EXPECT_FALSE(TotalDasParcelasDiverge({V("50,004"), V("50")}, V("100")));
    EXPECT_TRUE(TotalDasParcelasDiverge({V("50,005"), V("50")}, V("100")));
}

TEST(RegrasFinanceiro, NomeDaBandeira)
{
    const struct {
        const char* codigo;
        const char* nome;
    } casos[] = {
        {"06", "Elo"}, {" 03 ", "American Express"}, {"99", "Outros"},
        {"08", "08"}, // not in the table: listed and returned as it is
        {"6", "6"},   // codes are two digits; no padding guessed
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(NomeDaBandeira(QString::fromLatin1(c.codigo)), QString::fromLatin1(c.nome));
    }
}

} // namespace
