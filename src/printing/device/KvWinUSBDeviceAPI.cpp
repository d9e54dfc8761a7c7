/*
 * Discovers USB printers and serial adapters, opens one device node and moves bytes through it
 * against deadlines. Connect rebuilds the device list when given a name instead of a path, opens
 * the chosen node non-blocking and stores it in FUSBHandle, which Close resets. SendData and
 * ReceivePacket need that open handle and wait in poll. ReceiveNumBytes and ReceiveTerminated are
 * built on ReceivePacket and share FInternalBuffer, where surplus bytes wait; a direct
 * ReceivePacket does not look there.
 */
#include "printing/device/KvWinUSBDevice.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "platform/os/DispositivosUSB.h"
#include "platform/os/Prazo.h"
#include "printing/device/KvLogDispositivo.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kalvo {

namespace {
constexpr int kTamanhoDaLeitura = 1024;

// System errors travel as 8 hexadecimal digits, the form the messages have always had.
QString CodigoDoErro(int erro)
{
    // Error 13 becomes "0000000D".
    return QStringLiteral("%1").arg(uint(erro), 8, 16, QLatin1Char('0')).toUpper();
}

// Which nodes of a device a class of the list stands for; the printer classes and the "\TM"
// class have nothing to stand for here.
enum TClasse { cImpressoraUSB, cPortas, cQualquer, cNenhuma };

TClasse ClasseDoGUID(const QString& guid)
{
    const QString g = guid.toLower();
    if (g == QLatin1String(kGUIDImpressoraUSB))
        return cImpressoraUSB;
    if (g == QLatin1String(kGUIDPortas))
        return cPortas;
    if (g == QLatin1String(kGUIDDispositivoUSB))
        return cQualquer;
    return cNenhuma;
}

bool EhNoSerial(const QString& no)
{
    return no.startsWith(QLatin1String("/dev/tty"));
}
} // namespace

TKvUSBWinDeviceAPI::TKvUSBWinDeviceAPI() : FDeviceList(std::make_unique<TKvUSBWinDeviceList>()) {}

TKvUSBWinDeviceAPI::~TKvUSBWinDeviceAPI()
{
    // Closed directly and not through Close, which can raise; an exception leaving a destructor
    // would end the program.
    if (FUSBHandle >= 0)
        ::close(FUSBHandle);
    UnLoadAPI();
}

// Discovery

int TKvUSBWinDeviceAPI::FindUSBPrinters(TKvUSBWinDeviceList* ADeviceList)
{
    TKvUSBWinDeviceList& lista = ADeviceList ? *ADeviceList : *FDeviceList;
    lista.Clear();
    int n = 0;
    // The order decides what a bare "USB" opens, since Connect takes index 0: printer nodes come
    // first, then serial ports, then known devices. The known devices go last because their filter
    // drops those already listed.
    n += FindUSBDevicesByGUID(QLatin1String(kGUIDImpressoraUSB), &lista);
    n += FindUSBDevicesByGUID(QLatin1String(kGUIDPortas), &lista);
    n += FindUSBDevicesByGUID(QLatin1String(kGUIDImpressoras), &lista);
    n += FindUSBDevicesByGUID(QLatin1String(kGUIDTM), &lista, QStringLiteral("\\TM"));
    n += FindUSBKnownDevices(&lista);
    return n;
}

int TKvUSBWinDeviceAPI::FindUSBKnownDevices(TKvUSBWinDeviceList* ADeviceList)
{
    TKvUSBWinDeviceList& lista = ADeviceList ? *ADeviceList : *FDeviceList;
    // Entries that were in the list before this call are neither filtered nor counted.
    const int inicio = lista.Count();
    FindUSBDevicesByGUID(QLatin1String(kGUIDDispositivoUSB), &lista);
    int i = inicio;
    while (i < lista.Count()) {
        TKvUSBWinDevice& d = lista[i];
        const bool doTipo = FHardwareType == htUnknown || FHardwareType == d.DeviceKind();
        // The search returns the first index with that GUID, so a device already listed at 0 and
        // added again at 3 gives 0, and entry 3 is dropped.
        const bool unico = !d.GUID().isEmpty() && lista.FindDeviceByGUID(d.GUID()) == i;
        // Deleting moves the next entry into position i, so the index advances only when an entry
        // is kept.
        if (doTipo && !d.VendorName().isEmpty() && unico)
            ++i;
        else
            lista.Delete(i);
    }
    return lista.Count() - inicio;
}

int TKvUSBWinDeviceAPI::FindUSBDevicesByGUID(const QString& AGUID, TKvUSBWinDeviceList* ADeviceList,
                                             const QString& DeviceSufix)
{
    TKvUSBWinDeviceList& lista = ADeviceList ? *ADeviceList : *FDeviceList;
    LoadAPI();
    const TClasse classe = ClasseDoGUID(AGUID);
    if (classe == cNenhuma)
        return 0;
    std::vector<os::DispositivoUSB> dispositivos;
    if (!os::ListarDispositivosUSB(dispositivos)) {
        DoLog(QStringLiteral("FindUSBDevicesByGUID(%1): dispositivos USB não podem ser lidos").arg(AGUID));
        return 0; // adds nothing to the sum
    }
    int n = 0;
    for (const os::DispositivoUSB& u : dispositivos) {
        if (u.idVendor.isEmpty() || u.idProduct.isEmpty())
            continue;
        if (!EhHexadecimal(u.idVendor) || !EhHexadecimal(u.idProduct)) {
            // one odd device must not hide the others
            DoLog(QStringLiteral("  Dispositivo %1 ignorado: ID inválido [%2:%3]").arg(u.nome, u.idVendor, u.idProduct));
            continue;
        }
        QStringList nos;
        switch (classe) {
        case cImpressoraUSB:
            nos = u.nosDeImpressora;
            break;
        case cPortas:
            nos = u.nosSeriais;
            break;
        default:
            // One entry per device: its first printer node, else its first serial node, else an
            // empty text. A device without nodes is thus still listed here, while in the two
            // classes above it adds nothing.
            nos << (u.nosDeImpressora + u.nosSeriais).value(0);
            break;
        }
        for (const QString& no : nos) {
            TKvUSBWinDevice& d = lista.New(u.idVendor, u.idProduct);
            d.SetClassGUID(AGUID);
            d.DeviceInterface = no.isEmpty() ? QString() : no + DeviceSufix;
            d.USBPort = u.nome;
            // The bus name serves as the GUID, so entries for different nodes of one device share
            // it, and FindUSBKnownDevices can recognise repeats.
            d.SetGUID(u.nome);
            d.FrendlyName = (u.fabricante + u' ' + u.produto).trimmed();
            // The port in parentheses is the form PortaSerialDoNome looks for, which lets a saved
            // name match after renumbering.
            if (EhNoSerial(no))
                d.FrendlyName += QStringLiteral(" (") + no + u')';
            d.HardwareID = QStringLiteral("USB\\VID_%1&PID_%2&REV_%3").arg(u.idVendor, u.idProduct, u.revisao).toUpper();
            ++n;
        }
    }
    return n;
}

void TKvUSBWinDeviceAPI::SetDeviceIndex(int AValue)
{
    if (AValue == FDeviceIndex)
        return;
    // Checked before Close, so a refused index leaves the current connection open. Negative values
    // pass and are kept as -1.
    if (AValue >= FDeviceList->Count())
        throw Exception(QStringLiteral("Dispositivo USB num: %1 não existe").arg(AValue));
    Close();
    FDeviceIndex = AValue < 0 ? -1 : AValue;
}

// Input and output

void TKvUSBWinDeviceAPI::Falhar(const QString& mensagem) const
{
    // Logged before raising, so the failure is on record even when the caller swallows the
    // exception.
    DoLog(QStringLiteral("  ") + mensagem);
    throw Exception(mensagem);
}

void TKvUSBWinDeviceAPI::ExigirAberto() const
{
    if (FUSBHandle < 0)
        throw Exception(QStringLiteral("Dispositivo USB não está aberto"));
}

void TKvUSBWinDeviceAPI::Connect(const QString& AInterfaceName)
{
    DoLog(QStringLiteral("Connect(%1)").arg(AInterfaceName));
    // The old node is closed before the new name is examined, so a connection that fails leaves
    // none open.
    Close();
    QString n = AInterfaceName.trimmed();
    // The fourth character goes too, whatever it is: "USB:Epson" leaves "Epson",
    // "USB:/dev/usb/lp0" leaves the path, and "USB" alone leaves nothing, which selects the first
    // device.
    if (n.left(3).toUpper() == QLatin1String("USB"))
        n = n.mid(4);
    QString caminho;
    if (n.startsWith(u'/') || n.startsWith(QLatin1String("\\\\"))) {
        FDeviceIndex = -1;
        caminho = n;
    } else {
        // node numbers change on replug: read the bus again at every connection
        FindUSBPrinters();
        // The discovery above emptied the API's own list, so references taken earlier to its
        // devices are no longer valid.
        int indice = 0;
        if (!n.isEmpty()) {
            indice = FDeviceList->FindDeviceByDescription(n);
            if (indice < 0)
                throw Exception(QStringLiteral("Erro, dispositivo [%1] não encontrado").arg(AInterfaceName));
        } else if (FDeviceList->Count() == 0)
            throw Exception(QStringLiteral("Nenhum dispositivo USB encontrado"));
        FDeviceIndex = indice;
        caminho = (*FDeviceList)[indice].DeviceInterface;
    }
    DoLog(QStringLiteral("  Abrindo: %1").arg(caminho));
    // A listed device without a node has an empty path; setting ENOENT makes it fail below with
    // code 00000002, like a missing file. O_NONBLOCK is what lets the read and write loops keep
    // their deadlines, O_NOCTTY keeps a tty from becoming the controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd = caminho.isEmpty()
        ? (errno = ENOENT, -1)
        : ::open(QFile::encodeName(os::CaminhoDoNo(caminho)).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Falhar(QStringLiteral("Erro %1 ao abrir o Porta USB %2").arg(CodigoDoErro(errno), AInterfaceName));
    FEhTerminal = ::isatty(fd) == 1;
    if (FEhTerminal) {
        // a serial adapter: no line discipline rewriting bytes; the speed stays as it is
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            // CLOCAL ignores the modem control lines, so an adapter without carrier is still
            // usable; CREAD enables the receiver.
            t.c_cflag |= CLOCAL | CREAD;
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    FUSBHandle = fd;
    FInternalBuffer.clear(); // nothing of an earlier connection answers this one
    FInterfaceName = AInterfaceName;
}

void TKvUSBWinDeviceAPI::Close()
{
    if (FUSBHandle < 0)
        return;
    DoLog(QStringLiteral("Close"));
    // The state is cleared before the system call, so even when closing fails and raises, the
    // object counts as closed and the descriptor is not closed twice.
    const int fd = FUSBHandle;
    FUSBHandle = -1;
    const QString nome = FInterfaceName;
    FInterfaceName.clear();
    // On Linux the descriptor is released even when close reports EINTR, so that is not treated as
    // a failure.
    if (::close(fd) != 0 && errno != EINTR)
        Falhar(QStringLiteral("Erro %1 ao fechar a Porta USB %2").arg(CodigoDoErro(errno), nome));
}

void TKvUSBWinDeviceAPI::Purge()
{
    DoLog(QStringLiteral("Purge"));
    // Done even without an open node, so kept bytes can be dropped at any time.
    FInternalBuffer.clear();
    if (FUSBHandle < 0)
        return;
    DoLog(QStringLiteral("  RX"));
    if (FEhTerminal)
        ::tcflush(FUSBHandle, TCIFLUSH);
    else {
        char b[kTamanhoDaLeitura];
        // Without a terminal queue to flush, the input is read until nothing comes. The limit of
        // 64 reads, 65536 bytes at most, keeps a device that never stops sending from holding the
        // loop.
        for (int i = 0; i < 64 && ::read(FUSBHandle, b, sizeof b) > 0; ++i) {
        }
    }
    DoLog(QStringLiteral("  TX"));
    if (FEhTerminal)
        ::tcflush(FUSBHandle, TCOFLUSH);
}

int TKvUSBWinDeviceAPI::SendData(const QByteArray& AData, int ATimeout)
{
    ExigirAberto();
    // One deadline covers the whole transfer, not each write; zero or a negative value selects
    // FTimeOut.
    const os::Prazo prazo(ATimeout > 0 ? ATimeout : FTimeOut);
    qsizetype enviados = 0;
    while (enviados < AData.size()) {
        // A write may take only part of the data: if 4096 of 5000 bytes go, the next one starts at
        // offset 4096 with 904 left.
        const ssize_t n = ::write(FUSBHandle, AData.constData() + enviados, size_t(AData.size() - enviados));
        if (n > 0) {
            enviados += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN only means the device cannot take more now, so the loop goes on to wait; other
        // errors raise at once.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            Falhar(QStringLiteral("Erro %1, ao enviar %2 bytes para USB").arg(CodigoDoErro(errno)).arg(AData.size()));
        pollfd p{FUSBHandle, POLLOUT, 0};
        // A deadline already past gives 0, the same result as a poll that ran out, so both end in
        // the time-out message.
        const int r = prazo.Vencido() ? 0 : ::poll(&p, 1, prazo.Restante());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (FEhTerminal)
                ::tcflush(FUSBHandle, TCOFLUSH); // what is queued would reach the printer later, out of turn
            Falhar(QStringLiteral("Erro TimeOut, ao enviar %1 bytes para USB").arg(AData.size()));
        }
    }
    return int(enviados);
}

QByteArray TKvUSBWinDeviceAPI::ReceivePacket(int ATimeOut)
{
    ExigirAberto();
    const int ms = ATimeOut > 0 ? ATimeOut : FTimeOut;
    DoLog(QStringLiteral("ReceivePacket: TimeOut: %1").arg(ms));
    const os::Prazo prazo(ms);
    QByteArray r;
    for (;;) {
        char b[kTamanhoDaLeitura];
        // Reading comes before waiting, so bytes that have already arrived return without a poll.
        // A result of 0 is taken as nothing yet and goes on to the wait.
        const ssize_t n = ::read(FUSBHandle, b, sizeof b);
        if (n > 0) {
            r.append(b, qsizetype(n));
            DoLog("  Buffer Lido: " + r, true);
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Unlike SendData, a failed read raises nothing: it is logged and the caller gets an empty
        // result.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            DoLog(QStringLiteral("  ReadFile: Err: %1").arg(CodigoDoErro(errno)));
            break;
        }
        pollfd p{FUSBHandle, POLLIN, 0};
        const int k = prazo.Vencido() ? 0 : ::poll(&p, 1, prazo.Restante());
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            DoLog(QStringLiteral("  ReadFile: TimeOut"));
            break;
        }
        // Poll can also wake for a hang-up or an error with nothing to read; leaving here keeps
        // the loop from spinning until the deadline.
        if (!(p.revents & POLLIN)) {
            DoLog(QStringLiteral("  ReadFile: Err: desconectado"));
            break;
        }
    }
    return r;
}

QByteArray TKvUSBWinDeviceAPI::ReceiveNumBytes(int BytesToRead, int ATimeout)
{
    if (BytesToRead <= 0)
        return {};
    const int ms = ATimeout > 0 ? ATimeout : FTimeOut;
    DoLog(QStringLiteral("ReceiveNumBytes: BytesToRead: %1, TimeOut: %2").arg(BytesToRead).arg(ms));
    const os::Prazo prazo(ms);
    // Kept bytes count first, and if they suffice the node is not touched. The wait is at least 1
    // because ReceivePacket takes 0 as the default time-out, which would start a whole new wait at
    // the deadline.
    while (FInternalBuffer.size() < BytesToRead && !prazo.Vencido())
        FInternalBuffer += ReceivePacket(qMax(1, prazo.Restante()));
    // With 2 bytes kept, 5 asked and a packet of 10, 5 are returned and 7 stay. After a time-out
    // the shorter remainder is returned and removed.
    const QByteArray r = FInternalBuffer.left(BytesToRead);
    FInternalBuffer.remove(0, r.size());
    return r;
}

QByteArray TKvUSBWinDeviceAPI::ReceiveTerminated(const QByteArray& ATerminator, int ATimeOut)
{
    if (ATerminator.isEmpty())
        return {};
    const int ms = ATimeOut > 0 ? ATimeOut : FTimeOut;
    DoLog("ReceiveTerminated: Terminator: " + ATerminator + ", TimeOut: " + QByteArray::number(ms), true);
    const os::Prazo prazo(ms);
    // The search covers the joined buffer, so a terminator split between two packets is still
    // found.
    while (!FInternalBuffer.contains(ATerminator) && !prazo.Vencido())
        FInternalBuffer += ReceivePacket(qMax(1, prazo.Restante()));
    const qsizetype achou = FInternalBuffer.indexOf(ATerminator);
    if (achou < 0)
        return {};
    // For "OK\r\nAB" and the terminator "\r\n" this returns "OK" and leaves "AB" for the next
    // read.
    const QByteArray r = FInternalBuffer.left(achou);
    FInternalBuffer.remove(0, achou + ATerminator.size());
    return r;
}

void TKvUSBWinDeviceAPI::DoLog(const QByteArray& AMessage, bool Translate, bool AddTimeStamp) const
{
    if (!FOnLog && FLogFile.isEmpty())
        return;
    const QByteArray texto = Translate ? TraduzirBytes(AMessage) : AMessage;
    bool tratado = false;
    if (FOnLog)
        FOnLog(DeCp1252(texto), tratado);
    // A handler that sets the flag keeps the line out of the file; otherwise the line goes to
    // both.
    if (tratado || FLogFile.isEmpty())
        return;
    // " - " after the time tells these lines from the device's own
    if (AddTimeStamp)
        GravarLinhaDeLog(FLogFile, "- " + texto);
    else
        AcrescentarLinhaDeLog(FLogFile, texto);
}

void TKvUSBWinDeviceAPI::DoLog(const QString& AMessage) const
{
    // Tested here as well, to skip the conversion when nobody receives the log.
    if (FOnLog || !FLogFile.isEmpty())
        DoLog(ParaCp1252(AMessage));
}

} // namespace kalvo
