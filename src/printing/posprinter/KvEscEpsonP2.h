#pragma once

#include "printing/posprinter/KvPosPrinterClass.h"

namespace kalvo {

// Epson P2 (dot-matrix, ESC/P): fonts through the command record only; no barcodes, QR code,
// drawer, cutter, status or information.
class TKvEscEpsonP2 : public TKvPosPrinterClass {
public:
    explicit TKvEscEpsonP2(TKvPosPrinter& AOwner);
};

} // namespace kalvo
