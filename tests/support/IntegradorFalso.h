#pragma once

// The fake MF-e Integrador as a test starts it: its two folders (and a backup folder beside
// them) in a temporary folder, a script of answers, the journal of what it took. Stopped by its
// pid when the object goes.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace kalvo::teste {

class IntegradorFalso {
public:
    // The program's path comes from KALVO_INTEGRADOR_FALSO.
    static QString Programa() { return QString::fromLocal8Bit(std::getenv("KALVO_INTEGRADOR_FALSO")); }

    IntegradorFalso()
    {
        QDir().mkpath(Entrada());
        QDir().mkpath(Saida());
    }
    ~IntegradorFalso() { Parar(); }
    IntegradorFalso(const IntegradorFalso&) = delete;
    IntegradorFalso& operator=(const IntegradorFalso&) = delete;

    QString Raiz() const { return pasta_.path() + QLatin1Char('/'); }
    QString Entrada() const { return Raiz() + QStringLiteral("Input/"); }
    QString Saida() const { return Raiz() + QStringLiteral("Output/"); }
    QString Backup() const { return Raiz() + QStringLiteral("Backup/"); }

    // Starts the process with one script line per command; true once it watches.
    bool Iniciar(const QStringList& roteiro)
    {
        if (Programa().isEmpty()) {
            ADD_FAILURE() << "KALVO_INTEGRADOR_FALSO is not set";
            return false;
        }
        QFile r(Raiz() + QStringLiteral("roteiro.txt"));
        if (!r.open(QIODevice::WriteOnly))
            return false;
        r.write(roteiro.join(QLatin1Char('\n')).toUtf8() + '\n');
        r.close();
        processo_.setProgram(Programa());
        processo_.setArguments({Entrada(), Saida(), r.fileName(), Raiz() + QStringLiteral("diario.txt")});
        processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo_.start();
        if (!processo_.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(Raiz() + QStringLiteral("diario.txt.pronto")) && t.elapsed() < 5000)
            QThread::msleep(2);
        return QFile::exists(Raiz() + QStringLiteral("diario.txt.pronto"));
    }

    void Parar()
    {
        if (processo_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(processo_.processId()), SIGTERM);
        processo_.waitForFinished(5000);
    }

    QStringList Diario() const
    {
        QFile f(Raiz() + QStringLiteral("diario.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The journal lines that begin with `inicio`, without it.
    QStringList Diario(const QString& inicio) const
    {
        QStringList r;
        for (const QString& l : Diario())
            if (l.startsWith(inicio + QLatin1Char(' ')))
                r << l.mid(inicio.size() + 1);
        return r;
    }

private:
    QTemporaryDir pasta_;
    QProcess processo_;
};

} // namespace kalvo::teste
