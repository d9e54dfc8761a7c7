/*
 * Draws the frame of a field around a hosted edit, with room for an accessory at its right. The
 * child arrives through Hospedar, through Loaded, which searches the direct children, or through
 * EncaixarEmCaixa, which wraps an existing edit. An event filter on the child then tells the box
 * about focus and enabling, and Arrumar places the child and accessory after each resize.
 */
#include "shell/theme/fields/uCaixaCampo.h"

#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCorpoCampo.h"
#include "shell/theme/base/uFundoTema.h"

#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>

namespace kalvo {

namespace {

// A widget hidden on purpose stays hidden under its new parent; any other shows there.
void Reparentar(QWidget* w, QWidget* pai)
{
    if (w->parentWidget() == pai)
        return;
    // Read before setParent, which hides the widget. isHidden alone is also true for a child that
    // was never shown, so the attribute is needed to tell a deliberate hide.
    const bool escondido = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    w->setParent(pai);
    w->setVisible(!escondido);
}

// No border of its own and a white body: the box draws both.
void Despir(QWidget* edit)
{
    if (auto* linha = qobject_cast<QLineEdit*>(edit))
        linha->setFrame(false);
    else if (auto* quadro = qobject_cast<QFrame*>(edit))
        quadro->setFrameShape(QFrame::NoFrame);
    ColorirEditDeCampo(edit, true);
}

} // namespace

bool EhEdit(const QWidget* controle)
{
    return qobject_cast<const QLineEdit*>(controle) || EhMemo(controle);
}

TCaixaCampo::TCaixaCampo(QWidget* pai) : QWidget(pai)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    resize(208, 42);
}

void TCaixaCampo::Hospedar(QWidget* aFilho)
{
    if (!aFilho)
        return;
    // A replaced child stops reporting to the box, but remains parented to it.
    if (FFilho && FFilho != aFilho)
        FFilho->removeEventFilter(this);
    Reparentar(aFilho, this);
    FFilho = aFilho;
    // A child that already has the focus sends no new FocusIn, so the state is read directly.
    FComFoco = aFilho->hasFocus();
    aFilho->installEventFilter(this);
    Colorir();
    Arrumar();
    update();
}

void TCaixaCampo::PorAcessorio(QWidget* aCtrl, int aLarg)
{
    if (aCtrl)
        Reparentar(aCtrl, this);
    FAcessorio = aCtrl;
    // Removing the accessory with null also gives its width back to the child.
    FLargAcess = aCtrl ? aLarg : 0;
    Arrumar();
}

// Takes the position of the visible body, which lies 4 pixels inside the box: a body at (100, 50)
// and 200 wide gives a box at (96, 46), 208 by 42.
void TCaixaCampo::PorCorpoEm(int aEsq, int aTopo, int aLarg) { setGeometry(aEsq - 4, aTopo - 4, aLarg + 8, 42); }

void TCaixaCampo::Loaded()
{
    if (FFilho)
        return;
    const QList<QWidget*> filhos = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The accessory is settled before the edit so that the search below can pass over it and the
    // first layout already leaves it room.
    if (!FAcessorio)
        for (QWidget* w : filhos)
            if (qobject_cast<TBotaoIcone*>(w)) {
                PorAcessorio(w, 28);
                break;
            }
    for (QWidget* w : filhos)
        if (w != FAcessorio && EhEdit(w)) {
            Despir(w);
            Hospedar(w);
            break;
        }
}

// The box looks disabled when either it or its child is.
bool TCaixaCampo::Habilitado() const { return isEnabled() && (!FFilho || FFilho->isEnabled()); }

void TCaixaCampo::Arrumar()
{
    if (!FFilho)
        return;
    const int w = width();
    const int h = height();
    if (EhMemo(FFilho)) {
        // A memo fills the box inside fixed margins and returns early, so the accessory is not
        // placed beside it.
        FFilho->setGeometry(12, 8, w - 24, h - 16);
        return;
    }
    const int interna = h - 8;
    const int larg = FAcessorio ? FLargAcess : 0;
    if (FAcessorio)
        FAcessorio->setGeometry(w - larg - 10, (interna - FAcessorio->height()) / 2 + 4, larg, FAcessorio->height());
    // In a box 208 by 42, a child 28 high gets y = (34 - 28) / 2 + 4 = 7 and a width of 176. An
    // accessory 28 wide sits at x 170 and cuts the child to 148, ending at 164. The child keeps
    // its own height.
    FFilho->setGeometry(16, (interna - FFilho->height()) / 2 + 4, w - larg - 32, FFilho->height());
}

void TCaixaCampo::Colorir() { ColorirEditDeCampo(FFilho, Habilitado()); }

void TCaixaCampo::paintEvent(QPaintEvent*)
{
    Colorir();
    QPainter p(this);
    // Fills the area outside the rounded body with the panel's colour, or with the parent's window
    // colour when no panel is found.
    const QColor atras = CorAtrasDoControle(this, CorDoPincel(parentWidget()));
    PintarCorpoDeCampo(p, size(), atras, TEstadoCorpo{Habilitado(), FComFoco && FFilho, false});
}

void TCaixaCampo::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Arrumar();
}

void TCaixaCampo::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        Colorir();
        update();
    }
}

bool TCaixaCampo::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == FFilho) {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Only noted for painting; the event still goes on to the child.
            FComFoco = e->type() == QEvent::FocusIn;
            update();
            break;
        case QEvent::EnabledChange:
            Colorir();
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(alvo, e);
}

TCaixaCampo* EncaixarEmCaixa(QWidget* edit)
{
    if (!edit || !edit->parentWidget() || !EhEdit(edit))
        return nullptr;
    // An edit already in a box gets that same box back, so repeated calls do not nest boxes.
    if (auto* caixa = qobject_cast<TCaixaCampo*>(edit->parentWidget()))
        return caixa;
    QWidget* pai = edit->parentWidget();
    // The edit keeps its place in the tab order.
    QWidget* antes = edit->previousInFocusChain();
    auto* caixa = new TCaixaCampo(pai);
    // The box grows 4 pixels on each side so that its body falls where the edit was: an edit at
    // (20, 30), 200 by 30, gives a box at (16, 26), 208 by 38.
    caixa->setGeometry(edit->x() - 4, edit->y() - 4, edit->width() + 8, edit->height() + 8);
    // A child added to a parent already on screen stays invisible until shown, so the box takes
    // over the edit's state explicitly.
    caixa->setVisible(!edit->isHidden());
    Despir(edit);
    // Must precede Hospedar, whose layout centres a single-line edit by its current height; a memo
    // is sized by the layout itself.
    if (!EhMemo(edit))
        edit->resize(edit->width(), edit->height() - 6);
    caixa->Hospedar(edit);
    if (antes && antes != edit && antes != caixa)
        QWidget::setTabOrder(antes, edit);
    return caixa;
}

} // namespace kalvo
