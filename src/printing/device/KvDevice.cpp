/*
 * Puts one interface over every kind of port a device can sit on. The port text is matched against
 * a table of rules to find its kind, the kind picks a back end, and opening, sending and reading
 * are logged and passed to that back end. All back ends are built with the device, so serial
 * settings and hooks can be given before a port is chosen. The port text, the kind and the back
 * end in use have to agree, which SetPorta and SetDeviceType see to; SetPorta therefore comes
 * before Ativar. ImprimePos adds a line and column count on top of plain sending.
 */
#include "printing/device/KvDevice.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "printing/device/KvDeviceBlueTooth.h"
#include "printing/device/KvDeviceLPT.h"
#include "printing/device/KvDeviceRaw.h"
#include "printing/device/KvDeviceSerial.h"
#include "printing/device/KvDeviceTCP.h"
#include "printing/device/KvDeviceWinUSB.h"
#include "printing/device/KvWinUSBDevice.h"
#include "printing/device/KvLogDispositivo.h"
#include "platform/os/Spooler.h"

namespace kalvo {

namespace {
// One list source for the whole process, shared by all devices and built on first use.
TListaDeImpressoras& ListaDeImpressoras()
{
    static TListaDeImpressoras lista;
    return lista;
}

// How a rule of the port-kind table looks at the port text; all but the exact one ignore case.
enum TTeste { tExato, tVazio, tComeca, tTermina, tImpressora, tContem };

// texto is not looked at by tVazio and tImpressora, which is why their rows leave it empty.
struct Regra {
    TTeste teste;
    const char* texto;
    TKvDeviceType tipo;
};

// The first rule that matches gives the kind; nothing matching gives dtNenhum. The order
// matters: TCP:LOG.TXT is a TCP port, COM1.TXT and FILE:COM1 are files.
const Regra regras[] = {
    {tExato, "*", dtRawPrinter}, // the current printer
    {tVazio, "", dtNenhum},
    {tComeca, "NULL", dtNenhum},
    {tComeca, "TCP:", dtTCP},
    {tComeca, "RAW:", dtRawPrinter},
    {tComeca, "BTH:", dtBlueTooth},
    {tComeca, "/dev/tty", dtSerial},
    {tComeca, "/dev/usb/lp", dtUSB}, // usblp: written with a time-out, unlike a parallel port
    {tComeca, "/dev/lp", dtParallel},
    {tComeca, "/", dtFile},
    {tTermina, ".TXT", dtFile},
    {tComeca, "FILE:", dtFile},
    {tComeca, "LPT", dtParallel},
    {tComeca, "COM", dtSerial},
    {tComeca, "\\\\.\\", dtSerial}, // a Windows device path
    {tComeca, "DLL", dtHook},
    {tComeca, "USB", dtUSB},
    {tComeca, "\\\\?\\usb", dtUSB}, // a USB interface path
    {tImpressora, "", dtRawPrinter},
    {tContem, "\\", dtFile},
};

bool Atende(const Regra& r, const QString& porta)
{
    const QString texto = QString::fromLatin1(r.texto);
    switch (r.teste) {
    case tExato:
        return porta == texto;
    case tVazio:
        return porta.isEmpty();
    case tComeca:
        return porta.startsWith(texto, Qt::CaseInsensitive);
    case tTermina:
        return porta.endsWith(texto, Qt::CaseInsensitive);
    case tContem:
        return porta.contains(texto);
    case tImpressora:
        // A function set by DefinirListaDeImpressoras replaces the system's queues, it does not
        // add to them. Either way the whole name must match, ignoring case.
        if (const auto& lista = ListaDeImpressoras())
            return lista().contains(porta, Qt::CaseInsensitive);
        return os::ListarFilasDeImpressao().filas.contains(porta, Qt::CaseInsensitive);
    }
    return false;
}

// Blanks and control characters off both ends.
QString Aparar(const QString& texto)
{
    // Everything up to code 32 is cut. The second loop stops at inicio, so a text of blanks alone
    // ends up empty instead of crossing over.
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= ' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= ' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString VerdadeiroOuFalso(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}
} // namespace

void DefinirListaDeImpressoras(TListaDeImpressoras lista)
{
    // An empty function brings back the system's queues. Ports already set keep the kind they were
    // given, since only a later deduction asks the list.
    ListaDeImpressoras() = std::move(lista);
}

struct TKvDevice::Dados {
    // One back end of each kind built here; the table below routes the kinds to them.
    std::unique_ptr<TKvDeviceClass> fsDeviceNenhum;
    // The serial settings live in this back end whatever kind is in use, so they can be set before
    // the port and survive a change of port.
    std::unique_ptr<TKvDeviceSerial> fsDeviceSerial;
    std::unique_ptr<TKvDeviceTCP> fsDeviceTCP;
    std::unique_ptr<TKvDeviceLPT> fsDeviceLPT;
    std::unique_ptr<TKvDeviceHook> fsDeviceHook;
    std::unique_ptr<TKvDeviceRaw> fsDeviceRaw;
    std::unique_ptr<TKvDeviceWinUSB> fsDeviceWinUSB;
    std::unique_ptr<TKvDeviceBlueTooth> fsDeviceBlueTooth;
    // Points at one of the back ends above and owns nothing. It is not null from the constructor's
    // end until the destructor, so the forwarding methods use it without a test.
    TKvDeviceClass* fsDeviceAtivo = nullptr;

    // x holds the line and y the column, the reverse of the usual reading of a point.
    QPoint fsPosImp;
    QString fsPorta;
    QString fsNomeDocumento;
    TKvDeviceType fsDeviceType = dtNenhum;
    int fsTimeOutMilissegundos = 3000;
    bool fsAtivo = false;
    int fsSendBytesCount = 0;
    int fsSendBytesInterval = 0;
    bool fProcessMessages = true;
    QString fsArqLOG;

    TKvDeviceClass* BackEnd(TKvDeviceType tipo) const
    {
        switch (tipo) {
        case dtNenhum:
            return fsDeviceNenhum.get();
        // Files and parallel ports share a back end.
        case dtFile:
        case dtParallel:
            return fsDeviceLPT.get();
        case dtSerial:
            return fsDeviceSerial.get();
        case dtTCP:
            return fsDeviceTCP.get();
        case dtRawPrinter:
            return fsDeviceRaw.get();
        case dtHook:
            return fsDeviceHook.get();
        case dtUSB:
            return fsDeviceWinUSB.get();
        case dtBlueTooth:
            return fsDeviceBlueTooth.get();
        }
        // Reached only with a value outside the enum.
        return fsDeviceNenhum.get();
    }
};

TKvDevice::TKvDevice(QObject* AOwner) : QObject(AOwner), d(std::make_unique<Dados>())
{
    d->fsDeviceNenhum = std::make_unique<TKvDeviceClass>(*this);
    d->fsDeviceSerial = std::make_unique<TKvDeviceSerial>(*this);
    d->fsDeviceTCP = std::make_unique<TKvDeviceTCP>(*this);
    d->fsDeviceLPT = std::make_unique<TKvDeviceLPT>(*this);
    d->fsDeviceHook = std::make_unique<TKvDeviceHook>(*this);
    d->fsDeviceRaw = std::make_unique<TKvDeviceRaw>(*this);
    d->fsDeviceWinUSB = std::make_unique<TKvDeviceWinUSB>(*this);
    d->fsDeviceBlueTooth = std::make_unique<TKvDeviceBlueTooth>(*this);
    d->fsDeviceAtivo = d->fsDeviceNenhum.get();
    // Has to follow the construction of the back ends, because it resets the serial one.
    SetDefaultValues();
}

TKvDevice::~TKvDevice()
{
    // Logged first, while the data that holds the log's name is whole.
    GravaLog(QStringLiteral("Destroy"));
    // freed in creation order; each releases what it holds open
    d->fsDeviceAtivo = nullptr;
    d->fsDeviceNenhum.reset();
    d->fsDeviceSerial.reset();
    d->fsDeviceTCP.reset();
    d->fsDeviceLPT.reset();
    d->fsDeviceHook.reset();
    d->fsDeviceRaw.reset();
    d->fsDeviceWinUSB.reset();
    d->fsDeviceBlueTooth.reset();
}

// Port text and kind

QString TKvDevice::Porta() const
{
    return d->fsPorta;
}

void TKvDevice::SetPorta(const QString& APorta)
{
    // The text is compared as given, before trimming and capitals. With COM1 active, setting
    // "COM1" again passes, while "com1" counts as a change and is refused.
    if (APorta == d->fsPorta)
        return;
    GravaLog(QStringLiteral("SetPorta(%1)").arg(APorta));
    if (d->fsAtivo)
        DoException(QStringLiteral("Não é possível mudar a Porta com o Dispositivo Ativo"));
    // Trimmed before the prefixes are tested, so " com3 " becomes "COM3". Other texts keep their
    // case, which matters for paths such as /dev/ttyUSB0.
    QString porta = Aparar(APorta);
    const QString maiusculas = porta.toUpper();
    if (maiusculas.startsWith(QLatin1String("LPT")) || maiusculas.startsWith(QLatin1String("COM")))
        porta = maiusculas;
    // Must be stored before the kind is set: SetDeviceType deduces the kind again from fsPorta and
    // would otherwise check the new kind against the old port.
    d->fsPorta = porta;
    SetDeviceType(DeduzirTipoPorta(porta));
}

TKvDeviceType TKvDevice::DeviceType() const
{
    return d->fsDeviceType;
}

void TKvDevice::SetDeviceType(TKvDeviceType ATipo)
{
    if (ATipo == d->fsDeviceType)
        return;
    GravaLog(QStringLiteral("SetDeviceType(%1)").arg(NomeDoTipo(ATipo)));
    const TKvDeviceType daPorta = DeduzirTipoPorta(d->fsPorta);
    bool confere = true;
    // Relies on the order of the enum: kinds from dtTCP on must be exactly what the port text
    // gives. File and serial may stand in for each other: on COM1, dtFile is accepted and the port
    // is written through the file back end, while dtTCP is refused.
    if (ATipo >= dtTCP)
        confere = ATipo == daPorta;
    else if (ATipo == dtFile || ATipo == dtSerial)
        confere = daPorta == dtFile || daPorta == dtSerial;
    if (!confere)
        DoException(QStringLiteral("Tipo de dispositivo informado não condiz com o valor da Porta"));
    // These two change together; a kind without its back end would send the data to the wrong
    // place.
    d->fsDeviceType = ATipo;
    d->fsDeviceAtivo = d->BackEnd(ATipo);
}

TKvDeviceType TKvDevice::DeduzirTipoPorta(const QString& APorta) const
{
    GravaLog(QStringLiteral("DeduzirTipoPorta(%1)").arg(APorta));
    TKvDeviceType tipo = dtNenhum;
    // Prefixes are tried before queue names, so a queue called "Company" is taken for a COM port,
    // and "RAW:Company" reaches it as a printer. A path such as C:\saida.prn passes every prefix
    // and, unless a queue has that name, ends at the backslash rule as a file. The system's queues
    // are asked for only when no earlier rule matches.
    for (const auto& r : regras)
        if (Atende(r, APorta)) {
            tipo = r.tipo;
            break;
        }
    GravaLog(QStringLiteral("  %1").arg(NomeDoTipo(tipo)));
    return tipo;
}

// Opening and closing

bool TKvDevice::Ativo() const
{
    return d->fsAtivo;
}

void TKvDevice::SetAtivo(bool AValue)
{
    if (AValue)
        Ativar();
    else
        Desativar();
}

void TKvDevice::Ativar()
{
    if (d->fsAtivo)
        return;
    GravaLog(QStringLiteral("Ativar - Porta %1: %2").arg(NomeDoTipo(d->fsDeviceType).mid(2), d->fsPorta));
    // SetPorta accepts a text that fits no rule; it is refused here. A kind of none opens only for
    // a text starting with NULL, which goes to the base back end.
    if (d->fsPorta.isEmpty()
        || (d->fsDeviceType == dtNenhum && !d->fsPorta.startsWith(QLatin1String("NULL"), Qt::CaseInsensitive)))
        DoException(QStringLiteral("Porta não definida"));
    d->fsDeviceAtivo->Conectar(d->fsPorta, d->fsTimeOutMilissegundos);
    // Set after the connection, so a failure leaves the device inactive and Ativar can be called
    // again.
    d->fsAtivo = true;
}

void TKvDevice::Desativar()
{
    if (!d->fsAtivo)
        return;
    GravaLog(QStringLiteral("Desativar"));
    // Cleared first: even if disconnecting throws, the device counts as closed and the port can be
    // changed.
    d->fsAtivo = false;
    d->fsDeviceAtivo->Desconectar(true);
}

// Sending and reading

void TKvDevice::EnviaString(const QByteArray& AString)
{
    // Logged through TraduzirBytes, since the data may hold control characters. Neither this
    // method nor the others that transfer data test fsAtivo; they go straight to the back end.
    GravaLog("EnviaString(" + AString + ')', true);
    d->fsDeviceAtivo->EnviaString(AString);
}

void TKvDevice::EnviaByte(quint8 AByte)
{
    GravaLog(QStringLiteral("EnviaByte(%1)").arg(AByte));
    d->fsDeviceAtivo->EnviaByte(AByte);
}

QByteArray TKvDevice::LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador)
{
    // Zero or a negative value means the device's own time-out, as in LeByte.
    if (ATimeOutMilissegundos < 1)
        ATimeOutMilissegundos = d->fsTimeOutMilissegundos;
    GravaLog("LeString(" + QByteArray::number(ATimeOutMilissegundos) + ", " + QByteArray::number(NumBytes) + ", "
                 + Terminador + ')',
             true);
    // The request is logged before and the answer after, so a read that throws leaves a request
    // without an answer line in the log.
    const QByteArray lidos = d->fsDeviceAtivo->LeString(ATimeOutMilissegundos, NumBytes, Terminador);
    GravaLog("  " + lidos, true);
    return lidos;
}

quint8 TKvDevice::LeByte(int ATimeOutMilissegundos)
{
    if (ATimeOutMilissegundos < 1)
        ATimeOutMilissegundos = d->fsTimeOutMilissegundos;
    GravaLog(QStringLiteral("LeByte(%1)").arg(ATimeOutMilissegundos));
    const quint8 b = d->fsDeviceAtivo->LeByte(ATimeOutMilissegundos);
    GravaLog(QStringLiteral("  %1").arg(b));
    return b;
}

void TKvDevice::Limpar()
{
    GravaLog(QStringLiteral("Limpar"));
    d->fsDeviceAtivo->Limpar();
}

int TKvDevice::BytesParaLer()
{
    const int n = d->fsDeviceAtivo->BytesParaLer();
    GravaLog(QStringLiteral("BytesParaLer: %1").arg(n));
    return n;
}

bool TKvDevice::EmLinha(int ATimeOutSegundos)
{
    GravaLog(QStringLiteral("EmLinha(%1)").arg(ATimeOutSegundos));
    // Seconds here, milliseconds in the back end, with one second as the least: 0 gives 1000 and 3
    // gives 3000. Unlike in LeString, 0 does not mean the device's time-out.
    const bool r = d->fsDeviceAtivo->EmLinha(qMax(ATimeOutSegundos, 1) * 1000);
    GravaLog(QStringLiteral("  %1").arg(VerdadeiroOuFalso(r)));
    return r;
}

bool TKvDevice::PedirPermissoes()
{
    GravaLog(QStringLiteral("PedirPermissoes"));
    const bool r = d->fsDeviceAtivo->PedirPermissoes();
    GravaLog(QStringLiteral("  %1").arg(VerdadeiroOuFalso(r)));
    return r;
}

bool TKvDevice::PedirPermissoesBlueTooth()
{
    GravaLog(QStringLiteral("PedirPermissoesBlueTooth"));
    // Goes to the Bluetooth back end whatever the current port, so permission can be asked before
    // a port is chosen.
    const bool r = d->fsDeviceBlueTooth->PedirPermissoes();
    GravaLog(QStringLiteral("  %1").arg(VerdadeiroOuFalso(r)));
    return r;
}

// Time-outs and pacing

int TKvDevice::TimeOutMilissegundos() const
{
    return d->fsTimeOutMilissegundos;
}

void TKvDevice::SetTimeOutMilissegundos(int AValue)
{
    if (AValue == d->fsTimeOutMilissegundos)
        return;
    GravaLog(QStringLiteral("SetTimeOutMilissegundos(%1)").arg(AValue));
    d->fsTimeOutMilissegundos = AValue;
    // Only the back end in use is told now; another one gets the value from Ativar when it
    // connects.
    d->fsDeviceAtivo->SetTimeOutMilissegundos(AValue);
}

int TKvDevice::TimeOut() const
{
    // Whole seconds, rounded down but at least 1: 2500 reads as 2 and 500 as 1. Writing the result
    // back through SetTimeOut would therefore turn 2500 into 2000.
    return qMax(1, d->fsTimeOutMilissegundos / 1000);
}

void TKvDevice::SetTimeOut(int AValue)
{
    GravaLog(QStringLiteral("SetTimeOut(%1)").arg(AValue));
    SetTimeOutMilissegundos(qMax(AValue, 1) * 1000);
}

int TKvDevice::MaxBandwidth() const
{
    return d->fsDeviceAtivo->GetMaxSendBandwidth();
}

void TKvDevice::SetMaxBandwidth(int AValue)
{
    GravaLog(QStringLiteral("SetMaxBandwidth(%1)").arg(AValue));
    // Kept by the back end in use, not by the device, so set the port first: a port of another
    // kind brings its own value.
    d->fsDeviceAtivo->SetMaxSendBandwidth(AValue);
}

int TKvDevice::SendBytesCount() const
{
    return d->fsSendBytesCount;
}

void TKvDevice::SetSendBytesCount(int AValue)
{
    // A negative value is stored as 0, and the same goes for the interval.
    d->fsSendBytesCount = qMax(AValue, 0);
}

int TKvDevice::SendBytesInterval() const
{
    return d->fsSendBytesInterval;
}

void TKvDevice::SetSendBytesInterval(int AValue)
{
    d->fsSendBytesInterval = qMax(AValue, 0);
}

// Serial settings

int TKvDevice::Baud() const { return d->fsDeviceSerial->Baud(); }
void TKvDevice::SetBaud(int AValue) { d->fsDeviceSerial->SetBaud(AValue); }
int TKvDevice::Data() const { return d->fsDeviceSerial->Data(); }
void TKvDevice::SetData(int AValue) { d->fsDeviceSerial->SetData(AValue); }
TKvSerialParity TKvDevice::Parity() const { return d->fsDeviceSerial->Parity(); }
void TKvDevice::SetParity(TKvSerialParity AValue) { d->fsDeviceSerial->SetParity(AValue); }
TKvSerialStop TKvDevice::Stop() const { return d->fsDeviceSerial->Stop(); }
void TKvDevice::SetStop(TKvSerialStop AValue) { d->fsDeviceSerial->SetStop(AValue); }
TKvHandShake TKvDevice::HandShake() const { return d->fsDeviceSerial->HandShake(); }
void TKvDevice::SetHandShake(TKvHandShake AValue) { d->fsDeviceSerial->SetHandShake(AValue); }
bool TKvDevice::SoftFlow() const { return d->fsDeviceSerial->SoftFlow(); }
void TKvDevice::SetSoftFlow(bool AValue) { d->fsDeviceSerial->SetSoftFlow(AValue); }
bool TKvDevice::HardFlow() const { return d->fsDeviceSerial->HardFlow(); }
void TKvDevice::SetHardFlow(bool AValue) { d->fsDeviceSerial->SetHardFlow(AValue); }
QString TKvDevice::ParamsString() const { return d->fsDeviceSerial->ParamsString(); }
void TKvDevice::SetParamsString(const QString& AValue) { d->fsDeviceSerial->SetParamsString(AValue); }
const os::PortaSerial::TStatus& TKvDevice::OnStatus() const { return d->fsDeviceSerial->Serial().OnStatus(); }
void TKvDevice::SetOnStatus(os::PortaSerial::TStatus AValue) { d->fsDeviceSerial->Serial().DefinirOnStatus(std::move(AValue)); }

QString TKvDevice::DeviceToString(bool OnlyException) const
{
    return d->fsDeviceSerial->ParametrosSerial(OnlyException);
}

void TKvDevice::SetDefaultValues()
{
    GravaLog(QStringLiteral("SetDefaultValues"));
    // Only the serial settings and the page position are reset; port, time-out, pacing, hooks and
    // log stay as they are.
    d->fsDeviceSerial->ValoresPadroes();
    d->fsPosImp = QPoint(0, 0);
}

// Other settings

QString TKvDevice::NomeDocumento()
{
    // The default is stored on first reading, which is why this getter is not const. A name of
    // blanks is trimmed to empty by the setter and so falls back to the default too.
    if (d->fsNomeDocumento.isEmpty())
        d->fsNomeDocumento = QStringLiteral("TKvDevice");
    return d->fsNomeDocumento;
}

void TKvDevice::SetNomeDocumento(const QString& AValue)
{
    GravaLog(QStringLiteral("SetNomeDocumento(%1)").arg(AValue));
    d->fsNomeDocumento = AValue.trimmed();
}

bool TKvDevice::ProcessMessages() const { return d->fProcessMessages; }
void TKvDevice::SetProcessMessages(bool AValue) { d->fProcessMessages = AValue; }
QString TKvDevice::ArqLOG() const { return d->fsArqLOG; }
void TKvDevice::SetArqLOG(const QString& AValue)
{
    d->fsArqLOG = AValue;
    // The USB layer is given the name separately, so both must change together.
    d->fsDeviceWinUSB->WinUSB().SetLogFile(AValue);
}
bool TKvDevice::TemArqLog() const { return !d->fsArqLOG.isEmpty(); }
QPoint TKvDevice::PosImp() const { return d->fsPosImp; }

// Discovery

void TKvDevice::AcharPortas(QStringList& AStringList)
{
    // The four searches share the caller's list and do not depend on the current port.
    AcharPortasUSB(AStringList);
    AcharPortasSeriais(AStringList, 64);
    AcharPortasRAW(AStringList);
    AcharPortasBlueTooth(AStringList, true);
}

void TKvDevice::AcharPortasBlueTooth(QStringList& AStringList, bool TodasPortas)
{
    d->fsDeviceBlueTooth->AcharPortasBlueTooth(AStringList, TodasPortas);
}

void TKvDevice::AcharPortasUSB(QStringList& AStringList)
{
    d->fsDeviceWinUSB->AcharPortasUSB(AStringList);
}

void TKvDevice::DetectarTipoEProtocoloDispositivoUSB(TKvUSBHardwareType& TipoHardware, int& ProtocoloKv)
{
    // On a port neither serial nor USB only the protocol is set, to 0; TipoHardware keeps what the
    // caller put in it.
    ProtocoloKv = 0;
    if (d->fsDeviceType == dtSerial || d->fsDeviceType == dtUSB)
        d->fsDeviceWinUSB->DetectarTipoEProtocoloDispositivoUSB(d->fsPorta, TipoHardware, ProtocoloKv);
}

void TKvDevice::AcharPortasRAW(QStringList& AStringList)
{
    d->fsDeviceRaw->AcharPortasRAW(AStringList);
}

void TKvDevice::AcharPortasSeriais(QStringList& AStringList, int UltimaPorta)
{
    d->fsDeviceSerial->AcharPortasSeriais(AStringList, UltimaPorta);
}

// Page position

void TKvDevice::ImprimePos(int Linha, int Coluna, const QByteArray& AString)
{
    // Nothing is sent for these, not even the moves, and the position stays.
    if (AString.isEmpty() || Linha < 0 || Coluna < 0)
        return;
    QPoint& pos = d->fsPosImp;
    QByteArray prefixo;
    if (Linha < pos.x())
        Eject();
    if (pos.x() < Linha) {
        prefixo.append(Linha - pos.x(), '\n');
        pos.setX(Linha);
    }
    // There is no way back but a carriage return: from column 8 to column 3 it sends one and then
    // three blanks.
    if (Coluna < pos.y()) {
        prefixo.append('\r');
        pos.setY(0);
    }
    if (pos.y() < Coluna) {
        prefixo.append(Coluna - pos.y(), ' ');
        pos.setY(Coluna);
    }
    EnviaString(prefixo + AString);
    // Each byte counts as one column, so the position holds for plain text; control codes in
    // AString would be counted too.
    pos.setY(pos.y() + int(AString.size()));
}

void TKvDevice::Eject()
{
    EnviaString(QByteArray(1, '\f'));
    // The column is left alone, so ImprimePos still sends a carriage return when the next text
    // starts further left.
    d->fsPosImp.setX(0);
}

void TKvDevice::Assign(const TKvDevice& Source)
{
    // Copies the way of talking to a device, not which one: port, kind, time-out, document name,
    // log and page position stay this device's own.
    SetBaud(Source.Baud());
    SetData(Source.Data());
    SetParity(Source.Parity());
    SetStop(Source.Stop());
    // Read from the back end the source is using and written to the one in use here, so this
    // device's port should be set before Assign.
    SetMaxBandwidth(Source.MaxBandwidth());
    SetSendBytesCount(Source.SendBytesCount());
    SetSendBytesInterval(Source.SendBytesInterval());
    SetHandShake(Source.HandShake());
    SetSoftFlow(Source.SoftFlow());
    SetHardFlow(Source.HardFlow());
    SetProcessMessages(Source.ProcessMessages());
    SetOnStatus(Source.OnStatus());
    // Both devices then call the same hooks, so whatever these refer to must outlive both.
    SetHookEnviaString(Source.HookEnviaString());
    SetHookLeString(Source.HookLeString());
    SetHookAtivar(Source.HookAtivar());
    SetHookDesativar(Source.HookDesativar());
}

const TKvDeviceHookAtivar& TKvDevice::HookAtivar() const
{
    // The hooks belong to the back end chosen by a port text starting with DLL, but can be set
    // under any port.
    return d->fsDeviceHook->HookAtivar;
}
void TKvDevice::SetHookAtivar(TKvDeviceHookAtivar AValue)
{
    d->fsDeviceHook->HookAtivar = std::move(AValue);
}
const TKvDeviceHookDesativar& TKvDevice::HookDesativar() const
{
    return d->fsDeviceHook->HookDesativar;
}
void TKvDevice::SetHookDesativar(TKvDeviceHookDesativar AValue)
{
    d->fsDeviceHook->HookDesativar = std::move(AValue);
}
const TKvDeviceHookEnviaString& TKvDevice::HookEnviaString() const
{
    return d->fsDeviceHook->HookEnviaString;
}
void TKvDevice::SetHookEnviaString(TKvDeviceHookEnviaString AValue)
{
    d->fsDeviceHook->HookEnviaString = std::move(AValue);
}
const TKvDeviceHookLeString& TKvDevice::HookLeString() const
{
    return d->fsDeviceHook->HookLeString;
}
void TKvDevice::SetHookLeString(TKvDeviceHookLeString AValue)
{
    d->fsDeviceHook->HookLeString = std::move(AValue);
}

// The device log

void TKvDevice::GravaLog(const QByteArray& AString, bool Traduz) const
{
    // An empty log name turns logging off.
    if (d->fsArqLOG.isEmpty())
        return;
    GravarLinhaDeLog(d->fsArqLOG, Traduz ? TraduzirBytes(AString) : AString);
}

void TKvDevice::GravaLog(const QString& AString) const
{
    // Tested here as well, to spare the conversion when there is no log.
    if (!d->fsArqLOG.isEmpty())
        GravaLog(ParaCp1252(AString), false);
}

void TKvDevice::DoException(const QString& mensagem) const
{
    // Logged before throwing, so the log shows the refusal even if the caller swallows it. This
    // method does not return, and callers such as SetPorta count on that to stop before changing
    // anything.
    GravaLog(QStringLiteral("Exception: %1").arg(mensagem));
    throw Exception(mensagem);
}

os::PortaSerial& TKvDevice::Serial() const
{
    // Hands out the back end's own object whatever the current kind; it belongs to the device and
    // must not be used after it is gone.
    return d->fsDeviceSerial->Serial();
}

os::SocketTcp& TKvDevice::Socket() const
{
    return d->fsDeviceTCP->Socket();
}

os::Bluetooth& TKvDevice::BlueTooth() const
{
    return d->fsDeviceBlueTooth->BlueTooth();
}

TKvUSBWinDeviceAPI& TKvDevice::WinUSB() const
{
    return d->fsDeviceWinUSB->WinUSB();
}

} // namespace kalvo
