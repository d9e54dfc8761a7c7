/*
 * Paints the rows of an open menu and turns mouse, wheel and keys into a highlight, a scroll
 * offset or a choice. It keeps only FRealce and FDesloc and reads the rows from the menu each
 * time. Painting, hit testing and scrolling each walk the rows from the same top with AlturaDe, so
 * a change to the row geometry must reach all of them. Choices and keys are passed to the menu,
 * which may close the popup during the call.
 */
#include "shell/theme/footer/uMenuBS.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uMenuBSInterno.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kalvo {

namespace {

// Half of the 12 pixels that AlturaFila adds; the other half stays below the last row.
constexpr int kTopoDaLista = 6;
constexpr int kMargemTexto = 14;
constexpr int kTextoAposGlifo = 38;

} // namespace

TMioloMenuBS::TMioloMenuBS(TMenuBS* menu, QWidget* pai) : QWidget(pai), FMenu(menu)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, the highlight would follow the mouse only while a button is held.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent must fill the whole rectangle, even when
    // the menu is gone.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMioloMenuBS::SetRealce(int valor)
{
    if (FRealce != valor) {
        FRealce = valor;
        update();
    }
}

int TMioloMenuBS::DeslocMaximo() const { return std::max(0, AlturaFila() - height()); }

void TMioloMenuBS::SetDesloc(int valor)
{
    valor = std::clamp(valor, 0, DeslocMaximo());
    if (FDesloc != valor) {
        FDesloc = valor;
        update();
    }
}

int TMioloMenuBS::AlturaFila() const
{
    int h = 12;
    if (FMenu)
        for (int i = 0; i < FMenu->Contagem(); ++i)
            h += AlturaDe(*FMenu, FMenu->Item(i));
    return h;
}

int TMioloMenuBS::LinhaEm(int y) const
{
    if (!FMenu)
        return -1;
    int topo = kTopoDaLista - FDesloc;
    for (int i = 0; i < FMenu->Contagem(); ++i) {
        const TItemMenuBS& item = FMenu->Item(i);
        const int h = AlturaDe(*FMenu, item);
        // The range is half open, so a y on the border of two rows belongs to the lower one.
        if (y >= topo && y < topo + h)
            return item.Separador ? -1 : i;
        topo += h;
    }
    return -1;
}

void TMioloMenuBS::GarantirVisivel(int aIndice)
{
    if (!FMenu || aIndice < 0 || aIndice >= FMenu->Contagem())
        return;
    int topo = kTopoDaLista;
    for (int i = 0; i < aIndice; ++i)
        topo += AlturaDe(*FMenu, FMenu->Item(i));
    if (topo - FDesloc < kTopoDaLista)
        SetDesloc(topo - kTopoDaLista);
    // The 38 is a 32-pixel row plus the bottom padding of 6. In a list 200 high, row 10 starts at
    // 326, so the offset becomes 326 - 200 + 38 = 164 and the row shows from 162 to 194.
    if (topo - FDesloc + FMenu->AlturaDaLinha() > height() - kTopoDaLista)
        SetDesloc(topo - height() + 38);
}

void TMioloMenuBS::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), CorBranca);
    if (!FMenu)
        return;
    const QFont fonte = FonteDoMenu();
    const bool comGlifos = TemFonteGlifos();
    int topo = kTopoDaLista - FDesloc;
    for (int i = 0; i < FMenu->Contagem(); ++i) {
        const TItemMenuBS& item = FMenu->Item(i);
        const int altura = AlturaDe(*FMenu, item);
        // Rows out of view are not drawn but still move the top forward for those after them.
        if (topo + altura <= 0 || topo >= h) {
            topo += altura;
            continue;
        }
        if (item.Separador) {
            p.fillRect(Retangulo(kMargemTexto, topo + 4, w - kMargemTexto, topo + 5), CorLinha);
        } else {
            // LinhaEm also returns disabled rows, so the highlight may sit on one; it is just not
            // painted there.
            if (i == FRealce && item.Ligado)
                p.fillRect(Retangulo(0, topo, w, topo + altura), CorRealceLista);
            p.setPen(item.Ligado ? CorTexto : CorTextoSecundario);
            int x = kMargemTexto;
            // Without the glyph font the text starts at the plain margin, where the glyph would
            // have been.
            if (!item.Glifo.isEmpty() && comGlifos) {
                p.setFont(FonteDeGlifos(15));
                p.drawText(QRect(kMargemTexto, topo, kTextoAposGlifo - kMargemTexto, altura),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.Glifo);
                x = kTextoAposGlifo;
            }
            p.setFont(fonte);
            const QRect caixa = Retangulo(x, topo, w - kMargemTexto, topo + altura);
            const QString texto = QFontMetrics(fonte).elidedText(item.Texto, Qt::ElideRight, caixa.width());
            p.drawText(caixa, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texto);
        }
        topo += altura;
    }

    const int fila = AlturaFila();
    const int maximo = fila - h;
    if (maximo > 0) {
        // The thumb takes the visible share of the list, but at least 24 pixels. With 200 visible
        // of 400 it is 100 long, and an offset of 100 out of 200 puts it at 50.
        const int alturaPolegar = std::max(24, int(std::lround(double(h) / fila * h)));
        const int topoPolegar = int(std::lround(double(FDesloc) / maximo * (h - alturaPolegar)));
        PintarRetanguloArredondado(p, Retangulo(w - 6, topoPolegar + 2, w - 3, topoPolegar + alturaPolegar - 2), 1,
                                   CorLinha, clNone);
    }
}

void TMioloMenuBS::keyPressEvent(QKeyEvent* e)
{
    if (FMenu && FMenu->Tecla(e->key())) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TMioloMenuBS::mouseMoveEvent(QMouseEvent* e) { SetRealce(LinhaEm(int(e->position().y()))); }

void TMioloMenuBS::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() == Qt::LeftButton && FMenu)
        FMenu->Escolher(LinhaEm(int(e->position().y())));
}

void TMioloMenuBS::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    SetRealce(-1);
}

void TMioloMenuBS::wheelEvent(QWheelEvent* e)
{
    e->accept();
    if (DeslocMaximo() <= 0)
        return;
    // One wheel notch is 120 units and scrolls 96 pixels, three full rows; SetDesloc keeps the
    // result in range.
    SetDesloc(FDesloc - e->angleDelta().y() * 96 / 120);
    // The rows moved under a resting pointer, so the highlight is looked up again.
    SetRealce(LinhaEm(int(e->position().y())));
}

} // namespace kalvo
