#pragma once

// A checkout scale on the master side of a pseudo-terminal: every ENQ gets the frame set
// (none while it is empty), as a scale that has nothing to say stays silent.

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace kalvo::teste {

class BalancaFalsa {
public:
    explicit BalancaFalsa(int mestre) : mestre_(mestre), fio_([this] { Rodar(); }) {}
    ~BalancaFalsa()
    {
        parar_ = true;
        fio_.join();
    }
    BalancaFalsa(const BalancaFalsa&) = delete;
    BalancaFalsa& operator=(const BalancaFalsa&) = delete;

    void Responder(const QByteArray& quadro)
    {
        std::lock_guard<std::mutex> trava(m_);
        quadro_ = quadro;
    }
    // STX, the five characters, ETX.
    void ResponderPeso(const QByteArray& cinco) { Responder('\x02' + cinco + '\x03'); }
    int Perguntas() const { return perguntas_; }

private:
    void Rodar()
    {
        while (!parar_) {
            pollfd p{mestre_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
                continue;
            char b[64];
            const ssize_t n = ::read(mestre_, b, sizeof b);
            for (ssize_t i = 0; i < n; ++i)
                if (b[i] == '\x05') {
                    ++perguntas_;
                    QByteArray quadro;
                    {
                        std::lock_guard<std::mutex> trava(m_);
                        quadro = quadro_;
                    }
                    if (!quadro.isEmpty() && ::write(mestre_, quadro.constData(), size_t(quadro.size())) < 0)
                        return;
                }
        }
    }

    int mestre_;
    std::mutex m_;
    QByteArray quadro_;
    std::atomic<int> perguntas_{0};
    std::atomic<bool> parar_{false};
    std::thread fio_;
};

} // namespace kalvo::teste
