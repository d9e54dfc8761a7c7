#pragma once

#include "printing/posprinter/KvEscBematech.h"

namespace kalvo {

// Elgin (the "VOX" model): Bematech commands with its own QR code, drawer and status.
class TKvEscElgin : public TKvEscBematech {
public:
    explicit TKvEscElgin(TKvPosPrinter& AOwner);

    QByteArray ComandoQrCode(const QByteArray& ACodigo) override;
    QByteArray ComandoGaveta(int NumGaveta = 1) override;
    void LerStatus(TKvPosPrinterStatus& AStatus) override;
};

} // namespace kalvo
