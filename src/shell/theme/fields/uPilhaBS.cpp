/*
 * Draws a vertical list of rows in a rounded card and turns clicks and keys into a selected index.
 * An edit to an item or to the collection travels up through Mudou to ItensMudaram, which repairs
 * the index and asks for a repaint. Mouse and keyboard both end in SetIndice, which turns the
 * bound page and emits OnTrocar. Painting, hit testing and hints share one row geometry, so
 * RetanguloDaLinha and LinhaEm must change together.
 */
#include "shell/theme/fields/uPilhaBS.h"

#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFocoTema.h"
#include "shell/theme/base/uFonteTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/base/uTrocar.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QToolTip>

namespace kalvo {

namespace {

constexpr int kPasso = 36;  // a row of 34 and a gap of 2
constexpr int kAltura = 34;

} // namespace

template <typename T>
void TItemPilhaBS::Mudar(T& campo, const T& valor)
{
    // The owner is told only when Trocar reports a change, so setting the same value again costs
    // no repaint.
    if (Trocar(campo, valor) && FDono)
        FDono->Mudou();
}

void TItemPilhaBS::SetTitulo(const QString& valor) { Mudar(FTitulo, valor); }
void TItemPilhaBS::SetDica(const QString& valor) { Mudar(FDica, valor); }
void TItemPilhaBS::SetCor(TCorBS valor) { Mudar(FCor, valor); }
void TItemPilhaBS::SetDetalhe(const QString& valor) { Mudar(FDetalhe, valor); }

// Writes the fields directly rather than through the setters, so the owner gets one notice instead
// of four. FDono is not copied: the item stays in its own collection.
void TItemPilhaBS::Assign(const TItemPilhaBS& outro)
{
    FTitulo = outro.FTitulo;
    FDica = outro.FDica;
    FCor = outro.FCor;
    FDetalhe = outro.FDetalhe;
    if (FDono)
        FDono->Mudou();
}

TItemPilhaBS& TItensPilhaBS::Add()
{
    // The vector holds pointers, so the reference returned here stays valid while the list grows,
    // until Delete or Clear destroys the item. The private constructor, open to this class as a
    // friend, rules out std::make_unique.
    FItens.push_back(std::unique_ptr<TItemPilhaBS>(new TItemPilhaBS(this)));
    Mudou();
    return *FItens.back();
}

TItemPilhaBS& TItensPilhaBS::Add(const QString& aTitulo, const QString& aDica, TCorBS aCor, const QString& aDetalhe)
{
    // Filled before it joins the list, so the single Mudou below covers all four values.
    auto item = std::unique_ptr<TItemPilhaBS>(new TItemPilhaBS(this));
    item->FTitulo = aTitulo;
    item->FDica = aDica;
    item->FCor = aCor;
    item->FDetalhe = aDetalhe;
    FItens.push_back(std::move(item));
    Mudou();
    return *FItens.back();
}

// An index out of range is ignored here, whereas GetItem throws through at().
void TItensPilhaBS::Delete(int aIndice)
{
    if (aIndice < 0 || aIndice >= Count())
        return;
    FItens.erase(FItens.begin() + aIndice);
    Mudou();
}

void TItensPilhaBS::Clear()
{
    FItens.clear();
    Mudou();
}

void TItensPilhaBS::Mudou()
{
    if (FDono)
        FDono->ItensMudaram();
}

TPilhaBS::TPilhaBS(QWidget* pai) : TControleBS(pai, CorBranca), FItens(this), FColor(CorBranca)
{
    // Qt no longer clears the background for this widget, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, mouseMoveEvent would arrive only while a button is held and rows would not
    // light up on hover.
    setMouseTracking(true);
    setFont(FonteDoTema(13));
    SetTabStop(true);
    SetShowHint(true);
    resize(190, 320);
}

TPilhaBS::~TPilhaBS() = default;

void TPilhaBS::SetIndice(int valor)
{
    if (valor < 0 || valor >= FItens.Count() || valor == FIndice)
        return;
    // Stored before the page turns and the signal goes out, so whoever handles OnTrocar reads the
    // new index.
    FIndice = valor;
    update();
    MostrarPagina(PageControl(), valor);
    emit OnTrocar();
}

void TPilhaBS::SetCabecalho(const QString& valor)
{
    if (Trocar(FCabecalho, valor))
        update();
}

void TPilhaBS::SetColor(const QColor& valor)
{
    if (Trocar(FColor, ParaRgb(valor)))
        update();
}

QTabWidget* TPilhaBS::PageControl() const { return qobject_cast<QTabWidget*>(FPageControl.data()); }

void TPilhaBS::SetPageControl(QTabWidget* valor)
{
    FPageControl = valor;
    // The index is repaired before it is handed on as the page to show; with no subjects yet it is
    // 0.
    if (FIndice < 0 || FIndice >= FItens.Count())
        FIndice = 0;
    EsconderAbasDasPaginas(PageControl(), FIndice);
    update();
}

void TPilhaBS::ItensMudaram()
{
    // An emptied list also lands on 0, so code that reads FItens[FIndice] must check Count first.
    if (FIndice > FItens.Count() - 1)
        FIndice = 0;
    update();
}

int TPilhaBS::TopoDaLista() const { return FCabecalho.isEmpty() ? 8 : 32; }

QRect TPilhaBS::RetanguloDaLinha(int i) const
{
    const int topo = TopoDaLista() + kPasso * i;
    return Retangulo(8, topo, width() - 8, topo + kAltura);
}

int TPilhaBS::LinhaEm(int y) const
{
    // With no heading the list starts at 8: y 41 gives d 33, the last pixel of row 0; y 43 gives
    // 35, in the gap; y 44 gives 36, row 1. The test for d < 0 is needed because division
    // truncates towards zero and would place a point just above the list in row 0.
    const int d = y - TopoDaLista();
    if (d < 0 || d % kPasso > kAltura - 1 || d / kPasso >= FItens.Count())
        return -1;
    return d / kPasso;
}

void TPilhaBS::RepintarLinha(int i)
{
    if (i >= 0)
        update(RetanguloDaLinha(i).adjusted(-3, -3, 3, 3));
}

void TPilhaBS::mouseMoveEvent(QMouseEvent* e)
{
    const int linha = LinhaEm(e->position().toPoint().y());
    if (linha != FSobre) {
        RepintarLinha(FSobre);
        FSobre = linha;
        RepintarLinha(FSobre);
    }
    TControleBS::mouseMoveEvent(e);
}

void TPilhaBS::leaveEvent(QEvent* e)
{
    // update only queues the repaint, so the row is painted after FSobre has become -1 and loses
    // its highlight.
    RepintarLinha(FSobre);
    FSobre = -1;
    TControleBS::leaveEvent(e);
}

void TPilhaBS::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (TabStop() && PodeFocar(this) && !hasFocus())
            setFocus(Qt::MouseFocusReason);
        const int linha = LinhaEm(e->position().toPoint().y());
        if (linha >= 0)
            SetIndice(linha);
    }
    TControleBS::mousePressEvent(e);
}

void TPilhaBS::keyPressEvent(QKeyEvent* e)
{
    const int n = FItens.Count();
    int alvo = -1;
    // An empty list sends key 0 to the default branch, so the base class handles the key and n - 1
    // is never used as a target.
    switch (n > 0 ? e->key() : 0) {
    case Qt::Key_End: alvo = n - 1; break;
    case Qt::Key_Home: alvo = 0; break;
    case Qt::Key_Up: alvo = FIndice > 0 ? FIndice - 1 : FIndice; break;
    case Qt::Key_Down: alvo = FIndice < n - 1 ? FIndice + 1 : FIndice; break;
    default:
        TControleBS::keyPressEvent(e);
        return;
    }
    SetIndice(alvo);
    e->accept();
}

void TPilhaBS::MostrarDica(QHelpEvent* e)
{
    const int linha = LinhaEm(e->pos().y());
    // Given the row's rectangle, Qt hides the hint once the mouse leaves that row.
    if (linha >= 0 && !FItens[linha].Dica().isEmpty())
        QToolTip::showText(e->globalPos(), FItens[linha].Dica(), this, RetanguloDaLinha(linha));
    else
        QToolTip::hideText();
}

void TPilhaBS::PintarLinha(QPainter& p, int i)
{
    const TItemPilhaBS& item = FItens[i];
    const QRect r = RetanguloDaLinha(i);
    const QColor cor = item.Cor() == cbNenhuma ? CorFoco : CorDaPaleta(item.Cor());
    const bool selecionada = i == FIndice;
    QColor corTexto = CorTexto;
    if (selecionada) {
        PintarRetanguloArredondado(p, r, 6, cor, cor);
        corTexto = CorDoTextoSobre(cor);
    } else {
        if (i == FSobre)
            PintarRetanguloArredondado(p, r, 6, CorRodape, clNone);
        PintarRetanguloArredondado(p, Retangulo(r.left() + 10, r.top() + 12, r.left() + 20, r.top() + 22), 3, cor, clNone);
    }

    // QRect::right() is the last pixel inside, hence the + 1. The detail is placed first and the
    // title gets what is left: with direita at 172 and a detail 20 wide, the detail takes 152 to
    // 172 and the title ends at 146.
    int direita = r.right() + 1 - 10;
    const int esquerda = r.left() + 28;
    if (!item.Detalhe().isEmpty()) {
        const QFont menor = FonteMenor(font(), 2);
        const int largura = QFontMetrics(menor).horizontalAdvance(item.Detalhe());
        p.setFont(menor);
        p.setPen(selecionada ? corTexto : CorTextoSecundario);
        p.drawText(Retangulo(direita - largura, r.top(), direita, r.bottom() + 1),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, item.Detalhe());
        direita -= largura + 6;
    }
    QFont fonte = font();
    fonte.setBold(selecionada);
    p.setFont(fonte);
    p.setPen(corTexto);
    const QRect areaTitulo = Retangulo(esquerda, r.top(), direita, r.bottom() + 1);
    // Measured with the same font it is drawn in, since bold text is wider. The clamp covers a row
    // too narrow for its detail, where the width turns negative.
    p.drawText(areaTitulo, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(fonte).elidedText(item.Titulo(), Qt::ElideRight, std::max(areaTitulo.width(), 0)));
}

void TPilhaBS::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), CorAtrasDoControle(this, CorDoPincel(parentWidget())));
    PintarRetanguloArredondado(p, Retangulo(0, 0, w - 1, h - 1), 7, FColor, CorLinha);
    if (!FCabecalho.isEmpty()) {
        const QFont fonte = FonteMenor(font(), 2, true);
        const QRect r = Retangulo(14, 8, w - 8, 28);
        p.setFont(fonte);
        p.setPen(CorTextoSecundario);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(fonte).elidedText(FCabecalho.toUpper(), Qt::ElideRight, r.width()));
    }
    for (int i = 0; i < FItens.Count(); ++i) {
        // The first row starting in the last 8 pixels ends the loop. At height 320 without a
        // heading, row 8 starts at 296 and is drawn, row 9 at 332 is not.
        if (RetanguloDaLinha(i).top() >= h - 8)
            break;
        PintarLinha(p, i);
    }
}

} // namespace kalvo
