/*
 * Builds the common frame of the TEF dialogs and routes their keys. The constructor lays out
 * header, footer and card; a derived dialog adds its controls and buttons, then calls Terminar,
 * which themes the window and puts the event filter on the children that exist by then. From there
 * a key press, caught by the filter or by keyPressEvent, goes through Tecla, which turns Enter
 * into a click on btOK and Escape into a click on btCancelar. A click closes the dialog through
 * done() with the button's modal result, unless PressionarOk is overridden.
 */
#include "payments/tef/telas/uTelaTEF.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

namespace kalvo {

TTelaTEF::TTelaTEF(QWidget* pai, const QString& titulo, const QString& subtitulo)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(FonteDoTema(13));
    FCabecalho = CriarCabecalho(this, titulo, subtitulo);
    FRodape = new TRodapeBS(this);
    FRodape->setObjectName(QStringLiteral("pnRodape"));
    FCartao = new TPainelBS(this);
    FCartao->setObjectName(QStringLiteral("pnCartao"));
    FCartao->SetCartao(true);
    DefinirMargens(FCartao, QMargins(16, 12, 16, 12));
    DefinirAlinhamento(FCartao, alClient);
}

// Call it last: a child created afterwards has no filter, so Tecla sees its keys only when that
// child ignores them.
void TTelaTEF::Terminar()
{
    AplicarTema(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

TBotaoBS* TTelaTEF::CriarBotaoTEF(const QString& nome, const QString& caption, int resultado)
{
    auto* b = new TBotaoBS(FRodape);
    b->setObjectName(nome);
    b->SetCor(resultado == mrOk ? cbPrimary : cbSecondary);
    b->SetLado(resultado == mrOk ? ldDireita : ldEsquerda);
    b->SetFocoTraco(true);
    b->resize(b->width(), 40);
    b->SetLarguraAutomatica(true);
    b->SetCaption(caption);
    b->show();
    // OK goes through the virtual PressionarOk, so a derived dialog can act before closing or stay
    // open; the other buttons close at once with their own result.
    if (resultado == mrOk)
        connect(b, &TBotaoBS::OnClick, this, [this] { PressionarOk(); });
    else
        connect(b, &TBotaoBS::OnClick, this, [this, resultado] { done(resultado); });
    return b;
}

int TTelaTEF::AlturaDeLinha(const QWidget* w)
{
    return QFontMetrics(w->font()).height();
}

void TTelaTEF::PressionarOk()
{
    done(mrOk);
}

bool TTelaTEF::EnterParaOk(const QKeyEvent* e) const
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // The keypad flag is not in this list, so the Enter of the numeric keypad counts as OK too.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    // With a themed button focused, Enter is left to that button; otherwise Enter on a focused
    // Cancelar would click OK.
    const QWidget* foco = focusWidget();
    if (qobject_cast<const TBotaoBS*>(foco))
        return false;
    // Multi-line editors keep their Enter.
    if (auto* t = qobject_cast<const QPlainTextEdit*>(foco); t && !t->isReadOnly())
        return false;
    if (auto* t = qobject_cast<const QTextEdit*>(foco); t && !t->isReadOnly())
        return false;
    return true;
}

bool TTelaTEF::Tecla(QKeyEvent* e)
{
    if (EnterParaOk(e)) {
        // Enter is consumed even when btOK is missing or disabled, so it never reaches QDialog's
        // own default-button handling.
        if (btOK && btOK->isEnabled())
            btOK->Click();
        return true;
    }
    // A disabled btCancelar swallows Escape and the dialog stays open. Without a btCancelar the
    // key is not handled here, and QDialog rejects the dialog.
    if (e->key() == Qt::Key_Escape && btCancelar) {
        if (btCancelar->isEnabled())
            btCancelar->Click();
        return true;
    }
    return false;
}

void TTelaTEF::keyPressEvent(QKeyEvent* e)
{
    if (!Tecla(e))
        QDialog::keyPressEvent(e);
}

bool TTelaTEF::eventFilter(QObject* alvo, QEvent* e)
{
    // The window() test leaves out keys of separate windows, such as popups, that belong to a
    // child. The dialog's own keys are skipped because keyPressEvent handles them. Returning true
    // keeps the key from the child.
    if (e->type() == QEvent::KeyPress && alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == this
        && alvo != this)
        return Tecla(static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(alvo, e);
}

void TTelaTEF::showEvent(QShowEvent* e)
{
    // Centred on the owner, or on the screen without one.
    const QWidget* dono = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = dono ? dono->frameGeometry() : screen()->availableGeometry();
    // rect() starts at 0,0, so its centre is half the dialog's size: a 400x300 dialog around the
    // point (960, 540) goes to (761, 391).
    move(area.center() - rect().center());
    QDialog::showEvent(e);
}

} // namespace kalvo
