/*
 * Connects to a host by resolving its name, trying the resulting addresses in turn under one
 * shared deadline, and handing the first connected descriptor to the inherited Assumir. The
 * previous connection is dropped before the arguments are checked, so a failed call does not keep
 * it. Sending then works on the descriptor that Assumir took.
 */
#include "platform/os/SocketTcp.h"

#include "platform/os/ErroDeCanal.h"
#include "platform/os/Prazo.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kalvo::os {

namespace {
// Connects one address within the time left; the descriptor, or -1 with errno.
int ConectarEndereco(const addrinfo& a, const Prazo& limite)
{
    // Non-blocking, so connect returns at once and poll can bound the wait.
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0)
        return -1;
    int erro = 0;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
        erro = errno;
        if (erro == EINPROGRESS) {
            int r;
            // After a signal, poll waits again with only the time still left.
            do {
                pollfd p{fd, POLLOUT, 0};
                r = ::poll(&p, 1, limite.Restante());
            } while (r < 0 && errno == EINTR);
            // A finished poll only means that the attempt ended; SO_ERROR tells how, with 0 for
            // connected.
            socklen_t tam = sizeof erro;
            if (r == 0)
                erro = ETIMEDOUT;
            else if (r < 0)
                erro = errno;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &tam) != 0)
                erro = errno;
        }
    }
    if (erro != 0) {
        ::close(fd);
        // close may change errno, which the caller reads.
        errno = erro;
        return -1;
    }
    return fd;
}
} // namespace

void SocketTcp::Conectar(const QString& host, const QString& porta, int ms)
{
    Fechar();
    const QString nome = host + u':' + porta;
    if (host.isEmpty())
        throw ErroDeCanal(EINVAL, QStringLiteral("Endereço do equipamento não informado"));
    bool numero = false;
    const int p = porta.toInt(&numero);
    // toInt accepts a sign, so "+80" would pass as 80 without the last two tests.
    if (!numero || p < 1 || p > 65535 || porta.startsWith(u'+') || porta.startsWith(u'-'))
        throw ErroDeCanal(EINVAL, QStringLiteral("Porta TCP inválida: %1").arg(porta));

    const Prazo limite(ms);
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    dica.ai_flags = AI_NUMERICSERV;
    addrinfo* lista = nullptr;
    const int r = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(p).constData(), &dica, &lista);
    if (r != 0 || !lista)
        throw ErroDeCanal(EHOSTUNREACH, QStringLiteral("Endereço %1 não encontrado").arg(host));

    int erro = ETIMEDOUT;
    int fd = -1;
    for (addrinfo* a = lista; a && fd < 0; a = a->ai_next) {
        fd = ConectarEndereco(*a, limite);
        if (fd < 0)
            erro = errno;
        // Once the time is spent, the failure counts as a time-out, even if this address gave
        // another error.
        if (fd < 0 && limite.Restante() == 0) {
            erro = ETIMEDOUT;
            break;
        }
    }
    ::freeaddrinfo(lista);
    if (fd < 0)
        throw ErroDeCanal(erro, QStringLiteral("Não foi possível conectar a %1: %2").arg(nome, MotivoDoErroDeDispositivo(erro)));
    Assumir(fd, nome);
}

long SocketTcp::Escrever(const char* dados, long tamanho)
{
    return long(::send(Descritor(), dados, size_t(tamanho), MSG_NOSIGNAL));
}

} // namespace kalvo::os
