/*
 * Checks the serial side of TKvDevice: the settings text, the mapping of old port names to Linux
 * paths, and the traffic over an open port. The settings cases need no port at all. The others map
 * a COM name to a pseudo-terminal, activate the device on that name, and then read or write at the
 * other end to see what passed. The log file serves as a second witness for steps that leave no
 * trace in the bytes, such as pauses and control lines.
 */
#include "ParPty.h"
#include "PastaDeDispositivo.h"
#include "base/Excecoes.h"
#include "platform/os/ErroDeCanal.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvMapaDePortas.h"

#include <QRegularExpression>

#include <termios.h>
#include <unistd.h>

using namespace kalvo;

using kalvo::teste::TextoDaFalha;
using kalvo::teste::ParPty;

TEST(KvDeviceSerial, TextoDeAjustesLidoDeVolta)
{
    struct Caso {
        const char* entrada;
        const char* lido;
    };
    // Reading back gives just the settings that were understood, in a normal form: hardflow
    // becomes HANDSHAKE=RTS/CTS, a space may replace the equals sign, and PARITY=X or BAUD=abc
    // leaves nothing. Writing HANDSHAKE=RTS/CTS itself also brings HARDFLOW into the text.
    const Caso casos[] = {
        {"baud=19200 parity=e stop=2 hardflow", "BAUD=19200 PARITY=E STOP=2 HANDSHAKE=RTS/CTS"},
        {"HANDSHAKE=RTS/CTS", "HANDSHAKE=RTS/CTS HARDFLOW"},
        {"PARITY=X STOP=3", ""},
        {"BAUD=abc", ""},
        {"BAUD 4800 DATA 7", "BAUD=4800 DATA=7"},
        {"stop=1,5 softflow", "STOP=1,5 HANDSHAKE=XON/XOFF"},
        {"handshake=dtr/dsr", "HANDSHAKE=DTR/DSR"},
        {"SENDBYTESCOUNT=10 SENDBYTESINTERVAL=50", "SENDBYTESCOUNT=10 SENDBYTESINTERVAL=50"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        TKvDevice dev;
        dev.SetParamsString(QString::fromLatin1(c.entrada));
        EXPECT_EQ(dev.ParamsString(), QString::fromLatin1(c.lido));
    }

    TKvDevice dev;
    dev.SetParamsString(QStringLiteral("baud=19200 parity=e stop=2 hardflow"));
    EXPECT_EQ(dev.Baud(), 19200);
    EXPECT_EQ(dev.Parity(), pEven);
    EXPECT_EQ(dev.Stop(), s2);
    EXPECT_EQ(dev.HandShake(), hsRTS_CTS);
    EXPECT_FALSE(dev.HardFlow()); // only a handshake write sets the flag
    // After the reset, DeviceToString(false) writes out the default values too, including the
    // empty handshake, where ParamsString leaves out what was not set.
    dev.SetDefaultValues();
    EXPECT_EQ(dev.DeviceToString(false),
              QStringLiteral("BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0"));
}

TEST(KvDeviceSerial, ValoresForaDaFaixaMantemOAnterior)
{
    const QString faixaBaud =
        QStringLiteral("Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
    TKvDevice dev;
    // A number outside the range raises the error, unlike BAUD=abc, which is dropped silently. In
    // both cases the earlier value remains.
    EXPECT_EQ(TextoDaFalha([&] { dev.SetParamsString(QStringLiteral("BAUD=10")); }), faixaBaud);
    EXPECT_EQ(dev.Baud(), 9600);
    dev.SetBaud(115200);
    EXPECT_EQ(TextoDaFalha([&] { dev.SetBaud(4000001); }), faixaBaud);
    EXPECT_EQ(dev.Baud(), 115200);
    EXPECT_EQ(TextoDaFalha([&] { dev.SetData(9); }),
              QStringLiteral("Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8"));
    EXPECT_EQ(dev.Data(), 8);
}

class PortaSerialDoDispositivo : public kalvo::teste::PastaDeDispositivo {};

TEST_F(PortaSerialDoDispositivo, NomesAntigosApontamParaDispositivosDoLinux)
{
    struct Caso {
        const char* porta;
        const char* caminho;
    };
    // Old names count from one and Linux devices from zero, so COM1 becomes ttyS0 and LPT2 becomes
    // lp1; COM0 has no counterpart and gives an empty path. The mapping wins over this rule: COM3
    // would otherwise be ttyS2.
    const Caso casos[] = {
        {"COM1", "/dev/ttyS0"},
        {"com12", "/dev/ttyS11"},
        {"LPT2", "/dev/lp1"},
        {"\\\\.\\COM10", "/dev/ttyS9"},
        {"COM0", ""},
        {"C:\\saida\\cupom.txt", "C:/saida/cupom.txt"},
        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"COM3", "/dev/ttyUSB0"}, // KvPortas.ini
    };
    // Stored in lower case and looked up as COM3, so the key is matched without regard to case.
    Mapear(QStringLiteral("com3"), QStringLiteral("/dev/ttyUSB0"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        EXPECT_EQ(CaminhoDaPorta(QString::fromLatin1(c.porta)), QString::fromLatin1(c.caminho));
    }
}

TEST_F(PortaSerialDoDispositivo, AjustesChegamAPortaEOsBytesAoOutroLado)
{
    ParPty pty;
    ASSERT_FALSE(pty.caminho.isEmpty());
    Mapear(QStringLiteral("COM3"), pty.caminho);
    TKvDevice dev;
    dev.SetArqLOG(ArquivoDeLog());
    dev.SetPorta(QStringLiteral("COM3"));
    dev.SetParamsString(QStringLiteral("baud=19200 parity=e stop=2 hardflow"));
    EXPECT_EQ(dev.ParamsString(), QStringLiteral("BAUD=19200 PARITY=E STOP=2 HANDSHAKE=RTS/CTS"));
    dev.Ativar();
    ASSERT_TRUE(dev.Ativo());

    // Terminal settings belong to the pseudo-terminal and not to one descriptor, so the slave end
    // shows what the device has configured. Linux clears the parity bit on pseudo-terminals, hence
    // just the speed and stop bits are read back.
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.escravo, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(MensagensDoLog().contains(QStringLiteral("  Serial.RTS")));

    const QByteArray bytes("\x1b@Teste\r\n\x00\xfe", 10);
    dev.EnviaString(bytes);
    dev.EnviaByte(0x1d);
    // One byte more than the array, for the 0x1d sent by EnviaByte.
    EXPECT_EQ(pty.Ler(bytes.size() + 1), bytes + '\x1d');

    // One byte, six of text, a NUL and five more make 13. The three reads below take them in turn,
    // so each has to leave the remainder for the next.
    ASSERT_EQ(::write(pty.mestre, "\x06" "TM-T20\x00" "resto", 13), 13);
    EXPECT_EQ(dev.LeByte(1000), 0x06);
    // The NUL terminator is built with an explicit length, because an array made from a plain
    // string literal would stop before it and be empty.
    EXPECT_EQ(dev.LeString(1000, 0, QByteArray(1, '\0')), "TM-T20");
    EXPECT_EQ(dev.LeString(1000, 5), "resto");
    // With nothing arriving, a serial read raises a time-out error instead of returning an empty
    // result, and the device stays active.
    try {
        dev.LeString(100, 1);
        ADD_FAILURE() << "leu sem nada chegar";
    } catch (const os::ErroDeCanal& e) {
        EXPECT_TRUE(e.tempoEsgotado());
    }
    EXPECT_TRUE(dev.Ativo());
    dev.Desativar();
    EXPECT_FALSE(dev.Serial().Aberto());
}

TEST_F(PortaSerialDoDispositivo, EnvioEmPedacosComPausa)
{
    ParPty pty;
    Mapear(QStringLiteral("COM4"), pty.caminho);
    TKvDevice dev;
    dev.SetArqLOG(ArquivoDeLog());
    dev.SetPorta(QStringLiteral("COM4"));
    dev.SetSendBytesCount(10);
    dev.SetSendBytesInterval(50);
    dev.Ativar();
    const QByteArray bytes("0123456789abcdefghijKLMNO");
    dev.EnviaString(bytes);
    EXPECT_EQ(pty.Ler(bytes.size()), bytes);
    const QStringList passos = MensagensDoLog().filter(QRegularExpression(QStringLiteral("BytesToSend|Sleep")));
    // The 25 bytes go out as 10, 10 and 5, with a pause after each piece, the last one included.
    EXPECT_EQ(passos, (QStringList{"  BytesToSend:10", "  Sleep(50)", "  BytesToSend:10", "  Sleep(50)", "  BytesToSend:5",
                                   "  Sleep(50)"}));
}

TEST_F(PortaSerialDoDispositivo, LinhaDeProntoConformeOHandShake)
{
    ParPty pty;
    Mapear(QStringLiteral("COM5"), pty.caminho);
    TKvDevice dev;
    EXPECT_TRUE(dev.EmLinha(1)); // no port yet: the null back end is always on line
    dev.SetPorta(QStringLiteral("COM5"));
    EXPECT_FALSE(dev.EmLinha(1)); // closed
    dev.Ativar();
    EXPECT_TRUE(dev.EmLinha(1));
    dev.SetArqLOG(ArquivoDeLog());
    dev.SetHandShake(hsDTR_DSR); // reconfigures the open port
    EXPECT_TRUE(MensagensDoLog().contains(QStringLiteral("  Serial.DTR")));
    EXPECT_FALSE(dev.EmLinha(1)); // DSR never rises on a pseudo-terminal
}

TEST_F(PortaSerialDoDispositivo, PortaInexistente)
{
    // Three ways to have no device: a mapped path in a folder that does not exist, a name without
    // a path, and an absent node. The message quotes the port as it was set, not the path behind
    // it.
    Mapear(QStringLiteral("COM9"), Pasta() + QStringLiteral("sem/ttyS8"));
    for (const char* porta : {"COM9", "COM0", "/dev/ttyKALVO_inexistente"}) {
        SCOPED_TRACE(porta);
        TKvDevice dev;
        dev.SetPorta(QString::fromLatin1(porta));
        EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Porta %1 não encontrada").arg(QString::fromLatin1(porta)));
        EXPECT_FALSE(dev.Ativo());
        EXPECT_FALSE(dev.Serial().Aberto());
    }
}
