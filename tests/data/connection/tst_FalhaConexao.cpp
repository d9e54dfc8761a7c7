/*
 * Checks the Portuguese text shown to a user when a database connection fails. Failures come from
 * two sources: errors built by hand with a chosen code, which need no server, and real attempts
 * made through `FalhaAoConectar`. `Config` then describes the same parameters as if they had been
 * read from one of two files, and `Texto` turns error and description into the message.
 * `ConfereTexto` chains these steps and compares the whole sentence, so a change of wording in the
 * program must be repeated here.
 */
#include "BancoDeTeste.h"
#include "data/connection/uConfigConexao.h"
#include "data/connection/uFalhaConexao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ErroBanco.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace kalvo;

namespace {

// Opens a connection that lives just for this call and hands back the error by value, so it
// outlives the connection. `nullopt` means the connection succeeded. An exception of another type
// is not caught and fails the running test.
std::optional<db::ErroBanco> FalhaAoConectar(const db::ParametrosConexao& p)
{
    db::Conexao c;
    try {
        c.conectar(p);
    } catch (const db::ErroBanco& e) {
        return e;
    }
    return std::nullopt;
}

// The path is made up and not opened here: what counts is its file name, which the messages quote,
// and `Origem`, which picks the advice. A port of 0 or less becomes 3050, while 3051 stays 3051.
TConfigConexao Config(TOrigemConexao origem, const db::ParametrosConexao& p)
{
    TConfigConexao c;
    c.Arquivo = origem == ocArquivo ? QStringLiteral("/pasta/Conexao.dat") : QStringLiteral("/pasta/Banco.ini");
    c.Origem = origem;
    c.Servidor = p.servidor;
    c.Porta = p.porta > 0 ? p.porta : 3050;
    c.Banco = p.banco;
    c.Usuario = p.usuario;
    c.Senha = p.senha;
    return c;
}

// The text starts empty and is filled through the reference. An empty result therefore means that
// the error was not described, which `AntesDoMotor` relies on.
QString Texto(const std::exception& e, const TConfigConexao& c)
{
    QString t;
    TextoDoErroDeConexao(e, c, t);
    return t;
}

// The text of a real failure to connect with those parameters, described as coming from that file.
void ConfereTexto(const db::ParametrosConexao& p, TOrigemConexao origem, const QString& esperado)
{
    // This makes a real attempt, so the parameters must fail in exactly the way the expected
    // sentence describes.
    const auto erro = FalhaAoConectar(p);
    // The assertion must come before `*erro`, which is undefined on an empty optional. It leaves
    // this helper only; the calling test goes on with its next case.
    ASSERT_TRUE(erro) << "conectou";
    EXPECT_EQ(Texto(*erro, Config(origem, p)), esperado) << erro->textoDoMotor().toStdString();
}

// Finds a port on which nobody listens. Port 0 in the zeroed address makes the kernel choose a
// free one, `getsockname` reads the choice back, and the socket is closed without ever listening,
// so a connection to it is refused at once.
int PortaFechada()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t t = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), t);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &t);
    ::close(fd);
    // The port is stored in network byte order. Port 40000 is 0x9C40, and without the swap a
    // little-endian machine would read 0x409C, that is 16540.
    return ntohs(a.sin_port);
}

} // namespace

TEST(TextoDaFalhaDeConexao, AntesDoMotor)
{
    const db::ErroBanco qualquer(QStringLiteral("x"), {335544472});
    // A default configuration stands for no file found. The error passed with it is one that
    // `LoginRecusado` accepts below, yet the text speaks of the missing files: the state of the
    // configuration is looked at before the error.
    TConfigConexao nada;
    EXPECT_TRUE(Texto(qualquer, nada).startsWith(QStringLiteral("Não achei o Banco.ini nem o Conexao.dat")));

    TConfigConexao outra = Config(ocArquivo, {});
    // Here too the configuration decides. The exception does not come from the database, but the
    // reading state alone is enough to produce the text, with the fingerprint of the file in it.
    outra.Leitura = laOutraChave;
    outra.ImpressaoArquivo = QStringLiteral("0A0B0C0D");
    const QString t = Texto(std::runtime_error("qualquer"), outra);
    EXPECT_TRUE(t.contains(QStringLiteral("foi gravado com outra chave (0A0B0C0D)"))) << t.toStdString();

    // With a usable configuration, an exception from outside the database and a database error
    // unrelated to connecting both leave the text empty.
    EXPECT_TRUE(Texto(std::runtime_error("nao e do banco"), Config(ocBancoIni, {})).isEmpty());
    EXPECT_TRUE(Texto(db::ErroBanco(QStringLiteral("sintaxe"), {335544569}), Config(ocBancoIni, {})).isEmpty());
    EXPECT_TRUE(LoginRecusado(qualquer));
    EXPECT_FALSE(LoginRecusado(std::runtime_error("x")));
}

TEST(TextoDaFalhaDeConexao, ServidorEhEsteComputador)
{
    // No server at all counts as this computer, and so does the whole 127.x.x.x range, not just
    // 127.0.0.1. Letter case is ignored.
    for (const char* h : {"", "localhost", "LocalHost", "::1", ".", "127.0.0.1", "127.1.2.3"}) {
        SCOPED_TRACE(h);
        EXPECT_TRUE(ServidorEhEsteComputador(QString::fromLatin1(h)));
    }
    // The buffer is zeroed and its last byte is kept out of the call, so the name stays terminated
    // even if it is cut.
    char nome[256] = {};
    ::gethostname(nome, sizeof nome - 1);
    // Takes the part before the first dot, then at most 15 characters: "caixa-do-balcao-01.loja"
    // becomes "caixa-do-balcao". This short form must be recognised too.
    const QString meu = QString::fromLatin1(nome).section(u'.', 0, 0).left(15);
    EXPECT_TRUE(ServidorEhEsteComputador(meu.toLower()));
    EXPECT_FALSE(ServidorEhEsteComputador(QStringLiteral("192.168.0.10")));
    EXPECT_FALSE(ServidorEhEsteComputador(QStringLiteral("::2")));
    // One match in the list is enough, and case does not matter. An empty list matches nothing.
    EXPECT_TRUE(ContemAlgumTexto(QStringLiteral("Error: NO SUCH file"), {QStringLiteral("xyz"), QStringLiteral("no such file")}));
    EXPECT_FALSE(ContemAlgumTexto(QStringLiteral("abc"), {}));
}

// Most cases copy `servidor` and spoil one field, so that the failure has a single cause. The
// shutdown comes last because it leaves the shared database closed to the cases that need it open.
TEST(TextoDaFalhaDeConexao, FalhasReaisDoMotor)
{
    KALVO_EXIGE_SERVIDOR();
    teste::BancoDeTeste banco;
    const auto servidor = teste::ServidorDeTeste::parametros(banco.caminho());

    // Refused login: the text names the file the description came from.
    auto senhaErrada = servidor;
    // Server, user and path stay valid, so the login is what fails. The same failure is then
    // described twice, since the advice differs with the file.
    senhaErrada.senha += QStringLiteral("errada");
    ConfereTexto(senhaErrada, ocArquivo,
                 QStringLiteral("O servidor recusou o usuário ou a senha da conexão desta loja (Conexao.dat): a senha "
                                "foi trocada no servidor depois que este computador recebeu o arquivo, ou o arquivo "
                                "veio de outra instalação. Copie o Conexao.dat de outro computador da loja ou chame o "
                                "técnico."));
    ConfereTexto(senhaErrada, ocBancoIni,
                 QStringLiteral("O servidor recusou o usuário ou a senha que este computador usa para entrar no banco "
                                "(Banco.ini). Se a conexão desta loja foi protegida, copie o Conexao.dat de outro "
                                "computador da loja para a pasta do sistema; senão, chame o técnico."));
    const auto login = FalhaAoConectar(senhaErrada);
    ASSERT_TRUE(login);
    EXPECT_TRUE(LoginRecusado(*login));

    // Missing database, on the server and on this computer's engine (Linux: "No such file or directory").
    QTemporaryDir vazio;
    // A path inside a new, empty folder cannot exist.
    const QString ausente = QDir(vazio.path()).filePath(QStringLiteral("nao-existe.fdb"));
    auto semBanco = servidor;
    semBanco.banco = ausente;
    ConfereTexto(semBanco, ocArquivo,
                 QStringLiteral("O servidor %1 não achou o banco \"%2\": esse caminho ou apelido não existe nele. "
                                "Confira o banco no Conexao.dat; se o arquivo se perdeu, restaure um backup.")
                     .arg(semBanco.servidor, ausente));
    // No server is filled in, so the attempt goes to the engine of this computer and the text must
    // not name a server.
    db::ParametrosConexao local;
    local.banco = ausente;
    ConfereTexto(local, ocBancoIni,
                 QStringLiteral("Este computador não tem o banco \"%1\": o Banco.ini aponta para um arquivo daqui. Se "
                                "o banco fica em outro computador, informe o servidor (IP) no Banco.ini.")
                     .arg(ausente));

    // A database file held by another engine (this process's embedded one).
    {
        // The embedded engine keeps the file locked while this object lives. The enclosing block
        // ends the lock before later cases use the database.
        db::Conexao embutida;
        embutida.conectar(banco.parametros());
        ConfereTexto(servidor, ocArquivo,
                     QStringLiteral("O Firebird do servidor %1 não consegue abrir o arquivo do banco: outro programa o "
                                    "prendeu (outro Firebird, ou um programa que abriu o arquivo direto). Feche esse "
                                    "programa ou reinicie o computador do servidor.")
                         .arg(servidor.servidor));
    }

    // A database file the server may not open.
    {
        // This case has its own database, since the shared one must stay readable for the shutdown
        // at the end.
        teste::BancoDeTeste protegido;
        // An empty set clears all permission bits (mode 0000), which stops a server process that
        // does not run as root.
        QFile::setPermissions(protegido.caminho(), QFileDevice::Permissions());
        const auto p = teste::ServidorDeTeste::parametros(protegido.caminho());
        ConfereTexto(p, ocArquivo,
                     QStringLiteral("O Firebird do servidor %1 não tem permissão para abrir o arquivo do banco (pasta "
                                    "ou arquivo protegido). Chame o técnico.")
                         .arg(p.servidor));
    }

    // Refused port on this computer.
    auto portaFechada = servidor;
    portaFechada.porta = PortaFechada();
    ConfereTexto(portaFechada, ocBancoIni,
                 QStringLiteral("O Firebird não está rodando neste computador (porta %1): o serviço dele está parado. "
                                "Chame o técnico.")
                     .arg(portaFechada.porta));

    // A name that does not resolve: no knock wait, and the advice depends on the file.
    auto semNome = servidor;
    // The ending `.invalid` is reserved and never resolves, whatever network the test runs on.
    semNome.servidor = QStringLiteral("nao-existe.invalid");
    ConfereTexto(semNome, ocBancoIni,
                 QStringLiteral("O computador \"nao-existe.invalid\" não foi encontrado na rede. Confira o nome ou o IP "
                                "do servidor no Banco.ini."));
    ConfereTexto(semNome, ocArquivo,
                 QStringLiteral("O computador \"nao-existe.invalid\" não foi encontrado na rede. Confira se o servidor "
                                "está ligado e na rede (ou na VPN), ou chame o técnico que configurou a conexão."));

    // Database shut down for maintenance.
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    // `-force 0` closes the database at once instead of waiting for attachments to leave.
    gfix.start(QStringLiteral("/usr/bin/gfix"),
               {QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0"),
                QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco.caminho()});
    // Also false if gfix could not be started, so the exit code below is read only after a real
    // run.
    ASSERT_TRUE(gfix.waitForFinished(60000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAll().toStdString();
    ConfereTexto(servidor, ocArquivo,
                 QStringLiteral("O banco está fechado para manutenção. Espere a manutenção terminar ou chame o técnico."));
}

TEST(TextoDaFalhaDeConexao, SemServidorOMotorLocalParado)
{
    TConfigConexao c = Config(ocBancoIni, {});
    QString t;
    // Called directly, without an error: the empty server in the configuration is enough to choose
    // this text.
    TextoDeFalhaDeRede(c, t);
    EXPECT_TRUE(t.startsWith(QStringLiteral("O Firebird não está rodando neste computador, e o Banco.ini não aponta "
                                            "outro servidor (o IP está vazio).")));
    c.Servidor = QStringLiteral("127.0.0.1");
    // The error is made by hand but the port is really closed. If it is 40000, the text must
    // contain "(porta 40000)".
    c.Porta = PortaFechada();
    const db::ErroBanco perdida(QStringLiteral("conexao perdida"), {335544726});
    EXPECT_TRUE(Texto(perdida, c).contains(QStringLiteral("(porta %1)").arg(c.Porta)));
}
