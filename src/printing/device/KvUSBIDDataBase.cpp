/*
 * Turns a USB vendor and product ID pair into names, a device kind and a protocol number, using
 * ini text held in memory. FindDeviceByID loads that text on first use, from the file when it
 * exists and otherwise from the Qt resource; Clear returns the object to the not-loaded state. The
 * ID checks and the serial-port substitution are free functions that touch no table, so the device
 * list uses them as well.
 */
#include "printing/device/KvUSBIDDataBase.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"

#include <QFile>
#include <QRegularExpression>

namespace kalvo {

QString NomeDoHardwareUSB(TKvUSBHardwareType tipo)
{
    static const char* const nomes[] = {"Diversos", "Impressora", "Etiquetadora", "Fiscal"};
    // The kind may be any integer cast from table text, so the range is checked before indexing: 2
    // gives "Etiquetadora", 7 gives "7".
    return tipo >= htUnknown && tipo <= htFiscal ? QString::fromLatin1(nomes[tipo]) : QString::number(int(tipo));
}

bool EhHexadecimal(const QString& texto)
{
    for (QChar c : texto)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

void ValidarIDUSB(const char* campo, const QString& texto)
{
    if (!EhHexadecimal(texto))
        throw Exception(QStringLiteral("%1 inválido [%2]").arg(QLatin1String(campo), texto));
}

namespace {
// "(COM3)" as Windows names virtual serial ports, "(/dev/ttyUSB0)" and "(/dev/ttyACM0)" as Linux does.
const QRegularExpression& PortaEntreParenteses()
{
    // Group 1 is the port without its parentheses, so "(COM12)" yields "COM12"; the inner group
    // only separates USB from ACM.
    static const QRegularExpression r(QStringLiteral("\\((COM[^)]*|/dev/tty(USB|ACM)[^)]*)\\)"),
                                      QRegularExpression::CaseInsensitiveOption);
    return r;
}
} // namespace

QString PortaSerialDoNome(const QString& nome)
{
    const auto m = PortaEntreParenteses().match(nome);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString SubstituirPortaSerial(const QString& nome)
{
    const QString porta = PortaSerialDoNome(nome);
    if (porta.isEmpty())
        return nome;
    QString r = nome;
    // The port is replaced outside the parentheses too: "COM3 Serial (COM3)" becomes "VCOM Serial
    // (VCOM)".
    return r.replace(porta, QStringLiteral("VCOM"), Qt::CaseInsensitive);
}

struct TKvUSBIDDataBase::Dados {
    TIniFile FIni;
    QString FFileName;
    QString FResourceName;
    bool FLoaded = false;
};

TKvUSBIDDataBase::TKvUSBIDDataBase(const QString& ADataBaseFileName, const QString& AResourceName)
    : d(std::make_unique<Dados>())
{
    d->FFileName = ADataBaseFileName.isEmpty() ? PastaDoPrograma() + QStringLiteral("KvUSBID.ini") : ADataBaseFileName;
    d->FResourceName = AResourceName.isEmpty() ? QStringLiteral("KvUSBID") : AResourceName;
}

TKvUSBIDDataBase::~TKvUSBIDDataBase() = default;

void TKvUSBIDDataBase::Clear()
{
    d->FIni.SetStrings({});
    d->FLoaded = false;
}

bool TKvUSBIDDataBase::Load()
{
    // Emptied first, so a read that fails below leaves no table instead of the previous one.
    Clear();
    QByteArray bytes;
    // A file that exists but cannot be opened raises; the resource is used only when the file is
    // absent or the name is empty.
    if (!d->FFileName.isEmpty() && QFile::exists(d->FFileName)) {
        QFile f(d->FFileName);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Arquivo: %1 não pode ser lido").arg(d->FFileName));
        bytes = f.readAll();
    } else {
        // Qt resource paths are case-sensitive, and the name is looked up in upper case: "KvUSBID"
        // is opened as ":/KVUSBID".
        QFile recurso(QStringLiteral(":/") + d->FResourceName.toUpper());
        if (!recurso.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Recurso %1 não encontrado").arg(d->FResourceName));
        bytes = recurso.readAll();
    }
    d->FIni.SetStrings(QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r?\n"))));
    d->FLoaded = true;
    return true;
}

bool TKvUSBIDDataBase::Loaded() const
{
    return d->FLoaded;
}

QString TKvUSBIDDataBase::FileName() const
{
    return d->FFileName;
}

void TKvUSBIDDataBase::SetFileName(const QString& AValue)
{
    if (AValue == d->FFileName)
        return;
    // Checked before the assignment, so a refused name keeps the old name and table. An empty name
    // passes and makes Load use the resource.
    if (!AValue.isEmpty() && !QFile::exists(AValue))
        throw Exception(QStringLiteral("Arquivo: %1 não encontrado").arg(AValue));
    d->FFileName = AValue;
    Load();
}

QString TKvUSBIDDataBase::ResourceName() const
{
    return d->FResourceName;
}

void TKvUSBIDDataBase::SetResourceName(const QString& AValue)
{
    // Takes effect at the next Load; a table already in memory stays.
    d->FResourceName = AValue;
}

bool TKvUSBIDDataBase::FindDeviceByID(const QString& AVendorID, const QString& AProductID, QString& AVendorName,
                                      QString& AProductModel, int& AKvProtocol, TKvUSBHardwareType& ADeviceKind)
{
    // Reset before the validation, so an invalid ID raises with blank results instead of those of
    // an earlier device.
    AVendorName.clear();
    AProductModel.clear();
    AKvProtocol = 0;
    ADeviceKind = htUnknown;
    ValidarIDUSB("VendorID", AVendorID);
    ValidarIDUSB("ProductID", AProductID);
    if (!d->FLoaded)
        Load();
    AVendorName = d->FIni.ReadString(QStringLiteral("Vendors"), AVendorID);
    // The vendor ID is the section and the product ID the key. A value "TM-T20;1;3" gives that
    // model, htPOSPrinter and protocol 3; parts that are absent read as empty or 0.
    const QStringList partes = d->FIni.ReadString(AVendorID, AProductID).split(u';');
    AProductModel = partes.value(0);
    ADeviceKind = TKvUSBHardwareType(partes.value(1).toInt()); // not a number: 0
    AKvProtocol = partes.value(2).toInt();
    return !AVendorName.isEmpty() || !AProductModel.isEmpty();
}

} // namespace kalvo
