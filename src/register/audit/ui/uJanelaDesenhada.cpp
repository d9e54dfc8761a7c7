/*
 * Draws a modal dialog without system decoration: its own header strip, emblem, footer and
 * outline. CriarRodape and NovoRotulo make the controls; PreverTeclas, called once they exist,
 * lets TeclaPrevia see their key presses before they do. Painting takes the emblem, the body and
 * the footer note from GlifoDoEmblema, PintarCorpo and NotaDoRodape. Dragging the header strip
 * moves the window, with the drag offset kept between mouse events.
 */
#include "register/audit/ui/uJanelaDesenhada.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace kalvo {

namespace {
const QColor kBorda(0xDE, 0xE5, 0xE6);
const QColor kRodape(0xF8, 0xF9, 0xF9);
const QColor kCinza(0x6C, 0x75, 0x7D);
} // namespace

TJanelaDesenhada::TJanelaDesenhada(QWidget* pai, const QColor& corForte, const QColor& corClara)
    : QDialog(pai, Qt::Dialog | Qt::FramelessWindowHint), FCorForte(corForte), FCorClara(corClara)
{
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(FonteDoTema(12));
}

QLabel* TJanelaDesenhada::NovoRotulo(QWidget* pai, const QString& texto, int pixels, bool negrito, const QColor& cor)
{
    auto* r = new QLabel(texto, pai);
    r->setFont(FonteDoTema(pixels, negrito));
    r->setTextFormat(Qt::PlainText); // operator text and logins, never markup
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    return r;
}

// Cancelar runs from xCancelar to x 308, two pixels before the confirm button at 310: an xCancelar
// of 170 gives a width of 138, and it must stay below 308. The error label starts empty and
// hidden. The returned pointers do not own the widgets, which belong to this window, and no click
// is connected here.
TControlesDoRodape TJanelaDesenhada::CriarRodape(int yErro, int yBotoes, int xCancelar, const QString& confirmar)
{
    TControlesDoRodape c;
    c.erro = NovoRotulo(this, QString(), 12, true, CorDaPaleta(cbDanger));
    c.erro->setGeometry(24, yErro, 422, 22);
    c.erro->setWordWrap(true);
    c.erro->hide();
    c.cancelar = new TBotaoBS(this);
    c.cancelar->SetCor(cbSecondary);
    c.cancelar->SetCaption(QStringLiteral("Cancelar"));
    c.cancelar->setGeometry(xCancelar, yBotoes, 308 - xCancelar, 46);
    c.confirmar = new TBotaoBS(this);
    c.confirmar->SetCor(cbPrimary);
    c.confirmar->SetCaption(confirmar);
    c.confirmar->setGeometry(310, yBotoes, 140, 46);
    c.fechar = new TBotaoIcone(this);
    c.fechar->setGeometry(416, 23, 30, 30);
    c.fechar->SetHint(QStringLiteral("Cancelar (Esc)"));
    return c;
}

// Covers the widgets that exist at the time of the call, at any depth; one created afterwards
// needs another call.
void TJanelaDesenhada::PreverTeclas()
{
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void TJanelaDesenhada::Deslocar(int abaixoDe, int deslocamento, const QWidget* exceto)
{
    if (deslocamento == 0)
        return;
    // Only direct children move, since a nested widget follows its parent. The test is strict:
    // with abaixoDe 200 and deslocamento 30, a child at y 200 stays and one at 201 goes to 231.
    // The window then grows by the same 30.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != exceto && w->y() > abaixoDe)
            w->move(w->x(), w->y() + deslocamento);
    resize(width(), height() + deslocamento);
}

void TJanelaDesenhada::Centralizar()
{
    QWidget* sobre = JanelaPrincipal();
    QRect area;
    if (sobre && sobre->isVisible())
        area = sobre->frameGeometry();
    else if (QScreen* tela = QGuiApplication::primaryScreen())
        area = tela->availableGeometry();
    // With neither a visible main window nor a screen, the area stays invalid and the window keeps
    // its position.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TJanelaDesenhada::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const int w = width();
    const int h = height();
    dc.fillRect(rect(), Qt::white);
    dc.fillRect(QRect(0, 0, w, 4), FCorForte);
    PintarElipse(dc, Retangulo(24, 15, 70, 61), FCorClara);
    dc.setPen(FCorForte);
    if (TemFonteGlifos()) {
        dc.setFont(FonteDeGlifos(20));
        EscreverCentrado(dc, GlifoDoEmblema(), Retangulo(24, 15, 70, 61));
    } else {
        dc.setFont(FonteDoTema(21, true));
        EscreverCentrado(dc, QStringLiteral("!"), Retangulo(24, 15, 70, 61));
    }
    dc.fillRect(QRect(0, kAlturaFaixa, w, 1), kBorda);
    PintarCorpo(dc);
    dc.fillRect(QRect(0, h - kAlturaFaixa, w, kAlturaFaixa), kRodape);
    dc.fillRect(QRect(0, h - kAlturaFaixa, w, 1), kBorda);
    const QString nota = NotaDoRodape();
    if (!nota.isEmpty()) {
        dc.setPen(kCinza);
        dc.setFont(FonteDoTema(11));
        // drawText takes the baseline, so adding the ascent puts the top of the note at h - 44.
        dc.drawText(QPoint(24, h - 44 + dc.fontMetrics().ascent()), nota);
    }
    // Drawn last, so that the strips and the footer do not cover the outline.
    PintarRetanguloArredondado(dc, rect(), 10, QColor(), kBorda);
}

void TJanelaDesenhada::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && e->position().y() < kAlturaFaixa) {
        FArrastando = true;
        // The offset from the window's corner to the pointer; mouseMoveEvent subtracts it, which
        // keeps the grabbed point under the cursor.
        FArrasto = e->globalPosition().toPoint() - pos();
        e->accept();
        return;
    }
    QDialog::mousePressEvent(e);
}

void TJanelaDesenhada::mouseMoveEvent(QMouseEvent* e)
{
    if (FArrastando)
        move(e->globalPosition().toPoint() - FArrasto);
    else
        QDialog::mouseMoveEvent(e);
}

void TJanelaDesenhada::mouseReleaseEvent(QMouseEvent* e)
{
    FArrastando = false;
    QDialog::mouseReleaseEvent(e);
}

void TJanelaDesenhada::keyPressEvent(QKeyEvent* e)
{
    // A key that a child ignores climbs to the window and is offered to TeclaPrevia again, so a
    // call that returns false should have no effect of its own.
    if (TeclaPrevia(e))
        e->accept();
    else
        QDialog::keyPressEvent(e);
}

bool TJanelaDesenhada::eventFilter(QObject* alvo, QEvent* e)
{
    // The window test leaves out widgets that sit in a child window of their own. Returning true
    // keeps the key from the control.
    if (e->type() == QEvent::KeyPress && alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == this) {
        if (TeclaPrevia(static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace kalvo
