#pragma once

#include "platform/os/PortaSerial.h"
#include "printing/device/KvDeviceHook.h"
#include "printing/device/KvDeviceTipos.h"
#include "printing/device/KvUSBIDDataBase.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvo {

class TKvUSBWinDeviceAPI;

namespace os {
class SocketTcp;
class Bluetooth;
}

// The installed printers, for port texts that name one: CUPS's queues unless a list is set
// here (tests); an empty function returns to CUPS.
using TListaDeImpressoras = std::function<QStringList()>;
void DefinirListaDeImpressoras(TListaDeImpressoras lista);

// The port of a device (a receipt printer, a scale...): the port text Porta selects the kind
// of port and its back end, and every open, close, send and read goes through it. Bytes pass
// unchanged. Besides the stored Windows names, Linux paths are ports: "/dev/tty*" a serial
// port, "/dev/usb/lp*" a USB printer, "/dev/lp*" a parallel printer written raw, any other
// absolute path a file. One owner, one thread (the caller's).
class TKvDevice : public QObject {
    Q_OBJECT
public:
    explicit TKvDevice(QObject* AOwner = nullptr);
    ~TKvDevice() override;

    // Port text and kind
    QString Porta() const;
    // Refused while active; trimmed, "COM..." and "LPT..." upper-cased; deduces DeviceType.
    void SetPorta(const QString& APorta);
    TKvDeviceType DeviceType() const;
    // Must fit Porta; selects the back end.
    void SetDeviceType(TKvDeviceType ATipo);
    TKvDeviceType DeduzirTipoPorta(const QString& APorta) const;
    bool IsSerialPort() const { return DeviceType() == dtSerial; }
    bool IsParallelPort() const { return DeviceType() == dtParallel; }
    bool IsTCPPort() const { return DeviceType() == dtTCP; }
    bool IsRawPort() const { return DeviceType() == dtRawPrinter; }
    bool IsTXTFilePort() const { return DeviceType() == dtFile; }
    bool IsDLLPort() const { return DeviceType() == dtHook; }
    bool IsUSBPort() const { return DeviceType() == dtUSB; }

    // Opening and closing
    bool Ativo() const;
    void SetAtivo(bool AValue);
    void Ativar();
    void Desativar();

    // Sending and reading; none of these requires Ativo (each back end answers for itself).
    void EnviaString(const QByteArray& AString);
    void EnviaByte(quint8 AByte);
    // A time-out below 1 means TimeOutMilissegundos.
    QByteArray LeString(int ATimeOutMilissegundos = 0, int NumBytes = 0, const QByteArray& Terminador = {});
    quint8 LeByte(int ATimeOutMilissegundos = 0);
    void Limpar();
    int BytesParaLer();
    bool EmLinha(int ATimeOutSegundos = 1);
    bool PedirPermissoes();
    // The same, of the Bluetooth back end whatever the port.
    bool PedirPermissoesBlueTooth();

    // Time-outs and pacing
    int TimeOutMilissegundos() const;
    void SetTimeOutMilissegundos(int AValue);
    int TimeOut() const; // whole seconds, at least 1
    void SetTimeOut(int AValue);
    int MaxBandwidth() const;
    void SetMaxBandwidth(int AValue);
    int SendBytesCount() const;
    void SetSendBytesCount(int AValue); // 0: all at once
    int SendBytesInterval() const;
    void SetSendBytesInterval(int AValue); // milliseconds after each chunk

    // Serial settings, kept whatever the kind of port
    int Baud() const;
    void SetBaud(int AValue);
    int Data() const;
    void SetData(int AValue);
    TKvSerialParity Parity() const;
    void SetParity(TKvSerialParity AValue);
    TKvSerialStop Stop() const;
    void SetStop(TKvSerialStop AValue);
    TKvHandShake HandShake() const;
    void SetHandShake(TKvHandShake AValue);
    bool SoftFlow() const;
    void SetSoftFlow(bool AValue);
    bool HardFlow() const;
    void SetHardFlow(bool AValue);
    QString ParamsString() const;
    void SetParamsString(const QString& AValue);
    const os::PortaSerial::TStatus& OnStatus() const;
    void SetOnStatus(os::PortaSerial::TStatus AValue);
    QString DeviceToString(bool OnlyException) const;
    void SetDefaultValues();

    // Other settings
    QString NomeDocumento(); // "TKvDevice" until set
    void SetNomeDocumento(const QString& AValue);
    bool ProcessMessages() const;
    void SetProcessMessages(bool AValue);
    QString ArqLOG() const;
    void SetArqLOG(const QString& AValue);
    bool TemArqLog() const;
    QPoint PosImp() const; // x = line, y = column

    // Discovery
    void AcharPortas(QStringList& AStringList);
    void AcharPortasSeriais(QStringList& AStringList, int UltimaPorta = 64);
    void AcharPortasRAW(QStringList& AStringList);
    // "USB:" + name of the USB devices found (the list is read anew).
    void AcharPortasUSB(QStringList& AStringList);
    // The kind and printer protocol of the USB device behind a serial or USB port (ProtocoloKv
    // 0 and TipoHardware untouched when none is found). A "USB:" port whose device is a serial
    // adapter becomes the adapter's node, a serial port. Call it while inactive.
    void DetectarTipoEProtocoloDispositivoUSB(TKvUSBHardwareType& TipoHardware, int& ProtocoloKv);
    // "BTH:" + name of the paired devices, printers only unless TodasPortas.
    void AcharPortasBlueTooth(QStringList& AStringList, bool TodasPortas = false);

    // Page position: line feeds, a carriage return and blanks bring the head there first.
    void ImprimePos(int Linha, int Coluna, const QByteArray& AString);
    void Eject();

    // The hooks of a hook port ("DLL..."), kept by its back end.
    const TKvDeviceHookAtivar& HookAtivar() const;
    void SetHookAtivar(TKvDeviceHookAtivar AValue);
    const TKvDeviceHookDesativar& HookDesativar() const;
    void SetHookDesativar(TKvDeviceHookDesativar AValue);
    const TKvDeviceHookEnviaString& HookEnviaString() const;
    void SetHookEnviaString(TKvDeviceHookEnviaString AValue);
    const TKvDeviceHookLeString& HookLeString() const;
    void SetHookLeString(TKvDeviceHookLeString AValue);

    // Serial settings, pacing, the status callback and the hooks of another device; not the port.
    void Assign(const TKvDevice& Source);

    // The device log (ArqLOG): one line per call, bytes in readable form when Traduz.
    void GravaLog(const QByteArray& AString, bool Traduz = false) const;
    void GravaLog(const QString& AString) const;
    // Logs "Exception: " + the message and raises it.
    [[noreturn]] void DoException(const QString& mensagem) const;

    // The library objects of the back ends, for callers that need them directly.
    os::PortaSerial& Serial() const;
    os::SocketTcp& Socket() const;
    os::Bluetooth& BlueTooth() const;
    TKvUSBWinDeviceAPI& WinUSB() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

} // namespace kalvo
