#pragma once

// A pseudo-terminal for serial-port tests: the port opens the slave's path and the test plays
// the device on the master, in raw mode.

#include <QByteArray>
#include <QString>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kalvo::teste {

struct ParPty {
    int mestre = -1;
    int escravo = -1; // kept open so that the slave outlives the port's closing
    QString caminho;

    ParPty()
    {
        char nome[128] = {};
        if (::openpty(&mestre, &escravo, nome, nullptr, nullptr) != 0)
            return;
        caminho = QString::fromLatin1(nome);
        termios t{};
        ::tcgetattr(mestre, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(mestre, TCSANOW, &t);
    }
    ~ParPty()
    {
        ::close(mestre);
        ::close(escravo);
    }
    ParPty(const ParPty&) = delete;
    ParPty& operator=(const ParPty&) = delete;

    // What the port sent, once n bytes came or about two seconds passed.
    QByteArray Ler(qsizetype n)
    {
        QByteArray r;
        for (int i = 0; i < 200 && r.size() < n; ++i) {
            char b[256];
            const ssize_t k = ::read(mestre, b, sizeof b);
            if (k > 0)
                r.append(b, qsizetype(k));
            else
                ::usleep(10000);
        }
        return r;
    }
};

} // namespace kalvo::teste
