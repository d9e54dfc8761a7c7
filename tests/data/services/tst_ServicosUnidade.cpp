#include "data/module/uDados.h"
#include "data/services/uKitFiscal.h"
#include "data/services/uMensagemZap.h"
#include "data/services/uServicosDados.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

TEST(ServicosDados, TBRoundTiraORuidoBinario)
{
    struct Caso { double valor; int casas; double esperado; };
    const Caso casos[] = {
        {2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1.005, 2, 1.01}, {2.674, 2, 2.67},
        {0.5, 0, 1}, {-0.5, 0, -1}, {1.2345, 3, 1.235}, {0, 2, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_DOUBLE_EQ(TDados::TBRound(c.casas, c.valor), c.esperado);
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
        EXPECT_EQ(TDados::ValidaGTIN(QString::fromLatin1(c.texto)), c.valido);
    }
}

TEST(ServicosDados, SoNumeros)
{
    EXPECT_TRUE(TDados::EhSoNumero(QStringLiteral("000123")));
    EXPECT_FALSE(TDados::EhSoNumero(QStringLiteral("12a3")));
    EXPECT_TRUE(TDados::EhSoNumero(QString()));
    EXPECT_FALSE(TDados::EhNumero(QStringLiteral("1,5")));
    EXPECT_TRUE(TDados::EhNumero(QString()));
    EXPECT_FALSE(TDados::EhSoNumero(QStringLiteral("١٢"))); // other scripts' digits are not 0-9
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

TEST(ServicosDados, DiasDeAtrasoETruncar)
{
    const QDate hoje(2026, 12, 15);
    EXPECT_EQ(TDados::DiasAtraso(hoje.addDays(-10), hoje, 5), 10); // every day since the due date
    EXPECT_EQ(TDados::DiasAtraso(hoje.addDays(-5), hoje, 5), 0);
    EXPECT_EQ(TDados::DiasAtraso(hoje.addDays(-6), hoje, 5), 6);
    EXPECT_EQ(TDados::DiasAtraso(hoje, hoje, 0), 0);
    EXPECT_EQ(TDados::DiasAtraso(QDate(), hoje, 0), 0);

    EXPECT_DOUBLE_EQ(TDados::Truncar(2.999, 2), 2.99);
    EXPECT_DOUBLE_EQ(TDados::Truncar(2.999, 0), 2.99); // unsupported count: 2
    EXPECT_DOUBLE_EQ(TDados::Truncar(2.999, 1), 2.9);
    EXPECT_DOUBLE_EQ(TDados::Truncar(1.15, 2), 1.15);  // no binary noise
    EXPECT_DOUBLE_EQ(TDados::Truncar(-2.999, 2), -2.99);
    EXPECT_DOUBLE_EQ(TDados::Truncar(1.23456, 4), 1.2345);
}

TEST(ServicosDados, SituacaoDaNFCe)
{
    EXPECT_EQ(TDados::DescricaoSituacaoNFCe(QStringLiteral("T")), QStringLiteral("autorizada"));
    EXPECT_EQ(TDados::DescricaoSituacaoNFCe(QStringLiteral("D")), QStringLiteral("em duplicidade na Sefaz"));
    EXPECT_EQ(TDados::DescricaoSituacaoNFCe(QStringLiteral("Z")), QStringLiteral("na situação Z"));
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
        double valor;
        std::vector<double> pesos;
        std::vector<long long> partes;
    };
    const Caso casos[] = {
        {"tres iguais", 10.00, {1, 1, 1}, {333, 333, 334}},
        {"desconto pequeno", 0.10, {1, 1, 1}, {3, 3, 4}},
        {"um so", 7.77, {5}, {777}},
        {"pesos diferentes", 10.00, {1, 3}, {250, 750}},
        // the last would be -0.01: the line before it gives the cent back
        {"sete iguais", 0.05, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0}},
        {"zero", 0, {1, 2}, {0, 0}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto p = RepartirCentavos(c.valor, c.pesos);
        EXPECT_EQ(p, c.partes);
    }
}

TEST(KitFiscal, DescontoNuncaPassaDoValorDaLinha)
{
    // Value 0.05 over seven lines leaves the last two at 0: their discount moves to lines with room.
    const std::vector<double> pesos(7, 1.0);
    const auto itens = RepartirKit({1, 2, 3, 4, 5, 6, 7}, std::vector<double>(7, 1.0), pesos, 0.05, 0.05, 0.05);
    ASSERT_EQ(itens.size(), 7u);
    double valor = 0, desconto = 0, acrescimo = 0;
    for (const auto& i : itens) {
        EXPECT_GE(i.VALOR_ITEM, 0);
        EXPECT_GE(i.VDESCONTO, 0);
        EXPECT_LE(i.VDESCONTO, i.VALOR_ITEM + 1e-9);
        valor += i.VALOR_ITEM;
        desconto += i.VDESCONTO;
        acrescimo += i.ACRESCIMO;
    }
    EXPECT_NEAR(valor, 0.05, 1e-9);
    EXPECT_NEAR(desconto, 0.05, 1e-9);
    EXPECT_NEAR(acrescimo, 0.05, 1e-9);

    // 0.05 over three gives 0.02, 0.02, 0.01; 0.04 would give the last line 0.02 of discount:
    // the excess cent moves to the line before it.
    const auto b = RepartirKit({1, 2, 3}, {1, 1, 1}, {1, 1, 1}, 0.05, 0.04, 0);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_DOUBLE_EQ(b[0].VALOR_ITEM, 0.02);
    EXPECT_DOUBLE_EQ(b[1].VALOR_ITEM, 0.02);
    EXPECT_DOUBLE_EQ(b[2].VALOR_ITEM, 0.01);
    EXPECT_DOUBLE_EQ(b[0].VDESCONTO, 0.01);
    EXPECT_DOUBLE_EQ(b[1].VDESCONTO, 0.02);
    EXPECT_DOUBLE_EQ(b[2].VDESCONTO, 0.01);

    // The unit price is not rounded; a quantity of 0 takes the value itself.
    const auto c = RepartirKit({1, 2}, {3, 0}, {1, 1}, 10.00, 0, 0);
    EXPECT_DOUBLE_EQ(c[0].PRECO, 5.00 / 3);
    EXPECT_DOUBLE_EQ(c[1].PRECO, c[1].VALOR_ITEM);
}

TEST(ServicosDados, VersaoDoExecutavelLidaUmaVez)
{
    QTemporaryDir pasta;
    const QString exe = pasta.filePath(QStringLiteral("Kalvo"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KALVO_AMOSTRA_VERSAO"), exe));
    EXPECT_EQ(TDados::GetBuildInfo(exe), QStringLiteral("7.5.6.0"));
    // Replaced under the running program: the version read at start-up stands.
    QFile::remove(exe);
    QFile f(exe);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("sem secao de versao");
    f.close();
    EXPECT_EQ(TDados::GetBuildInfo(exe), QStringLiteral("7.5.6.0"));
}
