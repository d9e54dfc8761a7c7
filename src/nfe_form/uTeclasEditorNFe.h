#pragma once

// The NF-e editor's keys as data: which footer action each key runs, and only when that action
// is enabled on screen.

namespace kalvo {

enum class TAcaoTeclaNFe {
    Nenhuma,
    Gravar,
    Transmitir,
    Imprimir,
    PesquisarProduto,
    Importar,
    Produtos,
    Espelho,
    Pessoas,
    Transportadora,
    Lancamento,
    EsconderLista,
    Sair,
    FecharEscolha
};

// What the screen shows when the key arrives.
struct TEstadoTeclasNFe {
    bool EscolhaImpressao = false; // the DANFE's print choice is shown
    bool Gravar = false, Transmitir = false, Imprimir = false, Importar = false, Produtos = false, Espelho = false,
         Pessoas = false, Transportadora = false;
    bool Aberta = false; // SITUACAO "1"
    bool LancamentoHabilitado = false;
    bool ListaDeBusca = false; // the quick search list is shown
    bool ItemEmEdicao = false;
};

struct TTeclaNFe {
    TAcaoTeclaNFe Acao = TAcaoTeclaNFe::Nenhuma;
    bool Consumida = false; // the key goes no further
};

// `tecla` is a Qt::Key value.
TTeclaNFe TeclaDoEditorNFe(int tecla, const TEstadoTeclasNFe& estado);

} // namespace kalvo
