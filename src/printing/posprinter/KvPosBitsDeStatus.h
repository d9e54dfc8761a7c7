#pragma once

#include "printing/posprinter/KvPosPrinterTipos.h"

#include <initializer_list>

namespace kalvo {

// One bit group of a status answer byte and the member it reports.
struct TKvBitDeStatus {
    quint8 bits;
    bool quandoLimpo; // the member applies when these bits are clear, else when any of them is set
    TKvPosTipoStatus status;
};

// Adds to AStatus the members the answer byte reports.
inline void AplicarBitsDeStatus(quint8 AByte, std::initializer_list<TKvBitDeStatus> ABits, TKvPosPrinterStatus& AStatus)
{
    for (const auto& b : ABits)
        if (b.quandoLimpo ? (AByte & b.bits) == 0 : (AByte & b.bits) != 0)
            AStatus.Incluir(b.status);
}

} // namespace kalvo
