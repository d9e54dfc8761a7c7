#pragma once

#include "checkout/cupom/uCupomPedido.h"

#include <QString>
#include <vector>

namespace kalvo::db {
class Transacao;
}

// The order's receipts read from the sale and printed on this terminal's receipt printer
// through the printing service; the last texts stay beside the program ("caixa.txt",
// "ticket.txt") for a reprint by hand. No dialogs here: the outcome page shows the answers.
namespace kalvo {

// A DAV-like text kept as "caixa.txt" and printed under the logo on this terminal's receipt
// printer; "Erro ao imprimir!" when the printer is off, empty when it printed.
QString ImprimirTextoDoDav(const QStringList& texto);
// This terminal's VENDAS_TERMINAIS.COLUNAS as typed.
QString ColunasDoTerminalDoCaixa();

// "Erro ao imprimir!": the DAV's printer could not be switched on (title "Falha").
QString ErroAoImprimirODav();

// The sale's DAV: its company, customer, seller, items with their serial, paid lines and
// instalments. `colunas` is the terminal's COLUNAS.
TDadosDoDav LerDadosDoDav(db::Transacao& tr, qint64 venda, const QString& colunas, bool terminalCaixa,
                          bool imprimirEndereco);
// The payment lines in line order, with their form's description (zero lines included).
std::vector<TPagamentoDoCupom> LerPagamentosDaVenda(db::Transacao& tr, qint64 venda);
// The item rows whose product prints a ticket, by item.
std::vector<TTicketDoPedido> LerTicketsDaVenda(db::Transacao& tr, qint64 venda);

// Prints the DAV once; empty when it printed, else the error text to show.
QString ImprimirDAV(qint64 venda, bool imprimirEndereco);
// Prints the tickets of the sale; a printer that stays off skips them quietly.
void ImprimirTickets(qint64 venda);

} // namespace kalvo
