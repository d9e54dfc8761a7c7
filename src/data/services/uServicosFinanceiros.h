#pragma once

class QDate;

namespace kalvo {

class Currency;

// Days of interest of a receivable: once today is past the due date plus the grace, every day
// since the due date counts; 0 before that or when a date is not set.
int DiasAtraso(const QDate& vencimento, const QDate& hoje, int carencia);

// The value cut (not rounded) to 1, 3 or 4 decimals, 2 for any other count. The double form is
// for quantities (a weighed item's quantity); it reads value x 10^casas through 15 significant
// digits, so 1.15 stays 1.15, and gives 0 when the value cannot be cut.
Currency Truncar(Currency valor, int casas);
double Truncar(double valor, int casas);

} // namespace kalvo
