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
    DefinirPastaDoPrograma(QString());
    EXPECT_EQ(PastaDoPrograma(), QStringLiteral("/tmp/kalvo-home/"));
}

} // namespace
} // namespace kalvo
