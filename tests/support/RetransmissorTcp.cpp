/*
 * Relays TCP between test clients and one server on a single worker thread, laco, which polls the
 * listener and both sockets of each pair and passes on what it reads, at once or after a delay.
 * Once that thread runs, the sockets belong to it. A mode change goes through pedir, which records
 * the wanted mode under the mutex, wakes the poll through a pipe and waits until the worker has
 * applied it. Listener, port and pipe must be ready before the thread starts, and the thread must
 * be joined before the pipe is closed.
 */
#include "RetransmissorTcp.h"

#include "EscutaLoopback.h"

#include "base/Excecoes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <optional>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvo::teste {

namespace {

enum class Modo { Encaminhar, Silencio, Recusa };


// Resolves and connects over IPv4, blocking the caller; gives -1 on failure, otherwise a
// descriptor the caller must close.
int conectar(const QString& host, int porta)
{
    addrinfo dica{};
    dica.ai_family = AF_INET;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* r = nullptr;
    if (::getaddrinfo(host.toLatin1().constData(), QByteArray::number(porta).constData(), &dica, &r) != 0)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int ok = ::connect(fd, r->ai_addr, r->ai_addrlen);
    ::freeaddrinfo(r);
    if (ok != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes with a reset instead of an orderly end.
void resetar(int fd)
{
    // Linger switched on with a zero timeout makes close drop unsent data and send RST.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

bool escreverTudo(int fd, const char* p, ssize_t n)
{
    // send may take fewer bytes than asked, so the rest is offered again until nothing is left.
    // MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE would end
    // the test process.
    while (n > 0) {
        const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

// The worker alone uses pares, and the listener once it has started. Other threads reach it
// through pedido, parar and abertas, which trava guards, through the two atomics, and through the
// pipe.
struct RetransmissorTcp::Impl {
    QString host;
    int destino;
    int porta = 0;
    int ouvinte = -1;
    int enchimento = -1; // the one queued connection that fills a silent listener's backlog
    int acordar[2] = {-1, -1};
    using Relogio = std::chrono::steady_clock;
    struct Pendente {
        Relogio::time_point quando;
        int para;
        // A copy of its own, because the read buffer is reused for the next chunk.
        std::vector<char> bytes;
    };
    struct Par {
        int cliente;
        int servidor;
        std::deque<Pendente> aCaminho; // both directions, in arrival order: one delay for all
        bool respondeu = true;           // the server spoke last: the client's next bytes are a new trip
    };
    std::vector<Par> pares;
    std::atomic<long long> atrasoUs{0};
    std::atomic<long long> idas{0};

    mutable std::mutex trava;
    std::condition_variable feito;
    Modo pedido = Modo::Encaminhar;
    // Written by the worker under trava, so the worker itself may read it without the lock.
    Modo vigente = Modo::Encaminhar;
    bool parar = false;
    // Size of pares as published at the top of each loop turn, so other threads can ask for it
    // without touching the vector.
    int abertas = 0;
    std::thread trabalho;

    void fecharOuvinte()
    {
        if (ouvinte >= 0)
            ::close(ouvinte);
        if (enchimento >= 0)
            ::close(enchimento);
        ouvinte = enchimento = -1;
    }

    // Runs on the worker with trava held. The old listener goes first because the new one takes
    // the same port. Refusing needs no listener at all: with nobody on the port, the kernel turns
    // connects away.
    void aplicar(Modo m)
    {
        fecharOuvinte();
        if (m == Modo::Encaminhar) {
            ouvinte = EscutarNoLoopback(porta, 16);
        } else if (m == Modo::Silencio) {
            // Linux still queues one completed connection at backlog 0. The relay's own connect
            // takes that place and nothing accepts it, so later connects find the queue full.
            ouvinte = EscutarNoLoopback(porta, 0);
            enchimento = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(porta));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(enchimento, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            for (const Par& p : pares) {
                resetar(p.cliente);
                resetar(p.servidor);
            }
            // Forgetting the pairs here keeps their closed descriptors from being polled or closed
            // a second time.
            pares.clear();
        }
        vigente = m;
    }

    void laco()
    {
        std::vector<char> buf(65536);
        for (;;) {
            {
                std::lock_guard<std::mutex> g(trava);
                if (parar)
                    break;
                if (pedido != vigente) {
                    // Mode and count change under one lock hold, so whoever wakes from feito after
                    // a refusal already sees abertas at 0.
                    aplicar(pedido);
                    feito.notify_all();
                }
                abertas = int(pares.size());
            }
            std::vector<pollfd> fds{{acordar[0], POLLIN, 0}};
            const bool encaminha = vigente == Modo::Encaminhar;
            if (encaminha && ouvinte >= 0)
                fds.push_back({ouvinte, POLLIN, 0});
            // Index of the first pair socket: 2 when the listener is polled, otherwise 1. Pair i
            // then sits at base + 2*i (client) and base + 2*i + 1 (server).
            const size_t base = fds.size();
            if (encaminha)
                for (const Par& p : pares) {
                    fds.push_back({p.cliente, POLLIN, 0});
                    fds.push_back({p.servidor, POLLIN, 0});
                }
            // The first delayed bytes due wake the loop (ppoll: below the millisecond).
            std::optional<Relogio::time_point> prazo;
            // Looking at the front of each queue is enough, since a queue is delivered strictly
            // from its front.
            for (const Par& p : pares)
                if (!p.aCaminho.empty() && (!prazo || p.aCaminho.front().quando < *prazo))
                    prazo = p.aCaminho.front().quando;
            timespec ts{};
            if (prazo) {
                // An overdue deadline would give a negative time, which ppoll rejects, hence the
                // floor of 0. For example, 1500000000 ns becomes 1 s and 500000000 ns.
                const auto ns = std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::nanoseconds>(*prazo - Relogio::now()).count());
                ts.tv_sec = time_t(ns / 1000000000);
                ts.tv_nsec = long(ns % 1000000000);
            }
            // After a failure such as an interrupting signal, revents means nothing, so the turn
            // starts over.
            if (::ppoll(fds.data(), nfds_t(fds.size()), prazo ? &ts : nullptr, nullptr) < 0)
                continue;
            entregarVencidos();
            if (fds[0].revents) {
                char lixo[64];
                // The pipe is non-blocking, so the read fails once it is empty and the loop ends.
                // Several wake-ups collapse into one turn.
                while (::read(acordar[0], lixo, sizeof lixo) > 0) {
                }
            }
            if (!encaminha)
                continue;
            if (base == 2 && fds[1].revents & POLLIN) {
                const int c = ::accept4(ouvinte, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    const int s = conectar(host, destino);
                    if (s >= 0) {
                        // Each chunk goes as it came: no coalescing wait on either leg.
                        const int sim = 1;
                        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
                        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
                        // The new pair has no entry in fds yet; it is first polled on the next
                        // turn.
                        pares.push_back({c, s, {}});
                    } else {
                        resetar(c);
                    }
                }
            }
            std::vector<size_t> mortos;
            // The bound comes from fds and not from pares, which may just have grown: with 6
            // entries and base 2, pairs 0 and 1 are visited and a third waits.
            for (size_t i = 0; i < (fds.size() - base) / 2; ++i) {
                const int cliente = pares[i].cliente;
                const int servidor = pares[i].servidor;
                bool vivo = true;
                for (int lado = 0; lado < 2 && vivo; ++lado) {
                    const pollfd& f = fds[base + 2 * i + size_t(lado)];
                    // Hang-ups and errors are read too, so that recv returns 0 or less and the
                    // pair is retired instead of waking the poll again and again.
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const int de = lado == 0 ? cliente : servidor;
                    const int para = lado == 0 ? servidor : cliente;
                    const ssize_t n = ::recv(de, buf.data(), buf.size(), 0);
                    // Three client chunks, an answer and one more client chunk count as 2: the
                    // first chunk clears respondeu, and the answer sets it again.
                    if (n > 0 && lado == 0 && pares[i].respondeu)
                        ++idas;
                    if (n > 0)
                        pares[i].respondeu = lado == 1;
                    const long long atraso = atrasoUs.load();
                    // With the delay back at 0, bytes still join a queue that is not empty;
                    // written directly, they would overtake the earlier ones.
                    if (n > 0 && (atraso > 0 || !pares[i].aCaminho.empty())) {
                        pares[i].aCaminho.push_back(
                            {Relogio::now() + std::chrono::microseconds(atraso), para, {buf.data(), buf.data() + n}});
                        continue;
                    }
                    vivo = n > 0 && escreverTudo(para, buf.data(), n);
                }
                if (!vivo)
                    mortos.push_back(i);
            }
            // Going from the highest index down keeps the remaining indexes valid while elements
            // are erased.
            for (auto it = mortos.rbegin(); it != mortos.rend(); ++it) {
                ::close(pares[*it].cliente);
                ::close(pares[*it].servidor);
                pares.erase(pares.begin() + long(*it));
            }
        }
        fecharOuvinte();
        for (const Par& p : pares) {
            ::close(p.cliente);
            ::close(p.servidor);
        }
        pares.clear();
    }

    void entregarVencidos()
    {
        const auto agora = Relogio::now();
        for (Par& p : pares)
            while (!p.aCaminho.empty() && p.aCaminho.front().quando <= agora) {
                const Pendente& x = p.aCaminho.front();
                escreverTudo(x.para, x.bytes.data(), ssize_t(x.bytes.size()));
                p.aCaminho.pop_front();
            }
    }

    void pedir(Modo m)
    {
        // The lock is held from the request to the wait, so the worker's notification cannot slip
        // in between; wait releases it for the worker. Asking for the mode already in force
        // returns at once.
        std::unique_lock<std::mutex> g(trava);
        pedido = m;
        const char x = 1;
        [[maybe_unused]] const auto w = ::write(acordar[1], &x, 1);
        feito.wait(g, [&] { return vigente == pedido; });
    }
};

RetransmissorTcp::RetransmissorTcp(const QString& hostDestino, int portaDestino) : d(std::make_unique<Impl>())
{
    d->host = hostDestino;
    d->destino = portaDestino;
    d->ouvinte = EscutarNoLoopback(0, 16);
    if (d->ouvinte < 0)
        throw Exception(QStringLiteral("O retransmissor não conseguiu ouvir em 127.0.0.1."));
    // Kept for the relay's whole life, so that each later listener comes back on the port clients
    // already know.
    d->porta = PortaDaEscuta(d->ouvinte);
    if (::pipe2(d->acordar, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception(QStringLiteral("O retransmissor não criou seu canal de controle."));
    d->trabalho = std::thread([this] { d->laco(); });
}

RetransmissorTcp::~RetransmissorTcp()
{
    {
        std::lock_guard<std::mutex> g(d->trava);
        d->parar = true;
    }
    const char x = 1;
    [[maybe_unused]] const auto w = ::write(d->acordar[1], &x, 1);
    // The worker closes the listener and the pairs on its way out, and polls the pipe until then.
    d->trabalho.join();
    ::close(d->acordar[0]);
    ::close(d->acordar[1]);
}

int RetransmissorTcp::porta() const { return d->porta; }
void RetransmissorTcp::encaminhar() { d->pedir(Modo::Encaminhar); }
void RetransmissorTcp::silenciar() { d->pedir(Modo::Silencio); }
void RetransmissorTcp::recusar() { d->pedir(Modo::Recusa); }

void RetransmissorTcp::definirAtraso(std::chrono::microseconds cadaSentido)
{
    // A chunk's deadline is fixed when it is read, so those already queued keep their old delay.
    d->atrasoUs = cadaSentido.count();
    const char x = 1;
    [[maybe_unused]] const auto w = ::write(d->acordar[1], &x, 1);
}

long long RetransmissorTcp::idasEVoltas() const { return d->idas.load(); }

int RetransmissorTcp::conexoesAbertas() const
{
    std::lock_guard<std::mutex> g(d->trava);
    return d->abertas;
}

} // namespace kalvo::teste
