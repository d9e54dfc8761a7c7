// Local mode against a real copy: the copy's engine is a private server of the test (it stands
// where the synchroniser's engine would be), the store server answers or stays silent by port.
#include "BancoDeTeste.h"
#include "DadosDeTeste.h"
#include "ModoLocalDeTeste.h"
#include "ServidorPrivado.h"
#include "base/IniFile.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uConfigConexao.h"
#include "data/module/uDados.h"
#include "data/localmode/uMarvestoCliente.h"
#include "data/localmode/uModoLocal.h"
#include "data/connection/uNoComputador.h"
#include "platform/db/Consulta.h"
#include "platform/os/ObjetoNomeado.h"
#include "platform/os/TravaInstancia.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

using namespace kalvo;
using teste::Executar;
using teste::Ler;
using teste::LinhasDoLog;

namespace {

// Thrown by the Terminar hook that ambiente() installs, where the program would end its process.
// The throw leaves the calling method at that point, as a real exit would, and lets a test catch
// the ending with EXPECT_THROW and go on to check what was recorded before it.
struct FimDoPrograma {
    int codigo;
};

// A loopback port nobody listens on.
int PortaFechada()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the structure, so sin_port is 0 and bind lets the system pick a free port.
    // getsockname then reads back which one it picked, and listen is not called, so a connection
    // to it is refused once the socket is closed.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // In and out value: it must hold the size of the buffer before getsockname, which writes the
    // real length back into it.
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    // The port comes back in network byte order, and the tests write it as plain decimal text in
    // ini files and connection parameters.
    return ntohs(a.sin_port);
}

// Fixture that gives each test a fresh copy database on one engine shared by the suite. The
// connection c goes straight to that database, so a test can write the rows the synchroniser would
// write and read back what TModoLocal left there. The tests steer TModoLocal through the fields
// below, which the hooks of ambiente() read at the moment of each call.
class NaCopia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without a usable Firebird, or when its start throws, motor stays null and SetUp skips
        // each test instead of failing it.
        if (!teste::ServidorPrivado::disponivel())
            return;
        try {
            motor = std::make_unique<teste::ServidorPrivado>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    static void TearDownTestSuite() { motor.reset(); }

    void SetUp() override
    {
        // The skip returns from SetUp at once, but GoogleTest still runs TearDown, so TearDown
        // also has to cope with a connection that was not opened.
        if (!motor)
            GTEST_SKIP() << "sem servidor Firebird proprio para a copia";
        // TModoLocal keeps its state in statics, so it is reset here and again in TearDown;
        // otherwise the mode, lock or hooks of one test would reach the next one.
        TModoLocal::Reiniciar();
        DefinirChaveDaConexao(pasta.chaveConexao());
        // QFile::copy does not create directories and refuses to overwrite a file, so the folder
        // must exist and must not yet hold a COPIA.FDB.
        QDir().mkpath(TModoLocal::PastaDaCopia());
        fdb = TModoLocal::PastaDaCopia() + QStringLiteral("COPIA.FDB");
        ASSERT_TRUE(QFile::copy(teste::ModeloDoBanco(), fdb));
        // QFile::copy carries over the permissions of its source. A read-only model would give a
        // read-only database, and the create table statements below would fail.
        QFile::setPermissions(fdb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The store's entry has a closed port and a path that does not exist, so a test that needs
        // the server to answer has to publish or pass other parameters. Only the [COPIA] port
        // leads to a live engine.
        pasta.gravarBancoIni(QStringLiteral("[BD]\r\nIP=127.0.0.1\r\nPORT=%1\r\nPath=/nao/existe.fdb\r\n[COPIA]\r\nPORTA=%2\r\n")
                                 .arg(PortaFechada())
                                 .arg(motor->porta()));
        teste::GravarSenhaDaCopia(pasta.caminho(), motor->parametros(QString()).senha);
        // Starting point for the tests: a copy with role C that is neither armed nor permanent,
        // which they enter with the /local switch. Tests of an armed copy rewrite the file with
        // ESTADO=L under [ModoLocal], and the one for a permanent copy with ESTADO=OK under
        // [Copia].
        gravarCopiaIni(QStringLiteral("[Copia]\r\nPAPEL=C\r\nESTADO=\r\nPERFIL=CAIXA\r\n"));

        c.conectar(motor->parametros(fdb));
        Executar(c, QStringLiteral("create table SYNC_LOCAL_ESTADO (ID integer not null primary key, ESTADO varchar(2), "
                                   "VERSAO integer, PEDIDO varchar(2), PEDIDO_EM timestamp, PEDIDO_POR varchar(100))"));
        Executar(c, QStringLiteral("create table SYNC_LOCAL_TX (SEQ bigint, ESTADO char(1), ERRO varchar(500))"));
        Executar(c, QStringLiteral("create table SYNC_LOCAL_PULSO (ID integer, EM_DIA_EM timestamp, VISTO_EM timestamp)"));
        // The model database may already have CONTAS, and creating it twice would fail. Firebird
        // stores unquoted names in upper case, hence the upper-case literal in the lookup.
        if (Ler(c, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'CONTAS'")).comoInteiro() == 0)
            Executar(c, QStringLiteral("create table CONTAS (CODIGO integer, SITUACAO char(1), LOTE integer, ID_USUARIO integer)"));
        // Version 2 is the one Armar accepts. PEDIDO starts null, so a test that still reads null
        // at the end proves that no request was written to the synchroniser.
        Executar(c, QStringLiteral("insert into SYNC_LOCAL_ESTADO (ID, ESTADO, VERSAO) values (1, '', 2)"));

        // The process id in the name keeps two test processes on the same machine from competing
        // for one lock. The lock must be held before it is handed to Habilitar.
        ASSERT_TRUE(trava.Tomar(QStringLiteral("Mutex_teste_copia_%1").arg(::getpid())));
        TModoLocal::Habilitar(trava);
        ambiente(true);
    }
    void TearDown() override
    {
        TModoLocal::Reiniciar();
        c.desconectar();
    }

    // falso: the test's clock, and waits that only move it. lento: real waits, with the clock the
    // program reads at a quarter of real time, for what another process brings up on a loaded machine.
    void ambiente(bool falso, bool lento = false)
    {
        // The lambdas capture this and read the fields when they are called, so a test can change
        // args, agora, leitura or confirmar halfway without installing the hooks again. A hook
        // left unset here keeps the default of TAmbienteModoLocal, which is how ambiente(false)
        // gets the real clock and real waits.
        TAmbienteModoLocal a;
        a.Argumentos = [this] { return args; };
        a.Executavel = QStringLiteral("/opt/kalvo/Kalvo");
        if (falso) {
            a.Relogio = [this] { return relogio; };
            // A wait costs no real time but is added to relogio, so a 45 second limit runs out at
            // once and the difference in relogio tells exactly how long the program would have
            // waited.
            a.Esperar = [this](int ms) { relogio += ms; };
        } else if (lento) {
            // The hook outlives this call and may be copied, so the timer is held by a shared
            // pointer and the copies go on reading the same start. Divided by 4, a limit of 20 s
            // for the program lasts 80 s of real time.
            auto desde = std::make_shared<QElapsedTimer>();
            desde->start();
            a.Relogio = [desde] { return desde->elapsed() / 4; };
        }
        // The wall clock stands still while relogio moves. The age of a copy is computed from
        // agora, so it stays what the test wrote even after a long simulated wait.
        a.Agora = [this] { return agora; };
        a.LerServidor = [this] { return leitura; };
        a.SemResposta = [] { return false; };
        a.MostrarAviso = [this](const QString& t, const QString& x) { avisos << t + QStringLiteral(": ") + x; };
        // Questions leave only their title in avisos, while notices leave title and text. Both go
        // to the same list, so its size shows whether anything besides the expected notice was put
        // to the user.
        a.Confirmar = [this](const QString& t, const QString&, const QString&, const QString&) {
            avisos << t;
            return confirmar;
        };
        // Callers count on this call not returning, and the exception keeps that true without
        // ending the test process.
        a.Terminar = [](int codigo) { throw FimDoPrograma{codigo}; };
        a.TerminarDepois = [](int) {};
        // Nothing is started: the arguments are kept for the test to compare, and true tells the
        // program that its new instance is up.
        a.Iniciar = [this](const QString&, const QStringList& argumentos, const QString&, QString&) {
            reaberto = argumentos;
            return true;
        };
        TModoLocal::DefinirAmbiente(a);
    }
    void gravarCopiaIni(const QString& texto) const { teste::GravarTexto(TModoLocal::PastaDaCopia() + QStringLiteral("copia.ini"), texto); }
    QString copiaIni(const QString& secao, const QString& chave) const { return TModoLocal::LerCopiaIni(secao, chave); }
    // When the server is to answer, the published address is the copy's own engine, since what
    // matters is a port that replies. Otherwise it is a port just found closed. It replaces only
    // the published configuration and leaves banco.ini as it was.
    void servidorNoAr(bool noAr)
    {
        TConfigConexao s;
        s.Origem = ocBancoIni;
        s.Servidor = QStringLiteral("127.0.0.1");
        s.Porta = noAr ? motor->porta() : PortaFechada();
        PublicarConfigConexao(s);
    }
    QStringList progresso;
    TAoEsperarCopia aoEsperar() { return [this](const QString& t) { progresso << t; }; }

    // Static, so the engine starts once for the suite and serves a different database file in each
    // test. SetUpTestSuite fills it and TearDownTestSuite stops it.
    static inline std::unique_ptr<teste::ServidorPrivado> motor;
    teste::PastaDoSistema pasta;
    QString fdb;
    db::Conexao c;
    TTravaInstancia trava;
    QStringList args;
    // Simulated milliseconds. Tests that measure from the start subtract this initial 1000; those
    // with several steps save the value before each one, because it keeps growing through the
    // test.
    qint64 relogio = 1000;
    QDateTime agora = QDateTime::currentDateTime();
    TLeituraServidor leitura;
    QStringList avisos;
    bool confirmar = true;
    QStringList reaberto;
};

} // namespace

// An older synchroniser would not carry the sales back to the server, so Armar has to refuse
// before it writes anything. The null PEDIDO shows that the refusal comes ahead of the request.
TEST_F(NaCopia, ArmarRecusaAVersao1)
{
    Executar(c, QStringLiteral("update SYNC_LOCAL_ESTADO set VERSAO = 1"));
    QString motivo;
    EXPECT_FALSE(TModoLocal::Armar(c, {}, motivo));
    EXPECT_EQ(motivo, QStringLiteral("O Marvesto deste computador ainda não leva de volta ao servidor o que o caixa vende sem ele. "
                                     "Até ele levar, o caixa espera o servidor voltar."));
    EXPECT_TRUE(Ler(c, QStringLiteral("select PEDIDO from SYNC_LOCAL_ESTADO")).nulo());
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("a copia e da versao 1 do modo local, e este programa exige a 2")), 1);
}

// No synchroniser runs here, so the request stays unanswered until the limit. The row keeps PEDIDO
// = 'L' and who asked for it: giving up does not withdraw the request.
TEST_F(NaCopia, ArmarSemRespostaDoMarvestoDesisteEm45Segundos)
{
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    QString motivo;
    EXPECT_FALSE(TModoLocal::Armar(c, aoEsperar(), motivo));
    EXPECT_EQ(motivo, QStringLiteral("O Marvesto não preparou a cópia em 45 segundos. Confira se ele está aberto (o ícone ao lado do "
                                     "relógio do Windows) e abra o caixa de novo."));
    // Only a lower bound, because the clock moves in whatever steps the program waits and the last
    // one may go past the limit.
    EXPECT_GE(relogio - 1000, 45000);
    EXPECT_EQ(Ler(c, QStringLiteral("select PEDIDO from SYNC_LOCAL_ESTADO")).comoTexto(), QStringLiteral("L"));
    EXPECT_EQ(Ler(c, QStringLiteral("select PEDIDO_POR from SYNC_LOCAL_ESTADO")).comoTexto(), QStringLiteral("Kalvo"));
    // The progress text carries the elapsed seconds and must be reported both before the first
    // wait (0 s) and when the limit is reached (45 s).
    ASSERT_FALSE(progresso.isEmpty());
    EXPECT_EQ(progresso.first(), QStringLiteral("Preparando a cópia deste caixa para vender sem o servidor... (0 s)"));
    EXPECT_TRUE(progresso.contains(QStringLiteral("Preparando a cópia deste caixa para vender sem o servidor... (45 s)")));
}

TEST_F(NaCopia, ArmarComOMarvestoEAbrirArmadaDepois)
{
    ambiente(false);
    teste::MarvestoFalso falso(pasta.caminho());
    falso.configurar(QStringLiteral("[Copia]\r\nArmar=1\r\nPorta=%1\r\nBanco=%2\r\nSenha=%3\r\n")
                         .arg(motor->porta())
                         .arg(fdb, motor->parametros(QString()).senha));
    ASSERT_TRUE(IniciarMarvesto(pasta.caminho(), QStringLiteral("teste")));
    // Starting it and finding it running are separate moments, so the test waits for the second
    // before it asks for the copy to be armed.
    ASSERT_TRUE(teste::Aguardar([&] { return MarvestoRodando(pasta.caminho()); }));
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    QString motivo;
    ASSERT_TRUE(TModoLocal::Armar(c, {}, motivo)) << motivo.toStdString();
    // The armed state must be on disk, not only in memory, because the opening without switches
    // that follows depends on it.
    EXPECT_EQ(copiaIni(QStringLiteral("ModoLocal"), QStringLiteral("ESTADO")), QStringLiteral("L"));

    // The next opening without switches goes to the copy this program armed.
    args.clear();
    EXPECT_TRUE(TModoLocal::DecidirNaAbertura());
    EXPECT_TRUE(TModoLocal::Armada());
    EXPECT_FALSE(TModoLocal::CopiaPermanente());
}

// A copy last updated 25 hours ago is past the 24 hour limit. If the server answers, the
// synchroniser gets 30 s to refresh the copy before the supervisor is asked; if it does not,
// waiting is useless and the question comes at once. The supervisor refuses in both cases, so
// Armar fails and PEDIDO stays null.
TEST_F(NaCopia, CopiaVelhaComOServidorNoArEsperaOMarvestoAntesDoSupervisor)
{
    struct Caso { bool servidorNoAr; qint64 espera; };
    for (const Caso caso : {Caso{true, 30000}, Caso{false, 0}}) {
        SCOPED_TRACE(caso.servidorNoAr);
        const QDateTime ultima = agora.addSecs(-25 * 3600);
        gravarCopiaIni(QStringLiteral("[Copia]\r\nPAPEL=C\r\nATUALIZADA_EM=%1\r\n").arg(ultima.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        args = {QStringLiteral("/local")};
        ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
        servidorNoAr(caso.servidorNoAr);
        QStringList pedidos;
        // The closure refers to a list that lives for one turn of the loop, so it is installed
        // again in each turn, before the call to Armar that uses it.
        TModoLocal::DefinirAutorizacaoSupervisor([&](const QString& m) {
            pedidos << m;
            return false;
        });
        // The clock is not reset between cases: the first one moves it from 1000 to 31000, so the
        // second has to be measured from its own start.
        const qint64 antes = relogio;
        QString motivo;
        EXPECT_FALSE(TModoLocal::Armar(c, {}, motivo));
        EXPECT_EQ(relogio - antes, caso.espera);
        EXPECT_EQ(motivo, QStringLiteral("A cópia deste computador está há mais de 24 horas sem receber o servidor, e vender por ela "
                                         "pede o supervisor."));
        ASSERT_EQ(pedidos.size(), 1);
        EXPECT_EQ(pedidos[0], QStringLiteral("Vender sem o servidor pela cópia deste computador, que recebeu o servidor pela última vez "
                                             "em %1: preços, estoque e clientes são os daquele dia.")
                                  .arg(ultima.toString(QStringLiteral("dd/MM/yyyy 'às' hh:mm"))));
        EXPECT_TRUE(Ler(c, QStringLiteral("select PEDIDO from SYNC_LOCAL_ESTADO")).nulo());
    }
    // Counted after both cases: one line in total means that each branch logged its reason once
    // and the other case did not log it too.
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("a copia nao recebeu o servidor em 30 s com ele respondendo")), 1);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("o servidor nao responde na rede: o supervisor e pedido na hora")), 1);
}

// This copy has only a creation date, three days back, so it too is older than 24 hours. With two
// migrations missing the supervisor is not asked, and Armar goes on to the ordinary wait.
TEST_F(NaCopia, CopiaVelhaQueFaltaMigracaoNaoPedeOSupervisor)
{
    gravarCopiaIni(QStringLiteral("[Copia]\r\nPAPEL=C\r\nCRIADA_EM=%1\r\n").arg(agora.addDays(-3).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    int pedidos = 0;
    // The comma expression counts the call and then returns false. If the supervisor were asked
    // after all, the reason would be the 24 hour one and not the 45 second one checked below.
    TModoLocal::DefinirAutorizacaoSupervisor([&](const QString&) { return ++pedidos, false; });
    TModoLocal::DefinirContadorDeMigracoes([] { return 2; });
    QString motivo;
    EXPECT_FALSE(TModoLocal::Armar(c, {}, motivo)); // the gate passes; nobody arms it in time
    EXPECT_EQ(pedidos, 0);
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("O Marvesto não preparou a cópia em 45 segundos.")));
}

// An armed copy checks at opening whether it can go back to the server. saiu says whether it
// leaves the copy and espera how long it waits first. Leaving means asking for PEDIDO = 'E' and
// releasing the copy's lock; staying leaves both as they were.
TEST_F(NaCopia, VoltaNaAberturaDeUmaCopiaArmada)
{
    teste::BancoDeTeste loja;
    const QString banco = loja.caminho();
    struct Caso {
        const char* nome;
        QStringList sql;
        bool servidorNoAr;
        bool saiu;
        qint64 espera;
    };
    // A closed port, a sale with an item and a parked row ('C') each keep the program on the copy
    // without waiting. A pending row ('P') may still go up, so it gets 15 s before the program
    // gives up. The fifth case differs from the second by FK_MESA = 3, and that alone lets the
    // program leave.
    const Caso casos[] = {
        {"servidor calado", {}, false, false, 0},
        {"venda com item na copia",
         {QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO) values (2000000001, 'X')"),
          QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA) values (2005000001, 2000000001)")},
         true, false, 0},
        {"gravacao estacionada", {QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO) values (1, 'C')")}, true, false, 0},
        {"fila que nao esvazia", {QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO) values (1, 'P')")}, true, false, 15000},
        {"venda de mesa nao segura", {QStringLiteral("insert into VENDAS_MASTER (CODIGO, SITUACAO, FK_MESA) values (2000000002, 'X', 3)"),
                                      QStringLiteral("insert into VENDAS_DETALHE (CODIGO, FKVENDA) values (2005000002, 2000000002)")},
         true, true, 0},
        {"nada falta subir", {}, true, true, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Details go before masters because they point at them through FKVENDA. The order of the
        // inserts in the cases is the reverse, for the same reason.
        Executar(c, QStringLiteral("delete from VENDAS_DETALHE"));
        Executar(c, QStringLiteral("delete from VENDAS_MASTER"));
        Executar(c, QStringLiteral("delete from SYNC_LOCAL_TX"));
        // A case that leaves the copy writes 'E' here. Without this reset the last case would pass
        // on the value left by the table sale before it.
        Executar(c, QStringLiteral("update SYNC_LOCAL_ESTADO set PEDIDO = null"));
        for (const QString& s : caso.sql)
            Executar(c, s);
        // Written again in each turn, since the case before may have left the copy, and
        // DecidirNaAbertura must find it armed to enter it and take the lock again.
        gravarCopiaIni(QStringLiteral("[Copia]\r\nPAPEL=C\r\n[ModoLocal]\r\nESTADO=L\r\nPROGRAMA=Kalvo\r\n"));
        args.clear();
        ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
        ASSERT_TRUE(TModoLocal::Armada());
        // The store's database is a second file on the same engine, so the port alone decides
        // whether the server seems to be up.
        QStringList servidor;
        DefinirParametro(servidor, QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
        DefinirParametro(servidor, QStringLiteral("Port"), QString::number(caso.servidorNoAr ? motor->porta() : PortaFechada()));
        DefinirParametro(servidor, QStringLiteral("Database"), banco);
        DefinirParametro(servidor, QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
        DefinirParametro(servidor, QStringLiteral("Password"), motor->parametros(QString()).senha);
        const qint64 antes = relogio;
        EXPECT_EQ(TModoLocal::ConferirServidorNaAbertura(servidor), caso.saiu);
        EXPECT_EQ(TModoLocal::NaCopia(), !caso.saiu);
        EXPECT_EQ(relogio - antes, caso.espera);
        // A null PEDIDO is expected to read as empty text, and Qt compares a null QString and an
        // empty one as equal.
        EXPECT_EQ(Ler(c, QStringLiteral("select PEDIDO from SYNC_LOCAL_ESTADO")).comoTexto(), caso.saiu ? QStringLiteral("E") : QString());
        EXPECT_EQ(ObjetoNomeadoExiste(TModoLocal::NomeDaTravaDaCopia()), !caso.saiu);
    }
}

// Three marks of closings done on the server, checked for user 4. Account 7 is already closed on
// the copy, so its mark goes. Account 6 is his and still open, so it blocks him after a 30 s wait.
// Account 5 belongs to user 3: its mark stays, but it does not block user 4.
TEST_F(NaCopia, FechamentoPeloServidorGuardaAMarcaDeOutroUsuario)
{
    Executar(c, QStringLiteral("insert into CONTAS (CODIGO, SITUACAO, LOTE, ID_USUARIO) values (5, 'A', 12, 3)"));
    Executar(c, QStringLiteral("insert into CONTAS (CODIGO, SITUACAO, LOTE, ID_USUARIO) values (6, 'A', 13, 4)"));
    Executar(c, QStringLiteral("insert into CONTAS (CODIGO, SITUACAO, LOTE, ID_USUARIO) values (7, 'F', 14, 4)"));
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    TModoLocal::MarcarFechamentoPeloServidor(5, 12);
    TModoLocal::MarcarFechamentoPeloServidor(6, 13);
    TModoLocal::MarcarFechamentoPeloServidor(7, 14);
    const QString marcas = TModoLocal::PastaDaCopia() + QStringLiteral("fechamento_servidor.ini");

    // This user's cash register still open on the copy in the closed lot: it must not open here.
    QString mensagem;
    EXPECT_FALSE(TModoLocal::ConferirFechamentosPeloServidor(4, aoEsperar(), mensagem));
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("O caixa deste usuário foi fechado no servidor (lote 13), mas este computador "
                                                   "ainda não recebeu o fechamento")));
    EXPECT_GE(relogio - 1000, 30000);
    // Key 7 is missing although the call as a whole refused: marks already settled are dropped
    // even when another one blocks.
    EXPECT_EQ(TIniFile(marcas).ReadSection(QStringLiteral("Pendentes")), (QStringList{QStringLiteral("5"), QStringLiteral("6")}));

    // The closing arrives: this user's mark goes, the other user's stays and does not block.
    Executar(c, QStringLiteral("update CONTAS set SITUACAO = 'F' where CODIGO = 6"));
    mensagem.clear();
    EXPECT_TRUE(TModoLocal::ConferirFechamentosPeloServidor(4, {}, mensagem));
    EXPECT_TRUE(mensagem.isEmpty());
    EXPECT_EQ(TIniFile(marcas).ReadSection(QStringLiteral("Pendentes")), QStringList{QStringLiteral("5")});
    EXPECT_GE(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("mas e de outro usuario: a marca fica")), 1);

    // Back from closing on the server: waits for the copy to show the account closed.
    const qint64 antes = relogio;
    // Account 5 is still 'A' on the copy, so the full 3000 ms pass before the answer is false.
    // Account 6 was closed above and answers true.
    EXPECT_FALSE(TModoLocal::AguardarFechamentoNaCopia(5, 3000));
    EXPECT_EQ(relogio - antes, 3000);
    EXPECT_TRUE(TModoLocal::AguardarFechamentoNaCopia(6, 3000));
}

// Both open accounts belong to user 4. The first mark gives the message its lot, 13. Account 8
// must then be logged as his too, not as another user's, and neither mark may be dropped while its
// account is open.
TEST_F(NaCopia, SegundoCaixaAbertoDoMesmoUsuarioNaoEhDeOutro)
{
    Executar(c, QStringLiteral("insert into CONTAS (CODIGO, SITUACAO, LOTE, ID_USUARIO) values (6, 'A', 13, 4)"));
    Executar(c, QStringLiteral("insert into CONTAS (CODIGO, SITUACAO, LOTE, ID_USUARIO) values (8, 'A', 15, 4)"));
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    TModoLocal::MarcarFechamentoPeloServidor(6, 13);
    TModoLocal::MarcarFechamentoPeloServidor(8, 15);
    QString mensagem;
    EXPECT_FALSE(TModoLocal::ConferirFechamentosPeloServidor(4, {}, mensagem));
    EXPECT_TRUE(mensagem.contains(QStringLiteral("(lote 13)")));
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("de outro usuario")), 0);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("o caixa 8 deste usuario tambem aparece aberto")), 1);
    EXPECT_EQ(TIniFile(TModoLocal::PastaDaCopia() + QStringLiteral("fechamento_servidor.ini")).ReadSection(QStringLiteral("Pendentes")),
              (QStringList{QStringLiteral("6"), QStringLiteral("8")}));
}

// One line has text after the lot and the other has text in the key. Account 5 is open, in lot 12
// and of this very user, so reading just the leading 12 would block him. The true result shows
// that the malformed mark is not taken as a lot.
TEST_F(NaCopia, MarcaComTextoNoLugarDoLoteNaoViraSql)
{
    Executar(c, QStringLiteral("insert into CONTAS (CODIGO, SITUACAO, LOTE, ID_USUARIO) values (5, 'A', 12, 3)"));
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    teste::GravarTexto(TModoLocal::PastaDaCopia() + QStringLiteral("fechamento_servidor.ini"),
                       QStringLiteral("[Pendentes]\r\n5=12 or 1=1\r\n5 or 1=1=12\r\n"));
    QString mensagem;
    EXPECT_TRUE(TModoLocal::ConferirFechamentosPeloServidor(3, {}, mensagem));
    EXPECT_EQ(Ler(c, QStringLiteral("select count(*) from CONTAS")).comoInteiro(), 1);
}

TEST_F(NaCopia, SerieSemOServidor)
{
    // Loaded before IdDoComputador() is read, because the rows below must carry the same identity
    // that the check will compare.
    CarregarIdentidadeDoComputador();
    const QString eu = IdDoComputador();
    // The counter first: the database refuses it once the series has an owner and the session none.
    Executar(c, QStringLiteral("insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '65', '001', 10)"));
    // The owner is stored in lower case and the series as 1, while the counter has 001. The first
    // case below passes only if the check ignores letter case in the identity and leading zeros in
    // the series.
    Executar(c, QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) values (1, '65', '1', '%1')").arg(eu.toLower()));
    Executar(c, QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) values (1, '65', '2', '{OUTRO}')"));
    Executar(c, QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) values (1, '55', '3', '%1')").arg(eu));

    // Series 2 belongs to another computer, yet nothing is refused before the program is on the
    // copy. The same series is refused in the table below, after DecidirNaAbertura.
    EXPECT_TRUE(TModoLocal::ConferirSerieSemServidor(c, QStringLiteral("65"), 1, QStringLiteral("2")).isEmpty()); // on the server

    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    const QString fim = QStringLiteral(" Finalize a venda como pedido, ou espere o servidor voltar para emitir a nota.");
    struct Caso { const char* modelo; const char* serie; QString texto; };
    // An empty text means the series may be numbered. Model 59 is refused for the model itself,
    // even with series 1. Series 3 of model 55 does belong to this computer but has no row in
    // CONTADOR_FISCAL, so there is no number to go on from.
    const Caso casos[] = {
        {"65", "001", QString()},
        {"59", "1", QStringLiteral("Sem o servidor, o caixa emite só a NFC-e e a NF-e: o documento do modelo 59 fica para quando o "
                                   "servidor voltar.")},
        {"65", "2", QStringLiteral("Sem o servidor, só o caixa dono da série numera a NFC-e, e a série 2 é de outro computador.") + fim},
        {"65", "9", QStringLiteral("Sem o servidor, só o caixa dono da série numera a NFC-e, e a série 9 não tem dono (o Marvesto a dá "
                                   "ao caixa que é o único a usá-la).") + fim},
        {"55", "003", QStringLiteral("Sem o servidor, a série 3 da NF-e ainda não tem a numeração na cópia deste caixa.") + fim},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.serie);
        EXPECT_EQ(TModoLocal::ConferirSerieSemServidor(c, QString::fromLatin1(caso.modelo), 1, QString::fromLatin1(caso.serie)),
                  caso.texto);
    }

    // The NF-e series of this terminal without the server.
    struct Terminal { const char* valor; const char* serie; };
    // The values are SQL literals with their own quotes, so that null can be one of them. Leading
    // zeros are dropped, and a zero with spaces around it counts as no series, the same as null.
    const Terminal terminais[] = {{"'002'", "2"}, {"' 0 '", ""}, {"null", ""}};
    for (const auto& t : terminais) {
        SCOPED_TRACE(t.valor);
        Executar(c, QStringLiteral("delete from VENDAS_TERMINAIS"));
        Executar(c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, SERIE_NFE_SEM_SERVIDOR) values ('CX9', %1)").arg(QString::fromLatin1(t.valor)));
        EXPECT_EQ(TModoLocal::SerieNFeSemServidor(c, QStringLiteral("CX9")), QString::fromLatin1(t.serie));
    }
}

TEST_F(NaCopia, AberturaPelaCopiaRecusaNumerarSerieDeOutroComputador)
{
    // No synchroniser runs in this test to answer a request, so the L state is written by hand
    // before the program opens.
    Executar(c, QStringLiteral("update SYNC_LOCAL_ESTADO set ESTADO = 'L'"));
    Executar(c, QStringLiteral("insert into SYNC_SERIE_DONO (FKEMPRESA, MODELO, SERIE, NO_ID) values (1, '65', '1', '{OUTRO}')"));
    args = {QStringLiteral("/local")};
    auto sentinela = std::make_shared<teste::SentinelaFalsa>();
    teste::Dialogos dialogos;
    TGanchosDados g;
    g.Dialogos = dialogos.ganchos();
    g.Sentinela = sentinela;
    g.ModoLocal = std::make_shared<TModoLocalDados>();
    g.TemInternet = [] { return true; };
    // With empty hooks a failed opening does not end the test process; it shows in vFechaPrograma,
    // which is checked right after DataModuleCreate.
    g.Encerrar = [] {};
    g.Parar = [] {};
    TDados dados(g);
    Dados = &dados;
    dados.DataModuleCreate();
    ASSERT_FALSE(dados.vFechaPrograma) << (dialogos.vistos.empty() ? std::string() : dialogos.vistos.back().texto.toStdString());
    EXPECT_TRUE(TModoLocal::NaCopia());
    EXPECT_TRUE(dados.IsGlobalOffline);
    // banco.ini names a path that does not exist, so finding fdb here proves that the data module
    // was redirected to the copy.
    EXPECT_EQ(ValorDoParametro(dados.ParametrosDaConexao(), QStringLiteral("Database")), fdb);
    // Numbering must stop with an exception, not return a number. The request says 001 and the
    // message says 1, so the series is normalised before it is compared with its owner.
    try {
        dados.ProximoNumeroFiscal(QStringLiteral("65"), 1, QStringLiteral("001"));
        ADD_FAILURE() << "numerou a serie de outro computador";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Sem o servidor, só o caixa dono da série numera a NFC-e, e a série 1 é de outro "
                                               "computador. Finalize a venda como pedido, ou espere o servidor voltar para emitir "
                                               "a nota."));
    }
    // dados is a local object and is destroyed when the body ends, so the global pointer has to be
    // cleared first.
    Dados = nullptr;
}

TEST_F(NaCopia, PodeVenderNaCopiaPeloPapelDoComputador)
{
    QString motivo;
    EXPECT_FALSE(TModoLocal::PodeVenderNaCopia(motivo));
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("O Marvesto não está na pasta do sistema (")));

    teste::MarvestoFalso falso(pasta.caminho());
    // The terminal is found by this computer's name, so the row has to carry what Getcomputer()
    // returns on the machine running the test.
    Executar(c, QStringLiteral("insert into VENDAS_TERMINAIS (NOME, PAPEL_SEM_SERVIDOR) values ('%1', 'N')").arg(TDados::Getcomputer()));
    struct Caso { const char* papel; int versao; bool pode; QString motivo; };
    // The lower-case q must be read as the query-only role. Role C is not enough by itself: with
    // version 1 it is still refused, and only the last case meets both conditions.
    const Caso casos[] = {
        {"N", 2, false, QStringLiteral("Este computador não tem papel sem o servidor (Central de Configurações, Este computador, Sem o servidor).")},
        {"q", 2, false, QStringLiteral("Este computador só consulta sem o servidor, e a consulta é pelo Tarvela: abra o Tarvela.")},
        {"C", 1, false, QStringLiteral("O Marvesto deste computador ainda não leva de volta ao servidor o que o caixa vende sem ele. Até "
                                       "ele levar, o caixa espera o servidor voltar.")},
        {"C", 2, true, QString()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.papel);
        Executar(c, QStringLiteral("update VENDAS_TERMINAIS set PAPEL_SEM_SERVIDOR = '%1'").arg(QString::fromLatin1(caso.papel)));
        Executar(c, QStringLiteral("update SYNC_LOCAL_ESTADO set VERSAO = %1").arg(caso.versao));
        motivo.clear();
        EXPECT_EQ(TModoLocal::PodeVenderNaCopia(motivo), caso.pode);
        EXPECT_EQ(motivo, caso.motivo);
    }
}

TEST_F(NaCopia, MotorDaCopiaSobePeloMarvesto)
{
    const int porta = PortaFechada();
    // This replaces the port of the suite's engine with a closed one, so the copy looks down. The
    // simulated clock then runs through the 20 s with nobody bringing it up.
    pasta.gravarBancoIni(QStringLiteral("[COPIA]\r\nPORTA=%1\r\n").arg(porta));
    EXPECT_FALSE(TModoLocal::SubirMotorDaCopia());
    EXPECT_GE(relogio - 1000, 20000);
    EXPECT_EQ(LinhasDoLog(QStringLiteral("Marvesto"), QStringLiteral("nao subiu em 20 s")), 1);

    ambiente(false);
    teste::MarvestoFalso falso(pasta.caminho());
    falso.configurar(QStringLiteral("[Copia]\r\nOuvir=%1\r\n").arg(porta));
    EXPECT_TRUE(TModoLocal::SubirMotorDaCopia());
    EXPECT_EQ(falso.vezes(QStringLiteral("iniciado")), 1);
}

// The program never starts the copy's engine itself: the synchroniser serves the copy.
TEST_F(NaCopia, OMarvestoServeACopiaNumaPortaQueEleEscreve)
{
    // Another engine is about to open this database file, so the suite's engine must let go of it
    // first.
    c.desconectar();
    ambiente(false, true);
    pasta.gravarBancoIni(QStringLiteral("[COPIA]\r\nPORTA=%1\r\n").arg(PortaFechada()));
    teste::MarvestoFalso falso(pasta.caminho());
    falso.configurar(QStringLiteral("[Copia]\r\nMotor=1\r\n"));
    ASSERT_TRUE(TModoLocal::SubirMotorDaCopia()) << falso.log().toStdString();
    EXPECT_TRUE(falso.log().contains(QStringLiteral("motor ")));
    QStringList p;
    TModoLocal::ParametrosDaCopia(p);
    // The configured port was closed and this one is not the suite's engine either, so the
    // connection below can only be reaching what the synchroniser brought up.
    EXPECT_NE(ValorDoParametro(p, QStringLiteral("Port")).toInt(), motor->porta());
    db::Conexao daCopia;
    daCopia.conectar(ParametrosDoBanco(p));
    // SetUp wrote this 2 through the suite's engine; reading it here shows that the new engine
    // serves the same file and not an empty one.
    EXPECT_EQ(Ler(daCopia, QStringLiteral("select VERSAO from SYNC_LOCAL_ESTADO")).comoInteiro(), 2);
    daCopia.desconectar();
}

// Rows go in out of order to show that the head is the lowest SEQ among the pending ones: 3, not
// 5, and not 1 or 2, whose states are C and O. The queue is then 2 and the parked count 1, with O
// in neither. The error loses its outer spaces, and a null VISTO_EM gives -1 for its age.
TEST_F(NaCopia, FilaDaCopia)
{
    Executar(c, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO, ERRO) values (5, 'P', null)"));
    Executar(c, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO, ERRO) values (3, 'P', ' chave duplicada ')"));
    Executar(c, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO, ERRO) values (1, 'C', null)"));
    Executar(c, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO, ERRO) values (2, 'O', null)"));
    Executar(c, QStringLiteral("insert into SYNC_LOCAL_PULSO (ID, EM_DIA_EM, VISTO_EM) values (1, localtimestamp, null)"));
    TSincronizacaoLocal f;
    TModoLocal::LerFilaDaCopia(c, f);
    EXPECT_EQ(f.Fila, 2);
    EXPECT_EQ(f.Paradas, 1);
    EXPECT_EQ(f.Cabeca, 3);
    EXPECT_EQ(f.ErroCabeca, QStringLiteral("chave duplicada"));
    EXPECT_TRUE(f.TemPulso);
    EXPECT_GE(f.EmDiaHaS, 0);
    EXPECT_EQ(f.VistoHaS, -1);

    int paradas = 0;
    // Unlike Fila above, this total includes the parked rows: 2 pending plus 1 parked makes 3.
    EXPECT_EQ(TModoLocal::ContarFilaDaCopia(paradas), 3);
    EXPECT_EQ(paradas, 1);
}

// The result is a code: 0 with nothing to send, 3 when rows are still pending after the wait, 2
// when some are parked for the manager, 1 when the server does not answer. Each step adds to the
// one before, which also shows the precedence: parked wins over pending, and no server wins over
// both.
TEST_F(NaCopia, FilaAntesDoFechamento)
{
    leitura.Estado = esConectado;
    leitura.Desde = agora.addSecs(-120);
    QString m;
    EXPECT_EQ(TModoLocal::EsperarFilaParaFechar(&c, 10000, {}, m), 0);

    Executar(c, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO) values (1, 'P')"));
    QStringList vistos;
    EXPECT_EQ(TModoLocal::EsperarFilaParaFechar(&c, 10000, [&](const QString& t) { vistos << t; }, m), 3);
    EXPECT_EQ(m, QStringLiteral("Ainda há 1 gravação(ões) do caixa indo para o servidor."));
    ASSERT_FALSE(vistos.isEmpty());
    EXPECT_EQ(vistos.first(), QStringLiteral("Levando ao servidor o que o caixa vendeu (1)... (0 s)"));

    Executar(c, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO) values (2, 'C')"));
    EXPECT_EQ(TModoLocal::EsperarFilaParaFechar(&c, 10000, {}, m), 2);
    // The pending row is still there, but the message counts only the parked one, which waiting
    // would not solve. SituacaoDaVolta below counts both.
    EXPECT_EQ(m, QStringLiteral("1 gravação(ões) deste caixa espera(m) o gerente no Painel dos Terminais (aba Pendências)."));

    int faltam = 0, pendentes = 0;
    EXPECT_EQ(TModoLocal::SituacaoDaVolta(&c, faltam, pendentes), 2);
    EXPECT_EQ(pendentes, 2);

    leitura.Estado = esSemServidor;
    EXPECT_EQ(TModoLocal::EsperarFilaParaFechar(&c, 10000, {}, m), 1);
    EXPECT_EQ(m, QStringLiteral("O servidor não responde agora."));
}

TEST_F(NaCopia, CopiaDesatualizada)
{
    // Working on the copy after an outage: the operator may go to the server.
    args = {QStringLiteral("/local")};
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    confirmar = false; // "Abrir pelo servidor"
    // The hooks do not end anything, so the three situations can run one after another in the same
    // process, each stopped by the exception.
    EXPECT_THROW(TModoLocal::TratarCopiaDesatualizada(3), FimDoPrograma);
    EXPECT_EQ(reaberto, QStringList{QStringLiteral("/servidor")});

    // A permanent cash copy with sales still waiting: nothing is asked and the program ends.
    reaberto.clear();
    avisos.clear();
    args.clear();
    gravarCopiaIni(QStringLiteral("[Copia]\r\nPAPEL=C\r\nESTADO=OK\r\n"));
    // The decision is taken again because the mode in force is still the one from /local; with no
    // switches it now comes from the copia.ini just written.
    ASSERT_TRUE(TModoLocal::DecidirNaAbertura());
    ASSERT_TRUE(TModoLocal::CopiaPermanente());
    Executar(c, QStringLiteral("insert into SYNC_LOCAL_TX (SEQ, ESTADO) values (1, 'P')"));
    EXPECT_THROW(TModoLocal::TratarCopiaDesatualizada(3), FimDoPrograma);
    // The program gives the queue 20 s to empty before it gives up, as the pending sale exists
    // only on the copy and reopening on the server would leave it behind.
    EXPECT_GE(relogio - 1000, 20000);
    // One entry means that only the notice was shown; a question would have left its title here as
    // well.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("Sistema atualizado: O sistema foi atualizado")));
    EXPECT_TRUE(reaberto.isEmpty());

    // Nothing waiting: a new copy is asked for and the program reopens on the server.
    Executar(c, QStringLiteral("delete from SYNC_LOCAL_TX"));
    EXPECT_THROW(TModoLocal::TratarCopiaDesatualizada(3), FimDoPrograma);
    EXPECT_EQ(Ler(c, QStringLiteral("select PEDIDO from SYNC_LOCAL_ESTADO")).comoTexto(), QStringLiteral("E"));
    EXPECT_EQ(reaberto, QStringList{QStringLiteral("/servidor")});
}
