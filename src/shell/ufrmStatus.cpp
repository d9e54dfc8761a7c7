/*
 * Draws the wait card and runs the input hold behind it. ShowStatus sets the bar and the text; the
 * show event then picks the window waited on, dims it, lays the card out and raises the hold, and
 * the hide event lifts the dimming and lowers the hold. The hold is one event filter on the
 * application, counted so that overlapping pop-ups share it, and FRetendo pairs each raise with
 * one release. A timer turns the spinner and picks up label text written from outside.
 */
#include "shell/ufrmStatus.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uMonitor.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kalvo {

namespace {

constexpr int kLarguraMinima = 372;
constexpr int kLarguraMaxima = 640;
constexpr int kAltura = 108;
constexpr int kAlturaRotulo = 24;
constexpr int kEsquerdaRotulo = 80;

// Holds the operator's input back while a wait pop-up shows and posts it again, in order, when
// the last one closes. The operation may let the queue run (the pop-up repaints, timers fire)
// without a key or click of the operator being handled in the middle of it.
class TRetencaoEntrada : public QObject {
public:
    static TRetencaoEntrada* Instancia()
    {
        // The object belongs to the application, so this pointer turns null once qApp has deleted
        // it. Without an application the result is null, which is why callers test it.
        static QPointer<TRetencaoEntrada> instancia;
        if (!instancia && qApp)
            instancia = new TRetencaoEntrada(qApp);
        return instancia;
    }

    void Reter()
    {
        // Only the step from 0 to 1 installs the filter. Two pop-ups showing together bring the
        // level to 2, and input stays held until both have gone.
        if (FNivel++ > 0)
            return;
        // Lets eventFilter tell a dialog that was already open, whose input is held, from one
        // opened during the wait.
        FModalNoInicio = QApplication::activeModalWidget();
        qApp->installEventFilter(this);
    }

    void Soltar()
    {
        if (FNivel == 0 || --FNivel > 0)
            return;
        qApp->removeEventFilter(this);
        // The filter is off and the list emptied before anything is posted, so this hold cannot
        // catch a delivered event again. postEvent takes ownership of each event; one whose target
        // has been destroyed is freed with the local list instead.
        std::vector<TRetido> retidos = std::move(FRetidos);
        FRetidos.clear();
        for (TRetido& r : retidos)
            if (r.alvo)
                QCoreApplication::postEvent(r.alvo, r.evento.release());
    }

    bool Retendo() const { return FNivel > 0; }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (!EhDoOperador(e))
            return false;
        // A dialog the operation opens (an error, a question) is answered now, or the
        // operation would wait for it forever.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != FModalNoInicio && JanelaDe(alvo) == modal->windowHandle())
            return false;
        // The event belongs to its sender and may end with this call, so a clone is kept.
        FRetidos.push_back({QPointer<QObject>(alvo), std::unique_ptr<QEvent>(e->clone())});
        e->accept();
        return true;
    }

private:
    explicit TRetencaoEntrada(QObject* pai) : QObject(pai) {}

    static bool EhDoOperador(const QEvent* e)
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        case QEvent::MouseMove:
            // A drag goes with its press and release; plain hovering may pass.
            return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
        default:
            return false;
        }
    }

    static QWindow* JanelaDe(QObject* alvo)
    {
        for (QObject* o = alvo; o; o = o->parent()) {
            if (o->isWidgetType())
                return static_cast<QWidget*>(o)->window()->windowHandle();
            if (o->isWindowType())
                return static_cast<QWindow*>(o);
        }
        return nullptr;
    }

    struct TRetido {
        QPointer<QObject> alvo;
        std::unique_ptr<QEvent> evento;
    };
    std::vector<TRetido> FRetidos;
    QPointer<QWidget> FModalNoInicio;
    int FNivel = 0;
};

QPointer<TfrmStatus> compartilhado;
bool liberacaoMarcada = false;

void LiberarCompartilhado()
{
    liberacaoMarcada = false;
    delete compartilhado.data();
}

} // namespace

bool EntradaRetida()
{
    const TRetencaoEntrada* r = TRetencaoEntrada::Instancia();
    return r && r->Retendo();
}

TfrmStatus::TfrmStatus(QWidget* AOwner)
    : QDialog(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("Status"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(FonteDoTema(13));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorBranca);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(kLarguraMinima, kAltura);

    lblStatus = new QLabel(QStringLiteral("Aguarde"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(FonteDoTema(15, true));
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palRotulo = lblStatus->palette();
    palRotulo.setColor(QPalette::WindowText, CorTexto);
    lblStatus->setPalette(palRotulo);

    ProgressBarStatus = new QProgressBar(this);
    ProgressBarStatus->setObjectName(QStringLiteral("ProgressBarStatus"));
    ProgressBarStatus->setRange(0, 0);
    ProgressBarStatus->setProperty("tag", 0);
    ProgressBarStatus->hide(); // painted by the form itself

    TmrLoading = new QTimer(this);
    TmrLoading->setObjectName(QStringLiteral("TmrLoading"));
    TmrLoading->setInterval(90);
    connect(TmrLoading, &QTimer::timeout, this, &TfrmStatus::Girar);
    TmrLoading->start();

    FUltimoTexto = lblStatus->text();
    Arrumar();
    AplicarTema(this);
}

TfrmStatus::~TfrmStatus()
{
    // The base destructor may still hide the window, but by then hideEvent of this class is no
    // longer called. A pop-up destroyed while showing must release here, or the level would never
    // return to 0 and the input would stay held.
    ClarearFundo(FFundo);
    if (FRetendo) {
        FRetendo = false;
        if (auto* r = TRetencaoEntrada::Instancia())
            r->Soltar();
    }
}

TfrmStatus* TfrmStatus::Compartilhado()
{
    if (!compartilhado) {
        compartilhado = new TfrmStatus;
        compartilhado->setObjectName(QStringLiteral("frmStatusCompartilhado"));
        if (!liberacaoMarcada) {
            liberacaoMarcada = true;
            qAddPostRoutine(LiberarCompartilhado);
        }
    }
    return compartilhado;
}

bool TfrmStatus::ComBarra() const { return ProgressBarStatus->property("tag").toInt() == 1; }

void TfrmStatus::ShowStatus(const QString& AMessage, int AMaxProgress, bool IsModal)
{
    FIsModal = IsModal;
    // Set before UpdateMessage, because Arrumar places the label higher when there is a bar.
    ProgressBarStatus->setProperty("tag", AMaxProgress > 0 ? 1 : 0);
    ProgressBarStatus->setRange(0, std::max(AMaxProgress, 0));
    ProgressBarStatus->setValue(0);
    UpdateMessage(AMessage, AMaxProgress == 0);
    if (IsModal) {
        // exec() blocks until CloseStatus ends it. If the pop-up already shows, only text and bar
        // change and no second loop starts.
        if (!isVisible())
            exec();
    } else {
        if (isVisible()) {
            raise();
            update();
        } else {
            show();
        }
        // Lets the card paint before the caller goes on with its work; operator input stays
        // queued, though timers and other events do run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TfrmStatus::UpdateMessage(const QString& AMessage, bool)
{
    QString texto = AMessage.trimmed();
    // "Gravando... " becomes "Gravando", while "..." becomes empty and so "Aguarde". The second
    // trim removes blanks that stood before the dots.
    while (texto.endsWith(QLatin1Char('.')))
        texto.chop(1);
    texto = texto.trimmed();
    if (texto.isEmpty())
        texto = QStringLiteral("Aguarde");
    FBaseMessage = texto;
    lblStatus->setText(texto);
    FUltimoTexto = texto;
    if (windowHandle())
        Arrumar();
}

void TfrmStatus::UpdateProgress(int AProgress)
{
    ProgressBarStatus->setValue(AProgress);
    // repaint() draws at once, without waiting for an event loop that the running operation may be
    // keeping from its turn.
    repaint();
}

void TfrmStatus::CloseStatus()
{
    FFechando = true;
    if (FIsModal && isVisible())
        done(QDialog::Accepted);
    else
        hide();
    FFechando = false;
}

// QDialog also passes a window close request through here, so that is refused too unless
// CloseStatus is at work.
void TfrmStatus::reject()
{
    // Escape is not the operator's way out of a running operation.
    if (FFechando)
        QDialog::reject();
}

QWidget* TfrmStatus::Dono() const
{
    QWidget* ativa = QApplication::activeWindow();
    if (ativa && ativa != this && ativa->window() != this)
        return ativa;
    // The pop-up itself may have taken the activation: the window of the last showing stands.
    if (FDono && FDono->isVisible())
        return FDono;
    QWidget* principal = JanelaPrincipal();
    return principal != this ? principal : nullptr;
}

void TfrmStatus::Arrumar()
{
    const QFontMetrics fm(lblStatus->font());
    // The label starts at 80 and ends 18 short of the right edge, hence the 98 below; 108 leaves
    // the text 10 px to spare. Text 300 px wide gives a card of 408 and a label of 310, while 600
    // px gives 708, cut to 640.
    const int largura = std::clamp(fm.horizontalAdvance(lblStatus->text()) + 108, kLarguraMinima, kLarguraMaxima);
    if (largura != width()) {
        resize(largura, kAltura);
        ArredondarJanela(this);
        if (isVisible())
            Centralizar();
    }
    const int h = height();
    const int topo = ComBarra() ? h / 2 - kAlturaRotulo - 2 : (h - kAlturaRotulo) / 2;
    lblStatus->setGeometry(kEsquerdaRotulo, topo, largura - 98, kAlturaRotulo);
}

void TfrmStatus::Centralizar()
{
    QRect sobre;
    // While the card shows, the owner chosen at show time stands, so a dialog opened during the
    // operation does not pull the card over to itself.
    QWidget* dono = isVisible() && FDono ? FDono.data() : Dono();
    if (dono && dono->isVisible())
        sobre = dono->window()->frameGeometry();
    else
        sobre = MonitorMaisProximo(QPoint(0, 0)).areaDeTrabalho;
    move(sobre.left() + (sobre.width() - width()) / 2, sobre.top() + (sobre.height() - height()) / 2);
}

void TfrmStatus::Girar()
{
    FFase = (FFase + 1) % 8;
    if (lblStatus->text() != FUltimoTexto) {
        FUltimoTexto = lblStatus->text();
        Arrumar();
    }
    if (windowHandle())
        update();
}

void TfrmStatus::showEvent(QShowEvent* e)
{
    // Taken before the platform shows the window (and may hand it the activation).
    FDono = Dono();
    if (FDono)
        if (QWindow* janela = windowHandle())
            janela->setTransientParent(FDono->window()->windowHandle()); // stays above it
    ClarearFundo(FFundo);
    Arrumar();
    ArredondarJanela(this);
    Centralizar();
    QDialog::showEvent(e);
    if (!FFundo)
        FFundo = EscurecerFundo(FDono);
    // Show events also come when the window system restores the window; the flag keeps the hold to
    // one level per pop-up.
    if (!FRetendo) {
        FRetendo = true;
        if (auto* r = TRetencaoEntrada::Instancia())
            r->Reter();
    }
}

void TfrmStatus::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // The window behind it comes back with the operator's input once the operation is over.
    ClarearFundo(FFundo);
    // Held events are posted, not sent, so their targets get them from the event loop and not
    // inside this call.
    if (FRetendo) {
        FRetendo = false;
        if (auto* r = TRetencaoEntrada::Instancia())
            r->Soltar();
    }
}

void TfrmStatus::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), CorBranca);
    PintarRetanguloArredondado(p, rect(), 10, CorBranca, CorLinha);

    // Eight dots on a circle, clockwise from the top; the brightest at the current phase.
    const int cx = 41;
    const int cy = h / 2;
    for (int i = 0; i < 8; ++i) {
        const double angulo = i * M_PI / 4;
        const int dx = int(std::lround(15 * std::sin(angulo)));
        const int dy = int(std::lround(-15 * std::cos(angulo)));
        // Steps clockwise from the dot of the current phase; adding 8 keeps the result from going
        // negative. At phase 3, dot 3 has k 0 and alpha 255, dot 4 has k 1 and alpha 226, and dot
        // 2 has k 7 and alpha 50.
        const int k = (i - FFase + 8) % 8;
        const int alfa = 255 - int(std::lround(k * 205.0 / 7));
        PintarElipse(p, QRect(cx + dx - 4, cy + dy - 4, 8, 8), CorFoco, alfa);
    }

    if (!ComBarra())
        return;
    const QRect trilha = Retangulo(kEsquerdaRotulo, h / 2 + 14, w - 18, h / 2 + 20);
    PintarRetanguloArredondado(p, trilha, 3, CorLinha, clNone);
    const int maximo = ProgressBarStatus->maximum();
    // Guards the division. A value of 3 in 8 fills 0.375 of the track, or 75 px of 200; the clamp
    // covers the value below 0 that QProgressBar has after a reset.
    if (maximo > 0) {
        const double parte = std::clamp(double(ProgressBarStatus->value()) / maximo, 0.0, 1.0);
        const int cheio = int(std::lround(parte * trilha.width()));
        if (cheio > 0)
            PintarRetanguloArredondado(p, QRect(trilha.left(), trilha.top(), cheio, trilha.height()), 3, CorFoco,
                                       clNone);
    }
}

} // namespace kalvo
