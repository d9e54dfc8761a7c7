#pragma once

#include <QString>
#include <memory>

namespace kalvo {

// Configuration keeps the ordinals: the order is fixed.
enum TKvUSBHardwareType : int { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

// "Diversos", "Impressora", "Etiquetadora", "Fiscal".
QString NomeDoHardwareUSB(TKvUSBHardwareType tipo);

// True when every character is a hexadecimal digit (the empty text too).
bool EhHexadecimal(const QString& texto);
// Raises "<campo> inválido [<texto>]" unless the text is hexadecimal.
void ValidarIDUSB(const char* campo, const QString& texto);

// The serial port a name carries in parentheses ("(COM3)", "(/dev/ttyUSB0)", any case); empty
// when it carries none.
QString PortaSerialDoNome(const QString& nome);
// The name with every occurrence of that port replaced by "VCOM", so a device is found again
// after its serial port was renumbered.
QString SubstituirPortaSerial(const QString& nome);

// The table of known USB vendors and products: the one built into the program (resource
// "KvUSBID"), or KvUSBID.ini of the program folder, which replaces it whole.
class TKvUSBIDDataBase {
public:
    explicit TKvUSBIDDataBase(const QString& ADataBaseFileName = {}, const QString& AResourceName = {});
    ~TKvUSBIDDataBase();
    TKvUSBIDDataBase(const TKvUSBIDDataBase&) = delete;
    TKvUSBIDDataBase& operator=(const TKvUSBIDDataBase&) = delete;

    void Clear();
    bool Load();
    bool Loaded() const;

    QString FileName() const;
    // A name of a file that does not exist raises "Arquivo: ... não encontrado"; else loads.
    void SetFileName(const QString& AValue);
    QString ResourceName() const;
    void SetResourceName(const QString& AValue);

    // Vendor name and product line of the two IDs; true when either name is known.
    bool FindDeviceByID(const QString& AVendorID, const QString& AProductID, QString& AVendorName,
                        QString& AProductModel, int& AKvProtocol, TKvUSBHardwareType& ADeviceKind);

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

} // namespace kalvo
