/*
 * Checks how TeclaDoEditorNFe turns a key and a snapshot of the editor's state into an action and
 * a flag telling whether the key is consumed. The tests start from a state with the actions
 * available and then change the flags they are about. The two results are checked separately,
 * because a key can be consumed without doing anything. Esc and the print choice have tests of
 * their own, since there the order of precedence between flags matters.
 */
#include "nfe_form/uTeclasEditorNFe.h"

#include <Qt>
#include <gtest/gtest.h>

using namespace kalvo;
using A = TAcaoTeclaNFe;

namespace {

// ListaDeBusca, ItemEmEdicao and EscolhaImpressao are not set here; tests that depend on them set
// them themselves.
TEstadoTeclasNFe TudoLigado()
{
    TEstadoTeclasNFe e;
    e.Gravar = e.Transmitir = e.Imprimir = e.Importar = e.Produtos = e.Espelho = e.Pessoas = e.Transportadora = true;
    e.Aberta = e.LancamentoHabilitado = true;
    return e;
}

} // namespace

// Each key runs its action only when it is on; F4, F7 and F12 are eaten either way.
TEST(TeclasEditorNFe, CadaTeclaSoComSuaAcaoLigada)
{
    struct Caso {
        int tecla;
        A acao;
        // Pointer to the flag that enables the key, so the loop can switch off just that one and
        // leave the rest on.
        bool TEstadoTeclasNFe::*chave;
        bool consumidaDesligada;
    };
    const Caso casos[] = {
        {Qt::Key_F2, A::Gravar, &TEstadoTeclasNFe::Gravar, false},
        {Qt::Key_F3, A::Transmitir, &TEstadoTeclasNFe::Transmitir, false},
        {Qt::Key_F4, A::Imprimir, &TEstadoTeclasNFe::Imprimir, true},
        {Qt::Key_F5, A::PesquisarProduto, &TEstadoTeclasNFe::Aberta, false},
        {Qt::Key_F6, A::Importar, &TEstadoTeclasNFe::Importar, false},
        {Qt::Key_F7, A::Produtos, &TEstadoTeclasNFe::Produtos, true},
        {Qt::Key_F8, A::Espelho, &TEstadoTeclasNFe::Espelho, false},
        {Qt::Key_F9, A::Pessoas, &TEstadoTeclasNFe::Pessoas, false},
        {Qt::Key_F10, A::Transportadora, &TEstadoTeclasNFe::Transportadora, false},
        {Qt::Key_F12, A::Lancamento, &TEstadoTeclasNFe::LancamentoHabilitado, true},
    };
    for (const Caso& c : casos) {
        TEstadoTeclasNFe e = TudoLigado();
        TTeclaNFe t = TeclaDoEditorNFe(c.tecla, e);
        EXPECT_EQ(t.Acao, c.acao) << c.tecla;
        EXPECT_TRUE(t.Consumida) << c.tecla;
        e.*c.chave = false;
        t = TeclaDoEditorNFe(c.tecla, e);
        EXPECT_EQ(t.Acao, A::Nenhuma) << c.tecla;
        EXPECT_EQ(t.Consumida, c.consumidaDesligada) << c.tecla;
    }
    EXPECT_EQ(TeclaDoEditorNFe(Qt::Key_A, TudoLigado()).Acao, A::Nenhuma);
    EXPECT_FALSE(TeclaDoEditorNFe(Qt::Key_A, TudoLigado()).Consumida);
}

TEST(TeclasEditorNFe, EscEscondeAListaAntesDeSair)
{
    TEstadoTeclasNFe e = TudoLigado();
    e.ListaDeBusca = true;
    EXPECT_EQ(TeclaDoEditorNFe(Qt::Key_Escape, e).Acao, A::EsconderLista);
    e.ListaDeBusca = false;
    EXPECT_EQ(TeclaDoEditorNFe(Qt::Key_Escape, e).Acao, A::Sair);
    // The list is already hidden at this point, so only the item being edited keeps Esc from
    // leaving.
    e.ItemEmEdicao = true;
    EXPECT_EQ(TeclaDoEditorNFe(Qt::Key_Escape, e).Acao, A::Nenhuma);
    EXPECT_FALSE(TeclaDoEditorNFe(Qt::Key_Escape, e).Consumida);
}

// While the print choice shows every key is eaten and only Esc does something: it closes it.
TEST(TeclasEditorNFe, EscolhaDeImpressaoEngoleAsTeclas)
{
    TEstadoTeclasNFe e = TudoLigado();
    e.EscolhaImpressao = true;
    // The search list is open too, which proves that Esc closes the print choice before it would
    // hide the list.
    e.ListaDeBusca = true;
    for (int tecla : {int(Qt::Key_F2), int(Qt::Key_F3), int(Qt::Key_F4), int(Qt::Key_A), int(Qt::Key_Return)}) {
        EXPECT_EQ(TeclaDoEditorNFe(tecla, e).Acao, A::Nenhuma) << tecla;
        EXPECT_TRUE(TeclaDoEditorNFe(tecla, e).Consumida) << tecla;
    }
    EXPECT_EQ(TeclaDoEditorNFe(Qt::Key_Escape, e).Acao, A::FecharEscolha);
}
