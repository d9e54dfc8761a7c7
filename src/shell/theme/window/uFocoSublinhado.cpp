/*
 * Draws a thin line under the focused edit of a form. The line is a child widget of the form that
 * listens to the application's focus changes, passes them to FocoMudou, and is placed or hidden
 * there by the verdict of SublinhaFoco. The form has to be a top-level window, because focus
 * changes are matched against window().
 */
#include "shell/theme/window/uJanelaTema.h"

#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/base/uCoresTema.h"

#include <QApplication>
#include <QPainter>

namespace kalvo {

TFocoSublinhado::TFocoSublinhado(QWidget* form) : QWidget(form), FForm(form)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Promises Qt that paintEvent covers the whole widget, which its fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    resize(width(), 2);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        // Focus moving into another window leaves this form's line where it was.
        if (agora && FForm && agora->window() != FForm)
            return;
        if (!agora && QApplication::activeWindow() != FForm)
            return;
        // A null agora gets here when the form is still the active window but nothing in it has
        // the focus; the line is then hidden.
        FocoMudou(agora);
    });
}

bool SublinhaFoco(const QWidget* controle)
{
    if (!controle)
        return false;
    const QWidget* pai = controle->parentWidget();
    if (!pai)
        return false;
    // An edit inside one of these composite fields is left out, since the field around it shows
    // the focus.
    if (qobject_cast<const TCaixaCampo*>(pai) || qobject_cast<const TCampoData*>(pai))
        return false;
    if (qobject_cast<const TCampoLista*>(controle) || qobject_cast<const TCampoData*>(controle))
        return false;
    const QString classePai = QString::fromLatin1(pai->metaObject()->className()).toUpper();
    if (classePai.contains(QLatin1String("LINHAFORMA")) || classePai.contains(QLatin1String("CAMPOVALOR")))
        return false;
    // Matched by class name and case, so QLineEdit, QTextEdit and QComboBox pass and QPushButton
    // does not. A subclass without Q_OBJECT reports its base's name and is judged by that.
    const QString classe = QString::fromLatin1(controle->metaObject()->className());
    for (const char* parte : {"Edit", "Combo", "Memo", "Lookup"})
        if (classe.contains(QLatin1String(parte)))
            return true;
    return false;
}

void TFocoSublinhado::FocoMudou(QWidget* controle)
{
    if (!FForm || !SublinhaFoco(controle)) {
        hide();
        return;
    }
    // Mapped through any nested panels to form coordinates, so the control must lie inside the
    // form. A 120 x 24 control at (20, 30) of the form gets its line at (20, 54), 120 wide.
    const QPoint canto = controle->mapTo(FForm, QPoint(0, controle->height()));
    setGeometry(canto.x(), canto.y(), controle->width(), 2);
    show();
    raise();
}

void TFocoSublinhado::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CorFoco);
}

} // namespace kalvo
