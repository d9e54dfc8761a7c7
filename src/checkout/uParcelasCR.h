#pragma once

#include "base/Currency.h"

#include <QChar>
#include <QString>

namespace kalvo {

class TDados;

// The receivables of one payment line of a sale being closed: the rows of the sale, letter and
// form (a second line under the same letter keeps the first line's rows).
struct TParcelamentoCR {
    qint64 Venda = 0;
    int Forma = 0;
    qint64 Cliente = 0; // the debtor: the customer, or the card operator
    int Vendedor = 0;
    QChar Letra;        // "Q", "F", "C" or "E"
    Currency Valor;
    int Parcelas = 0;
    int Intervalo = 0;
};

// Deletes the line's instalments one by one. With a billing module bound, and not on the local
// copy, each boleto is written off at the bank first; a refusal keeps that instalment and the
// ones after it, and its text comes back (empty when all went).
QString ExcluirParcelasCR(TDados& dados, const TParcelamentoCR& linha);

// Replaces the line's instalments by new ones due every interval from today. Returns the
// refusal of the deletion, when one kept the old instalments (nothing is generated then).
QString GerarParcelasCR(TDados& dados, const TParcelamentoCR& linha);

} // namespace kalvo
