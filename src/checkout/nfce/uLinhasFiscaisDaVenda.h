#pragma once

// The sale's lines as the fiscal notes (NFC-e and NF-e) take them: read once, kits split into
// their components.

#include "base/Currency.h"
#include "platform/db/Valor.h"

#include <QString>
#include <functional>
#include <vector>

namespace kalvo {

namespace db {
class Transacao;
}

struct TLinhaFiscalDaVenda {
    qint64 ItemVenda = 0; // 0 for kit components: no serial, batch or size
    qint64 Produto = 0;
    qint64 Similar = 0;
    QString Descricao; // the product's, else the line's barcode when the product is gone
    double Qtd = 0;
    Currency Preco, Valor, Desconto, Acrescimo;
    db::Valor Lote, Grade;
};

std::vector<TLinhaFiscalDaVenda> LerLinhasFiscaisDaVenda(db::Transacao& tr, qint64 venda);

// Calls `linha` for each row the note gets: a kit line becomes its components (as recorded on
// the sale, else the kit's recipe); a kit with neither stays one row rather than leaving the
// note short. `componente` tells a kit's component from a line of the sale.
void PercorrerLinhasFiscais(const std::vector<TLinhaFiscalDaVenda>& linhas,
                            const std::function<void(const TLinhaFiscalDaVenda& l, bool componente)>& linha);

} // namespace kalvo
