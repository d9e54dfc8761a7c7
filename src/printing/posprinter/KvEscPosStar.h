#pragma once

#include "printing/posprinter/KvEscPosEpson.h"

namespace kalvo {

// PosStar: Epson with its own beep, code-page prefix, drawer pulse and status requests.
class TKvEscPosStar : public TKvEscPosEpson {
public:
    explicit TKvEscPosStar(TKvPosPrinter& AOwner);

    QByteArray ComandoPaginaCodigo(TKvPosPaginaCodigo APagCodigo) override;
    QByteArray ComandoGaveta(int NumGaveta = 1) override;
    void LerStatus(TKvPosPrinterStatus& AStatus) override;
    QByteArray ComandoImprimirImagemRasterStr(const QByteArray& RasterStr, int AWidth, int AHeight) override;
};

} // namespace kalvo
