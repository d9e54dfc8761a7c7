#include "base/Currency.h"
#include "data/connection/uMaquinaLocal.h"
#include "data/services/uConsultasFiscais.h"
#include "data/services/uKitFiscal.h"
#include "data/services/uMensagemZap.h"
#include "data/services/uServicosDados.h"
#include "data/services/uServicosFinanceiros.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace kalvo {
void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString(4, false).toStdString(); }
} // namespace kalvo

using namespace kalvo;

namespace {

Currency V(const char* texto) { return Currency::FromString(QString::fromLatin1(texto)); }

std::vector<Currency> Vs(std::initializer_list<const char*> textos)
{
    std::vector<Currency> r;
    for (const char* t : textos)
        r.push_back(V(t));
    return r;
}

} // namespace

// Money and doubles round alike: half away from zero, with no binary noise in the double.
TEST(ServicosDados, TBRoundMeioLongeDoZero)
{
    struct Caso { const char* valor; int casas; const char* esperado; };
    const Caso casos[] = {
        {"2,675", 2, "2,68"}, {"-2,675", 2, "-2,68"}, {"1,005", 2, "1,01"}, {"2,674", 2, "2,67"},
        {"0,5", 0, "1"},      {"-0,5", 0, "-1"},      {"1,2345", 3, "1,235"}, {"0", 2, "0"},
        {"1,2345", 6, "1,2345"}, // more decimals than the value has: as it is
        {"125", -1, "130"},      // tens
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        SCOPED_TRACE(c.casas);
        EXPECT_EQ(TBRound(c.casas, V(c.valor)), V(c.esperado));
        EXPECT_DOUBLE_EQ(TBRound(c.casas, V(c.valor).ToDouble()), V(c.esperado).ToDouble());
    }
}

TEST(ServicosDados, ValidaGTIN)
{
    struct Caso { const char* texto; bool valido; };
    const Caso casos[] = {
        {"7891234567895", true},  {"7891234567896", false}, {"789123456789A", false}, {"7891234567", false},
        {"", false},              {"96385074", true},       {"96385075", false},      {"036000291452", true},
        {"17891234567892", true}, {"17891234567893", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ValidaGTIN(QString::fromLatin1(c.texto)), c.valido);
    }
}

TEST(ServicosDados, SoNumeros)
{
    EXPECT_TRUE(EhSoNumero(QStringLiteral("000123")));
    EXPECT_FALSE(EhSoNumero(QStringLiteral("12a3")));
    EXPECT_TRUE(EhSoNumero(QString()));
    EXPECT_FALSE(EhSoNumero(QStringLiteral("1,5")));
    EXPECT_FALSE(EhSoNumero(QStringLiteral("١٢"))); // other scripts' digits are not 0-9
}

TEST(ServicosDados, NomeDaMesa)
{
    struct Caso { qint64 codigo; const char* descricao; const char* nome; };
    const Caso casos[] = {
        {7, "Varanda", "VARANDA"},       {7, "comanda vip", "COMANDA 007"}, {7, "", "MESA 007"},
        {1234, "", "MESA 1234"},         {12, " mesa do fundo ", "MESA 012"},
        {3, "Uma descrição bem comprida que passa de trinta", "UMA DESCRIÇÃO BEM COMPRIDA QUE"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        EXPECT_EQ(NomeVirtualDaMesa(c.codigo, QString::fromUtf8(c.descricao)), QString::fromUtf8(c.nome));
    }
}

TEST(ServicosDados, DiasDeAtraso)
{
    const QDate hoje(2026, 12, 15);
    EXPECT_EQ(DiasAtraso(hoje.addDays(-10), hoje, 5), 10); // every day since the due date
    EXPECT_EQ(DiasAtraso(hoje.addDays(-5), hoje, 5), 0);
    EXPECT_EQ(DiasAtraso(hoje.addDays(-6), hoje, 5), 6);
    EXPECT_EQ(DiasAtraso(hoje, hoje, 0), 0);
    EXPECT_EQ(DiasAtraso(QDate(), hoje, 0), 0);
}

// Money and quantities are cut alike.
TEST(ServicosDados, TruncarCortaSemArredondar)
{
    struct Caso { const char* valor; int casas; const char* esperado; };
    const Caso casos[] = {
        {"2,999", 2, "2,99"}, {"2,999", 0, "2,99"}, // unsupported count: 2
        {"2,999", 1, "2,9"},  {"2,9999", 3, "2,999"}, {"2,9999", 5, "2,99"},
        {"1,15", 2, "1,15"},  // no binary noise
        {"-2,999", 2, "-2,99"}, // towards zero
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        SCOPED_TRACE(c.casas);
        EXPECT_EQ(Truncar(V(c.valor), c.casas), V(c.esperado));
        EXPECT_DOUBLE_EQ(Truncar(V(c.valor).ToDouble(), c.casas), V(c.esperado).ToDouble());
    }
    EXPECT_DOUBLE_EQ(Truncar(1.23456, 4), 1.2345);
    EXPECT_EQ(Truncar(std::numeric_limits<double>::infinity(), 2), 0); // cannot be cut
}

TEST(ServicosDados, SituacaoDaNFCe)
{
    EXPECT_EQ(DescricaoSituacaoNFCe(QStringLiteral("T")), QStringLiteral("autorizada"));
    EXPECT_EQ(DescricaoSituacaoNFCe(QStringLiteral("D")), QStringLiteral("em duplicidade na Sefaz"));
    EXPECT_EQ(DescricaoSituacaoNFCe(QStringLiteral("Z")), QStringLiteral("na situação Z"));
}

TEST(ConsultasFiscais, ColunaDaUFNaTabelaDoIcms)
{
    struct Caso { const char* uf; const char* coluna; };
    const Caso casos[] = {
        {"SP", "SP"}, {" rj ", "RJ"}, {"PI", "P_I"}, {"to", "T_O"}, {"P_I", "P_I"},
        {"", ""},     {"XX", ""},     {"ORIGEM", ""}, // the key column is not a destination
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.uf);
        EXPECT_EQ(ColunaIcmsDaUF(QString::fromLatin1(c.uf)), QString::fromLatin1(c.coluna));
    }
}

TEST(MensagemZap, EnderecoDoTelefone)
{
    struct Caso { const char* fone; const char* endereco; };
    const Caso casos[] = {
        {"(11) 98765-4321", "5511987654321@c.us"},
        {"11 3456.7890", "551134567890@c.us"},
        {"+55 (11) 98765-4321", "55+55119876543@c.us"}, // only the listed punctuation goes
        {"", "55@c.us"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fone);
        EXPECT_EQ(EnderecoWhatsApp(QString::fromLatin1(c.fone)), QString::fromLatin1(c.endereco));
    }
}

// Shares of a kit line, in cents.
TEST(KitFiscal, RepartirPelosPesos)
{
    struct Caso {
        const char* nome;
        const char* valor;
        std::vector<double> pesos;
        std::vector<Currency> partes;
    };
    const Caso casos[] = {
        {"tres iguais", "10,00", {1, 1, 1}, Vs({"3,33", "3,33", "3,34"})},
        {"desconto pequeno", "0,10", {1, 1, 1}, Vs({"0,03", "0,03", "0,04"})},
        {"um so", "7,77", {5}, Vs({"7,77"})},
        {"pesos diferentes", "10,00", {1, 3}, Vs({"2,50", "7,50"})},
        {"meio centavo sobe", "0,05", {1, 1}, Vs({"0,03", "0,02"})},
        {"negativo", "-10,00", {1, 1, 1}, Vs({"-3,33", "-3,33", "-3,34"})},
        // below the cent: the lines add up to the amount in cents
        {"fracao de centavo", "0,0050", {1, 1}, Vs({"0,00", "0,01"})},
        // the last would be -0.01: the line before it gives the cent back
        {"sete iguais", "0,05", {1, 1, 1, 1, 1, 1, 1}, Vs({"0,01", "0,01", "0,01", "0,01", "0,01", "0", "0"})},
        {"zero", "0", {1, 2}, Vs({"0", "0"})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(RepartirCentavos(V(c.valor), c.pesos), c.partes);
    }
}

TEST(KitFiscal, DescontoNuncaPassaDoValorDaLinha)
{
    // Value 0.05 over seven lines leaves the last two at 0: their discount moves to lines with room.
    const std::vector<double> pesos(7, 1.0);
    const auto itens = RepartirKit({1, 2, 3, 4, 5, 6, 7}, std::vector<double>(7, 1.0), pesos, V("0,05"), V("0,05"),
                                   V("0,05"));
    ASSERT_EQ(itens.size(), 7u);
    Currency valor, desconto, acrescimo;
    for (const auto& i : itens) {
        EXPECT_GE(i.VALOR_ITEM, Currency());
        EXPECT_GE(i.VDESCONTO, Currency());
        EXPECT_LE(i.VDESCONTO, i.VALOR_ITEM);
        valor += i.VALOR_ITEM;
        desconto += i.VDESCONTO;
        acrescimo += i.ACRESCIMO;
    }
    EXPECT_EQ(valor, V("0,05"));
    EXPECT_EQ(desconto, V("0,05"));
    EXPECT_EQ(acrescimo, V("0,05"));

    // 0.05 over three gives 0.02, 0.02, 0.01; 0.04 would give the last line 0.02 of discount:
    // the excess cent moves to the line before it.
    const auto b = RepartirKit({1, 2, 3}, {1, 1, 1}, {1, 1, 1}, V("0,05"), V("0,04"), Currency());
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].VALOR_ITEM, V("0,02"));
    EXPECT_EQ(b[1].VALOR_ITEM, V("0,02"));
    EXPECT_EQ(b[2].VALOR_ITEM, V("0,01"));
    EXPECT_EQ(b[0].VDESCONTO, V("0,01"));
    EXPECT_EQ(b[1].VDESCONTO, V("0,02"));
    EXPECT_EQ(b[2].VDESCONTO, V("0,01"));

    // The unit price keeps the four decimals of a unit price; a quantity of 0 takes the value itself.
    const auto c = RepartirKit({1, 2, 3}, {3, 0, 0.00001}, {2, 1, 1}, V("10,00"), Currency(), Currency());
    EXPECT_EQ(c[0].PRECO, V("1,6667")); // 5,00 / 3
    EXPECT_EQ(c[1].PRECO, c[1].VALOR_ITEM);
    EXPECT_EQ(c[2].PRECO, c[2].VALOR_ITEM); // below the quantity's decimals: 0
}

TEST(ServicosDados, VersaoDoExecutavelLidaUmaVez)
{
    QTemporaryDir pasta;
    const QString exe = pasta.filePath(QStringLiteral("Kalvo"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KALVO_AMOSTRA_VERSAO"), exe));
    EXPECT_EQ(VersaoDoExecutavel(exe), QStringLiteral("7.5.6.0"));
    // Replaced under the running program: the version read at start-up stands.
    QFile::remove(exe);
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("sem secao de versao");
    f.close();
    EXPECT_EQ(VersaoDoExecutavel(exe), QStringLiteral("7.5.6.0"));
}
