#pragma once

#include "printing/posprinter/KvEscPosHook.h"

namespace kalvo {

// ELGIN USB printers through the maker's library "libHprtPrinter.so" (the functions of its
// Windows library; the "W" ones take zero-ended UTF-16 texts).
class TElginUSBPrinter : public TKvPosPrinterHook {
public:
    TElginUSBPrinter();
    ~TElginUSBPrinter() override;

    static const TKvPosPrinterHookClass& Classe();
    static bool CanInitilize();
    static QString Brand() { return QStringLiteral("ELGIN"); }

    bool Initialized() const override { return fPrinter != nullptr; }
    void Init() override;
    void Shutdown() override;
    void Open(const QString& APort) override;
    void Close() override;
    void WriteData(const QByteArray& AData) override;
    // Whatever the library has, up to 1024 bytes; the count and time-out are the library's.
    QByteArray ReadData(int NumBytes, int ATimeOut) override;

protected:
    QString NomeDaClasse() const override;
    void CarregarFuncoes() override;
    void DescarregarFuncoes() override;

private:
    using TPrtPrinterCreatorW = int (*)(void** printer, const char16_t* model);
    using TPrtPortOpenW = int (*)(void* printer, const char16_t* port);
    using TPrtPortClose = int (*)(void* printer);
    using TPrtDirectIO = int (*)(void* printer, const unsigned char* writeData, unsigned int writeNum,
                                 unsigned char* readData, unsigned int readNum, unsigned int* readedNum);

    void CriarImpressora();

    void* fPrinter = nullptr;
    TPrtPrinterCreatorW xPrtPrinterCreatorW = nullptr;
    TPrtPortOpenW xPrtPortOpenW = nullptr;
    TPrtPortClose xPrtPortClose = nullptr;
    TPrtDirectIO xPrtDirectIO = nullptr;
};

} // namespace kalvo
