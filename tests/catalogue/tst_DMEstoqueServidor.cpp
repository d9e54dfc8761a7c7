// A locked product row on the server: the database waits the lock out and its outcome reaches
// the caller unchanged; nothing is retried by the program.

#include "EstoqueDeTeste.h"
#include "platform/db/ErroBanco.h"

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using teste::EstoqueNoBanco;

namespace {

class EstoqueNoServidor : public EstoqueNoBanco {
protected:
    void SetUp() override
    {
        EstoqueNoBanco::SetUp();
        // GTEST_SKIP returns from this SetUp, so without a server neither p nor the stock is
        // prepared. TearDown still runs, and has to cope with a thread that was never started.
        if (!teste::ServidorDeTeste::disponivel())
            GTEST_SKIP() << "sem servidor Firebird de teste: rode via `make test`, que inicia um";
        p = teste::ServidorDeTeste::parametros(banco->caminho());
        abrirEstoque(QStringLiteral("[BD]\r\nIP=%1\r\nPORT=%2\r\nPath=%3\r\nUSER=%4\r\nPASS=%5\r\n")
                         .arg(p.servidor)
                         .arg(p.porta)
                         .arg(p.banco, p.usuario, p.senha),
                     &p);
        produto(1, QStringLiteral("QTD_ATUAL"), QStringLiteral("10"));
    }
    void TearDown() override
    {
        // The thread reads p from the fixture, and destroying a joinable std::thread ends the
        // program, so it is joined before the base class cleans up.
        if (dono.joinable())
            dono.join();
        EstoqueNoBanco::TearDown();
    }
    // Another terminal holds the row with its own change for a moment, then ends its transaction.
    void prenderPorUmInstante(const QString& mudanca, bool confirmar)
    {
        std::promise<void> presa;
        auto pronta = presa.get_future();
        // A separate connection makes this a second terminal to the database. The lambda is
        // mutable because set_value changes the promise moved into it.
        dono = std::thread([this, mudanca, confirmar, presa = std::move(presa)]() mutable {
            db::Conexao c;
            c.conectar(p);
            db::Transacao tr(c);
            tr.iniciar();
            db::Consulta q(tr, mudanca);
            q.executar();
            // Signalled only once the update has run, so the row is already held when
            // prenderPorUmInstante returns and the call under test meets the lock.
            presa.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            if (confirmar)
                tr.commit();
            else
                tr.rollback();
        });
        pronta.wait();
    }
    int avisos() { return log(QStringLiteral("baixa refeita"), QStringLiteral("Estoque")); }

    db::ParametrosConexao p;
    std::thread dono;
};

} // namespace

TEST_F(EstoqueNoServidor, QuemSeguravaDesfezEAMovimentacaoEntraUmaVez)
{
    prenderPorUmInstante(QStringLiteral("update PRODUTO set QTD_ATUAL = 99 where CODIGO = 1"), false);
    DMEstoque->AtualizaEstoque(1, 1, 0, QStringLiteral("S"), QStringLiteral("R"), false);
    // The 99 was rolled back, so the withdrawal of 1 starts from the committed 10 and leaves 9.
    EXPECT_DOUBLE_EQ(real(1), 9);
    EXPECT_TRUE(pausas.empty());
    EXPECT_EQ(avisos(), 0);
}

TEST_F(EstoqueNoServidor, QuemSeguravaGravouEOConflitoChegaAQuemChamou)
{
    prenderPorUmInstante(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL + 5 where CODIGO = 1"), true);
    try {
        DMEstoque->AtualizaEstoque(1, 1, 0, QStringLiteral("S"), QStringLiteral("R"), false);
        FAIL() << "a movimentacao passou por cima da gravacao do outro terminal";
    } catch (const db::ErroBanco& e) {
        EXPECT_TRUE(e.eh(db::TipoErroBanco::RegistroTravado)) << e.textoDoMotor().toStdString();
    }
    // Only the other terminal's change counts: 10 + 5 = 15. A result of 14 would mean the
    // withdrawal of 1 had gone in as well.
    EXPECT_DOUBLE_EQ(real(1), 15);
    EXPECT_TRUE(pausas.empty());
    EXPECT_EQ(avisos(), 0);
    EXPECT_FALSE(dados->Conexao().emTransacao());
}
