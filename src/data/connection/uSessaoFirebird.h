#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

namespace db { class Conexao; }

// Preparation of every connection to a store database, and the check of the client library
// before the first one.

// The engine version text, trimmed ("3.0.11").
QString VersaoDoMotor(db::Conexao& conexao);
// The integer of the leading digits: "4.0.5" gives 4, "3.0.12.33787" 3, a text without a
// leading digit 0.
int VersaoPrincipal(const QString& versao);
// The statements that make an engine of that version hand the newer types in their legacy
// forms: none below 4.
QStringList ComandosDeSessao(const QString& versao);
// Reads the engine version into `versao` and runs ComandosDeSessao, each without preparation.
// Failures go up.
void PrepararSessaoFirebird(db::Conexao& conexao, QString& versao);
bool TemTabelaConexaoLoja(db::Conexao& conexao);

// Checks the client library at that path: its version into `versao` (empty when unknown) and,
// when it cannot serve, the reason for the operator into `problema` (empty: usable).
void ConferirFbclient(const QString& caminho, QString& versao, QString& problema);
// The client library the program uses: the copy in the program folder when there is one,
// else the one the system's loader finds.
QString CaminhoDoFbclient();

} // namespace kalvo
