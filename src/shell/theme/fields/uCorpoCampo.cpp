/*
 * Paints the look that input fields have in common and colours the edit placed inside them.
 * PintarCorpoDeCampo returns the fill it chose, which a caller can hand to PintarGlifoDeCampo so
 * that a disabled glyph fades into the same colour. Nothing is kept between calls; the state comes
 * in with each one.
 */
#include "shell/theme/fields/uCorpoCampo.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"

#include <QFont>
#include <QPainter>
#include <QWidget>

namespace kalvo {

namespace {

constexpr int kRaio = 5;
constexpr int kEsmaecer = 65;

} // namespace

// The last two values are edges, not a size: a 200 by 36 field has a body from 4 to 196 across and
// 4 to 32 down.
QRect CorpoDoCampo(const QSize& tamanho) { return Retangulo(4, 4, tamanho.width() - 4, tamanho.height() - 4); }

QColor Esmaecida(const QColor& cor, const QColor& fundo) { return MisturarCores(cor, fundo, kEsmaecer); }

QColor PintarCorpoDeCampo(QPainter& p, const QSize& tamanho, const QColor& atras, const TEstadoCorpo& estado)
{
    if (atras.isValid())
        p.fillRect(QRect(QPoint(0, 0), tamanho), atras);
    // The border is settled in steps: hover picks a colour, focus replaces it, and the disabled
    // state then fades whichever was picked towards the colour behind.
    QColor borda = estado.sobre ? CorTexto : CorTextoSecundario;
    if (estado.foco) {
        PintarHaloDeFoco(p, tamanho.width(), tamanho.height());
        borda = CorFoco;
    }
    QColor corpo = CorBranca;
    if (!estado.habilitado) {
        borda = Esmaecida(borda, atras);
        corpo = CorCampoDesabilitado;
    }
    PintarRetanguloArredondado(p, CorpoDoCampo(tamanho), kRaio, corpo, borda, 255, 1);
    return corpo;
}

void PintarGlifoDeCampo(QPainter& p, const QRect& corpo, const QColor& corDoCorpo, bool habilitado,
                        const QString& glifo, int pixelsDoGlifo, const QString& alternativo,
                        const QFont& fonteAlternativa)
{
    const bool comGlifos = TemFonteGlifos();
    p.setFont(comGlifos ? FonteDeGlifos(pixelsDoGlifo) : fonteAlternativa);
    p.setPen(habilitado ? CorTextoSecundario : Esmaecida(CorTextoSecundario, corDoCorpo));
    // QRect::right() is one less than the true edge, hence the + 1: a body from 4 to 196 puts the
    // glyph between 164 and 188.
    EscreverCentrado(p, comGlifos ? glifo : alternativo,
                     Retangulo(corpo.right() + 1 - 32, corpo.top(), corpo.right() + 1 - 8, corpo.bottom() + 1));
}

void ColorirEditDeCampo(QWidget* edit, bool habilitado)
{
    if (!edit)
        return;
    const QColor fundo = habilitado ? CorBranca : CorCampoDesabilitado;
    const QColor texto = habilitado ? CorTexto : MisturarCores(CorTexto, CorCampoDesabilitado, kEsmaecer);
    QPalette pal = edit->palette();
    // The Disabled group is compared separately because the other two reads see only the palette's
    // current group.
    if (pal.color(QPalette::Base) == fundo && pal.color(QPalette::Text) == texto
        && pal.color(QPalette::Disabled, QPalette::Text) == texto)
        return;
    for (const auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(grupo, QPalette::Base, fundo);
        pal.setColor(grupo, QPalette::Window, fundo);
        pal.setColor(grupo, QPalette::Text, texto);
    }
    edit->setPalette(pal);
}

} // namespace kalvo
