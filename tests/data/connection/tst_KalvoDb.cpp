/*
 * Runs the kalvo-db tool as a separate process and checks what it leaves behind: exit code,
 * messages, files and the contents of the new database. The environment variable `KALVO_DB_EXE`
 * must hold the path of the tool. Tests that let it finish use `kalvoDb` or `kalvoDbSeparado`;
 * those that interrupt it use `KalvoDbAoVivo`, which gives control over signals and the raw wait
 * status. `pendentes` opens a created database with the program's own classes and counts the
 * migrations it still lacks, so the tool is not judged by its own word.
 */
#include "BancoDeTeste.h"
#include "data/connection/uExecute.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <vector>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

using namespace kalvo;

namespace {

// `texto` holds standard output and standard error mixed, for tests that don't care which stream
// carried a message.
struct Saida {
    int codigo;
    QString texto;
};

// Blocks until the tool ends, for at most 120 seconds.
Saida kalvoDb(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("KALVO_DB_EXE"), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Keeps the two streams apart, for the test that checks which one each message goes to.
struct Saidas {
    int codigo;
    QString saida, erros;
};

// A tool that crashed gives -1, a value no test expects, so it cannot pass for one of the real
// exit codes 0, 1 and 2.
Saidas kalvoDbSeparado(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("KALVO_DB_EXE"), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The tool started by hand, with the signal dispositions of a terminal, so that the test can
// signal it and see how it ended; its standard error goes to a file.
class KalvoDbAoVivo {
public:
    // Each entry of `ambiente` has the form NAME=value. The process starts inside the constructor,
    // so check `iniciou` before anything else.
    KalvoDbAoVivo(const QStringList& args, const QString& pasta, const QStringList& ambiente = {})
        : erros_(QDir(pasta).filePath(QStringLiteral("erros.txt")))
    {
        // The first argument is also the program to run. `posix_spawn` does not search PATH, so it
        // has to be a usable path.
        std::vector<QByteArray> textos{qEnvironmentVariable("KALVO_DB_EXE").toLocal8Bit()};
        for (const QString& a : args)
            textos.push_back(a.toLocal8Bit());
        std::vector<QByteArray> amb;
        for (char** e = environ; *e; ++e) {
            const QByteArray v(*e);
            // A name given in `ambiente` replaces the inherited one.
            if (std::none_of(ambiente.begin(), ambiente.end(), [&](const QString& a) {
                    // The prefix compared includes the equals sign: "TMPDIR=/a" removes an
                    // inherited "TMPDIR=/tmp" but keeps "TMPDIR_X=1". An entry without the sign
                    // would give an empty prefix, which matches every variable and would drop them
                    // all.
                    return v.startsWith(a.left(a.indexOf(u'=') + 1).toLocal8Bit());
                }))
                amb.push_back(v);
        }
        for (const QString& a : ambiente)
            amb.push_back(a.toLocal8Bit());
        // These arrays only point into `textos` and `amb`, which must stay alive and unchanged
        // until `posix_spawn` returns.
        std::vector<char*> argv, envp;
        for (QByteArray& t : textos)
            argv.push_back(t.data());
        // Both arrays must end in a null pointer, as that is how their length is found.
        argv.push_back(nullptr);
        for (QByteArray& t : amb)
            envp.push_back(t.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        const QByteArray arquivoErros = erros_.toLocal8Bit();
        posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // The file is truncated, so `erros` sees this run alone. Writing to a file also means the
        // tool cannot block on a pipe that nobody reads.
        posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, arquivoErros.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t atr;
        posix_spawnattr_init(&atr);
        sigset_t padrao, nenhum;
        sigemptyset(&padrao);
        // A signal ignored by the parent stays ignored after exec, as SIGHUP does under nohup.
        // Resetting these three makes the tests independent of how they were launched.
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&padrao, s);
        // The signal mask is inherited as well; an empty one keeps a signal from staying blocked
        // in the tool.
        sigemptyset(&nenhum);
        posix_spawnattr_setsigdefault(&atr, &padrao);
        posix_spawnattr_setsigmask(&atr, &nenhum);
        // Without these flags the two sets above would have no effect.
        posix_spawnattr_setflags(&atr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // The call returns an error number and may leave the pid undefined on failure, hence the
        // explicit -1.
        if (posix_spawn(&pid_, argv[0], &acoes, &atr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&atr);
        posix_spawn_file_actions_destroy(&acoes);
    }
    // If an assertion leaves the test early, the tool is still running. It is killed and then
    // waited for, so that no zombie remains.
    ~KalvoDbAoVivo()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Two copies would hold the same pid and both try to kill and reap it.
    KalvoDbAoVivo(const KalvoDbAoVivo&) = delete;
    KalvoDbAoVivo& operator=(const KalvoDbAoVivo&) = delete;

    // Stays true after the tool has ended, because by then the wait status is stored.
    bool iniciou() const { return pid_ > 0 || estado_; }
    // The guard matters: after the tool is reaped `pid_` is -1, and `kill(-1, ...)` would signal
    // every process this user may signal.
    void enviar(int sinal)
    {
        if (pid_ > 0)
            ::kill(pid_, sinal);
    }
    // The wait status; nothing when the tool is still running after prazoMs.
    std::optional<int> esperar(int prazoMs)
    {
        QElapsedTimer t;
        t.start();
        // The process is polled before the clock is read, so `esperar(0)` still learns whether the
        // tool has ended. Once it has been reaped, later calls skip the loop and return the stored
        // status.
        while (pid_ > 0) {
            int estado = 0;
            // With WNOHANG the call returns 0 while the tool runs. The pid comes back just once,
            // so the status is saved and the pid forgotten together.
            if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
                pid_ = -1;
                estado_ = estado;
            } else if (t.elapsed() > prazoMs) {
                break;
            } else {
                QThread::msleep(20);
            }
        }
        return estado_;
    }
    // Reads the file again at each call, so it can also show what a running tool has written so
    // far.
    QString erros() const
    {
        QFile f(erros_);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    // Positive only while there is a child left to reap.
    pid_t pid_ = -1;
    // The raw wait status, to be read with WIFSIGNALED and its companions; it is not an exit code.
    std::optional<int> estado_;
    QString erros_;
};

// Waits up to prazoMs for the condition.
bool aguardar(const std::function<bool()>& condicao, int prazoMs)
{
    QElapsedTimer t;
    t.start();
    // The condition comes before the clock: one that already holds returns at once, even with a
    // limit of 0.
    while (!condicao()) {
        if (t.elapsed() > prazoMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Gone, or a zombie nobody reaps (the test's PID 1 may not).
bool processoTerminou(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray linha = stat.readAll();
    // The process name stands in parentheses and may itself contain spaces or parentheses, so the
    // last one closes it. In "1234 (sleep) S 1" it is at index 11, and the state letter is two
    // places further, at 13. An empty read means the process vanished after the file was opened,
    // which counts as ended.
    const qsizetype fim = linha.lastIndexOf(')');
    return fim < 0 || linha.mid(fim + 2, 1) == "Z";
}

// A guard for a process that the test did not start itself. It looks before it kills, so a process
// already gone gets no signal.
struct SemSobra {
    pid_t pid;
    ~SemSobra()
    {
        if (!processoTerminou(pid))
            ::kill(pid, SIGKILL);
    }
};

// Knows just the three signals used here; another value would be called SIGHUP.
const char* nomeDoSinal(int sinal)
{
    return sinal == SIGINT ? "SIGINT" : sinal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// Connects, reads which migrations the database records as applied, and compares them with those
// in the script. Zero means the database is up to date with that script.
int pendentes(const db::ParametrosConexao& p, const QByteArray& livro)
{
    db::Conexao c;
    c.conectar(p);
    TAplicadas ap;
    // A failed read is reported as a test failure, whatever count follows.
    EXPECT_TRUE(TfrmExecute::LerAplicadas(c, ap));
    const auto ms = TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(livro));
    return int(TfrmExecute::CalcularPendentes(ms, ap).size());
}

// Two identical legacy blocks, a header with an empty identifier, a header inside a comment,
// a COMMIT kept inside a headed migration and a trigger that needs SET TERM.
const char livroEstranho[] =
    "ALTER TABLE CONFIG ADD EXTRA_1 INTEGER;\n"
    "COMMIT;\n"
    "UPDATE CONFIG SET EXTRA_1 = 1;\n"
    "COMMIT;\n"
    "UPDATE CONFIG SET EXTRA_1 = 1;\n"
    "COMMIT WORK;\n"
    "/*\n"
    "--#migracao dentro_do_comentario|nao conta\n"
    "*/\n"
    "CREATE TABLE T_A (ID INTEGER);\n"
    "--#migracao |sem identificador\n"
    "CREATE TABLE T_B (ID INTEGER);\n"
    "--#migracao 20261215_90_teste|Com commit dentro\n"
    "CREATE TABLE T_C (ID INTEGER);\n"
    "COMMIT;\n"
    "INSERT INTO T_C VALUES (1);\n"
    "--#migracao R:20261215_91_gatilho|Gatilho\n"
    "SET TERM ^ ;\n"
    "CREATE OR ALTER TRIGGER T_C_BI FOR T_C BEFORE INSERT AS\n"
    "BEGIN\n"
    "  IF (NEW.ID IS NULL) THEN NEW.ID = 0;\n"
    "END^\n"
    "SET TERM ; ^\n";

} // namespace

TEST(KalvoDb, ModeloDoTesteNaoTemPendentes)
{
    teste::BancoDeTeste banco;
    // The database the other tests start from must already contain each migration of the embedded
    // script.
    EXPECT_EQ(pendentes(banco.parametros(), TfrmExecute::LivroEmbutido()), 0);
}

TEST(KalvoDb, LivroComCasosEstranhosFicaSemPendentes)
{
    QTemporaryDir dir;
    const QString livro = dir.filePath(QStringLiteral("livro.sql"));
    QFile f(livro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(livroEstranho);
    // Closing flushes the text to disk before the tool, another process, reads it.
    f.close();
    const QString alvo = dir.filePath(QStringLiteral("estranho.fdb"));
    const Saida s = kalvoDb({QStringLiteral("create"), QStringLiteral("--livro"), livro, alvo});
    ASSERT_EQ(s.codigo, 0) << s.texto.toStdString();

    db::ParametrosConexao p;
    p.banco = alvo;
    EXPECT_EQ(pendentes(p, QByteArray(livroEstranho)), 0);

    db::Conexao c;
    c.conectar(p);
    db::Transacao tr(c);
    db::Consulta q(tr, QStringLiteral("select ID, TIPO, SITUACAO, ORDEM from SCHEMA_MIGRACAO order by ORDEM"));
    q.executar();
    // Four blocks before the first real header (the ALTER, the two equal UPDATEs, and the comment
    // with T_A), one from the header without an identifier, and the two named migrations.
    ASSERT_EQ(q.quantidadeDeLinhas(), 7);
    // The third row is the second of the equal UPDATEs. Its text gives the same identifier as the
    // first, so a suffix tells them apart.
    EXPECT_TRUE(q.linha(2)[0].comoTexto().endsWith(QStringLiteral("_2")));
    EXPECT_EQ(q.linha(5)[0].comoTexto(), QStringLiteral("20261215_90_teste"));
    EXPECT_EQ(q.linha(6)[1].comoTexto(), QStringLiteral("R"));
    db::Consulta t(tr, QStringLiteral("select count(*) from T_C"));
    t.executar();
    EXPECT_EQ(t.campo(0).comoInteiro(), 1); // the COMMIT inside the migration did not cut it short
}

TEST(KalvoDb, IdentificadorLongoDemaisERecusadoAntesDeCriar)
{
    QTemporaryDir dir;
    const QString livro = dir.filePath(QStringLiteral("livro.sql"));
    QFile f(livro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // With 61 characters the identifier is one over the limit of 60.
    f.write("--#migracao " + QByteArray(61, 'x') + "|longo\nCREATE TABLE T_L (ID INTEGER);\n");
    f.close();
    const QString alvo = dir.filePath(QStringLiteral("longo.fdb"));
    const Saida s = kalvoDb({QStringLiteral("create"), QStringLiteral("--livro"), livro, alvo});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.texto.contains(QStringLiteral("60 caracteres"))) << s.texto.toStdString();
    // The check runs before the database is created, so there is no file to clean up.
    EXPECT_FALSE(QFile::exists(alvo));
}

TEST(KalvoDb, MigracaoComErroParaACriacaoEDizQual)
{
    QTemporaryDir dir;
    const QString livro = dir.filePath(QStringLiteral("livro.sql"));
    QFile f(livro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script splits without trouble; it is the engine that rejects the statement, after the
    // database file has been created.
    f.write("--#migracao 20261215_99_ruim|Ruim\nALTER TABLE NAO_EXISTE ADD X INTEGER;\n");
    f.close();
    const QString alvo = dir.filePath(QStringLiteral("r.fdb"));
    const Saida s = kalvoDb({QStringLiteral("create"), QStringLiteral("--livro"), livro, alvo});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(s.texto.contains(QStringLiteral("20261215_99_ruim"))) << s.texto.toStdString();
    // No half-built database left behind as if it were good.
    EXPECT_FALSE(QFile::exists(alvo));
    EXPECT_TRUE(s.texto.contains(QStringLiteral("O banco incompleto ") + alvo + QStringLiteral(" foi apagado."))) << s.texto.toStdString();
}

TEST(KalvoDb, ResultadoNaSaidaPadraoMensagensNaDeErro)
{
    QTemporaryDir dir;
    // The file written here is used again below as the target that already exists, so this step
    // must come first.
    const Saidas feito = kalvoDbSeparado({QStringLiteral("conexao"), QStringLiteral("--banco"), QStringLiteral("/loja/kalvo.fdb"),
                                          QStringLiteral("--id"), QStringLiteral("{LOJA-1}"), dir.path()});
    EXPECT_EQ(feito.codigo, 0) << feito.erros.toStdString();
    EXPECT_TRUE(feito.saida.startsWith(QStringLiteral("Conexao.dat gravado (id {LOJA-1})"))) << feito.saida.toStdString();
    EXPECT_EQ(feito.erros, QString());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Conexao.dat"))));

    // Help that was asked for is a result: it goes to standard output with code 0.
    const Saidas ajuda = kalvoDbSeparado({QStringLiteral("--help")});
    EXPECT_EQ(ajuda.codigo, 0);
    EXPECT_TRUE(ajuda.saida.startsWith(QStringLiteral("uso: kalvo-db create")));
    EXPECT_TRUE(ajuda.saida.contains(QStringLiteral("Código de saída")));

    // The same usage text after a wrong option is an error: code 2, and nothing on standard
    // output.
    const Saidas errado = kalvoDbSeparado({QStringLiteral("create"), QStringLiteral("--nada"), dir.filePath(QStringLiteral("x.fdb"))});
    EXPECT_EQ(errado.codigo, 2);
    EXPECT_EQ(errado.saida, QString());
    EXPECT_TRUE(errado.erros.startsWith(QStringLiteral("uso: kalvo-db create")));

    const Saidas existe = kalvoDbSeparado({QStringLiteral("create"), dir.filePath(QStringLiteral("Conexao.dat"))});
    EXPECT_EQ(existe.codigo, 1);
    EXPECT_EQ(existe.saida, QString());
    EXPECT_TRUE(existe.erros.contains(QStringLiteral("já existe"))) << existe.erros.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Conexao.dat")))); // not ours: left alone
}

// The client library's own handlers for SIGINT and SIGTERM leave a process running; the tool,
// held by a server that accepted the connection and never answers, must still end.
TEST(KalvoDb, SinalEncerraEnquantoEsperaOServidor)
{
    for (int sinal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(nomeDoSinal(sinal));
        QTemporaryDir dir;
        // Close-on-exec keeps the tool from inheriting the listening socket.
        const int mudo = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(mudo, 0);
        sockaddr_in end{};
        end.sin_family = AF_INET;
        end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tam = sizeof end;
        ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&end), sizeof end), 0);
        // Nobody calls accept. The kernel completes the connection in its queue, so the client
        // believes it is connected and waits for an answer that never comes.
        ASSERT_EQ(::listen(mudo, 4), 0);
        ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr*>(&end), &tam), 0);
        const QString alvo = QStringLiteral("127.0.0.1/%1:%2").arg(ntohs(end.sin_port)).arg(dir.filePath(QStringLiteral("mudo.fdb")));

        KalvoDbAoVivo k({QStringLiteral("create"), alvo}, dir.path());
        ASSERT_TRUE(k.iniciou());
        // A pending connection: the tool is inside the client library, waiting for an answer.
        pollfd pf{mudo, POLLIN, 0};
        ASSERT_EQ(::poll(&pf, 1, 60000), 1) << k.erros().toStdString();
        // If the tool had already ended, the signal would prove nothing.
        ASSERT_FALSE(k.esperar(0).has_value()) << k.erros().toStdString();
        k.enviar(sinal);
        const std::optional<int> estado = k.esperar(20000);
        ::close(mudo);
        ASSERT_TRUE(estado.has_value()) << "a ferramenta seguiu rodando";
        // The tool must die of the signal itself rather than exit with a code, so that whoever
        // started it can tell it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(*estado) && WTERMSIG(*estado) == sinal) << *estado;
        const QString erros = k.erros();
        EXPECT_TRUE(erros.contains(QStringLiteral("kalvo-db: Interrompido por %1.").arg(QLatin1String(nomeDoSinal(sinal)))))
            << erros.toStdString();
        // The target is on a server, so the message warns of a possible leftover; the local file
        // of the next test is reported as deleted.
        EXPECT_TRUE(erros.contains(QStringLiteral("pode ter ficado incompleto no servidor"))) << erros.toStdString();
    }
}

// Interrupted while a script runs, the tool ends its child and takes away the database it was building.
TEST(KalvoDb, SinalNoMeioDaCriacaoApagaOBancoIncompleto)
{
    for (int sinal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(nomeDoSinal(sinal));
        QTemporaryDir dir;
        // An isql that never finishes, telling which process it is.
        const QString isql = dir.filePath(QStringLiteral("isql"));
        const QString marca = dir.filePath(QStringLiteral("isql.pid"));
        QFile f(isql);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The pid is written to a temporary name and then renamed, so the marker never appears
        // half written. `exec` turns the shell into sleep under the same pid, so that number stays
        // the right one to watch.
        f.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.tmp' && mv '%1.tmp' '%1'\nexec sleep 120\n").arg(marca).toLocal8Bit());
        // Linux refuses to run a file that is still open for writing.
        f.close();
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString alvo = dir.filePath(QStringLiteral("meio.fdb"));

        // Its scripts go to the case's folder, to see that none is left there.
        KalvoDbAoVivo k({QStringLiteral("create"), alvo}, dir.path(),
                        {QStringLiteral("KALVO_ISQL=") + isql, QStringLiteral("TMPDIR=") + dir.path()});
        ASSERT_TRUE(k.iniciou());
        // The marker shows that the tool has started its script, the moment the signal is meant to
        // hit.
        ASSERT_TRUE(aguardar([&] { return QFile::exists(marca); }, 60000)) << k.erros().toStdString();
        QFile m(marca);
        ASSERT_TRUE(m.open(QIODevice::ReadOnly));
        const pid_t filho = pid_t(m.readAll().trimmed().toInt());
        // Unreadable text converts to 0, and `kill(0, ...)` would signal the test's own process
        // group.
        ASSERT_GT(filho, 0);
        const SemSobra semSobra{filho}; // also when an assertion ends the case early
        // The file must exist now, or its absence after the signal would mean nothing.
        ASSERT_TRUE(QFile::exists(alvo));

        k.enviar(sinal);
        const std::optional<int> estado = k.esperar(20000);
        ASSERT_TRUE(estado.has_value()) << "a ferramenta seguiu rodando";
        EXPECT_TRUE(WIFSIGNALED(*estado) && WTERMSIG(*estado) == sinal) << *estado;
        EXPECT_FALSE(QFile::exists(alvo));
        const QString erros = k.erros();
        EXPECT_TRUE(erros.contains(QStringLiteral("kalvo-db: O arquivo incompleto %1 foi apagado.").arg(alvo))) << erros.toStdString();
        // This process is the tool's child, not ours, so it cannot be waited for. Its state is
        // polled for up to 10 seconds, since it may end slightly after the tool.
        EXPECT_TRUE(aguardar([&] { return processoTerminou(filho); }, 10000)) << "o isql ficou rodando";
        // The temporary scripts were sent to this folder through TMPDIR; an interrupted run must
        // remove them too.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("kalvo-db.*")}, QDir::Files), QStringList());
    }
}
