#pragma once

#include "printing/device/KvDeviceClass.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace kalvo {

namespace os {
class Bluetooth;
class SocketBluetooth;
struct DispositivoBluetooth;
} // namespace os

// A printer paired over classic Bluetooth: port text "BTH:" + the first letters of its name
// (any case), reached through the serial port profile. A send that finds the link gone connects
// again, up to five times; reads return what came in time, possibly nothing.
class TKvDeviceBlueTooth : public TKvDeviceClass {
public:
    explicit TKvDeviceBlueTooth(TKvDevice& AOwner);
    ~TKvDeviceBlueTooth() override;

    // The process-wide Bluetooth socket time-out.
    int GetTimeOutMilissegundos() const override;
    void SetTimeOutMilissegundos(int ms) override;
    bool PedirPermissoes() override; // asks nobody: true
    void Conectar(const QString& APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const QByteArray& AString) override;
    // A time-out of 0 waits 5000 ms.
    QByteArray LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador) override;
    // Also drops the bytes kept from earlier reads, so none answers a new request.
    void Limpar() override;

    // "BTH:" + name of each paired device, printers only unless TodasPortas.
    void AcharPortasBlueTooth(QStringList& AStringList, bool TodasPortas);
    static bool IsPrinterDevice(const os::DispositivoBluetooth& ABluetoothDevice);
    // The first paired device whose name begins with AName, in upper case.
    std::optional<os::DispositivoBluetooth> GetBluetoothDevice(const QString& AName);

    os::Bluetooth& BlueTooth() const { return *fsBluetooth; }
    os::SocketBluetooth* BlueToothSocket() const { return fsBlueToothSocket.get(); }
    const os::DispositivoBluetooth* BlueToothDevice() const { return fsBlueToothDevice.get(); }

protected:
    QString NomeDaClasse() const override;

private:
    // Raises "Sem Permissão..." without permission; powers the adapter when off.
    void PrepararBluetooth();
    void AbrirSocket();
    void FecharSocket();
    QByteArray LerPacote(int ms);

    std::unique_ptr<os::Bluetooth> fsBluetooth;
    std::unique_ptr<os::SocketBluetooth> fsBlueToothSocket;
    std::unique_ptr<os::DispositivoBluetooth> fsBlueToothDevice;
    QByteArray fsInternalBuffer;
    bool fsTemPermissao = false;
};

// The pause after a send, about a second per 9600 bytes and at least 100 ms.
int PausaAposEnvioBlueTooth(qsizetype bytes);

} // namespace kalvo
