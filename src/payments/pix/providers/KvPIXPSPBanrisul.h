#pragma once

// Banrisul (code 11): everything in its row of the provider table.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPBanrisul : public TKvPSPBanco {
public:
    TKvPSPBanrisul() : TKvPSPBanco(11) {}
};

} // namespace kalvo::pix
