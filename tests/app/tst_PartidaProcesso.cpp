// The start-up on the built program: each run with a program folder and a runtime folder of its
// own, offscreen, the plain boxes of the start-up written to the standard error.

#include "BancoDeTeste.h"
#include "data/connection/uExecute.h"
#include "platform/db/Conexao.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace kalvo;

namespace {

const QString kJaEmExecucao = QStringLiteral("O sistema já está em execução.");

// A missing file reads as an empty string, which lets EsperarNoLog poll before the program has
// created its log.
QString LerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// One run of the program from a path of its own (a link, so that the file name can differ).
class Rodada {
public:
    // The lock is named after the link's file name, so nome decides whether two runs compete for
    // it. The home and the link's folder belong to this run, while runtime comes from the test:
    // runs given the same one see each other's locks.
    Rodada(const QString& runtime, const QString& nome = QStringLiteral("kalvo"))
    {
        QDir().mkpath(pastaExe_.path());
        exe_ = QDir(pastaExe_.path()).filePath(nome);
        QFile::link(qEnvironmentVariable("KALVO_EXE"), exe_);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("KALVO_HOME"), home_.path());
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env_.insert(QStringLiteral("KALVO_CAIXAS_NA_SAIDA"), QStringLiteral("1"));
    }
    // A failed ASSERT leaves the test early, and this still ends the program. It runs before the
    // members are destroyed, so the process is dead when its folders are removed.
    ~Rodada() { Matar(); }

    QString Home() const { return home_.path(); }
    // Call it before Iniciar, so that the program finds the file in its home at the start. Tests
    // that need no more than the lock and the kIniciado line leave it out.
    void BancoIni(const QString& banco)
    {
        QFile f(QDir(home_.path()).filePath(QStringLiteral("Banco.ini")));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[BD]\r\nIP=\r\nPath=%1\r\nUSER=SYSDBA\r\n").arg(banco).toUtf8());
    }
    void Ambiente(const QString& nome, const QString& valor) { env_.insert(nome, valor); }
    void Iniciar(const QStringList& args = {})
    {
        p_.setProcessEnvironment(env_);
        p_.start(exe_, args);
        // A failed ASSERT here returns from Iniciar and not from the test, which goes on and then
        // fails at its own wait.
        ASSERT_TRUE(p_.waitForStarted(10000));
    }
    // Runs to the end; false when it did not end in time.
    bool Terminar(int ms = 60000)
    {
        const bool fim = p_.waitForFinished(ms);
        // Reading empties the process's buffer, so the text is gathered in erro_ for a later
        // Erro(). This happens after a timeout too, so the failure message can show it.
        erro_ += QString::fromUtf8(p_.readAllStandardError());
        return fim;
    }
    int Codigo() const { return p_.exitCode(); }
    QString Erro() { erro_ += QString::fromUtf8(p_.readAllStandardError()); return erro_; }
    bool Rodando() const { return p_.state() == QProcess::Running; }
    QString Log() const
    {
        return LerArquivo(QDir(home_.path())
                              .filePath(QStringLiteral("logs/%1/Sistema.log").arg(QDate::currentDate().toString(Qt::ISODate))));
    }
    // Waits for a text in the system log while the program runs.
    bool EsperarNoLog(const QString& texto, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (Log().contains(texto))
                return true;
            // The program may write the line and end between the read above and this check, so the
            // log is read once more before giving up. A text found counts even if the program has
            // ended.
            if (!Rodando())
                return Log().contains(texto);
            QThread::msleep(50);
        }
        return false;
    }
    // Needs a running program: processId() is 0 otherwise, and kill with 0 signals the test's own
    // process group.
    void Sinal(int sinal) { ::kill(pid_t(p_.processId()), sinal); }
    // Ends the run at once: the test is done with it.
    void Matar()
    {
        if (p_.state() != QProcess::NotRunning) {
            // On Unix this is SIGKILL, so none of the program's own closing runs; the test of the
            // lock left by a dead run depends on that. The wait makes sure the process is gone
            // before the test goes on.
            p_.kill();
            p_.waitForFinished(10000);
        }
    }

private:
    QTemporaryDir home_;
    QTemporaryDir pastaExe_;
    QString exe_;
    QProcessEnvironment env_;
    QProcess p_;
    QString erro_;
};

const QString kIniciado = QStringLiteral("| programa iniciado |");
// The sale screen is being created: the engine is loaded and the login is up.
const QString kNaTela = QStringLiteral("08/18 TFrmKalvo");
const QString kEncerrado = QStringLiteral("| programa encerrado | codigo 0");

class Partida : public ::testing::Test {
protected:
    // Shared by the runs of one test, so that they meet at the same lock, and new for the next
    // test, so that no lock carries over. It outlives the runs, which are locals of the test body.
    QTemporaryDir runtime;
};

} // namespace

TEST_F(Partida, EntregaAoFalaboxMesmoComOutraInstanciaEmQualquerCaixa)
{
    // This run holds the lock through the whole loop, so each delivery starts against a taken
    // lock. The key must work with a dash or a slash and in different casings, and neither the
    // refusal nor the start line may appear.
    Rodada primeira(runtime.path());
    primeira.Iniciar();
    ASSERT_TRUE(primeira.EsperarNoLog(kIniciado)) << primeira.Log().toStdString();
    for (const char* chave : {"-conexao-falabox", "/CONEXAO-FALABOX", "-Conexao-FalaBox"}) {
        SCOPED_TRACE(chave);
        Rodada entrega(runtime.path());
        entrega.Iniciar({QString::fromLatin1(chave)});
        ASSERT_TRUE(entrega.Terminar());
        EXPECT_EQ(entrega.Codigo(), 3); // the test is not the messaging program
        EXPECT_FALSE(entrega.Erro().contains(kJaEmExecucao)) << entrega.Erro().toStdString();
        EXPECT_FALSE(entrega.Log().contains(kIniciado));
    }
}

TEST_F(Partida, SegundaInstanciaRecusadaMesmoDeOutraPastaMasNaoACopiaRenomeada)
{
    Rodada primeira(runtime.path());
    primeira.Iniciar();
    ASSERT_TRUE(primeira.EsperarNoLog(kIniciado)) << primeira.Log().toStdString();

    Rodada segunda(runtime.path()); // the same file name in another folder
    segunda.Iniciar();
    ASSERT_TRUE(segunda.Terminar());
    // Being refused is not an error: the message goes out and the exit code is 0, yet the log has
    // no start line.
    EXPECT_EQ(segunda.Codigo(), 0);
    EXPECT_TRUE(segunda.Erro().contains(QStringLiteral("] ") + kJaEmExecucao)) << segunda.Erro().toStdString();
    EXPECT_FALSE(segunda.Log().contains(kIniciado));

    Rodada copia(runtime.path(), QStringLiteral("kalvo-copia"));
    copia.Iniciar();
    EXPECT_TRUE(copia.EsperarNoLog(kIniciado)) << copia.Erro().toStdString();
    EXPECT_FALSE(copia.Erro().contains(kJaEmExecucao));
    EXPECT_TRUE(primeira.Rodando());
}

TEST_F(Partida, TravaDeUmaRodadaMortaNaoPrende)
{
    {
        // The run is killed without closing, so its lock file stays behind. The check after the
        // block confirms that it is there; without it the new start would prove nothing about a
        // leftover.
        Rodada morta(runtime.path());
        morta.Iniciar();
        ASSERT_TRUE(morta.EsperarNoLog(kIniciado));
        morta.Matar();
    }
    ASSERT_TRUE(QFile::exists(runtime.path() + QStringLiteral("/Mutex_kalvo.lock")));
    Rodada nova(runtime.path());
    nova.Iniciar();
    EXPECT_TRUE(nova.EsperarNoLog(kIniciado)) << nova.Erro().toStdString();
    EXPECT_FALSE(nova.Erro().contains(kJaEmExecucao));
}

TEST_F(Partida, MigracoesPendentesDizemBancoDesatualizado)
{
    teste::BancoDeTeste banco;
    {
        db::Conexao c;
        c.conectar(banco.parametros());
        // With the table emptied no migration counts as applied, so the whole embedded book is
        // pending. The expected number is taken from that same book, so adding a migration does
        // not break the test.
        c.executarImediato(QStringLiteral("delete from SCHEMA_MIGRACAO"));
        c.desconectar();
    }
    const auto livro = TfrmExecute::LerMigracoes(TfrmExecute::LinhasDoLivro(TfrmExecute::LivroEmbutido()));
    ASSERT_FALSE(livro.empty());
    Rodada r(runtime.path());
    r.BancoIni(banco.caminho());
    r.Iniciar();
    ASSERT_TRUE(r.Terminar()) << r.Log().toStdString();
    EXPECT_EQ(r.Codigo(), 0);
    // The box appears as its title in brackets followed by the text. TextoBancoDesatualizado parts
    // its paragraphs with carriage returns and line feeds; on the standard error just the line
    // feeds are expected.
    EXPECT_TRUE(r.Erro().contains(QStringLiteral("[Banco desatualizado] O banco de dados ainda nao foi atualizado para esta "
                                                 "versao do sistema.\n\nFaltam %1 atualizacao(oes) de estrutura.")
                                      .arg(livro.size())))
        << r.Erro().toStdString();
    EXPECT_FALSE(r.Log().contains(QStringLiteral("criar modulo")));
}

TEST_F(Partida, IdentidadeQueNaoSeAplicaSaiComCodigoUm)
{
    teste::BancoDeTeste banco;
    Rodada r(runtime.path());
    r.BancoIni(banco.caminho());
    QFile identidade(QDir(r.Home()).filePath(QStringLiteral("identidade-revenda.json")));
    ASSERT_TRUE(identidade.open(QIODevice::WriteOnly));
    // Readable JSON, but with nothing besides formato, so it is refused as incomplete and the
    // program must end before it creates a module.
    identidade.write("{\"formato\": 1}");
    identidade.close();
    r.Iniciar();
    ASSERT_TRUE(r.Terminar()) << r.Log().toStdString();
    EXPECT_EQ(r.Codigo(), 1);
    EXPECT_TRUE(r.Erro().contains(QStringLiteral("[Erro] Nao foi possivel gravar a identidade: Identidade incompleta.")))
        << r.Erro().toStdString();
    EXPECT_FALSE(r.Log().contains(QStringLiteral("criar modulo")));
    EXPECT_TRUE(identidade.exists()); // the next start tries again
}

TEST_F(Partida, IdentidadeBoaEAplicadaEApagada)
{
    teste::BancoDeTeste banco;
    {
        db::Conexao c;
        c.conectar(banco.parametros());
        c.executarImediato(QStringLiteral("insert into CONFIG (VERSAO, TITULO_SISTEMA) values (500, 'Kalvo')"));
        c.desconectar();
    }
    Rodada r(runtime.path());
    r.BancoIni(banco.caminho());
    QFile identidade(QDir(r.Home()).filePath(QStringLiteral("identidade-revenda.json")));
    ASSERT_TRUE(identidade.open(QIODevice::WriteOnly));
    identidade.write(R"({"formato": 1,
        "config": {"EMPRESA": "", "CNPJ": "", "TITULO_SISTEMA": "Caixa Sul", "SUB_TITULO_SISTEMA": "Loja",
                   "CONTATO": "Ana", "EMAIL_SUPORTE": "s@sul.com", "FONE1": "51", "FONE2": "", "SITE": "",
                   "LINK_TREINAMENTO": "", "TELA_ABERTURA": "", "TELA_FUNDO_LOGIN": "", "TELA_FUNDO": "",
                   "TELA_FUNDO_PREVENDA": ""},
        "responsavel_tecnico": {"CNPJ": "45723174000110", "NOME": "Sul Sistemas", "EMAIL": "", "TELEFONE": ""}})");
    identidade.close();
    r.Iniciar();
    // The identity is applied before the sale screen is created, so once this line is in the log
    // the file must already be gone. Checking sooner could catch the program halfway.
    ASSERT_TRUE(r.EsperarNoLog(kNaTela)) << r.Log().toStdString() << r.Erro().toStdString();
    EXPECT_TRUE(r.Rodando());
    EXPECT_FALSE(identidade.exists());
    // Killed before the database is read: the new values must already be committed, as nothing of
    // a normal close gets to run.
    r.Matar();
    db::Conexao c;
    c.conectar(banco.parametros());
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select TITULO_SISTEMA from CONFIG")).comoTexto(), QStringLiteral("Caixa Sul"));
    EXPECT_EQ(teste::Ler(c, QStringLiteral("select NOME from RESPONSAVEL_TECNICO where CODIGO = 1")).comoTexto(),
              QStringLiteral("Sul Sistemas"));
}

TEST_F(Partida, ModulosNaOrdemAteATelaDeVenda)
{
    teste::BancoDeTeste banco;
    Rodada r(runtime.path());
    r.BancoIni(banco.caminho());
    r.Iniciar();
    // The sale screen shows the login at its creation; the run waits there.
    ASSERT_TRUE(r.EsperarNoLog(kNaTela)) << r.Log().toStdString() << r.Erro().toStdString();
    EXPECT_TRUE(r.Rodando());
    const QString log = r.Log();
    // Starts at the start-up line and moves on with each match, so a module must be found past the
    // previous one. A missing module gives -1 and fails the same comparison.
    qsizetype antes = log.indexOf(kIniciado);
    ASSERT_GE(antes, 0);
    const char* ordem[] = {"01/18 TDMRotinas", "02/18 TdtmCBR",  "03/18 TDMImpressao", "04/18 TdmNFe",
                           "05/18 TDMSat",     "06/18 TdmKalvo", "07/18 TDMEstoque",   "08/18 TFrmKalvo"};
    for (const char* m : ordem) {
        SCOPED_TRACE(m);
        const qsizetype aqui = log.indexOf(QStringLiteral("criar modulo | ") + QString::fromLatin1(m));
        EXPECT_GT(aqui, antes);
        antes = aqui;
    }
    EXPECT_FALSE(log.contains(QStringLiteral("09/18")));
}

TEST_F(Partida, SinalDeSaidaFechaComoAJanela)
{
    teste::BancoDeTeste banco;
    for (const auto& [sinal, nome] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(nome);
        Rodada r(runtime.path());
        r.BancoIni(banco.caminho());
        // The close itself is under test here, not its deadline.
        r.Ambiente(QStringLiteral("KALVO_TESTE_PRAZO_FECHAMENTO_MS"), QStringLiteral("60000"));
        r.Iniciar();
        ASSERT_TRUE(r.EsperarNoLog(kNaTela)) << r.Log().toStdString() << r.Erro().toStdString();
        // The client library's handlers, put in at the first attach, would shut the connections
        // down under the close; ours are back in their place before the login.
        EXPECT_TRUE(r.Log().contains(QStringLiteral("| sinais de saida retomados | SIGTERM (libfbclient")))
            << r.Log().toStdString();
        r.Sinal(sinal);
        ASSERT_TRUE(r.Terminar(60000)) << r.Log().toStdString();
        // An ordinary 0 and not 128 plus the signal number, which is what an abandoned close
        // returns in the next test.
        EXPECT_EQ(r.Codigo(), 0) << r.Erro().toStdString();
        const QString log = r.Log();
        const qsizetype recebido = log.indexOf(QStringLiteral("| sinal recebido | %1 |").arg(QLatin1String(nome)));
        EXPECT_GE(recebido, 0) << log.toStdString();
        EXPECT_GT(log.indexOf(kEncerrado), recebido) << log.toStdString();
    }
}

TEST_F(Partida, FechamentoQueNaoAcabaNaoSeguraOPrograma)
{
    struct Caso {
        bool segundoSinal;
        const char* erro; // the line that tells how it ended
    };
    const Caso casos[] = {
        {true, "segundo sinal, SIGTERM; encerrado sem esperar o fechamento"},
        {false, "o fechamento passou de 2000 ms depois do SIGTERM; encerrado sem esperar"},
    };
    teste::BancoDeTeste banco;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.erro);
        Rodada r(runtime.path());
        r.BancoIni(banco.caminho());
        // Stretches the close to ten minutes, far beyond the 30 seconds that Terminar allows
        // below, so the run can end in time by the second signal or by the 2000 ms deadline but
        // not by finishing its close.
        r.Ambiente(QStringLiteral("KALVO_TESTE_FECHAMENTO_LENTO_MS"), QStringLiteral("600000"));
        r.Iniciar();
        ASSERT_TRUE(r.EsperarNoLog(kNaTela)) << r.Log().toStdString() << r.Erro().toStdString();
        r.Sinal(SIGTERM);
        // The second signal waits until the first is recorded. Two SIGTERMs sent together could
        // merge into one while pending, and the run would then end by the deadline instead.
        ASSERT_TRUE(r.EsperarNoLog(QStringLiteral("| sinal recebido | SIGTERM |"))) << r.Log().toStdString();
        if (c.segundoSinal)
            r.Sinal(SIGTERM);
        ASSERT_TRUE(r.Terminar(30000));
        // 128 + 15 = 143, the shell's convention for a program ended by SIGTERM. The closing line
        // must be absent from the log, since the close never finished.
        EXPECT_EQ(r.Codigo(), 128 + SIGTERM);
        EXPECT_TRUE(r.Erro().contains(QString::fromLatin1(c.erro))) << r.Erro().toStdString();
        EXPECT_FALSE(r.Log().contains(kEncerrado));
    }
}
