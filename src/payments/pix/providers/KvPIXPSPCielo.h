#pragma once

// Cielo (accepts 201 from its token server too) (code 14): everything in its row of the provider table.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPCielo : public TKvPSPBanco {
public:
    TKvPSPCielo() : TKvPSPBanco(14) {}
};

} // namespace kalvo::pix
