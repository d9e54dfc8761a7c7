/*
 * One thread accepts connections and gives each its own thread, which reads the CONNECT head,
 * checks it, and then copies bytes between client and target until one side closes. The counters,
 * the recorded heads and the list of threads are shared with the test and guarded by trava. Polls
 * time out after 50 ms so that the threads notice parar, which the destructor relies on to join
 * them.
 */
#include "ProxyConnect.h"

#include "EscutaLoopback.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kalvo::teste {

namespace {

// send() may take only part of the data, so the loop goes on from where it stopped. False means
// the peer can't be written to any more.
bool EnviarTudo(int fd, const QByteArray& dados)
{
    qsizetype enviado = 0;
    while (enviado < dados.size()) {
        const ssize_t n = ::send(fd, dados.constData() + enviado, size_t(dados.size() - enviado), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        enviado += n;
    }
    return true;
}

int Conectar(int porta)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Atender() runs on several threads at once, so its working data stays in locals and it takes
// trava only for short updates, never while it waits on a socket.
struct ProxyConnect::Impl {
    QByteArray credencial; // "Basic " + base64
    int escuta = -1;
    int porta = 0;
    std::atomic<bool> parar{false};
    std::thread aceitador;
    std::vector<std::thread> conexoes;
    mutable std::mutex trava;
    int tuneis = 0;
    int recusas = 0;
    QList<QByteArray> pedidos;

    void Aceitar()
    {
        while (!parar) {
            pollfd p{escuta, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The destructor swaps this vector out under the same lock.
            std::lock_guard<std::mutex> g(trava);
            conexoes.emplace_back([this, fd] { Atender(fd); });
        }
    }

    void Atender(int cliente)
    {
        QByteArray cabeca;
        char buf[16384];
        // The head may come in pieces, so reading goes on until the blank line. If the client
        // closes or the proxy stops first, the connection ends without being recorded or counted.
        while (!parar && !cabeca.contains("\r\n\r\n")) {
            pollfd p{cliente, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(cliente, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            cabeca.append(buf, n);
        }
        const qsizetype fim = cabeca.indexOf("\r\n\r\n");
        if (fim < 0) {
            ::close(cliente);
            return;
        }
        const QList<QByteArray> linhas = cabeca.left(fim).split('\n');
        const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
        QByteArray autorizacao;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The header name with its colon has 20 characters, hence mid(20).
        for (const QByteArray& l : linhas)
            if (l.toLower().startsWith("proxy-authorization:"))
                autorizacao = l.mid(20).trimmed();
        {
            std::lock_guard<std::mutex> g(trava);
            pedidos << cabeca.left(fim);
        }
        const QByteArray alvo = inicio.value(1);
        // The last colon separates the port: localhost:8443 gives host localhost and port 8443. A
        // target without a number gives port 0.
        const int portaAlvo = alvo.mid(alvo.lastIndexOf(':') + 1).toInt();
        const QByteArray host = alvo.left(alvo.lastIndexOf(':'));
        const bool local = host == "localhost" || host == "127.0.0.1";
        // A wrong method or a target that isn't local also gets the 407 and counts as a refusal.
        if (inicio.value(0) != "CONNECT" || autorizacao != credencial || !local) {
            {
                std::lock_guard<std::mutex> g(trava);
                ++recusas;
            }
            EnviarTudo(cliente, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                                "realm=\"teste\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::close(cliente);
            return;
        }
        const int servidor = Conectar(portaAlvo);
        if (servidor < 0) {
            EnviarTudo(cliente, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            ::close(cliente);
            return;
        }
        {
            // Counted before the 200 goes out, so a client that has seen the 200 finds its tunnel
            // in TuneisAbertos().
            std::lock_guard<std::mutex> g(trava);
            ++tuneis;
        }
        EnviarTudo(cliente, "HTTP/1.1 200 Connection established\r\n\r\n");
        // Bytes that came in the same read after the blank line already belong to the tunnel and
        // would be lost if they weren't passed on here.
        if (cabeca.size() > fim + 4)
            EnviarTudo(servidor, cabeca.mid(fim + 4));
        while (!parar) {
            pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            bool fechou = false;
            for (int i = 0; i < 2 && !fechou; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
                // p[1 - i] is the opposite side. A close or failure on either side ends the tunnel
                // in both directions.
                fechou = n <= 0 || !EnviarTudo(p[1 - i].fd, QByteArray(buf, n));
            }
            if (fechou)
                break;
        }
        ::close(servidor);
        ::close(cliente);
    }
};

ProxyConnect::ProxyConnect(const QByteArray& usuario, const QByteArray& senha) : d(std::make_unique<Impl>())
{
    d->credencial = "Basic " + (usuario + ':' + senha).toBase64();
    d->escuta = EscutarNoLoopback(0, 16, true);
    if (d->escuta < 0)
        throw std::runtime_error("proxy de teste: porta");
    d->porta = PortaDaEscuta(d->escuta);
    d->aceitador = std::thread([this] { d->Aceitar(); });
}

ProxyConnect::~ProxyConnect()
{
    d->parar = true;
    d->aceitador.join();
    // The acceptor is joined first, so no thread can be added after the swap. The joins happen
    // without trava, because a connection thread may need it to finish.
    std::vector<std::thread> conexoes;
    {
        std::lock_guard<std::mutex> g(d->trava);
        conexoes.swap(d->conexoes);
    }
    for (std::thread& t : conexoes)
        t.join();
    ::close(d->escuta);
}

int ProxyConnect::porta() const { return d->porta; }

int ProxyConnect::TuneisAbertos() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->tuneis;
}

int ProxyConnect::Recusas() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->recusas;
}

QList<QByteArray> ProxyConnect::Pedidos() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->pedidos;
}

} // namespace kalvo::teste
