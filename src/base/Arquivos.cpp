/*
 * Replaces a file's content without exposing a half-written one, and turns errno values into words
 * for the operator. SubstituirArquivo drives the steps and EscreverTudo pushes the bytes out; a
 * failure up to and including the rename ends in FalhaAoGravar, which throws with the text from
 * MotivoDoErro.
 */
#include "base/Arquivos.h"

#include "base/Excecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvo {

QString MotivoDoErro(int erro)
{
    switch (erro) {
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão na pasta ou no arquivo");
    case EROFS:
        return QStringLiteral("a pasta é somente leitura");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("o disco está cheio");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("a pasta não existe");
    case EISDIR:
        return QStringLiteral("o caminho é uma pasta");
    default:
        return qt_error_string(erro);
    }
}

namespace {
[[noreturn]] void FalhaAoGravar(const QString& arquivo, int erro)
{
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2.")
                        .arg(QDir::toNativeSeparators(arquivo), MotivoDoErro(erro)));
}

} // namespace

bool EscreverTudo(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype falta = bytes.size();
    while (falta > 0) {
        const ssize_t n = ::write(fd, p, size_t(falta));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // One write may take only part of the bytes, so the next call resumes after the n already
        // accepted.
        p += n;
        falta -= n;
    }
    return true;
}

// Temporary file beside the target, flushed, renamed over it, then the folder flushed, so that
// a crash leaves either the old file or the new one.
void SubstituirArquivo(const QString& arquivo, const QByteArray& bytes)
{
    QString alvo = QFileInfo(arquivo).absoluteFilePath();
    const QFileInfo info(alvo);
    if (info.isSymLink())
        alvo = info.symLinkTarget(); // replace the file the link points at, not the link
    const QFileInfo infoAlvo(alvo);
    const QString pasta = infoAlvo.absolutePath();
    const QByteArray caminho = QFile::encodeName(alvo);

    struct stat st {};
    const bool existe = ::stat(caminho.constData(), &st) == 0;

    QByteArray temporario;
    int fd = -1;
    for (int tentativa = 0; tentativa < 16 && fd < 0; ++tentativa) {
        temporario = QFile::encodeName(pasta + QStringLiteral("/.") + infoAlvo.fileName() + QStringLiteral(".tmp")
                                       + QString::number(QRandomGenerator::global()->generate(), 16));
        // O_EXCL makes a name in use fail with EEXIST, the one error that draws another name. The
        // copy of an existing target starts at 0600, so others cannot read it before fchmod
        // restores the old mode; a new file gets 0666 less the umask.
        fd = ::open(temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existe ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            FalhaAoGravar(arquivo, errno);
    }
    if (fd < 0)
        FalhaAoGravar(arquivo, EEXIST);

    // The errno arrives by value, before close and unlink can change it. A negative fd means it
    // was already closed and must not be closed twice.
    const auto desistir = [&](int erro) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporario.constData());
        FalhaAoGravar(arquivo, erro);
    };
    if (existe && ::fchmod(fd, st.st_mode & 07777) != 0)
        desistir(errno);
    if (!EscreverTudo(fd, bytes) || ::fsync(fd) != 0)
        desistir(errno);
    // Close can still report a failed write, so it is checked before the rename touches the
    // target.
    const int fechou = ::close(fd);
    fd = -1;
    if (fechou != 0)
        desistir(errno);
    if (::rename(temporario.constData(), caminho.constData()) != 0)
        desistir(errno);

    // The rename has already taken effect, so failing to open or flush the folder raises no error.
    const int dfd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace kalvo
