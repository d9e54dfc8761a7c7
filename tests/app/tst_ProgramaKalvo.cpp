/*
 * Runs the built program as a child process, once with no display and once offscreen, and judges
 * it by its output, its state or exit code, and its system log. Both tests take their environment
 * from ambiente(), which gives the run a home and a lock folder of its own, and find the log
 * through logDoSistema() in that same home. A log that cannot be opened counts as empty, so it can
 * be polled before it exists.
 */
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment ambiente(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KALVO_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home); // the single-instance lock of this run only
    return env;
}

QString logDoSistema(const QString& home)
{
    QFile f(QDir(home).filePath(QStringLiteral("logs/%1/Sistema.log").arg(QDate::currentDate().toString(Qt::ISODate))));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

TEST(ProgramaKalvo, SemTelaDizComoRodarEPara)
{
    QTemporaryDir home;
    QProcessEnvironment env = ambiente(home.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The platform variable has to go too: with offscreen inherited from the test run, the program
    // would start without a display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("KALVO_EXE"), {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString saida = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(saida.contains(QStringLiteral("xvfb-run"))) << saida.toStdString();
    EXPECT_TRUE(logDoSistema(home.path()).contains(QStringLiteral("sem tela grafica")));
}

TEST(ProgramaKalvo, AbreAJanelaEAnotaOInicioNoLog)
{
    QTemporaryDir home;
    QProcessEnvironment env = ambiente(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KALVO_EXE"), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    QString log;
    // Each turn reads the whole log again and keeps it, so the check after the loop works on the
    // last reading, whether the text came or the 30 seconds ran out.
    while (t.elapsed() < 30000 && !(log = logDoSistema(home.path())).contains(QStringLiteral("programa iniciado")))
        QThread::msleep(50);
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO ] u=0 e=0 | programa iniciado | versao "))) << log.toStdString();
    EXPECT_EQ(p.state(), QProcess::Running); // the window keeps it running
    p.terminate();
    p.waitForFinished(10000);
}
