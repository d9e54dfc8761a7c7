#pragma once

#include <QString>

// Where the value sits in the company's scale labels (VENDAS_PARAMETROS.BAL_POS_VALOR and
// BAL_TAM_VALOR). Each company has its own row: a store with two companies decodes each
// company's labels with that company's layout, and the label writer must read the same row.
namespace kalvo {

namespace db {
class Transacao;
class Valor;
} // namespace db

struct TLayoutValorBalanca {
    int Posicao = 8; // 1-based
    int Tamanho = 5;
};

// The label's leading characters a product's own prefix is matched with: the first 6, the first
// 7, and those before the value (6 when the value would start before position 3 or after 13).
struct TPrefixosEtiqueta {
    QString PB6;
    QString PB7;
    QString PBC;
};
TPrefixosEtiqueta PrefixosDaEtiqueta(const QString& etiqueta, const TLayoutValorBalanca& layout);

// A value of 0 or less, or none, keeps the default.
TLayoutValorBalanca LayoutValorBalanca(const db::Valor& posicao, const db::Valor& tamanho);
// The company's row, read in that (started) transaction; the defaults when it has none.
TLayoutValorBalanca LerLayoutValorBalanca(db::Transacao& transacao, int empresa);
// The logged-in company's (Dados->idEmpresa), read once per company and kept for the run.
TLayoutValorBalanca LerLayoutValorBalanca();

} // namespace kalvo
