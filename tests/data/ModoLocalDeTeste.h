/*
 * Helpers for tests that watch another process: text files written and read whole, a wait in real
 * time and a fake synchroniser. The fake is handled through files in its folder: settings go in by
 * marvesto_falso.ini, its log tells what it did and which process ids it had, and a file named
 * parar asks it to stop.
 */
#pragma once

#include "base/Programa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>

#include <csignal>

namespace kalvo::teste {

// Writes the installation's [Copia] Senha beside the keys, keeping the file private.
inline void GravarSenhaDaCopia(const QString& pasta, const QString& senha)
{
    // Opened for appending, so the keys already in the file stay.
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("Instalacao.ini"));
    QFile f(arquivo);
    if (f.open(QIODevice::Append))
        f.write((QStringLiteral("\r\n[Copia]\r\nSenha=") + senha + QStringLiteral("\r\n")).toUtf8());
    f.close();
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

inline void GravarTexto(const QString& arquivo, const QString& texto)
{
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(texto.toUtf8());
}

inline QString LerTexto(const QString& arquivo)
{
    QFile f(arquivo);
    // A file that cannot be opened reads as empty, so log() and pids() work before the fake has
    // ever started.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Real time, for what another process does: polls up to prazoMs.
inline bool Aguardar(const std::function<bool()>& cond, int prazoMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > prazoMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The fake synchroniser copied into a program folder as "Marvesto"; stopped at the end.
class MarvestoFalso {
public:
    explicit MarvestoFalso(const QString& pasta) : pasta_(pasta)
    {
        const QString origem = qEnvironmentVariable("KALVO_MARVESTO_FALSO");
        const QString destino = QDir(pasta).filePath(QStringLiteral("Marvesto"));
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(destino);
        QFile::copy(origem, destino);
        QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~MarvestoFalso()
    {
        GravarTexto(QDir(pasta_).filePath(QStringLiteral("parar")), QStringLiteral("1"));
        // Signal 0 delivers nothing and only tests whether the process exists. Each one gets up to
        // 10 s to leave by itself before SIGKILL ends those that remain.
        for (const qint64 pid : pids())
            Aguardar([pid] { return ::kill(pid_t(pid), 0) != 0; }, 10000);
        for (const qint64 pid : pids())
            ::kill(pid_t(pid), SIGKILL);
    }
    void configurar(const QString& texto) const { GravarTexto(QDir(pasta_).filePath(QStringLiteral("marvesto_falso.ini")), texto); }
    QString log() const { return LerTexto(QDir(pasta_).filePath(QStringLiteral("marvesto_falso.log"))); }
    int vezes(const QString& palavra) const { return int(log().count(palavra)); }
    QList<qint64> pids() const
    {
        QList<qint64> r;
        // One line per start: "iniciado 4321" gives 4321, the 9 characters of the prefix being
        // skipped.
        for (const QString& l : log().split(u'\n'))
            if (l.startsWith(QLatin1String("iniciado ")))
                r << l.mid(9).toLongLong();
        return r;
    }

private:
    QString pasta_;
};

} // namespace kalvo::teste
