/*
 * Finds a paired Bluetooth device by name and keeps one socket to it for sending and reading.
 * Conectar picks the device and opens the socket; EnviaString reopens it from the stored device
 * when the link drops; reads by count or terminator leave surplus bytes in fsInternalBuffer for
 * the next request. The time-out is shared by the whole process, and Conectar must set it before
 * AbrirSocket, which derives its connection limit from it. A channel error while connecting is
 * logged and raised as the device's exception, while one from a send or read passes to the caller
 * as os::ErroDeCanal, except in Limpar.
 */
#include "printing/device/KvDeviceBlueTooth.h"

#include "platform/os/Bluetooth.h"
#include "platform/os/ErroDeCanal.h"
#include "platform/os/Prazo.h"
#include "printing/device/KvDevice.h"

#include <chrono>
#include <thread>

namespace kalvo {

namespace {
// Counts reconnections, not sends: the first try plus five more make at most six calls of
// EnviarTudo.
constexpr int kTentativasDeReconexao = 5;

void Dormir(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

int PausaAposEnvioBlueTooth(qsizetype bytes)
{
    // Multiplied in 64 bits so that a large size cannot overflow an int: 4800 bytes give 500 ms,
    // while 960 or fewer stay at the floor of 100.
    return int(qMax<qint64>(100, qint64(bytes) * 1000 / 9600));
}

TKvDeviceBlueTooth::TKvDeviceBlueTooth(TKvDevice& AOwner)
    : TKvDeviceClass(AOwner), fsBluetooth(std::make_unique<os::Bluetooth>())
{
}

TKvDeviceBlueTooth::~TKvDeviceBlueTooth()
{
    FecharSocket();
}

QString TKvDeviceBlueTooth::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceBlueTooth");
}

int TKvDeviceBlueTooth::GetTimeOutMilissegundos() const
{
    return os::TempoLimiteSocketBluetooth();
}

void TKvDeviceBlueTooth::SetTimeOutMilissegundos(int ms)
{
    os::DefinirTempoLimiteSocketBluetooth(ms);
}

bool TKvDeviceBlueTooth::PedirPermissoes()
{
    fsTemPermissao = true;
    return true;
}

void TKvDeviceBlueTooth::PrepararBluetooth()
{
    if (!PedirPermissoes())
        DoException(QStringLiteral("Sem Permissão para acesso a Dispositivos BlueTooth"));
    if (!fsBluetooth->Habilitado())
        fsBluetooth->Habilitar();
}

std::optional<os::DispositivoBluetooth> TKvDeviceBlueTooth::GetBluetoothDevice(const QString& AName)
{
    PrepararBluetooth();
    // Both sides are upper-cased and the first match wins, so the order of Pareados decides
    // between names with a common start: PRN1 picks PRN10 if that one is listed first.
    const QString nome = AName.toUpper();
    for (const os::DispositivoBluetooth& d : fsBluetooth->Pareados())
        if (d.nome.toUpper().startsWith(nome))
            return d;
    return std::nullopt;
}

bool TKvDeviceBlueTooth::IsPrinterDevice(const os::DispositivoBluetooth& ABluetoothDevice)
{
    // Both bits must be set: 0x680 passes, while 0x500 leaves 0x400 after the mask and fails.
    return (ABluetoothDevice.classe & 0x600) == 0x600;
}

void TKvDeviceBlueTooth::AcharPortasBlueTooth(QStringList& AStringList, bool TodasPortas)
{
    GravaLog(QStringLiteral("AcharPortasBlueTooth"));
    PrepararBluetooth();
    const bool conectado = fsBluetooth->Habilitado();
    GravaLog(conectado ? QStringLiteral("BlueTooth Conectado!") : QStringLiteral("BlueTooth Desconetado!"));
    // With the adapter still off, the caller's list stays as it came.
    if (!conectado)
        return;
    for (const os::DispositivoBluetooth& d : fsBluetooth->Pareados())
        if (TodasPortas || IsPrinterDevice(d))
            AStringList << QStringLiteral("BTH:") + d.nome;
}

void TKvDeviceBlueTooth::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    TKvDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    if (!PedirPermissoes())
        DoException(QStringLiteral("Sem Permissão para acesso a Dispositivos BlueTooth"));
    PrepararBluetooth();
    QString nome = APorta;
    if (nome.startsWith(QLatin1String("BTH:"), Qt::CaseInsensitive))
        nome = nome.mid(4);
    const auto dispositivo = GetBluetoothDevice(nome.trimmed());
    // Kept as a copy of its own, because AbrirSocket needs the device again at each reconnection,
    // long after this call.
    fsBlueToothDevice = dispositivo ? std::make_unique<os::DispositivoBluetooth>(*dispositivo) : nullptr;
    if (!fsBlueToothDevice)
        DoException(QStringLiteral("Dispositivo [%1] não encontrado ou não pareado").arg(APorta));
    SetTimeOutMilissegundos(ATimeOutMilissegundos);
    AbrirSocket();
}

void TKvDeviceBlueTooth::FecharSocket()
{
    fsBlueToothSocket.reset();
}

void TKvDeviceBlueTooth::AbrirSocket()
{
    FecharSocket();
    // a new link starts with nothing from the old one
    fsInternalBuffer.clear();
    try {
        // a Bluetooth link takes seconds to come up, whatever the read time-out
        fsBlueToothSocket = fsBluetooth->ConectarPerfil(*fsBlueToothDevice, QString::fromLatin1(os::kUuidPortaSerial),
                                                        qMax(os::TempoLimiteSocketBluetooth(), 5000));
    } catch (const os::ErroDeCanal& e) {
        GravaLog(QStringLiteral("  %1").arg(e.mensagem()));
    }
    // A failure leaves the socket null but the device set, which lets a later EnviaString try
    // again while the owner is active.
    if (!fsBlueToothSocket || !fsBlueToothSocket->Aberto()) {
        fsBlueToothSocket.reset();
        DoException(QStringLiteral("Erro ao conectar com Dispositivo [%1]").arg(fsBlueToothDevice->nome));
    }
}

void TKvDeviceBlueTooth::Desconectar(bool)
{
    FecharSocket();
    fsTemPermissao = false;
}

void TKvDeviceBlueTooth::EnviaString(const QByteArray& AString)
{
    GravaLog(QStringLiteral("  TKvDeviceBlueTooth.EnviaString"));
    if (!fsBlueToothSocket) {
        // closed on purpose: nothing to send to; lost by a reconnection that failed: try again
        if (!Owner().Ativo() || !fsBlueToothDevice)
            return;
        AbrirSocket();
    }
    for (int tentativas = 0;; ++tentativas) {
        try {
            // Each retry sends the whole AString again from its first byte.
            fsBlueToothSocket->EnviarTudo(AString);
            break;
        } catch (const os::ErroDeCanal& e) {
            // Errors other than a broken link are not retried. A reconnection that fails raises
            // from AbrirSocket and ends the send at once, whatever tries remain.
            if (!os::EhFalhaDeEnlace(e.codigo()) || tentativas >= kTentativasDeReconexao)
                throw;
            GravaLog(QStringLiteral("  Reconectando: %1").arg(e.mensagem()));
            FecharSocket();
            Dormir(100);
            AbrirSocket();
        }
    }
    Dormir(PausaAposEnvioBlueTooth(AString.size()));
}

// Shares ms among its tries by passing on only what remains; the do-while makes one try even when
// nothing is left. A time-out or an empty packet counts as no data yet, while other channel errors
// go to the caller.
QByteArray TKvDeviceBlueTooth::LerPacote(int ms)
{
    if (!fsBlueToothSocket)
        return {};
    const os::Prazo limite(ms);
    do {
        try {
            const QByteArray r = fsBlueToothSocket->ReceberPacote(limite.Restante());
            if (!r.isEmpty())
                return r;
        } catch (const os::ErroDeCanal& e) {
            if (!e.tempoEsgotado())
                throw;
        }
    } while (!limite.Vencido());
    return {};
}

QByteArray TKvDeviceBlueTooth::LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador)
{
    const int ms = ATimeOutMilissegundos == 0 ? 5000 : ATimeOutMilissegundos;
    // With neither count nor terminator the packet comes straight from the socket, and
    // fsInternalBuffer is neither read nor filled.
    if (NumBytes <= 0 && Terminador.isEmpty())
        return LerPacote(ms);
    const os::Prazo limite(ms);
    if (NumBytes > 0) {
        // A packet may hold more than was asked: for a request of 4 and a packet of 6, 4 bytes are
        // returned and 2 wait for the next call. When time runs out, the fewer bytes present are
        // returned and removed.
        while (fsInternalBuffer.size() < NumBytes && !limite.Vencido())
            fsInternalBuffer += LerPacote(limite.Restante());
        const QByteArray r = fsInternalBuffer.left(NumBytes);
        fsInternalBuffer.remove(0, r.size());
        return r;
    }
    while (!fsInternalBuffer.contains(Terminador) && !limite.Vencido())
        fsInternalBuffer += LerPacote(limite.Restante());
    // With CR LF as terminator, "OK", CR LF, "AB" returns "OK" and leaves "AB". Without a
    // terminator in time the result is empty, but the partial answer stays in the buffer for a
    // later call to complete.
    const qsizetype achou = fsInternalBuffer.indexOf(Terminador);
    if (achou < 0)
        return {};
    const QByteArray r = fsInternalBuffer.left(achou);
    fsInternalBuffer.remove(0, achou + Terminador.size());
    return r;
}

void TKvDeviceBlueTooth::Limpar()
{
    // Cleared here because the base loop asks for whole packets, which bypass this buffer.
    fsInternalBuffer.clear();
    try {
        TKvDeviceClass::Limpar();
    } catch (const os::ErroDeCanal&) {
        // a link that went away has nothing left to discard; the next send connects again
    }
}

} // namespace kalvo
