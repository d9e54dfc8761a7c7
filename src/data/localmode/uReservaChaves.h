#pragma once

#include <QString>
#include <functional>

namespace kalvo {

namespace db {
class Conexao;
} // namespace db

// The next key of a table from the blocks the server reserved for this consultation copy
// (SYNC_LOCAL_RESERVA on the copy): the lowest block that still has a free key. `copia` is the
// copy's connection that local mode keeps (null: not armed yet). `dormir` replaces the pause
// between attempts on a locked row (milliseconds); empty for the real one.
qint64 ProximaChaveReservada(db::Conexao* copia, const QString& tabela,
                             const std::function<void(int ms)>& dormir = {});

} // namespace kalvo
