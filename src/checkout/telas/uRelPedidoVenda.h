#pragma once

#include <QString>
#include <memory>

// The A4 order document of a sale on the HTML report builder, with or without the customer's
// address block; the receivables browser prints it for the sale a title came from.
namespace kalvo {

class TRelatorioHtml;

struct TPedidoA4 {
    std::unique_ptr<TRelatorioHtml> relatorio; // null when there is nothing to print
    QString aviso;                             // then why, for "Imprimir o pedido"
};
TPedidoA4 MontarPedidoA4(qint64 venda, bool comEndereco);

// Opens the document in the viewer, or shows why not.
void ImprimirPedidoA4(qint64 venda, bool comEndereco);

} // namespace kalvo
