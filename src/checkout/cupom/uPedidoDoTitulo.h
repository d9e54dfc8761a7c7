#pragma once

#include "checkout/cupom/uCupomPedido.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The order a receivable title came from, on this terminal's receipt printer: the sale read as
// for the DAV, with its own text ("NOTA No.", the signature lines, the time it was issued).
namespace kalvo {

// Every data field goes through EscaparTags; the starred headings use the terminal's column
// count, or the item width when it is not set.
QStringList TextoDoPedidoDoTitulo(const TDadosDoDav& d, const QDateTime& emitido);

// Saves the text as "caixa.txt" beside the program and prints the logo and the text; empty
// when it printed, else the error text to show (the file is written all the same).
QString ImprimirPedidoDoTituloNaBobina(qint64 venda, bool imprimirEndereco,
                                       const QDateTime& agora = QDateTime::currentDateTime());

} // namespace kalvo
