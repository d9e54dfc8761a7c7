#pragma once

#include "printing/device/KvUSBIDDataBase.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kalvo {

class TKvUSBWinDeviceList;

// The device interface classes discovery walks (braced, lower case).
inline constexpr const char* kGUIDImpressoraUSB = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
inline constexpr const char* kGUIDPortas = "{4d36e978-e325-11ce-bfc1-08002be10318}";
inline constexpr const char* kGUIDImpressoras = "{4d36e979-e325-11ce-bfc1-08002be10318}";
inline constexpr const char* kGUIDTM = "{5dd901c0-bcf4-11d1-9738-008029e6a5b3}";
inline constexpr const char* kGUIDDispositivoUSB = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// One USB device found: its IDs, where to open it, and its names from the ID table of its list
// (looked up once, on the first read of a name).
class TKvUSBWinDevice {
public:
    explicit TKvUSBWinDevice(TKvUSBWinDeviceList* AOwner);

    QString VendorID() const { return FVendorID; }
    QString ProductID() const { return FProductID; }
    // Hexadecimal digits only, kept in lower case; else "VendorID inválido [...]".
    void SetVendorID(const QString& AValue);
    void SetProductID(const QString& AValue);

    TKvUSBHardwareType DeviceKind();
    QString VendorName();
    QString ProductModel();
    int KvProtocol() const { return FKvProtocol; } // 0 until a name was read
    // "Epson, TM-T20"; a model with a comma stands alone; unknown: "04b8, 0e03".
    QString DeviceKvName();
    // DeviceKvName, or FrendlyName when the table knows only the IDs or names the same vendor.
    QString DeviceName();

    QString DeviceInterface;
    QString USBPort;
    QString FrendlyName;
    QString HardwareID;
    QString ClassGUID() const { return FClassGUID; }
    void SetClassGUID(const QString& AValue) { FClassGUID = AValue.toLower(); }
    QString GUID() const { return FGUID; }
    void SetGUID(const QString& AValue) { FGUID = AValue.toLower(); }

private:
    void CarregarDescricoes();

    int FKvProtocol = 0;
    QString FClassGUID;
    TKvUSBHardwareType FDeviceKind = htUnknown;
    QString FGUID;
    TKvUSBWinDeviceList* FOwner;
    QString FProductID;
    QString FProductModel;
    QString FVendorID;
    QString FVendorName;
    bool FDescriptionsLoaded = false;
};

// The devices found, in order of discovery, owned; with the ID table that names them.
class TKvUSBWinDeviceList {
public:
    explicit TKvUSBWinDeviceList(const QString& ADataBaseFileName = {});
    ~TKvUSBWinDeviceList();
    TKvUSBWinDeviceList(const TKvUSBWinDeviceList&) = delete;
    TKvUSBWinDeviceList& operator=(const TKvUSBWinDeviceList&) = delete;

    int Count() const { return int(FItens.size()); }
    TKvUSBWinDevice& operator[](int i) const { return *FItens.at(std::size_t(i)); }
    void Clear() { FItens.clear(); }
    void Delete(int i);

    TKvUSBWinDevice& New(const QString& AVendorID, const QString& AProductID);
    // -1 when blank or not found.
    int FindDeviceByGUID(const QString& AGUID) const;
    // The first device whose name begins with ADeviceName, ignoring case and serial-port
    // numbers; "" gives 0, an empty list -1.
    int FindDeviceByDescription(const QString& ADeviceName) const;

    TKvUSBIDDataBase& Database() const { return *FDataBase; }

private:
    std::vector<std::unique_ptr<TKvUSBWinDevice>> FItens;
    std::unique_ptr<TKvUSBIDDataBase> FDataBase;
};

// A log line and whether the handler took it.
using TKvGravarLog = std::function<void(const QString& ALogLine, bool& Tratado)>;

// Finds USB devices through the kernel's drivers (sysfs) and talks to one through its device
// node: a usblp printer, or a USB serial adapter's tty in raw mode.
class TKvUSBWinDeviceAPI {
public:
    TKvUSBWinDeviceAPI();
    ~TKvUSBWinDeviceAPI();
    TKvUSBWinDeviceAPI(const TKvUSBWinDeviceAPI&) = delete;
    TKvUSBWinDeviceAPI& operator=(const TKvUSBWinDeviceAPI&) = delete;

    // Nothing to bind: the kernel's drivers stand in for the setup library.
    void LoadAPI() { FLoaded = true; }
    void UnLoadAPI() { FLoaded = false; }
    bool Loaded() const { return FLoaded; }

    // Empties the list and adds the printers, the serial adapters and the known devices.
    int FindUSBPrinters(TKvUSBWinDeviceList* ADeviceList = nullptr);
    // Adds every device, then keeps those of the filter's kind whose vendor is known, once each.
    int FindUSBKnownDevices(TKvUSBWinDeviceList* ADeviceList = nullptr);
    // Adds the devices of one interface class; 0 when the bus cannot be read.
    int FindUSBDevicesByGUID(const QString& AGUID, TKvUSBWinDeviceList* ADeviceList = nullptr,
                             const QString& DeviceSufix = {});

    TKvUSBWinDeviceList& DeviceList() const { return *FDeviceList; }
    TKvUSBIDDataBase& DataBase() const { return FDeviceList->Database(); }
    int DeviceIndex() const { return FDeviceIndex; }
    // Below 0: none; beyond the list: "Dispositivo USB num: n não existe"; closes an open node.
    void SetDeviceIndex(int AValue);
    TKvUSBHardwareType HardwareType() const { return FHardwareType; }
    void SetHardwareType(TKvUSBHardwareType AValue) { FHardwareType = AValue; }
    int USBHandle() const { return FUSBHandle; }
    QString InterfaceName() const { return FInterfaceName; }
    bool Active() const { return FUSBHandle >= 0; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int AValue) { FTimeOut = AValue; }
    const TKvGravarLog& OnLog() const { return FOnLog; }
    void SetOnLog(TKvGravarLog AValue) { FOnLog = std::move(AValue); }
    QString LogFile() const { return FLogFile; }
    void SetLogFile(const QString& AValue) { FLogFile = AValue; }

    // "USB" or "USB:" + the first letters of a listed device's name, or a node path.
    void Connect(const QString& AInterfaceName);
    void Close();
    // Drops what waits both ways and what earlier reads kept.
    void Purge();
    // Every byte within the time-out (0: TimeOut), or "Erro TimeOut, ao enviar n bytes para USB".
    int SendData(const QByteArray& AData, int ATimeout = 0);
    // The first bytes that come within the time-out (up to 1024), possibly none.
    QByteArray ReceivePacket(int ATimeOut = 0);
    // Up to that many bytes; the rest of a packet waits for the next count or terminator read.
    QByteArray ReceiveNumBytes(int BytesToRead, int ATimeout = 0);
    // The bytes before the terminator, which is consumed; without it, nothing (the bytes wait).
    QByteArray ReceiveTerminated(const QByteArray& ATerminator, int ATimeOut = 0);
    void DoLog(const QByteArray& AMessage, bool Translate = false, bool AddTimeStamp = true) const;
    void DoLog(const QString& AMessage) const;

private:
    [[noreturn]] void Falhar(const QString& mensagem) const;
    void ExigirAberto() const;

    bool FLoaded = false;
    std::unique_ptr<TKvUSBWinDeviceList> FDeviceList;
    int FUSBHandle = -1;
    bool FEhTerminal = false;
    QString FInterfaceName;
    int FDeviceIndex = -1;
    int FTimeOut = 1000;
    QByteArray FInternalBuffer;
    QString FLogFile;
    TKvGravarLog FOnLog;
    TKvUSBHardwareType FHardwareType = htUnknown;
};

} // namespace kalvo
