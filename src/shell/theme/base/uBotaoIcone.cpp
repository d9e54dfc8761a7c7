/*
 * Paints a small round button: the background, a disc while the mouse is over it, then a centred
 * glyph, or the replacement text when the glyph font is missing.
 */
#include "shell/theme/base/uBotaoIcone.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uTrocar.h"

#include <QPainter>

namespace kalvo {

TBotaoIcone::TBotaoIcone(QWidget* pai)
    : TControleBS(pai, CorBranca), FGlifo(QString(QChar(0xE711))), FGlifoAlt(QStringLiteral("X"))
{
    resize(30, 30);
    SetTabStop(false);
}

void TBotaoIcone::SetGlifo(const QString& valor)
{
    if (Trocar(FGlifo, valor))
        update();
}

void TBotaoIcone::SetGlifoAlt(const QString& valor)
{
    if (Trocar(FGlifoAlt, valor))
        update();
}

void TBotaoIcone::PintarEm(QPainter& canvas, int w, int h)
{
    const QColor fundo = CorFundo();
    if (fundo.isValid())
        canvas.fillRect(QRect(0, 0, w, h), fundo);
    // The text colour picked for the background doubles as the light or dark test: white has
    // luminance 1.0, above 0.45, so claro is true and hovering draws an opaque grey disc instead
    // of a translucent white one.
    const bool claro = CorDoTextoSobre(fundo) == CorTexto;
    if (Sobre()) {
        if (claro)
            PintarElipse(canvas, QRect(0, 0, w, h), CorTrilha, 255);
        else
            PintarElipse(canvas, QRect(0, 0, w, h), CorBranca, 70);
    }
    // One test picks both the font and the string, because the private-use glyph character means
    // nothing in the text font.
    const bool glifos = TemFonteGlifos();
    canvas.setFont(glifos ? FonteDeGlifos(12) : FonteDoTema(15));
    canvas.setPen(claro ? (Sobre() ? CorTexto : CorTextoSecundario) : CorBranca);
    EscreverCentrado(canvas, glifos ? FGlifo : FGlifoAlt, QRect(0, 0, w, h));
}

void TBotaoIcone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PintarEm(p, width(), height());
}

} // namespace kalvo
