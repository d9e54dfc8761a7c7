#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace kalvo {

bool EscurecimentoAtivo = true;
quint8 AlfaEscurecimento = 150;

namespace {

QPointer<QWidget> janelaPrincipal;

// The overlay is a child covering the target's client area rather than a window of its own:
// a translucent top-level window needs a compositor, and without one the target would turn
// black. It dies with its target, so it never outlives the window it dims.
class TSombraFundo : public QWidget {
public:
    explicit TSombraFundo(QWidget* alvo);
    ~TSombraFundo() override;

    QWidget* Alvo() const { return FAlvo; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, AlfaEscurecimento));
    }
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        if (objeto == FAlvo && e->type() == QEvent::Resize)
            setGeometry(FAlvo->rect());
        else if (objeto == FAlvo && e->type() == QEvent::ChildAdded)
            raise();
        return false;
    }

private:
    QWidget* FAlvo; // a raw pointer on purpose: the overlay is the target's child
};

// Live overlays in the order they were made; their targets are the dimmed windows.
QList<TSombraFundo*> sombras;

TSombraFundo::TSombraFundo(QWidget* alvo) : QWidget(alvo), FAlvo(alvo)
{
    setObjectName(QStringLiteral("sombraFundo"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(alvo->rect());
    alvo->installEventFilter(this);
    sombras.append(this);
}

TSombraFundo::~TSombraFundo()
{
    sombras.removeOne(this);
}

TSombraFundo* SombraViva(QWidget* w)
{
    for (TSombraFundo* s : sombras)
        if (s == w)
            return s;
    return nullptr;
}

bool JaEscurecida(const QWidget* janela)
{
    for (const TSombraFundo* s : sombras)
        if (s->Alvo() == janela)
            return true;
    return false;
}

} // namespace

void DefinirJanelaPrincipal(QWidget* janela)
{
    janelaPrincipal = janela;
}

QWidget* JanelaPrincipal()
{
    if (janelaPrincipal)
        return janelaPrincipal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

void ArredondarJanela(QWidget* form, int raio)
{
    if (!form)
        return;
    if (raio < 0)
        raio = 10;
    if (raio == 0) {
        form->clearMask();
    } else {
        // Corner ellipses of raio x raio, as the window-region call of the kit takes them.
        QPainterPath caminho;
        caminho.addRoundedRect(QRectF(0, 0, form->width() + 1, form->height() + 1), raio / 2.0, raio / 2.0);
        form->setMask(QRegion(caminho.toFillPolygon().toPolygon()));
    }
    form->update();
}

QWidget* EscurecerFundo(QWidget* alvo)
{
    if (!EscurecimentoAtivo)
        return nullptr;
    try {
        if (!alvo)
            alvo = QApplication::activeWindow();
        if (!alvo)
            alvo = JanelaPrincipal();
        if (!alvo)
            return nullptr;
        alvo = alvo->window();
        if (!alvo || !alvo->isVisible() || JaEscurecida(alvo))
            return nullptr;
        auto* sombra = new TSombraFundo(alvo);
        sombra->show();
        sombra->raise();
        return sombra;
    } catch (...) {
        return nullptr;
    }
}

void ClarearFundo(QWidget*& overlay)
{
    if (!overlay)
        return;
    // An overlay whose window closed meanwhile went with it: only live ones are freed.
    if (TSombraFundo* s = SombraViva(overlay))
        delete s;
    overlay = nullptr;
}

QList<QWidget*> JanelasEscurecidas()
{
    QList<QWidget*> lista;
    for (const TSombraFundo* s : sombras)
        lista.append(s->Alvo());
    return lista;
}

} // namespace kalvo
