/*
 * Filters the keys and focus changes of the product, quantity and price fields on the three sale
 * pages before the fields handle them. Keys are reduced to one character and checked by the rules
 * of the field's kind. Enter in the product field runs the entry step, in the quantity field it
 * goes on to the price, and in the price field it moves the focus away, which runs the price exit
 * step. In the filter, returning true swallows the event and false lets the field have it.
 */
#include "sale/tela/uLinhaDeEntradaNaTela.h"

#include "sale/tela/uEnterDaLinha.h"
#include "sale/tela/uTelaKalvo.h"
#include "sale/uEntradaDaVenda.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <exception>

namespace kalvo {

namespace {

bool EhEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

// Enter, Backspace, Esc and Tab get the fixed characters that the key rules compare with. A key
// that produces no text, such as an arrow, gives a null QChar, which the callers let through.
QChar TeclaDe(const QKeyEvent* k)
{
    if (EhEnter(k))
        return kTeclaEnter;
    if (k->key() == Qt::Key_Backspace)
        return kTeclaBackspace;
    if (k->key() == Qt::Key_Escape)
        return kTeclaEsc;
    if (k->key() == Qt::Key_Tab)
        return kTeclaTab;
    return k->text().isEmpty() ? QChar() : k->text().front();
}

// The keys typed and the focus the operator moves. The window losing the focus is not the operator
// leaving a field; it also happens as the screen is being destroyed, which is then not touched.
bool EhDaLinha(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::FocusIn: return true;
    case QEvent::FocusOut: {
        const auto motivo = static_cast<const QFocusEvent*>(e)->reason();
        return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason;
    }
    default: return false;
    }
}

} // namespace

TLinhaDeEntradaNaTela::TLinhaDeEntradaNaTela(ITelaKalvo& tela, TEnterDaLinha& enter)
    : QObject(&tela), FTela(&tela), FEnter(enter)
{
    // A page's field may be absent, so null entries are skipped. eventFilter relies on this list:
    // what is neither a product nor a quantity field is taken as a price field.
    for (QLineEdit* c : {tela.EdtProdutoP, tela.edtProdutoR, tela.edtProdutoD, tela.edtQtdP, tela.edtQtdR,
                         tela.EdtQtdD, tela.edtPrecoP, tela.edtPrecoR, tela.EdtPrecoD})
        if (c)
            c->installEventFilter(this);
}

// A page other than Mesas or Delivery uses the P field.
QLineEdit* TLinhaDeEntradaNaTela::PrecoDaPagina() const
{
    switch (FTela->PaginaAtiva()) {
    case TPaginaVenda::Mesas: return FTela->edtPrecoR;
    case TPaginaVenda::Delivery: return FTela->EdtPrecoD;
    default: return FTela->edtPrecoP;
    }
}

// An exception may not leave an event handler: it is shown as the application's hook would.
void TLinhaDeEntradaNaTela::Rodar(void (TEnterDaLinha::*passo)())
{
    try {
        (FEnter.*passo)();
    } catch (const std::exception& e) {
        if (FTela)
            FTela->MostrarErro(QStringLiteral("Erro"), QString::fromUtf8(e.what()));
    }
}

bool TLinhaDeEntradaNaTela::NoProduto(QLineEdit* campo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const QChar tecla = TeclaDe(k);
    if (tecla.isNull())
        return false; // arrows, function keys: not a typed key
    // The filter runs before the field applies the key, so text() is still the content without it.
    switch (FiltrarTeclaProduto(campo->text(), tecla, campo->isReadOnly())) {
    case dtEngolida: return true;
    case dtEnter: Rodar(&TEnterDaLinha::Enter); return true;
    default: return false;
    }
}

bool TLinhaDeEntradaNaTela::NaQuantidade(QEvent* e)
{
    // Returning false after the focus is sent away lets the field finish its own focus handling.
    if (e->type() == QEvent::FocusIn && FEnter.CaixaRapido()) {
        FTela->Refocar(); // quick cash has no quantity to type
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (EhEnter(k)) {
        // With the panel disabled the focus stays where it is, but Enter is swallowed all the
        // same.
        if (FTela->PainelHabilitado())
            PrecoDaPagina()->setFocus();
        return true;
    }
    const QChar tecla = TeclaDe(k);
    // True here means rejected: a typed character that the quantity does not accept is swallowed,
    // while keys without text pass.
    return !tecla.isNull() && !TeclaAceitaNaQuantidade(tecla);
}

bool TLinhaDeEntradaNaTela::NoPreco(QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        // Tab, a mouse click elsewhere and Refocar all end here. Losing focus to another window or
        // a popup does not, because EhDaLinha drops those reasons first.
        Rodar(&TEnterDaLinha::SaiuDoPreco);
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (EhEnter(k)) {
        // The step is not run directly here: the focus change brings the FocusOut above, and a
        // direct call would run it a second time.
        FTela->Refocar(); // leaving the price field enters the item
        return true;
    }
    const QChar tecla = TeclaDe(k);
    return !tecla.isNull() && !TeclaAceitaNoPreco(tecla);
}

bool TLinhaDeEntradaNaTela::eventFilter(QObject* alvo, QEvent* e)
{
    // The event type is tested first, so events outside the entry line return before the screen is
    // touched.
    if (!EhDaLinha(e) || !FTela)
        return false;
    auto* campo = qobject_cast<QLineEdit*>(alvo);
    if (!campo)
        return false;
    if (campo == FTela->EdtProdutoP || campo == FTela->edtProdutoR || campo == FTela->edtProdutoD)
        return NoProduto(campo, e);
    if (campo == FTela->edtQtdP || campo == FTela->edtQtdR || campo == FTela->EdtQtdD)
        return NaQuantidade(e);
    return NoPreco(e);
}

} // namespace kalvo
