/*
 * Exercises the connection sentinel against live Firebird servers and checks both the reading it
 * offers in memory and the rows it writes to SYNC_TERMINAL and SYNC_QUEDA. The first two tests
 * turn the probe by hand through Ciclo, while the last one starts the sentinel with threads and
 * lets it act alone. Faults come from outside the sentinel: a database shut with gfix, a server
 * frozen and then stopped, a relay that goes silent. A separate connection reads the tables back,
 * so it sees just what the sentinel has committed.
 */
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "RetransmissorTcp.h"
#include "ServidorPrivado.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ErroBanco.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace kalvo;
using namespace std::chrono_literals;

namespace {

QStringList ParametrosDe(const db::ParametrosConexao& p)
{
    return {QStringLiteral("DriverID=FB"), QStringLiteral("Server=") + p.servidor,
            QStringLiteral("Port=") + QString::number(p.porta), QStringLiteral("Database=") + p.banco,
            QStringLiteral("User_Name=") + p.usuario, QStringLiteral("Password=") + p.senha};
}

void Iniciar(TSentinela& s, const db::ParametrosConexao& p, bool threads = false)
{
    s.Iniciar(ParametrosDe(p), QStringLiteral("CAIXA01"), QStringLiteral("kalvo"), QStringLiteral("1.0.0.0"),
              QStringLiteral("10.0.0.5"), threads);
}

// ASSERT_TRUE returns from this helper only, so after a failed cycle the calling test runs on with
// the failure recorded. The suggested wait is dropped, which lets tests probe back to back.
void Ciclo(TSentinela& s)
{
    int espera = 0;
    ASSERT_TRUE(s.Ciclo(espera));
}

// Probes until the reading says connected (at most five probes): on a busy machine the first
// attach, or one right after a thaw, may take long enough to read as slow.
void CicloAteConectar(TSentinela& s)
{
    // Giving up after the last probe is silent, so callers check Estado themselves.
    Ciclo(s);
    for (int i = 0; i < 4 && s.Ler().Estado != esConectado; ++i)
        Ciclo(s);
}

// Polls the reading until it shows that state (at most 20 s).
bool EsperarEstado(const TSentinela& s, TEstadoServidor estado)
{
    for (int i = 0; i < 200; ++i) {
        if (s.Ler().Estado == estado)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

} // namespace

TEST(SentinelaNoServidor, SondaDeVerdadeGravaOPainelEBancoFechadoDaMqBanco)
{
    KALVO_EXIGE_SERVIDOR();
    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    const auto p = teste::ServidorDeTeste::parametros(banco.caminho());
    TSentinela s;
    Iniciar(s, p);
    CicloAteConectar(s);
    EXPECT_EQ(s.Ler().Estado, esConectado) << s.Ler().Erro.toStdString();

    db::Conexao c;
    c.conectar(p);
    // One open row is expected: the clock difference is filled by the probe and ENCERRADO_EM stays
    // null while the sentinel runs.
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select count(*) from SYNC_TERMINAL where COMPUTADOR = 'CAIXA01' and "
                                           "RELOGIO_DIF_S is not null and ENCERRADO_EM is null"))
                  .comoInteiro(),
              1);
    EXPECT_EQ(s.Ler().Abertos, 1);

    s.DefinirUsuario(7, QStringLiteral("maria"), 1);
    s.NumeroFiscalUsado(QStringLiteral("55"), 1, QStringLiteral("1"), 10); // only NFC-e numbers count
    Ciclo(s);
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select FK_USUARIO from SYNC_TERMINAL")).comoInteiro(), 7);
    EXPECT_TRUE(teste::Ler(c, QStringLiteral("select NFCE_NUMERO from SYNC_TERMINAL")).nulo());
    // The series goes in padded as " 2 " and must be stored as "2".
    s.NumeroFiscalUsado(QStringLiteral("65"), 1, QStringLiteral(" 2 "), 11);
    s.DefinirUsuario(7, QStringLiteral("maria"), 1);
    Ciclo(s);
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select NFCE_NUMERO from SYNC_TERMINAL")).comoInteiro(), 11);
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select NFCE_SERIE from SYNC_TERMINAL")).comoTexto(), QStringLiteral("2"));

    // The certificate reader is asked by the screen's timer; a change goes with the next heartbeat.
    s.DefinirLeitorCertificado([](QDateTime& vence, QString& origem) {
        vence = {};
        origem = QStringLiteral("AUSENTE");
        return true;
    });
    s.Tique();
    s.DefinirUsuario(7, QStringLiteral("maria"), 1);
    Ciclo(s);
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select CERT_ORIGEM from SYNC_TERMINAL")).comoTexto(), QStringLiteral("AUSENTE"));
    // Closed before the shutdown below, which would otherwise cut this connection too.
    c.desconectar();

    // The port answers, the database does not.
    QProcess gfix;
    // gfix may complain on either stream; merging them puts the whole text in the failure message
    // of the exit code check.
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("/usr/bin/gfix"),
               {QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0"),
                QStringLiteral("-user"), p.usuario, QStringLiteral("-password"), p.senha, p.textoDeConexao()});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAll().toStdString();
    Ciclo(s);
    Ciclo(s);
    EXPECT_EQ(s.Ler().Estado, esSemServidor);
    // A closed database and a mute server are different causes: here the server still replies, so
    // SemResposta must stay false.
    EXPECT_EQ(s.Ler().Motivo, mqBanco);
    EXPECT_FALSE(s.SemResposta());
}

TEST(SentinelaNoServidor, CongeladoParadoEDeVolta)
{
    KALVO_EXIGE_SERVIDOR_PRIVADO();
    teste::PastaDoSistema pasta;
    // Freezing and stopping a server would break other users of a shared one, so this test runs
    // its own.
    teste::ServidorPrivado servidor;
    teste::BancoDeTeste banco;
    const auto p = servidor.parametros(banco.caminho());
    TSentinela s;
    Iniciar(s, p);
    CicloAteConectar(s);
    ASSERT_EQ(s.Ler().Estado, esConectado) << s.Ler().Erro.toStdString();

    servidor.congelar();
    // Ciclo blocks while the server is frozen, so it runs on another thread and this one watches
    // the reading. sonda is declared after s, and the future of std::async waits in its
    // destructor, so the probe ends before s is destroyed.
    auto sonda = std::async(std::launch::async, [&] {
        int espera = 0;
        return s.Ciclo(espera);
    });
    // The order of the two waits matters: esInstavel is a passing state on the way to
    // esSemServidor and has to be caught first.
    EXPECT_TRUE(EsperarEstado(s, esInstavel)); // aged while the probe hangs
    EXPECT_TRUE(EsperarEstado(s, esSemServidor));
    EXPECT_EQ(s.Ler().Motivo, mqSemResposta);
    EXPECT_TRUE(s.SemResposta());
    servidor.descongelar();
    if (sonda.wait_for(60s) != std::future_status::ready)
        FAIL() << "a sondagem nao voltou depois do SIGCONT";
    EXPECT_TRUE(sonda.get());
    // A thawed server may answer slowly at first on a busy machine; it must come back.
    if (s.Ler().Estado != esConectado)
        CicloAteConectar(s);
    EXPECT_EQ(s.Ler().Estado, esConectado) << s.Ler().Erro.toStdString();
    const auto quedas = s.QuedasPendentes();
    EXPECT_TRUE(quedas.empty()); // written into SYNC_QUEDA on the good probe
    {
        db::Conexao c;
        c.conectar(p);
        EXPECT_EQ(teste::Ler(c, QStringLiteral("select MOTIVO from SYNC_QUEDA")).comoTexto(), QStringLiteral("SEM_RESPOSTA"));
    }

    // A stopped server refuses the connection at once, unlike the frozen one, hence mqRecusada and
    // no second thread.
    servidor.parar();
    Ciclo(s);
    Ciclo(s);
    EXPECT_EQ(s.Ler().Estado, esSemServidor);
    EXPECT_EQ(s.Ler().Motivo, mqRecusada);
}

TEST(SentinelaNoServidor, VigiaSoltaAChamadaPresaQuandoARedeSilencia)
{
    KALVO_EXIGE_SERVIDOR();
    teste::PastaDoSistema pasta;
    teste::BancoDeTeste banco;
    const auto destino = teste::ServidorDeTeste::parametros(banco.caminho());
    teste::RetransmissorTcp rele(destino.servidor, destino.porta);
    // Both the central connection and the sentinel go through the relay, so one silence hits both.
    auto p = destino;
    p.servidor = QStringLiteral("127.0.0.1");
    p.porta = rele.porta();

    db::Conexao central;
    central.conectar(p);
    TSentinela s;
    // Taken before the connection gets stuck and captured by value, because it will be used from
    // other threads.
    const db::CanceladorConexao cancelador = central.cancelador();
    s.DefinirSoltarConexao([cancelador] { return cancelador.cancelar(db::ModoCancelamento::Abortar); });
    Iniciar(s, p, true);
    s.Tique(); // the screen's heartbeat, then the screen freezes in a call

    rele.silenciar();
    // Safety net against a hung test: after 300 waits of 100 ms, about 30 s, it aborts the call
    // itself and sets forcado, which fails the test.
    std::atomic<bool> forcado{false};
    std::atomic<bool> voltou{false};
    std::thread socorro([&] {
        for (int i = 0; i < 300 && !voltou; ++i)
            std::this_thread::sleep_for(100ms);
        if (!voltou) {
            forcado = true;
            cancelador.cancelar(db::ModoCancelamento::Abortar);
        }
    });
    bool caiu = false;
    try {
        db::Transacao tr(central, db::OpcoesTransacao::Leitura());
        db::Consulta q(tr, QStringLiteral("select count(*) from RDB$RELATIONS"));
        q.executar();
    } catch (const db::ErroBanco& e) {
        caiu = e.ehQuedaDeConexao();
    }
    // Must be set before the join, or the helper would wait out its 30 s and then report a forced
    // release.
    voltou = true;
    socorro.join();
    EXPECT_FALSE(forcado) << "o vigia nao soltou a chamada presa";
    EXPECT_TRUE(caiu);
    EXPECT_TRUE(s.SemResposta());
    // Exactly one log line: a stuck call is released once, not on each round of the watch.
    EXPECT_EQ(teste::LinhasDoLog(QStringLiteral("Conexao"), QStringLiteral("conexao presa solta")), 1);
    rele.encaminhar();
    s.Encerrar();
}
