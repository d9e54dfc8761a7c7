#pragma once

namespace kalvo::db {
class Transacao;
}

// Inside the item builder: the transaction of its reads.
namespace kalvo {

// The given one, or the central connection's read-only transaction (opened when closed).
db::Transacao& TransacaoDasLeituras(db::Transacao* conexao);

} // namespace kalvo
