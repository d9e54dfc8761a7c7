#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo {

// Named kernel objects shared by the programs of one machine: an abstract-namespace UNIX
// datagram socket bound to the name. Holding the socket holds the object; the kernel drops it
// when the holder dies, so a killed program leaves nothing behind. A datagram sent to the name
// stands for setting an event.

// The object exists: a socket is bound to that name.
bool ObjetoNomeadoExiste(const QString& nome);
// Sets the event of that name; False when nobody holds it.
bool SinalizarObjetoNomeado(const QString& nome);

class TObjetoNomeado {
public:
    TObjetoNomeado() = default;
    ~TObjetoNomeado();
    TObjetoNomeado(const TObjetoNomeado&) = delete;
    TObjetoNomeado& operator=(const TObjetoNomeado&) = delete;

    // False when another holder has it or the socket cannot be made (Erro() says why).
    bool Criar(const QString& nome);
    void Fechar() noexcept;
    bool Criado() const noexcept { return fd_ >= 0; }
    // Waits up to prazoMs for a signal; True when one (or more) came, all consumed.
    bool EsperarSinal(int prazoMs);
    QString Erro() const { return erro_; }

private:
    int fd_ = -1;
    QString erro_;
};

} // namespace kalvo
