/*
 * Exercises PortaSerial over a pseudo-terminal, whose master end plays the device while the port
 * opens the other end by its path. The tests read the terminal settings back from the system, pass
 * bytes both ways, and check which paths and settings are refused and with which errno. The search
 * for ports runs on a temporary directory filled with links, so the machine's real ports play no
 * part.
 */
#include "CodigoDoErro.h"
#include "ParPty.h"
#include "platform/os/ErroDeCanal.h"
#include "platform/os/PortaSerial.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <termios.h>
#include <unistd.h>

using namespace kalvo::os;

using kalvo::teste::CodigoDoErro;
using kalvo::teste::ParPty;

TEST(PortaSerial, ConfiguraEPassaOsBytesSemMudar)
{
    ParPty pty;
    ASSERT_FALSE(pty.caminho.isEmpty());
    PortaSerial p;
    QStringList status;
    // Each notice is stored as the number of its reason followed by its text, which lets the end
    // of the test compare content and order at once.
    p.DefinirOnStatus([&](PortaSerial&, TMotivoStatusSerial m, const QString& v) { status << QString::number(m) + v; });
    p.Abrir(pty.caminho);
    p.Configurar(19200, 8, 'E', 2, false, true);

    termios t{};
    // Settings belong to the terminal and not to one descriptor, so the pair's own descriptor
    // shows what the port configured.
    ASSERT_EQ(::tcgetattr(pty.escravo, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8)); // a pseudo-terminal keeps no parity or other sizes
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO)); // raw: no line editing, no echo

    // The length is given because the data contains a NUL. Line ending translation or software
    // flow control would change or swallow some of these bytes.
    const QByteArray bytes("\x1b@\r\n\x00\xff\x11\x13", 8); // XON/XOFF bytes too
    EXPECT_EQ(p.EnviarBuffer(bytes), bytes.size());
    EXPECT_EQ(pty.Ler(bytes.size()), bytes);

    ASSERT_EQ(::write(pty.mestre, "OK\r", 3), 3);
    EXPECT_EQ(p.ReceberAte("\r", 1000), "OK");
    // ReceberAte took the terminator out of the input without returning it, so nothing is left to
    // read here.
    EXPECT_EQ(CodigoDoErro([&] { p.ReceberByte(50); }), ETIMEDOUT);

    // a pseudo-terminal has no modem lines: writes do nothing, reads are low
    EXPECT_NO_THROW(p.DefinirRTS(true));
    EXPECT_NO_THROW(p.DefinirDTR(true));
    EXPECT_FALSE(p.CTS());
    EXPECT_FALSE(p.DSR());

    p.Fechar();
    EXPECT_EQ(status, (QStringList{QString::number(msAberta) + pty.caminho, QString::number(msConfigurada) + "19200,E,8,2",
                                   QString::number(msFechada) + pty.caminho}));
}

TEST(PortaSerial, ReabreDepoisDeFechar)
{
    ParPty pty;
    PortaSerial p;
    p.Abrir(pty.caminho);
    p.Fechar();
    EXPECT_NO_THROW(p.Abrir(pty.caminho)); // the exclusive hold ends with Fechar
}

TEST(PortaSerial, VelocidadeQueOTermiosNaoConhece)
{
    ParPty pty;
    PortaSerial p;
    p.Abrir(pty.caminho);
    // termios has no constant for 14400, and its character sizes stop at 8 bits. Both are refused
    // instead of rounded to a near value.
    EXPECT_EQ(CodigoDoErro([&] { p.Configurar(14400, 8, 'N', 0, false, false); }), EINVAL);
    EXPECT_EQ(CodigoDoErro([&] { p.Configurar(9600, 9, 'N', 0, false, false); }), EINVAL);
}

TEST(PortaSerial, AberturasRecusadas)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + "/comum";
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("conteudo");
    f.close();

    PortaSerial p;
    try {
        p.Abrir(pasta.path() + "/ttyS99");
        ADD_FAILURE();
    } catch (const ErroDeCanal& e) {
        EXPECT_TRUE(e.naoEncontrado());
        EXPECT_TRUE(e.mensagem().contains("ttyS99"));
    }
    // A plain file opens but is not a terminal; the port must let go of it and stay closed.
    EXPECT_EQ(CodigoDoErro([&] { p.Abrir(arquivo); }), ENOTTY);
    EXPECT_FALSE(p.Aberto());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "conteudo"); // opening it did not touch it
}

TEST(PortaSerial, ProcuraSoOQueAbreComoPortaSerial)
{
    ParPty pty;
    QTemporaryDir pasta;
    // Both names found lead to the same terminal. Since an open port is held exclusively, the
    // search has to close one before it tries the next.
    ASSERT_TRUE(QFile::link(pty.caminho, pasta.path() + "/ttyS0"));
    QFile comum(pasta.path() + "/ttyS2"); // a plain file is no port
    ASSERT_TRUE(comum.open(QIODevice::WriteOnly));
    comum.close();
    ASSERT_TRUE(QFile::link(pty.caminho, pasta.path() + "/ttyUSB1"));
    ASSERT_TRUE(QFile::link(pty.caminho, pasta.path() + "/ttyUSB4")); // beyond the last asked

    // The limit of 4 asks for numbers 0 to 3, which leaves out ttyUSB4. Results follow the order
    // of the prefixes, and a prefix with no port adds nothing.
    EXPECT_EQ(ProcurarPortasSeriais(pasta.path(), {"ttyS", "ttyUSB", "ttyACM"}, 4),
              (QStringList{pasta.path() + "/ttyS0", pasta.path() + "/ttyUSB1"}));
}
