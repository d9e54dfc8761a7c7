/*
 * Starts a private Firebird server through a shell script, learns its port, password and process
 * id from files the script leaves, and freezes, thaws or stops it. The root folder printed by the
 * script ties these together: the constructor reads "env" and "pid" from it, and parar hands it
 * back to the script. An empty root marks the server as already stopped.
 */
#include "ServidorPrivado.h"

#include "base/Excecoes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

namespace kalvo::teste {

namespace {

QString script() { return qEnvironmentVariable("KALVO_FB_SCRIPT"); }

// Blocks until the script ends, for at most 60 seconds. A crash gives code -1. Error output is
// added on failure alone, because the constructor takes the root from the text returned on
// success.
QString rodarScript(const QStringList& args, int& codigo)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("bash"), QStringList{script()} + args);
    p.waitForFinished(60000);
    codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QString saida = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (codigo != 0)
        return saida + QStringLiteral(" | ") + QString::fromLocal8Bit(p.readAllStandardError());
    return saida;
}

} // namespace

// Checks files without starting anything; the default server path applies when KALVO_FB_SERVER is
// not set.
bool ServidorPrivado::disponivel()
{
    return !script().isEmpty() && QFileInfo::exists(script())
        && QFileInfo::exists(qEnvironmentVariable("KALVO_FB_SERVER", QStringLiteral("/usr/sbin/firebird")));
}

ServidorPrivado::ServidorPrivado()
{
    int codigo = 0;
    const QString saida = rodarScript({QStringLiteral("start")}, codigo);
    if (codigo != 0)
        throw Exception(QStringLiteral("O servidor de teste não subiu: %1").arg(saida));
    // The script may print other lines first; the root is the last one.
    raiz_ = saida.split('\n').last().trimmed();
    QFile env(raiz_ + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("O servidor de teste não deixou o arquivo env em %1").arg(raiz_));
    for (const QByteArray& linha : env.readAll().split('\n')) {
        const QString l = QString::fromUtf8(linha).trimmed().remove(QStringLiteral("export "));
        // Splitting at the first "=" lets the password contain more of them: "export
        // KALVO_FB_PORT=3051" gives the key KALVO_FB_PORT and the value 3051.
        const qsizetype igual = l.indexOf('=');
        if (igual < 0)
            continue;
        const QString chave = l.left(igual);
        const QString valor = l.mid(igual + 1);
        if (chave == QStringLiteral("KALVO_FB_PORT"))
            porta_ = valor.toInt();
        else if (chave == QStringLiteral("KALVO_FB_PASSWORD"))
            senha_ = valor;
    }
    QFile pid(raiz_ + QStringLiteral("/pid"));
    if (pid.open(QIODevice::ReadOnly))
        pid_ = pid.readAll().trimmed().toLongLong();
    // A missing or unreadable number stays 0 or converts to 0, so this one test covers both cases.
    if (porta_ <= 0 || pid_ <= 0)
        throw Exception(QStringLiteral("O servidor de teste em %1 não informou porta e processo.").arg(raiz_));
}

ServidorPrivado::~ServidorPrivado() { parar(); }

db::ParametrosConexao ServidorPrivado::parametros(const QString& banco) const
{
    db::ParametrosConexao p;
    p.servidor = QStringLiteral("127.0.0.1");
    p.porta = porta_;
    p.usuario = QStringLiteral("SYSDBA");
    p.senha = senha_;
    p.banco = banco;
    return p;
}

void ServidorPrivado::congelar()
{
    // The flag is set only when the signal was delivered, so descongelar does not signal a process
    // that was not frozen here.
    if (pid_ > 0 && ::kill(pid_t(pid_), SIGSTOP) == 0)
        congelado_ = true;
}

void ServidorPrivado::descongelar()
{
    if (pid_ > 0 && congelado_)
        ::kill(pid_t(pid_), SIGCONT);
    congelado_ = false;
}

void ServidorPrivado::parar()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop.
    if (raiz_.isEmpty())
        return;
    // A stopped process does not handle a termination request until it is continued, so it is
    // thawed before the script runs.
    descongelar();
    int codigo = 0;
    rodarScript({QStringLiteral("stop"), raiz_}, codigo);
    raiz_.clear();
    // The system may reuse the number, so later calls must not signal it.
    pid_ = 0;
}

} // namespace kalvo::teste
