#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// What the sale screen needs from modules above it, apart from the screen's own units, so that
// the form and its parts reach the bindings without reaching each other.
namespace kalvo {

class ITelaDeItens;
class ITelaDeVenda;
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

} // namespace kalvo
