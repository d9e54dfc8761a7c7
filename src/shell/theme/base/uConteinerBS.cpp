/*
 * Decides when a container lays out its children, leaving the layout itself to AlignControls.
 * Events of the container and, through an event filter, of its children lead to Realinhar, either
 * at once or through one queued call. FArrumando and FPendente turn requests made during a layout
 * into further passes instead of recursion.
 */
#include "shell/theme/base/uConteinerBS.h"

#include <QChildEvent>
#include <QEvent>
#include <QTimer>

namespace kalvo {

namespace {

constexpr int kMaxVoltas = 4;

} // namespace

TConteinerBS::TConteinerBS(QWidget* pai) : QWidget(pai) {}

void TConteinerBS::Realinhar()
{
    if (FArrumando) {
        FPendente = true;
        return;
    }
    FArrumando = true;
    int voltas = 0;
    do {
        // Cleared before the pass, so that a request made during it is noticed by the loop
        // condition. The limit of four passes ends the loop even when children keep answering each
        // layout with another resize.
        FPendente = false;
        AlignControls();
    } while (FPendente && ++voltas < kMaxVoltas);
    FArrumando = false;
}

// A child announces itself before it is fully built: it is laid out once the event loop runs
// (or earlier, when it is shown or polished).
void TConteinerBS::Agendar()
{
    if (FAgendado)
        return;
    FAgendado = true;
    // With this as the context object, the call is dropped if the container is destroyed first.
    // FAgendado folds several children added in a row into one layout.
    QTimer::singleShot(0, this, [this] {
        FAgendado = false;
        Realinhar();
    });
}

QList<QWidget*> TConteinerBS::FilhosVisiveis() const
{
    QList<QWidget*> filhos;
    for (QObject* o : children())
        if (o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            // isHidden rather than isVisible: children of a container that is not on screen yet
            // still count, so the layout can be ready before the first show.
            if (!w->isWindow() && !w->isHidden())
                filhos.append(w);
        }
    return filhos;
}

bool TConteinerBS::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ChildAdded:
        if (QObject* filho = static_cast<QChildEvent*>(e)->child(); filho->isWidgetType()) {
            filho->installEventFilter(this);
            Agendar();
        }
        break;
    case QEvent::ChildRemoved:
        if (static_cast<QChildEvent*>(e)->child()->isWidgetType())
            Agendar();
        break;
    case QEvent::ChildPolished:
    case QEvent::Resize:
    case QEvent::Show:
        Realinhar();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool TConteinerBS::eventFilter(QObject* alvo, QEvent* e)
{
    // The filter stays installed on a child that moves to another parent, so events from such a
    // widget are ignored here.
    if (alvo->parent() == this) {
        const auto t = e->type();
        if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)
            Realinhar();
    }
    return QWidget::eventFilter(alvo, e);
}

} // namespace kalvo
