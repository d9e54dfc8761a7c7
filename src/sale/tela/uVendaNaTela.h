#pragma once

#include <QString>
class QWidget;
#include <functional>
#include <memory>

// The sale screen bound to the sale logic: the entry line's Enter over the product lookup and
// the item insertion, the live search with its grid and photo, the arrows, and the keys that
// reach the sale, its items, its hold, its cancellation and the hand-over to payment.
namespace kalvo {

namespace db {
class ConjuntoDados;
}
class ITelaDeItens;
class ITelaDeVenda;
class TDeliveryNaTela;
class TEnterDaLinha;
class TFrmKalvo;
class TMesasNaTela;
class TPedidosNaTela;
class TPesquisaProduto;
class TServidorNaTela;
class TTecladoDoCaixa;
class TVendaKalvo;

// What the screen needs from modules above it, bound at start-up; unset members leave their
// keys to the map's own texts.
struct TLigacoesVendaNaTela {
    // The item changes' dialogs (supervisor, reason, discount, price, removal).
    std::function<std::unique_ptr<ITelaDeItens>()> CriarTelaDeItens;
    // The operator's cash register is open; the opening form, modal.
    std::function<bool()> CaixaDoUsuarioAberto;
    std::function<void()> AbrirCaixa;
    // The program works on this computer's copy (the live search then ignores the server).
    std::function<bool()> NaCopia;
    // F4: the detailed search, modal; the chosen description, empty when none was chosen.
    std::function<QString()> BuscaAvancada;
    // F5: the import menu over the open sale; false when the program has none.
    std::function<bool(TVendaKalvo&)> AbrirImportacao;
    // Ctrl+I and Ctrl+P (and its menu row): the reprint windows, modal over the screen.
    std::function<void(QWidget* tela)> ReimprimirNFCe;
    std::function<void(QWidget* tela)> ReimprimirPedido;
    // Ctrl+L: the price lookup, modal over the screen.
    std::function<void(QWidget* tela)> BuscaPreco;
    // F3 and the delivery page's button: the seller and delivery-person lists, modal, preset
    // with the sale's; what they leave is written to the sale.
    std::function<void(int& vendedor, QString& nome)> EscolherVendedor;
    std::function<void(int& entregador, QString& nome)> EscolherEntregador;
    // Ctrl+Shift+D: the quick-return screen, modal over the screen (refused on the copy).
    std::function<void(QWidget* tela)> DevolucaoRapida;
    // Ctrl+R: the receivables browser in cash mode, modal over the screen (refused on the copy).
    std::function<void(QWidget* tela)> ContasAReceber;
    // Ctrl+T: the TEF's administrative menu.
    std::function<void()> AdministrativoTef;
    // Ctrl+T with the smart-POS service on: its transactions browser, modal over the screen.
    std::function<void(QWidget* tela)> ConsultaSuperTef;
    // The customer-or-supplier lookup, modal over the screen: the code chosen, 0 for none.
    std::function<int(QWidget* tela)> EscolherCliente;
    // The serial of the one unit of a serial-controlled product, modal: its PRODUTO_SERIAL code,
    // 0 when the item must not be written.
    std::function<int(int produto, const QString& descricao)> EscolherSerie;
    // Ctrl+A: the roll printer made ready and its drawer opened.
    std::function<void()> AbrirGaveta;
    // "Configurar este computador": the configuration centre on this computer's page with the
    // screens' permissions; true when settings were saved.
    std::function<bool()> AbrirEsteComputador;
    // The size/colour chooser of a product sold by variant, modal, filling the screen's entry
    // preview as it moves: the PRODUTO_GRADE code, 0 when none was chosen.
    std::function<int(int produto, ITelaDeVenda* tela)> EscolherGrade;
};
TLigacoesVendaNaTela& LigacoesVendaNaTela();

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

    TVendaNaTela(TFrmKalvo& tela, TVendaKalvo& venda, TTecladoDoCaixa& teclado, db::ConjuntoDados& gradeDeBusca);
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
