#pragma once

#include "EscutaLoopback.h"

#include "base/Excecoes.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kalvo::teste {

// A relay that can hold the server's answers on the connections open now while the requests
// still go through: the server does the work, the client never hears of it. Or hold the
// requests instead, even past the client's going away, and hand them over later: the server
// then does the work while the client, on a new connection, already asks how it ended.
class RetornoRetido {
public:
    RetornoRetido(int portaDestino) : destino_(portaDestino)
    {
        ouvinte_ = EscutarNoLoopback();
        if (ouvinte_ < 0)
            throw Exception(QStringLiteral("o retransmissor do teste nao ouviu"));
        porta_ = PortaDaEscuta(ouvinte_);
        trabalho_ = std::thread([this] { laco(); });
    }
    ~RetornoRetido()
    {
        parar_ = true;
        trabalho_.join();
        ::close(ouvinte_);
        for (const Par& p : pares_) {
            if (p.cliente >= 0)
                ::close(p.cliente);
            ::close(p.servidor);
        }
    }
    int porta() const { return porta_; }
    // The answers of the connections open now stay held; new connections flow both ways.
    void reter() { pedir(reter_); }
    // The requests of the connections open now stay held; new connections flow both ways.
    void reterPedidos() { pedir(reterPedidos_); }
    // The held requests go to the server; the server's side stays open after a client that left.
    void soltarPedidos() { pedir(soltarPedidos_); }

private:
    // Returns once the relay took the order: what the client sends next meets it.
    void pedir(std::atomic<bool>& ordem)
    {
        ordem = true;
        while (ordem && !parar_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    struct Par {
        int cliente;
        int servidor;
        bool retido;
        bool pedidosRetidos = false;
        std::vector<char> pedidos; // held on their way to the server
    };
    void laco()
    {
        std::vector<char> buf(65536);
        while (!parar_) {
            if (reter_.exchange(false))
                for (Par& p : pares_)
                    p.retido = true;
            if (reterPedidos_.exchange(false))
                for (Par& p : pares_)
                    p.pedidosRetidos = true;
            if (soltarPedidos_.exchange(false))
                for (Par& p : pares_)
                    if (p.pedidosRetidos) {
                        p.pedidosRetidos = false;
                        if (!p.pedidos.empty())
                            ::send(p.servidor, p.pedidos.data(), p.pedidos.size(), MSG_NOSIGNAL);
                        p.pedidos.clear();
                    }
            std::vector<pollfd> fds{{ouvinte_, POLLIN, 0}};
            for (const Par& p : pares_) {
                fds.push_back({p.cliente, POLLIN, 0}); // a negative descriptor (client gone) is skipped
                fds.push_back({p.servidor, short(p.retido ? 0 : POLLIN), 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(ouvinte_, nullptr, nullptr, SOCK_CLOEXEC);
                const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(quint16(destino_));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (c >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    pares_.push_back({c, s, false, false, {}});
                else {
                    ::close(c);
                    ::close(s);
                }
            }
            std::vector<size_t> mortos;
            for (size_t i = 0; i < (fds.size() - 1) / 2; ++i) {
                bool vivo = true;
                for (int lado = 0; lado < 2 && vivo; ++lado) {
                    const pollfd& f = fds[1 + 2 * i + size_t(lado)];
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    Par& p = pares_[i];
                    const int de = lado == 0 ? p.cliente : p.servidor;
                    const int para = lado == 0 ? p.servidor : p.cliente;
                    const ssize_t n = ::recv(de, buf.data(), buf.size(), 0);
                    if (lado == 0 && p.pedidosRetidos) {
                        if (n > 0) {
                            p.pedidos.insert(p.pedidos.end(), buf.data(), buf.data() + n);
                        } else {
                            // The client left: its held requests still reach the server later.
                            ::close(p.cliente);
                            p.cliente = -1;
                        }
                        continue;
                    }
                    if (lado == 1 && p.cliente < 0) {
                        vivo = n > 0; // answers to a client that left go nowhere
                        continue;
                    }
                    vivo = n > 0 && ::send(para, buf.data(), size_t(n), MSG_NOSIGNAL) == n;
                }
                if (!vivo)
                    mortos.push_back(i);
            }
            for (auto it = mortos.rbegin(); it != mortos.rend(); ++it) {
                if (pares_[*it].cliente >= 0)
                    ::close(pares_[*it].cliente);
                ::close(pares_[*it].servidor);
                pares_.erase(pares_.begin() + long(*it));
            }
        }
    }

    int destino_;
    int ouvinte_ = -1;
    int porta_ = 0;
    std::vector<Par> pares_;
    std::atomic<bool> reter_{false};
    std::atomic<bool> reterPedidos_{false};
    std::atomic<bool> soltarPedidos_{false};
    std::atomic<bool> parar_{false};
    std::thread trabalho_;
};

} // namespace kalvo::teste
