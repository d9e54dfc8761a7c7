#pragma once

// Inter (code 9): everything in its row of the provider table.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPInter : public TKvPSPBanco {
public:
    TKvPSPInter() : TKvPSPBanco(9) {}
};

} // namespace kalvo::pix
