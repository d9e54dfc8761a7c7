#pragma once

#include <QString>
#include <QStringList>

namespace kalvo::db {

// SQL with ":NAME" parameters turned into "?" markers, and the name of each marker in order.
struct SqlPreparado {
    QString sql;
    QStringList nomes; // one per "?", upper case; empty text for a positional "?"
};

// Finds ":NAME" outside quotes, quoted identifiers and comments. A name may repeat.
// Throws ErroUsoBanco on an unterminated quote or comment.
SqlPreparado PrepararParametros(const QString& sql);

} // namespace kalvo::db
