#pragma once

#include "printing/posprinter/KvEscPosEpson.h"

namespace kalvo {

// GPrinter: Epson with its own beep.
class TKvEscGPrinter : public TKvEscPosEpson {
public:
    explicit TKvEscGPrinter(TKvPosPrinter& AOwner);
};

} // namespace kalvo
