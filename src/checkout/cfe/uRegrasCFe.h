#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QString>

// The rules of the sale's CF-e that need no database: the payment means of a payment line and
// the consumer's document.
namespace kalvo {

struct TMeioDoCFe {
    TCodigoMP cMP = TCodigoMP::mpOutros;
    bool Cartao = false; // a card: cAdmC 999 and the sale's code as cAut
};

// The means of a payment line by its kind letter, in upper case, and the sale-data layout:
// every kind gives one, so the payments reach the total; boleto and PIX have codes of their
// own from layout 0.09.
TMeioDoCFe MeioDoCFe(const QString& tipo, double versaoDadosEnt);

// A CPF or CNPJ without blanks, brackets, commas, dashes, dots and slashes.
QString DocumentoDoConsumidor(const QString& texto);

} // namespace kalvo
