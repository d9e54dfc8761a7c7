/*
 * Holds a single-instance lock as an flock on a file in a per-user folder. Tomar picks the folder,
 * opens the file and locks it without waiting; the open descriptor is the lock, and Liberar or the
 * destructor closes it. A failure stays in erro_ and caminho_, from which the query methods
 * explain it.
 */
#include "platform/os/TravaInstancia.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvo {

namespace {

// A folder of our own under /tmp: anyone may create a name there first, so it is used only
// when it is a real folder of this user that nobody else can enter.
bool PastaPrivada(const QByteArray& caminho)
{
    // An existing name is accepted here and judged by the checks below.
    if (::mkdir(caminho.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails the S_ISDIR test.
    if (::lstat(caminho.constData(), &st) != 0)
        return false;
    // The mask covers group and others: 0700 passes, 0750 leaves 050 and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

TTravaInstancia::~TTravaInstancia() { Liberar(); }

QString TTravaInstancia::PastaDasTravas()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return xdg.endsWith(u'/') ? xdg : xdg + u'/';
    const QByteArray tmp = QStringLiteral("/tmp/kalvo-%1").arg(::getuid()).toLocal8Bit();
    if (!PastaPrivada(tmp))
        return {};
    return QString::fromLocal8Bit(tmp) + u'/';
}

bool TTravaInstancia::Tomar(const QString& nome)
{
    // A second open of the same file would conflict even with this object's own flock.
    Liberar();
    erro_ = 0;
    const QString pasta = PastaDasTravas();
    if (pasta.isEmpty()) {
        caminho_.clear();
        erro_ = EACCES;
        return false;
    }
    caminho_ = pasta + nome + QStringLiteral(".lock");
    const QByteArray arquivo = caminho_.toLocal8Bit();
    const int fd = ::open(arquivo.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        erro_ = errno;
        return false;
    }
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        // Saved before close, which may change errno.
        erro_ = errno;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void TTravaInstancia::Liberar() noexcept
{
    if (fd_ < 0)
        return;
    // Closing the only descriptor drops the lock.
    ::close(fd_);
    fd_ = -1;
}

bool TTravaInstancia::OutroProcessoTem() const noexcept { return erro_ == EWOULDBLOCK || erro_ == EAGAIN; }

QString TTravaInstancia::TextoDoErro() const
{
    if (erro_ == 0)
        return {};
    if (OutroProcessoTem())
        return QStringLiteral("outro processo tem a trava ") + caminho_;
    // Tomar clears the path only when it found no folder, so an empty path identifies that case.
    if (caminho_.isEmpty())
        return QStringLiteral("sem pasta para a trava (XDG_RUNTIME_DIR e /tmp)");
    return QStringLiteral("trava %1: %2").arg(caminho_, QString::fromLocal8Bit(std::strerror(erro_)));
}

QString NomeDaTravaDoPrograma(const QString& argv0)
{
    // "/opt/bin/app" gives "app" and so "Mutex_app"; an empty argv0 or one ending in a slash falls
    // back to "kalvo".
    QString nome = argv0.section(u'/', -1);
    if (nome.isEmpty())
        nome = QStringLiteral("kalvo");
    return QStringLiteral("Mutex_") + nome;
}

} // namespace kalvo
