#pragma once

#include <QString>

namespace kalvo {

namespace db {
class Conexao;
}
class TKvTEFResp;

// After a card answer was undone: the payment row it charged (CODIGO and NSU of the answer) is
// charged again while its sale is open ("X") or a pre-sale ("G"), in a transaction of its own
// that commits nothing else. A finished sale's row stays: the operator's warning comes back.
// Empty when the row was freed or is not the answer's any more.
QString DesmarcarCartaoDesfeito(db::Conexao& conexao, const TKvTEFResp& resposta);
// The same on the central connection; nothing without the data module.
QString DesmarcarCartaoDesfeito(const TKvTEFResp& resposta);

} // namespace kalvo
