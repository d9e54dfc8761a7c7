#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Window chrome of the themed screens: rounded borderless pop-ups, the translucent overlay
// that dims the window behind a modal pop-up, and AplicarTema, the call every form makes once
// it has built its controls (names for unnamed controls and the focus underline of edits).
// Main thread only.
namespace kalvo {

// Whether EscurecerFundo dims at all (True at start). The dialogs copy their own switch here.
extern bool EscurecimentoAtivo;
// Opacity of the overlay, 0..255 (150 at start).
extern quint8 AlfaEscurecimento;

// The application's main window (Qt has none of its own): the fallback target of the
// overlay and of the dialogs' placement. Unset, the first visible top-level main window.
void DefinirJanelaPrincipal(QWidget* janela);
QWidget* JanelaPrincipal();

// A negative radius means 10; 0 removes the rounding; otherwise the window is clipped to a
// rounded rectangle with corner ellipses of radius x radius. Not kept up on resize: call it
// after sizing.
void ArredondarJanela(QWidget* form, int raio = -1);

// Dims the window behind a modal pop-up: the given window, or else the active window or the
// main window, taken at its top-level form. nullptr when dimming is off, there is no visible
// target, or the target is dimmed already (a window is never dimmed twice). The overlay is
// black at AlfaEscurecimento over the target's client area and follows its size.
QWidget* EscurecerFundo(QWidget* alvo = nullptr);
// Removes the overlay and sets it to nullptr; nothing for nullptr or an overlay already gone
// with its window.
void ClarearFundo(QWidget*& overlay);
// The windows dimmed now, in the order they were dimmed.
QList<QWidget*> JanelasEscurecidas();

// The 2-pixel blue line shown under a focused plain edit of its form; the kit's own fields
// draw their focus themselves and do not get it.
class TFocoSublinhado : public QWidget {
    Q_OBJECT
public:
    explicit TFocoSublinhado(QWidget* form);

    QWidget* Form() const { return FForm; }
    // Places the line under the newly focused control, or hides it.
    void FocoMudou(QWidget* controle);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPointer<QWidget> FForm;
};

// Whether the control gets the underline when it takes the focus.
bool SublinhaFoco(const QWidget* controle);

// Names the form's unnamed controls prefix + counter, one counter for all prefixes
// (painel1, botao2, caixa3, lineEdit4 ...), skipping names the form already holds.
void NomearControles(QWidget* form);
// The prefix of a generated name for the control's class.
QString PrefixoDoNome(const QWidget* controle);

// NomearControles, then the focus underline of the form (named "focoSublinhado" unless the
// form already holds that name); returns the underline, nullptr for no form.
TFocoSublinhado* AplicarTema(QWidget* form);

} // namespace kalvo
