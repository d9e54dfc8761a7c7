/*
 * Checks the USB side of TKvDevice and of the receipt printer, using a fake device tree whose
 * nodes are pseudo-terminals. The fixture plugs in a printer and a serial adapter; the tests open
 * one of them by port text and watch the bytes at the other end. The device cases cover selection,
 * splitting, buffered reads, clearing, logging and detection. The printer cases cover what
 * activation does with the detected device: it may switch the model, refuse the device, or replace
 * the port text with a serial path.
 */
#include "ArvoreUSBFalsa.h"
#include "ParPty.h"
#include "PastaDeDispositivo.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvWinUSBDevice.h"
#include "printing/posprinter/KvPosBytes.h"
#include "printing/posprinter/KvPosPrinter.h"

#include <atomic>
#include <poll.h>
#include <thread>

using namespace kalvo;
using kalvo::teste::ArvoreUSBFalsa;
using kalvo::teste::ParPty;
using kalvo::teste::TextoDaFalha;

namespace {

const QString kNomeDoAdaptador = QStringLiteral("Prolific Technology Inc. USB-Serial Controller");

void Escrever(ParPty& pty, const QByteArray& bytes)
{
    // Writes at the master end, so the bytes become input for whatever has the node open.
    ASSERT_EQ(::write(pty.mestre, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::usleep(50000); // the pseudo-terminal hands them over a moment later
}

// An Epson printer on usblp and a serial adapter on ttyUSB0, each node a pseudo-terminal.
class PortaUSB : public kalvo::teste::PastaDeDispositivo {
protected:
    void SetUp() override
    {
        PastaDeDispositivo::SetUp();
        // The device entry comes first, because the next call attaches its printer node to the
        // same 1-1 position.
        arvore.Adicionar(QStringLiteral("1-1"), QStringLiteral("04b8"), QStringLiteral("0e03"), QStringLiteral("EPSON"),
                         QStringLiteral("TM-T20"));
        arvore.Impressora(QStringLiteral("1-1"), 0, epson.caminho);
        PlugarAdaptador(QStringLiteral("ttyUSB0"));
        dev.SetArqLOG(ArquivoDeLog());
    }

    // Kept apart from SetUp so that a test can plug the adapter in again under another tty name
    // while its pseudo-terminal stays the same.
    void PlugarAdaptador(const QString& tty)
    {
        arvore.Adicionar(QStringLiteral("1-2"), QStringLiteral("067b"), QStringLiteral("2303"),
                         QStringLiteral("Prolific Technology Inc."), QStringLiteral("USB-Serial Controller"));
        arvore.Serial(QStringLiteral("1-2"), tty, adaptador.caminho);
    }

    void Abrir(const QString& porta, int timeOut = 500)
    {
        dev.SetPorta(porta);
        // Set before Ativar, which hands the time limit to the USB connection, as the log test
        // shows.
        dev.SetTimeOutMilissegundos(timeOut);
        dev.Ativar();
    }

    ParPty epson;
    ParPty adaptador;
    ArvoreUSBFalsa arvore;
    // Declared last and therefore destroyed first, while the pseudo-terminals and the tree still
    // exist.
    TKvDevice dev;
};

TEST_F(PortaUSB, EscolhaDoDispositivoPelaPorta)
{
    struct Caso {
        const char* porta;
        bool epson; // else the adapter
    };
    // The text after the colon is compared without case and may be just part of the name: prolific
    // finds the adapter by its maker.
    const Caso casos[] = {
        {"USB", true}, // the first found
        {"USB:", true},
        {"usb:epson", true},
        {"USB:prolific", false},
        {"/dev/usb/lp0", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        Abrir(QString::fromLatin1(c.porta));
        EXPECT_EQ(dev.DeviceType(), dtUSB);
        dev.EnviaString("abc");
        EXPECT_EQ((c.epson ? epson : adaptador).Ler(3), QByteArray("abc"));
        dev.Desativar();
    }
}

TEST_F(PortaUSB, CaminhoDoNoAbreSemLerOBarramento)
{
    // Takes the bus listing away before opening, so a port given as a path has to work without any
    // search.
    arvore.SemBarramento();
    Abrir(QStringLiteral("/dev/usb/lp0"));
    dev.EnviaString("\x1b@");
    EXPECT_EQ(epson.Ler(2), QByteArray("\x1b@"));
}

TEST_F(PortaUSB, DispositivoQueNaoAbre)
{
    struct Caso {
        const char* porta;
        const char* mensagem;
    };
    // A name with no match fails in the search, while a path skips the search and fails on
    // opening; that is why the two texts differ.
    const Caso casos[] = {
        {"USB:nada", "Erro, dispositivo [USB:nada] não encontrado"},
        {"/dev/usb/lp7", "Erro 00000002 ao abrir o Porta USB /dev/usb/lp7"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        dev.SetPorta(QString::fromLatin1(c.porta));
        EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QString::fromUtf8(c.mensagem));
        EXPECT_FALSE(dev.Ativo());
    }

    // listed, but its node is gone
    QFile::remove(arvore.Dev() + QStringLiteral("/usb/lp0"));
    dev.SetPorta(QStringLiteral("usb:epson"));
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Erro 00000002 ao abrir o Porta USB usb:epson"));

    arvore.SemBarramento();
    dev.SetPorta(QStringLiteral("USB"));
    EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QStringLiteral("Nenhum dispositivo USB encontrado"));
}

TEST_F(PortaUSB, EnvioEmPedacosChegaIntacto)
{
    QByteArray recibo;
    // The multiples of 7 wrap at 256 and include a line feed at i = 38 (266 - 256) and a carriage
    // return at i = 75 (525 - 512), both of which a terminal in its usual mode may translate.
    for (int i = 0; i < 100; ++i)
        recibo += char(i * 7); // control bytes and NUL among them: nothing may rewrite them
    dev.SetSendBytesCount(32);
    Abrir(QStringLiteral("USB:Epson"));
    dev.EnviaString(recibo);
    EXPECT_EQ(epson.Ler(recibo.size()), recibo);
    const QStringList log = MensagensDoLog();
    // 100 bytes in pieces of 32 make three full pieces and one of 4.
    EXPECT_EQ(log.filter(QStringLiteral("  BytesToSend:32")).size(), 3);
    EXPECT_EQ(log.filter(QStringLiteral("  BytesToSend:4")).size(), 1);
}

TEST_F(PortaUSB, ImpressoraQueParaDeLerEsgotaOTempo)
{
    Abrir(QStringLiteral("USB:Epson"), 200);
    // Nobody reads the other end, so a megabyte fills the pseudo-terminal's buffer and the send
    // has to wait. The message gives the size of the whole request, not what was left.
    const QByteArray muito(1 << 20, 'x');
    EXPECT_EQ(TextoDaFalha([&] { dev.EnviaString(muito); }), QStringLiteral("Erro TimeOut, ao enviar 1048576 bytes para USB"));
    EXPECT_TRUE(dev.Ativo());
}

TEST_F(PortaUSB, LeiturasPorQuantidadeETerminador)
{
    Abrir(QStringLiteral("USB:Epson"));
    // The first read takes ten of these fifteen bytes and the device keeps ABCDE. The next read is
    // served from that remainder even though xyz is already waiting on the port.
    Escrever(epson, "0123456789ABCDE");
    EXPECT_EQ(dev.LeString(500, 10), QByteArray("0123456789"));
    Escrever(epson, "xyz");
    // the rest of the packet, without reading the port
    EXPECT_EQ(dev.LeString(500, 5), QByteArray("ABCDE"));
    // A count of 0 without a terminator returns what is there, here all three bytes.
    EXPECT_EQ(dev.LeString(500, 0), QByteArray("xyz"));

    Escrever(epson, "AB\rCD");
    EXPECT_EQ(dev.LeString(500, 0, "\r"), QByteArray("AB"));
    EXPECT_EQ(dev.LeString(100, 0, "\r"), QByteArray()); // no terminator: the bytes wait
    // The failed search for a terminator has consumed nothing, so CD is still there to be read by
    // count.
    EXPECT_EQ(dev.LeString(500, 2), QByteArray("CD"));
    EXPECT_EQ(dev.LeString(100, 1), QByteArray()); // nothing came: no error
}

TEST_F(PortaUSB, LimparDescartaOQueChegouAntes)
{
    Abrir(QStringLiteral("USB:Epson"));
    Escrever(epson, "velho");
    EXPECT_EQ(dev.LeString(500, 1), QByteArray("v")); // "elho" kept for the next read
    Escrever(epson, "mais");
    // At this point old bytes sit in two places, elho in the device's own buffer and mais on the
    // port; both have to go, or the next read would not start with 0x12.
    dev.Limpar();
    Escrever(epson, "\x12");
    EXPECT_EQ(dev.LeString(500, 1), QByteArray("\x12"));

    // and so does a new connection
    Escrever(epson, "resto");
    // Leaves esto in the buffer, so the N read after reconnecting shows that nothing carried over
    // from the earlier connection.
    EXPECT_EQ(dev.LeString(500, 1), QByteArray("r"));
    dev.Desativar();
    Abrir(QStringLiteral("USB:Epson"));
    Escrever(epson, "N");
    EXPECT_EQ(dev.LeString(500, 1), QByteArray("N"));
}

TEST_F(PortaUSB, FechadoRecusaEnvioELeitura)
{
    Abrir(QStringLiteral("USB:Epson"));
    dev.Desativar();
    EXPECT_EQ(TextoDaFalha([&] { dev.EnviaString("x"); }), QStringLiteral("Dispositivo USB não está aberto"));
    EXPECT_EQ(TextoDaFalha([&] { dev.LeString(10, 0); }), QStringLiteral("Dispositivo USB não está aberto"));
}

TEST_F(PortaUSB, LogDoObjetoUSBVemDoArqLOG)
{
    Abrir(QStringLiteral("USB:Epson"));
    // SetUp gave the log file to the device alone, so these lines show that the USB object
    // receives it from there.
    const QStringList log = MensagensDoLog();
    // the USB object's lines carry " - " after the time
    EXPECT_TRUE(log.contains(QStringLiteral("- Connect(USB:Epson)"))) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("   TKvDeviceWinUSB.Conectar(USB:Epson, 500)")));
}

TEST_F(PortaUSB, PortasUSBVemPrimeiro)
{
    QStringList usb;
    dev.AcharPortasUSB(usb);
    // The printer is listed with the name Epson although the tree says EPSON, and the adapter also
    // carries its tty path in parentheses.
    EXPECT_EQ(usb, (QStringList{"USB:Epson, TM-T20", "USB:" + kNomeDoAdaptador + " (/dev/ttyUSB0)"}));
    QStringList todas;
    dev.AcharPortas(todas);
    EXPECT_EQ(todas.mid(0, 2), usb);
}

TEST_F(PortaUSB, DeteccaoPelaPorta)
{
    Mapear(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"));
    struct Caso {
        const char* porta;
        TKvUSBHardwareType tipo;
        int protocolo;
        const char* depois;
    };
    const Caso casos[] = {
        {"USB:Epson", htPOSPrinter, 1, "USB:Epson"},
        {"/dev/usb/lp0", htPOSPrinter, 1, "/dev/usb/lp0"},
        {"COM3", htUnknown, 0, "COM3"},
        {"/dev/ttyUSB0", htUnknown, 0, "/dev/ttyUSB0"},
        {"COM4", htFiscal, 0, "COM4"}, // nothing behind it: as the caller set it
        {"TCP:10.0.0.1", htFiscal, 0, "TCP:10.0.0.1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        dev.SetPorta(QString::fromLatin1(c.porta));
        // Both start values differ from the detected ones. The protocol is set to 0 whenever none
        // is found, so the 9 never survives, while htFiscal remains where there is no USB device
        // behind the port.
        TKvUSBHardwareType tipo = htFiscal;
        int protocolo = 9;
        dev.DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
        EXPECT_EQ(tipo, c.tipo);
        EXPECT_EQ(protocolo, c.protocolo);
        // Detection leaves the port text alone; replacing it is left to the printer's activation.
        EXPECT_EQ(dev.Porta(), QString::fromLatin1(c.depois));
    }
}

// Adds a receipt printer with a device of its own, reached through Device(); the inherited dev
// gets no port in these tests.
class ImpressoraUSB : public PortaUSB {
protected:
    TKvPosPrinter impressora;
};

TEST_F(ImpressoraUSB, DialetoPeloDispositivo)
{
    struct Caso {
        const char* vendor;
        const char* product;
        TKvPosPrinterModelo configurado;
        TKvPosPrinterModelo ativo;
    };
    // The first two rows start as plain text and end as ppEscPosEpson, so activation replaces the
    // configured model. The last two keep theirs.
    const Caso casos[] = {
        {"04b8", "0e03", ppTexto, ppEscPosEpson},
        {"04b8", "0202", ppTexto, ppEscPosEpson},     // "Diversos" does not refuse
        {"0b1b", "0003", ppEscDaruma, ppEscDaruma},   // protocol 0: the configured model stays
        {"324f", "00d2", ppEscBematech, ppEscBematech}, // no dialect for it here
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.vendor) + ":" + c.product);
        // Frees position 1-1, taken by the fixture's printer or by the previous row, before
        // another device is plugged in there.
        arvore.Remover(QStringLiteral("1-1"), {});
        // No maker or product names are given, so recognition rests on the two identifiers.
        arvore.Adicionar(QStringLiteral("1-1"), QString::fromLatin1(c.vendor), QString::fromLatin1(c.product));
        arvore.Impressora(QStringLiteral("1-1"), 0, epson.caminho);
        impressora.SetModelo(c.configurado);
        impressora.SetPorta(QStringLiteral("USB"));
        impressora.Ativar();
        EXPECT_TRUE(impressora.Ativo());
        EXPECT_EQ(impressora.Modelo(), c.ativo);
        impressora.Desativar();
    }
}

TEST_F(ImpressoraUSB, EtiquetadoraNaoEhImpressoraDeRecibos)
{
    ParPty zebra;
    // Again without names: the port text USB:Zebra can match just because a name is derived from
    // the identifiers.
    arvore.Adicionar(QStringLiteral("1-4"), QStringLiteral("0a5f"), QStringLiteral("00d3"));
    arvore.Impressora(QStringLiteral("1-4"), 1, zebra.caminho);
    impressora.SetPorta(QStringLiteral("USB:Zebra"));
    EXPECT_EQ(TextoDaFalha([&] { impressora.Ativar(); }),
              QStringLiteral("Porta: USB:Zebra não está conectada a uma Impressora"));
    EXPECT_FALSE(impressora.Ativo());
    // The refusal must not leave the device open behind an inactive printer.
    EXPECT_FALSE(impressora.Device().Ativo());
}

TEST_F(ImpressoraUSB, AdaptadorViraSuaPortaSerialMesmoRenumerado)
{
    const QString porta = QStringLiteral("USB:") + kNomeDoAdaptador + QStringLiteral(" (/dev/ttyUSB0)");
    impressora.SetPorta(porta);
    impressora.Ativar();
    // Activation has replaced the USB text with the serial path, and from here on the device works
    // as a serial port.
    EXPECT_EQ(impressora.Porta(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(impressora.Device().DeviceType(), dtSerial);
    impressora.ImprimirCmd("ok");
    EXPECT_EQ(adaptador.Ler(2), QByteArray("ok"));
    impressora.Desativar();

    // replugged, it came back as ttyUSB1: the same stored text finds it
    arvore.Remover(QStringLiteral("1-2"), {QStringLiteral("ttyUSB0")});
    PlugarAdaptador(QStringLiteral("ttyUSB1"));
    // Set again because activation overwrote it. The text still names ttyusb0, now gone, so the
    // adapter has to be found by its name, without regard to case.
    impressora.SetPorta(porta.toLower());
    impressora.Ativar();
    EXPECT_EQ(impressora.Porta(), QStringLiteral("/dev/ttyUSB1"));
    impressora.ImprimirCmd("de novo");
    EXPECT_EQ(adaptador.Ler(7), QByteArray("de novo"));
}

TEST_F(ImpressoraUSB, PortaCOMMapeadaNoAdaptadorFicaComoEsta)
{
    Mapear(QStringLiteral("COM3"), QStringLiteral("/dev/ttyUSB0"));
    impressora.SetModelo(ppEscBematech);
    impressora.SetPorta(QStringLiteral("COM3"));
    impressora.Ativar();
    // A COM name mapped to the same adapter is kept, unlike the USB text, which activation
    // replaces with the path.
    EXPECT_EQ(impressora.Porta(), QStringLiteral("COM3"));
    EXPECT_EQ(impressora.Modelo(), ppEscBematech);
    impressora.ImprimirCmd("ok");
    // Two bytes may be just the start of the initialisation, so single bytes are added until the
    // text ends with ok.
    QByteArray recebido = adaptador.Ler(2);
    while (!recebido.endsWith("ok") && recebido.size() < 64)
        recebido += adaptador.Ler(1); // after the dialect's initialisation
    EXPECT_TRUE(recebido.endsWith("ok"));
}

// The printer answers status requests the way an Epson does, over its usblp node.
TEST_F(ImpressoraUSB, StatusPelaPortaUSB)
{
    // Shared between the two threads, hence atomic; the responder checks it on each turn of its
    // loop.
    std::atomic<bool> fim{false};
    std::thread respondedor([&] {
        QByteArray pedido;
        while (!fim) {
            // Waiting at most 20 ms lets the loop look at fim even when no request comes; a
            // blocking read could hold up the join for good.
            pollfd p{epson.mestre, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char b[64];
            const ssize_t n = ::read(epson.mestre, b, sizeof b);
            if (n <= 0)
                continue;
            // A request may arrive split over several reads, so the bytes are collected and
            // answered once the third one is there.
            pedido.append(b, qsizetype(n));
            // DLE EOT n: printer, off-line and paper status
            for (qsizetype i; (i = pedido.indexOf("\x10\x04")) >= 0 && pedido.size() >= i + 3;) {
                const char n = pedido.at(i + 2);
                // In the ESC/POS paper status, 0x0c marks paper near its end and 0x60 paper out.
                // With the fixed bits 0x12 they add up to 0x7e, which gives the two states
                // expected below.
                const char resposta = n == 1 ? '\x16' : n == 2 ? '\x32' : '\x7e';
                ::write(epson.mestre, &resposta, 1);
                // Also drops whatever came before the request, such as initialisation bytes.
                pedido.remove(0, i + 3);
            }
        }
    });
    impressora.SetPorta(QStringLiteral("USB:Epson"));
    impressora.Ativar();
    const TKvPosPrinterStatus status = impressora.LerStatusImpressora();
    // Must come before the join, which would otherwise wait for a loop that does not end.
    fim = true;
    respondedor.join();
    EXPECT_EQ(status, (TKvPosPrinterStatus{stSemPapel, stPoucoPapel}));
}

} // namespace
