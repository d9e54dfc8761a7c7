/*
 * Keeps the list of vendor hook classes and gives the hooks a common life cycle: load a library,
 * open, transfer, close, unload. Init goes first, since Open refuses an uninitialised hook, and
 * reads and writes refuse an unconnected one. The base itself moves no bytes; it holds the state
 * flags, the port text and the library handle, and the subclasses wrap its steps with their vendor
 * calls. Loading and unloading are virtual, so Init and Shutdown here also drive the subclasses'
 * function pointers.
 */
#include "printing/posprinter/KvEscPosHook.h"

#include "base/Programa.h"
#include "printing/posprinter/KvEscPosHookElginDLL.h"
#include "printing/posprinter/KvEscPosHookEpsonDLL.h"
#include "printing/posprinter/KvPosPrinterTipos.h"

#include <QFile>

#include <dlfcn.h>

namespace kalvo {

namespace {
QList<const TKvPosPrinterHookClass*>& Registro()
{
    // Built on first use, so a registration made from another file's static initialiser still
    // finds a live list.
    static QList<const TKvPosPrinterHookClass*> lista;
    return lista;
}
} // namespace

void RegistrarPosPrinterHook(const TKvPosPrinterHookClass& AClasse)
{
    // Duplicates are found by address, and only the address is kept, so the object must outlive
    // the list; the vendor classes pass function statics, which do.
    if (!Registro().contains(&AClasse))
        Registro().append(&AClasse);
}

const QList<const TKvPosPrinterHookClass*>& PosPrinterHooks()
{
    // explicit, so that a static link keeps the vendor hooks
    static const bool registrados = [] {
        // Runs once, at the first call; a class registered before that stands ahead of these two.
        RegistrarPosPrinterHook(TElginUSBPrinter::Classe());
        RegistrarPosPrinterHook(TEpsonUSBPrinter::Classe());
        return true;
    }();
    (void)registrados;
    return Registro();
}

TKvPosPrinterHook::TKvPosPrinterHook() : fPrinterName(QStringLiteral("NONE")), fPosPrinterModel(ppEscPosEpson) {}

TKvPosPrinterHook::~TKvPosPrinterHook()
{
    // the subclasses shut down in their own destructors, while their functions still exist
    if (fBiblioteca)
        dlclose(fBiblioteca);
}

QString TKvPosPrinterHook::NomeDaClasse() const
{
    return QStringLiteral("TKvPosPrinterHook");
}

bool TKvPosPrinterHook::Initialized() const
{
    return fInitialized;
}

bool TKvPosPrinterHook::Connected() const
{
    return fConnected;
}

void TKvPosPrinterHook::VerificarInicializada() const
{
    if (!Initialized())
        throw EKvPosPrinterHook(QStringLiteral("%1 não foi inicializada").arg(NomeDaClasse()));
}

void TKvPosPrinterHook::VerificarConectada() const
{
    if (!Connected())
        throw EKvPosPrinterHook(QStringLiteral("Não conectado a impressora %1").arg(fPrinterName));
}

void TKvPosPrinterHook::CarregarFuncoes() {}

void TKvPosPrinterHook::DescarregarFuncoes()
{
    if (fBiblioteca) {
        dlclose(fBiblioteca);
        fBiblioteca = nullptr;
    }
}

QString TKvPosPrinterHook::CaminhoDaBiblioteca(const QString& ALibName)
{
    return PastaDoPrograma() + ALibName;
}

void* TKvPosPrinterHook::CarregarFuncao(const char* ANome)
{
    const auto falha = [&] {
        return EKvPosPrinterHook(QStringLiteral("Erro ao carregar a função: %1 na Biblioteca: %2")
                                     .arg(QString::fromLatin1(ANome), fLibName));
    };
    if (!fBiblioteca) {
        // never the search path: only the file beside the program
        const QByteArray caminho = QFile::encodeName(CaminhoDaBiblioteca(fLibName));
        // An empty name would give the program folder itself, which exists, so it needs its own
        // test.
        if (fLibName.isEmpty() || !QFile::exists(QFile::decodeName(caminho)))
            throw falha();
        // RTLD_NOW makes a library with unresolved functions fail here rather than at a later
        // call; RTLD_LOCAL keeps its names out of the lookups of other libraries.
        fBiblioteca = dlopen(caminho.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!fBiblioteca)
            throw falha();
    }
    void* f = dlsym(fBiblioteca, ANome);
    if (!f)
        throw falha();
    return f;
}

void TKvPosPrinterHook::Init()
{
    if (fInitialized)
        return;
    try {
        CarregarFuncoes();
    } catch (...) {
        DescarregarFuncoes(); // a library missing a function is not kept loaded
        throw;
    }
    fInitialized = true;
    fConnected = false;
    fPort.clear();
}

void TKvPosPrinterHook::Shutdown()
{
    if (!fInitialized)
        return;
    try {
        Close();
    } catch (...) {
        // the library goes anyway
    }
    DescarregarFuncoes();
    fInitialized = false;
}

void TKvPosPrinterHook::Open(const QString& APort)
{
    if (fConnected)
        return;
    const QString prefixo = APort.left(3).toUpper();
    // "dll:1" becomes "USB", while "/dev/usb/lp0" stays as given. The text is stored before the
    // check below, so the vendor overrides clear it when this throws.
    fPort = prefixo == QLatin1String("USB") || prefixo == QLatin1String("DLL") ? QStringLiteral("USB") : APort;
    VerificarInicializada();
    fConnected = true;
}

void TKvPosPrinterHook::Close()
{
    if (!fConnected)
        return;
    fPort.clear();
    fConnected = false;
}

void TKvPosPrinterHook::WriteData(const QByteArray&)
{
    VerificarConectada();
}

QByteArray TKvPosPrinterHook::ReadData(int, int)
{
    VerificarConectada();
    return {};
}

} // namespace kalvo
