/*
 * Shows one waiting card over the window in front while the caller works on the main thread.
 * MostrarAguarde, AtualizarAguarde and FecharAguarde share the card through the pointer in
 * Instancia: the first makes it when there is none, the second only changes a card that exists,
 * the third destroys it. A timer moves the phase on and paintEvent turns it into dot opacities,
 * but the timer fires only while events run, so a busy caller has to keep calling AtualizarAguarde
 * for the spinner to turn.
 */
#include "catalogue/telas/uLoading.h"

#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace kalvo {

namespace {

// A QPointer because the card is a child of its owner and dies with it; the pointer then turns
// null and MostrarAguarde makes a new card.
QPointer<TFrmLoading>& Instancia()
{
    static QPointer<TFrmLoading> card;
    return card;
}

QWidget* Dono()
{
    if (QWidget* a = QApplication::activeWindow())
        return a;
    return JanelaPrincipal();
}

} // namespace

int OpacidadeDoPonto(int i, int fase)
{
    // k is how many places clockwise dot i lies from the phase's dot. Adding 8 keeps it in 0 to 7,
    // since % gives a negative result for a negative difference: i 0 at phase 3 gives k 5 and
    // opacity 255 - 146 = 109. The lowest, at k 7, is 50.
    const int k = ((i - fase) % 8 + 8) % 8;
    return 255 - int(std::lround(k * 205.0 / 7.0));
}

TFrmLoading::TFrmLoading(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FTimer(new QTimer(this)), FTitulo(QStringLiteral("Aguarde"))
{
    setObjectName(QStringLiteral("FrmLoading"));
    // The card only informs: the window behind keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setFixedSize(372, 108);
    setFont(FonteDoTema(15));
    FTimer->setInterval(90);
    connect(FTimer, &QTimer::timeout, this, &TFrmLoading::Girar);
    FTimer->start();
    // Read before the card is shown, while another window is still the active one.
    FAtiva = QApplication::activeWindow();
    ArredondarJanela(this);
    Centralizar();
    // Kept for the destructor, which hands it to ClarearFundo.
    FFundo = EscurecerFundo(AOwner);
}

TFrmLoading::~TFrmLoading()
{
    FTimer->stop();
    ClarearFundo(FFundo);
}

QWidget* TFrmLoading::Referencia() const
{
    // Where the platform activated the card itself, the remembered window stands in, so the card
    // is not centred on itself.
    QWidget* ativa = QApplication::activeWindow();
    if (!ativa || ativa == this)
        ativa = FAtiva;
    return ativa && ativa->isVisible() ? ativa : nullptr;
}

void TFrmLoading::Centralizar()
{
    QRect ref;
    if (QWidget* a = Referencia())
        ref = a->frameGeometry();
    else if (QWidget* p = JanelaPrincipal(); p && p->isVisible())
        ref = p->frameGeometry();
    else if (QScreen* s = QApplication::primaryScreen())
        ref = s->availableGeometry();
    move(ref.left() + (ref.width() - width()) / 2, ref.top() + (ref.height() - height()) / 2);
}

bool TFrmLoading::event(QEvent* e)
{
    // Some platforms activate any window shown, whatever its flags: give the keyboard back.
    if (e->type() == QEvent::WindowActivate && FAtiva && FAtiva->isVisible())
        FAtiva->activateWindow();
    return QWidget::event(e);
}

void TFrmLoading::Definir(const QString& ATitulo, const QString& ADetalhe)
{
    FTitulo = ATitulo;
    FDetalhe = ADetalhe;
    // repaint draws at once, without waiting for the event loop; a card not yet shown only stores
    // the texts.
    if (isVisible()) {
        Centralizar();
        repaint();
    }
}

void TFrmLoading::Girar()
{
    FFase = (FFase + 1) % 8;
    if (isVisible())
        update();
}

void TFrmLoading::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const int w = width();
    const int h = height();
    PintarRetanguloArredondado(dc, rect(), 10, Qt::white, QColor(222, 229, 230), 255, 1);

    const double cx = 41;
    const double cy = h / 2;
    for (int i = 0; i < 8; ++i) {
        // Starts at the top and runs clockwise, as y grows downwards: i 2 gives angle 0, a dot
        // centred at (56, 54).
        const double a = i * 2 * M_PI / 8 - M_PI / 2;
        const int x = int(std::lround(cx + 15 * std::cos(a)));
        const int y = int(std::lround(cy + 15 * std::sin(a)));
        PintarElipse(dc, QRect(x - 4, y - 4, 8, 8), QColor(13, 110, 253), OpacidadeDoPonto(i, FFase));
    }

    const int esquerda = 80;
    const int largura = w - 18 - esquerda;
    auto escrever = [&](const QString& t, const QRect& r, const QFont& f, const QColor& cor) {
        dc.setFont(f);
        dc.setPen(cor);
        dc.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(f).elidedText(t, Qt::ElideRight, r.width()));
    };
    const QFont titulo = FonteDoTema(15, true);
    const QColor corTitulo(33, 37, 41);
    // A blank detail leaves the title centred in the full height instead of on the upper of two
    // lines.
    if (FDetalhe.trimmed().isEmpty()) {
        escrever(FTitulo, QRect(esquerda, 0, largura, h), titulo, corTitulo);
    } else {
        escrever(FTitulo, QRect(esquerda, h / 2 - 22, largura, 20), titulo, corTitulo);
        escrever(FDetalhe, QRect(esquerda, h / 2 + 1, largura, 20), FonteDoTema(12), QColor(108, 117, 125));
    }
}

void MostrarAguarde(const QString& ATitulo, const QString& ADetalhe)
{
    QPointer<TFrmLoading>& card = Instancia();
    if (!card)
        card = new TFrmLoading(Dono());
    card->Definir(ATitulo, ADetalhe);
    card->show();
    card->raise();
    card->repaint();
}

void AtualizarAguarde(const QString& ATitulo, const QString& ADetalhe)
{
    QPointer<TFrmLoading>& card = Instancia();
    if (!card)
        return;
    card->Definir(ATitulo, ADetalhe);
    // Lets the timer and paints run, but leaves clicks and keys queued, so the operator cannot
    // start something else in the middle of the caller's work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FecharAguarde()
{
    QPointer<TFrmLoading>& card = Instancia();
    if (!card)
        return;
    card->close();
    // Deleted at once, not through the event loop; the shared pointer turns null, so one call
    // closes the card however many times MostrarAguarde ran.
    delete card.data();
}

TFrmLoading* CardDeAguarde() { return Instancia().data(); }

} // namespace kalvo
