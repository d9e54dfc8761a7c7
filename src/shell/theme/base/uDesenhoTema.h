#pragma once

#include <QtGlobal>

#include <optional>

class QColor;
class QFont;
class QPainter;
class QPainterPath;
class QRect;
class QString;

// Drawing primitives of the theme kit: anti-aliased rounded shapes, the focus halo, centred
// text, text measures, the kit's fonts and the glyph font test.
//
// Rectangles cover their pixels as QRect does (Left..Right - 1 in the platform's terms).
// Paths follow the pixel-centre convention of the platform's drawing API: a point (x, y) is
// the centre of pixel (x, y). Borders are stroked along that path; fills cover the
// rectangle's pixels whole, with anti-aliasing only on the rounded corners.
namespace kalvo {

// The rectangle (left, top, right, bottom) with right and bottom exclusive.
QRect Retangulo(int esquerda, int topo, int direita, int base);

// Rebuilds the path as a rounded rectangle covering the pixels of r.
void CaminhoArredondado(QPainterPath& caminho, const QRect& r, int raio);
// The same with rounded corners only on the chosen sides.
void CaminhoArredondadoLados(QPainterPath& caminho, const QRect& r, int raio, bool esquerda,
                             bool direita);

// Fill first (at the given alpha), then an opaque border; clNone skips either.
void PintarRetanguloArredondado(QPainter& dc, const QRect& r, int raio, const QColor& preenchimento,
                                const QColor& borda, int alfa = 255, qreal caneta = 1);
// Chosen sides rounded; the fill is always opaque.
void PintarRetanguloLados(QPainter& dc, const QRect& r, int raio, const QColor& preenchimento,
                          const QColor& borda, bool esquerda, bool direita, qreal caneta = 1);
// Fills the ellipse inscribed in r.
void PintarElipse(QPainter& dc, const QRect& r, const QColor& cor, int alfa = 255);
// The soft blue ring around a field body inset by 4 pixels.
void PintarHaloDeFoco(QPainter& dc, int largura, int altura);

// One line centred both ways in the painter's font and pen, "&" shown as is; returns the
// text width.
int EscreverCentrado(QPainter& canvas, const QString& texto, const QRect& r);
// Height of the word-wrapped text within the width, plus half a line; 0 for a blank text.
// The canvas, when given, takes the font and measures; otherwise the screen measures.
int AlturaTextoQuebrado(QPainter* canvas, const QFont& fonte, const QString& texto, int largura);

// Whether "Segoe MDL2 Assets" is installed; asked once per run.
bool TemFonteGlifos();
// Tests force either answer; nullopt asks the font list again on the next call.
void ForcarFonteGlifos(std::optional<bool> presente);

// "Segoe UI" at a height in pixels (the sans font of the system stands in where it is absent).
QFont FonteDoTema(int pixels, bool negrito = false);
// The glyph font at a height in pixels.
QFont FonteDeGlifos(int pixels);
// Height in pixels of a font given in pixels or in points.
int PixelsDaFonte(const QFont& fonte);

} // namespace kalvo
