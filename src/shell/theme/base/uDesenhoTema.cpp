/*
 * Draws the shapes shared by the themed controls and supplies their fonts and text measurements.
 * The rounded rectangle functions all end in Desenhar, which fills and then strokes outlines built
 * by Contorno, skipping either part when its colour is invalid. Fill and border use slightly
 * different outlines so that both land on whole pixels. The presence of the glyph font is looked
 * up once and kept in estadoGlifos for the whole program.
 */
#include "shell/theme/base/uDesenhoTema.h"

#include "shell/theme/base/uCoresTema.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>

namespace kalvo {

namespace {

const QString kFonteTexto = QStringLiteral("Segoe UI");
const QString kFonteGlifos = QStringLiteral("Segoe MDL2 Assets");
const QString kFonteSubstituta = QStringLiteral("Noto Sans");

enum class TEstadoGlifos { Desconhecido, Ausente, Presente };
TEstadoGlifos estadoGlifos = TEstadoGlifos::Desconhecido;

// Restores the painter on every way out and shifts to the pixel-centre convention.
class TPinturaSuave {
public:
    explicit TPinturaSuave(QPainter& p) : p_(p)
    {
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, true);
        // Moves whole coordinates onto pixel centres, so that a line one pixel wide covers one row
        // instead of blurring over two.
        p_.translate(0.5, 0.5);
    }
    ~TPinturaSuave() { p_.restore(); }
    TPinturaSuave(const TPinturaSuave&) = delete;
    TPinturaSuave& operator=(const TPinturaSuave&) = delete;

private:
    QPainter& p_;
};

// The rounded outline with its corner points on the rectangle's corners: arcs of
// 2 * raio walked top-left, top-right, bottom-right, bottom-left; a side left square
// contributes its two corner points.
void Contorno(QPainterPath& caminho, const QRectF& r, qreal raio, bool esquerda, bool direita)
{
    caminho.clear();
    const qreal e = r.left();
    const qreal t = r.top();
    const qreal d = r.right();
    const qreal b = r.bottom();
    const qreal diam = 2 * raio;
    // Without a radius there is no arc to draw, so both sides take the square path.
    if (raio <= 0)
        esquerda = direita = false;
    if (esquerda) {
        const QRectF arco(e, t, diam, diam);
        // Angles are in degrees and a negative sweep runs clockwise: from 180, the arc's left end,
        // over 90 degrees to its top.
        caminho.arcMoveTo(arco, 180);
        caminho.arcTo(arco, 180, -90);
    } else {
        caminho.moveTo(e, t);
    }
    if (direita) {
        // arcTo first draws a straight line from the current point to the start of the arc, which
        // is how the edges between the corners appear.
        caminho.arcTo(QRectF(d - diam, t, diam, diam), 90, -90);
        caminho.arcTo(QRectF(d - diam, b - diam, diam, diam), 0, -90);
    } else {
        caminho.lineTo(d, t);
        caminho.lineTo(d, b);
    }
    if (esquerda)
        caminho.arcTo(QRectF(e, b - diam, diam, diam), -90, -90);
    else
        caminho.lineTo(e, b);
    // Closing the path draws the left edge.
    caminho.closeSubpath();
}

// The border is stroked on the outline through the outer pixels' centres; the fill takes
// the same outline grown by half a pixel, so that it covers those pixels whole (joined
// button bodies meet without a seam).
void Desenhar(QPainter& dc, const QRect& r, int raio, bool esquerda, bool direita,
              const QColor& preenchimento, int alfa, const QColor& borda, qreal caneta)
{
    TPinturaSuave suave(dc);
    if (preenchimento.isValid()) {
        QPainterPath area;
        // For a rectangle at 0 with width 10, the fill runs from -0.5 to 9.5, and the painter's
        // shift makes that 0 to 10, exactly ten pixels. The border outline runs from 0 to 9,
        // shifted to 0.5 to 9.5. The radius grows by the same half pixel to keep both curves
        // concentric.
        Contorno(area, QRectF(r.left() - 0.5, r.top() - 0.5, r.width(), r.height()), raio + 0.5, esquerda,
                 direita);
        dc.fillPath(area, CorGdi(preenchimento, alfa));
    }
    if (borda.isValid()) {
        QPainterPath linha;
        // Stroked after the fill, so the border stays on top of it.
        CaminhoArredondadoLados(linha, r, raio, esquerda, direita);
        dc.setBrush(Qt::NoBrush);
        dc.setPen(QPen(ParaRgb(borda), caneta, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        dc.drawPath(linha);
    }
}

} // namespace

QRect Retangulo(int esquerda, int topo, int direita, int base)
{
    // The right and bottom edges are exclusive: (1, 1, 99, 39) is 98 wide and 38 high.
    return QRect(esquerda, topo, direita - esquerda, base - topo);
}

void CaminhoArredondadoLados(QPainterPath& caminho, const QRect& r, int raio, bool esquerda,
                             bool direita)
{
    // Corners at (Left, Top) and (Right - 1, Bottom - 1).
    Contorno(caminho, QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), raio, esquerda, direita);
}

void CaminhoArredondado(QPainterPath& caminho, const QRect& r, int raio)
{
    CaminhoArredondadoLados(caminho, r, raio, true, true);
}

void PintarRetanguloArredondado(QPainter& dc, const QRect& r, int raio, const QColor& preenchimento,
                                const QColor& borda, int alfa, qreal caneta)
{
    Desenhar(dc, r, raio, true, true, preenchimento, alfa, borda, caneta);
}

void PintarRetanguloLados(QPainter& dc, const QRect& r, int raio, const QColor& preenchimento,
                          const QColor& borda, bool esquerda, bool direita, qreal caneta)
{
    Desenhar(dc, r, raio, esquerda, direita, preenchimento, 255, borda, caneta);
}

void PintarElipse(QPainter& dc, const QRect& r, const QColor& cor, int alfa)
{
    if (!cor.isValid())
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(Qt::NoPen);
    dc.setBrush(CorGdi(cor, alfa));
    // Drawn without the half-pixel shift, since a filled ellipse without a pen should reach the
    // rectangle's real edges.
    dc.drawEllipse(QRectF(r));
    dc.restore();
}

void PintarHaloDeFoco(QPainter& dc, int largura, int altura)
{
    // The inset of 1 makes room for the 3-pixel pen: for width 100 the outline is centred on 1.5
    // and 98.5, so the stroke covers 0 to 100 without being cut off.
    PintarRetanguloArredondado(dc, Retangulo(1, 1, largura - 1, altura - 1), 8, clNone,
                               AjustarLuz(CorFoco, -70), 255, 3);
}

int EscreverCentrado(QPainter& canvas, const QString& texto, const QRect& r)
{
    canvas.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, texto);
    // The advance of the whole text, even when that is wider than the rectangle.
    return canvas.fontMetrics().horizontalAdvance(texto);
}

int AlturaTextoQuebrado(QPainter* canvas, const QFont& fonte, const QString& texto, int largura)
{
    QString t = texto;
    // Trailing spaces and line breaks would otherwise count as extra lines; text made only of them
    // measures 0.
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    if (t.isEmpty())
        return 0;
    // The painter keeps this font afterwards, so a caller can draw the measured text with it
    // straight away.
    if (canvas)
        canvas->setFont(fonte);
    const QFontMetrics fm = canvas ? canvas->fontMetrics() : QFontMetrics(fonte);
    const QRect medido = fm.boundingRect(QRect(0, 0, largura, 10000), Qt::TextWordWrap, t);
    // Adds half a line of room: a measured height of 32 with a font height of 16 returns 40. The
    // 10000 above is only a generous limit for the wrapping.
    return medido.height() + fm.height() / 2;
}

bool TemFonteGlifos()
{
    // Listing the font families is done only while the state is unknown; a font installed later is
    // not noticed until ForcarFonteGlifos resets it.
    if (estadoGlifos == TEstadoGlifos::Desconhecido)
        estadoGlifos = QFontDatabase::families().contains(kFonteGlifos, Qt::CaseInsensitive)
                           ? TEstadoGlifos::Presente
                           : TEstadoGlifos::Ausente;
    return estadoGlifos == TEstadoGlifos::Presente;
}

void ForcarFonteGlifos(std::optional<bool> presente)
{
    // The first test asks whether a value was given at all. An empty optional returns to the
    // unknown state, so the next query looks at the installed fonts again.
    estadoGlifos = !presente ? TEstadoGlifos::Desconhecido
                   : *presente ? TEstadoGlifos::Presente
                               : TEstadoGlifos::Ausente;
}

QFont FonteDoTema(int pixels, bool negrito)
{
    QFont f;
    f.setFamilies({kFonteTexto, kFonteSubstituta});
    // Qt rejects pixel sizes of zero or less, so 1 is the smallest size used.
    f.setPixelSize(qMax(1, pixels));
    f.setBold(negrito);
    return f;
}

QFont FonteDeGlifos(int pixels)
{
    QFont f;
    f.setFamilies({kFonteGlifos});
    f.setPixelSize(qMax(1, pixels));
    return f;
}

int PixelsDaFonte(const QFont& fonte)
{
    // A font sized in points reports -1 here, so its size in pixels comes from the font that Qt
    // actually resolved.
    return fonte.pixelSize() > 0 ? fonte.pixelSize() : QFontInfo(fonte).pixelSize();
}

} // namespace kalvo
