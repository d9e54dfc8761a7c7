#pragma once

#include "sale/uTelaDeVenda.h"
#include <QString>
#include <QtCore/qnamespace.h>
#include <vector>

// The sale screen's keyboard map as data: which action a key starts under which condition, in
// the order the form tests them, so that the order and the conditions are tested without a window.
namespace kalvo {

enum class TAcaoDoTeclado {
    // The form's own keys.
    DevolucaoRapida,
    Fechar,
    Espera,
    FocarProdutoR,
    FocarProdutoD,
    Opcoes,
    Caixa,
    Vendedor,
    BuscaAvancada,
    Importar,
    CancelarVenda,
    Finalizar,
    ResumoDoCaixa,
    Sangria,
    Suprimento,
    RemoverItens,
    ExcluirItem,
    ReimprimirPedido,
    MudarPreco,
    // The action list's shortcuts.
    AbrirGaveta,
    Receber,
    BuscaPreco,
    Cliente,
    ReimprimirNfce,
    Tef,
    Desconto,
    ImprimirPedidos,
    ImprimirItem,
    TransferirMesa,
    AtualizarMesas,
    AbrirMesa,
};

// Where the keyboard focus sits, as far as the keys care.
enum class TFocoDoTeclado { Outro, GradeDeItens, CampoProdutoVazio, CampoProdutoComTexto };

// What the keys look at when one is pressed: the page, the focus, the footer buttons' enabled
// state and the hidden shortcut flags.
struct TEstadoDoTeclado {
    TPaginaVenda pagina = TPaginaVenda::Caixa;
    bool gradeDeBuscaVisivel = false; // the counter page's drop-down search grid
    bool acoesDoCaixaLiberadas = true;
    TFocoDoTeclado foco = TFocoDoTeclado::Outro;
    // Footer buttons (a key acts only while its button is enabled, shown or not).
    bool caixa = true, avancada = true, importar = true, cancVenda = true, finaliza = true, resumo = true,
         sangria = true, suprimento = true;
    // Shortcut flags: an action whose flag is off does nothing.
    bool receber = true, buscaPreco = true, gaveta = true, clientes = true, reimprimir = true, tef = true,
         imprimirPedidos = false, imprimeItem = false, transferirMesa = false, atualizaMesa = false,
         abrirMesa = false;
};

struct TDespachoDaTecla {
    std::vector<TAcaoDoTeclado> acoes; // in the order they run
    bool consumida = false; // the focused control does not see the key
};

// One key press through the action shortcuts first, then the form's map. A shortcut is taken
// (and the key consumed) even when its flag is off; Ctrl+P has no handler on its action and
// goes on to the form.
TDespachoDaTecla DespacharTecla(int tecla, Qt::KeyboardModifiers modificadores, const TEstadoDoTeclado& estado);

// An action that this program does not have yet: its title and what the operator is told.
// Empty texts when the action is there.
struct TCosturaDoTeclado {
    QString titulo, texto;
    bool Vazia() const { return texto.isEmpty(); }
};
TCosturaDoTeclado CosturaDaAcao(TAcaoDoTeclado acao, bool naCopia);

// The action's name for the log.
QString NomeDaAcao(TAcaoDoTeclado acao);

} // namespace kalvo
