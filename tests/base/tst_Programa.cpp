/*
 * Checks which folder the program takes as its own, the reason it gives for that choice, and the
 * probe that tells whether a folder can be written. The folder comes from DefinirPastaDoPrograma
 * first, then from KALVO_HOME, then from where the executable lies. The first two are state of the
 * whole process, so the fixture saves and clears them around its tests. The probe is tested apart,
 * with real folders under a temporary one.
 */
#include "base/Programa.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kalvo {
namespace {

// Restores KALVO_HOME and the chosen folder whatever a test does.
class PastaDoProgramaTeste : public ::testing::Test {
protected:
    // The flag is kept beside the value because qgetenv gives an empty array for an unset
    // variable, and TearDown has to tell unset from set but empty. The null folder drops an
    // earlier choice, which would otherwise win over the environment.
    void SetUp() override
    {
        tinha_ = qEnvironmentVariableIsSet("KALVO_HOME");
        antes_ = qgetenv("KALVO_HOME");
        DefinirPastaDoPrograma(QString());
    }
    void TearDown() override
    {
        if (tinha_)
            qputenv("KALVO_HOME", antes_);
        else
            qunsetenv("KALVO_HOME");
        DefinirPastaDoPrograma(QString());
    }

private:
    bool tinha_ = false;
    QByteArray antes_;
};

TEST_F(PastaDoProgramaTeste, SemKalvoHomeEhAPastaDoExecutavel)
{
    qunsetenv("KALVO_HOME");
    const QString exe = CaminhoDoExecutavel();
    EXPECT_EQ(QFileInfo(exe).fileName(), QStringLiteral("base_programa"));
    EXPECT_EQ(PastaDoPrograma(), QFileInfo(exe).absolutePath() + u'/');
}

TEST_F(PastaDoProgramaTeste, KalvoHomeComOuSemBarra)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Three spellings of one folder must give one answer: /tmp/x, /tmp/x/ and /tmp/x/./ all come
    // back as /tmp/x/, with a single closing slash.
    for (const QString& valor : {pasta.path(), pasta.path() + u'/', pasta.path() + QStringLiteral("/./")}) {
        SCOPED_TRACE(valor.toStdString());
        qputenv("KALVO_HOME", QFile::encodeName(valor));
        EXPECT_EQ(PastaDoPrograma(), QDir::cleanPath(pasta.path()) + u'/');
    }
}

TEST_F(PastaDoProgramaTeste, PastaDefinidaVenceEVolta)
{
    qputenv("KALVO_HOME", "/tmp/kalvo-home");
    DefinirPastaDoPrograma(QStringLiteral("/opt/loja"));
    EXPECT_EQ(PastaDoPrograma(), QStringLiteral("/opt/loja/"));
    // A null string withdraws the choice, and KALVO_HOME, still set, counts again.
    DefinirPastaDoPrograma(QString());
    EXPECT_EQ(PastaDoPrograma(), QStringLiteral("/tmp/kalvo-home/"));
}

TEST_F(PastaDoProgramaTeste, MotivoDaPasta)
{
    struct Caso {
        const char* home;    // nullptr: unset
        const char* motivo;  // KALVO_PASTA_MOTIVO, nullptr: unset
        const char* definida;
        const char* esperado;
    };
    // The reason in KALVO_PASTA_MOTIVO is repeated only while KALVO_HOME is what decides. A blank
    // one counts as none, and a folder set by the program hides both variables, as in the last
    // row.
    const Caso casos[] = {
        {nullptr, nullptr, nullptr, "pasta do executavel"},
        {nullptr, "pasta de dados do usuario", nullptr, "pasta do executavel"}, // a stray reason without the folder
        {"/tmp/k", nullptr, nullptr, "KALVO_HOME definida no ambiente"},
        {"/tmp/k", "  ", nullptr, "KALVO_HOME definida no ambiente"},
        {"/tmp/k", "pasta de dados do usuario (XDG_DATA_HOME)", nullptr, "pasta de dados do usuario (XDG_DATA_HOME)"},
        {"/tmp/k", "pasta compartilhada", "/opt/loja", "definida pelo programa"},
    };
    // The fixture does not look after this variable, so the test saves it and puts it back itself.
    // EXPECT_EQ does not leave the test, so the restore below also runs after a row that fails.
    const bool tinhaMotivo = qEnvironmentVariableIsSet("KALVO_PASTA_MOTIVO");
    const QByteArray motivoAntes = qgetenv("KALVO_PASTA_MOTIVO");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado);
        c.home ? qputenv("KALVO_HOME", c.home) : qunsetenv("KALVO_HOME");
        c.motivo ? qputenv("KALVO_PASTA_MOTIVO", c.motivo) : qunsetenv("KALVO_PASTA_MOTIVO");
        DefinirPastaDoPrograma(c.definida ? QString::fromLatin1(c.definida) : QString());
        EXPECT_EQ(MotivoDaPastaDoPrograma(), QString::fromUtf8(c.esperado));
    }
    tinhaMotivo ? qputenv("KALVO_PASTA_MOTIVO", motivoAntes) : qunsetenv("KALVO_PASTA_MOTIVO");
}

TEST(GravarNaPasta, CriaAPastaOuDizPorQueNao)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    QFile arquivo(raiz.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();

    // Neither level exists yet, so the call has to create the parent as well. An empty answer
    // means the folder can be written.
    const QString nova = raiz.filePath(QStringLiteral("loja/caixa 01"));
    EXPECT_EQ(ErroAoGravarNaPasta(nova), QString());
    EXPECT_TRUE(QFileInfo(nova).isDir());
    EXPECT_TRUE(QDir(nova).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the probe file stays behind";

    // Root writes past permission bits: a folder under a file fails for everyone, as does /proc.
    EXPECT_EQ(ErroAoGravarNaPasta(raiz.filePath(QStringLiteral("arquivo/sub"))), QStringLiteral("a pasta não existe"));
    EXPECT_FALSE(ErroAoGravarNaPasta(QStringLiteral("/proc/kalvo")).isEmpty());
}

} // namespace
} // namespace kalvo
