#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

namespace kalvo {

// The kit's balloon hint: a white speech balloon with rounded corners, a pointer at the bottom
// centre and a soft shadow, drawn with per-pixel transparency and placed centred above the
// control it explains. Controls switch to it for their own hints (buttons without a caption,
// option rows of balloon groups) through MostrarDica.
class TDicaBS : public QWidget {
    Q_OBJECT
public:
    explicit TDicaBS(QWidget* pai = nullptr);

    // Outer size of the balloon of a text (the text wraps at 340 pixels).
    static QSize Medir(const QString& texto);
    // Screen rectangle of the balloon centred above the whole control, or above an area given
    // in the control's coordinates; the pointer overlaps it by 4 pixels.
    static QRect Lugar(const QWidget* controle, const QString& texto);
    static QRect Lugar(const QWidget* controle, const QRect& area, const QString& texto);
    // Renders the balloon of the area's size and blends it into another painter at the area.
    static void Pintar(QPainter& dc, const QRect& area, const QString& texto);
    // The balloon image with its transparency; a null image for an empty size.
    static QImage Renderizar(const QSize& tamanho, const QString& texto);
    // Keeps a balloon on the monitor: no larger than it, moved up, left, right or down into it.
    static QRect AjustarAoMonitor(const QRect& r, const QRect& monitor);

    // (0, 0, width, height) of Medir; the maximum width is not used.
    QRect CalcHintRect(int larguraMaxima, const QString& texto) const;
    // Shows the balloon at the rectangle, kept on the nearest monitor, without activation.
    void ActivateHint(const QRect& r, const QString& texto);
    QString Caption() const { return FTexto; }

    // The balloon of a control's hint at the given top-left corner, hidden after the time-out,
    // or when the pointer leaves the control, it is clicked, hidden or destroyed.
    static void MostrarDica(QWidget* controle, const QPoint& posicao, const QString& texto,
                            int msParaEsconder);
    static void EsconderDica();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage FImagem;
    QString FTexto;
};

} // namespace kalvo
