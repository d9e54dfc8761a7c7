#pragma once

#include "base/Currency.h"

namespace kalvo {

namespace db {
class Transacao;
}

// The cash the drawer should hold for one operator's shift: the float, the supplies, the cash
// settlements, the service-order cash and what the shift's finished sales left in cash (paid
// minus change), less the withdrawals. The same rows the shift's summary counts as cash, read
// without writing the summary. No rows give 0.
Currency DinheiroDoTurno(db::Transacao& tr, int usuario, int lote);

} // namespace kalvo
