/*
 * Turns a provider code into a new bank client, handed back through the common base so that one
 * test can run the same steps over many banks. The caller owns the client and links it to a
 * component before making calls.
 */
#pragma once

// Every bank client by code, made fresh.

#include "payments/pix/providers/KvPIXPSPAilos.h"
#include "payments/pix/providers/KvPIXPSPBancoDoBrasil.h"
#include "payments/pix/providers/KvPIXPSPBanrisul.h"
#include "payments/pix/providers/KvPIXPSPBradesco.h"
#include "payments/pix/providers/KvPIXPSPC6Bank.h"
#include "payments/pix/providers/KvPIXPSPCielo.h"
#include "payments/pix/providers/KvPIXPSPGerenciaNet.h"
#include "payments/pix/providers/KvPIXPSPInter.h"
#include "payments/pix/providers/KvPIXPSPItau.h"
#include "payments/pix/providers/KvPIXPSPPagSeguro.h"
#include "payments/pix/providers/KvPIXPSPSantander.h"
#include "payments/pix/providers/KvPIXPSPSicoob.h"
#include "payments/pix/providers/KvPIXPSPSicredi.h"

#include <memory>

namespace kalvo::pix::teste {

inline std::unique_ptr<TKvPSPBanco> NovoProvedor(int codigo)
{
    // The codes have gaps: 5 stands for the company's own key, which has no provider behind it,
    // and 6 has no client here either.
    switch (codigo) {
    case 0: return std::make_unique<TKvPSPBancoDoBrasil>();
    case 1: return std::make_unique<TKvPSPGerenciaNet>();
    case 2: return std::make_unique<TKvPSPSantander>();
    case 3: return std::make_unique<TKvPSPSicoob>();
    case 4: return std::make_unique<TKvPSPBradesco>();
    case 7: return std::make_unique<TKvPSPItau>();
    case 8: return std::make_unique<TKvPSPSicredi>();
    case 9: return std::make_unique<TKvPSPInter>();
    case 10: return std::make_unique<TKvPSPC6Bank>();
    case 11: return std::make_unique<TKvPSPBanrisul>();
    case 12: return std::make_unique<TKvPSPAilos>();
    case 13: return std::make_unique<TKvPSPPagSeguro>();
    case 14: return std::make_unique<TKvPSPCielo>();
    }
    // An unlisted code gives null instead of an exception, so callers looping over codes must
    // check the pointer.
    return nullptr;
}

} // namespace kalvo::pix::teste
