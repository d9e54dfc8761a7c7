// The NFC-e rules without a database: the model of a terminal, the one reading of the
// environment, the reform switch, the taxes of a row, the change and the card deductions.

#include "checkout/nfce/uRegrasNFCe.h"
#include "fiscal/uDeducoesDoCartao.h"

#include <gtest/gtest.h>

using namespace kalvo;
using B = nfe::TBandeiraCartao;

namespace {
Currency M(const char* s)
{
    return Currency::FromString(QString::fromLatin1(s));
}
} // namespace

TEST(RegrasNFCe, ModeloAmbienteEReforma)
{
    // An MF-e terminal issues a CF-e too: it never draws an NFC-e number.
    const std::pair<const char*, const char*> modelos[] = {
        {"S", "59"}, {"M", "59"}, {"m", "59"}, {"N", "65"}, {"", "65"}};
    for (const auto& [tipo, modelo] : modelos) {
        SCOPED_TRACE(tipo);
        EXPECT_EQ(ModeloDoRegistro(QString::fromLatin1(tipo)), QString::fromLatin1(modelo));
    }
    EXPECT_TRUE(AmbienteDeHomologacao(1));
    for (int outro : {0, 2, 3})
        EXPECT_FALSE(AmbienteDeHomologacao(outro)) << outro;

    struct Caso {
        bool ligada;
        QDate hoje;
        int ambiente;
        bool ativa;
    };
    const Caso casos[] = {
        {true, QDate(2026, 3, 31), 2, false},                                      // production before April
        {true, QDate(2026, 4, 1), 2, true},   {true, QDate(2026, 3, 31), 1, true}, // homologation at any date
        {true, QDate(2026, 3, 31), 0, false},                                      // 0 is production, not homologation
        {false, QDate(2027, 1, 1), 1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.hoje.toString(Qt::ISODate).toStdString() + " " + std::to_string(c.ambiente));
        EXPECT_EQ(ReformaAtiva(c.ligada, c.hoje, c.ambiente), c.ativa);
    }
}

TEST(RegrasNFCe, ImpostosDaLinha)
{
    struct Caso {
        int crt;
        double aliq, reducao;
        const char* liquido;
        const char* base;
        const char* valor;
    };
    const Caso casos[] = {
        {3, 18, 0, "100,00", "100,00", "18,00"}, {3, 18, 33.33, "100,00", "66,67", "12,00"}, // CST 20: relieved base
        {3, 0, 0, "100,00", "0,00", "0,00"},     {1, 18, 0, "100,00", "0,00", "0,00"},       // Simples carries no ICMS
        {4, 18, 10, "100,00", "0,00", "0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.crt) + " " + std::to_string(c.reducao));
        const TIcmsDaLinha i = IcmsDaLinha(c.crt, c.aliq, c.reducao, M(c.liquido));
        EXPECT_EQ(i.Base, M(c.base));
        EXPECT_EQ(i.Valor, M(c.valor));
    }
    // PIS/COFINS on the net less the ICMS rate; no base without a rate.
    const TContribuicaoDaLinha cof = ContribuicaoDaLinha(18, 3, M("100,00"));
    EXPECT_EQ(cof.Base, M("82,00"));
    EXPECT_EQ(cof.Valor, M("2,46"));
    EXPECT_EQ(ContribuicaoDaLinha(18, 0, M("100,00")).Base, Currency());
    EXPECT_EQ(PorcentagemDoLiquido(12.345, M("10,00")), M("1,23"));
    EXPECT_EQ(PorcentagemDoLiquido(0.05, M("10,00")), M("0,01")); // half away from zero

    const std::pair<const char*, bool> origens[] = {{"000", false}, {"100", true}, {"200", true}, {"500", false},
                                                    {"600", true},  {"700", true}, {"", false}};
    for (const auto& [cst, importada] : origens)
        EXPECT_EQ(OrigemImportada(QString::fromLatin1(cst)), importada) << cst;
}

TEST(RegrasNFCe, TrocoAutorizacaoEImpressao)
{
    struct Caso {
        const char* pago;
        const char* nota;
        const char* troco;
    };
    const Caso casos[] = {
        {"50,00", "42,50", "7,50"},
        {"42,505", "42,50", "0,00"}, // exactly 0,005 over: no change
        {"42,5051", "42,50", "0,01"},
        {"40,00", "42,50", "0,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pago);
        EXPECT_EQ(TrocoDoDocumento(M(c.pago), M(c.nota)), M(c.troco));
    }
    EXPECT_EQ(AutorizacaoDoCartao(QStringLiteral("  "), QStringLiteral(" 123 "), QStringLiteral("9")),
              QStringLiteral("123"));
    EXPECT_EQ(AutorizacaoDoCartao(QString(200, QLatin1Char('7')), {}, {}).size(), 128);
    EXPECT_EQ(ImpressaoPeloTipo(QStringLiteral("1")), TImpressaoNFCe::A4);
    EXPECT_EQ(ImpressaoPeloTipo(QStringLiteral(" 3")), TImpressaoNFCe::Grafico);
    for (const char* outro : {"2", "0", "", "x"})
        EXPECT_EQ(ImpressaoPeloTipo(QString::fromLatin1(outro)), TImpressaoNFCe::Bobina) << outro;
}

TEST(DeducoesDoCartao, BandeiraPeloNome)
{
    const std::pair<const char*, B> casos[] = {
        {"VISA ELECTRON", B::bcVisa},
        {"MASTERCARD", B::bcMasterCard},
        {" mastercard maestro", B::bcMasterCard},
        {"AMEX", B::bcAmericanExpress},
        {"American Express", B::bcAmericanExpress},
        {"ELO DEBITO", B::bcElo},
        {"HIPERCARD", B::bcHipercard},
        {"Banescard", B::bcBanesCard},
        {"MASTER", B::bcOutros},      // begins none of the names
        {"CARTAO VISA", B::bcOutros}, // only the first word counts
        {"", B::bcOutros},
    };
    for (const auto& [nome, bandeira] : casos)
        EXPECT_EQ(DeduzirBandeiraNFCe(QString::fromUtf8(nome)), bandeira) << nome;
}

TEST(DeducoesDoCartao, CredenciadoraPeloNome)
{
    const std::pair<const char*, const char*> casos[] = {
        {"REDECARD", "01425787000104"},
        {"MaxiRede", "01425787000104"}, // "rede" anywhere in the word
        {"CREDPAR", "07599577000100"},  // its own row, tested before "rede"
        {"SIPAG CREDITO", "02038232000164"},
        {"STONE", "16501555000157"},
        {"visa", "01027058000191"},
        {"CIELO", ""},
        {"", ""},
    };
    for (const auto& [nome, cnpj] : casos)
        EXPECT_EQ(DeduzirCNPJPorBandeiraNFCe(QString::fromUtf8(nome)), QString::fromLatin1(cnpj)) << nome;
}
