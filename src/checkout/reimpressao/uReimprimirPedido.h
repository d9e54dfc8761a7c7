#pragma once

#include "checkout/cupom/uReimpressao.h"
#include "checkout/reimpressao/uReimprimir.h"

namespace kalvo {

// Ctrl+P and the menu item of the sale screen: the sales of the period, and the order receipt
// (DAV) of the chosen one printed again.
class TfrmReimprimirPedido : public TJanelaDeReimpressao {
    Q_OBJECT
public:
    explicit TfrmReimprimirPedido(QWidget* pai = nullptr);

    void btnFiltrarClick() override;
    void btnPedidoClick() override;
    // Composes and prints the DAV of one sale of the current company, with its dialogs.
    void ImprimirDAV(qint64 venda);

    // The dialogs of a refusal or failure; tests see them here.
    std::function<void(const TAvisoDaReimpressao&)> aoAvisar;
};

void MostrarReimprimirPedido(QWidget* pai);

} // namespace kalvo
