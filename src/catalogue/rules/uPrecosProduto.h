#pragma once

#include "base/Currency.h"

// The product's price chain: purchase price, extra costs in percent, cost, margin in percent,
// sale price. Prices are money; percentages are kept in the same exact fixed-point type with
// two decimals, so 1,005 rounds to 1,01 (a binary double would give 1,00).
namespace kalvo {

namespace db {
class Campo;
class ConjuntoDados;
} // namespace db

// Every result rounded to two decimals, half away from zero, in one exact step.
Currency CalcularCusto(Currency compra, Currency percentual); // compra + compra x % / 100
Currency CalcularPrecoVenda(Currency custo, Currency margem); // custo + custo x % / 100
Currency CalcularPercCustos(Currency compra, Currency custo); // 0 without a purchase price
Currency CalcularMargem(Currency custo, Currency venda);      // 0 without a cost; never negative

// The price fields of the registry, as the operator leaves them.
enum class TCampoPreco { Compra, PercCustos, Custo, Lucro, Venda, QtdAtacado, PrecoAtacado };

// Recomputes the links that follow from the field left, on the product row being edited
// (PR_CUSTO, PERC_CUSTO, PR_CUSTO2, MARGEM, PR_VENDA, PR_CUSTO_ANTERIOR).
void AoSairDoCampoDePreco(db::ConjuntoDados& produto, TCampoPreco campo);

// Changed since the row was read: from nothing to a value other than 0, or by more than
// 0,00004 from the value read.
bool CampoMudou(const db::Campo& campo);

// The chain reconciled once more at save: a cost typed apart from purchase plus percentage is
// kept (the percentage follows it and the log says so); otherwise the cost follows the purchase.
// A price still empty with a margin is computed. Nothing without a purchase price but the last.
void ReconciliarPrecosAoGravar(db::ConjuntoDados& produto);

} // namespace kalvo
