#pragma once

#include "printing/posprinter/KvPosPrinterClass.h"

namespace kalvo {

// Daruma: a command set of its own. A printer that can answer is asked its model once active
// and told which condensed font to use; one that cannot gets that setting in front of every
// initialisation.
class TKvEscDaruma : public TKvPosPrinterClass {
public:
    explicit TKvEscDaruma(TKvPosPrinter& AOwner);

    // 1B C6, thirty "X", the parameter, nine "X".
    static QByteArray ComandoConfiguracao(char AParametro);

    QByteArray ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo) override;
    QByteArray ComandoQrCode(const QByteArray& ACodigo) override;
    QByteArray ComandoGaveta(int NumGaveta = 1) override;
    QByteArray ComandoInicializa() override;
    void Configurar() override;
    void LerStatus(TKvPosPrinterStatus& AStatus) override;
    QString LerInfo() override;
    QByteArray ComandoLogo() override;

    bool Configurado() const { return FConfigurado; }

private:
    bool FConfigurado = false;
};

} // namespace kalvo
