#pragma once

#include <QString>

namespace kalvo {

namespace db { class Conexao; }

// Session context read by the database's triggers and the terminal panel.

// SYNC_NO_ID: this computer's node identity, trimmed; null when blank.
void DefinirNoDaSessao(db::Conexao& conexao, const QString& no);
// CONEXAO_LOJA: the identity of the connection file in use; "BANCO.INI" when empty (the
// connection came from Banco.ini).
void DefinirConexaoDaSessao(db::Conexao& conexao, const QString& identidade);

} // namespace kalvo
