/*
 * Sends to and reads from USB devices through TKvUSBWinDeviceAPI, and searches the devices
 * present. Unlike the serial and TCP classes, it cuts long data into pieces itself, by the owner's
 * byte count and interval. Detection refreshes the device list, compares the port text with each
 * entry until one fits, and may then change the port of the owner.
 */
#include "printing/device/KvDeviceWinUSB.h"

#include "printing/device/KvDevice.h"
#include "printing/device/KvMapaDePortas.h"
#include "printing/device/KvWinUSBDevice.h"

#include <chrono>
#include <thread>

namespace kalvo {

TKvDeviceWinUSB::TKvDeviceWinUSB(TKvDevice& AOwner)
    : TKvDeviceClass(AOwner), fsWinUSB(std::make_unique<TKvUSBWinDeviceAPI>())
{
    // The log file name is handed over once, at construction.
    fsWinUSB->SetLogFile(AOwner.ArqLOG());
}

TKvDeviceWinUSB::~TKvDeviceWinUSB() = default;

QString TKvDeviceWinUSB::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceWinUSB");
}

int TKvDeviceWinUSB::GetTimeOutMilissegundos() const
{
    return fsWinUSB->TimeOut();
}

void TKvDeviceWinUSB::SetTimeOutMilissegundos(int ms)
{
    fsWinUSB->SetTimeOut(ms);
}

void TKvDeviceWinUSB::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    TKvDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    fsWinUSB->Connect(APorta);
    fsWinUSB->SetTimeOut(ATimeOutMilissegundos);
}

void TKvDeviceWinUSB::Desconectar(bool IgnorarErros)
{
    TKvDeviceClass::Desconectar(IgnorarErros);
    fsWinUSB->Close();
}

void TKvDeviceWinUSB::EnviaString(const QByteArray& AString)
{
    GravaLog(QStringLiteral("  TKvDeviceWinUSB.EnviaString"));
    // With a count of 4, ten bytes go out as 4, 4 and 2. Empty data makes the step 0 when no count
    // is set, but then the loop does not run at all.
    const qsizetype tamanho = Owner().SendBytesCount() > 0 ? Owner().SendBytesCount() : AString.size();
    const int intervalo = Owner().SendBytesInterval();
    for (qsizetype pos = 0; pos < AString.size(); pos += tamanho) {
        const QByteArray pedaco = AString.mid(pos, tamanho);
        GravaLog(QStringLiteral("  BytesToSend:%1").arg(pedaco.size()));
        fsWinUSB->SendData(pedaco, 0);
        // The pause follows the last piece as well, so the next send also starts after the
        // interval.
        if (intervalo > 0) {
            GravaLog(QStringLiteral("  Sleep(%1)").arg(intervalo));
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
        }
    }
}

QByteArray TKvDeviceWinUSB::LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador)
{
    // A byte count takes precedence and the terminator is then ignored; with neither, one packet
    // is read.
    if (NumBytes > 0)
        return fsWinUSB->ReceiveNumBytes(NumBytes, ATimeOutMilissegundos);
    if (!Terminador.isEmpty())
        return fsWinUSB->ReceiveTerminated(Terminador, ATimeOutMilissegundos);
    return fsWinUSB->ReceivePacket(ATimeOutMilissegundos);
}

void TKvDeviceWinUSB::Limpar()
{
    fsWinUSB->Purge();
}

void TKvDeviceWinUSB::AcharPortasUSB(QStringList& AStringList)
{
    GravaLog(QStringLiteral("AcharPortasUSB"));
    fsWinUSB->FindUSBPrinters();
    TKvUSBWinDeviceList& lista = fsWinUSB->DeviceList();
    for (int i = 0; i < lista.Count(); ++i)
        AStringList << QStringLiteral("USB:") + lista[i].DeviceName();
}

// TipoHardware and ProtocoloKv are written only on a match, so the caller must give them their
// starting values. When several devices fit, the first in the list is taken.
void TKvDeviceWinUSB::DetectarTipoEProtocoloDispositivoUSB(const QString& APorta, TKvUSBHardwareType& TipoHardware,
                                                           int& ProtocoloKv)
{
    // read anew: the adapter may have come back under another node
    fsWinUSB->FindUSBPrinters();
    TKvUSBWinDeviceList& lista = fsWinUSB->DeviceList();
    if (lista.Count() == 0)
        return;
    // "usb:abc" gives P "USB" and, from position 4, the name "ABC", which then passes through
    // SubstituirPortaSerial as the device names do below, so both sides are compared in the same
    // form.
    const QString U = APorta.toUpper();
    const QString P = U.left(3);
    const QString R = SubstituirPortaSerial(U.mid(4));
    // a stored COM name and a Linux node both come down to a node to compare with
    const QString no = P == QLatin1String("COM") ? CaminhoDaPorta(APorta)
                       : APorta.startsWith(QLatin1String("/dev/")) ? APorta
                                                                   : QString();
    for (int i = 0; i < lista.Count(); ++i) {
        TKvUSBWinDevice& d = lista[i];
        bool confere = false;
        // The parentheses keep ports apart: "(COM1)" is not found inside "(COM10)". A COM name
        // that yields no node skips this branch and fits none of the others.
        if (!no.isEmpty())
            confere = d.DeviceInterface == no
                      || (P == QLatin1String("COM") && d.FrendlyName.toUpper().contains(u'(' + U + u')'));
        else if (U.startsWith(QLatin1String("\\\\?")))
            confere = d.DeviceInterface.left(U.size()).compare(U, Qt::CaseInsensitive) == 0;
        else if (P == QLatin1String("USB"))
            confere = SubstituirPortaSerial(d.DeviceName()).left(R.size()).compare(R, Qt::CaseInsensitive) == 0;
        if (!confere)
            continue;
        TipoHardware = d.DeviceKind();
        ProtocoloKv = d.KvProtocol();
        GravaLog(QStringLiteral("  Dispositivo USB: %1, Tipo: %2, Protocolo: %3")
                     .arg(d.DeviceName(), NomeDoHardwareUSB(TipoHardware))
                     .arg(ProtocoloKv));
        // For an owner of type dtUSB, a device whose name carries a serial port is addressed by
        // that port from here on. Owners of other types keep their port text.
        const QString serial = PortaSerialDoNome(d.DeviceName());
        if (Owner().DeviceType() == dtUSB && !serial.isEmpty())
            Owner().SetPorta(serial);
        return;
    }
}

} // namespace kalvo
