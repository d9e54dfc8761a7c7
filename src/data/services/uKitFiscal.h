#pragma once

#include <vector>

namespace kalvo {

// One component line of a kit on a fiscal document.
struct TItemKitFiscal {
    int ID_PRODUTO = 0;
    double QTD = 0;
    double VALOR_ITEM = 0; // share of the kit line's value (2 decimals)
    double VDESCONTO = 0;
    double ACRESCIMO = 0;
    double PRECO = 0;      // VALOR_ITEM / QTD, not rounded; VALOR_ITEM when QTD is 0
};

using TItensKitFiscal = std::vector<TItemKitFiscal>;

// Shares of an amount by weights (all above 0), in cents, adding up to the amount: each line
// but the last gets its rounded share and the last the rest. When the rest would go below 0 the
// deficit is taken from the lines before it, last first, so no line is negative.
std::vector<long long> RepartirCentavos(double valor, const std::vector<double>& pesos);

// The kit line's value, discount and surcharge shared among the components (quantity and weight
// of each); a line's discount never goes above its value when the whole discount fits.
TItensKitFiscal RepartirKit(const std::vector<int>& produtos, const std::vector<double>& quantidades,
                            const std::vector<double>& pesos, double valor, double desconto, double acrescimo);

} // namespace kalvo
