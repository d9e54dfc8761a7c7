#pragma once

// The returns' rules that need no database: the CFOP of a return, the person's state, the
// abatement plan text and the totals of a note of return.

#include "base/Currency.h"

#include <QString>
#include <utility>
#include <vector>

namespace kalvo {

// A person is in the company's state when the states match (case ignored) or the person has none.
bool PessoaNaUFDaEmpresa(const QString& aUFPessoa, const QString& aUFEmpresa);

// The CFOP of an item returned by a customer: the product's own return CFOP when it has four
// characters (its first digit set by the state when it is a "1" or "2" one), else the sold one
// mapped; prefix "1" in the state, "2" outside.
QString CfopDevolucaoVenda(const QString& aVendido, bool aNaUF, const QString& aCfopDoProduto);
// The CFOP of an item sent back to a supplier: prefix "5" in the state, "6" outside.
QString CfopDevolucaoCompra(const QString& aComprado, bool aNaUF);

// CST ending in "60" or CSOSN "500": ICMS already retained by substitution.
bool IcmsStRetido(const QString& aCst, const QString& aCsosn);

// The abatement plan: one "<title>=<value>;" per title, two decimals with a point whatever the
// machine's locale, so the simulation and the write compare as text.
using TPlanoAbatimento = std::vector<std::pair<qint64, Currency>>;
QString TextoDoPlano(const TPlanoAbatimento& aPlano);
// Pieces split at ";", empty ones dropped; a title that is not a number reads 0.
TPlanoAbatimento LerPlano(const QString& aTexto);

// One item of a note of return as the totals read it (nulls as 0).
struct TItemTotalNFe {
    QString Cst, Csosn;
    Currency Total, Desconto, BaseIcms, ValorIcms, BaseIcmsSt, ValorIcmsSt, BaseIpi, ValorIpi, BasePis, ValorPis,
        BaseCofins, ValorCofins, Outros, Frete, Seguro, VIpiDevol;
};
struct TTotaisNFeDevolucao {
    Currency Subtotal, Desconto, BaseIcms, TotalIcms, BaseIcmsSt, ValorIcmsSt, BaseIpi, TotalIpi, BasePis, TotalPis,
        BaseCofins, TotalCofins, Outros, Frete, Seguro, VIpiDevol, Total;
};
// CRT 1, 2 and 4 bear ICMS on CSOSN "900", the others on CSTs ending in 00, 10, 20, 51, 70 or 90.
// The note's total carries the ICMS ST of the items that are not retained ST (vNF holds vST).
TTotaisNFeDevolucao SomarTotaisNFeDevolucao(const std::vector<TItemTotalNFe>& aItens, int aCrt);

} // namespace kalvo
