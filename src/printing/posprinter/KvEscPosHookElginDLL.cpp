/*
 * Drives the printer library through an opaque printer object that the bound functions share. Init
 * binds the functions and then creates the object; from then on its pointer, not the base's flag,
 * answers Initialized(). Opening, transfers and closing hand that pointer to the library, where 0
 * from creating, opening or closing means success.
 */
#include "printing/posprinter/KvEscPosHookElginDLL.h"

#include <QFileInfo>

namespace kalvo {

namespace {
const QString kLibName = QStringLiteral("libHprtPrinter.so");

std::u16string Utf16(const QString& texto)
{
    return texto.toStdU16String(); // c_str() ends it with a zero
}
} // namespace

const TKvPosPrinterHookClass& TElginUSBPrinter::Classe()
{
    static const TKvPosPrinterHookClass classe{
        &TElginUSBPrinter::Brand, &TElginUSBPrinter::CanInitilize,
        []() -> std::unique_ptr<TKvPosPrinterHook> { return std::make_unique<TElginUSBPrinter>(); }};
    return classe;
}

bool TElginUSBPrinter::CanInitilize()
{
    return QFileInfo(CaminhoDaBiblioteca(kLibName)).isFile();
}

TElginUSBPrinter::TElginUSBPrinter()
{
    fPrinterName = QStringLiteral("ELGIN");
    fLibName = kLibName;
}

TElginUSBPrinter::~TElginUSBPrinter()
{
    Shutdown();
}

QString TElginUSBPrinter::NomeDaClasse() const
{
    return QStringLiteral("TElginUSBPrinter");
}

void TElginUSBPrinter::CarregarFuncoes()
{
    // fPrinter is still null while Init runs, so the binding goes ahead; once an object exists the
    // bound pointers are left alone.
    if (Initialized())
        return;
    CarregarFuncao("PrtPrinterCreatorW", xPrtPrinterCreatorW);
    CarregarFuncao("PrtPortOpenW", xPrtPortOpenW);
    CarregarFuncao("PrtPortClose", xPrtPortClose);
    CarregarFuncao("PrtDirectIO", xPrtDirectIO);
}

void TElginUSBPrinter::DescarregarFuncoes()
{
    TKvPosPrinterHook::DescarregarFuncoes();
    // These pointed into the library just released, so none may be called until the next Init
    // binds them again.
    xPrtPrinterCreatorW = nullptr;
    xPrtPortOpenW = nullptr;
    xPrtPortClose = nullptr;
    xPrtDirectIO = nullptr;
}

void TElginUSBPrinter::Init()
{
    if (Initialized())
        return;
    try {
        TKvPosPrinterHook::Init();
        CriarImpressora();
    } catch (...) {
        fPrinter = nullptr;
        // The base's Init has already set this flag when creating the object fails; left set, a
        // retry would skip the loading and call a null function pointer.
        fInitialized = false;
        DescarregarFuncoes();
        throw;
    }
}

void TElginUSBPrinter::CriarImpressora()
{
    fPrinter = nullptr;
    void* impressora = nullptr;
    const int r = xPrtPrinterCreatorW(&impressora, Utf16(QStringLiteral("i7")).c_str());
    if (r != 0)
        throw EKvPosPrinterHook(QStringLiteral("Erro ao criar instância do Objeto da impressora ELGIN: %1").arg(r));
    fPrinter = impressora;
}

void TElginUSBPrinter::Shutdown()
{
    // Lets the destructor follow an explicit Shutdown without closing or unloading twice.
    if (!fInitialized && !fPrinter)
        return;
    // Initialized() follows fPrinter: the base sees it set while it closes and unloads
    try {
        Close();
    } catch (...) {
    }
    DescarregarFuncoes();
    fInitialized = false;
    fPrinter = nullptr;
}

void TElginUSBPrinter::Open(const QString& APort)
{
    if (Connected())
        return;
    try {
        TKvPosPrinterHook::Open(APort);
        const int r = xPrtPortOpenW(fPrinter, Utf16(fPort).c_str());
        if (r != 0)
            throw Exception(QStringLiteral("Erro ao Abrir porta %1 da impressora %2").arg(fPort, fPrinterName));
    } catch (...) {
        // The base marks the hook connected before the vendor port is opened, so a failure has to
        // take that back.
        fConnected = false;
        fPort.clear();
        throw;
    }
}

void TElginUSBPrinter::Close()
{
    if (!Connected())
        return;
    const int r = xPrtPortClose(fPrinter);
    if (r != 0)
        throw Exception(QStringLiteral("Erro ao Fechar a porta %1 da impressora %2").arg(fPort, fPrinterName));
    TKvPosPrinterHook::Close();
}

void TElginUSBPrinter::WriteData(const QByteArray& AData)
{
    VerificarConectada();
    xPrtDirectIO(fPrinter, reinterpret_cast<const unsigned char*>(AData.constData()), unsigned(AData.size()), nullptr,
                 0, nullptr);
}

QByteArray TElginUSBPrinter::ReadData(int, int)
{
    VerificarConectada();
    QByteArray buffer(1024, '\0');
    unsigned int lidos = 0;
    // One function serves both directions: here the write side is null and empty, in WriteData the
    // read side is.
    xPrtDirectIO(fPrinter, nullptr, 0, reinterpret_cast<unsigned char*>(buffer.data()), 1024, &lidos);
    // A count of 12 leaves 12 bytes, a count of 2000 is held to the 1024 of the buffer, and 0
    // gives an empty array.
    buffer.truncate(qMin<qsizetype>(lidos, buffer.size()));
    return buffer;
}

} // namespace kalvo
