#pragma once

#include "base/Currency.h"

#include <vector>

namespace kalvo {

// One component line of a kit on a fiscal document.
struct TItemKitFiscal {
    int ID_PRODUTO = 0;
    double QTD = 0;
    Currency VALOR_ITEM; // share of the kit line's value, in whole cents
    Currency VDESCONTO;
    Currency ACRESCIMO;
    Currency PRECO;      // VALOR_ITEM / QTD at the unit price's four decimals; VALOR_ITEM when QTD is 0
};

using TItensKitFiscal = std::vector<TItemKitFiscal>;

// Shares of an amount by weights (all above 0), each in whole cents, adding up to the amount
// rounded to cents: each line but the last gets its share rounded half away from zero and the
// last the rest. When the rest would go below 0 the deficit is taken from the lines before it,
// last first, so no line is negative.
std::vector<Currency> RepartirCentavos(Currency valor, const std::vector<double>& pesos);

// The kit line's value, discount and surcharge shared among the components (quantity and weight
// of each); a line's discount never goes above its value when the whole discount fits.
TItensKitFiscal RepartirKit(const std::vector<int>& produtos, const std::vector<double>& quantidades,
                            const std::vector<double>& pesos, Currency valor, Currency desconto, Currency acrescimo);

} // namespace kalvo
