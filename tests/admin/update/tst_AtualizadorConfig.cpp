// The updater's address and the terminal's version on embedded databases: the address read on a
// connection of its own that follows the description in force, the version written on the
// central connection, and from the copy through the published description once the watchdog
// sees the server (a fake clock and a watchdog in a fake world).

#include "BancoDeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "admin/update/uAtualizador.h"
#include "admin/update/uAtualizadorConfig.h"
#include "data/connection/uConfigConexao.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>
#include <optional>

using namespace kalvo;

namespace {

// No password and no server address are filled in. Only the path and the user travel from here,
// and the rest of the description keeps its defaults until the parameters are built.
TConfigConexao DescricaoDe(const QString& banco)
{
    TConfigConexao c;
    c.Banco = banco; // no server: the engine of this computer
    c.Usuario = QStringLiteral("SYSDBA");
    return c;
}

// Goes through the same string list the program builds from a description, then turns it into
// parameters. The description is looked up at the moment of the call, so a test that publishes
// another one redirects the next caller. Nothing published gives nullopt, not an empty set of
// parameters.
std::optional<db::ParametrosConexao> ConexaoPublicada()
{
    TConfigConexao v;
    if (!LerConfigConexaoVigente(v))
        return std::nullopt;
    QStringList l;
    PreencherParametrosDaConexao(v, l);
    return ParametrosDoBanco(l);
}

// The watchdog's world: the server's port refuses until the test lets it answer.
struct MundoDaSentinela {
    // The watchdog's clock in milliseconds. Agora adds it to 10:00:00, so the starting 100000
    // reads as 10:01:40, and both views of time move together.
    quint64 tick = 100000;
    bool responde = false;

    // The hooks capture this object by address, so the world has to outlive the watchdog built
    // from it, and a flag changed later is seen at the next knock or probe.
    TAmbienteSentinela Ambiente()
    {
        TAmbienteSentinela a;
        a.Tick = [this] { return tick; };
        a.Agora = [this] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0)).addMSecs(qint64(tick)); };
        a.Bater = [this](const QString&, int, int) { return responde ? mqBanco : mqRecusada; };
        // A probe costs 50 ms of fake time whether it succeeds or not. The error text is written
        // only on refusal, and the answer follows the same flag as the knock, so the two can't
        // disagree.
        a.Sondar = [this](QString& erro) {
            tick += 50;
            if (!responde)
                erro = QStringLiteral("recusada no teste");
            return responde;
        };
        // No description is found through this hook, so the watchdog gets nothing here beyond the
        // parameters handed to Iniciar.
        a.LerDescricao = [](TConfigConexao&) { return false; };
        a.Painel = false;
        return a;
    }
};

class ConfigAtualizador : public teste::PastaDoProgramaDeTeste {
protected:
    // The base fixture goes first and the description is published last. Most hooks read a member
    // of the fixture when called, so a test can flip centralAusente or naCopia after this has run
    // and still be obeyed.
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        central.conectar(servidor.parametros());
        // A null pointer stands for a program with no central connection at all; a connection that
        // exists but is closed is a different case, tested by disconnecting central.
        amb.Central = [this]() -> db::Conexao* { return centralAusente ? nullptr : &central; };
        amb.Acertar = [](db::ParametrosConexao& p) { AcertarParametrosDaConexao(&p); };
        amb.CopiaPermanente = [this] { return naCopia; };
        amb.ConexaoPublicada = &ConexaoPublicada;
        amb.Computador = [] { return QStringLiteral("CAIXA01"); };
        sentinela = std::make_unique<TSentinela>(mundo.Ambiente());
        sentinela->Iniciar({QStringLiteral("DriverID=FB"), QStringLiteral("Server=srv-loja"),
                            QStringLiteral("Port=3050"), QStringLiteral("Database=/dados/loja.fdb")},
                           QStringLiteral("CAIXA01"), QStringLiteral("kalvo"), QStringLiteral("1.0.0.0"),
                           QStringLiteral("10.0.0.5"), false);
        // A slow server counts as one that answers, so either state ends the wait.
        amb.ServidorResponde = [this] {
            const TEstadoServidor e = sentinela->Ler().Estado;
            return e == esConectado || e == esLento;
        };
        amb.Tick = [this] { return relogio; };
        // Replaces the real sleep: it records the pause, moves the updater's clock by the same
        // amount, and runs one watchdog cycle on the spot. The state is therefore already fresh
        // when the next poll asks for it, with no second thread involved.
        amb.Dormir = [this](int ms) {
            pausas.push_back(ms);
            relogio += ms;
            // Compared after the pause is recorded, so 2 brings the server back during the second
            // pause and the third poll finds it. The count is at least 1 here, so -1 never
            // matches.
            if (int(pausas.size()) == pausaEmQueVolta)
                mundo.responde = true;
            int espera = 0;
            sentinela->Ciclo(espera);
        };
        PublicarConfigConexao(DescricaoDe(servidor.caminho()));
    }
    // Order matters. Pool tasks may still call hooks that point into this fixture, so they are
    // awaited before anything is taken apart.
    void TearDown() override
    {
        if (QThreadPool* pool = QThreadPool::globalInstance()) // gone with an application object
            pool->waitForDone();
        // These links are global and hold lambdas over this fixture; left in place they would
        // dangle into the next test.
        LigacoesAtualizador() = {};
        sentinela.reset();
        central.desconectar();
        PastaDoProgramaDeTeste::TearDown();
    }

    // The first name is stored in lower case while Computador answers CAIXA01, so finding the row
    // needs a comparison that ignores case. DATA_VERSAO_EXE is left out, which makes an untouched
    // row recognisable by its missing date.
    static void Terminais(db::Conexao& c)
    {
        teste::Executar(
            c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, VERSAO_EXE) values ('caixa01', 'kalvo 1.0.0.0')"));
        teste::Executar(
            c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, VERSAO_EXE) values ('CAIXA02', 'kalvo 1.0.0.0')"));
    }
    // Callers give the name in the case it was stored in, since the query compares it as written.
    static QString Versao(db::Conexao& c, const char* nome)
    {
        return teste::Ler(
                   c,
                   QStringLiteral("select VERSAO_EXE from VENDAS_TERMINAIS where NOME = '%1'").arg(QLatin1String(nome)))
            .comoTexto();
    }
    // A null column comes back as an invalid date, which is how a test tells that a row was never
    // stamped.
    static QDateTime DataDaVersao(db::Conexao& c, const char* nome)
    {
        return teste::Ler(c, QStringLiteral("select DATA_VERSAO_EXE from VENDAS_TERMINAIS where NOME = '%1'")
                                 .arg(QLatin1String(nome)))
            .comoDataHora();
    }
    QString Log() const { return QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("Atualizacao")))); }
    // Counts occurrences of the text, so it equals a number of lines only for a text that appears
    // once per line.
    int LinhasCom(const QString& texto) const { return Log().count(texto); }

    // The reading as the updater runs it: prepared here, read on another thread.
    QString LerUrl()
    {
        // Preparation runs on the test's thread and only the returned function runs on the other
        // one. get() waits for it and would rethrow an exception that escaped the reading.
        const std::function<QString()> ler = PrepararLeituraDaUrl(amb);
        return std::async(std::launch::async, ler).get();
    }

    // Declared before central, so it is destroyed after the connection that uses it.
    teste::BancoDeTeste servidor;
    db::Conexao central;
    bool centralAusente = false;
    bool naCopia = false;
    MundoDaSentinela mundo;
    std::unique_ptr<TSentinela> sentinela;
    // The updater's clock, separate from the watchdog's tick: Dormir moves this one, Sondar moves
    // the other.
    qint64 relogio = 5000;
    std::vector<int> pausas;
    int pausaEmQueVolta = -1;
    TAmbienteAtualizadorConfig amb;
};

} // namespace

TEST_F(ConfigAtualizador, EnderecoDoConfigAparado)
{
    struct Caso {
        const char* insercao; // empty: no CONFIG row
        const char* esperado;
    };
    // No row, a null and a padded address. Only the outer spaces go: the slash at the end of the
    // address is kept.
    const Caso casos[] = {
        {"", ""},
        {"insert into CONFIG (VERSAO, FTP_SERVIDOR) values (1, null)", ""},
        {"insert into CONFIG (VERSAO, FTP_SERVIDOR) values (1, '  https://atualiza.loja.com/kalvo/ ')",
         "https://atualiza.loja.com/kalvo/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.insercao);
        teste::Executar(central, QStringLiteral("delete from CONFIG"));
        if (*c.insercao)
            teste::Executar(central, QString::fromLatin1(c.insercao));
        EXPECT_EQ(LerUrl(), QString::fromLatin1(c.esperado));
    }
    // A missing address is an ordinary situation, so none of the three cases may leave an error in
    // the log.
    EXPECT_EQ(LinhasCom(QStringLiteral("ler url")), 0);
}

TEST_F(ConfigAtualizador, SemConexaoCentralNaoHaEnderecoENadaConecta)
{
    // The address is there to be found, so an empty answer below can only come from the state of
    // the connection.
    teste::Executar(central, QStringLiteral("insert into CONFIG (VERSAO, FTP_SERVIDOR) values (1, 'https://x/a')"));
    centralAusente = true;
    EXPECT_EQ(LerUrl(), QString());
    centralAusente = false;
    central.desconectar();
    EXPECT_EQ(LerUrl(), QString());
    // The reading must not reopen the central connection as a side effect.
    EXPECT_FALSE(central.conectado());
    EXPECT_EQ(LinhasCom(QStringLiteral("ler url")), 0);
}

// The central connection still points at the old database; the reading follows the description
// in force, and a description of a database that is gone is an error, logged, with no address.
TEST_F(ConfigAtualizador, LeituraSegueADescricaoVigente)
{
    teste::Executar(central,
                    QStringLiteral("insert into CONFIG (VERSAO, FTP_SERVIDOR) values (1, 'https://antigo/a')"));
    teste::BancoDeTeste novo;
    db::Conexao c;
    c.conectar(novo.parametros());
    teste::Executar(c, QStringLiteral("insert into CONFIG (VERSAO, FTP_SERVIDOR) values (1, 'https://novo/a')"));
    c.desconectar();
    PublicarConfigConexao(DescricaoDe(novo.caminho()));
    EXPECT_EQ(LerUrl(), QStringLiteral("https://novo/a"));

    // The folder exists and the file doesn't, so the connection itself fails.
    PublicarConfigConexao(DescricaoDe(novo.pasta() + QStringLiteral("/sumiu.fdb")));
    EXPECT_EQ(LerUrl(), QString());
    // Exactly one: the successful reading before it logged nothing.
    EXPECT_EQ(LinhasCom(QStringLiteral("ler url")), 1);
    EXPECT_TRUE(central.conectado()); // the central connection was never touched
}

TEST_F(ConfigAtualizador, EnderecoVazioDeixaOAtualizadorOcioso)
{
    teste::Executar(central, QStringLiteral("insert into CONFIG (VERSAO, FTP_SERVIDOR) values (1, '   ')"));
    InstalarAtualizadorConfig(amb);
    TAtualizador a;
    a.DefinirLeitorDaVersao([] { return TVersao::DoTexto(QStringLiteral("1.0.0.0")); });
    // True even with a blank address: the address is judged later, when a check is asked for.
    EXPECT_TRUE(a.Configurado());
    EXPECT_FALSE(a.VerificarAgora());
    EXPECT_EQ(a.Estado(), eaOciosa);
    EXPECT_EQ(LinhasCom(QStringLiteral("sem URL configurada - nada a fazer")), 1);

    teste::Executar(central,
                    QStringLiteral("update CONFIG set FTP_SERVIDOR = 'https://atualiza.loja.com/kalvo/setup.zip'"));
    // The same object sees the new address without being installed again. The last part of the
    // path is replaced: kalvo/setup.zip becomes kalvo/versao.json.
    EXPECT_EQ(a.UrlManifesto(), QStringLiteral("https://atualiza.loja.com/kalvo/versao.json"));
}

// On the server: the row of this computer, whatever case its name was stored in, at every
// opening, the others left alone; a text longer than the column is cut.
TEST_F(ConfigAtualizador, VersaoNoServidorAcadaAbertura)
{
    Terminais(central);
    InstalarAtualizadorConfig(amb);
    // One second of slack, so a timestamp stored with less precision than the local clock still
    // passes.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    LigacoesAtualizador().GravarVersao(QStringLiteral("kalvo 2.0.0.7"));
    EXPECT_EQ(Versao(central, "caixa01"), QStringLiteral("kalvo 2.0.0.7"));
    EXPECT_GE(DataDaVersao(central, "caixa01"), antes);
    EXPECT_EQ(Versao(central, "CAIXA02"), QStringLiteral("kalvo 1.0.0.0"));
    EXPECT_FALSE(DataDaVersao(central, "CAIXA02").isValid());

    // Ages the date first, since writing the same text again can be noticed only through the date.
    teste::Executar(central, QStringLiteral("update VENDAS_TERMINAIS set DATA_VERSAO_EXE = '2001-01-01 00:00:00'"));
    LigacoesAtualizador().GravarVersao(QStringLiteral("kalvo 2.0.0.7")); // unchanged, still written
    EXPECT_GE(DataDaVersao(central, "caixa01"), antes);

    // 45 characters; the 40 that fit end in "demais 2.", so the cut falls inside the version
    // number.
    const QString longa = QStringLiteral("kalvo-com-um-nome-bem-comprido-demais 2.0.0.7");
    LigacoesAtualizador().GravarVersao(longa);
    EXPECT_EQ(Versao(central, "caixa01"), longa.left(40));

    central.desconectar(); // no connection: nothing, no failure
    EXPECT_NO_THROW(LigacoesAtualizador().GravarVersao(QStringLiteral("kalvo 3.0.0.0")));
}

// On the copy: the central connection is the copy's; the version goes to the server of the
// published description once the watchdog sees it, from a pool task.
TEST_F(ConfigAtualizador, NaCopiaVaiAoServidorPelaDescricaoPublicada)
{
    teste::BancoDeTeste copia;
    db::Conexao c;
    c.conectar(copia.parametros());
    Terminais(c);
    db::Conexao s;
    s.conectar(servidor.parametros());
    Terminais(s);
    // Central moves to the copy while c and s stay as observers of each database, so a write to
    // the wrong one would show.
    central.desconectar();
    central.conectar(copia.parametros());
    naCopia = true;
    mundo.responde = true;
    int espera = 0;
    // The watchdog has to see the server before the task starts; the first poll then succeeds and
    // the pool thread has no reason to pause.
    sentinela->Ciclo(espera);
    ASSERT_EQ(sentinela->Ler().Estado, esConectado);

    GravarVersaoDoTerminal(QStringLiteral("kalvo 2.0.0.7"), amb);
    // The write happens on a pool thread, so the rows mean nothing until it has finished.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(Versao(s, "caixa01"), QStringLiteral("kalvo 2.0.0.7"));
    EXPECT_EQ(Versao(c, "caixa01"), QStringLiteral("kalvo 1.0.0.0"));
    EXPECT_EQ(LinhasCom(QStringLiteral("versao no servidor")), 1);
    EXPECT_TRUE(Log().contains(QStringLiteral("kalvo 2.0.0.7")));
}

TEST_F(ConfigAtualizador, NaCopiaEsperaOServidorAteDoisMinutos)
{
    db::Conexao s;
    s.conectar(servidor.parametros());
    Terminais(s);
    struct Caso {
        int volta; // the pause after which the server answers; -1: never
        bool gravada;
        int pausas;
    };
    const Caso casos[] = {
        {-1, false, 61}, // exactly 120000 ms at the 61st poll still waits; the 62nd gives up
        {2, true, 2},    // back at the third poll
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.volta);
        // The cases share one database and one log, so both are put back before each run. The
        // clock isn't, which also shows that the wait is measured from its own start.
        teste::Executar(s, QStringLiteral("update VENDAS_TERMINAIS set VERSAO_EXE = 'kalvo 1.0.0.0'"));
        QFile::remove(ArquivoDoLog(QStringLiteral("Atualizacao")));
        sentinela = std::make_unique<TSentinela>(mundo.Ambiente());
        sentinela->Iniciar({QStringLiteral("Server=srv-loja"), QStringLiteral("Database=/dados/loja.fdb")},
                           QStringLiteral("CAIXA01"), QStringLiteral("kalvo"), {}, {}, false);
        mundo.responde = false;
        pausas.clear();
        pausaEmQueVolta = caso.volta;

        // Called directly, not through the pool, so the pauses and the result are complete on
        // return.
        GravarVersaoNoServidorAgora(QStringLiteral("kalvo 2.0.0.7"), QStringLiteral("CAIXA01"), amb);
        EXPECT_EQ(Versao(s, "caixa01"),
                  caso.gravada ? QStringLiteral("kalvo 2.0.0.7") : QStringLiteral("kalvo 1.0.0.0"));
        // Success and giving up each leave one line; the next check tells them apart.
        EXPECT_EQ(LinhasCom(QStringLiteral("versao no servidor")), 1);
        EXPECT_EQ(LinhasCom(QStringLiteral("fica para a proxima abertura")), caso.gravada ? 0 : 1);
        EXPECT_EQ(int(pausas.size()), caso.pausas);
        for (int ms : pausas)
            EXPECT_EQ(ms, 2000);
    }
}

TEST_F(ConfigAtualizador, NaCopiaFalhaOuSemDescricaoTerminaSemEscrever)
{
    mundo.responde = true;
    int espera = 0;
    sentinela->Ciclo(espera);
    ASSERT_EQ(sentinela->Ler().Estado, esConectado);

    // With no published description it ends before the first poll: no log line, no pause.
    amb.ConexaoPublicada = [] { return std::optional<db::ParametrosConexao>(); };
    GravarVersaoNoServidorAgora(QStringLiteral("kalvo 2.0.0.7"), QStringLiteral("CAIXA01"), amb);
    EXPECT_EQ(LinhasCom(QStringLiteral("versao no servidor")), 0);
    EXPECT_TRUE(pausas.empty());

    amb.ConexaoPublicada = [this] {
        db::ParametrosConexao p = servidor.parametros();
        p.banco = servidor.pasta() + QStringLiteral("/sumiu.fdb");
        return std::optional<db::ParametrosConexao>(p);
    };
    // The failure to connect is caught and logged with its class name, not thrown to the caller.
    GravarVersaoNoServidorAgora(QStringLiteral("kalvo 2.0.0.7"), QStringLiteral("CAIXA01"), amb);
    const QString log = Log();
    EXPECT_EQ(LinhasCom(QStringLiteral("versao no servidor")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("ErroBanco: "))) << log.toStdString();
}

// A server that never answers must not hold the program's exit for two minutes.
TEST_F(ConfigAtualizador, NaCopiaOFechamentoDoProgramaEncerraAEspera)
{
    db::Conexao s;
    s.conectar(servidor.parametros());
    Terminais(s);
    naCopia = true;
    // Without the fake sleep nothing runs a watchdog cycle, so the server stays unseen and the
    // wait can end only by the program closing or by the limit. Both are emptied before amb is
    // handed over.
    amb.Tick = {};
    amb.Dormir = {};
    // QCoreApplication keeps a reference to argc and uses argv, so both are locals that outlive
    // it.
    int argc = 1;
    char nome[] = "admin_update_config";
    char* argv[] = {nome, nullptr};
    QCoreApplication app(argc, argv);
    GravarVersaoDoTerminal(QStringLiteral("kalvo 2.0.0.7"), amb);
    QTimer::singleShot(300, &app, &QCoreApplication::quit);
    app.exec();
    // Returns soon only if the task noticed the exit.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(Versao(s, "caixa01"), QStringLiteral("kalvo 1.0.0.0"));
    EXPECT_EQ(LinhasCom(QStringLiteral("o programa fechou antes de o servidor responder")), 1) << Log().toStdString();
    EXPECT_EQ(LinhasCom(QStringLiteral("nao respondeu em 2 min")), 0);
}
