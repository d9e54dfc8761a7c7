#pragma once

#include "base/Excecoes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace kalvo {

// Failures of a printer hook: missing initialisation or connection, library functions.
class EKvPosPrinterHook : public Exception {
public:
    using Exception::Exception;
};

// Stands between a hook port ("DLL...") and a printer maker's library: the receipt printer
// routes its device's opening, closing, writes and reads here. The library is a Linux shared
// object named LibName in the program folder, loaded by that absolute path only.
class TKvPosPrinterHook {
public:
    TKvPosPrinterHook();
    virtual ~TKvPosPrinterHook(); // shuts down
    TKvPosPrinterHook(const TKvPosPrinterHook&) = delete;
    TKvPosPrinterHook& operator=(const TKvPosPrinterHook&) = delete;

    virtual bool Initialized() const;
    virtual bool Connected() const;
    const QString& PrinterName() const { return fPrinterName; }
    const QString& LibName() const { return fLibName; }
    int PosPrinterModel() const { return fPosPrinterModel; } // ppEscPosEpson at creation
    const QString& Port() const { return fPort; }

    virtual void Init();
    virtual void Shutdown();
    // The port text is "USB" for texts beginning with "USB" or "DLL" in any case.
    virtual void Open(const QString& APort);
    virtual void Close();
    virtual void WriteData(const QByteArray& AData);
    virtual QByteArray ReadData(int NumBytes, int ATimeOut);

    // The library file in the program folder.
    static QString CaminhoDaBiblioteca(const QString& ALibName);

protected:
    virtual QString NomeDaClasse() const;
    void VerificarInicializada() const;
    void VerificarConectada() const;
    virtual void CarregarFuncoes();
    virtual void DescarregarFuncoes();
    // Binds one exported function of LibName (loading the library on the first call).
    void* CarregarFuncao(const char* ANome);
    template <class F>
    void CarregarFuncao(const char* ANome, F& ARef)
    {
        ARef = reinterpret_cast<F>(CarregarFuncao(ANome));
    }

    QString fPrinterName;
    QString fLibName;
    int fPosPrinterModel;
    QString fPort;
    bool fInitialized = false;
    bool fConnected = false;

private:
    void* fBiblioteca = nullptr; // the dlopen handle
};

// A hook class of the registry: its brand, whether its library is there, how to create one.
struct TKvPosPrinterHookClass {
    QString (*Brand)();
    bool (*CanInitilize)();
    std::unique_ptr<TKvPosPrinterHook> (*Criar)();
};

// Adds a class unless listed.
void RegistrarPosPrinterHook(const TKvPosPrinterHookClass& AClasse);
// The registered classes: ELGIN then EPSON, registered at the first use.
const QList<const TKvPosPrinterHookClass*>& PosPrinterHooks();

} // namespace kalvo
