/*
 * Turns one key press and a snapshot of the screen into an action and a flag telling whether the
 * key stops here. The print choice is tried first, then Escape, then a table of function keys, so
 * an earlier state hides the later ones.
 */
#include "nfe_form/uTeclasEditorNFe.h"

#include <Qt>

namespace kalvo {

namespace {

struct TLinhaTecla {
    int Tecla;
    TAcaoTeclaNFe Acao;
    // Points at the state's flag that enables the action, so one lookup serves every row.
    bool TEstadoTeclasNFe::*Habilitada;
    bool SempreConsumida; // eaten even when its action is off
};

const TLinhaTecla kTeclas[] = {
    {Qt::Key_F2, TAcaoTeclaNFe::Gravar, &TEstadoTeclasNFe::Gravar, false},
    {Qt::Key_F3, TAcaoTeclaNFe::Transmitir, &TEstadoTeclasNFe::Transmitir, false},
    {Qt::Key_F4, TAcaoTeclaNFe::Imprimir, &TEstadoTeclasNFe::Imprimir, true},
    {Qt::Key_F5, TAcaoTeclaNFe::PesquisarProduto, &TEstadoTeclasNFe::Aberta, false},
    {Qt::Key_F6, TAcaoTeclaNFe::Importar, &TEstadoTeclasNFe::Importar, false},
    {Qt::Key_F7, TAcaoTeclaNFe::Produtos, &TEstadoTeclasNFe::Produtos, true},
    {Qt::Key_F8, TAcaoTeclaNFe::Espelho, &TEstadoTeclasNFe::Espelho, false},
    {Qt::Key_F9, TAcaoTeclaNFe::Pessoas, &TEstadoTeclasNFe::Pessoas, false},
    {Qt::Key_F10, TAcaoTeclaNFe::Transportadora, &TEstadoTeclasNFe::Transportadora, false},
    {Qt::Key_F12, TAcaoTeclaNFe::Lancamento, &TEstadoTeclasNFe::LancamentoHabilitado, true},
};

} // namespace

TTeclaNFe TeclaDoEditorNFe(int tecla, const TEstadoTeclasNFe& estado)
{
    // The print choice takes every key: F2 does not save behind it.
    if (estado.EscolhaImpressao)
        return {tecla == Qt::Key_Escape ? TAcaoTeclaNFe::FecharEscolha : TAcaoTeclaNFe::Nenhuma, true};
    if (tecla == Qt::Key_Escape) {
        if (estado.ListaDeBusca)
            return {TAcaoTeclaNFe::EsconderLista, true};
        if (!estado.ItemEmEdicao)
            return {TAcaoTeclaNFe::Sair, true};
        return {};
    }
    for (const TLinhaTecla& l : kTeclas)
        if (l.Tecla == tecla) {
            const bool ligada = estado.*l.Habilitada;
            // With their actions off, F3 passes on while F4 is swallowed; both give Nenhuma.
            return {ligada ? l.Acao : TAcaoTeclaNFe::Nenhuma, ligada || l.SempreConsumida};
        }
    return {};
}

} // namespace kalvo
