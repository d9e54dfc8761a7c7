#pragma once

#include "base/Currency.h"

#include <QString>
#include <vector>

namespace kalvo {

namespace db {
class Transacao;
}

// The receivables aging: one line per customer code with the open balance by lateness, today
// being the database's date. Titles without a due date count in the total and in no bucket.
struct TLinhaPosicao {
    qint64 cliente = 0;
    QString nome; // "(sem cliente)" for titles without one
    int qtd = 0;
    Currency aVencer, f1, f2, f3, f4, total;
};

// The select (parameter: the company) the report runs; lines by total, largest first.
const QString& SqlPosicaoReceber();
std::vector<TLinhaPosicao> LerPosicaoReceber(db::Transacao& tr, int empresa);

} // namespace kalvo
