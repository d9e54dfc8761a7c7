/*
 * Holds the USB devices found and answers searches by GUID or by the start of a display name. Each
 * device fetches its names from the table of its owning list on the first read and keeps them
 * until one of its IDs changes. It reaches that list through a plain pointer, so a device must not
 * outlive its list.
 */
#include "printing/device/KvWinUSBDevice.h"

#include "base/Excecoes.h"

#include <QStringList>

namespace kalvo {

TKvUSBWinDevice::TKvUSBWinDevice(TKvUSBWinDeviceList* AOwner) : FOwner(AOwner) {}

void TKvUSBWinDevice::SetVendorID(const QString& AValue)
{
    if (AValue == FVendorID)
        return;
    ValidarIDUSB("VendorID", AValue);
    FVendorID = AValue.toLower();
    // The cached names belong to the old pair of IDs; the next read of a name looks up the new
    // one.
    FDescriptionsLoaded = false;
}

void TKvUSBWinDevice::SetProductID(const QString& AValue)
{
    if (AValue == FProductID)
        return;
    ValidarIDUSB("ProductID", AValue);
    FProductID = AValue.toLower();
    FDescriptionsLoaded = false;
}

void TKvUSBWinDevice::CarregarDescricoes()
{
    // A device without an owner keeps empty names and htUnknown. The flag is set only after the
    // lookup returns, so one that raises is tried again at the next read.
    if (FDescriptionsLoaded || !FOwner)
        return;
    FOwner->Database().FindDeviceByID(FVendorID, FProductID, FVendorName, FProductModel, FKvProtocol, FDeviceKind);
    FDescriptionsLoaded = true;
}

TKvUSBHardwareType TKvUSBWinDevice::DeviceKind()
{
    CarregarDescricoes();
    return FDeviceKind;
}

QString TKvUSBWinDevice::VendorName()
{
    CarregarDescricoes();
    return FVendorName;
}

QString TKvUSBWinDevice::ProductModel()
{
    CarregarDescricoes();
    return FProductModel;
}

QString TKvUSBWinDevice::DeviceKvName()
{
    CarregarDescricoes();
    QString nome;
    if (FProductModel.contains(u','))
        nome = FProductModel;
    else {
        QStringList partes;
        for (const QString& p : {FVendorName, FProductModel})
            if (!p.trimmed().isEmpty())
                partes << p;
        nome = partes.join(QStringLiteral(", "));
    }
    // The result is never empty, and the ID form has its comma at index 4, which DeviceName relies
    // on.
    return nome.isEmpty() ? FVendorID + QStringLiteral(", ") + FProductID : nome;
}

QString TKvUSBWinDevice::DeviceName()
{
    const QString nome = DeviceKvName();
    const qsizetype virgula = nome.indexOf(u',');
    if (FrendlyName.isEmpty() || virgula < 0)
        return nome;
    const QString antes = nome.left(virgula).trimmed();
    // For "04b8, 0e03" the comma is at index 4 and both sides are hexadecimal, so the text the
    // device reports says more.
    const bool soOsIDs = virgula == 4 && EhHexadecimal(antes) && EhHexadecimal(nome.mid(virgula + 1).trimmed());
    // The comparison minds case: vendor "Epson" accepts "Epson TM-T20 (/dev/ttyUSB0)" but not
    // "EPSON TM-T20".
    if (soOsIDs || FrendlyName.startsWith(antes))
        return FrendlyName;
    return nome;
}

TKvUSBWinDeviceList::TKvUSBWinDeviceList(const QString& ADataBaseFileName)
    : FDataBase(std::make_unique<TKvUSBIDDataBase>(ADataBaseFileName))
{
}

TKvUSBWinDeviceList::~TKvUSBWinDeviceList() = default;

void TKvUSBWinDeviceList::Delete(int i)
{
    // The index must be within the list, since erase does not check it. The device is destroyed
    // and those after it move down by one.
    FItens.erase(FItens.begin() + i);
}

TKvUSBWinDevice& TKvUSBWinDeviceList::New(const QString& AVendorID, const QString& AProductID)
{
    auto d = std::make_unique<TKvUSBWinDevice>(this);
    // The IDs are set before the device joins the list, so an invalid one raises and leaves the
    // list unchanged.
    d->SetVendorID(AVendorID);
    d->SetProductID(AProductID);
    FItens.push_back(std::move(d));
    // The reference survives later growth of the vector, which moves the pointers and not the
    // devices.
    return *FItens.back();
}

int TKvUSBWinDeviceList::FindDeviceByGUID(const QString& AGUID) const
{
    const QString guid = AGUID.trimmed().toLower();
    if (guid.isEmpty())
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (FItens[std::size_t(i)]->GUID() == guid)
            return i;
    return -1;
}

int TKvUSBWinDeviceList::FindDeviceByDescription(const QString& ADeviceName) const
{
    if (FItens.empty())
        return -1;
    if (ADeviceName.isEmpty())
        return 0;
    // the length of the substituted text: "(/dev/ttyusb1)" and "(VCOM)" differ in length
    const QString procurado = SubstituirPortaSerial(ADeviceName).toUpper();
    // A stored "Epson TM (COM3)" and a device now named "Epson TM (/dev/ttyUSB1)" both become
    // "EPSON TM (VCOM)". Among several matches the earliest discovered wins.
    for (int i = 0; i < Count(); ++i)
        if (SubstituirPortaSerial(FItens[std::size_t(i)]->DeviceName()).left(procurado.size()).toUpper() == procurado)
            return i;
    return -1;
}

} // namespace kalvo
