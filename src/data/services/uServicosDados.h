#pragma once

#include <QString>

namespace kalvo {

class Currency;

namespace db {
class ConsultaDados;
}

// True when the text is a GTIN-8, -12, -13 or -14 with a correct GS1 check digit.
bool ValidaGTIN(const QString& texto);
// True when every character is 0-9 (an empty text too).
bool EhSoNumero(const QString& texto);
// Half away from zero to `casas` decimals (negative: tens, hundreds...). The double form first
// writes value x 10^casas with 15 significant digits, so 2.675 is 2.68 and not 2.67; it is for
// rates and quantities, money takes the exact one.
Currency TBRound(int casas, Currency valor);
double TBRound(int casas, double valor);

// The name a restaurant table shows: "COMANDA 007" for a description with COMANDA, "MESA 007"
// for an empty one or one with MESA (the code with at least three digits), else the first 30
// characters of the upper-case description.
QString NomeVirtualDaMesa(qint64 codigo, const QString& descricao);

// Cash summary of a lot and user on the given query: kind 0 the summary lines, kind 1 the
// products sold in its finished sales. False with the message when there are no rows or the
// query failed.
bool ConsultarResumoDoCaixa(int tipo, int lote, int usuario, db::ConsultaDados& consulta, QString& mensagem);

// True when the flag is "S" and the sale has a paid line of a card kind whose payment form goes
// through TEF.
bool VendaTemCartaoParaTEF(qint64 venda, const QString& flagTef);

} // namespace kalvo
