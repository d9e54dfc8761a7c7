#pragma once

#include "printing/posprinter/KvEscPosEpson.h"

namespace kalvo {

// Diebold: Epson with italic, Code 128 without its selector, a QR code that follows the
// alignment and logos by number.
class TKvEscDiebold : public TKvEscPosEpson {
public:
    explicit TKvEscDiebold(TKvPosPrinter& AOwner);

    QByteArray ComandoCodBarras(const QByteArray& ATag, const QByteArray& ACodigo) override;
    QByteArray ComandoQrCode(const QByteArray& ACodigo) override;
    QString LerInfo() override;
    QByteArray ComandoLogo() override;
};

} // namespace kalvo
