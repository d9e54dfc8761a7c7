#pragma once

#include <QColor>
#include <QRect>

class QFont;
class QPainter;
class QSize;
class QString;
class QWidget;

// What the kit's input fields share: the rounded body with its border, focus halo and
// disabled look, the glyph at the body's right end, and the colours of a hosted edit.
namespace kalvo {

// How the body is drawn.
struct TEstadoCorpo {
    bool habilitado = true;
    bool foco = false;  // focused or open: halo and blue border
    bool sobre = false; // hovered: dark border
};

// Fills the whole area with the colour behind, then the body (4, 4, w - 4, h - 4) with
// radius 5; returns the body's colour (white, or #E9ECEF when disabled).
QColor PintarCorpoDeCampo(QPainter& p, const QSize& tamanho, const QColor& atras, const TEstadoCorpo& estado);

// The body of a field of the given size.
QRect CorpoDoCampo(const QSize& tamanho);

// A glyph (or its text stand-in without the glyph font) centred in (body right - 32,
// body top, body right - 8, body bottom), #6C757D, faded into the body when disabled.
void PintarGlifoDeCampo(QPainter& p, const QRect& corpo, const QColor& corDoCorpo, bool habilitado,
                        const QString& glifo, int pixelsDoGlifo, const QString& alternativo,
                        const QFont& fonteAlternativa);

// A colour faded as the kit fades disabled elements: 65 percent of it over the background.
QColor Esmaecida(const QColor& cor, const QColor& fundo);

// A hosted edit's colours: white with #212529 text, or #E9ECEF with #676A6E when disabled.
// Nothing is set when they already are (so that painting may call it).
void ColorirEditDeCampo(QWidget* edit, bool habilitado);

} // namespace kalvo
