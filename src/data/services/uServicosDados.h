#pragma once

#include <QString>

namespace kalvo {

namespace db {
class ConsultaDados;
}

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
