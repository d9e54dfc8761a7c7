#pragma once

// The FEBRABAN rules every bank's boleto follows: the 44-digit barcode (bank, currency 9, the
// general check digit, the due-date factor, the value in ten digits and the bank's 25-digit
// free field) and the 47-digit printable line with its three mod-10 fields.

#include "base/Currency.h"

#include <QDate>
#include <QString>

namespace kalvo {

// Days from 07/10/1997; from 22/02/2025 (day 10000) the count starts again at 1000. A null
// date gives 0 (no due date). Throws Exception before 07/10/1997.
int FatorVencimento(const QDate& vencimento);

// Weights 2, 1 from the right, the digits of each product summed.
int Modulo10(const QString& digitos);
// The general digit of the barcode: weights 2 to 9 from the right over the 43 other digits;
// 0, 10 and 11 become 1.
int DigitoGeralDoCodigoDeBarras(const QString& semDigito);
// The remainder of the weights 2 to `pesoMaximo` from the right, for the banks' own digits.
int RestoModulo11(const QString& digitos, int pesoMaximo = 9);

// Cents in ten digits; throws Exception for a negative value or one over 99.999.999,99.
QString ValorEmDezDigitos(Currency valor);

// The barcode of a bank's free field; throws Exception when the free field is not 25 digits.
QString CodigoDeBarrasFebraban(int banco, const QDate& vencimento, Currency valor, const QString& campoLivre);

// "BBBMC.CCCCD CCCCC.CCCCCD CCCCC.CCCCCD K FFFFVVVVVVVVVV"; empty for a text that is not a
// 44-digit barcode.
QString LinhaDigitavelDoCodigo(const QString& codigoBarras);

} // namespace kalvo
