#pragma once

#include "people/uRegrasBaixa.h"

#include <QDate>
#include <optional>

namespace kalvo {

class TDados;

// The reversal of one receipt of a receivable title, without widgets.

// The title's state once a receipt is gone: "A" when nothing remains received, "P" when a
// balance and some money remain, otherwise as it was.
QChar SituacaoAposEstorno(QChar atual, Currency vrecebido, Currency vlRestante);

struct TTituloEstornado {
    TTotaisTitulo totais;
    QDate dataRecebimento; // the latest remaining receipt's; null when none remains
};

// At the cash register only the lot that took a receipt may reverse it: "Recebimento não foi
// feita por este caixa!". A receipt another terminal already removed is refused too.
std::optional<TRecusa> ConferirEstornoReceber(TDados& dados, qint64 recebimento);

// Deletes the receipt with its cash-book lines and recomputes the title from the receipts that
// remain, all in one unit of work: a failure (or a receipt already gone) leaves everything.
TTituloEstornado EstornarRecebimentoReceber(TDados& dados, qint64 titulo, qint64 recebimento);

} // namespace kalvo
