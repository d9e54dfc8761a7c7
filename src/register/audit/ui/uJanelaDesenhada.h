#pragma once

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QString>

class QKeyEvent;
class QLabel;
class QPainter;

namespace kalvo {

class TBotaoBS;
class TBotaoIcone;

// The error line, the two footer buttons and the header's close glyph every drawn window has.
struct TControlesDoRodape {
    QLabel* erro;
    TBotaoBS* cancelar;
    TBotaoBS* confirmar;
    TBotaoIcone* fechar;
};

// The drawn modal windows of the cash register's audit side (the supervisor window and the
// reason dialog): borderless and white, a 72-pixel header band that drags the window, a
// coloured strip and a round glyph badge, a grey footer band with a note, a rounded border;
// keys reach the window before its controls.
class TJanelaDesenhada : public QDialog {
    Q_OBJECT
public:
    TJanelaDesenhada(QWidget* pai, const QColor& corForte, const QColor& corClara);

protected:
    // Handles a key before the control with the focus; True when it was consumed.
    virtual bool TeclaPrevia(QKeyEvent* e) = 0;
    // The glyph of the badge and what shows without the glyph font.
    virtual QString GlifoDoEmblema() const = 0;
    // The grey line of the footer band; empty for none.
    virtual QString NotaDoRodape() const = 0;
    // What the window paints between the header and the footer.
    virtual void PintarCorpo(QPainter& dc) = 0;

    // Sends every key of the window's controls through TeclaPrevia; call after building them.
    void PreverTeclas();
    // Moves the controls whose top is below `abaixoDe` by `deslocamento` and grows the window.
    void Deslocar(int abaixoDe, int deslocamento, const QWidget* exceto);
    // Centred on the main window, else on the screen.
    void Centralizar();

    // The error line at `yErro` (hidden until needed), "Cancelar" and the confirming button at
    // `yBotoes`, the cancel button starting at `xCancelar`, and the close glyph.
    TControlesDoRodape CriarRodape(int yErro, int yBotoes, int xCancelar, const QString& confirmar);

    static QLabel* NovoRotulo(QWidget* pai, const QString& texto, int pixels, bool negrito, const QColor& cor);

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    QColor FCorForte;
    QColor FCorClara;
    QPoint FArrasto;
    bool FArrastando = false;
};

// The header band's height: a press above it drags the window.
inline constexpr int kAlturaFaixa = 72;

} // namespace kalvo
