#pragma once

#include <QString>
#include <optional>
#include <vector>

// The options menu (F1) as data: its rows in order, which are on, and what each one runs, so
// that the availability rules are tested without a window.
namespace kalvo {

enum class TAcaoDoTeclado;

enum class TOpcaoDoMenu : int {
    Nenhuma, // separators and the tables' heading
    Caixa,
    Vendedor,
    BuscaAvancada,
    RemoverItens,
    ExcluirItem,
    Desconto,
    AbrirGaveta,
    Receber,
    BuscaPreco,
    Tef,
    ReimprimirNfce,
    SelecionarCliente,
    ReimprimirPedido,
    DevolucaoRapida,
    CadastrarProduto,
    CadastrarCliente,
    ImprimirPedidos,
    AbrirMesa,
    ImprimirItem,
    TransferirMesa,
    AtualizarMesas,
    ConfigurarComputador,
    AbrirPeloServidor,
    VoltarAoServidor,
    VenderSemServidor,
};

struct TEstadoDasOpcoes {
    bool ligado = true;  // the seller, search, remove, delete and discount rows
    bool naCopia = false;
    bool mesas = false;  // the tables page is in front
    bool semServidor = false; // the watchdog reads no server
    bool copiaPermanente = false, copiaDeCaixaDisponivel = false;
};

struct TLinhaDasOpcoes {
    QString texto;
    bool ligada = true;
    bool separador = false; // a separator goes before this row
    TOpcaoDoMenu opcao = TOpcaoDoMenu::Nenhuma;
};

// Whether the register's actions are on: asked again while the server answers or on the copy,
// else the last answer stays.
bool AcoesLiberadasNasOpcoes(bool semServidor, bool naCopia, bool anterior, bool caixaAberto);

std::vector<TLinhaDasOpcoes> LinhasDasOpcoes(const TEstadoDasOpcoes& e);

// The key action a row runs, so that a row and its shortcut do the same; none for the rows
// the screen runs itself (the product registry, this computer's settings, the customer
// identification, local mode's rows).
std::optional<TAcaoDoTeclado> AcaoDaOpcao(TOpcaoDoMenu opcao);
// What a row without an action here tells the operator.
QString TextoDaOpcaoAusente();

} // namespace kalvo
