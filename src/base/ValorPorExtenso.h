#pragma once

#include "base/Currency.h"

#include <QString>

namespace kalvo {

// An amount of money written out in Brazilian Portuguese, as cheques and receipts ask for it:
// "mil duzentos e trinta e quatro reais e cinquenta e seis centavos", "um milhão de reais",
// "cinquenta centavos". Rounded to centavos (a half away from zero) first; zero is "zero
// reais" and a negative amount starts with "menos".
QString ValorPorExtenso(Currency AValor);

} // namespace kalvo
