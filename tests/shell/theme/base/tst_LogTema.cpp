/*
 * Checks that LogTema and ErroTema pass their arguments to the Log and Erro hooks kept in the
 * shared LigacoesTema(), do nothing while a hook is empty, and let no exception from a hook reach
 * the caller.
 */
#include "shell/theme/base/uLogTema.h"

#include "base/Excecoes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kalvo::teste {
namespace {

class LogTemaTeste : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The hooks outlive a test, and those set in ChamaOsGanchos hold references to its locals,
        // so they are emptied before another test can call them.
        LigacoesTema().Log = nullptr;
        LigacoesTema().Erro = nullptr;
    }
};

TEST_F(LogTemaTeste, SemGanchoNadaAcontece)
{
    LogTema(1, QStringLiteral("Tema"), QStringLiteral("moldura"), QStringLiteral("x"));
    ErroTema(QStringLiteral("pintura"), std::runtime_error("falhou"));
}

TEST_F(LogTemaTeste, ChamaOsGanchos)
{
    int nivel = -1;
    QString linha;
    LigacoesTema().Log = [&](int n, const QString& area, const QString& msg, const QString& det) {
        nivel = n;
        linha = area + "|" + msg + "|" + det;
    };
    QString erro;
    LigacoesTema().Erro = [&](const QString& contexto, const std::exception& e) {
        erro = contexto + "|" + QString::fromUtf8(e.what());
    };
    LogTema(2, QStringLiteral("Tema"), QStringLiteral("moldura"), QStringLiteral("recusado"));
    ErroTema(QStringLiteral("TPainelBS"), Exception(QStringLiteral("Não deu")));
    EXPECT_EQ(nivel, 2);
    EXPECT_EQ(linha, QStringLiteral("Tema|moldura|recusado"));
    EXPECT_EQ(erro, QStringLiteral("TPainelBS|Não deu"));
}

TEST_F(LogTemaTeste, GanchoQueFalhaEIgnorado)
{
    LigacoesTema().Log = [](int, const QString&, const QString&, const QString&) { throw std::runtime_error("disco cheio"); };
    // An int is not a std::exception, so ErroTema has to catch more than that type for this to
    // pass.
    LigacoesTema().Erro = [](const QString&, const std::exception&) { throw 42; };
    EXPECT_NO_THROW(LogTema(0, QStringLiteral("Tema"), QStringLiteral("a"), QString()));
    EXPECT_NO_THROW(ErroTema(QStringLiteral("b"), std::runtime_error("c")));
}

} // namespace
} // namespace kalvo::teste
