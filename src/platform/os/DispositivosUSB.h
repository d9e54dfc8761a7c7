#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kalvo::os {

// A USB device as the kernel shows it under /sys/bus/usb/devices, with the nodes its drivers
// made: printers by usblp (/dev/usb/lpN), serial adapters by the USB serial drivers
// (/dev/ttyUSBN, /dev/ttyACMN). Texts the device does not report are empty.
struct DispositivoUSB {
    QString nome; // the sysfs name, "1-1.2": the same device keeps it while it stays plugged there
    QString idVendor;
    QString idProduct;
    QString revisao; // bcdDevice
    QString fabricante;
    QString produto;
    QStringList nosDeImpressora;
    QStringList nosSeriais;
};

// Every device of the bus in name order (interfaces are not devices). False, with nothing
// listed, when the folder cannot be read. The sysfs root is KALVO_RAIZ_SYS when set (tests
// build a fake tree), else /sys.
bool ListarDispositivosUSB(std::vector<DispositivoUSB>& dispositivos);

// Where a "/dev/..." node lives: under KALVO_RAIZ_DEV when set, else the name itself. Other
// names come back unchanged.
QString CaminhoDoNo(const QString& no);

} // namespace kalvo::os
