/*
 * Carries out the file steps of an installation and its rollback with direct POSIX calls, so that
 * each failure comes back as False with a readable reason. Renames and hard links change names
 * without copying content. Writing a small file goes through a temporary beside it, a sync and a
 * rename, and ends in the same folder sync that callers can ask for themselves. The one
 * implementation has no state and is reached through its interface.
 */
#include "admin/update/uArquivosDaAtualizacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kalvo {

namespace {

QString TextoDoErro(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

class TArquivosDoSistema final : public IArquivosDaAtualizacao {
public:
    bool Mover(const QString& aDe, const QString& aPara, QString& aErro) override
    {
        // rename replaces an existing target in one step, but fails when the two paths are on
        // different file systems.
        if (::rename(QFile::encodeName(aDe).constData(), QFile::encodeName(aPara).constData()) != 0) {
            aErro = TextoDoErro(errno);
            return false;
        }
        return true;
    }

    bool Ligar(const QString& aArquivo, const QString& aNovoNome, QString& aErro) override
    {
        // link, unlike rename, fails when the new name exists, so it can't overwrite a file by
        // accident.
        if (::link(QFile::encodeName(aArquivo).constData(), QFile::encodeName(aNovoNome).constData()) != 0) {
            aErro = TextoDoErro(errno);
            return false;
        }
        return true;
    }

    bool Apagar(const QString& aArquivo, QString& aErro) override
    {
        // A file that is already gone counts as deleted, so a rollback or cleanup can be repeated
        // after an interruption.
        if (::unlink(QFile::encodeName(aArquivo).constData()) != 0 && errno != ENOENT) {
            aErro = TextoDoErro(errno);
            return false;
        }
        return true;
    }

    bool CriarPasta(const QString& aPasta, QString& aErro) override
    {
        if (QFileInfo(aPasta).isDir() || QDir().mkpath(aPasta))
            return true;
        aErro = QStringLiteral("não consegui criar a pasta ") + aPasta;
        return false;
    }

    bool GravarSincronizado(const QString& aArquivo, const QByteArray& aBytes, QString& aErro) override
    {
        const QByteArray destino = QFile::encodeName(aArquivo);
        // The temporary stands in the target's folder so that the final rename stays within one
        // file system. O_TRUNC below empties one left by an interrupted run.
        const QByteArray temporario = destino + ".novo";
        const int fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            aErro = TextoDoErro(errno);
            return false;
        }
        qsizetype escrito = 0;
        while (escrito < aBytes.size()) {
            const ssize_t n = ::write(fd, aBytes.constData() + escrito, size_t(aBytes.size() - escrito));
            // A signal may interrupt the write before any byte went out: try again. A short write
            // just advances the position and the loop sends the rest.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                aErro = TextoDoErro(errno);
                ::close(fd);
                ::unlink(temporario.constData());
                return false;
            }
            escrito += n;
        }
        // The content must be on disk before the rename; otherwise a power cut could leave the
        // final name on an incomplete file.
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            aErro = TextoDoErro(errno);
            ::unlink(temporario.constData());
            return false;
        }
        if (::rename(temporario.constData(), destino.constData()) != 0) {
            aErro = TextoDoErro(errno);
            ::unlink(temporario.constData());
            return false;
        }
        // The rename itself is a change of the folder and needs its own sync to survive a power
        // cut.
        return Sincronizar(QFileInfo(aArquivo).absolutePath(), aErro);
    }

    bool Sincronizar(const QString& aPasta, QString& aErro) override
    {
        // syncfs needs an open descriptor on the file system; O_DIRECTORY refuses a path that is
        // not a folder.
        const int fd = ::open(QFile::encodeName(aPasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            aErro = TextoDoErro(errno);
            return false;
        }
        // The whole file system: the moves touched folders all over the program folder.
        const bool ok = ::syncfs(fd) == 0;
        if (!ok)
            aErro = TextoDoErro(errno);
        ::close(fd);
        return ok;
    }
};

} // namespace

IArquivosDaAtualizacao& ArquivosDoSistema()
{
    static TArquivosDoSistema arquivos;
    return arquivos;
}

} // namespace kalvo
