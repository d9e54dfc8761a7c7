/*
 * Opens and configures a serial port on top of CanalBloqueante. Abrir claims the terminal, sets
 * raw mode and passes the descriptor to Assumir, after which the inherited sends and receives work
 * on it; Configurar then sets speed, framing and flow control. The watcher hears of opening,
 * configuring and closing on the calling thread. ProcurarPortasSeriais stands apart: it probes
 * names by opening and closing each one.
 */
#include "platform/os/PortaSerial.h"

#include "platform/os/ErroDeCanal.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kalvo::os {

namespace {
struct Velocidade {
    int bps;
    speed_t codigo;
};

// The speeds termios knows; the others cannot be set through it.
const Velocidade velocidades[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

struct Paridade {
    char letra;
    tcflag_t bits;
};

// CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0 (space).
const Paridade paridades[] = {
    {'N', 0},
    {'O', PARENB | PARODD},
    {'E', PARENB},
    {'M', PARENB | CMSPAR | PARODD},
    {'S', PARENB | CMSPAR},
};

// Indexed by the number of data bits minus 5: 8 bits take entry 3, CS8.
const tcflag_t bitsDeDadosTermios[] = {CS5, CS6, CS7, CS8};

// The device answers that it has no such line.
bool SemLinhasDeModem(int erro)
{
    return erro == ENOTTY || erro == EINVAL;
}

// Opens a terminal device without becoming its controlling terminal; -1 with errno on failure,
// ENOTTY when it is something else.
int AbrirTerminal(const QByteArray& caminho)
{
    // O_NONBLOCK keeps open from waiting for a carrier, and CanalBloqueante relies on it for its
    // own time-outs.
    const int fd = ::open(caminho.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        // close may overwrite errno, which the caller reads.
        const int erro = errno;
        ::close(fd);
        errno = erro;
        return -1;
    }
    return fd;
}
} // namespace

// Called from the noexcept Fechar, where an exception that escaped would end the program.
void PortaSerial::Avisar(TMotivoStatusSerial motivo, const QString& valor) noexcept
{
    if (!status_)
        return;
    try {
        status_(*this, motivo, valor);
    } catch (...) {
        // a watcher must not break the port
    }
}

void PortaSerial::Abrir(const QString& caminho)
{
    // Gives up the port held so far even if the new one then fails to open; it also releases our
    // own exclusive claim, which could refuse a reopening of the same path.
    Fechar();
    const int fd = AbrirTerminal(QFile::encodeName(caminho));
    if (fd < 0) {
        const int erro = errno;
        throw ErroDeCanal(erro, QStringLiteral("Erro ao abrir a porta %1: %2").arg(caminho, MotivoDoErroDeDispositivo(erro)));
    }
    ::ioctl(fd, TIOCEXCL); // later opens by others get EBUSY until Fechar
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    // CLOCAL ignores the carrier line, so a cable without it does not hang up the port; CREAD
    // turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    // With both at 0 a read returns at once with what is there; waiting is left to poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    Assumir(fd, caminho);
    // After Assumir, so the watcher finds the port open and may already configure it.
    Avisar(msAberta, caminho);
}

void PortaSerial::Fechar() noexcept
{
    // Taken first, because the base Fechar resets the descriptor.
    const bool estava = Aberto();
    if (estava)
        ::ioctl(Descritor(), TIOCNXCL); // a pseudo-terminal outlives this descriptor
    CanalBloqueante::Fechar();
    // The watcher sees the port already closed; the name outlives the descriptor.
    if (estava)
        Avisar(msFechada, Nome());
}

void PortaSerial::Configurar(int bitsPorSegundo, int bitsDeDados, char paridade, int stop, bool softFlow, bool hardFlow)
{
    ExigirAberto();
    const Velocidade* v = nullptr;
    for (const auto& c : velocidades)
        if (c.bps == bitsPorSegundo)
            v = &c;
    if (!v)
        throw ErroDeCanal(EINVAL, QStringLiteral("Velocidade de %1 bps não suportada pela porta %2").arg(bitsPorSegundo).arg(Nome()));
    // Also guards the index into bitsDeDadosTermios. Both checks come before the port is touched,
    // so a refused speed or size leaves the old settings.
    if (bitsDeDados < 5 || bitsDeDados > 8)
        throw ErroDeCanal(EINVAL, QStringLiteral("%1 bits de dados não suportados pela porta %2").arg(bitsDeDados).arg(Nome()));

    termios t{};
    if (::tcgetattr(Descritor(), &t) != 0)
        Falhar(errno, QStringLiteral("Erro ao configurar a porta"));
    ::cfmakeraw(&t);
    // Old bits must go before new ones are added: CS7 ORed onto CS8 would still be CS8.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | bitsDeDadosTermios[bitsDeDados - 5];
    // A letter outside the table adds no bits, the same as 'N'.
    for (const auto& p : paridades)
        if (p.letra == paridade)
            t.c_cflag |= p.bits;
    if (stop != 0)
        t.c_cflag |= CSTOPB; // with 5 data bits the UART makes it one and a half
    if (hardFlow)
        t.c_cflag |= CRTSCTS;
    // cfmakeraw clears only IXON of these three.
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // The driver then consumes the XON and XOFF characters it receives, so they do not reach the
    // reader as data.
    if (softFlow)
        t.c_iflag |= IXON | IXOFF;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, v->codigo);
    ::cfsetospeed(&t, v->codigo);
    if (::tcsetattr(Descritor(), TCSANOW, &t) != 0)
        Falhar(errno, QStringLiteral("Erro ao configurar a porta"));
    // 9600 bps, 8 bits, 'N' and stop 0 give "9600,N,8,0": the last field is the stop code, not a
    // count of bits.
    Avisar(msConfigurada, QStringLiteral("%1,%2,%3,%4").arg(bitsPorSegundo).arg(QLatin1Char(paridade)).arg(bitsDeDados).arg(stop));
}

void PortaSerial::DefinirLinha(int linha, bool ligado)
{
    ExigirAberto();
    // These requests set or clear only the given bits, so changing RTS leaves DTR alone.
    if (::ioctl(Descritor(), ligado ? TIOCMBIS : TIOCMBIC, &linha) != 0 && !SemLinhasDeModem(errno))
        Falhar(errno, QStringLiteral("Erro ao mudar as linhas da porta"));
}

bool PortaSerial::LerLinha(int linha)
{
    ExigirAberto();
    int estado = 0;
    if (::ioctl(Descritor(), TIOCMGET, &estado) != 0) {
        if (SemLinhasDeModem(errno))
            return false;
        Falhar(errno, QStringLiteral("Erro ao ler as linhas da porta"));
    }
    return (estado & linha) != 0;
}

void PortaSerial::DefinirRTS(bool ligado)
{
    DefinirLinha(TIOCM_RTS, ligado);
}

void PortaSerial::DefinirDTR(bool ligado)
{
    DefinirLinha(TIOCM_DTR, ligado);
}

bool PortaSerial::CTS()
{
    return LerLinha(TIOCM_CTS);
}

bool PortaSerial::DSR()
{
    return LerLinha(TIOCM_DSR);
}

void PortaSerial::Purgar()
{
    if (Aberto())
        ::tcflush(Descritor(), TCIOFLUSH);
    // The base version is named to skip the override below, which would flush the input queue a
    // second time.
    CanalBloqueante::DescartarEntrada();
}

void PortaSerial::DescartarEntrada()
{
    // The system queue goes first; the base then drops late arrivals and the buffer.
    if (Aberto())
        ::tcflush(Descritor(), TCIFLUSH);
    CanalBloqueante::DescartarEntrada();
}

QStringList ProcurarPortasSeriais(const QString& pasta, const QStringList& familias, int ultima)
{
    QStringList achadas;
    for (const QString& familia : familias)
        for (int n = 0; n < ultima; ++n) {
            // With ultima = 4, "ttyS" is tried as ttyS0 to ttyS3.
            const QString caminho = pasta + u'/' + familia + QString::number(n);
            const int fd = AbrirTerminal(QFile::encodeName(caminho));
            if (fd < 0)
                continue; // missing, in use, no hardware behind it, or no terminal at all
            ::close(fd);
            achadas << caminho;
        }
    return achadas;
}

} // namespace kalvo::os
