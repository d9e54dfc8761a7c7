#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo::os {

// A byte channel over a non-blocking descriptor (a serial port or a socket) that the caller
// uses as a blocking one: every wait has a time-out, so nothing waits forever. Bytes read
// past what a call asked for stay in an input buffer for the next read. Failures throw
// ErroDeCanal; a read that times out keeps what arrived in the buffer. One thread at a time.
class CanalBloqueante {
public:
    CanalBloqueante() = default;
    virtual ~CanalBloqueante();
    CanalBloqueante(const CanalBloqueante&) = delete;
    CanalBloqueante& operator=(const CanalBloqueante&) = delete;

    bool Aberto() const noexcept { return fd_ >= 0; }
    // The device or peer in messages ("/dev/ttyS0", "192.168.0.20:9100").
    const QString& Nome() const noexcept { return nome_; }
    // Close errors are of no use to anyone; the input buffer goes with the descriptor.
    virtual void Fechar() noexcept;

    // How long a send waits for the other side to take more bytes before it gives up.
    int TempoLimiteEnvio() const noexcept { return tempoEnvio_; }
    void DefinirTempoLimiteEnvio(int ms) noexcept { tempoEnvio_ = ms; }
    // Bytes per second at most, 0 for no limit.
    int LimiteDeBanda() const noexcept { return limiteBanda_; }
    void DefinirLimiteDeBanda(int bytesPorSegundo) noexcept { limiteBanda_ = bytesPorSegundo; }

    // What the other side took within the send time-out (0 when it took nothing).
    qsizetype EnviarBuffer(const QByteArray& bytes);
    // Every byte, or ErroDeCanal (time-out when the other side stops taking them).
    void EnviarTudo(const QByteArray& bytes);
    void EnviarByte(quint8 byte);

    // Exactly that many bytes within ms.
    QByteArray ReceberQuantidade(int quantidade, int ms);
    // The bytes before the terminator, which is consumed, within ms.
    QByteArray ReceberAte(const QByteArray& terminador, int ms);
    // What is waiting, or the first bytes that arrive within ms.
    QByteArray ReceberPacote(int ms);
    quint8 ReceberByte(int ms);
    // A count above 0 reads that many, else a non-empty terminator reads up to it, else a packet.
    QByteArray Receber(int quantidade, const QByteArray& terminador, int ms);
    // Bytes that a read would get at once.
    int BytesEsperando();
    // Drops pending input: the buffer and what the system holds.
    virtual void DescartarEntrada();

protected:
    // Takes a non-blocking descriptor; the old one is closed.
    void Assumir(int fd, const QString& nome) noexcept;
    int Descritor() const noexcept { return fd_; }
    // write(2) by default; sockets send without SIGPIPE.
    virtual long Escrever(const char* dados, long tamanho);
    [[noreturn]] void Falhar(int erro, const QString& acao) const;
    // EBADF unless open.
    void ExigirAberto() const;

private:
    // Reads what is waiting into the buffer, up to a limit; false when nothing was waiting.
    bool LerDisponivel();
    // Waits for the descriptor; false when the time passed first.
    bool Esperar(short eventos, int ms) const;
    // Waits up to ms for input and adds it to the buffer; false on time-out.
    bool Encher(int ms);
    [[noreturn]] void TempoEsgotado() const;
    void RespeitarBanda(qsizetype enviados) const;

    int fd_ = -1;
    QString nome_;
    QByteArray entrada_;
    int tempoEnvio_ = 3000;
    int limiteBanda_ = 0;
};

} // namespace kalvo::os
