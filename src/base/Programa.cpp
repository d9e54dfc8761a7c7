#include "base/Programa.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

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

void DefinirPastaDoPrograma(const QString& pasta)
{
    QMutexLocker l(&trava);
    pastaDefinida = pasta.isEmpty() ? QString() : comBarra(pasta);
}

} // namespace kalvo
