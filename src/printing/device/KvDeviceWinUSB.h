#pragma once

#include "printing/device/KvDeviceClass.h"
#include "printing/device/KvUSBIDDataBase.h"

#include <QStringList>
#include <memory>

namespace kalvo {

class TKvUSBWinDeviceAPI;

// USB printers and adapters, reached through the kernel's usblp and USB serial drivers: port
// text "USB", "USB:" + the first letters of a device's name (any case), or "/dev/usb/lp*".
// Reads return what came in time, possibly nothing.
class TKvDeviceWinUSB : public TKvDeviceClass {
public:
    explicit TKvDeviceWinUSB(TKvDevice& AOwner);
    ~TKvDeviceWinUSB() override;

    int GetTimeOutMilissegundos() const override;
    void SetTimeOutMilissegundos(int ms) override;
    void Conectar(const QString& APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const QByteArray& AString) override;
    QByteArray LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador) override;
    void Limpar() override;

    // "USB:" + the name of each device found, in list order.
    void AcharPortasUSB(QStringList& AStringList);
    // The kind and protocol of the device behind APorta, when one is found; a "USB:" port whose
    // device is a serial adapter becomes that adapter's node.
    void DetectarTipoEProtocoloDispositivoUSB(const QString& APorta, TKvUSBHardwareType& TipoHardware,
                                              int& ProtocoloKv);

    TKvUSBWinDeviceAPI& WinUSB() const { return *fsWinUSB; }

protected:
    QString NomeDaClasse() const override;

private:
    std::unique_ptr<TKvUSBWinDeviceAPI> fsWinUSB;
};

} // namespace kalvo
