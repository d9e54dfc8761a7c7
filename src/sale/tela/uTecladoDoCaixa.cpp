/*
 * Catches key presses for the sale screen ahead of the focused control and runs what they mean.
 * eventFilter picks the presses meant for this window, Estado takes a snapshot of the form,
 * DespacharTecla chooses the actions, and Executar runs the handler held in FAcoes or shows a
 * notice in its place. An action may close the screen, so FTela is tested again between steps.
 */
#include "sale/tela/uTecladoDoCaixa.h"

#include "log/uLogOperacao.h"
#include "sale/tela/uTelaKalvo.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/uNoHandler.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace kalvo {

TTecladoDoCaixa::TTecladoDoCaixa(ITelaKalvo& tela) : QObject(&tela), FTela(&tela)
{
    // The application's filter runs before the focused control's own handling.
    qApp->installEventFilter(this);
}

TTecladoDoCaixa::~TTecladoDoCaixa()
{
    // qApp is null once the application object is gone, and then there is nothing to remove the
    // filter from.
    if (qApp)
        qApp->removeEventFilter(this);
}

namespace {

// Counts the widget itself and anything inside it, because a grid's focus may sit on a child such
// as a cell editor.
bool Dentro(const QWidget* foco, const QWidget* w) { return w && foco && (foco == w || w->isAncestorOf(foco)); }
bool Ligado(const QWidget* w) { return w && w->isEnabled(); }

} // namespace

TEstadoDoTeclado TTecladoDoCaixa::Estado() const
{
    TEstadoDoTeclado e;
    const ITelaKalvo& t = *FTela;
    e.pagina = t.PaginaAtiva();
    // The delivery customers' list takes Esc too: it hides the list, the screen stays.
    e.gradeDeBuscaVisivel =
        (t.DBGridBuscaP && t.DBGridBuscaP->isVisible()) || (t.DBGridClie && t.DBGridClie->isVisible());
    e.acoesDoCaixaLiberadas = t.AcoesDoCaixaLiberadas();
    // The grids are tested before the product fields, and `foco` keeps its default, Outro, when
    // neither holds the focus. A product field counts as empty only without a single character:
    // one space makes it CampoProdutoComTexto.
    const QWidget* foco = QApplication::focusWidget();
    if (Dentro(foco, t.DBGridP) || Dentro(foco, t.DBGridR) || Dentro(foco, t.DBGridD))
        e.foco = TFocoDoTeclado::GradeDeItens;
    else
        for (const QLineEdit* campo : {t.EdtProdutoP, t.edtProdutoR, t.edtProdutoD})
            if (campo && foco == campo)
                e.foco = campo->text().isEmpty() ? TFocoDoTeclado::CampoProdutoVazio
                                                 : TFocoDoTeclado::CampoProdutoComTexto;
    e.caixa = Ligado(t.btnCaixa);
    e.avancada = Ligado(t.btnAvancada);
    e.importar = Ligado(t.btnImportar);
    e.cancVenda = Ligado(t.btnCancVenda);
    e.finaliza = Ligado(t.btnFinaliza);
    e.resumo = Ligado(t.btnResumo);
    e.sangria = Ligado(t.btnSangria);
    e.suprimento = Ligado(t.BtnSuprimento);
    const TBandeirasDosAtalhos& b = t.Bandeiras();
    e.receber = b.receber, e.buscaPreco = b.buscaPreco, e.gaveta = b.gaveta, e.clientes = b.clientes;
    e.reimprimir = b.reimprimir, e.tef = b.tef, e.imprimirPedidos = b.imprimirPedidos;
    e.imprimeItem = b.imprimeItem, e.transferirMesa = b.transferirMesa, e.atualizaMesa = b.atualizaMesa;
    e.abrirMesa = b.abrirMesa;
    return e;
}

bool TTecladoDoCaixa::Tratar(int tecla, Qt::KeyboardModifiers modificadores)
{
    if (!FTela)
        return false;
    // The state is read once per press: a second action of the same key runs on the choice made
    // before the first one changed the screen.
    const TDespachoDaTecla d = DespacharTecla(tecla, modificadores, Estado());
    for (TAcaoDoTeclado a : d.acoes) {
        if (!FTela)
            break; // an action closed the screen
        Executar(a);
    }
    // True also when an action ran without the key being marked consumed, so F7 with its button
    // enabled does not reach the focused control either. A key that matched nothing returns false
    // and goes on as usual.
    return d.consumida || !d.acoes.empty();
}

void TTecladoDoCaixa::Executar(TAcaoDoTeclado acao)
{
    const auto i = FAcoes.find(acao);
    if (i != FAcoes.end() && i->second) {
        // Keys and the screen's buttons both come here from Qt's handlers.
        NoHandler(FTela, i->second);
        return;
    }
    // An unset `naCopia` counts as false, which selects the ordinary notice.
    const TCosturaDoTeclado c = CosturaDaAcao(acao, naCopia && naCopia());
    if (c.Vazia())
        return;
    LogPasso(QStringLiteral("Kalvo"), QStringLiteral("tecla sem a acao neste programa"), NomeDaAcao(acao));
    FTela->MostrarAviso(c.titulo, c.texto);
}

bool TTecladoDoCaixa::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || !FTela || !alvo->isWidgetType())
        return false;
    // Only keys meant for the screen itself: a modal window above it keeps its own.
    const auto* w = static_cast<QWidget*>(alvo);
    // The filter sees the key events of the whole application, so those of other windows are let
    // through untouched.
    if (w->window() != FTela.data() || QApplication::activeModalWidget())
        return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    bool tratada = true; // a key whose action failed was the screen's all the same
    NoHandler(FTela, [&] { tratada = Tratar(k->key(), k->modifiers()); });
    return tratada;
}

} // namespace kalvo
