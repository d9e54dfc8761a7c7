/*
 * Measures, renders and shows a balloon hint kept as a ready-made translucent image. Medir derives
 * the outer size from the wrapped text, Lugar puts that size above a control, and ActivateHint
 * fits it to a monitor, renders FImagem at the final size and shows the window, so paintEvent only
 * copies pixels. MostrarDica drives one shared balloon and gives the control to a watcher that
 * hides it again. The margins in Medir and Renderizar describe the same layout and must change
 * together.
 */
#include "shell/theme/base/uDicaBS.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uMonitor.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kalvo {

namespace {

constexpr int kFonte = 12;
constexpr int kLarguraDoTexto = 340;
constexpr int kSombra = 6;      // shadow room on the left, top and right
constexpr int kPonteiro = 8;    // pointer height below the body
constexpr int kCanto = 14;      // corner arcs of 14 x 14
constexpr int kSobreposicao = 4; // the pointer overlaps the control

QFont FonteDaDica() { return FonteDoTema(kFonte); }

// Outline of the body with its pointer at the bottom centre.
QPainterPath CaminhoDoBalao(const QRectF& c)
{
    // The outline runs clockwise from the left side. arcTo joins the previous point to its own
    // start with a straight edge, so the order of the arcs draws the sides. The pointer tip lies
    // kPonteiro below c, so callers must leave room under the rectangle.
    QPainterPath p;
    const qreal meio = (c.left() + c.right()) / 2;
    p.arcMoveTo(QRectF(c.left(), c.top(), kCanto, kCanto), 180);
    p.arcTo(QRectF(c.left(), c.top(), kCanto, kCanto), 180, -90);
    p.arcTo(QRectF(c.right() - kCanto, c.top(), kCanto, kCanto), 90, -90);
    p.arcTo(QRectF(c.right() - kCanto, c.bottom() - kCanto, kCanto, kCanto), 0, -90);
    p.lineTo(meio + kPonteiro, c.bottom());
    p.lineTo(meio, c.bottom() + kPonteiro);
    p.lineTo(meio - kPonteiro, c.bottom());
    p.arcTo(QRectF(c.left(), c.bottom() - kCanto, kCanto, kCanto), -90, -90);
    p.closeSubpath();
    return p;
}

// Hides the balloon when its control stops asking for it.
class TVigiaDica : public QObject {
public:
    explicit TVigiaDica(TDicaBS* dica) : QObject(dica), dica_(dica)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, dica, &QWidget::hide);
    }

    void Vigiar(QWidget* controle, int ms)
    {
        // Leaving the previous control first means that only the control now explained can hide
        // the balloon.
        if (controle_)
            controle_->removeEventFilter(this);
        controle_ = controle;
        if (controle_)
            controle_->installEventFilter(this);
        // A restart replaces the previous hint's time-out, so it cannot cut the new one short;
        // zero or less means no time-out.
        if (ms > 0)
            timer_.start(ms);
        else
            timer_.stop();
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (alvo == controle_) {
            switch (e->type()) {
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::Hide:
            case QEvent::Destroy:
                dica_->hide();
                break;
            default:
                break;
            }
        }
        // The event is only observed: the click or key that hides the balloon still reaches the
        // control.
        return false;
    }

private:
    TDicaBS* dica_;
    QPointer<QWidget> controle_;
    QTimer timer_;
};

// Both turn null if the balloon is deleted, since the watcher is its child; MostrarDica then
// creates the pair again.
QPointer<TDicaBS> dicaAtual;
QPointer<TVigiaDica> vigiaAtual;

} // namespace

TDicaBS::TDicaBS(QWidget* pai) : QWidget(pai, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(FonteDaDica());
}

QSize TDicaBS::Medir(const QString& texto)
{
    const QFontMetrics fm(FonteDaDica());
    const QRect r = fm.boundingRect(QRect(0, 0, kLarguraDoTexto, 100000), Qt::TextWordWrap, texto);
    // A text measuring 100 x 15 gives 138 x 49. Renderizar takes 34 off each dimension, leaving
    // 104 x 15: the full height and 4 spare pixels of width.
    return QSize(std::max(r.width() + 26, 44) + 12, r.height() + 22 + 12);
}

QRect TDicaBS::Lugar(const QWidget* controle, const QString& texto)
{
    return Lugar(controle, controle ? controle->rect() : QRect(), texto);
}

QRect TDicaBS::Lugar(const QWidget* controle, const QRect& area, const QString& texto)
{
    const QSize s = Medir(texto);
    // The overlap is counted on the whole image, shadow room included. Without a control the
    // result stays in the area's own coordinates.
    QPoint p(area.left() + (area.width() - s.width()) / 2, area.top() - s.height() + kSobreposicao);
    if (controle)
        p = controle->mapToGlobal(p);
    return QRect(p, s);
}

QImage TDicaBS::Renderizar(const QSize& tamanho, const QString& texto)
{
    if (tamanho.width() <= 0 || tamanho.height() <= 0)
        return QImage();
    QImage img(tamanho, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return img;
    img.fill(Qt::transparent);
    const int W = tamanho.width();
    const int H = tamanho.height();
    const QRectF corpo(kSombra, kSombra, W - 2 * kSombra, H - kSombra - kPonteiro - kSombra);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Six outlines, 6 pixels to 1 pixel larger than the body and 1 pixel lower, each add faint
    // black; they pile up inwards, so the shadow fades outwards.
    for (int b = kSombra; b >= 1; --b)
        p.fillPath(CaminhoDoBalao(corpo.adjusted(-b, -b + 1, b, b + 1)), QColor(0, 0, 0, 9));
    const QPainterPath balao = CaminhoDoBalao(corpo);
    p.fillPath(balao, CorBranca);
    p.setPen(QPen(CorTextoSecundario, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(balao);

    p.setFont(FonteDaDica());
    p.setPen(CorTexto);
    const QRect areaDoTexto = Retangulo(kSombra + 11, kSombra + 7, W - kSombra - 11,
                                        H - kSombra - kPonteiro - 7);
    p.drawText(areaDoTexto, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, texto);
    return img;
}

void TDicaBS::Pintar(QPainter& dc, const QRect& area, const QString& texto)
{
    const QImage img = Renderizar(area.size(), texto);
    if (!img.isNull())
        dc.drawImage(area.topLeft(), img);
}

QRect TDicaBS::AjustarAoMonitor(const QRect& r, const QRect& monitor)
{
    // With the size capped first, the moves below cannot push one edge in and the opposite edge
    // out.
    QRect b(r.topLeft(), QSize(std::min(r.width(), monitor.width()), std::min(r.height(), monitor.height())));
    if (b.bottom() > monitor.bottom())
        b.moveBottom(monitor.bottom());
    if (b.right() > monitor.right())
        b.moveRight(monitor.right());
    if (b.left() < monitor.left())
        b.moveLeft(monitor.left());
    // A balloon over a control at the top of the monitor comes down into it.
    if (b.top() < monitor.top())
        b.moveTop(monitor.top());
    return b;
}

QRect TDicaBS::CalcHintRect(int, const QString& texto) const { return QRect(QPoint(0, 0), Medir(texto)); }

void TDicaBS::ActivateHint(const QRect& r, const QString& texto)
{
    FTexto = texto;
    const QRect b = AjustarAoMonitor(r, MonitorMaisProximo(r.topLeft()).limites);
    setGeometry(b);
    // Rendered at the fitted size, which may be smaller than r on a small monitor.
    FImagem = Renderizar(b.size(), texto);
    show();
    raise();
    update();
}

void TDicaBS::paintEvent(QPaintEvent*)
{
    if (FImagem.isNull())
        return;
    QPainter p(this);
    // Source mode copies the image's alpha as it is instead of blending it over what the window
    // held.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FImagem);
}

void TDicaBS::MostrarDica(QWidget* controle, const QPoint& posicao, const QString& texto, int msParaEsconder)
{
    if (!dicaAtual) {
        dicaAtual = new TDicaBS;
        vigiaAtual = new TVigiaDica(dicaAtual);
    }
    dicaAtual->ActivateHint(QRect(posicao, Medir(texto)), texto);
    vigiaAtual->Vigiar(controle, msParaEsconder);
}

void TDicaBS::EsconderDica()
{
    if (dicaAtual)
        dicaAtual->hide();
}

} // namespace kalvo
