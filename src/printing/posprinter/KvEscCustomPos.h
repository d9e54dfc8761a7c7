#pragma once

#include "printing/posprinter/KvEscPosEpson.h"

namespace kalvo {

// Custom printers: Epson with the print-mode byte for every font, no page mode, and only
// the legacy logo.
class TKvEscCustomPos : public TKvEscPosEpson {
public:
    explicit TKvEscCustomPos(TKvPosPrinter& AOwner);

    QByteArray ComandoFonte(TKvPosTipoFonte TipoFonte, bool Ligar) override;
    QByteArray ComandoQrCode(const QByteArray& ACodigo) override;
    QByteArray ComandoConfiguraModoPagina() override;
    QString LerInfo() override;
    QByteArray ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight) override;
    QByteArray ComandoGravarLogoRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight) override;
    QByteArray ComandoApagarLogo() override;
    void ConferirKeyCodes() override;
};

} // namespace kalvo
