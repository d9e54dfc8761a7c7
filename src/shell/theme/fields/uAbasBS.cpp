/*
 * Draws a strip of tabs side by side and turns clicks into a selected index. LarguraDaAba is the
 * shared measure behind both painting and hit testing, so a click lands on the tab seen there.
 * Binding a page control copies its captions and shows the page of the strip's index; from then on
 * SetIndice drives the pages. The link runs one way: pages switched or renamed elsewhere do not
 * reach the strip.
 */
#include "shell/theme/fields/uAbasBS.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFonteTema.h"
#include "shell/theme/base/uTrocar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

namespace kalvo {

void MostrarPagina(QTabWidget* paginas, int indice)
{
    if (paginas && indice >= 0 && indice < paginas->count())
        paginas->setCurrentIndex(indice);
}

void EsconderAbasDasPaginas(QTabWidget* paginas, int indice)
{
    if (!paginas)
        return;
    paginas->tabBar()->hide();
    MostrarPagina(paginas, indice);
}

TAbasBS::TAbasBS(QWidget* pai) : QWidget(pai), FCorRealce(CorFoco), FColor(CorPagina)
{
    // Holds because paintEvent starts by filling the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not show.
    setMouseTracking(true);
    setFont(FonteDoTema(13));
    resize(pai ? pai->width() : 400, 40);
}

void TAbasBS::SetIndice(int valor)
{
    if (valor < 0 || valor >= FItens.size() || valor == FIndice)
        return;
    // The index is stored before the page changes and the signal fires, so handlers already read
    // the new one.
    FIndice = valor;
    update();
    MostrarPagina(PageControl(), valor);
    emit OnTrocar();
}

void TAbasBS::SetItens(const QStringList& valor)
{
    FItens = valor;
    ItensMudaram();
}

void TAbasBS::Adicionar(const QString& aTexto)
{
    FItens.append(aTexto);
    ItensMudaram();
}

void TAbasBS::ItensMudaram()
{
    // An index that no longer fits falls back to 0 without switching the page or firing OnTrocar.
    // An empty list also leaves 0, so the index alone does not prove that a tab exists.
    if (FIndice < 0 || FIndice >= FItens.size())
        FIndice = 0;
    update();
}

void TAbasBS::SetEstilo(TEstiloAbas valor)
{
    if (Trocar(FEstilo, valor))
        update();
}

void TAbasBS::SetCorRealce(const QColor& valor)
{
    if (Trocar(FCorRealce, ParaRgb(valor)))
        update();
}

void TAbasBS::SetRecuo(int valor)
{
    if (Trocar(FRecuo, valor))
        update();
}

void TAbasBS::SetColor(const QColor& valor)
{
    if (Trocar(FColor, ParaRgb(valor)))
        update();
}

// Gives null once the bound page control has been destroyed, since the pointer clears itself.
QTabWidget* TAbasBS::PageControl() const { return qobject_cast<QTabWidget*>(FPageControl.data()); }

void TAbasBS::SetPageControl(QTabWidget* valor)
{
    FPageControl = valor;
    Vincular();
}

void TAbasBS::Vincular()
{
    // Unbinding with null keeps the captions already copied.
    if (QTabWidget* paginas = PageControl()) {
        QStringList legendas;
        for (int i = 0; i < paginas->count(); ++i)
            legendas.append(paginas->tabText(i));
        FItens = legendas;
        // An index that fits the new captions survives, so the page control is moved to the
        // strip's tab and not the other way round.
        if (FIndice < 0 || FIndice >= FItens.size())
            FIndice = 0;
        EsconderAbasDasPaginas(paginas, FIndice);
    }
    update();
}

int TAbasBS::LarguraDaAba(int i) const
{
    if (i < 0 || i >= FItens.size())
        return 0;
    // Measured in bold even for unselected tabs, so selecting one does not shift its neighbours.
    return QFontMetrics(FonteNegrito(font())).horizontalAdvance(FItens.at(i)) + 32;
}

int TAbasBS::LarguraTotal() const
{
    int total = 0;
    for (int i = 0; i < FItens.size(); ++i)
        total += LarguraDaAba(i);
    return total;
}

int TAbasBS::AbaEm(int x) const
{
    int direita = FRecuo;
    for (int i = 0; i < FItens.size(); ++i) {
        // With an indent of 10 and tabs 80 and 60 wide, the right edges are 90 and 150: x 89 gives
        // tab 0, x 90 gives tab 1 and x 150 gives -1.
        direita += LarguraDaAba(i);
        if (direita > x)
            return i;
    }
    return -1;
}

void TAbasBS::mouseMoveEvent(QMouseEvent* e)
{
    const int aba = AbaEm(e->position().toPoint().x());
    // Repaints only when the pointer crosses into another tab, not on every move.
    if (aba != FSobre) {
        FSobre = aba;
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void TAbasBS::leaveEvent(QEvent* e)
{
    FSobre = -1;
    update();
    QWidget::leaveEvent(e);
}

void TAbasBS::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const int aba = AbaEm(e->position().toPoint().x());
        if (aba >= 0)
            SetIndice(aba);
    }
}

void TAbasBS::PintarMarca(QPainter& p, int x, int w, bool selecionada, bool sobre) const
{
    const int h = height();
    switch (FEstilo) {
    case eaSublinha:
        // Of the five styles, only the underline marks a hovered tab; in the others hovering
        // changes just the caption's colour.
        if (selecionada)
            p.fillRect(Retangulo(x + 8, h - 3, x + w - 8, h), FCorRealce);
        else if (sobre)
            p.fillRect(Retangulo(x + 8, h - 3, x + w - 8, h), CorLinha);
        break;
    case eaPilula:
        if (selecionada)
            PintarRetanguloArredondado(p, Retangulo(x + 2, 3, x + w - 2, h - 3), 6, FCorRealce, FCorRealce);
        break;
    case eaPilulaSuave:
        if (selecionada)
            PintarRetanguloArredondado(p, Retangulo(x + 2, 3, x + w - 2, h - 3), 6, AjustarLuz(FCorRealce, -82),
                                       AjustarLuz(FCorRealce, -60));
        break;
    case eaCartao:
        // The shape runs 5 pixels past the bottom of the widget, where it is cut off, so only its
        // upper corners look round.
        if (selecionada) {
            PintarRetanguloArredondado(p, Retangulo(x, 2, x + w, h + 5), 5, CorBranca, CorLinha);
            // The selected tab opens into the page below it.
            p.fillRect(Retangulo(x + 1, h - 1, x + w - 1, h), CorBranca);
        }
        break;
    case eaSegmento:
        if (selecionada)
            PintarRetanguloArredondado(p, Retangulo(x + 3, 5, x + w - 3, h - 5), 6, CorBranca, CorLinha);
        break;
    }
}

QColor TAbasBS::CorDaLegenda(bool selecionada, bool sobre) const
{
    // Unselected captions look the same in each style.
    if (!selecionada)
        return sobre ? CorTexto : CorTextoSecundario;
    switch (FEstilo) {
    case eaSublinha: return FCorRealce;
    case eaPilula: return CorDoTextoSobre(FCorRealce);
    case eaPilulaSuave: return AjustarLuz(FCorRealce, 25);
    case eaCartao:
    case eaSegmento: break;
    }
    // The card and segment styles put the selected caption on white, so it takes the normal text
    // colour.
    return CorTexto;
}

void TAbasBS::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), FColor);
    // Drawn before the tabs so that the selected card tab or the underline can cover it.
    if (FEstilo == eaSublinha || FEstilo == eaCartao)
        p.fillRect(Retangulo(0, h - 1, w, h), CorLinha);
    if (FEstilo == eaSegmento)
        PintarRetanguloArredondado(p, Retangulo(FRecuo, 2, FRecuo + LarguraTotal(), h - 2), 5, CorTrilha, CorLinha);
    QFont regular = font();
    // The control's own font may be bold; clearing it keeps the selected caption distinct.
    regular.setBold(false);
    int x = FRecuo;
    for (int i = 0; i < FItens.size(); ++i) {
        const int largura = LarguraDaAba(i);
        const bool selecionada = i == FIndice;
        const bool sobre = i == FSobre;
        PintarMarca(p, x, largura, selecionada, sobre);
        p.setFont(selecionada ? FonteNegrito(font()) : regular);
        p.setPen(CorDaLegenda(selecionada, sobre));
        // The underline style centres its caption 4 pixels short of the bottom, clear of the
        // 3-pixel mark.
        EscreverCentrado(p, FItens.at(i), Retangulo(x, 0, x + largura, FEstilo == eaSublinha ? h - 4 : h));
        x += largura;
    }
}

} // namespace kalvo
