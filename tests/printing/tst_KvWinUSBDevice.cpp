/*
 * Checks how USB devices get their names, kinds and protocols from a table of IDs, how they are
 * found again by name, and how a scan of the bus turns into a device list. The table tests add
 * devices to a list by hand, while the bus tests build a false device tree in SetUp and let
 * FindUSBPrinters read it, so no real hardware is needed. Both fixtures work in a folder of their
 * own, where an ini file can take the place of the built-in table. Names, kind and protocol are
 * looked up when the name is asked for, so the order of the reads matters.
 */
#include "ArvoreUSBFalsa.h"
#include "ParPty.h"
#include "PastaDeDispositivo.h"
#include "printing/device/KvWinUSBDevice.h"

using namespace kalvo;
using kalvo::teste::ArvoreUSBFalsa;
using kalvo::teste::ParPty;
using kalvo::teste::TextoDaFalha;

namespace {

class TabelaUSB : public kalvo::teste::PastaDeDispositivo {};

TEST_F(TabelaUSB, NomesTipoEProtocoloPelaTabela)
{
    struct Caso {
        const char* vendor;
        const char* product;
        // Goes into FrendlyName before the name is first read, because it takes part in choosing
        // that name.
        const char* frendly;
        const char* nome;
        TKvUSBHardwareType tipo;
        int protocolo;
    };
    // The friendly name wins when it begins with the table's vendor text, compared with case, or
    // when the table does not know the vendor. Otherwise the name is vendor and model joined by a
    // comma, or the vendor alone when the product is unknown. With neither a table entry nor a
    // friendly name, the two IDs stand in: 1234, 0001.
    const Caso casos[] = {
        {"04b8", "0e03", "", "Epson, TM-T20", htPOSPrinter, 1},
        {"04B8", "0E03", "", "Epson, TM-T20", htPOSPrinter, 1}, // kept in lower case
        {"04b8", "0e03", "EPSON TM-T20", "Epson, TM-T20", htPOSPrinter, 1}, // not the table's vendor text
        {"04b8", "0e03", "Epson Corp. TM-T20", "Epson Corp. TM-T20", htPOSPrinter, 1},
        {"0483", "5742", "", "Tec Toy,Q4", htPOSPrinter, 10}, // the model names its own vendor
        {"1753", "0b00", "", "Gertec, G250", htUnknown, 0},    // no kind, no protocol
        {"0a5f", "00d3", "", "Zebra, GC420t", htLabelPrinter, 0},
        {"067b", "2303", "", "Prolific, USB-to-Serial Comm Port", htUnknown, 0},
        {"1234", "0001", "", "1234, 0001", htUnknown, 0},
        {"1234", "0001", "Acme Gadget", "Acme Gadget", htUnknown, 0}, // only the IDs known
        {"04b8", "9999", "", "Epson", htUnknown, 0},                  // vendor without the product
    };
    TKvUSBWinDeviceList lista;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.vendor) + ":" + c.product + " " + c.frendly);
        // The devices pile up in one list over the loop, including repeated IDs, and each
        // reference is used only until the next New.
        TKvUSBWinDevice& d = lista.New(QString::fromLatin1(c.vendor), QString::fromLatin1(c.product));
        d.FrendlyName = QString::fromUtf8(c.frendly);
        // Must stay ahead of DeviceName(), which does the lookup; after it the first row would
        // already give 1.
        EXPECT_EQ(d.KvProtocol(), 0); // read with the names, not before
        EXPECT_EQ(d.DeviceName(), QString::fromUtf8(c.nome));
        EXPECT_EQ(d.VendorID(), QString::fromLatin1(c.vendor).toLower());
        EXPECT_EQ(d.DeviceKind(), c.tipo);
        EXPECT_EQ(d.KvProtocol(), c.protocolo);
    }
}

TEST_F(TabelaUSB, IDsQueNaoSaoHexadecimais)
{
    TKvUSBWinDeviceList lista;
    EXPECT_EQ(TextoDaFalha([&] { lista.New(QStringLiteral("04g8"), QStringLiteral("0e03")); }),
              QStringLiteral("VendorID inválido [04g8]"));
    // Only bare hexadecimal digits are accepted, so a 0x prefix is refused. The vendor is valid
    // here so that the error can only come from the product.
    EXPECT_EQ(TextoDaFalha([&] { lista.New(QStringLiteral("04b8"), QStringLiteral("0x03")); }),
              QStringLiteral("ProductID inválido [0x03]"));
    QString v, m;
    // Starts at a value that is not the default, as does the type below, so that the reset is
    // visible even though the call fails.
    int p = 7;
    TKvUSBHardwareType t = htFiscal;
    EXPECT_EQ(TextoDaFalha([&] { lista.Database().FindDeviceByID(QStringLiteral("zz"), QStringLiteral("1"), v, m, p, t); }),
              QStringLiteral("VendorID inválido [zz]"));
    EXPECT_EQ(p, 0); // the outputs were emptied first
    EXPECT_EQ(t, htUnknown);
}

TEST_F(TabelaUSB, ArquivoDaPastaDoProgramaSubstituiATabelaInteira)
{
    // Written before the list exists, so its table is read from this file. Each vendor ID has a
    // section of its own with its products.
    Gravar(Pasta() + QStringLiteral("KvUSBID.ini"),
           "; only an adapter\r\n[Vendors]\r\n067b=Prolific\r\n\r\n[067b]\r\n2303=Adaptador;0;0\r\n");
    TKvUSBWinDeviceList lista;
    TKvUSBWinDevice& epson = lista.New(QStringLiteral("04b8"), QStringLiteral("0e03"));
    // The file is not merged with the built-in table: a vendor it lacks is unknown and falls back
    // to its IDs.
    EXPECT_EQ(epson.DeviceName(), QStringLiteral("04b8, 0e03"));
    EXPECT_EQ(epson.DeviceKind(), htUnknown);
    EXPECT_EQ(lista.New(QStringLiteral("067b"), QStringLiteral("2303")).DeviceName(), QStringLiteral("Prolific, Adaptador"));

    EXPECT_EQ(TextoDaFalha([&] { lista.Database().SetFileName(Pasta() + QStringLiteral("nada.ini")); }),
              QStringLiteral("Arquivo: %1nada.ini não encontrado").arg(Pasta()));
    // back to the built-in table when the name is cleared
    lista.Database().SetFileName({});
    QString v, m;
    int p = 0;
    TKvUSBHardwareType t = htUnknown;
    // The ini is still in the folder, so clearing the name really leads to the built-in table and
    // not to that file again.
    EXPECT_TRUE(lista.Database().FindDeviceByID(QStringLiteral("04b8"), QStringLiteral("0e03"), v, m, p, t));
    EXPECT_EQ(v + u'/' + m, QStringLiteral("Epson/TM-T20"));
}

TEST_F(TabelaUSB, ProcuraPeloComecoDoNomeSemNumeroDePortaSerial)
{
    TKvUSBWinDeviceList lista;
    // An empty description finds nothing in an empty list, but once there are devices it is a
    // prefix of every name and gives index 0, as the first case below shows.
    EXPECT_EQ(lista.FindDeviceByDescription({}), -1);
    lista.New(QStringLiteral("04b8"), QStringLiteral("0e03"));
    lista.New(QStringLiteral("1234"), QStringLiteral("0001")).FrendlyName = QStringLiteral("USB Serial Device (COM3)");
    lista.New(QStringLiteral("067b"), QStringLiteral("2303")).FrendlyName =
        QStringLiteral("Prolific Technology Inc. USB-Serial Controller (/dev/ttyUSB0)");
    struct Caso {
        const char* nome;
        int indice;
    };
    // The given text must be a prefix of the device name, compared without case. Serial port names
    // are levelled on both sides first, so COM3 matches com7 or com12, and ttyUSB0 matches
    // ttyACM0: an adapter is found again after it gets another port. ttyS0 is not levelled and so
    // does not match. The indices follow the order of the New calls above.
    const Caso casos[] = {
        {"", 0},
        {"epson", 0},
        {"EPSON, TM-T20", 0},
        {"Epson, TM-T20X", -1}, // longer than the name
        {"usb serial device (com7)", 1},
        {"usb serial device (com12)", 1},
        {"prolific technology inc. usb-serial controller (/dev/ttyusb1)", 2},
        {"Prolific Technology Inc. USB-Serial Controller (/dev/ttyACM0)", 2},
        {"Prolific Technology Inc. USB-Serial Controller (/dev/ttyS0)", -1}, // not a USB serial node
        {"nada", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(lista.FindDeviceByDescription(QString::fromUtf8(c.nome)), c.indice);
    }
    // These devices were given no GUID, yet an empty one does not match them.
    EXPECT_EQ(lista.FindDeviceByGUID({}), -1);
}

TEST(PortaSerialNoNome, SubstituidaPorVCOM)
{
    struct Caso {
        const char* nome;
        const char* porta;
        const char* substituido;
    };
    // The port comes back in the case it was written in, and every occurrence is replaced, as in x
    // (com12) com12. A printer node such as /dev/usb/lp0 is not a serial port: it gives an empty
    // port and leaves the name unchanged.
    const Caso casos[] = {
        {"USB Serial Device (COM3)", "COM3", "USB Serial Device (VCOM)"},
        {"x (com12) com12", "com12", "x (VCOM) VCOM"},
        {"Adaptador (/dev/ttyUSB0)", "/dev/ttyUSB0", "Adaptador (VCOM)"},
        {"adaptador (/DEV/TTYACM2)", "/DEV/TTYACM2", "adaptador (VCOM)"},
        {"Epson, TM-T20", "", "Epson, TM-T20"},
        {"Impressora (/dev/usb/lp0)", "", "Impressora (/dev/usb/lp0)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(PortaSerialDoNome(QString::fromUtf8(c.nome)), QString::fromUtf8(c.porta));
        EXPECT_EQ(SubstituirPortaSerial(QString::fromUtf8(c.nome)), QString::fromUtf8(c.substituido));
    }
}

// The bus of a shop counter: a printer on usblp, a serial adapter, an unknown gadget, a label
// printer no driver serves, a device with a broken ID and the root hub.
class BarramentoUSB : public kalvo::teste::PastaDeDispositivo {
protected:
    void SetUp() override
    {
        // The base class prepares first, since the log file set at the end comes from it.
        PastaDeDispositivo::SetUp();
        arvore.Adicionar(QStringLiteral("1-1"), QStringLiteral("04b8"), QStringLiteral("0e03"), QStringLiteral("EPSON"),
                         QStringLiteral("TM-T20"));
        // The node is tied to the device through its position on the bus, 1-1, and leads to a path
        // held by a member that lives as long as the fixture.
        arvore.Impressora(QStringLiteral("1-1"), 0, impressora.caminho);
        arvore.Adicionar(QStringLiteral("1-2"), QStringLiteral("067b"), QStringLiteral("2303"),
                         QStringLiteral("Prolific Technology Inc."), QStringLiteral("USB-Serial Controller"));
        arvore.Serial(QStringLiteral("1-2"), QStringLiteral("ttyUSB0"), adaptador.caminho);
        arvore.Adicionar(QStringLiteral("1-3"), QStringLiteral("abcd"), QStringLiteral("1234"), QStringLiteral("Acme"),
                         QStringLiteral("Gadget"));
        arvore.Adicionar(QStringLiteral("1-4"), QStringLiteral("0a5f"), QStringLiteral("00d3"), QStringLiteral("Zebra"),
                         QStringLiteral("GC420t"));
        // An ID that is not hexadecimal; the scan must log it and go on to the others.
        arvore.Adicionar(QStringLiteral("1-5"), QStringLiteral("zz"), QStringLiteral("0001"));
        arvore.Adicionar(QStringLiteral("usb1"), QStringLiteral("1d6b"), QStringLiteral("0002"),
                         QStringLiteral("Linux Foundation"), QStringLiteral("xHCI Host Controller"));
        api.SetLogFile(ArquivoDeLog());
    }

    QStringList Nomes()
    {
        QStringList r;
        for (int i = 0; i < api.DeviceList().Count(); ++i)
            r << api.DeviceList()[i].DeviceName();
        return r;
    }

    // This and adaptador are declared before the tree and the api, so they are destroyed after
    // them and the paths stay valid for both.
    ParPty impressora;
    ParPty adaptador;
    ArvoreUSBFalsa arvore;
    TKvUSBWinDeviceAPI api;
};

TEST_F(BarramentoUSB, CadaDispositivoUmaVezComSeuNo)
{
    // Six entries are on the bus and three are listed. The printer and the adapter have a driver
    // node, and 1-4 has none but the table knows it as a label printer. The gadget at 1-3 has
    // neither, 1-5 has a broken ID, and the root hub is left out.
    EXPECT_EQ(api.FindUSBPrinters(), 3);
    // Stops the test when the list differs, because the loop below reads indices 0 to 2.
    ASSERT_EQ(Nomes(), (QStringList{"Epson, TM-T20", "Prolific Technology Inc. USB-Serial Controller (/dev/ttyUSB0)",
                                    "Zebra GC420t"})); // the friendly name starts with the vendor's

    struct Caso {
        const char* interface;
        // The position on the bus, expected both as the GUID and as the USB port.
        const char* guid;
        const char* classe;
        // The IDs are in upper case here, although the tree holds them in lower case.
        const char* hardware;
    };
    const Caso casos[] = {
        {"/dev/usb/lp0", "1-1", kGUIDImpressoraUSB, "USB\\VID_04B8&PID_0E03&REV_0100"},
        {"/dev/ttyUSB0", "1-2", kGUIDPortas, "USB\\VID_067B&PID_2303&REV_0100"},
        {"", "1-4", kGUIDDispositivoUSB, "USB\\VID_0A5F&PID_00D3&REV_0100"}, // no driver: nothing to open
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TKvUSBWinDevice& d = api.DeviceList()[i];
        EXPECT_EQ(d.DeviceInterface, QString::fromLatin1(casos[i].interface));
        EXPECT_EQ(d.GUID(), QString::fromLatin1(casos[i].guid));
        EXPECT_EQ(d.USBPort, QString::fromLatin1(casos[i].guid));
        EXPECT_EQ(d.ClassGUID(), QString::fromLatin1(casos[i].classe));
        EXPECT_EQ(d.HardwareID, QString::fromLatin1(casos[i].hardware));
    }
    EXPECT_TRUE(MensagensDoLog().join(u'\n').contains(QStringLiteral("Dispositivo 1-5 ignorado: ID inválido [zz:0001]")));

    // only receipt printers among the devices no driver serves
    api.SetHardwareType(htPOSPrinter);
    // The label printer goes and the serial adapter stays, although the table gives it no kind:
    // the hardware type filters only devices without a driver.
    EXPECT_EQ(api.FindUSBPrinters(), 2);
    EXPECT_EQ(Nomes().size(), 2);
    EXPECT_FALSE(Nomes().contains(QStringLiteral("Zebra GC420t")));
}

TEST_F(BarramentoUSB, DoisDispositivosIguaisSaoDois)
{
    ParPty outra;
    arvore.Adicionar(QStringLiteral("2-1"), QStringLiteral("04b8"), QStringLiteral("0e03"), QStringLiteral("EPSON"),
                     QStringLiteral("TM-T20"));
    arvore.Impressora(QStringLiteral("2-1"), 1, outra.caminho);
    EXPECT_EQ(api.FindUSBPrinters(), 4);
    // The twin has the same IDs and names and differs only in its place on the bus and its node.
    // It comes right after the first printer, ahead of the serial adapter, although it was added
    // last.
    EXPECT_EQ(api.DeviceList()[1].DeviceInterface, QStringLiteral("/dev/usb/lp1"));
    EXPECT_EQ(api.DeviceList()[1].GUID(), QStringLiteral("2-1"));
}

TEST_F(BarramentoUSB, SemBarramentoNadaListadoENadaLevantado)
{
    // Fills the list first, so the empty list at the end proves that a new scan drops the old
    // entries.
    api.FindUSBPrinters();
    arvore.SemBarramento();
    // Starts at -1 so that a returned 0 can be told from a call that never finished.
    int n = -1;
    EXPECT_EQ(TextoDaFalha([&] { n = api.FindUSBPrinters(); }), QString());
    EXPECT_EQ(n, 0);
    EXPECT_EQ(api.DeviceList().Count(), 0);
}

TEST_F(BarramentoUSB, IndiceDoDispositivo)
{
    api.FindUSBPrinters();
    // With three devices the valid indices are 0 to 2. Any negative value tried here, such as -5,
    // is stored as -1, while 3, one past the end, raises an error.
    api.SetDeviceIndex(2);
    EXPECT_EQ(api.DeviceIndex(), 2);
    api.SetDeviceIndex(-5);
    EXPECT_EQ(api.DeviceIndex(), -1);
    EXPECT_EQ(TextoDaFalha([&] { api.SetDeviceIndex(3); }), QStringLiteral("Dispositivo USB num: 3 não existe"));
}

} // namespace
