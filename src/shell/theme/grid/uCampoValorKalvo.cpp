/*
 * Shows an amount of money in a coloured box: a label on the left, "R$" and a frameless line edit
 * on the right. PorValor writes the amount and ValorDigitado reads it back from the text, which is
 * the only place it is kept. Keys pass through eventFilter before the edit sees them, and each
 * change of text runs ArrumarEdit, which resizes the edit and repaints the box so that "R$"
 * follows it.
 */
#include "shell/theme/grid/uCampoValorKalvo.h"

#include "base/TextoBR.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/grid/uTemaKalvo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace kalvo {

namespace {

const QColor kFundoNeutro = CorHex(0xFFF8E1);

void Colorir(QLineEdit* edit, const QColor& fundo, const QColor& texto)
{
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, fundo);
    pal.setColor(QPalette::Window, fundo);
    pal.setColor(QPalette::Text, texto);
    edit->setPalette(pal);
}

bool EhDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

TCampoValorKalvo::TCampoValorKalvo(QWidget* pai)
    : QWidget(pai), FEdit(new QLineEdit(this)), FRotulo(QStringLiteral("A RECEBER")), FCorTema(CorFoco)
{
    // Qt no longer clears the background with this set, so paintEvent has to cover the whole
    // rectangle, as its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FEdit->setFrame(false);
    FEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FEdit->setFont(FonteDoTema(30, true));
    FEdit->setAutoFillBackground(true);
    Colorir(FEdit, kFundoNeutro, CorTexto);
    FEdit->setFixedHeight(AlturaDoTexto(FEdit->font()) + 6);
    FEdit->setText(QStringLiteral("0,00"));
    FEdit->installEventFilter(this);
    connect(FEdit, &QLineEdit::textChanged, this, &TCampoValorKalvo::ArrumarEdit);
    resize(480, 58);
    // Called directly because the first text was set before the signal was connected, and a hidden
    // widget gets its resize event only when shown.
    ArrumarEdit();
}

void TCampoValorKalvo::Vestir(const QString& aRotulo, const QColor& aCor, bool aCheio, bool aSoLeitura)
{
    FRotulo = aRotulo;
    FCorTema = ParaRgb(aCor);
    FCheio = aCheio;
    FSoLeitura = aSoLeitura;
    FEdit->setReadOnly(aSoLeitura);
    if (aCheio)
        Colorir(FEdit, FCorTema, CorDoTextoSobre(FCorTema));
    else
        Colorir(FEdit, kFundoNeutro, CorTexto);
    update();
}

void TCampoValorKalvo::PorValor(Currency aValor, bool aSelecionar)
{
    FEdit->setText(FormatarNumero(aValor, 2));
    FEdit->setCursorPosition(int(FEdit->text().size()));
    // Nothing is highlighted: the flag makes the first accepted key replace the whole text instead
    // of adding to it.
    FLimparAoDigitar = aSelecionar;
}

Currency TCampoValorKalvo::ValorDigitado() const
{
    // pt-BR always: "." only groups thousands, "," is the decimal comma.
    QString t = FEdit->text().trimmed();
    if (t.isEmpty())
        return Currency();
    // "1.234,50" is read as "1234,50". Empty or unreadable text gives a default Currency, so
    // callers cannot tell it from a typed value equal to that.
    t.remove(QLatin1Char('.'));
    return TentarLerValorBR(t).value_or(Currency());
}

void TCampoValorKalvo::Focar()
{
    if (FEdit->isEnabled() && FEdit->isVisible() && FEdit->focusPolicy() != Qt::NoFocus) {
        FEdit->setFocus(Qt::OtherFocusReason);
        FEdit->setCursorPosition(int(FEdit->text().size()));
    }
}

void TCampoValorKalvo::ArrumarEdit()
{
    const int h = std::min(FEdit->height(), height() - 6);
    // At box width 480, a text 100 wide gives an edit of 118 placed at x 346. It is at least 96
    // wide unless the box is too narrow, as the 150 pixels kept for the label win.
    int w = std::max(LarguraDoTexto(FEdit->font(), FEdit->text()) + 18, 96);
    w = std::min(w, width() - 150);
    FEdit->setGeometry(width() - w - 16, (height() - h) / 2, std::max(w, 0), std::max(h, 0));
    update();
}

void TCampoValorKalvo::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ArrumarEdit();
}

bool TCampoValorKalvo::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo != FEdit || e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Only keys that type a character are filtered; caret and edit keys keep working.
    const QString texto = k->text();
    // Backspace does carry text, but not a printable one, so it reaches the edit and leaves the
    // clear-on-typing flag set.
    if (texto.isEmpty() || !texto.at(0).isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QChar c = texto.at(0);
    if (c == QLatin1Char('.'))
        c = QLatin1Char(',');
    if (!EhDigito(c) && c != QLatin1Char(','))
        return true; // dropped
    // Must come before the clearing below, because clear() empties even a read-only edit.
    if (FSoLeitura)
        return false;
    if (FLimparAoDigitar) {
        FEdit->clear();
        FEdit->setCursorPosition(0);
        FLimparAoDigitar = false;
    }
    // A "." turned into a comma, or a key carrying several characters, is inserted here as one
    // character and consumed; otherwise the edit types the key itself.
    if (c != texto.at(0) || texto.size() > 1) {
        FEdit->insert(QString(c));
        return true;
    }
    return false;
}

void TCampoValorKalvo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CorPagina);
    const QColor fundo = FCheio ? FCorTema : kFundoNeutro;
    const QColor valor = FCheio ? CorDoTextoSobre(FCorTema) : CorTexto;
    const QColor rotulo = FCheio ? AjustarLuz(FCorTema, -60) : FCorTema;
    PintarRetanguloArredondado(p, rect(), 10, fundo, FCorTema, 255, 1);
    // A second one-pixel outline, one pixel further in with a radius smaller by one, thickens the
    // border to two.
    PintarRetanguloArredondado(p, rect().adjusted(1, 1, -1, -1), 9, clNone, FCorTema, 255, 1);
    p.setFont(FonteDoTema(11, true));
    p.setPen(rotulo);
    p.drawText(Retangulo(18, 0, width() / 2, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FRotulo);
    p.setFont(FonteDoTema(20, true));
    p.setPen(valor);
    // "R$" ends 10 pixels left of the edit: with the edit at 346 it ends at 336, and never before
    // 110.
    p.drawText(Retangulo(18, 0, std::max(FEdit->x() - 10, 110), height()),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("R$"));
}

} // namespace kalvo
