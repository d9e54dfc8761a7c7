#include "app/uAcoesConsReceber.h"

#include "checkout/cupom/uPedidoDoTitulo.h"
#include "checkout/telas/uRelPedidoVenda.h"
#include "people/telas/uImpressoesConsReceber.h"

namespace kalvo {

TAcoesConsReceber AcoesDoConsReceber()
{
    TAcoesConsReceber a;
    a.carne = [](TfrmConsReceber& f) { CarneDoConsReceber(f); };
    a.pedido = [](TfrmConsReceber& f) {
        PedidoDoConsReceber(
            f, {[](qint64 venda, bool endereco) { ImprimirPedidoA4(venda, endereco); },
                [](qint64 venda, bool endereco) { return ImprimirPedidoDoTituloNaBobina(venda, endereco); }});
    };
    return a;
}

} // namespace kalvo
