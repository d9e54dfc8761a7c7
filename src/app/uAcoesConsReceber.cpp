/*
 * Builds the set of actions that the receivables browser calls: TAcoesBaixaConsReceber::Ligar
 * receives it first, then the boleto, notice, carne and order entries are assigned.
 */
#include "app/uAcoesConsReceber.h"

#include "checkout/cupom/uPedidoDoTitulo.h"
#include "checkout/telas/uRelPedidoVenda.h"
#include "people/telas/uAcoesBaixaConsReceber.h"
#include "people/telas/uAvisoDoConsReceber.h"
#include "people/telas/uBoletoDoConsReceber.h"
#include "people/telas/uImpressoesConsReceber.h"

namespace kalvo {

TAcoesConsReceber AcoesDoConsReceber()
{
    TAcoesConsReceber a;
    TAcoesBaixaConsReceber::Ligar(a);
    a.boleto = &EmitirBoletosDoConsReceber;
    a.aviso = &CobrarAtrasadosDoConsReceber;
    a.carne = [](TfrmConsReceber& f) { CarneDoConsReceber(f); };
    // PedidoDoConsReceber receives both ways of printing, A4 and receipt roll; only the roll one
    // hands a result back.
    a.pedido = [](TfrmConsReceber& f) {
        PedidoDoConsReceber(
            f, {[](qint64 venda, bool endereco) { ImprimirPedidoA4(venda, endereco); },
                [](qint64 venda, bool endereco) { return ImprimirPedidoDoTituloNaBobina(venda, endereco); }});
    };
    return a;
}

} // namespace kalvo
