#pragma once

// C6 Bank (code 10): TLS 1.2 for its token server, and 201 for a charge it answers with 200.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPC6Bank : public TKvPSPBanco {
public:
    TKvPSPC6Bank();

protected:
    void AntesDoPedidoDeToken() override;
};

} // namespace kalvo::pix
