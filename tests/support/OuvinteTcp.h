/*
 * A background thread serves one socket at a time, the listener while there is no client and
 * otherwise the client, and hands its results to the test through m_ and cv_. The constructor
 * opens the port before it starts the thread. cliente_ and recebidos_ are touched only with m_
 * held, and -1 in cliente_ means that nobody is connected.
 */
#pragma once

// A peer on 127.0.0.1 for socket and network-printer tests: accepts one client at a time,
// records what it sends and answers what the test gives it. With lendo = false it accepts but
// never reads, as a printer that stopped taking bytes.

#include "EscutaLoopback.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kalvo::teste {

class OuvinteTcp {
public:
    explicit OuvinteTcp(bool lendo = true) : lendo_(lendo)
    {
        escuta_ = EscutarNoLoopback(0, 4);
        porta_ = PortaDaEscuta(escuta_);
        fio_ = std::thread([this] { Rodar(); });
    }

    ~OuvinteTcp()
    {
        // Rodar() checks the flag about every 20 ms, so the join is short. The listener is closed
        // after the join because the thread may still be polling it.
        parar_ = true;
        fio_.join();
        FecharCliente();
        ::close(escuta_);
    }

    int Porta() const { return porta_; }

    // Everything received so far, once at least n bytes came or ms passed.
    QByteArray Recebidos(qsizetype n, int ms = 2000)
    {
        std::unique_lock<std::mutex> l(m_);
        // Nothing is consumed: after 10 bytes, a call with n = 15 waits for five more and returns
        // all 15.
        cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return recebidos_.size() >= n; });
        return recebidos_;
    }

    bool AguardarCliente(int ms = 2000)
    {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return cliente_ >= 0; });
    }

    void Enviar(const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> l(m_);
        if (cliente_ >= 0)
            ::send(cliente_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    void FecharCliente()
    {
        std::lock_guard<std::mutex> l(m_);
        if (cliente_ >= 0)
            ::close(cliente_);
        cliente_ = -1;
    }

private:
    void Rodar()
    {
        while (!parar_) {
            int cliente;
            {
                std::lock_guard<std::mutex> l(m_);
                cliente = cliente_;
            }
            pollfd p{cliente >= 0 ? cliente : escuta_, POLLIN, 0};
            // Unread bytes would make poll() return at once and spin, so this mode sleeps instead.
            if (cliente >= 0 && !lendo_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (cliente < 0) {
                // A failed accept4() stores -1, which means no client, and the next turn polls the
                // listener again.
                const int novo = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
                std::lock_guard<std::mutex> l(m_);
                cliente_ = novo;
                cv_.notify_all();
                continue;
            }
            char bloco[4096];
            const ssize_t n = ::recv(cliente, bloco, sizeof bloco, MSG_DONTWAIT);
            std::lock_guard<std::mutex> l(m_);
            // Zero bytes means the peer closed. The comparison skips the close when
            // FecharCliente() already did it.
            if (n > 0)
                recebidos_.append(bloco, qsizetype(n));
            else if (n == 0 && cliente_ == cliente) {
                ::close(cliente_);
                cliente_ = -1;
            }
            cv_.notify_all();
        }
    }

    const bool lendo_;
    int escuta_ = -1;
    int porta_ = 0;
    int cliente_ = -1;
    QByteArray recebidos_;
    std::atomic<bool> parar_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::thread fio_;
};

} // namespace kalvo::teste
