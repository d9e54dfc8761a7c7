#pragma once

#include "printing/posprinter/KvEscPosHook.h"

namespace kalvo {

// EPSON USB printers through the maker's library "libInterfaceEpsonNF.so". The library has
// no raw read, so the status and information requests of the ESC/POS dialect are answered
// from its status functions: a request written is kept, the next read answers it.
class TEpsonUSBPrinter : public TKvPosPrinterHook {
public:
    TEpsonUSBPrinter();
    ~TEpsonUSBPrinter() override;

    static const TKvPosPrinterHookClass& Classe();
    static bool CanInitilize();
    static QString Brand() { return QStringLiteral("EPSON"); }

    void Init() override;
    void Open(const QString& APort) override;
    void Close() override;
    void WriteData(const QByteArray& AData) override;
    QByteArray ReadData(int NumBytes, int ATimeOut) override;

    // The model text, asked of the library until it answers.
    QString LerModelo();

protected:
    QString NomeDaClasse() const override;
    void CarregarFuncoes() override;
    void DescarregarFuncoes() override;

private:
    using TIniciaPorta = int (*)(const char* porta);
    using TSemArgumentos = int (*)();
    using TComandoTX = int (*)(const char* comando, int tamanho);
    using TLeTexto = int (*)(char* buffer);

    quint8 LerStatus(int pedido);
    QByteArray LerInfo(char pedido);

    TIniciaPorta xEpsonIniciaPorta = nullptr;
    TSemArgumentos xEpsonFechaPorta = nullptr;
    TComandoTX xEpsonComandoTX = nullptr;
    TSemArgumentos xEpsonLeStatus = nullptr;
    TSemArgumentos xEpsonLeStatusGaveta = nullptr;
    TLeTexto xEpsonLeStatusSlip = nullptr;
    TLeTexto xEpsonLeModelo = nullptr;
    TLeTexto xEpsonLeNumeroSerie = nullptr;
    TLeTexto xEpsonLeMICR = nullptr;
    int FStatusToRead = 0;
    char FInfoToRead = ' ';
    QString FModelo;
};

} // namespace kalvo
