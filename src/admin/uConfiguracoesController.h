#pragma once

#include <QString>

namespace kalvo {

// Rules of the configuration changes that need no database; the controller reads them.

// A column whose value never goes to the log in clear.
bool CampoSecreto(const QString& aCampo);
// The value as a log line shows it: "(vazio)", "***" for a secret column, else the value.
QString ValorParaLog(const QString& aCampo, const QString& aValor);
// An offline series typed by the operator: -1 when empty, over 3 characters or not all digits.
int NumeroDaSerie(const QString& aSerie);
// The refusal text of a new product's fiscal code of EMPRESA (CFOP, CSOSN, CST_...); empty when
// the code is empty, accepted, or the column is not one of them.
QString RecusaDoCodigoFiscal(const QString& aCampo, const QString& aCodigo);

// The refusal of a scale label whose value would not fit the 13 digits of the code (a start or
// length below 1 takes 8 or 5); empty when it fits. Decimals are dropped.
QString RecusaDaEtiquetaDaBalanca(double aPosicao, double aTamanho);

} // namespace kalvo
