#pragma once

#include "base/Currency.h"

#include <QString>

// The NFC-e (model 65) of a sale from its prepared record and rows, filled into the NF-e
// component and generated as XML: every item through the fiscal item builder, the payment
// groups by the payment-type rules.
namespace kalvo {

namespace nfe {
class TKvNFe;
}

struct TPedidoDoDocumento {
    qint64 Venda = 0;
    QString Numero;                             // the record's NUMERO, as text
    QString TipoEmissao = QStringLiteral("ON"); // "OFF": offline contingency
    Currency TotalDaVenda;                      // what the payment screen charged
};

// Clears the component's notes, adds one and generates it. Any failure inside raises "Erro:"
// followed by its message.
void GerarNFCe(nfe::TKvNFe& kv, const TPedidoDoDocumento& pedido);

} // namespace kalvo
