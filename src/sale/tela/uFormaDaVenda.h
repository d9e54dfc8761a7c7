#pragma once

#include "sale/uTelaDeVenda.h"
#include <QString>

// What the sale screen shows each time it is shown, and which of its buttons and areas the cash
// register's state leaves on, as data: the form reads the terminal, the company and the register,
// and applies what these answer.
namespace kalvo {

// The terminal modes, as the terminal row and the tabs give them.
QString ModoDaPagina(TPaginaVenda pagina);

// `habilitacampos`: the sale buttons shown, the item areas on and the shortcut flags by mode.
struct TCamposDoCaixa {
    bool botoesDeVenda = false; // F4 (by mode), F5 (by mode), F6, F7, F8, F11, Ctrl+D and the flags of
                                // receivables, price check and item deletion
    bool areas = false;         // the three pages' item areas take input
    bool porModo = false;       // F4, F5 and F11 on this mode (the counter only)
    // The tables' shortcut flags.
    bool imprimeItem = false, imprimirPedidos = false, transferirMesa = false, atualizaMesa = false,
         abrirMesa = false;
};
TCamposDoCaixa CamposDoCaixa(bool campos, const QString& modo);

// What the showing reads.
struct TEntradaDaForma {
    bool terminalCadastrado = true;
    bool terminalCaixa = true;      // EH_CAIXA = "S"
    bool caixaAberto = false;
    bool fecharNaVoltaPendente = false;
    bool naAbaCaixa = true;         // the counter page is in front
    QString caixaRapido;            // EMPRESA.CAIXA_RAPIDO
    QString usaTef;                 // VENDAS_TERMINAIS.USA_TEF
    int superTef = 0;               // EMPRESA.SUPER_TEF_ATIVO
    QString descontoItem, exibeResumo, exibeEstoqueBusca, exibeEstoqueFiscal, bloqueioInatividade;
};

// What the showing shows.
struct TFormaDaVenda {
    bool fechar = false;           // no terminal row: told and closed, nothing else
    bool preVenda = false;         // "PV - Pedido de Venda"
    bool habilitar = false;        // habilitacampos' argument, last call of the showing
    QString status;                // the status pill
    QString botaoCaixa;            // its caption; tag 1 opens, 2 closes
    int tagCaixa = 1;
    bool tef = false, iniciarTef = false;
    bool desconto = false, resumo = false;
    bool espera = false;
    bool quantidadeEditavel = false;
    bool estoqueNaBusca = true, estoqueFiscal = false;
    // Off on a pre-sale terminal (it has no register of its own).
    bool caixaLigado = true, importarLigado = true, resumoLigado = true, sangriaLigada = true,
         suprimentoLigado = true;
    bool timerInatividade = false;
    bool tempoOciosoVisivel = false;
};
TFormaDaVenda FormaDaVenda(const TEntradaDaForma& e);

// The exit question's text: what leaving does to the sale on screen and to the register (the
// program never closes the register on its way out).
QString TextoDaSaida(bool vendaNaTela, bool caixaAberto);

} // namespace kalvo
