#pragma once

#include <QString>

namespace kalvo {

class TRelatorioFr3;

// Version embedded in an executable ("a.b.c.d"); two parts unless quatroPartes, every "."
// removed when semPontos; "1.0.0" when the file carries no readable version.
QString VersaoDoArquivo(const QString& caminho, bool quatroPartes = true, bool semPontos = false);

// Keeps 0-9, A-Z and a-z (the last turned upper case); drops everything else, accents included.
QString SomenteAlfanumericos(const QString& texto);

// Loads Relatorio/<nome> of the program folder into the report. A purchase script that
// refers to a guard check box the template lacks is replaced by an empty one.
// False (and an AVISO line) when the template cannot be loaded. Never throws.
bool CarregarFr3(TRelatorioFr3& relatorio, const QString& nome);

// Receipt templates whose subtotal summed the unit price are made to sum the item value.
void CorrigirSubtotalComprovante(TRelatorioFr3& relatorio);

// The subtotal text of that broken receipt (compared trimmed, without blanks, in any case)
// and its repair; our layouts get the same repair.
bool SubtotalSomaPrecoUnitario(const QString& texto);
QString SubtotalPeloValorDoItem();

} // namespace kalvo
