#pragma once

// The listening socket every fake peer of the tests opens: on 127.0.0.1 only, on the given
// port (0 for any free one), reusable at once after a test.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalvo::teste {

// The socket, or -1 when it cannot listen there.
inline int EscutarNoLoopback(int porta = 0, int fila = 16, bool naoBloqueante = false)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (naoBloqueante ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0)
        return -1;
    const int um = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, fila) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline int PortaDaEscuta(int fd)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

} // namespace kalvo::teste
