/*
 * Draws a payment card and turns mouse input into either an ordinary click or a request to take
 * the amount back. Whether the card counts as paid follows from the amount alone, and that one
 * test picks the colours, makes room for the amount and brings the remove area to life. The
 * setters repaint only when the value really changes. A press on the remove area is remembered
 * until its release, so the pair never reaches the base control.
 */
#include "shell/theme/grid/uCartaoFormaPgto.h"

#include "base/TextoBR.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/theme/base/uTrocar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace kalvo {

namespace {

const QColor kVerde = CorHex(0x198754);
const QColor kVermelho = CorHex(0xDC3545);
const QString kGlifoRemover = QString(QChar(0xE711));

} // namespace

TCartaoFormaPgto::TCartaoFormaPgto(QWidget* pai) : TControleBS(pai, CorPagina)
{
    QFont f = FonteDoTema(13);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    // The hover state of the remove area is worked out in mouseMoveEvent, which Qt sends without a
    // pressed button only while tracking is on.
    setMouseTracking(true);
    SetTabStop(false);
    resize(180, 42);
}

void TCartaoFormaPgto::SetValor(Currency valor)
{
    if (Trocar(FValor, valor))
        update();
}

void TCartaoFormaPgto::SetCorrente(bool valor)
{
    if (Trocar(FCorrente, valor))
        update();
}

void TCartaoFormaPgto::SetTecla(const QString& valor)
{
    if (Trocar(FTecla, valor))
        update();
}

void TCartaoFormaPgto::SetGlifo(const QString& valor)
{
    if (Trocar(FGlifo, valor))
        update();
}

// On the initial 180 x 42 card the area runs from x 152 to 172 and from y 10 to 32. Painting,
// pressing and hovering share this rectangle, so what is drawn is also what reacts.
QRect TCartaoFormaPgto::AreaDoX() const
{
    return Retangulo(width() - 28, (height() - 22) / 2, width() - 8, (height() - 22) / 2 + 22);
}

void TCartaoFormaPgto::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const bool pago = Pago();
    QColor borda = CorLinha, texto = CorTexto, selo = CorTrilha, textoSelo = CorTextoSecundario, fundo;
    // Paid wins over current, and the hover background applies only when the card is neither.
    if (pago) {
        fundo = AjustarLuz(kVerde, -84);
        borda = selo = kVerde;
        textoSelo = CorBranca;
    } else if (FCorrente) {
        fundo = AjustarLuz(CorFoco, -62);
        borda = selo = CorFoco;
        textoSelo = CorBranca;
    } else {
        fundo = (Sobre() && isEnabled()) ? CorRodape : CorBranca;
    }
    if (!isEnabled()) {
        fundo = Mesclar(fundo, CorBranca, 60);
        texto = Mesclar(texto, CorBranca, 60);
        borda = Mesclar(borda, CorBranca, 60);
        selo = Mesclar(selo, CorBranca, 60);
    }

    p.fillRect(rect(), CorPagina);
    PintarRetanguloArredondado(p, rect(), 6, fundo, borda, 255, 1);
    // A second ring, 1 px further in, makes the border of the current unpaid card look 2 px thick.
    if (FCorrente && !pago)
        PintarRetanguloArredondado(p, rect().adjusted(1, 1, -1, -1), 5, clNone, borda, 255, 1);

    // x is the left edge still free: 8 at first, 34 after the key badge, and 62 after badge and
    // glyph.
    int x = 8;
    if (!FTecla.isEmpty() && TeclasVisiveis()) {
        const QRect r(8, (height() - 20) / 2, 20, 20);
        PintarRetanguloArredondado(p, r, 4, selo, clNone, 255, 1);
        p.setFont(FonteDoTema(12, true));
        p.setPen(textoSelo);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FTecla);
        x = r.right() + 1 + 6;
    }
    if (!FGlifo.isEmpty() && TemFonteGlifos() && !pago) {
        p.setFont(FonteDeGlifos(19));
        p.setPen(Mesclar(texto, fundo, 62));
        p.drawText(QRect(x, 0, 22, height()), Qt::AlignCenter | Qt::TextSingleLine, FGlifo);
        x += 22 + 6;
    }
    p.setFont(font());
    p.setPen(texto);
    // The caption gives way to the amount: on a 180 px card it ends at 78 when paid and at 170
    // otherwise.
    const QRect legenda = Retangulo(x, 0, pago ? w - 102 : w - 10, height());
    p.drawText(legenda, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(font()).elidedText(Caption(), Qt::ElideRight, std::max(0, legenda.width())));
    if (!pago)
        return;

    p.setFont(FonteDoTema(13, true));
    p.setPen(kVerde);
    p.drawText(Retangulo(w - 98, 0, w - 32, height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               FormatarNumero(FValor, 2));
    const QRect x_ = AreaDoX();
    if (FSobreX)
        PintarElipse(p, x_, AjustarLuz(kVermelho, -55), 255);
    p.setPen(FSobreX ? kVermelho : Mesclar(kVerde, fundo, 45));
    if (TemFonteGlifos()) {
        p.setFont(FonteDeGlifos(11));
        p.drawText(x_, Qt::AlignCenter | Qt::TextSingleLine, kGlifoRemover);
    } else {
        p.setFont(FonteDoTema(15, true));
        p.drawText(x_, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("x"));
    }
}

void TCartaoFormaPgto::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled() && Pago() && AreaDoX().contains(e->position().toPoint())) {
        e->accept();
        // Set before the signal, because a handler may clear the amount and Pago() would then be
        // false by the time the release arrives.
        FEngolirClique = true;
        emit OnDesfazer();
        return;
    }
    TControleBS::mousePressEvent(e);
}

void TCartaoFormaPgto::mouseReleaseEvent(QMouseEvent* e)
{
    if (FEngolirClique && e->button() == Qt::LeftButton) {
        // The press took the amount back: this release is not a click.
        FEngolirClique = false;
        e->accept();
        return;
    }
    TControleBS::mouseReleaseEvent(e);
}

void TCartaoFormaPgto::mouseMoveEvent(QMouseEvent* e)
{
    const bool sobreX = Pago() && AreaDoX().contains(e->position().toPoint());
    if (Trocar(FSobreX, sobreX))
        update();
    TControleBS::mouseMoveEvent(e);
}

void TCartaoFormaPgto::SobreMudou(bool sobre)
{
    // No move event comes once the pointer has left, so the remove area's hover is dropped here.
    if (!sobre)
        FSobreX = false;
    TControleBS::SobreMudou(sobre);
}

} // namespace kalvo
