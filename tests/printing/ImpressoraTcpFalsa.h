#pragma once

// A network receipt printer on 127.0.0.1 for status tests: the loopback peer of the socket
// tests, with a thread that answers the requests of a script (DLE EOT n, GS I n...), after a
// delay when asked. A request with no script line gets no answer, as from a printer that is off.

#include "OuvinteTcp.h"

#include <QList>
#include <QString>

namespace kalvo::teste {

class ImpressoraTcpFalsa {
public:
    ImpressoraTcpFalsa() : fio_([this] { Responder(); }) {}

    ~ImpressoraTcpFalsa()
    {
        parar_ = true;
        fio_.join();
    }

    QString Porta() const { return QStringLiteral("TCP:127.0.0.1:%1").arg(ouvinte_.Porta()); }

    // Answers in order: the first line whose request arrived answers it, once.
    void Responder(const QByteArray& pedido, const QByteArray& resposta, int atrasoMs = 0)
    {
        std::lock_guard<std::mutex> l(m_);
        roteiro_ << Resposta{pedido, resposta, atrasoMs};
    }

    QByteArray Recebidos() { return ouvinte_.Recebidos(0, 0); }

    // What came so far, once it ends with fim or 2 s passed.
    QByteArray AguardarRecebidos(const QByteArray& fim)
    {
        for (int i = 0; i < 200 && !Recebidos().endsWith(fim); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Recebidos();
    }

private:
    struct Resposta {
        QByteArray pedido;
        QByteArray resposta;
        int atrasoMs = 0;
    };

    void Responder()
    {
        QByteArray pendente;
        qsizetype vistos = 0;
        while (!parar_) {
            const QByteArray recebidos = ouvinte_.Recebidos(vistos + 1, 20);
            pendente += recebidos.mid(vistos);
            vistos = recebidos.size();
            for (;;) {
                Resposta r;
                {
                    std::lock_guard<std::mutex> l(m_);
                    qsizetype i = 0;
                    while (i < roteiro_.size() && !pendente.contains(roteiro_[i].pedido))
                        ++i;
                    if (i == roteiro_.size())
                        break;
                    r = roteiro_.takeAt(i);
                }
                pendente.remove(0, pendente.indexOf(r.pedido) + r.pedido.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(r.atrasoMs));
                ouvinte_.Enviar(r.resposta);
            }
        }
    }

    OuvinteTcp ouvinte_;
    QList<Resposta> roteiro_;
    std::mutex m_;
    std::atomic<bool> parar_{false};
    std::thread fio_;
};

} // namespace kalvo::teste
