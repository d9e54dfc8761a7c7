#pragma once

// The hosts of the bank PSP clients and the settings kept beside them: a table built into the
// program, replaced whole by a file of the same name in the program folder.

#include <QString>
#include <QStringList>

namespace kalvo::pix {

// "KvPIXPSPEnderecos.ini".
QString NomeDaTabelaDeEnderecosPSP();
// The table's text: the program folder's file when there is one, else the built-in table.
QString TextoDaTabelaDeEnderecosPSP();
// The built-in table, whatever the program folder holds.
QString TextoEmbutidoDosEnderecosPSP();

// A value of the table by "Secao/Chave", trimmed; empty when the table lacks it.
QString ValorDaTabelaPSP(const QString& secaoEChave);
// Every "Secao/Chave" of the built-in table that is a host (settings left out).
QStringList EnderecosDaTabelaPSP();

} // namespace kalvo::pix
