/*
 * Starts dbus-daemon on a socket in a temporary folder, reads the address it prints and puts that
 * in the environment, so code that opens the system bus afterwards reaches this daemon. If no
 * address comes in time, the variable stays as it was and Pronto() is false. The destructor
 * restores the variable before it stops the process.
 */
#pragma once

// A private D-Bus daemon for one test, standing in for the system bus: DBUS_SYSTEM_BUS_ADDRESS
// points at it while it lives. The daemon goes with the object.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kalvo::teste {

class BarramentoPrivado {
public:
    BarramentoPrivado()
    {
        anterior_ = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        // An unset variable and an empty one both read as an empty array; this flag tells the
        // destructor whether to put back or unset.
        tinhaAnterior_ = qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS");
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1"),
                              QStringLiteral("--address=unix:path=") + pasta_.path() + QStringLiteral("/bus")});
        // Standard output stays readable here, since the address arrives on it.
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start();
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            endereco_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (!endereco_.isEmpty())
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", endereco_.toUtf8());
    }

    ~BarramentoPrivado()
    {
        if (tinhaAnterior_)
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", anterior_);
        else
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        daemon_.terminate();
        if (!daemon_.waitForFinished(2000))
            daemon_.kill();
        daemon_.waitForFinished(2000);
    }

    BarramentoPrivado(const BarramentoPrivado&) = delete;
    BarramentoPrivado& operator=(const BarramentoPrivado&) = delete;

    bool Pronto() const { return !endereco_.isEmpty(); }
    const QString& Endereco() const { return endereco_; }

private:
    // Declared before daemon_, so the socket's folder is removed after the process object is gone.
    QTemporaryDir pasta_;
    QProcess daemon_;
    QString endereco_;
    QByteArray anterior_;
    bool tinhaAnterior_ = false;
};

} // namespace kalvo::teste
