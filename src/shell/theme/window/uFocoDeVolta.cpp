#include "shell/theme/window/uFocoDeVolta.h"

#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace kalvo {

namespace {

bool JanelaQueDevolve(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType tipo = w->windowType();
    if (tipo == Qt::Dialog || tipo == Qt::Window || tipo == Qt::Sheet)
        return true;
    // A tool window (the "Aguarde" box) asks not to take the keyboard, but some platforms give
    // it anyway; hidden, it would keep it.
    if (tipo == Qt::Popup || tipo == Qt::ToolTip)
        return false;
    const QWindow* janela = w->windowHandle();
    return janela && janela == QGuiApplication::focusWindow();
}

class TFocoDeVolta : public QObject {
public:
    using QObject::QObject;

    // The platform may take the activation away after the hide (no window manager, or one that
    // activates nothing): that loss, soon after a close, is answered too.
    // A window shown and hidden at once may get its activation only after the hide.
    void FocoDaAplicacaoMudou(QWindow* agora)
    {
        if (agora ? !agora->isVisible() : FFechou.isValid() && FFechou.elapsed() < 1000)
            Devolver();
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && alvo->isWidgetType() && JanelaQueDevolve(static_cast<QWidget*>(alvo))) {
            FFechou.start();
            Devolver();
        }
        return false;
    }

private:
    // After the hide is over: the closing window may still be the modal one now.
    void Devolver()
    {
        if (FPendente)
            return;
        FPendente = true;
        QTimer::singleShot(0, this, [this] {
            FPendente = false;
            DevolverFoco();
        });
    }

    bool FPendente = false;
    QElapsedTimer FFechou;
};

} // namespace

QWidget* JanelaDeVolta()
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    QWidget* principal = JanelaPrincipal();
    return principal && principal->isVisible() ? principal : nullptr;
}

void DevolverFoco()
{
    // A menu or a list open keeps its own keyboard.
    if (QApplication::activePopupWidget())
        return;
    QWidget* janela = JanelaDeVolta();
    if (!janela)
        return;
    // Neither isActiveWindow() nor activateWindow(): both take a hidden transient child that
    // still holds the activation for the window itself, and so do nothing.
    if (QApplication::activeWindow() != janela) {
        janela->raise();
        if (QWindow* w = janela->windowHandle())
            w->requestActivate();
    }
    if (janela->metaObject()->indexOfMethod("FocarCampoDeVolta()") >= 0
        && QMetaObject::invokeMethod(janela, "FocarCampoDeVolta"))
        return;
    if (QWidget* ultimo = janela->focusWidget())
        ultimo->setFocus(Qt::ActiveWindowFocusReason);
}

void LigarFocoDeVolta()
{
    static QPointer<TFocoDeVolta> filtro;
    if (filtro || !qApp)
        return;
    filtro = new TFocoDeVolta(qApp);
    qApp->installEventFilter(filtro);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, filtro.data(),
                     [f = filtro.data()](QWindow* w) { f->FocoDaAplicacaoMudou(w); });
}

} // namespace kalvo
