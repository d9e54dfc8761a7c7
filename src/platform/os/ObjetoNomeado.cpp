/*
 * Uses the kernel's table of abstract socket names as a registry of objects. Criar takes a name by
 * binding to it, ObjetoNomeadoExiste probes it with a connect, and SinalizarObjetoNomeado sends it
 * one byte that EsperarSinal collects. They all build the address with endereco, so equal names
 * meet.
 */
#include "platform/os/ObjetoNomeado.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kalvo {

namespace {

// Abstract address: a leading NUL, then the name's bytes (no terminator).
socklen_t endereco(const QString& nome, sockaddr_un& a)
{
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    QByteArray b = QByteArrayLiteral("kalvo:") + nome.toUtf8();
    // On Linux sun_path has 108 bytes: less the NUL and the 6 of the prefix, 101 remain. Names
    // must differ within their first 101 UTF-8 bytes to be separate objects.
    const int max = int(sizeof a.sun_path) - 1;
    if (b.size() > max)
        b.truncate(max);
    std::memcpy(a.sun_path + 1, b.constData(), size_t(b.size()));
    // The exact length is part of an abstract name; counting the zeros after it would make another
    // name.
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + b.size());
}

// Close-on-exec keeps a child program from holding the name; non-blocking lets the drain in
// EsperarSinal end.
int novoSocket() { return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

} // namespace

bool ObjetoNomeadoExiste(const QString& nome)
{
    const int fd = novoSocket();
    if (fd < 0)
        return false;
    sockaddr_un a;
    const socklen_t n = endereco(nome, a);
    // Connecting a datagram socket sends nothing, so the probe sets no signal.
    const bool existe = ::connect(fd, reinterpret_cast<sockaddr*>(&a), n) == 0;
    ::close(fd);
    return existe;
}

bool SinalizarObjetoNomeado(const QString& nome)
{
    const int fd = novoSocket();
    if (fd < 0)
        return false;
    sockaddr_un a;
    const socklen_t n = endereco(nome, a);
    const char b = 1;
    // A full queue already holds a signal: that counts as set.
    const ssize_t r = ::sendto(fd, &b, 1, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), n);
    // Read before close, which may change errno.
    const bool ok = r == 1 || errno == EAGAIN;
    ::close(fd);
    return ok;
}

TObjetoNomeado::~TObjetoNomeado() { Fechar(); }

bool TObjetoNomeado::Criar(const QString& nome)
{
    Fechar();
    const int fd = novoSocket();
    if (fd < 0) {
        erro_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    sockaddr_un a;
    const socklen_t n = endereco(nome, a);
    // Bind tests and takes the name in one step, so two programs cannot both get it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0) {
        erro_ = errno == EADDRINUSE ? QStringLiteral("ja existe (outro programa o tem)")
                                    : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    fd_ = fd;
    erro_.clear();
    return true;
}

void TObjetoNomeado::Fechar() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool TObjetoNomeado::EsperarSinal(int prazoMs)
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, prazoMs) <= 0)
        return false;
    char b[64];
    bool veio = false;
    // Signals sent before the wait add up to one result.
    while (::recv(fd_, b, sizeof b, 0) > 0)
        veio = true;
    return veio;
}

} // namespace kalvo
