/*
 * Turns raw Qt events into the state and signals that custom-painted controls share. Hover, focus,
 * caption and enabled changes end in a repaint by default, with TextoMudou, SobreMudou and
 * MostrarDica as the points where a subclass can react differently. A click takes a left press
 * followed by a release inside the control, linked by FClicando.
 */
#include "shell/theme/base/uControleBS.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/base/uTrocar.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace kalvo {

TControleBS::TControleBS(QWidget* pai, const QColor& corAtrasPadrao)
    : QWidget(pai), FCorFundo(clNone), FCorAtrasPadrao(corAtrasPadrao)
{
    setCursor(Qt::PointingHandCursor);
}

QColor TControleBS::CorFundo() const
{
    return FCorFundo.isValid() ? FCorFundo : CorAtrasDoControle(this, FCorAtrasPadrao);
}

void TControleBS::SetCorFundo(const QColor& valor)
{
    // Stored as opaque RGB. Setting clNone keeps it invalid, which makes CorFundo fall back to the
    // colour behind the control.
    if (Trocar(FCorFundo, ParaRgb(valor)))
        update();
}

void TControleBS::SetCaption(const QString& valor)
{
    if (FCaption != valor) {
        FCaption = valor;
        TextoMudou();
    }
}

bool TControleBS::TabStop() const { return focusPolicy() & Qt::TabFocus; }

// Switching it off sets NoFocus, so a mouse click does not give focus either; StrongFocus accepts
// both Tab and click.
void TControleBS::SetTabStop(bool valor) { setFocusPolicy(valor ? Qt::StrongFocus : Qt::NoFocus); }

void TControleBS::Click() { emit OnClick(); }

void TControleBS::TextoMudou() { update(); }

void TControleBS::SobreMudou(bool) { update(); }

void TControleBS::MostrarDica(QHelpEvent* e)
{
    // A blank hint also removes a tooltip that may still be showing.
    if (FHint.trimmed().isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPos(), FHint, this);
}

bool TControleBS::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        if (FShowHint)
            MostrarDica(static_cast<QHelpEvent*>(e));
        // Consumed even when hints are off; otherwise QWidget would handle the event and a parent
        // could show its own tooltip here.
        return true;
    }
    return QWidget::event(e);
}

void TControleBS::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    FSobre = true;
    SobreMudou(true);
}

void TControleBS::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    FSobre = false;
    SobreMudou(false);
}

void TControleBS::mousePressEvent(QMouseEvent* e)
{
    // Accepted, so that the release comes back here.
    if (e->button() == Qt::LeftButton)
        FClicando = true;
    e->accept();
}

void TControleBS::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    // Qt keeps sending the mouse to the pressed widget, so the release can arrive from outside it;
    // dragging off before letting go cancels the click.
    const bool clicou = FClicando && rect().contains(e->position().toPoint());
    // Cleared before Click, so that handlers of OnClick run with the press already finished.
    FClicando = false;
    if (clicou)
        Click();
}

void TControleBS::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    update();
    emit OnEnter();
}

void TControleBS::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
    emit OnExit();
}

void TControleBS::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        update();
}

} // namespace kalvo
