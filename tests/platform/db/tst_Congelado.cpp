/*
 * Checks that a database call stuck on a server that stopped answering still returns, either
 * because another thread aborts it or because a connect time limit runs out. Both tests freeze a
 * private server, make the blocking call through std::async and let the fixture wait on the future
 * with a deadline. Outcomes travel as short strings, so a hang, a lost server and a normal answer
 * are compared in the same way.
 */
#include "ServidorPrivado.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace kalvo::db;
using namespace std::chrono_literals;

namespace {

// Also runs on a worker thread, so an ErroBanco comes back as text: "caiu" for a lost server,
// "outro: " plus the message for another cause.
std::string contar(Conexao& c)
{
    try {
        Transacao tr(c, OpcoesTransacao::Leitura());
        Consulta q(tr, QStringLiteral("select count(*) from rdb$relations"));
        q.executar();
        return "respondeu";
    } catch (const ErroBanco& e) {
        return e.eh(TipoErroBanco::ServidorCaiu) ? "caiu" : std::string("outro: ") + e.what();
    }
}

class ServidorCongelado : public ::testing::Test {
protected:
    std::unique_ptr<teste::ServidorPrivado> servidor;
    QTemporaryDir dir;
    ParametrosConexao p;

    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR_PRIVADO();
        servidor = std::make_unique<teste::ServidorPrivado>();
        p = servidor->parametros(QDir(dir.path()).filePath(QStringLiteral("congelado.fdb")));
        Conexao c;
        c.criarBanco(p);
    }

    // Waits for a call on the frozen server; when it stays stuck the server is woken up so the
    // test can end, and the test fails.
    std::string esperar(std::future<std::string>& chamada)
    {
        // 30 s is far above the 1 s delay of the cut and the 2 s connect limit used below, so
        // reaching it means the call is stuck.
        if (chamada.wait_for(30s) == std::future_status::ready)
            return chamada.get();
        // Thawing has to come before the wait, which could otherwise block for good. Returning
        // early would not help: the destructor of a std::async future also waits for its task.
        servidor->descongelar();
        chamada.wait();
        return "presa";
    }
};

} // namespace

TEST_F(ServidorCongelado, AbortarDeOutraLinhaSoltaAChamadaPresa)
{
    Conexao c;
    c.conectar(p);
    EXPECT_EQ(contar(c), "respondeu");
    servidor->congelar();
    const CanceladorConexao cancelador = c.cancelador();
    std::chrono::steady_clock::time_point cortadoEm;
    auto corte = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(1s);
        cortadoEm = std::chrono::steady_clock::now();
        return cancelador.cancelar(ModoCancelamento::Abortar);
    });
    auto chamada = std::async(std::launch::async, [&] { return contar(c); });
    EXPECT_EQ(esperar(chamada), "caiu");
    EXPECT_TRUE(corte.get());
    // corte.get() has already waited for the thread that wrote cortadoEm, so reading it here is no
    // data race.
    const auto espera = std::chrono::steady_clock::now() - cortadoEm;
    RecordProperty("ms_do_corte_ao_retorno", int(std::chrono::duration_cast<std::chrono::milliseconds>(espera).count()));
    EXPECT_FALSE(c.conectado()); // the cut attachment is gone
    EXPECT_TRUE(c.perdida());
    EXPECT_FALSE(cancelador.cancelar()); // nothing left to cancel

    servidor->descongelar();
    Conexao nova;
    nova.conectar(p);
    EXPECT_EQ(contar(nova), "respondeu");
}

TEST_F(ServidorCongelado, ConexaoNovaComTempoLimiteNaoFicaPresa)
{
    servidor->congelar(); // the port still accepts; nothing answers on it
    auto tentativa = std::async(std::launch::async, [&] {
        auto comLimite = p;
        comLimite.tempoLimiteConexaoSeg = 2;
        Conexao c;
        try {
            c.conectar(comLimite);
            return std::string("conectou");
        } catch (const ErroBanco& e) {
            return e.eh(TipoErroBanco::ServidorCaiu) ? std::string("caiu") : std::string("outro: ") + e.what();
        }
    });
    EXPECT_EQ(esperar(tentativa), "caiu");
}
