#pragma once

// A CUPS scheduler of the test's own: cupsd on a free loopback port, with its configuration,
// spool and logs in a temporary folder and a back end of its own that appends each job to
// a file per queue (and the job's title to a second file). Queues are raw, made with lpadmin.
// The back end is executable by its owner only, so the scheduler runs it as root: as lp it
// could not write into the test's folder. Needs root and the cups-daemon and cups-client
// packages; Motivo() says why it did not start.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalvo::teste {

class CupsPrivado {
public:
    CupsPrivado()
    {
        if (::geteuid() != 0) {
            motivo_ = QStringLiteral("the private cupsd needs root (its back end writes as root)");
            return;
        }
        for (const char* p :
             {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsreject", "/usr/lib/cups/daemon/cups-exec"})
            if (!QFile::exists(QString::fromLatin1(p))) {
                motivo_ =
                    QStringLiteral("%1 is missing (packages cups-daemon, cups-client)").arg(QString::fromLatin1(p));
                return;
            }
        if (!pasta_.isValid()) {
            motivo_ = QStringLiteral("no temporary folder");
            return;
        }
        porta_ = PortaLivre();
        const QString d = pasta_.path();
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp", "bin/backend", "bin/daemon", "saida"})
            QDir().mkpath(d + u'/' + QString::fromLatin1(sub));
        Gravar(d + QStringLiteral("/conf/cupsd.conf"),
               QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                              "PreserveJobHistory No\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                   .arg(porta_));
        Gravar(d + QStringLiteral("/conf/cups-files.conf"),
               QStringLiteral("ServerRoot %1/conf\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                              "StateDir %1/state\nTempDir %1/tmp\nAccessLog %1/log/access_log\n"
                              "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n")
                   .arg(d));
        const QString backend = d + QStringLiteral("/bin/backend/kvarquivo");
        Gravar(backend,
               QStringLiteral("#!/bin/sh\n"
                              "[ $# -eq 0 ] && { echo 'direct kvarquivo \"Unknown\" \"Arquivo\"'; exit 0; }\n"
                              "destino=\"${DEVICE_URI#kvarquivo:}\"\n"
                              "titulos=\"$destino.titulos\"\n"
                              "case \"$destino\" in */) destino=\"$destino$1.pdf\";; esac\n"
                              "if [ -n \"$6\" ]; then cat \"$6\" >> \"$destino\"; else cat >> \"$destino\"; fi\n"
                              "printf '%s\\n' \"$3\" >> \"$titulos\"\n"));
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::link(QStringLiteral("/usr/lib/cups/daemon/cups-exec"), d + QStringLiteral("/bin/daemon/cups-exec"));

        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.setStandardOutputFile(d + QStringLiteral("/log/cupsd.out"));
        cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/conf/cupsd.conf"),
                      QStringLiteral("-s"), d + QStringLiteral("/conf/cups-files.conf")});
        if (!cupsd_.waitForStarted(5000)) {
            motivo_ = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
            return;
        }
        const QDeadlineTimer prazo(15000);
        while (!Atende()) {
            if (prazo.hasExpired() || cupsd_.state() != QProcess::Running) {
                motivo_ = QStringLiteral("cupsd does not answer on port %1").arg(porta_);
                return;
            }
            QThread::msleep(50);
        }
    }

    ~CupsPrivado()
    {
        if (cupsd_.state() == QProcess::NotRunning)
            return;
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(2000);
        }
    }

    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;

    bool Ativo() const { return motivo_.isEmpty(); }
    const QString& Motivo() const { return motivo_; }
    QString Servidor() const { return QStringLiteral("127.0.0.1:%1").arg(porta_); }

    // Where the jobs of a queue end up, and their titles.
    QString Arquivo(const QString& fila) const { return pasta_.path() + QStringLiteral("/saida/") + fila + ".prn"; }
    QStringList Titulos(const QString& fila) const
    {
        return QString::fromUtf8(Ler(Arquivo(fila) + ".titulos")).split(u'\n', Qt::SkipEmptyParts);
    }

    // A raw queue, enabled and accepting jobs, its files empty.
    bool CriarFila(const QString& fila)
    {
        QFile::remove(Arquivo(fila));
        QFile::remove(Arquivo(fila) + ".titulos");
        return Rodar(QStringLiteral("/usr/sbin/lpadmin"),
                     {QStringLiteral("-p"), fila, QStringLiteral("-v"), QStringLiteral("kvarquivo:") + Arquivo(fila),
                      QStringLiteral("-E")});
    }
    // A queue that writes each job to a file of its own in `pasta` ("<job>.pdf"): the file
    // printer of a store, whose printouts a test reads back.
    bool CriarFilaDeArquivos(const QString& fila, const QString& pasta)
    {
        return QDir().mkpath(pasta)
               && Rodar(QStringLiteral("/usr/sbin/lpadmin"),
                        {QStringLiteral("-p"), fila, QStringLiteral("-v"),
                         QStringLiteral("kvarquivo:") + QDir(pasta).absolutePath() + u'/', QStringLiteral("-E")});
    }
    bool DefinirPadrao(const QString& fila)
    {
        return Rodar(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-d"), fila});
    }
    bool Recusar(const QString& fila, const QString& motivo)
    {
        return Rodar(QStringLiteral("/usr/sbin/cupsreject"), {QStringLiteral("-r"), motivo, fila});
    }
    bool RemoverFila(const QString& fila)
    {
        return Rodar(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), fila});
    }

    // The jobs of a queue once they hold `tamanho` bytes, or what came within the time-out.
    QByteArray Esperar(const QString& fila, qsizetype tamanho, int ms = 20000) const
    {
        const QDeadlineTimer prazo(ms);
        QByteArray b = Ler(Arquivo(fila));
        while (b.size() < tamanho && !prazo.hasExpired()) {
            QThread::msleep(50);
            b = Ler(Arquivo(fila));
        }
        return b;
    }
    // The titles once `quantos` jobs are done.
    QStringList EsperarTitulos(const QString& fila, qsizetype quantos, int ms = 20000) const
    {
        const QDeadlineTimer prazo(ms);
        QStringList t = Titulos(fila);
        while (t.size() < quantos && !prazo.hasExpired()) {
            QThread::msleep(50);
            t = Titulos(fila);
        }
        return t;
    }

private:
    static int PortaLivre()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t t = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &t);
        ::close(s);
        return ntohs(a.sin_port);
    }

    bool Atende() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(porta_));
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }

    bool Rodar(const QString& programa, QStringList args) const
    {
        QProcess p;
        args.prepend(Servidor());
        args.prepend(QStringLiteral("-h"));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, args);
        const bool ok = p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            qWarning("%s: %s", qPrintable(programa), p.readAll().constData());
        return ok;
    }

    static QByteArray Ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Gravar(const QString& caminho, const QString& texto)
    {
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly))
            f.write(texto.toUtf8());
    }

    QTemporaryDir pasta_;
    QString motivo_;
    int porta_ = 0;
    QProcess cupsd_;
};

} // namespace kalvo::teste
