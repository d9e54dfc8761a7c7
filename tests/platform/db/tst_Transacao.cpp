/*
 * Exercises transactions on a test database: nested levels, statements that end their own
 * transaction, raw blocks, locks between two connections, connection events and cancelling. Each
 * test starts from a fresh fixture with an open connection and an empty, committed table T_N.
 * Results are mostly read back outside the transaction under test, so that uncommitted rows do not
 * count. Where a second thread is used, the test waits for it before it touches the same
 * transaction again.
 */
#include "BancoDeTeste.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace kalvo::db;

namespace {

class TransacaoNoBanco : public ::testing::Test {
protected:
    teste::BancoDeTeste banco;
    Conexao c;
    void SetUp() override
    {
        c.conectar(banco.parametros());
        teste::Executar(c, QStringLiteral("create table T_N (ID integer not null primary key, NOME varchar(20))"));
    }
    // Runs inside the given transaction. If tr was not started, its options decide what follows:
    // one made with Gravacao() ends with the insert, while one with the default options stays
    // open.
    void inserir(Transacao& tr, int id)
    {
        Consulta q(tr, QStringLiteral("insert into T_N (ID) values (:ID)"));
        q.param(QStringLiteral("ID"), id);
        q.executar();
    }
};

} // namespace

TEST_F(TransacaoNoBanco, NivelDesfeitoLevaSoOQueEleFez)
{
    Transacao tr(c);
    // From here the connection's own start, confirm and undo calls act on tr, whose level is
    // checked below.
    c.definirTransacaoPadrao(&tr);
    c.iniciarTransacao();
    inserir(tr, 1);
    c.iniciarTransacao(); // savepoint
    inserir(tr, 2);
    c.iniciarTransacao();
    inserir(tr, 3);
    // One real transaction plus two savepoints.
    EXPECT_EQ(tr.nivel(), 3);
    c.desfazerTransacao(); // only row 3
    EXPECT_EQ(tr.nivel(), 2);
    c.iniciarTransacao();
    inserir(tr, 4);
    c.confirmarTransacao(); // row 4 joins level 2
    c.confirmarTransacao(); // level 2 joins the top
    EXPECT_TRUE(c.emTransacao());
    // Ler does not see the rows of tr, so it reads outside that transaction although tr is the
    // connection's default.
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select count(*) from T_N")).comoInteiro(), 0); // nothing committed yet
    // The fourth end for four starts: one undo and three confirmations. Only this one commits.
    c.confirmarTransacao();
    EXPECT_FALSE(c.emTransacao());
    Transacao l(c);
    // The inner select sorts the ids, so that the joined text has a fixed order to compare.
    Consulta q(l, QStringLiteral("select list(ID, ',') from (select ID from T_N order by ID)"));
    q.executar();
    EXPECT_EQ(q.campo(0).comoTexto(), QStringLiteral("1,2,4"));
}

TEST_F(TransacaoNoBanco, FalhaNoNivelInternoEDesfazerOTopoNaoDeixaNada)
{
    Transacao tr(c);
    // The first level opens the transaction itself; the next one is a savepoint inside it.
    tr.iniciarNivel();
    inserir(tr, 1);
    tr.iniciarNivel();
    inserir(tr, 2);
    EXPECT_THROW(inserir(tr, 1), ErroBanco); // duplicate inside the nested level
    // The failed insert does not close its level. The caller still has to undo it, which takes
    // away row 2 and leaves level 1 open.
    tr.desfazerNivel();
    EXPECT_EQ(tr.nivel(), 1);
    // Undoing the last level rolls the whole transaction back, so row 1 goes too.
    tr.desfazerNivel();
    EXPECT_FALSE(tr.ativa());
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select count(*) from T_N")).comoInteiro(), 0);
}

TEST_F(TransacaoNoBanco, TransacaoQueUmComandoAbriuTerminaComEle)
{
    Conexao outra;
    outra.conectar(banco.parametros());
    // Not started by hand, so each statement below opens the transaction and ends it.
    Transacao sozinha(c, OpcoesTransacao::Gravacao());
    inserir(sozinha, 1);
    EXPECT_FALSE(sozinha.ativa());
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select count(*) from T_N")).comoInteiro(), 1); // already committed
    EXPECT_THROW(inserir(sozinha, 1), ErroBanco);
    EXPECT_FALSE(sozinha.ativa()); // the failed one was undone, the first stays
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select count(*) from T_N")).comoInteiro(), 1);

    // An explicit start keeps the statements together until the commit.
    sozinha.iniciar();
    inserir(sozinha, 2);
    EXPECT_TRUE(sozinha.ativa());
    // Still 1: row 2 is in the open transaction, and the other connection must not see it before
    // the commit.
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select count(*) from T_N")).comoInteiro(), 1);
    sozinha.commit();
    EXPECT_EQ(teste::Ler(outra, QStringLiteral("select count(*) from T_N")).comoInteiro(), 2);
}

TEST_F(TransacaoNoBanco, ExecuteBlockEmModoBruto)
{
    Transacao tr(c);
    // Raw mode leaves the text alone, because :N is a variable of the block and not a parameter to
    // be replaced by ?.
    Consulta q(tr, QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER, DOBRO INTEGER) AS BEGIN N = 1; "
                                  "WHILE (N <= 3) DO BEGIN DOBRO = :N * 2; SUSPEND; N = N + 1; END END"),
               Consulta::Modo::Bruto);
    q.executar();
    // A hard stop, since the next line reads the third row. N runs from 1 to 3, so DOBRO is 2, 4
    // and 6, and row index 2, column 1 holds 6.
    ASSERT_EQ(q.quantidadeDeLinhas(), 3);
    EXPECT_EQ(q.linha(2)[1].comoInteiro(), 6);

    Consulta p(tr, QStringLiteral("EXECUTE BLOCK (X INTEGER = ?) RETURNS (Y INTEGER) AS BEGIN Y = :X + 1; SUSPEND; END"),
               Consulta::Modo::Bruto);
    EXPECT_THROW(p.executar(), ErroUsoBanco); // the engine expects one value and none was given
}

TEST_F(TransacaoNoBanco, TravaEntreDuasConexoesPelasOpcoesReais)
{
    // Committed before the cases run, so that both connections see the row they compete for.
    teste::Executar(c, QStringLiteral("insert into T_N (ID) values (1)"));
    Conexao outra;
    outra.conectar(banco.parametros());

    struct Caso {
        const char* nome;
        OpcoesTransacao opcoes;
        const char* sql;
        bool donaConfirma; // the holder commits while the other waits
        // Must be present in the error's codes, in addition to the kind, so two causes of the same
        // kind are told apart.
        intptr_t codigo;
    };
    // Each case is expected to fail, so the row and the table are still there for the next one.
    const Caso casos[] = {
        {"sem espera", OpcoesTransacao::SemEspera(), "update T_N set NOME = 'b' where ID = 1", false, 335544336},
        {"gravacao, a dona confirma", OpcoesTransacao::Gravacao(), "update T_N set NOME = 'c' where ID = 1", true,
         335544451},
        {"gravacao, espera esgotada", OpcoesTransacao::Gravacao(), "delete from T_N where ID = 1", false, 335544451},
        // a lock time-out on an object in use reports 335544510 first
        {"objeto em uso", OpcoesTransacao{false, true, 1, false}, "drop table T_N", false, 335544510},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // With the default options the transaction stays open after the update, and that is what
        // keeps the row locked.
        Transacao dona(c);
        Consulta u1(dona, QStringLiteral("update T_N set NOME = 'a' where ID = 1"));
        u1.executar();
        std::future<void> confirma;
        if (caso.donaConfirma)
            confirma = std::async(std::launch::async, [&] {
                // Gives the other connection time to reach the lock and wait before the holder
                // commits.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                dona.commit();
            });
        Transacao tr(outra, caso.opcoes);
        try {
            // Started explicitly so that the statement does not end the transaction and the commit
            // below is a step of its own.
            tr.iniciar();
            Consulta u2(tr, QString::fromLatin1(caso.sql));
            u2.executar();
            tr.commit(); // DDL meets the lock at commit
            // Not FAIL, which would return and skip the rollbacks and the wait for the thread
            // below.
            ADD_FAILURE() << "a trava não foi acusada";
        } catch (const ErroBanco& e) {
            EXPECT_TRUE(e.eh(TipoErroBanco::RegistroTravado)) << e.mensagem().toStdString();
            EXPECT_TRUE(e.tem(caso.codigo)) << e.mensagem().toStdString();
            EXPECT_FALSE(e.ehQuedaDeConexao());
        }
        tr.rollback();
        // The thread uses dona, so it must finish before this thread rolls dona back.
        if (confirma.valid())
            confirma.get();
        dona.rollback();
    }
}

// A row another transaction inserted and has not ended: a plain read goes past it; a read the
// connection told to wait for such rows waits, and tells how that transaction ended.
TEST_F(TransacaoNoBanco, LeituraQueEsperaAGravacaoEmCurso)
{
    Conexao outra;
    outra.conectar(banco.parametros());
    struct Caso {
        const char* nome;
        OpcoesTransacao opcoes;
        int esperaDaConexao; // seconds; 0: off
        bool donaConfirma;   // the writer commits while the read waits
        const char* saida;   // "nada", "achou" or "trava"
    };
    // The commit comes after 300 ms. A 5 s wait outlasts it and finds the row, while a 1 s wait on
    // a writer that does not commit runs out and reports the lock.
    const Caso casos[] = {
        {"leitura comum", OpcoesTransacao::Leitura(), 0, false, "nada"},
        {"leitura comum, a conexao espera", OpcoesTransacao::Leitura(), 1, false, "trava"},
        {"sem espera, a conexao espera", OpcoesTransacao::SemEspera(), 1, false, "trava"},
        {"conferencia", OpcoesTransacao::Conferencia(), 0, true, "achou"},
        {"leitura comum, a conexao espera, a dona confirma", OpcoesTransacao::Leitura(), 5, true, "achou"},
    };
    int id = 10;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new id per case, 11 to 15, so that a row committed by an earlier case cannot be found
        // by mistake.
        ++id;
        Transacao dona(c);
        inserir(dona, id);
        std::future<void> confirma;
        if (caso.donaConfirma)
            confirma = std::async(std::launch::async, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                dona.commit();
            });
        // Set on the connection before the reading transaction exists, and put back to 0 after the
        // case so that it does not leak into the next one.
        outra.definirEsperaPorPendentes(caso.esperaDaConexao);
        Transacao tr(outra, caso.opcoes);
        // Either source is enough: the connection's setting or the transaction's own option.
        const bool espera = caso.esperaDaConexao > 0 || caso.opcoes.esperarPendentes;
        EXPECT_EQ(LeituraEsperaPendentes(tr), espera);
        std::string saida;
        try {
            // ID cannot be null in a stored row, so a null value here means that no row was found.
            saida = LerValor(tr, QStringLiteral("select ID from T_N where ID = %1").arg(id)).nulo() ? "nada" : "achou";
        } catch (const ErroBanco& e) {
            EXPECT_TRUE(e.eh(TipoErroBanco::RegistroTravado)) << e.mensagem().toStdString();
            saida = "trava";
        }
        EXPECT_EQ(saida, caso.saida);
        tr.rollback();
        outra.definirEsperaPorPendentes(0);
        if (confirma.valid())
            confirma.get();
        dona.rollback();
    }
}

TEST_F(TransacaoNoBanco, ChaveDuplicadaBancoAusenteEConexaoFechada)
{
    teste::Executar(c, QStringLiteral("insert into T_N (ID) values (1)"));
    try {
        teste::Executar(c, QStringLiteral("insert into T_N (ID) values (1)"));
        FAIL() << "chave duplicada aceita";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.eh(TipoErroBanco::ViolacaoUnica)) << e.mensagem().toStdString();
    }

    Conexao ausente;
    ParametrosConexao p;
    // The folder does not exist either, so the file cannot be found, and the message has to name
    // it.
    p.banco = banco.pasta() + QStringLiteral("/nao-existe/nada.fdb");
    try {
        ausente.conectar(p);
        FAIL() << "banco ausente aceito";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("nada.fdb"))) << e.mensagem().toStdString();
        EXPECT_FALSE(e.eh(TipoErroBanco::LoginRecusado));
        EXPECT_FALSE(e.ehQuedaDeConexao()); // no reconnection loop over a missing file
    }
    EXPECT_FALSE(ausente.conectado());

    // Building the transaction on a closed connection is allowed; the failure is expected at
    // iniciar().
    Transacao semConexao(ausente);
    try {
        semConexao.iniciar();
        FAIL() << "transação sem conexão";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.falhaDaCamada(), FalhaDaCamada::ConexaoFechada);
        // A connection that is not open reads as a dead handle, just as a lost one does.
        EXPECT_TRUE(e.eh(TipoErroBanco::HandleMorto));
    }
}

TEST_F(TransacaoNoBanco, ConexaoAutomaticaEEventosDeConexaoEDeErro)
{
    Conexao a;
    // Only stores the parameters; the connection opens at the first read below.
    a.definirParametros(banco.parametros());
    a.definirConexaoAutomatica(true);
    QStringList eventos;
    a.antesDeConectar = [&](Conexao&) { eventos << QStringLiteral("antes"); };
    // The "?" would show in the list if the event came before the connection was really open.
    a.depoisDeConectar = [&](Conexao& x) { eventos << (x.conectado() ? QStringLiteral("depois") : QStringLiteral("?")); };
    // The error arrives by non-const reference, so a message changed here is the one the caller
    // catches.
    a.aoErro = [&](Conexao&, const QString&, ErroBanco& e) {
        if (e.eh(TipoErroBanco::ViolacaoUnica))
            e.substituirMensagem(QStringLiteral("Este código já existe."));
    };
    EXPECT_EQ(teste::Ler(a, QStringLiteral("select count(*) from T_N")).comoInteiro(), 0); // connects on first use
    EXPECT_EQ(eventos, (QStringList{QStringLiteral("antes"), QStringLiteral("depois")}));

    teste::Executar(a, QStringLiteral("insert into T_N (ID) values (7)"));
    try {
        teste::Executar(a, QStringLiteral("insert into T_N (ID) values (7)"));
        FAIL();
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Este código já existe."));
        // The engine's text survives the rewording and still names the table.
        EXPECT_TRUE(e.textoDoMotor().contains(QStringLiteral("T_N"))) << e.textoDoMotor().toStdString();
        EXPECT_TRUE(e.eh(TipoErroBanco::ViolacaoUnica));
    }

    // A refusal before connecting leaves the connection closed.
    Conexao b;
    b.definirParametros(banco.parametros());
    // Throwing here stops conectar(), and the exception reaches its caller.
    b.antesDeConectar = [](Conexao&) { throw Exception(QStringLiteral("recusada")); };
    EXPECT_THROW(b.conectar(), Exception);
    EXPECT_FALSE(b.conectado());
}

TEST_F(TransacaoNoBanco, InterromperDeOutraLinhaCancelaOComandoEAConexaoSegue)
{
    Transacao tr(c, OpcoesTransacao::Leitura());
    // Three copies of the same table joined without a condition multiply the rows, which keeps the
    // count running long enough to be cancelled.
    Consulta longa(tr, QStringLiteral("select count(*) from rdb$fields a, rdb$fields b, rdb$fields c"));
    // Taken on this thread before the other one starts, so that the other thread uses only the
    // canceller and not the connection.
    const CanceladorConexao cancelador = c.cancelador();
    auto corte = std::async(std::launch::async, [&] {
        // Until the statement is running, there is nothing to cancel.
        for (int i = 0; i < 200; ++i) {
            // Tries 200 times, 50 ms apart, so it gives up after about 10 s instead of looping for
            // good.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (cancelador.cancelar(ModoCancelamento::Interromper))
                return true;
        }
        return false;
    });
    try {
        longa.executar();
        ADD_FAILURE() << "o comando terminou sem ser cancelado";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.eh(TipoErroBanco::Cancelado)) << e.mensagem().toStdString();
        // A cancelled command is not a drop, so it must not set off a reconnection.
        EXPECT_FALSE(e.ehQuedaDeConexao());
    }
    // True only if a cancel request was accepted, which ties the error above to the other thread.
    EXPECT_TRUE(corte.get());
    EXPECT_TRUE(c.conectado());
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select count(*) from T_N")).comoInteiro(), 0);

    Conexao fechada;
    // With no open connection there is nothing to cancel, and the answer is false and not an
    // exception.
    EXPECT_FALSE(fechada.cancelador().cancelar());
}
