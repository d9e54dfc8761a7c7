#pragma once

#include "printing/posprinter/KvPosPrinterClass.h"

namespace kalvo {

// Bematech ESC/POS: a command set of its own; barcodes, pictures and the legacy logo store
// through the Epson builders.
class TKvEscBematech : public TKvPosPrinterClass {
public:
    explicit TKvEscBematech(TKvPosPrinter& AOwner);

    QByteArray ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo) override;
    QByteArray ComandoQrCode(const QByteArray& ACodigo) override;
    QByteArray ComandoPaginaCodigo(TKvPosPaginaCodigo APagCodigo) override;
    QByteArray ComandoGaveta(int NumGaveta = 1) override;
    QByteArray ComandoInicializa() override;
    void LerStatus(TKvPosPrinterStatus& AStatus) override;
    QString LerInfo() override;
    QByteArray ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight) override;
    QByteArray ComandoLogo() override;
    QByteArray ComandoGravarLogoRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight) override;
    QByteArray ComandoApagarLogo() override;

private:
    void ConferirLogoLegado() const;
};

} // namespace kalvo
