#pragma once

#include "printing/posprinter/KvEscPosEpson.h"

namespace kalvo {

// ZJiang: Epson without page mode, with its own QR code, beep and full cut (which is partial),
// and only the legacy logo.
class TKvEscZJiang : public TKvEscPosEpson {
public:
    explicit TKvEscZJiang(TKvPosPrinter& AOwner);

    QByteArray ComandoQrCode(const QByteArray& ACodigo) override;
    void ConferirKeyCodes() override;
};

} // namespace kalvo
