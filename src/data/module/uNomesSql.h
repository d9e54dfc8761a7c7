#pragma once

#include <QString>

namespace kalvo {

namespace db {
class Transacao;
} // namespace db

// Table, column and generator names cannot be bound as parameters. Before one goes into SQL
// text it must match a strict pattern (a letter, then letters, digits, "_" or "$", at most 31)
// and exist in the catalogue; it then goes quoted, in upper case.

// The name in upper case; throws kalvo::Exception when it does not match the pattern.
// `oQue` names the kind in the message ("tabela", "coluna", "gerador").
QString NomeSqlConferido(const QString& nome, const QString& oQue);
// "NOME" (the name must have passed NomeSqlConferido).
QString NomeCitado(const QString& nomeConferido);

bool TabelaExiste(db::Transacao& tr, const QString& tabela);
bool ColunaExiste(db::Transacao& tr, const QString& tabela, const QString& coluna);
bool GeradorExiste(db::Transacao& tr, const QString& gerador);

// Checked against the pattern and the catalogue; each returns the quoted name or throws.
QString TabelaCitada(db::Transacao& tr, const QString& tabela);
QString ColunaCitada(db::Transacao& tr, const QString& tabela, const QString& coluna);
QString GeradorCitado(db::Transacao& tr, const QString& gerador);

} // namespace kalvo
