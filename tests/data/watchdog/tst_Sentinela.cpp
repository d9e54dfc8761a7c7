/*
 * Drives TSentinela, which watches the connection to the database server, through whole outages
 * without a network or a real wait. Mundo supplies the clock, the knock on the server's port, the
 * database probe and the connection description, and the tests set what each one returns. Ciclo
 * does one round of checking and says how long to wait for the next; Ler gives the current state,
 * Tique tells subscribers about changes and marks the screen as alive, and Vigiar acts when those
 * marks stop. Iniciar has to come first, as the state is esDesligada until then.
 */
#include "DadosDeTeste.h"
#include "data/connection/uConfigConexao.h"
#include "data/watchdog/uSentinelaConexao.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

using namespace kalvo;

namespace {

// A fake world: the clock moves only when the test (or the fake probe) moves it.
struct Mundo {
    // In milliseconds; it starts above zero, so a time of 0 cannot be taken for the present.
    quint64 tick = 100000;
    QDateTime base = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
    int demoraMs = 100;
    bool responde = true;
    int sondagens = 0;
    // What the knock finds: mqSemResposta means that nobody answered on the network, while mqBanco
    // means that the port answers and the trouble, if any, lies in the database.
    TMotivoQueda batida = mqBanco;
    int batidas = 0;
    // Empty means that no description can be read; the sentinel then stays with the parameters it
    // has.
    std::optional<TConfigConexao> descricao;
    int leituras = 0;
    // Runs inside each probe until it is replaced, and lets a test look at the sentinel while the
    // answer is still pending.
    std::function<void()> duranteASonda;

    // Derived from the tick, so both clocks move together and times can be compared exactly: tick
    // 100000 is 10:01:40.
    QDateTime agora() const { return base.addMSecs(qint64(tick)); }

    // The lambdas hold a pointer to this object, which therefore has to outlive the sentinel that
    // uses them.
    TAmbienteSentinela ambiente()
    {
        TAmbienteSentinela a;
        a.Tick = [this] { return tick; };
        a.Agora = [this] { return agora(); };
        a.Bater = [this](const QString&, int, int) {
            ++batidas;
            return batida;
        };
        // The order matters: the hook runs before the clock moves, so it sees the moment the probe
        // began, and the delay is added before the answer is returned, so the sentinel measures
        // demoraMs.
        a.Sondar = [this](QString& erro) {
            ++sondagens;
            if (duranteASonda)
                duranteASonda();
            tick += quint64(demoraMs);
            if (!responde)
                erro = QStringLiteral("falhou no teste");
            return responde;
        };
        // On failure the caller's configuration is left untouched.
        a.LerDescricao = [this](TConfigConexao& c) {
            ++leituras;
            if (!descricao)
                return false;
            c = *descricao;
            return true;
        };
        return a;
    }
};

const QStringList kParametros{QStringLiteral("DriverID=FB"), QStringLiteral("Server=srv-loja"), QStringLiteral("Port=3050"),
                              QStringLiteral("Database=/dados/loja.fdb")};

class Sentinela : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasta = std::make_unique<teste::PastaDoSistema>();
        s = std::make_unique<TSentinela>(mundo.ambiente());
    }
    void iniciar(const QStringList& p = kParametros)
    {
        s->Iniciar(p, QStringLiteral("CAIXA01"), QStringLiteral("kalvo"), QStringLiteral("1.0.0.0"),
                   QStringLiteral("10.0.0.5"), false);
    }
    // One probe that takes ms and answers or not; then the clock reaches the next cycle.
    void ciclo(int ms, bool responde = true)
    {
        mundo.demoraMs = ms;
        mundo.responde = responde;
        int espera = 0;
        // A fatal failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(s->Ciclo(espera));
        // The clock now stands where the next probe will begin; the tests rely on this to know the
        // start of an outage beforehand.
        mundo.tick += quint64(espera);
    }

    // Declared before the sentinel and so destroyed after it, as the sentinel calls into it.
    Mundo mundo;
    std::unique_ptr<teste::PastaDoSistema> pasta;
    std::unique_ptr<TSentinela> s;
};

} // namespace

// A delay is turned into failures: the first once 3000 ms are passed, the second on reaching 5000
// and one more 2000 ms later. So 4999 is still 1, 5000 is 2 and 7000 is 3.
TEST(SentinelaRegras, FalhasPorDemora)
{
    const std::pair<qint64, int> casos[] = {{0, 0}, {3000, 0}, {3001, 1}, {4999, 1}, {5000, 2}, {6999, 2}, {7000, 3}};
    for (const auto& [ms, falhas] : casos) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(FalhasPorDemora(ms), falhas);
    }
}

TEST(SentinelaRegras, CodigoDoMotivo)
{
    EXPECT_EQ(CodigoDoMotivo(mqRecusada), QStringLiteral("RECUSADA"));
    EXPECT_EQ(CodigoDoMotivo(mqBanco), QStringLiteral("BANCO"));
    EXPECT_EQ(CodigoDoMotivo(mqSemResposta), QStringLiteral("SEM_RESPOSTA"));
    // Without a known reason the code falls back to the one for no answer, so the text is never
    // empty.
    EXPECT_EQ(CodigoDoMotivo(mqNenhum), QStringLiteral("SEM_RESPOSTA"));
}

TEST(SentinelaRegras, TextosDoEstado)
{
    TLeituraServidor l;
    l.Desde = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7));
    l.LatenciaMs = 42;
    // A reading that has not been given a state shows no text.
    EXPECT_EQ(TextoDoEstadoServidor(l), QString());
    l.Estado = esConectado;
    EXPECT_EQ(TextoDoEstadoServidor(l), QStringLiteral("Servidor conectado"));
    EXPECT_EQ(ExplicacaoDoEstadoServidor(l), QStringLiteral("O banco do servidor respondeu em 42 ms (conferido a cada 2 s)."));
    l.Estado = esInstavel;
    EXPECT_EQ(ExplicacaoDoEstadoServidor(l),
              QStringLiteral("Uma conferência do servidor ficou sem resposta às 09:05:07. Se acontecer de novo, o "
                             "indicador passa a mostrar \"Sem servidor\"."));
    // The last answer and the count are still unset here, so the explanation is the reason alone;
    // each gets its own line once it is filled in below.
    l.Estado = esSemServidor;
    l.Motivo = mqRecusada;
    EXPECT_EQ(TextoDoEstadoServidor(l), QStringLiteral("Sem servidor desde 09:05"));
    EXPECT_EQ(ExplicacaoDoEstadoServidor(l),
              QStringLiteral("O computador do servidor responde, mas o Firebird não aceita a conexão: o serviço do banco "
                             "pode estar parado."));
    l.Motivo = mqSemResposta;
    l.UltimaResposta = QDateTime(QDate(2026, 12, 15), QTime(9, 4, 59));
    l.ContagemEm = QDateTime(QDate(2026, 12, 15), QTime(9, 4));
    l.Conectados = 3;
    l.Abertos = 5;
    EXPECT_EQ(ExplicacaoDoEstadoServidor(l),
              QStringLiteral("O computador do servidor não responde: pode ser a rede, a VPN ou o servidor desligado.\r\n"
                             "Última resposta do servidor às 09:04:59.\r\n"
                             "Às 09:04, 3 de 5 computadores com o sistema aberto estavam conectados."));
    l.Abertos = 0; // no count line without open computers
    EXPECT_FALSE(ExplicacaoDoEstadoServidor(l).contains(QStringLiteral("computadores")));
}

TEST_F(Sentinela, AntesDeIniciarEstaDesligadaEDepoisConfere)
{
    EXPECT_EQ(s->Ler().Estado, esDesligada);
    iniciar();
    EXPECT_EQ(s->Ler().Estado, esVerificando);
    // The state counts from the moment of starting, before any probe.
    EXPECT_EQ(s->Ler().Desde, mundo.agora());
}

// An answer is judged by how long it took: up to 1500 ms is connected, up to 3000 slow, and beyond
// that FalhasPorDemora decides. One answer after 5000 ms is worth two failures and opens an outage
// at once.
TEST_F(Sentinela, DuracaoDaSondagemDecideOEstado)
{
    struct Caso {
        int ms;
        TEstadoServidor estado;
        int falhas;
        TMotivoQueda motivo;
    };
    const Caso casos[] = {
        {100, esConectado, 0, mqNenhum},
        {1500, esConectado, 0, mqNenhum},
        {1501, esLento, 0, mqNenhum},
        {3000, esLento, 0, mqNenhum},
        {3001, esInstavel, 1, mqNenhum},
        {5000, esSemServidor, 2, mqSemResposta}, // answered, but too slowly
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ms);
        // A new sentinel for each case, so that failures of the previous one are not added to this
        // one.
        s = std::make_unique<TSentinela>(mundo.ambiente());
        iniciar();
        ciclo(c.ms);
        const TLeituraServidor l = s->Ler();
        EXPECT_EQ(l.Estado, c.estado);
        // For the 5000 ms case the reason is no answer, although the knock is set to mqBanco.
        EXPECT_EQ(l.Motivo, c.motivo);
        EXPECT_EQ(s->Falhas(), c.falhas);
        EXPECT_EQ(l.LatenciaMs, c.ms); // it did answer
        EXPECT_TRUE(l.UltimaResposta.isValid());
        EXPECT_TRUE(l.Erro.isEmpty());
    }
}

TEST_F(Sentinela, DuasFalhasAbremQuedaComOMotivoDaBatida)
{
    const std::pair<TMotivoQueda, const char*> casos[] = {
        {mqRecusada, "RECUSADA"}, {mqBanco, "BANCO"}, {mqSemResposta, "SEM_RESPOSTA"}};
    for (const auto& [motivo, codigo] : casos) {
        SCOPED_TRACE(codigo);
        s = std::make_unique<TSentinela>(mundo.ambiente());
        // Set again for each case because the end of the loop changes it.
        mundo.batida = motivo;
        iniciar();
        ciclo(100);
        // The start of the probe about to fail, not the moment 100 ms later when the failure is
        // known.
        const QDateTime primeira = mundo.agora();
        ciclo(100, false);
        EXPECT_EQ(s->Ler().Estado, esInstavel);
        EXPECT_EQ(s->Ler().Desde, primeira);
        EXPECT_EQ(s->Ler().Erro, QStringLiteral("falhou no teste"));
        // The second failure in a row opens the outage, and the knock tells its reason.
        ciclo(100, false);
        TLeituraServidor l = s->Ler();
        EXPECT_EQ(l.Estado, esSemServidor);
        EXPECT_EQ(l.Motivo, motivo);
        EXPECT_EQ(l.Desde, primeira); // the outage began with its first failure
        EXPECT_EQ(s->SemResposta(), motivo == mqSemResposta);
        // Needed for the silent case: there the knock stands in for the probe, and the outage
        // would not end while it finds nothing.
        mundo.batida = mqBanco; // the port answers again
        ciclo(100);
        l = s->Ler();
        EXPECT_EQ(l.Estado, esConectado);
        EXPECT_EQ(l.Motivo, mqNenhum);
        // The outage is queued when it closes, with the reason it was opened with and not the
        // latest knock.
        ASSERT_EQ(s->QuedasPendentes().size(), 1u);
        const TQuedaPendente q = s->QuedasPendentes().front();
        EXPECT_EQ(q.Inicio, primeira);
        EXPECT_EQ(q.Motivo, motivo);
        EXPECT_EQ(q.Detalhe, QStringLiteral("falhou no teste"));
        EXPECT_GT(q.DuracaoMs, 0);
    }
}

TEST_F(Sentinela, NaQuedaSemRespostaABatidaSubstituiASondagem)
{
    mundo.batida = mqSemResposta;
    iniciar();
    ciclo(100, false);
    ciclo(100, false);
    ASSERT_EQ(s->Ler().Estado, esSemServidor);
    const int sondagens = mundo.sondagens;
    // The probe would succeed now, so an unchanged count and state show that the knock alone
    // decided.
    ciclo(100, true); // the knock still finds nothing: the database is not even tried
    EXPECT_EQ(mundo.sondagens, sondagens);
    EXPECT_TRUE(s->Ler().Erro.contains(QStringLiteral("srv-loja:3050 sem resposta na rede")));
    EXPECT_TRUE(s->SemResposta());
    mundo.batida = mqBanco; // the port answers again: the probe runs and closes the outage
    ciclo(100, true);
    EXPECT_EQ(mundo.sondagens, sondagens + 1);
    EXPECT_EQ(s->Ler().Estado, esConectado);
    EXPECT_FALSE(s->SemResposta());
}

// A good probe sets the failure count back to 0, so five failures with an answer after each never
// reach the two in a row that open an outage.
TEST_F(Sentinela, FalhasIsoladasNuncaAbremQueda)
{
    iniciar();
    for (int i = 0; i < 5; ++i) {
        ciclo(100, false);
        EXPECT_EQ(s->Ler().Estado, esInstavel);
        ciclo(100);
        EXPECT_EQ(s->Ler().Estado, esConectado);
        EXPECT_EQ(s->Falhas(), 0);
    }
    EXPECT_TRUE(s->QuedasPendentes().empty());
}

// Ler adds the age of the pending probe to the state, so a probe that hangs shows up before it
// returns. The limits are those of FalhasPorDemora: 3000 ms changes nothing, 3001 is one failure
// and 5000 is two.
TEST_F(Sentinela, LerEnvelheceEnquantoASondaPende)
{
    iniciar();
    ciclo(100);
    ASSERT_EQ(s->Ler().Estado, esConectado);
    std::vector<TLeituraServidor> vistas;
    QDateTime inicio;
    // Ler is called here from within Ciclo on the same thread, so Ciclo must not hold a
    // non-recursive lock that Ler needs while it probes.
    mundo.duranteASonda = [&] {
        inicio = mundo.agora();
        for (int ms : {3000, 1, 1999, 1}) { // 3000, 3001, 5000, 5001 ms into the probe
            mundo.tick += quint64(ms);
            vistas.push_back(s->Ler());
        }
        // Takes back the 3000 + 1 + 1999 + 1 ms, so the probe itself ends as a quick one of 100
        // ms.
        mundo.tick -= 5001;
    };
    mundo.demoraMs = 100;
    int espera = 0;
    ASSERT_TRUE(s->Ciclo(espera));
    ASSERT_EQ(vistas.size(), 4u);
    EXPECT_EQ(vistas[0].Estado, esConectado);
    EXPECT_EQ(vistas[1].Estado, esInstavel);
    EXPECT_EQ(vistas[1].Desde, inicio);
    EXPECT_EQ(vistas[2].Estado, esSemServidor);
    EXPECT_EQ(vistas[2].Motivo, mqSemResposta);
    EXPECT_EQ(vistas[2].Desde, inicio);
    EXPECT_EQ(vistas[3].Estado, esSemServidor);
}

// The recorded failure and the one from the probe pending for 3001 ms add up to two, enough for an
// outage. The reason is no answer even with the knock set to refused, and the start stays that of
// the first failure.
TEST_F(Sentinela, UmaFalhaMaisUmaSondaPendenteJaESemServidor)
{
    mundo.batida = mqRecusada;
    iniciar();
    ciclo(100, false);
    ASSERT_EQ(s->Ler().Estado, esInstavel);
    const QDateTime primeira = s->Ler().Desde;
    TLeituraServidor vista;
    mundo.duranteASonda = [&] {
        mundo.tick += 3001;
        vista = s->Ler();
        mundo.tick -= 3001;
    };
    int espera = 0;
    ASSERT_TRUE(s->Ciclo(espera));
    EXPECT_EQ(vista.Estado, esSemServidor);
    EXPECT_EQ(vista.Motivo, mqSemResposta);
    EXPECT_EQ(vista.Desde, primeira);
}

TEST_F(Sentinela, GuardaAsCinquentaQuedasMaisRecentes)
{
    iniciar();
    std::vector<QDateTime> inicios;
    // Each round closes the outage of the round before with a good probe and opens a new one with
    // two failures; the good probe after the loop closes the last, which makes 51.
    for (int i = 0; i < 51; ++i) {
        ciclo(100);
        // Taken between the good probe and the first failure, where the outage begins.
        inicios.push_back(mundo.agora());
        ciclo(100, false);
        ciclo(100, false);
    }
    ciclo(100);
    const auto quedas = s->QuedasPendentes();
    ASSERT_EQ(quedas.size(), 50u);
    EXPECT_EQ(quedas.front().Inicio, inicios[1]); // the first one went
    EXPECT_EQ(quedas.back().Inicio, inicios[50]);
}

namespace {
// Subscriber that notes each reading before it raises, so a call that ends in an exception is
// still counted.
struct Tela {
    std::vector<TLeituraServidor> vistas;
    bool lancar = false;
    void AoMudar(const TLeituraServidor& l)
    {
        vistas.push_back(l);
        if (lancar)
            throw std::runtime_error("indicador quebrado");
    }
};
} // namespace

TEST_F(Sentinela, AssinantesSoQuandoALeituraMuda)
{
    iniciar();
    Tela a, b;
    s->Assinar(TAoMudarServidor::De<Tela, &Tela::AoMudar>(&a));
    // A subscriber is known by its object and method together: the same pair is not added twice,
    // while the same method on b is a separate one.
    s->Assinar(TAoMudarServidor::De<Tela, &Tela::AoMudar>(&a)); // already there
    s->Assinar(TAoMudarServidor::De<Tela, &Tela::AoMudar>(&b));
    a.lancar = true;
    s->Tique();
    EXPECT_EQ(a.vistas.size(), 1u);
    EXPECT_EQ(b.vistas.size(), 1u); // still called after the first one raised
    // Nothing changed since the last call, so nobody is told.
    s->Tique();
    EXPECT_EQ(a.vistas.size(), 1u);
    ciclo(100);
    s->Tique();
    ASSERT_EQ(b.vistas.size(), 2u);
    EXPECT_EQ(b.vistas.back().Estado, esConectado);
    ciclo(120); // only the latency changed
    s->Tique();
    EXPECT_EQ(b.vistas.size(), 2u);
    s->Cancelar(TAoMudarServidor::De<Tela, &Tela::AoMudar>(&b));
    ciclo(100, false);
    s->Tique();
    // Three notices in all: the first reading, connected and unstable. The cancelled b stays at
    // two.
    EXPECT_EQ(a.vistas.size(), 3u);
    EXPECT_EQ(b.vistas.size(), 2u);
    // The subscriber raised on each of its three calls, but the same error is logged once.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("indicador quebrado")), 1);
}

// Vigiar measures the time since the last Tique. At 4000 ms it knocks, and if nobody answers it
// has the stuck connection released, once for each stall.
TEST_F(Sentinela, VigiaSoltaUmaVezPorParada)
{
    iniciar();
    int soltas = 0;
    s->DefinirSoltarConexao([&] {
        ++soltas;
        return true;
    });
    // No cycle runs in this test, so the knocks and the SemResposta below come from Vigiar alone.
    mundo.batida = mqSemResposta;
    s->Vigiar(); // no heartbeat of the screen yet
    EXPECT_EQ(mundo.batidas, 0);
    // Marks the screen as alive; the 4000 ms count from here.
    s->Tique();
    mundo.tick += 3999;
    s->Vigiar();
    EXPECT_EQ(mundo.batidas, 0);
    mundo.tick += 1;
    s->Vigiar();
    EXPECT_EQ(mundo.batidas, 1);
    EXPECT_EQ(soltas, 1);
    EXPECT_TRUE(s->SemResposta()); // the silent knock is remembered
    for (int i = 0; i < 10; ++i) {
        mundo.tick += 1000;
        s->Vigiar();
    }
    EXPECT_EQ(soltas, 1); // the same stall
    EXPECT_EQ(mundo.batidas, 1);
    // Ends the stall and allows another release; without it the next one would still be held back.
    s->Tique(); // the screen came back...
    s->Vigiar();
    mundo.tick += 4000; // ...and froze again
    s->Vigiar();
    EXPECT_EQ(soltas, 2);
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("conexao presa solta")), 2);
    // The silence found by a knock is not remembered for ever: 15 s later it no longer counts.
    mundo.tick += 15000;
    EXPECT_FALSE(s->SemResposta());
}

TEST_F(Sentinela, VigiaNaoSoltaQuandoOServidorAtendeEBateNoMaximoACada5s)
{
    iniciar();
    int soltas = 0;
    s->DefinirSoltarConexao([&] {
        ++soltas;
        return true;
    });
    mundo.batida = mqBanco;
    s->Tique();
    mundo.tick += 4000;
    // The ten calls fall from 4 s to 13 s of the stall; a third knock would be due at 14 s.
    for (int i = 0; i < 10; ++i) {
        s->Vigiar();
        mundo.tick += 1000;
    }
    EXPECT_EQ(soltas, 0);
    EXPECT_EQ(mundo.batidas, 2); // at 4 s and at 9 s of the stall
}

TEST_F(Sentinela, BancoLocalSegueADescricaoEPassaAConferir)
{
    // An empty server means a local database: there is nothing to probe, and the cycle only
    // returns every 5000 ms to see whether the description has changed.
    iniciar({QStringLiteral("Server="), QStringLiteral("Database=/dados/local.fdb")});
    EXPECT_EQ(s->Ler().Estado, esLocal);
    int espera = 0;
    ASSERT_TRUE(s->Ciclo(espera));
    EXPECT_EQ(espera, 5000);
    EXPECT_EQ(mundo.sondagens, 0);
    TConfigConexao c;
    c.Arquivo = QStringLiteral("Banco.ini");
    c.Origem = ocBancoIni;
    c.Servidor = QStringLiteral("novo-srv");
    c.Porta = 3051;
    c.Banco = QStringLiteral("/dados/loja.fdb");
    mundo.descricao = c;
    // Counted from the first cycle, which already tried to read the description.
    mundo.tick += 4999; // read at most every 5 s
    ASSERT_TRUE(s->Ciclo(espera));
    EXPECT_EQ(s->Ler().Estado, esLocal);
    mundo.tick += 1;
    mundo.demoraMs = 100;
    // One cycle reads the new description, leaves the local state and probes the new server.
    ASSERT_TRUE(s->Ciclo(espera));
    EXPECT_EQ(mundo.sondagens, 1);
    EXPECT_EQ(s->Ler().Estado, esConectado);
    EXPECT_EQ(ValorDoParametro(s->Parametros(), QStringLiteral("Server")), QStringLiteral("novo-srv"));
    EXPECT_EQ(ValorDoParametro(s->Parametros(), QStringLiteral("Port")), QStringLiteral("3051"));
    // The old side of the message has no server name, hence the words in its place.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("de sem servidor para novo-srv:3051")), 1);
}

TEST_F(Sentinela, DescricaoNovaZeraAQuedaEVoltaAConferir)
{
    mundo.batida = mqRecusada;
    iniciar();
    ciclo(100, false);
    ciclo(100, false);
    ASSERT_EQ(s->Ler().Estado, esSemServidor);
    TConfigConexao c;
    c.Arquivo = QStringLiteral("Banco.ini");
    c.Servidor = QStringLiteral("SRV-LOJA"); // the same server in other letters: no change
    c.Porta = 3050;
    c.Banco = QStringLiteral("/dados/loja.fdb");
    mundo.descricao = c;
    // Makes the description due for reading; otherwise the unchanged state would prove nothing.
    mundo.tick += 5000;
    ciclo(100, false);
    EXPECT_EQ(s->Ler().Estado, esSemServidor);
    c.Porta = 3052;
    mundo.descricao = c;
    mundo.tick += 5000;
    // The state goes back to checking before the new server is probed, so the screen does not show
    // the old outage for it.
    mundo.duranteASonda = [&] { EXPECT_EQ(s->Ler().Estado, esVerificando); };
    ciclo(100, false);
    // The two failures of the old port are forgotten: this one is the first, and one alone is only
    // unstable.
    EXPECT_EQ(s->Ler().Estado, esInstavel); // the count started over
}

TEST_F(Sentinela, EncerrarParaOCiclo)
{
    iniciar();
    ciclo(100);
    s->Encerrar();
    int espera = 0;
    // False tells the caller to stop calling; until then the cycles here return true.
    EXPECT_FALSE(s->Ciclo(espera));
}

TEST_F(Sentinela, PortaNoServidorOuEmPortEhOMesmoServidor)
{
    // Neither form of the same server is a new description: the outage and its count stay.
    struct Caso {
        const char* nome;
        QStringList parametros;
        QString servidor;
        int porta;
    };
    // The port is written once in the server name and once apart, on either side of the
    // comparison. In the second case the name carries 3051 while the port field keeps the default,
    // so the port in the name has to win.
    const Caso casos[] = {
        {"parametros com host/porta", {QStringLiteral("Server=srv-loja/3051"), QStringLiteral("Database=/dados/loja.fdb")},
         QStringLiteral("srv-loja"), 3051},
        {"descricao com host/porta",
         {QStringLiteral("Server=srv-loja"), QStringLiteral("Port=3051"), QStringLiteral("Database=/dados/loja.fdb")},
         QStringLiteral("srv-loja/3051"), kPortaPadraoFirebird},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        s = std::make_unique<TSentinela>(mundo.ambiente());
        // Otherwise the new sentinel would read the description left by the previous case.
        mundo.descricao.reset();
        iniciar(c.parametros);
        ciclo(100, false);
        ciclo(100, false);
        ASSERT_EQ(s->Ler().Estado, esSemServidor);
        TConfigConexao d;
        d.Arquivo = QStringLiteral("Banco.ini");
        d.Servidor = c.servidor;
        d.Porta = c.porta;
        d.Banco = QStringLiteral("/dados/loja.fdb");
        mundo.descricao = d;
        // Several readings, each 5 s apart, so that a false change on any of them would show.
        for (int i = 0; i < 3; ++i) {
            mundo.tick += 5000;
            ciclo(100, false);
        }
        EXPECT_EQ(s->Ler().Estado, esSemServidor);
        // The parameters keep the form they were given in; they are not rewritten to match the
        // description.
        EXPECT_EQ(s->Parametros(), c.parametros);
        EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("o Banco.ini mudou")), 0);
    }
    // Another port is another server.
    TConfigConexao d = *mundo.descricao;
    // The name goes back to having no port, so that the port field below is the one that counts.
    d.Servidor = QStringLiteral("srv-loja");
    d.Porta = 3052;
    mundo.descricao = d;
    mundo.tick += 5000;
    ciclo(100, false);
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("de srv-loja:3051 para srv-loja:3052")), 1);
}
