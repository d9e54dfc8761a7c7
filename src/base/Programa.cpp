#include "base/Programa.h"

#include "base/Arquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace kalvo {

namespace {
QMutex trava;
QString pastaDefinida;

QString comBarra(QString p)
{
    p = QDir::cleanPath(p);
    if (!p.endsWith('/'))
        p += '/';
    return p;
}
} // namespace

QString CaminhoDoExecutavel()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString PastaDoPrograma()
{
    {
        QMutexLocker l(&trava);
        if (!pastaDefinida.isEmpty())
            return pastaDefinida;
    }
    const QByteArray home = qgetenv("KALVO_HOME");
    if (!home.isEmpty())
        return comBarra(QString::fromLocal8Bit(home));
    // The executable does not move while it runs: resolve its folder once (the log asks per line).
    static const QString pastaDoExecutavel = comBarra(QFileInfo(CaminhoDoExecutavel()).absolutePath());
    return pastaDoExecutavel;
}

QString MotivoDaPastaDoPrograma()
{
    {
        QMutexLocker l(&trava);
        if (!pastaDefinida.isEmpty())
            return QStringLiteral("definida pelo programa");
    }
    if (qEnvironmentVariableIsEmpty("KALVO_HOME"))
        return QStringLiteral("pasta do executavel");
    const QString motivo = qEnvironmentVariable("KALVO_PASTA_MOTIVO").trimmed();
    return motivo.isEmpty() ? QStringLiteral("KALVO_HOME definida no ambiente") : motivo;
}

QString ErroAoGravarNaPasta(const QString& pasta)
{
    QDir().mkpath(pasta);
    // A real file, not the permission bits: they say nothing of a read-only mount, an ACL or root.
    QByteArray modelo = QFile::encodeName(QDir(pasta).filePath(QStringLiteral(".gravavel-XXXXXX")));
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0)
        return MotivoDoErro(errno);
    ::close(fd);
    ::unlink(modelo.constData());
    return {};
}

void DefinirPastaDoPrograma(const QString& pasta)
{
    QMutexLocker l(&trava);
    pastaDefinida = pasta.isEmpty() ? QString() : comBarra(pasta);
}

} // namespace kalvo
