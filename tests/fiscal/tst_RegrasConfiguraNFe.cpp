// The rules that turn stored fiscal settings into the engine's, as tables.

#include "fiscal/uRegrasConfiguraNFe.h"

#include "dfe/codes/KvDFeTipos.h"
#include "dfe/crypto/KvDFeSSLTipos.h"

#include <gtest/gtest.h>

using namespace kalvo;

// Checks the small functions that turn stored setting texts into the values the engine takes. Each
// test feeds literal inputs to one rule and compares the result; the tests share no state and run
// in any order. Where a test loops over cases, SCOPED_TRACE names the input that failed and the
// remaining ones still run.
TEST(RegrasConfiguraNFe, Ambiente)
{
    EXPECT_EQ(AmbienteDoParametro(QStringLiteral("1")), TKvTipoAmbiente::taHomologacao);
    EXPECT_EQ(AmbienteDoParametro(QStringLiteral(" 1 ")), TKvTipoAmbiente::taHomologacao);
    // Whatever is not "1" after trimming, an empty setting included, selects production, so a lost
    // value issues live documents.
    for (const char* v : {"0", "2", "", "x"}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(AmbienteDoParametro(QString::fromLatin1(v)), TKvTipoAmbiente::taProducao);
    }
}

TEST(RegrasConfiguraNFe, Milissegundos)
{
    struct Caso {
        const char* valor;
        std::optional<std::uint32_t> ms;
    };
    // A number below 1000 counts as seconds and one from 1000 up as milliseconds already: "999"
    // gives 999000 while "1000" stays 1000. Zero is a valid result, so unreadable or negative text
    // must give nullopt instead.
    const Caso casos[] = {
        {"5", 5000}, {"1000", 1000}, {"999", 999000}, {"0", 0}, {"", std::nullopt}, {"abc", std::nullopt},
        {"-3", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(MilissegundosDoParametro(QString::fromLatin1(c.valor)), c.ms);
    }
}

TEST(RegrasConfiguraNFe, TipoSSLNuncaAbaixoDeTLS12)
{
    for (int i = 0; i <= 9; ++i) {
        SCOPED_TRACE(i);
        // Reset on every pass, so a true can only come from this call and not from an earlier
        // refused value.
        bool rebaixado = false;
        const TSSLType t = TipoSSLDoParametro(i, rebaixado);
        if (i == 5 || i == 6) {
            EXPECT_EQ(int(t), i);
            EXPECT_FALSE(rebaixado);
        } else {
            EXPECT_EQ(t, TSSLType::LT_TLSv1_2);
            EXPECT_TRUE(rebaixado);
        }
    }
}

TEST(RegrasConfiguraNFe, PastasPorTipoEEvento)
{
    struct Caso {
        const char* tipo;
        const char* evento;
        const char* salvar;
        const char* evento_;
    };
    // "cancelamento" and "Cancelamento" both reach a cancellation column, so the event, unlike the
    // kind, ignores letter case. NFCe sends CCE to the cancellation folder too, while NFe has a
    // column of its own; other or empty events fall to the general event column.
    const Caso casos[] = {
        {"NFCe", "CCE", "PATHSALVAR", "PATHCAN"},
        {"NFCe", "cancelamento", "PATHSALVAR", "PATHCAN"},
        {"NFCe", "INUTILIZACAO", "PATHSALVAR", "PATHEVENTO"},
        {"NFe", "CCE", "PATHSALVARNFE", "PATHCCE_NFE"},
        {"NFe", "Cancelamento", "PATHSALVARNFE", "PATHCAN_NFE"},
        {"NFe", "", "PATHSALVARNFE", "PATHEVENTO_NFE"},
        {"nfce", "CCE", "", ""}, // the kind is compared exactly
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + "/" + c.evento);
        const TColunasPastas p = ColunasDasPastas(QString::fromLatin1(c.tipo), QString::fromLatin1(c.evento));
        EXPECT_EQ(p.Salvar, QString::fromLatin1(c.salvar));
        EXPECT_EQ(p.Evento, QString::fromLatin1(c.evento_));
    }
    EXPECT_EQ(ColunasDasPastas(QStringLiteral("NFe"), {}).Schemas, QStringLiteral("PATHSCHEMAS"));
    EXPECT_EQ(SubpastasSemServidor(QStringLiteral("SAT")).NFe, QStringLiteral("NFE/enviadas"));
}

TEST(RegrasConfiguraNFe, PaginaDeCodigo)
{
    EXPECT_EQ(PaginaCodigoPeloNome(QStringLiteral("pcNone")), 0);
    EXPECT_EQ(PaginaCodigoPeloNome(QStringLiteral("pc860")), 4);
    // Letter case is ignored but the "pc" prefix is required. An unknown name gives -1, which
    // keeps it apart from pcNone at 0.
    EXPECT_EQ(PaginaCodigoPeloNome(QStringLiteral("PC1252")), 6);
    EXPECT_EQ(PaginaCodigoPeloNome(QString()), -1);
    EXPECT_EQ(PaginaCodigoPeloNome(QStringLiteral("860")), -1);
}
