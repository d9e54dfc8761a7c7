/*
 * Runs the connection layer against a server over TCP and checks what callers see when a login is
 * refused, the attachment dies or the network stops answering. The fixture opens vitima with
 * automatic reconnection and a recorder as its recovery handler. Tests break a connection by
 * deleting its attachment from another one, or by switching a TCP relay placed in front of the
 * server. The next statement then meets the break, and the tests compare the actions offered, the
 * event counts, the connection state and the saved rows.
 */
#include "BancoDeTeste.h"
#include "RetransmissorTcp.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace kalvo;
using namespace kalvo::db;

namespace {

// The id belongs to the attachment, so a changed value proves a reconnection. The call is also the
// tests' way to use a connection and make it notice a drop.
qint64 idDaConexao(Conexao& c)
{
    Transacao tr(c, OpcoesTransacao::Leitura());
    Consulta q(tr, QStringLiteral("select current_connection from rdb$database"));
    q.executar();
    return q.campo(0).comoInteiro();
}

// Kills the attachment from another one, as an administrator would.
void derrubar(const ParametrosConexao& p, qint64 id)
{
    // The victim's own object is not touched here; the tests meet the drop at the next statement
    // they run on it.
    Conexao admin;
    admin.conectar(p);
    Transacao tr(admin);
    Consulta q(tr, QStringLiteral("delete from mon$attachments where mon$attachment_id = :ID"));
    q.param(QStringLiteral("ID"), id);
    q.executar();
    tr.commit();
}

struct Gravador : RecuperacaoConexao {
    // Must be set before a drop is met, because recuperar calls it without checking; an empty
    // std::function throws.
    std::function<void(AcaoRecuperacao&)> escolher;
    std::vector<AcaoRecuperacao> recebidas;
    int restauradas = 0;
    int perdidas = 0;
    void recuperar(Conexao&, const ErroBanco& erro, AcaoRecuperacao& acao) override
    {
        EXPECT_TRUE(erro.ehQuedaDeConexao()) << erro.mensagem().toStdString();
        // Stored before escolher changes it, so recebidas holds what the layer offered and not
        // what the test answered.
        recebidas.push_back(acao);
        escolher(acao);
    }
    void restaurada(Conexao&) override { ++restauradas; }
    void perdida(Conexao&) override { ++perdidas; }
};

class ServidorCompartilhado : public ::testing::Test {
protected:
    // Declared before vitima, so it is destroyed after it and the connection object goes first.
    teste::BancoDeTeste banco;
    ParametrosConexao p;
    Conexao vitima;
    std::shared_ptr<Gravador> gravador = std::make_shared<Gravador>();
    // Counted by the connection's own callbacks, apart from the recorder's counters, so that both
    // ways of reporting are checked.
    int restauros = 0;
    int perdas = 0;

    void SetUp() override
    {
        KALVO_EXIGE_SERVIDOR();
        p = teste::ServidorDeTeste::parametros(banco.caminho());
        vitima.definirReconexaoAutomatica(true);
        // No pause between attempts, which keeps the tests that reconnect short.
        vitima.definirIntervaloDeReconexaoMs(0);
        vitima.definirRecuperacao(gravador);
        vitima.aoRestaurar = [&](Conexao&) { ++restauros; };
        vitima.aoPerder = [&](Conexao&) { ++perdas; };
        vitima.conectar(p);
    }
};

} // namespace

TEST_F(ServidorCompartilhado, SenhaErradaELoginRecusado)
{
    auto errada = p;
    errada.senha += QStringLiteral("x");
    Conexao c;
    try {
        c.conectar(errada);
        FAIL() << "senha errada aceita";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.eh(TipoErroBanco::LoginRecusado)) << e.mensagem().toStdString();
        // A refused login must not look like a drop, or a wrong password would count as a reason
        // to reconnect.
        EXPECT_FALSE(e.ehQuedaDeConexao());
    }
}

TEST_F(ServidorCompartilhado, ConexaoDerrubadaVoltaQuandoARecuperacaoRepete)
{
    gravador->escolher = [](AcaoRecuperacao& a) { a = AcaoRecuperacao::Repetir; };
    const qint64 antes = idDaConexao(vitima);
    derrubar(p, antes);
    const qint64 depois = idDaConexao(vitima); // the read runs again on the new attachment
    EXPECT_NE(depois, antes);
    // One offer is enough: Padrao comes in, the answer is Repetir, and the attempt succeeds before
    // a second offer is needed.
    EXPECT_EQ(gravador->recebidas, std::vector<AcaoRecuperacao>{AcaoRecuperacao::Padrao});
    EXPECT_EQ(gravador->restauradas, 1);
    EXPECT_EQ(restauros, 1);
    EXPECT_EQ(perdas, 0);
    EXPECT_FALSE(vitima.perdida());
}

TEST_F(ServidorCompartilhado, ConexaoDerrubadaFicaPerdidaQuandoARecuperacaoFalha)
{
    gravador->escolher = [](AcaoRecuperacao& a) { a = AcaoRecuperacao::Falhar; };
    derrubar(p, idDaConexao(vitima));
    try {
        idDaConexao(vitima);
        FAIL() << "a queda não foi acusada";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.eh(TipoErroBanco::ServidorCaiu)) << e.mensagem().toStdString();
        // The error carries both views: the engine's code gives ServidorCaiu, and the layer's mark
        // says that the connection was given up.
        EXPECT_EQ(e.falhaDaCamada(), FalhaDaCamada::ConexaoPerdida);
    }
    EXPECT_EQ(gravador->perdidas, 1);
    EXPECT_EQ(perdas, 1);
    EXPECT_EQ(restauros, 0);
    EXPECT_FALSE(vitima.conectado());
    EXPECT_TRUE(vitima.perdida());

    // Without automatic connect the next use fails at once; with it, the next use connects.
    try {
        idDaConexao(vitima);
        FAIL();
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.falhaDaCamada(), FalhaDaCamada::ConexaoPerdida);
    }
    int conexoes = 0;
    // Set only now, so the count covers just the automatic connect and must be 1.
    vitima.depoisDeConectar = [&](Conexao&) { ++conexoes; };
    vitima.definirConexaoAutomatica(true);
    EXPECT_GT(idDaConexao(vitima), 0);
    EXPECT_EQ(conexoes, 1);
    EXPECT_FALSE(vitima.perdida());
}

TEST_F(ServidorCompartilhado, GravacaoEmCursoNaoERepetidaDepoisDaVolta)
{
    // With the recorder removed, only aoRestaurar still counts, which is why restauros is checked
    // below.
    vitima.definirRecuperacao(nullptr); // the layer's own series
    {
        Transacao cria(vitima);
        Consulta q(cria, QStringLiteral("create table T_Q (ID integer not null primary key)"));
        q.executar();
        // The table must be committed before the drop, or it would vanish with the attachment and
        // the final count could not run.
        cria.commit();
    }
    Transacao tr(vitima, OpcoesTransacao::Gravacao());
    // The explicit start keeps both inserts in one transaction. Without it a Gravacao()
    // transaction ends with its statement, and row 1 would already be saved when the connection
    // drops.
    tr.iniciar();
    Consulta ins(tr, QStringLiteral("insert into T_Q values (:ID)"));
    ins.param(QStringLiteral("ID"), 1).executar();
    // The id is read in a transaction of its own, so tr stays open with row 1 in it.
    derrubar(p, idDaConexao(vitima));
    try {
        // Repeating this on the new attachment would save row 2 without row 1, so the error must
        // come out even though the connection returns.
        ins.param(QStringLiteral("ID"), 2).executar();
        FAIL() << "a segunda linha entrou sozinha numa transação nova";
    } catch (const ErroBanco& e) {
        EXPECT_TRUE(e.ehQuedaDeConexao()) << e.mensagem().toStdString();
    }
    EXPECT_TRUE(vitima.conectado()); // back, but the open work was the server's to undo
    EXPECT_EQ(restauros, 1);
    EXPECT_FALSE(tr.ativa());
    Transacao l(vitima, OpcoesTransacao::Leitura());
    Consulta n(l, QStringLiteral("select count(*) from T_Q"));
    n.executar();
    // Zero shows both halves: row 1 was undone with the old attachment, and row 2 was not run
    // again on the new one.
    EXPECT_EQ(n.campo(0).comoInteiro(), 0);
}

TEST_F(ServidorCompartilhado, OQueOEventoDaVoltaLancaSaiPelaChamada)
{
    // Leaves the offered action alone, so the layer's default handling brings the connection back.
    gravador->escolher = [](AcaoRecuperacao&) {};
    vitima.aoRestaurar = [](Conexao&) { throw Exception(QStringLiteral("refeita no meio da gravação")); };
    derrubar(p, idDaConexao(vitima));
    try {
        idDaConexao(vitima);
        FAIL();
    } catch (const ErroBanco& e) {
        // Caught ahead of Exception so that an engine error is told apart from the one the event
        // threw.
        FAIL() << "erro do motor em vez do evento: " << e.mensagem().toStdString();
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("refeita no meio da gravação"));
    }
    // The exception from the event does not undo the reconnection that came before it.
    EXPECT_TRUE(vitima.conectado());
}

TEST_F(ServidorCompartilhado, RecuperacaoRecebeAAcaoAnteriorEParaNoLimite)
{
    // Deleting the attachment would still let a new connection in; the relay can also refuse new
    // ones, so the attempts keep failing.
    teste::RetransmissorTcp rele(p.servidor, p.porta);
    auto viaRele = p;
    viaRele.porta = rele.porta();
    viaRele.servidor = QStringLiteral("127.0.0.1");
    Conexao c;
    auto g = std::make_shared<Gravador>();
    int extras = 0;
    // Retry at once, then give up at the third further retry.
    g->escolher = [&](AcaoRecuperacao& a) {
        if (a == AcaoRecuperacao::Padrao)
            a = AcaoRecuperacao::Repetir;
        else if (++extras >= 3)
            a = AcaoRecuperacao::Falhar;
    };
    c.definirReconexaoAutomatica(true);
    c.definirIntervaloDeReconexaoMs(0);
    c.definirRecuperacao(g);
    c.conectar(viaRele);
    EXPECT_GT(idDaConexao(c), 0);

    rele.recusar(); // the open connection is reset and new ones are refused
    EXPECT_THROW(idDaConexao(c), ErroBanco);
    // The first offer is Padrao and the later ones repeat the last answer, Repetir. Offers two and
    // three raise extras to 1 and 2; the fourth raises it to 3 and is answered with Falhar, so
    // four offers are recorded.
    const std::vector<AcaoRecuperacao> esperadas{AcaoRecuperacao::Padrao, AcaoRecuperacao::Repetir,
                                                 AcaoRecuperacao::Repetir, AcaoRecuperacao::Repetir};
    EXPECT_EQ(g->recebidas, esperadas);
    EXPECT_EQ(g->perdidas, 1);
    EXPECT_EQ(g->restauradas, 0);

    rele.encaminhar();
    // The series was given up, so the restored route alone is not enough; automatic connect lets
    // the next use open the connection.
    c.definirConexaoAutomatica(true);
    EXPECT_GT(idDaConexao(c), 0);
}

TEST_F(ServidorCompartilhado, SerieDaCamadaEsperaOIntervaloEntreAsTentativas)
{
    teste::RetransmissorTcp rele(p.servidor, p.porta);
    auto viaRele = p;
    viaRele.porta = rele.porta();
    viaRele.servidor = QStringLiteral("127.0.0.1");
    Conexao c;
    auto g = std::make_shared<Gravador>(); // leaves every action as it comes: the layer's series
    g->escolher = [](AcaoRecuperacao&) {};
    c.definirReconexaoAutomatica(true);
    c.definirTentativasDeReconexao(4);
    c.definirIntervaloDeReconexaoMs(150);
    c.definirRecuperacao(g);
    c.conectar(viaRele);
    // A hard stop: without a working connection first, the time measured below would say nothing
    // about reconnecting.
    ASSERT_GT(idDaConexao(c), 0);

    rele.recusar();
    // Taken after the cut, so the time covers the failing call and its series. The steady clock is
    // not moved by changes to the system time.
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_THROW(idDaConexao(c), ErroBanco);
    const auto passou = std::chrono::steady_clock::now() - inicio;
    // Four attempts, the pause before each but the first.
    EXPECT_GE(passou, std::chrono::milliseconds(3 * 150));
    // The whole series counts as one loss, not one per attempt.
    EXPECT_EQ(g->perdidas, 1);
}

TEST_F(ServidorCompartilhado, ReleRecusaOuSilenciaAConexao)
{
    teste::RetransmissorTcp rele(p.servidor, p.porta);
    auto viaRele = p;
    viaRele.servidor = QStringLiteral("127.0.0.1");
    viaRele.porta = rele.porta();
    viaRele.tempoLimiteConexaoSeg = 2; // also for a port that never answers
    {
        // The block closes this connection before the relay changes mode, and the count of 1
        // proves that the traffic really goes through the relay.
        Conexao c;
        c.conectar(viaRele);
        EXPECT_GT(idDaConexao(c), 0);
        EXPECT_EQ(rele.conexoesAbertas(), 1);
    }

    struct Caso {
        const char* nome;
        // A member pointer lets one loop drive both ways of failing.
        void (teste::RetransmissorTcp::*modo)();
    };
    const Caso casos[] = {{"recusa", &teste::RetransmissorTcp::recusar},
                          {"silencio", &teste::RetransmissorTcp::silenciar}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        (rele.*caso.modo)();
        // Connects on another thread so that this one can limit the wait. The outcome travels back
        // as text, and an unexpected error brings its message along.
        auto tentativa = std::async(std::launch::async, [&] {
            Conexao c;
            try {
                c.conectar(viaRele);
                return std::string("conectou");
            } catch (const ErroBanco& e) {
                return e.eh(TipoErroBanco::ServidorCaiu) ? std::string("caiu") : std::string("outro: ") + e.what();
            }
        });
        // A guard against a hang, not a speed goal: the connect time-out is 2 s.
        ASSERT_EQ(tentativa.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(tentativa.get(), "caiu");
        // Back to forwarding, so the next mode starts from a working relay.
        rele.encaminhar();
    }
}

// Over the network a write whose count is left for later still fails at its own executar():
// nothing of it waits for the next request, and the transaction goes on after the failure.
TEST_F(ServidorCompartilhado, EscritaSemContagemFalhaNaPropriaExecucao)
{
    teste::Executar(vitima, QStringLiteral("create table T_ADIADA (ID integer not null primary key, "
                                           "V integer check (V >= 0))"));
    teste::Executar(vitima, QStringLiteral("insert into T_ADIADA values (1, 1)"));
    struct Caso {
        const char* nome;
        const char* sql;
        int valor;
        bool falha;
    };
    // The order matters: the two failing cases must leave V at 1, and only the last one changes
    // it, to 7. The expected value after each case relies on that.
    const Caso casos[] = {
        {"check", "update T_ADIADA set V = :V where ID = 1", -1, true},
        {"chave", "insert into T_ADIADA (ID, V) values (1, :V)", 5, true},
        {"boa", "update T_ADIADA set V = :V where ID = 1", 7, false},
    };
    Transacao tr(vitima, OpcoesTransacao::Gravacao());
    // Started explicitly so that one transaction spans the three cases and a failed statement does
    // not end it.
    tr.iniciar();
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Consulta q(tr, QString::fromLatin1(k.sql));
        // Chosen before executar(), since it is the run without a row count that is being tested.
        q.contarLinhasSoQuandoPedidas();
        q.param(QStringLiteral("V"), k.valor);
        bool falhou = false;
        try {
            q.executar();
        } catch (const ErroBanco& e) {
            falhou = true;
            if (std::string(k.nome) == "chave") {
                EXPECT_TRUE(e.eh(TipoErroBanco::ViolacaoUnica)) << e.what();
            }
        }
        EXPECT_EQ(falhou, k.falha);
        // the next statement of the transaction is not the one that carries the failure
        EXPECT_EQ(LerValor(tr, QStringLiteral("select V from T_ADIADA where ID = 1")).comoInteiro(), k.falha ? 1 : 7);
    }
    tr.commit();
    // Read after the commit through the connection, to show that the good update was saved despite
    // the two failures before it.
    EXPECT_EQ(teste::Ler(vitima, QStringLiteral("select V from T_ADIADA where ID = 1")).comoInteiro(), 7);
}
