#pragma once

#include "platform/db/Conexao.h"

#include <QString>
#include <QStringList>

namespace kalvo {

struct OpcoesCriacao {
    QString alvo;        // embedded path, or host/port:path on a server
    bool recriar = false; // drop an existing database first
    bool demo = false;    // add the demo store
    QString livro;        // a book file to use instead of the compiled-in one
    QString usuario;      // default: KALVO_FB_USER or SYSDBA
    QString senha;        // default: KALVO_FB_PASSWORD
};

// The connection described by a target text ("path", "host:path", "host/port:path").
db::ParametrosConexao ParametrosDoAlvo(const QString& alvo, const QString& usuario, const QString& senha);

// Builds a database from db/base, the migration book and, with demo, db/demo; records every
// migration in SCHEMA_MIGRACAO as the back-office program does. Throws kalvo::Exception.
void CriarBanco(const OpcoesCriacao& opcoes);

} // namespace kalvo
