#pragma once

#include "platform/report/RelatorioPreparado.h"

#include <QString>

// The order report of a sale over our layouts: the A4 one, the delivery one with the
// customer's address and the 80 mm roll one, for preview, a report printer or a PDF file.
namespace kalvo {

class ICatalogoImpressoras;

// "Relatorio\RelPedidoVendaEntrega.fr3" with the address, else the A4 or the 80 mm one.
QString ModeloDoPedido(bool oitentaMm, bool comEndereco);
// The datasets of the layouts (frxDBPV, frxDBItens, frxDBCliente, frxDBEmpresa) and the
// payment summary as FFPG. Report and database errors go through to the caller.
TRelatorioPreparado PrepararPedido(qint64 venda, bool oitentaMm, bool comEndereco);

// "PDF/Pedido 0027.pdf" in the program folder, replacing an older one; empty on any failure.
QString GerarPdfDoPedido(qint64 venda, bool comEndereco) noexcept;

struct TPedido80mm {
    bool Previa = false; // IMPRIME_PREVIEW "S": the caller shows Relatorio
    QString Aviso;       // title "Atenção": nothing was printed
    TRelatorioPreparado Relatorio;
};
// On the terminal's IMPRESSORA_FORTESREPORT, 78.5 mm wide with margins 5/5/10/10, one copy.
TPedido80mm ImprimirPedido80mm(qint64 venda, bool comEndereco, const ICatalogoImpressoras& catalogo);

} // namespace kalvo
