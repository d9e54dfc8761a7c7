/*
 * Gives a non-blocking descriptor timed, blocking-style sends and receives. Sends loop over
 * Escrever and poll for room when nothing fits; receives are served from entrada_, which Encher
 * refills by polling for input and then calling LerDisponivel. The timed loops build one Prazo and
 * pass down only what is left of it, so retries do not stretch the limit. A derived class hands
 * over the descriptor through Assumir; until then ExigirAberto stops the calls with EBADF.
 */
#include "platform/os/CanalBloqueante.h"

#include "platform/os/ErroDeCanal.h"
#include "platform/os/Prazo.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace kalvo::os {

namespace {
// Checked before each read, so a peer that never pauses cannot hold LerDisponivel; the last
// 4096-byte block can pass it by at most 4095 bytes.
constexpr long maximoPorLeitura = 64 * 1024;
} // namespace

CanalBloqueante::~CanalBloqueante()
{
    // Virtual dispatch ends at this class during destruction: this runs the base Fechar even for a
    // derived object.
    Fechar();
}

void CanalBloqueante::Fechar() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    // Back to -1, or a second Fechar could close a number the system has since given to another
    // file.
    fd_ = -1;
    entrada_.clear();
}

void CanalBloqueante::Assumir(int fd, const QString& nome) noexcept
{
    // Before the fields change: an override may still need the old descriptor and name.
    Fechar();
    fd_ = fd;
    nome_ = nome;
}

long CanalBloqueante::Escrever(const char* dados, long tamanho)
{
    return long(::write(fd_, dados, size_t(tamanho)));
}

void CanalBloqueante::Falhar(int erro, const QString& acao) const
{
    throw ErroDeCanal(erro, QStringLiteral("%1 %2: %3").arg(acao, nome_, MotivoDoErroDeDispositivo(erro)));
}

void CanalBloqueante::ExigirAberto() const
{
    if (fd_ < 0)
        throw ErroDeCanal(EBADF, QStringLiteral("A porta de comunicação não está aberta"));
}

void CanalBloqueante::TempoEsgotado() const
{
    throw ErroDeCanal(ETIMEDOUT, QStringLiteral("Tempo esgotado aguardando dados de %1").arg(nome_));
}

bool CanalBloqueante::Esperar(short eventos, int ms) const
{
    // Fixed outside the loop, so a signal that interrupts poll costs only the time already spent.
    const Prazo limite(ms);
    for (;;) {
        pollfd p{fd_, eventos, 0};
        const int r = ::poll(&p, 1, limite.Restante());
        if (r > 0)
            return true; // also on an error or hang-up: the next call reports it
        if (r == 0)
            return false;
        if (errno != EINTR)
            Falhar(errno, QStringLiteral("Erro aguardando"));
    }
}

bool CanalBloqueante::LerDisponivel()
{
    char bloco[4096];
    long lidos = 0;
    while (lidos < maximoPorLeitura) {
        const ssize_t n = ::read(fd_, bloco, sizeof bloco);
        if (n > 0) {
            entrada_.append(bloco, qsizetype(n));
            lidos += n;
            continue;
        }
        // End of input. Bytes taken earlier in this call are delivered first; with none, it
        // becomes ECONNRESET.
        if (n == 0) {
            if (lidos > 0)
                break; // the end is reported by the next read
            Falhar(ECONNRESET, QStringLiteral("Conexão encerrada com"));
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        Falhar(errno, QStringLiteral("Erro ao ler dados de"));
    }
    return lidos > 0;
}

bool CanalBloqueante::Encher(int ms)
{
    const Prazo limite(ms);
    // Readiness may yield no bytes, so it waits again with the time left. The body runs once even
    // for ms = 0, which makes that a plain check.
    do {
        if (!Esperar(POLLIN, limite.Restante()))
            return false;
        if (LerDisponivel())
            return true;
    } while (limite.Restante() > 0);
    return false;
}

void CanalBloqueante::RespeitarBanda(qsizetype enviados) const
{
    // Sleeps after the send, on top of the send time-out: 960 bytes at a limit of 9600 pause for
    // 100 ms. The division drops fractions, so 5 bytes do not pause.
    if (limiteBanda_ > 0 && enviados > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(enviados * 1000 / limiteBanda_));
}

qsizetype CanalBloqueante::EnviarBuffer(const QByteArray& bytes)
{
    ExigirAberto();
    const Prazo limite(tempoEnvio_);
    qsizetype enviados = 0;
    while (enviados < bytes.size()) {
        const long n = Escrever(bytes.constData() + enviados, long(bytes.size() - enviados));
        if (n > 0) {
            enviados += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 is treated like a full queue, not as an error.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            Falhar(errno, QStringLiteral("Erro ao enviar dados para"));
        // Full: what went out so far is the answer; with nothing out, wait for room.
        if (enviados > 0 || limite.Vencido() || !Esperar(POLLOUT, limite.Restante()))
            break;
    }
    RespeitarBanda(enviados);
    return enviados;
}

void CanalBloqueante::EnviarTudo(const QByteArray& bytes)
{
    qsizetype enviados = 0;
    while (enviados < bytes.size()) {
        // Each round starts a new send time-out, so the limit is on time without progress, not on
        // the whole transfer.
        const qsizetype n = EnviarBuffer(bytes.mid(enviados));
        // The slice is never empty and errors throw, so 0 can only mean that the time passed.
        if (n == 0)
            throw ErroDeCanal(ETIMEDOUT, QStringLiteral("Tempo esgotado enviando dados para %1").arg(nome_));
        enviados += n;
    }
}

void CanalBloqueante::EnviarByte(quint8 byte)
{
    EnviarTudo(QByteArray(1, char(byte)));
}

QByteArray CanalBloqueante::ReceberQuantidade(int quantidade, int ms)
{
    ExigirAberto();
    if (quantidade <= 0)
        return {};
    const Prazo limite(ms);
    // Bytes leave the buffer only after the loop; what is already buffered is served even with ms
    // = 0.
    while (entrada_.size() < quantidade)
        if (!Encher(limite.Restante()))
            TempoEsgotado();
    const QByteArray r = entrada_.left(quantidade);
    entrada_.remove(0, quantidade);
    return r;
}

QByteArray CanalBloqueante::ReceberAte(const QByteArray& terminador, int ms)
{
    if (terminador.isEmpty())
        return ReceberPacote(ms);
    ExigirAberto();
    const Prazo limite(ms);
    qsizetype inicio = 0;
    for (;;) {
        // With "\r\n" and "OK\r" buffered nothing is found, and the next search starts at 3 - 2 +
        // 1 = 2, on the "\r". Once "\n" arrives, "OK" is returned and 4 bytes are removed.
        const qsizetype achou = entrada_.indexOf(terminador, inicio);
        if (achou >= 0) {
            const QByteArray r = entrada_.left(achou);
            entrada_.remove(0, achou + terminador.size());
            return r;
        }
        // a terminator may straddle two reads
        inicio = qMax<qsizetype>(0, entrada_.size() - terminador.size() + 1);
        if (!Encher(limite.Restante()))
            TempoEsgotado();
    }
}

QByteArray CanalBloqueante::ReceberPacote(int ms)
{
    ExigirAberto();
    if (entrada_.isEmpty() && !Encher(ms))
        TempoEsgotado();
    QByteArray r;
    r.swap(entrada_);
    return r;
}

quint8 CanalBloqueante::ReceberByte(int ms)
{
    // Index 0 exists: ReceberQuantidade returns exactly one byte or throws.
    return quint8(ReceberQuantidade(1, ms).at(0));
}

QByteArray CanalBloqueante::Receber(int quantidade, const QByteArray& terminador, int ms)
{
    if (quantidade >= 1)
        return ReceberQuantidade(quantidade, ms);
    return terminador.isEmpty() ? ReceberPacote(ms) : ReceberAte(terminador, ms);
}

int CanalBloqueante::BytesEsperando()
{
    int noSistema = 0;
    // A closed channel or a refused query counts as nothing in the system; only the buffer is
    // reported.
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &noSistema) != 0)
        noSistema = 0;
    return int(entrada_.size()) + noSistema;
}

void CanalBloqueante::DescartarEntrada()
{
    entrada_.clear();
    if (fd_ < 0)
        return;
    try {
        // Emptied each round, so the buffer does not grow with the amount discarded.
        while (LerDisponivel())
            entrada_.clear();
    } catch (const ErroDeCanal&) {
        // a peer that hung up has nothing left to discard
    }
    // A throw in LerDisponivel can come after it appended some blocks; this drops them.
    entrada_.clear();
}

} // namespace kalvo::os
