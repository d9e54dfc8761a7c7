#pragma once

#include <QString>

namespace kalvo {

// A sale line's way out of the stock as PSQL statements of a block whose variables are named:
// the product's physical balance (as TDMEstoque::AtualizaEstoque with "S" and "R"), then its
// size/colour row and its lot (as AtualizaGrade and AtualizaLote), each only when the variable
// is above 0. Defined with the stock service, whose statements these are.
QString PsqlDaSaidaDoItem(const QString& produto, const QString& grade, const QString& lote, const QString& qtd);

} // namespace kalvo
