/*
 * Docks child widgets against the sides of their parent. Alignment and margins live as dynamic
 * properties on each child, and one event-filter object per parent reads them back whenever it
 * lays out. DefinirAlinhamento and AlinharControles find or create that object, have it watch the
 * children and run a pass; later resize, show, hide and move events start further passes by
 * themselves. A pass groups the children by side and cuts a strip for each from one shrinking free
 * rectangle, so the order of the sides decides who gets the corners.
 */
#include "shell/theme/base/uAlinhamento.h"

#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace kalvo {

namespace {

const char* const kPropAlinhamento = "kalvoAlinhamento";
const char* const kPropMargens = "kalvoMargens";

// Watches a parent and its aligned children; one per parent, owned by it.
class TVigiaAlinhamento : public QObject {
public:
    explicit TVigiaAlinhamento(QWidget* pai) : QObject(pai), pai_(pai)
    {
        setObjectName(QStringLiteral("kalvoVigiaAlinhamento"));
        pai->installEventFilter(this);
    }

    static TVigiaAlinhamento* Do(QWidget* pai)
    {
        // The cast is dynamic_cast because the class declares no Q_OBJECT, which qobject_cast
        // would need.
        for (QObject* o : pai->children())
            if (auto* v = dynamic_cast<TVigiaAlinhamento*>(o))
                return v;
        return new TVigiaAlinhamento(pai);
    }

    // Qt moves an already installed filter instead of adding it twice, so watching the same child
    // again does not double its events.
    void Vigiar(QWidget* filho) { filho->installEventFilter(this); }

    // Aligns; a request that comes while aligning (a child that resized itself in answer to
    // its new width) runs another pass afterwards.
    void Alinhar()
    {
        // setGeometry in a pass can send Resize and Move straight back through eventFilter, so
        // this is reached while a pass is still running. Recursing here would change geometry
        // under the outer loop.
        if (alinhando_) {
            pendente_ = true;
            return;
        }
        if (pai_->layout())
            return;
        alinhando_ = true;
        int voltas = 0;
        do {
            pendente_ = false;
            // A pass that moves nothing raises no request and ends the loop. Children that keep
            // answering with a new size are cut off after four passes.
            AlinharUmaVez();
        } while (pendente_ && ++voltas < kMaxVoltas);
        alinhando_ = false;
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        const auto t = e->type();
        if (alvo == pai_) {
            if (t == QEvent::Resize || t == QEvent::LayoutRequest)
                Alinhar();
        } else if (alvo->parent() == pai_ && alvo->isWidgetType()) {
            // The alignment is read at each event, so a child set back to alNone stays watched but
            // is ignored. Move is included so that an aligned child moved by hand is put back in
            // place.
            if (Alinhamento(static_cast<QWidget*>(alvo)) != alNone &&
                (t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide || t == QEvent::Move))
                Alinhar();
        }
        return false;
    }

private:
    void AlinharUmaVez();

    static constexpr int kMaxVoltas = 4;
    QWidget* pai_;
    bool alinhando_ = false;
    bool pendente_ = false;
};

void TVigiaAlinhamento::AlinharUmaVez()
{
    // Indexed directly by the enum, so alClient must remain its last value.
    std::vector<QWidget*> porLado[alClient + 1];
    for (QObject* o : pai_->children()) {
        if (!o->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(o);
        const TAlinhamento a = Alinhamento(w);
        // isHidden, not isVisible: children of a parent not yet shown are laid out too.
        if (a != alNone && !w->isWindow() && !w->isHidden())
            porLado[a].push_back(w);
    }
    // Within one side the control nearer that side goes first; ties keep the child order.
    const auto ordenar = [](std::vector<QWidget*>& v, auto chave) {
        std::stable_sort(v.begin(), v.end(), [&](QWidget* a, QWidget* b) { return chave(a) < chave(b); });
    };
    ordenar(porLado[alTop], [](QWidget* w) { return w->y(); });
    // Negated so that the lowest edge sorts first; alRight does the same with the right edge.
    ordenar(porLado[alBottom], [](QWidget* w) { return -(w->y() + w->height()); });
    ordenar(porLado[alLeft], [](QWidget* w) { return w->x(); });
    ordenar(porLado[alRight], [](QWidget* w) { return -(w->x() + w->width()); });

    QRect livre = pai_->contentsRect();
    const auto por = [](QWidget* w, const QRect& externo) {
        w->setGeometry(externo.marginsRemoved(Margens(w)));
    };
    for (QWidget* w : porLado[alTop]) {
        const QMargins m = Margens(w);
        // The strip is the child's own height plus its margins, which por takes off again: 30 high
        // with margins of 5 and 5 uses 40 and stays 30, so repeated passes do not shrink it.
        const int h = w->height() + m.top() + m.bottom();
        por(w, QRect(livre.left(), livre.top(), livre.width(), h));
        livre.setTop(livre.top() + h);
    }
    for (QWidget* w : porLado[alBottom]) {
        const QMargins m = Margens(w);
        const int h = w->height() + m.top() + m.bottom();
        // QRect::bottom() is top + height - 1, hence the + 1. With rows 0 to 99 free and h = 40,
        // the strip starts at 60 and the free area then ends at 59.
        por(w, QRect(livre.left(), livre.bottom() + 1 - h, livre.width(), h));
        livre.setBottom(livre.bottom() - h);
    }
    for (QWidget* w : porLado[alLeft]) {
        const QMargins m = Margens(w);
        const int l = w->width() + m.left() + m.right();
        por(w, QRect(livre.left(), livre.top(), l, livre.height()));
        livre.setLeft(livre.left() + l);
    }
    for (QWidget* w : porLado[alRight]) {
        const QMargins m = Margens(w);
        const int l = w->width() + m.left() + m.right();
        por(w, QRect(livre.right() + 1 - l, livre.top(), l, livre.height()));
        livre.setRight(livre.right() - l);
    }
    // The client rectangle is not reduced, so several client-aligned children lie over one
    // another.
    for (QWidget* w : porLado[alClient])
        por(w, livre);
}

} // namespace

void DefinirAlinhamento(QWidget* controle, TAlinhamento alinhamento)
{
    if (!controle)
        return;
    // Stored before the parent check: a control without a parent keeps its alignment until
    // AlinharControles runs on its later parent.
    controle->setProperty(kPropAlinhamento, int(alinhamento));
    QWidget* pai = controle->parentWidget();
    if (!pai || controle->isWindow())
        return;
    auto* vigia = TVigiaAlinhamento::Do(pai);
    vigia->Vigiar(controle);
    vigia->Alinhar();
}

TAlinhamento Alinhamento(const QWidget* controle)
{
    if (!controle)
        return alNone;
    const QVariant v = controle->property(kPropAlinhamento);
    return v.isValid() ? TAlinhamento(v.toInt()) : alNone;
}

void DefinirMargens(QWidget* controle, const QMargins& margens)
{
    if (!controle)
        return;
    controle->setProperty(kPropMargens, QVariant::fromValue(margens));
    AlinharControles(controle->parentWidget());
}

QMargins Margens(const QWidget* controle)
{
    const QVariant v = controle ? controle->property(kPropMargens) : QVariant();
    return v.isValid() ? v.value<QMargins>() : QMargins();
}

void AlinharControles(QWidget* pai)
{
    if (!pai)
        return;
    auto* vigia = TVigiaAlinhamento::Do(pai);
    // Picks up children whose alignment was set before they were given this parent, which the
    // filter does not watch yet.
    for (QObject* o : pai->children())
        if (o->isWidgetType() && Alinhamento(static_cast<QWidget*>(o)) != alNone)
            vigia->Vigiar(static_cast<QWidget*>(o));
    vigia->Alinhar();
}

} // namespace kalvo
