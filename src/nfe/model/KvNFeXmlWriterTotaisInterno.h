#pragma once

#include "base/Currency.h"

namespace kalvo::nfe {

// The zero the totals and the billing compare their amounts with.
inline const Currency cZero;

} // namespace kalvo::nfe
