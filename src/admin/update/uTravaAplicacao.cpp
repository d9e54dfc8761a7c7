/*
 * Holds an exclusive flock for as long as a descriptor stays open. Tomar stores the descriptor in
 * fd_ only once the lock is held, so a value of zero or more means locked, and Liberar, also run
 * by the destructor, may be called at any time.
 */
#include "admin/update/uTravaAplicacao.h"

#include "base/Excecoes.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kalvo {

TTravaAplicacao::~TTravaAplicacao()
{
    Liberar();
}

QString TTravaAplicacao::Arquivo(const QString& aPastaDoPrograma)
{
    return aPastaDoPrograma + QStringLiteral("atualizacao/aplicando.lock");
}

bool TTravaAplicacao::Tomar(const QString& aPastaDoPrograma)
{
    // flock belongs to the open file, not the process: without this, a second Tomar on a held
    // object would be refused by its own lock.
    Liberar();
    QDir().mkpath(aPastaDoPrograma + QStringLiteral("atualizacao"));
    const QByteArray caminho = QFile::encodeName(Arquivo(aPastaDoPrograma));
    const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Exception(QStringLiteral("Não consegui abrir a trava da atualização (%1): %2")
                            .arg(QString::fromLocal8Bit(caminho), QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may overwrite errno.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return false;
        throw Exception(QStringLiteral("Não consegui travar a atualização: ")
                        + QString::fromLocal8Bit(std::strerror(e)));
    }
    fd_ = fd;
    return true;
}

void TTravaAplicacao::Liberar() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_); // closing drops the lock; the file stays
        fd_ = -1;
    }
}

} // namespace kalvo
