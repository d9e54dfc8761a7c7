#pragma once

#include "sale/tela/uLigacoesVendaNaTela.h"

#include <QString>
#include <memory>

// The sale screen bound to the sale logic: the entry line's Enter over the product lookup and
// the item insertion, the live search with its grid and photo, the arrows, and the keys that
// reach the sale, its items, its hold, its cancellation and the hand-over to payment.
namespace kalvo {

namespace db {
class ConjuntoDados;
}
class ITelaKalvo;
class TDeliveryNaTela;
class TEnterDaLinha;
class TMesasNaTela;
class TPedidosNaTela;
class TPesquisaProduto;
class TServidorNaTela;
class TTecladoDoCaixa;
class TVendaKalvo;

// Which grid the arrows of a product field move: the drop-down search while it shows, else
// the sale's items.
enum class TAlvoDaSeta { Busca, Itens };
TAlvoDaSeta AlvoDaSeta(bool gradeDeBuscaVisivel);
// The row an arrow leads to, staying inside the rows; -1 without rows.
int LinhaDaSeta(int atual, int linhas, bool descer);

// A search grid row chosen (double click or Enter): the product field's text up to and including
// its first "*", then the row's description.
QString TextoDaLinhaEscolhida(const QString& campo, const QString& descricao);

class TVendaNaTela {
public:
    // The search grid's rows, to hand to the form before it is built.
    static std::unique_ptr<db::ConjuntoDados> CriarGradeDeBusca();

    TVendaNaTela(ITelaKalvo& tela, TVendaKalvo& venda, TTecladoDoCaixa& teclado, db::ConjuntoDados& gradeDeBusca);
    ~TVendaNaTela();
    TVendaNaTela(const TVendaNaTela&) = delete;
    TVendaNaTela& operator=(const TVendaNaTela&) = delete;

    // After the login: the product query of the company and the scale's label.
    void Preparar();
    // The screen's showing: the open sale found, or a new one opened, and given to the lookup.
    void AbrirVenda();

    TEnterDaLinha& Enter();
    TPesquisaProduto& Pesquisa();
    TMesasNaTela& Mesas();
    TPedidosNaTela& Pedidos();
    // The delivery page's customer panel; null when the screen has no delivery page.
    TDeliveryNaTela* Delivery();
    // The screen through a loss of the server; none when the form was built without local mode.
    TServidorNaTela* Servidor();
    // "Cadastrar produto" of the options menu: the supervisor, then the registry on a new product.
    void CadProdutoClick();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
