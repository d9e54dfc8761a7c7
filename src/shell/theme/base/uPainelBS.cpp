/*
 * Paints a panel in one of three ways, chosen by its radius, colours and size: flat with rules,
 * rounded through the corner fast path, or rounded as one whole shape. The setters store a value
 * and ask for a repaint only when it changed; those that affect coverage go through Mudou, which
 * also keeps the opaque attribute in step. Handlers of OnPintar draw last, on the same painter.
 * The panel also realigns its new parent's controls when it is moved there.
 */
#include "shell/theme/base/uPainelBS.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/base/uTrocar.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <exception>

namespace kalvo {

TPainelBS::TPainelBS(QWidget* pai) : QWidget(pai), FCorFundo(CorBranca), FCorBorda(clNone), FCorAtras(clNone)
{
    SetColor(CorBranca);
    Mudou();
}

void TPainelBS::Mudou()
{
    // Opaque whenever every pixel is painted: the parent need not paint beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent, FCorFundo.isValid() && (FRaio <= 0 || FCorAtras.isValid()));
    update();
}

void TPainelBS::SetRaio(int valor)
{
    if (Trocar(FRaio, valor))
        Mudou();
}

void TPainelBS::SetCorFundo(const QColor& valor)
{
    if (Trocar(FCorFundo, ParaRgb(valor)))
        Mudou();
}

void TPainelBS::SetCorBorda(const QColor& valor)
{
    if (Trocar(FCorBorda, ParaRgb(valor)))
        Mudou();
}

void TPainelBS::SetCorAtras(const QColor& valor)
{
    if (Trocar(FCorAtras, ParaRgb(valor)))
        Mudou();
}

void TPainelBS::SetLinhaTopo(bool valor)
{
    if (Trocar(FLinhaTopo, valor))
        update();
}

void TPainelBS::SetLinhaBase(bool valor)
{
    if (Trocar(FLinhaBase, valor))
        update();
}

void TPainelBS::SetCartao(bool valor)
{
    FCartao = valor;
    if (valor) {
        // A surround colour set earlier is kept; only a missing one becomes the page colour.
        if (!FCorAtras.isValid())
            FCorAtras = CorPagina;
        ComoCartao(FCorAtras);
    } else {
        // Leaving card mode clears the radius and border, while the background and surround
        // colours stay as they are.
        FRaio = 0;
        FCorBorda = clNone;
    }
    Mudou();
}

QColor TPainelBS::Color() const { return palette().color(QPalette::Window); }

// Changes only the palette, which the panel's own drawing does not read; that uses FCorFundo.
void TPainelBS::SetColor(const QColor& valor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ParaRgb(valor));
    setPalette(pal);
}

void TPainelBS::ComoCartao(const QColor& aCorAtras)
{
    FRaio = 10;
    FCorFundo = CorBranca;
    FCorBorda = CorLinha;
    FCorAtras = ParaRgb(aCorAtras);
    SetColor(CorBranca);
    Mudou();
}

void TPainelBS::LarguraDeBotaoMudou(TBotaoBS*) { ArrumarBotoes(this); }

void TPainelBS::OrdemDeBotaoMudou(TBotaoBS*) {}

bool TPainelBS::UsaCantos() const
{
    // The corner squares reach 2 pixels past the radius. With radius 10, a is 12, so the panel
    // must be at least 26 by 26 for the squares not to meet; smaller ones are drawn as one shape.
    const int a = FRaio + 2;
    return FCorBorda.isValid() && FCorAtras.isValid() && FCorFundo.isValid() && width() >= 2 * a + 2 &&
           height() >= 2 * a + 2;
}

void TPainelBS::PintarCantos(QPainter& p, const QRect& clip)
{
    const int w = width();
    const int h = height();
    const int a = FRaio + 2;
    // The fill ignores the corners, so body colour lands there too and each corner touched by the
    // clip has to be redrawn below.
    p.fillRect(clip, FCorFundo);
    p.fillRect(Retangulo(a, 0, w - a, 1), FCorBorda);
    p.fillRect(Retangulo(a, h - 1, w - a, h), FCorBorda);
    p.fillRect(Retangulo(0, a, 1, h - a), FCorBorda);
    p.fillRect(Retangulo(w - 1, a, w, h - a), FCorBorda);

    // Each corner square with the rounded body of a small card in the same corner: the same
    // arc and edges there, without rasterising the whole outline.
    const int lado = 2 * a + 2;
    const struct {
        QRect quadrado;
        QRect cartao;
    } cantos[] = {
        {Retangulo(0, 0, a, a), QRect(0, 0, lado, lado)},
        {Retangulo(w - a, 0, w, a), QRect(w - lado, 0, lado, lado)},
        {Retangulo(0, h - a, a, h), QRect(0, h - lado, lado, lado)},
        {Retangulo(w - a, h - a, w, h), QRect(w - lado, h - lado, lado, lado)},
    };
    for (const auto& canto : cantos) {
        if (!canto.quadrado.intersects(clip))
            continue;
        // Covers the body colour first, because the rounded shape leaves the pixels outside its
        // arc untouched.
        p.fillRect(canto.quadrado, FCorAtras);
        p.save();
        // Intersecting keeps the repaint area in force and cuts away the small card's other three
        // corners.
        p.setClipRect(canto.quadrado, Qt::IntersectClip);
        PintarRetanguloArredondado(p, canto.cartao, FRaio, FCorFundo, FCorBorda, 255, 1);
        p.restore();
    }
}

void TPainelBS::PintarEm(QPainter& p, const QRect& area)
{
    const int w = width();
    const int h = height();
    if (FRaio <= 0) {
        if (FCorFundo.isValid())
            p.fillRect(rect(), FCorFundo);
        // The rules take the border colour when there is one, and appear only on panels without a
        // radius.
        const QColor regra = FCorBorda.isValid() ? FCorBorda : CorLinha;
        if (FLinhaTopo)
            p.fillRect(Retangulo(0, 0, w, 1), regra);
        if (FLinhaBase)
            p.fillRect(Retangulo(0, h - 1, w, h), regra);
    } else if (UsaCantos()) {
        PintarCantos(p, area);
    } else {
        // Without a surround colour the corners are left to the parent, which is why Mudou does
        // not mark such a panel opaque.
        if (FCorAtras.isValid())
            p.fillRect(rect(), FCorAtras);
        PintarRetanguloArredondado(p, rect(), FRaio, FCorFundo, FCorBorda, 255, 1);
    }
}

void TPainelBS::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRect area = e->rect();
    p.setClipRect(area);
    PintarEm(p, area);
    try {
        // The painter lives only for this call, so handlers must run during the emit and not
        // through a queued connection. They inherit the clip set above.
        emit OnPintar(&p);
    } catch (const std::exception& erro) {
        ErroTema(QStringLiteral("TPainelBS.OnPintar"), erro);
    } catch (...) {
    }
}

bool TPainelBS::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    // Runs after the base class has handled the change, when parentWidget() is already the new
    // parent; unaligned panels have no effect on its layout.
    if (e->type() == QEvent::ParentChange && Alinhamento(this) != alNone)
        AlinharControles(parentWidget());
    return r;
}

} // namespace kalvo
