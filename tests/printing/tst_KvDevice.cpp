/*
 * Drives TKvDevice through its public calls with no printer attached, and checks TraduzirBytes,
 * which renders log bytes, on its own. A port text first decides the device type. SetPorta stores
 * that text trimmed, and Ativar then opens the port or throws the message the user will see. The
 * tests also pin the time-out rounding, what Assign copies, the head position kept by ImprimePos
 * and the wording of the log. Those that need a file or a log use the KvDeviceComArquivo fixture,
 * and the rest run in memory.
 */
#include "ArvoreUSBFalsa.h"
#include "PastaDeDispositivo.h"
#include "base/Excecoes.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvLogDispositivo.h"

#include <QDir>
#include <QRegularExpression>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;
using kalvo::teste::PastaDeDispositivo;

namespace {
struct CasoTipo {
    const char* porta;
    TKvDeviceType tipo;
};

// Several rows would match more than one rule. COM1.TXT and FILE:COM1 both contain a serial port
// name and are still files, and "null:x" is no device although it has a colon prefix like tcp: and
// usb:. Moving a rule in DeduzirTipoPorta can break a row far from the one being changed.
const CasoTipo casosDeTipo[] = {
    {"*", dtRawPrinter},
    {"", dtNenhum},
    {"null:x", dtNenhum},
    {"TCP:LOG.TXT", dtTCP}, // the order of the rules decides
    {"tcp:192.168.0.20:9100", dtTCP},
    {"RAW:EPSON TM-T20", dtRawPrinter},
    {"bth:Impressora", dtBlueTooth},
    {"COM1.TXT", dtFile},
    {"comprovante.txt", dtFile},
    {"FILE:COM1", dtFile},
    {"LPT1", dtParallel},
    {"lpt2", dtParallel},
    {"COM3", dtSerial},
    {"com3", dtSerial},
    {"\\\\.\\COM10", dtSerial},
    {"DLL", dtHook},
    {"USB", dtUSB},
    {"usb:EPSON TM-T20", dtUSB},
    {"\\\\?\\usb#vid_04b8&pid_0202", dtUSB},
    {"\\\\?\\USB#VID_04B8", dtUSB},
    {"C:\\x\\y", dtFile},
    {"Impressora", dtNenhum}, // not an installed printer, no backslash
    {"/dev/ttyUSB0", dtSerial},
    {"/dev/ttyS0", dtSerial},
    {"/dev/ttyACM1", dtSerial},
    {"/dev/usb/lp0", dtUSB},
    {"/dev/lp0", dtParallel},
    {"/tmp/out.prn", dtFile},
    {"/dev/pts/3", dtFile}, // no serial rule: written as a device file, never emptied
};
} // namespace

TEST(KvDevice, TipoDaPortaPeloTexto)
{
    TKvDevice dev;
    for (const auto& c : casosDeTipo) {
        SCOPED_TRACE(c.porta);
        EXPECT_EQ(NomeDoTipo(dev.DeduzirTipoPorta(QString::fromUtf8(c.porta))), NomeDoTipo(c.tipo));
    }
}

TEST(KvDevice, NomeDeImpressoraInstaladaEhDoSpooler)
{
    // The list of printers is set for the whole process, not for one device, so this test has to
    // take it away again before it ends.
    DefinirListaDeImpressoras([] { return QStringList{QStringLiteral("Epson TM-T20"), QStringLiteral("Balcao")}; });
    TKvDevice dev;
    EXPECT_EQ(dev.DeduzirTipoPorta(QStringLiteral("epson tm-t20")), dtRawPrinter);
    EXPECT_EQ(dev.DeduzirTipoPorta(QStringLiteral("BALCAO")), dtRawPrinter);
    EXPECT_EQ(dev.DeduzirTipoPorta(QStringLiteral("Cozinha")), dtNenhum);
    // An empty function removes the list. The same dev then stops recognising "Balcao", which
    // shows that the list is asked for at each deduction and not kept in the device.
    DefinirListaDeImpressoras({});
    EXPECT_EQ(dev.DeduzirTipoPorta(QStringLiteral("Balcao")), dtNenhum);
}

TEST(KvDevice, PortaGuardadaAparadaEComNomesAntigosEmMaiusculas)
{
    struct Caso {
        const char* entrada;
        const char* guardada;
        TKvDeviceType tipo;
    };
    // Old DOS style names are stored in upper case, and so is "comprovante.txt", which starts with
    // COM although its type is a file. Paths and tcp: texts keep their case, because a host or a
    // file name may depend on it.
    const Caso casos[] = {
        {" lpt1 ", "LPT1", dtParallel},
        {"\tCOM2\r\n", "COM2", dtSerial},
        {"comprovante.txt", "COMPROVANTE.TXT", dtFile}, // still a file: .TXT comes before COM
        {"/tmp/Saida.prn", "/tmp/Saida.prn", dtFile},
        {"tcp:Impressora:9100", "tcp:Impressora:9100", dtTCP},
        {"", "", dtNenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        TKvDevice dev;
        dev.SetPorta(QString::fromUtf8(c.entrada));
        EXPECT_EQ(dev.Porta(), QString::fromUtf8(c.guardada));
        EXPECT_EQ(dev.DeviceType(), c.tipo);
    }
}

TEST(KvDevice, PortaNullAceitaTudoENaoEnviaNada)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("NULL"));
    dev.Ativar();
    EXPECT_TRUE(dev.Ativo());
    EXPECT_NO_THROW(dev.EnviaString("\x1b@abc"));
    EXPECT_TRUE(dev.LeString(10, 5).isEmpty());
    EXPECT_EQ(dev.LeByte(10), 0);
    EXPECT_EQ(dev.BytesParaLer(), 0);
    EXPECT_TRUE(dev.EmLinha(0));

    // the same text again while active is no change; another one is refused
    EXPECT_NO_THROW(dev.SetPorta(QStringLiteral("NULL")));
    // The refusal comes as an exception and leaves the stored port as it was. The same change is
    // accepted below, once Desativar has run.
    EXPECT_EQ(TextoDaFalha([&] { dev.SetPorta(QStringLiteral("COM1")); }),
              QStringLiteral("Não é possível mudar a Porta com o Dispositivo Ativo"));
    EXPECT_EQ(dev.Porta(), QStringLiteral("NULL"));
    dev.Desativar();
    EXPECT_FALSE(dev.Ativo());
    dev.SetPorta(QStringLiteral("COM1"));
    EXPECT_EQ(dev.DeviceType(), dtSerial);
}

TEST(KvDevice, AtivarSemPortaUtilizavel)
{
    struct Caso {
        const char* porta;
        const char* mensagem;
    };
    // "Impressora" is not empty but deduces to dtNenhum, so it fails with the same message as no
    // port at all.
    const Caso casos[] = {
        {"", "Porta não definida"},
        {"Impressora", "Porta não definida"},
        {"RAW:Epson", "Impressora não encontrada [Epson]"}, // no such queue
        {"USB", "Nenhum dispositivo USB encontrado"},
    };
    // Kept alive for the whole loop, so that the USB row sees an empty bus and not whatever is
    // plugged into the machine.
    const kalvo::teste::ArvoreUSBFalsa barramentoVazio;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.porta);
        TKvDevice dev;
        dev.SetPorta(QString::fromUtf8(c.porta));
        EXPECT_EQ(TextoDaFalha([&] { dev.Ativar(); }), QString::fromUtf8(c.mensagem));
        EXPECT_FALSE(dev.Ativo());
    }
}

TEST(KvDevice, TipoDeDispositivoPrecisaCondizerComAPorta)
{
    TKvDevice dev;
    dev.SetPorta(QStringLiteral("COM1"));
    EXPECT_EQ(TextoDaFalha([&] { dev.SetDeviceType(dtTCP); }),
              QStringLiteral("Tipo de dispositivo informado não condiz com o valor da Porta"));
    EXPECT_EQ(dev.DeviceType(), dtSerial);
    // Each type is accepted right after the one before, even dtSerial after dtNenhum, so the check
    // goes by the port text and not by the type currently set.
    for (TKvDeviceType aceito : {dtFile, dtParallel, dtNenhum, dtSerial}) {
        SCOPED_TRACE(NomeDoTipo(aceito).toStdString());
        EXPECT_EQ(TextoDaFalha([&] { dev.SetDeviceType(aceito); }), QString());
        EXPECT_EQ(dev.DeviceType(), aceito);
    }
}

TEST(KvDevice, TempoLimiteEmSegundosEMilissegundos)
{
    TKvDevice dev;
    EXPECT_EQ(dev.TimeOutMilissegundos(), 3000);
    EXPECT_EQ(dev.TimeOut(), 3);
    // The limit is kept in milliseconds and zero seconds is raised to one, which gives 1000.
    dev.SetTimeOut(0);
    EXPECT_EQ(dev.TimeOutMilissegundos(), 1000);
    // Whole seconds are cut, not rounded, and never read below 1: 300 ms gives 0 and is reported
    // as 1, while 2500 ms gives 2.
    dev.SetTimeOutMilissegundos(300);
    EXPECT_EQ(dev.TimeOut(), 1);
    dev.SetTimeOutMilissegundos(2500);
    EXPECT_EQ(dev.TimeOut(), 2);
}

TEST(KvDevice, NomeDoDocumento)
{
    TKvDevice dev;
    EXPECT_EQ(dev.NomeDocumento(), QStringLiteral("TKvDevice"));
    dev.SetNomeDocumento(QStringLiteral("  Cupom 12  "));
    EXPECT_EQ(dev.NomeDocumento(), QStringLiteral("Cupom 12"));
}

TEST(KvDevice, AssignCopiaAjustesSeriaisERitmoMasNaoAPorta)
{
    TKvDevice origem;
    origem.SetPorta(QStringLiteral("COM2"));
    origem.SetBaud(19200);
    origem.SetData(7);
    origem.SetParity(pEven);
    origem.SetStop(s2);
    origem.SetHandShake(hsDTR_DSR);
    origem.SetSendBytesCount(5);
    origem.SetSendBytesInterval(20);
    origem.SetProcessMessages(false);
    TKvDevice copia;
    copia.Assign(origem);
    // The texts are equal although origem has COM2 and copia has no port, so DeviceToString(false)
    // must leave the port out.
    EXPECT_EQ(copia.DeviceToString(false), origem.DeviceToString(false));
    EXPECT_EQ(copia.HandShake(), hsDTR_DSR);
    EXPECT_FALSE(copia.ProcessMessages());
    EXPECT_TRUE(copia.Porta().isEmpty());
}

class KvDeviceComArquivo : public PastaDeDispositivo {};

TEST_F(KvDeviceComArquivo, ImprimePosLevaACabecaAteLinhaEColuna)
{
    const QString saida = Pasta() + QStringLiteral("pagina.prn");
    TKvDevice dev;
    dev.SetPorta(saida);
    dev.Ativar();

    dev.ImprimePos(2, 5, "AB");
    EXPECT_EQ(Ler(saida), QByteArray("\n\n     AB"));
    EXPECT_EQ(dev.PosImp(), QPoint(2, 7));

    dev.ImprimePos(1, 0, "X"); // a line above: a new page first
    EXPECT_EQ(Ler(saida), QByteArray("\n\n     AB\f\n\rX"));
    EXPECT_EQ(dev.PosImp(), QPoint(1, 1));

    // A negative line or an empty text sends nothing and does not move the head, so the file and
    // the position stay as they were.
    dev.ImprimePos(-1, 0, "Y");
    dev.ImprimePos(3, 3, "");
    EXPECT_EQ(Ler(saida), QByteArray("\n\n     AB\f\n\rX"));
    EXPECT_EQ(dev.PosImp(), QPoint(1, 1));
}

TEST_F(KvDeviceComArquivo, LogComBytesLegiveis)
{
    TKvDevice dev;
    // Set before the port, or the SetPorta line expected below would not be in the log.
    dev.SetArqLOG(ArquivoDeLog());
    dev.SetPorta(QStringLiteral("NULL"));
    dev.Ativar();
    dev.EnviaString(QByteArray("\x1b@\x04\x7f\xc8", 5));
    dev.LeString(0, 2, QByteArray(1, '\r'));
    dev.Desativar();
    // With no port the next Ativar fails, which puts the exception at the end of the log.
    dev.SetPorta({});
    EXPECT_FALSE(TextoDaFalha([&] { dev.Ativar(); }).isEmpty());

    const QByteArray bruto = Ler(ArquivoDeLog());
    // MensagensDoLog gives the messages without their time stamp, so the stamp has to be checked
    // on the raw file.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} "))
                    .match(QString::fromLatin1(bruto))
                    .hasMatch());
    EXPECT_TRUE(bruto.endsWith("\r\n"));
    const QStringList m = MensagensDoLog();
    EXPECT_TRUE(m.contains(QStringLiteral("SetPorta(NULL)")));
    EXPECT_TRUE(m.contains(QStringLiteral("Ativar - Porta Nenhum: NULL")));
    EXPECT_TRUE(m.contains(QStringLiteral("EnviaString([ESC]@[4][127][200])")));
    EXPECT_TRUE(m.contains(QStringLiteral("LeString(3000, 2, [CR])"))); // 0 means the device's time-out
    EXPECT_TRUE(m.contains(QStringLiteral("Desativar")));
    EXPECT_EQ(m.last(), QStringLiteral("Exception: Porta não definida"));
}

TEST_F(KvDeviceComArquivo, SemArquivoDeLogNadaEhGravado)
{
    {
        // The inner block destroys the device before the folder is listed, so a file written on
        // closing would be noticed too.
        TKvDevice dev;
        dev.SetPorta(QStringLiteral("NULL"));
        dev.Ativar();
        dev.EnviaString("\x1b@");
    }
    EXPECT_TRUE(QDir(Pasta()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST(KvLogDispositivo, TraduzBytesDeControle)
{
    struct Caso {
        QByteArray bytes;
        const char* texto;
    };
    // The explicit lengths matter: the first row begins with a NUL byte, and without a length it
    // would be an empty array. Bytes with no name come out as their decimal value in brackets, and
    // printable ASCII from space to tilde is left alone.
    const Caso casos[] = {
        {QByteArray("\x00\x01\x02\x03\x05\x06\x08\x09", 8), "[NUL][SOH][STX][ETX][ENQ][ACK][BS][TAB]"},
        {QByteArray("\x0a\x0c\x0d\x11\x15\x1b\x1c\x1d", 8), "[LF][FF][CR][WAK][NAK][ESC][FS][GS]"},
        {QByteArray("\x04\x07\x1f\x7f\x80\xff", 6), "[4][7][31][127][128][255]"},
        {QByteArray(" ~Az"), " ~Az"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TraduzirBytes(c.bytes), QByteArray(c.texto));
    }
}
