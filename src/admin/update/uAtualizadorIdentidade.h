#pragma once

// The reseller identity "identidade-revenda.json": the system's title and contacts in CONFIG
// and the technical responsible of every NF-e and NFC-e, written in one transaction.

#include <QString>

namespace kalvo {

namespace db {
class Conexao;
}

// Checks and writes one identity document; False with the operator's text. A refused document
// leaves the data as it was.
bool AplicarIdentidade(db::Conexao* aConexao, const QString& aTexto, QString& aErro);

// Applies "identidade-revenda.json" of aPasta (with its trailing "/") and deletes it, under the
// updater's lock of that folder; True when there is none. False with the operator's text.
bool AplicarIdentidadePendente(db::Conexao& aConexao, const QString& aPasta, QString& aErro);

} // namespace kalvo
