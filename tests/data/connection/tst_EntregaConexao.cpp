#include "ConexaoDeTeste.h"
#include "data/connection/uEntregaConexao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;

namespace {

struct Resposta {
    // Starts at -1, a value that none of the expected exit codes uses.
    int codigo = -1;
    QByteArray saida;
};

// The program folder of an installation: kalvo's key in Instalacao.ini and the messaging
// program in Falabox/Falabox.
class Instalacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The paths of both executables come from the environment, so the test run has to provide
        // them.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_EXE"));
        GravarConfigInstalacao(dir.path(), chave, NovaChaveDoEmbaralhador());
        // The folder must exist before the copy, because QFile::copy does not create directories.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Falabox")));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("KALVO_FALABOX_FALSO"), falabox()));
    }
    QString em(const char* nome) const { return QDir(dir.path()).filePath(QString::fromLatin1(nome)); }
    QString falabox() const { return em("Falabox/Falabox"); }

    // kalvo started by `pai` (the messaging program, or none: this test itself).
    Resposta pedir(const QString& pai, const QString& chave = QStringLiteral("-conexao-falabox")) const
    {
        // Inside this method chave is the command-line switch and hides the member of the same
        // name, which is the encryption key.
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALVO_HOME"), dir.path());
        // With no display and no platform chosen, the request has to be answered without opening a
        // window.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        const QString exe = qEnvironmentVariable("KALVO_EXE");
        // When a parent is given, it receives the kalvo path and the switch as arguments. The code
        // and output read below are then the parent's, so it has to pass on what kalvo returned.
        if (pai.isEmpty())
            p.start(exe, {chave});
        else
            p.start(pai, {exe, chave});
        p.waitForFinished(60000);
        return {p.exitCode(), p.readAllStandardOutput()};
    }

    QTemporaryDir dir;
    QByteArray chave = NovaChaveDaConexao();
};

} // namespace

TEST(PedidoDoFalabox, ChaveEmQualquerCaixa)
{
    struct Caso {
        QStringList args;
        bool pediu;
    };
    // One dash or a slash is accepted, in any letter case and at any position. The bare word, a
    // double dash and an appended value are not.
    const Caso casos[] = {
        {{"-conexao-falabox"}, true},  {{"/CONEXAO-FALABOX"}, true}, {{"-x", "/Conexao-Falabox"}, true},
        {{"conexao-falabox"}, false},  {{"--conexao-falabox"}, false}, {{"-conexao-falabox=1"}, false},
        {{}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(PediuConexaoFalabox(c.args), c.pediu);
    }
}

TEST_F(Instalacao, EntregaAsDuasSecoesSoAoFalabox)
{
    teste::GravarConexao(em("Conexao.dat"), chave, teste::ConteudoDeExemplo());
    TConteudoConexao novo = teste::ConteudoDeExemplo();
    novo.Id = QStringLiteral("{LOJA-2}");
    novo.Senha = QStringLiteral("nova");
    teste::GravarConexao(em("Conexao.novo"), chave, novo);

    // Asked by anyone else (here, the test itself): nothing at all.
    const Resposta estranho = pedir(QString());
    // Both connection files are valid here, so the refusal can only come from who is asking.
    EXPECT_EQ(estranho.codigo, 3);
    EXPECT_TRUE(estranho.saida.isEmpty());

    const Resposta r = pedir(falabox(), QStringLiteral("/CONEXAO-FALABOX"));
    EXPECT_EQ(r.codigo, 0);
    const QByteArray senha = teste::ConteudoDeExemplo().Senha.toUtf8();
    // The whole text is compared, because the receiver depends on it: the connection in force
    // first, the prepared one second, each with its id ahead of the driver parameters, and CRLF
    // after each line.
    EXPECT_EQ(r.saida, "[vigente]\r\nId={LOJA-1}\r\nDriverID=FB\r\nServer=srv-loja\r\nPort=3051\r\n"
                       "Database=/dados/loja.fdb\r\nUser_Name=KALVO\r\nPassword=" + senha + "\r\n"
                       "[pendente]\r\nId={LOJA-2}\r\nDriverID=FB\r\nServer=srv-loja\r\nPort=3051\r\n"
                       "Database=/dados/loja.fdb\r\nUser_Name=KALVO\r\nPassword=nova\r\n");
}

TEST_F(Instalacao, SemArquivoOuDeOutraInstalacao)
{
    teste::GravarBytes(em("Banco.ini"), "[BD]\r\nIP=srv\r\nPath=loja\r\nPASS=x\r\n");
    Resposta r = pedir(falabox());
    EXPECT_EQ(r.codigo, 2); // Banco.ini is not handed over
    EXPECT_TRUE(r.saida.isEmpty());

    const QByteArray outra = NovaChaveDaConexao();
    // Conexao.dat now exists but was written with another key. The answer changes from silence to
    // a message naming both fingerprints, the file's first.
    teste::GravarConexao(em("Conexao.dat"), outra, teste::ConteudoDeExemplo());
    r = pedir(falabox());
    EXPECT_EQ(r.codigo, 4);
    EXPECT_TRUE(r.saida.startsWith("O Conexao.dat desta pasta foi gravado com outra chave ("
                                   + ImpressaoDaChave(outra).toLatin1() + "), e este programa tem a chave "
                                   + ImpressaoDaChave(chave).toLatin1()))
        << r.saida.toStdString();
    EXPECT_TRUE(r.saida.endsWith("\r\n"));
    // One line feed together with the CRLF ending proves that the message is a single line.
    EXPECT_EQ(r.saida.count('\n'), 1);
    EXPECT_FALSE(r.saida.contains(teste::ConteudoDeExemplo().Senha.toUtf8()));
}
