#pragma once

// Exact decimal numbers shared by Currency and the pt-BR text routines; not for other folders.

#include "base/Currency.h"

#include <QString>
#include <optional>
#include <string>

namespace kalvo::detalhe {

// digitos x 10^expoente; digitos has no leading zeros and is empty for zero.
struct DecimalExato {
    bool negativo = false;
    std::string digitos;
    int expoente = 0;

    bool zero() const noexcept { return digitos.empty(); }
};

// 15 significant digits, as the number is shown: removes the noise of binary fractions.
// NaN and infinity give nothing.
std::optional<DecimalExato> DeDouble(double v);
DecimalExato DeCurrency(Currency c);
DecimalExato DeInteiro(long long v);
// Nearest double (correctly rounded).
double ParaDouble(const DecimalExato& d);
// Rounded half away from zero to four decimals; nothing when it does not fit.
std::optional<Currency> ParaCurrency(DecimalExato d);

// Drops every digit below 10^-casas by the rule (casas may be negative: tens, hundreds).
void Arredondar(DecimalExato& d, int casas, TArredondamento regra);

// Digits of the integer part (at least `minimoInteiro`, with grouping when asked) and of the
// fraction (exactly `casas`, which must already be the rounding): the pieces of a formatted number.
QString ParteInteira(const DecimalExato& d, int minimoInteiro, QChar milhar);
QString ParteDecimal(const DecimalExato& d, int casas);

// pt-BR text rounded half away from zero to `casas` (0 or more): "-1.234,56".
QString TextoBR(DecimalExato d, int casas, bool milhares);

// The strict pt-BR reading behind LerNumeroBR and Currency::FromString.
std::optional<DecimalExato> LerDecimalBR(const QString& texto);

} // namespace kalvo::detalhe
