/*
 * Redirects folders on the network to folders under the program while it runs on the copy, so that
 * writing files does not depend on the network. PastaNaRede classifies the path,
 * PastaLocalSemServidor creates and returns the replacement, and PastaDePDFSemServidor adapts the
 * result for PDF files. A path that needs no change, or whose replacement fails, comes back as
 * received.
 */
#include "data/localmode/uModoLocal.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "data/localmode/uModoLocalEstado.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace kalvo {

using namespace modolocal;

bool TModoLocal::PastaNaRede(const QString& caminho)
{
    const QString c = caminho.trimmed();
    if (c.isEmpty())
        return false;
    if (c.startsWith(QLatin1String("\\\\")) || c.startsWith(QLatin1String("//")))
        return true;
    if (!QDir::isAbsolutePath(c))
        return false;
    // The mount of the nearest folder that exists.
    QFileInfo f(c);
    // Climbs until a folder exists; the root is its own parent, which ends the loop. If only
    // /mnt/xml exists, /mnt/xml/a/b is judged by the mount of /mnt/xml.
    while (!f.exists() && f.absolutePath() != f.absoluteFilePath())
        f = QFileInfo(f.absolutePath());
    const QByteArray tipo = QStorageInfo(f.absoluteFilePath()).fileSystemType().toLower();
    for (const char* rede : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph", "glusterfs", "davfs"})
        if (tipo == rede)
            return true;
    return false;
}

QString TModoLocal::PastaLocalSemServidor(const QString& pasta, const QString& subpasta)
{
    try {
        if (!NaCopia() || !PastaNaRede(pasta))
            return pasta;
        QString sub = subpasta;
        sub.replace(u'\\', u'/');
        const QString local = QDir::cleanPath(PastaDoPrograma() + sub);
        if (!QDir().mkpath(local))
            throw Exception(QStringLiteral("não foi possível criar ") + local);
        // Warns once per process, however many folders are redirected.
        if (!est().pastaRedeAvisada) {
            est().pastaRedeAvisada = true;
            LogAviso(kFiscal, QStringLiteral("pasta de XML na rede sem o servidor"),
                     QStringLiteral("%1 vira %2 (o XML tambem fica na nota, que sobe com ela)").arg(pasta, local));
        }
        return local;
    } catch (const std::exception& e) {
        LogErro(kFiscal, QStringLiteral("pasta local sem o servidor"), MensagemDe(e));
        return pasta;
    }
}

QString TModoLocal::PastaDePDFSemServidor(const QString& pasta)
{
    const QString r = PastaLocalSemServidor(pasta, QStringLiteral("NFE/PDF"));
    // cleanPath drops the final slash, so it is put back on a redirected folder; the caller's own
    // path keeps its form.
    return r == pasta ? r : r + u'/';
}

} // namespace kalvo
