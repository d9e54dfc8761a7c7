#pragma once

#include <QString>

namespace kalvo {

// The words for an NFC-e situation in operator texts ("autorizada", "cancelada"...); an unknown
// letter gives "na situação " and the letter.
QString DescricaoSituacaoNFCe(const QString& situacao);

// The TABELA_ICMS column of a destination state (trimmed, any letter case): its two letters,
// P_I for PI and T_O for TO; empty for anything that is not a column of the table.
QString ColunaIcmsDaUF(const QString& uf);

// The number of the NFC-e that locks the sale of the parameter :VENDA (null when none locks it),
// as a subquery: a statement of a sale step reads the lock with what else it needs.
QString SubconsultaDaNFCeQueTrava();

} // namespace kalvo
