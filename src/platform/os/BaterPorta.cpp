/*
 * Tests whether a TCP port answers by starting a non-blocking connect and then closing the socket
 * without sending anything. The host first becomes a socket address, then connect either settles
 * at once or is left to poll, and the resulting errno is reduced to one of the four results.
 * Nothing is kept between calls.
 */
#include "platform/os/BaterPorta.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalvo {

namespace {

// The address to knock on; false when the name does not resolve.
bool Resolver(const QString& host, int porta, sockaddr_storage& endereco, socklen_t& tamanho)
{
    // A dotted IPv4 address is handled by inet_pton and skips the name lookup.
    const QByteArray nome = host.trimmed().toUtf8();
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(uint16_t(porta));
    if (inet_pton(AF_INET, nome.constData(), &v4.sin_addr) == 1) {
        std::memcpy(&endereco, &v4, sizeof v4);
        tamanho = sizeof v4;
        return true;
    }
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (nome.isEmpty() || getaddrinfo(nome.constData(), nullptr, &dica, &lista) != 0 || !lista)
        return false;
    // The first entry stands unless an IPv4 one follows, so an IPv6 address is used only for names
    // without IPv4.
    const addrinfo* escolhido = lista;
    for (const addrinfo* a = lista; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            escolhido = a;
            break;
        }
    }
    std::memcpy(&endereco, escolhido->ai_addr, escolhido->ai_addrlen);
    tamanho = escolhido->ai_addrlen;
    freeaddrinfo(lista);
    if (endereco.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(endereco).sin_port = htons(uint16_t(porta));
    else if (endereco.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(endereco).sin6_port = htons(uint16_t(porta));
    else
        return false;
    return true;
}

// Only a refusal proves that the host answered; EHOSTUNREACH, for example, counts as no answer.
TBatidaPorta PeloErro(int erro)
{
    return erro == ECONNREFUSED ? bpRecusou : bpSemResposta;
}

} // namespace

TBatidaPorta BaterNaPortaComPrazo(const QString& host, int porta, int prazoMs)
{
    // Checked before the cast to uint16_t, which would turn 70000 into port 4464.
    if (porta <= 0 || porta > 65535)
        return bpSemResposta;
    sockaddr_storage endereco{};
    socklen_t tamanho = 0;
    if (!Resolver(host, porta, endereco, tamanho))
        return bpNomeDesconhecido;
    const int s = ::socket(endereco.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return bpSemResposta;
    TBatidaPorta r;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&endereco), tamanho) == 0) {
        r = bpAtendeu;
    } else if (errno != EINPROGRESS) {
        r = PeloErro(errno); // loopback refuses at once
    } else {
        // poll waits forever on a negative timeout, so a negative prazoMs becomes 0, a single
        // immediate look.
        pollfd p{s, POLLOUT, 0};
        int n;
        do
            n = ::poll(&p, 1, prazoMs < 0 ? 0 : prazoMs);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            r = bpSemResposta;
        } else {
            // poll also wakes when the connect fails, so SO_ERROR decides between success and
            // failure.
            int erro = 0;
            socklen_t t = sizeof erro;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &erro, &t) != 0)
                erro = errno;
            r = erro == 0 ? bpAtendeu : PeloErro(erro);
        }
    }
    ::close(s);
    return r;
}

} // namespace kalvo
