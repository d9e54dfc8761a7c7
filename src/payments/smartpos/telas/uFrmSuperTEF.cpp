/*
 * Shows the progress and outcome of a card payment, and lets the operator pick the terminal that
 * will charge it. The payment window passes itself to the free function ExecutarTransacao as its
 * screen. Preparar sets the amount and returns the window to its waiting state, AtualizarStatus
 * changes the messages, and Finalizar swaps the two message cards for the outcome panel and starts
 * its animation. A timer then recomputes the scale and colours that the panel reads when it
 * paints. The terminal dialog is modal and gives back the confirmed terminal, or none.
 */
#include "payments/smartpos/telas/uFrmSuperTEF.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

namespace kalvo::smartpos {

namespace {

const QColor kBorda(0xDE, 0xE5, 0xE6);
const QColor kTexto(0x21, 0x25, 0x29);
// Also works as a flag: the outcome panel compares FCorDesfecho with this colour to choose between
// its two glyphs.
const QColor kSucesso(0x19, 0x87, 0x54);
const QColor kFalha(0xDC, 0x35, 0x45);
const QColor kBarra(0x2C, 0x5A, 0xA0);

// Decodes the literal as UTF-8, needed for accents and for the "●" and "○" marks of the terminal
// list.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

QString Reais(Currency v)
{
    return QStringLiteral("R$ ") + v.ToString(2, true);
}

// Creates a label at a fixed position, owned by pai. The plain text format makes a message or name
// that contains "<" appear as written instead of being read as rich text.
QLabel* Rotulo(QWidget* pai, const QString& texto, const QRect& r, int pixels, bool negrito, const QColor& cor,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(texto, pai);
    l->setTextFormat(Qt::PlainText);
    l->setFont(FonteDoTema(pixels, negrito));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    l->setGeometry(r);
    l->setAlignment(alinhamento);
    return l;
}

// A white card with a border of its own colour.
class TCartao : public QWidget {
public:
    explicit TCartao(QWidget* pai) : QWidget(pai) {}
    // A plain field: changing it does not repaint, so the caller has to call update() on a visible
    // card.
    QColor borda = kBorda;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel is given up on the right and at the bottom, so that the border has room inside
        // the widget.
        PintarRetanguloArredondado(p, rect().adjusted(0, 0, -1, -1), 8, Qt::white, borda);
    }
};

// A solid bar whose last pixel row is darker; at the height of 64 used here, that row is y = 63.
class TBarraTopo : public QWidget {
public:
    explicit TBarraTopo(QWidget* pai) : QWidget(pai) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kBarra);
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0x21, 0x44, 0x78));
    }
};

} // namespace

// The card that replaces the messages at the end of a payment. Being nested, it can read the
// form's private FEscala and FCorDesfecho at each paint, so the form changes those and asks for an
// update. The form is also its parent, which keeps the reference valid.
class TfrmSuperTEF::TPainelDesfecho : public TCartao {
public:
    TPainelDesfecho(QWidget* pai, TfrmSuperTEF& f) : TCartao(pai), f_(f) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        TCartao::paintEvent(e);
        const int r = RaioDoEmblema(f_.FEscala);
        // Without this return, a radius of 0 would still leave a halo about 30 pixels wide,
        // because the outer circle adds 15 on each side.
        if (r == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int cx = width() / 2;
        // Both circles are centred at y = 82, and the halo is painted first so that the disc
        // covers its middle. With r = 40 the halo spans y 27 to 137 and the disc 42 to 122.
        PintarElipse(p, QRect(QPoint(cx - r - 15, 67 - r), QPoint(cx + r + 15, 97 + r)),
                     AjustarLuz(f_.FCorDesfecho, -84));
        PintarElipse(p, QRect(QPoint(cx - r, 82 - r), QPoint(cx + r, 82 + r)), f_.FCorDesfecho);
        // The glyph font is not part of this platform: the emblem goes without its glyph.
        if (TemFonteGlifos()) {
            // The glyph grows with the emblem: a scale of 1 gives size 60 and 0.5 gives 30.
            p.setFont(FonteDeGlifos(int(std::lround(59.8 * f_.FEscala))));
            p.setPen(Qt::white);
            const bool ok = f_.FCorDesfecho == kSucesso;
            p.drawText(QRect(cx - r, 82 - r, 2 * r, 2 * r), Qt::AlignCenter, QString(QChar(ok ? 0xE930 : 0xE711)));
        }
    }

private:
    TfrmSuperTEF& f_;
};

// Positions are absolute, which works because the window has a fixed size. The message cards and
// the outcome panel occupy the same rectangle, so one of them has to be hidden whenever the other
// is in use.
TfrmSuperTEF::TfrmSuperTEF(TDMSuperTEF& modulo, QWidget* pai) : QDialog(pai), FModulo(modulo)
{
    setObjectName(QStringLiteral("frmSuperTEF"));
    setWindowTitle(QStringLiteral("Pagamento TEF"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(766, 539);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF8));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* topo = new TBarraTopo(this);
    topo->setGeometry(0, 0, 766, 64);
    Rotulo(topo, QStringLiteral("PAGAMENTO TEF"), QRect(24, 0, 400, 64), 20, true, Qt::white);
    FPilula = Rotulo(topo, QString(), QRect(640, 16, 110, 32), 13, true, kBarra, Qt::AlignCenter);
    FPilula->setObjectName(QStringLiteral("lblTipo"));
    FPilula->setStyleSheet(QStringLiteral("background: white; border-radius: 16px;"));

    auto* valor = new TCartao(this);
    valor->setGeometry(16, 80, 734, 96);
    FTituloValor = Rotulo(valor, QStringLiteral("VALOR A PAGAR"), QRect(20, 12, 400, 22), 13, true, kTexto);
    FValor = Rotulo(valor, QString(), QRect(20, 36, 694, 50), 34, true, kTexto);
    FValor->setObjectName(QStringLiteral("lblValor"));

    FCartoesMsg = new QWidget(this);
    FCartoesMsg->setGeometry(16, 192, 734, 280);
    // Returns the message label, not the card. Two cards of 359 at x = 0 and x = 375 leave a gap
    // of 16 and fill the width of 734.
    const auto cartaoMsg = [&](const QString& titulo, int x) {
        auto* c = new TCartao(FCartoesMsg);
        c->setGeometry(x, 0, 359, 280);
        Rotulo(c, titulo, QRect(16, 12, 327, 22), 13, true, QColor(0x6C, 0x75, 0x7D));
        auto* m = Rotulo(c, QString(), QRect(16, 44, 327, 220), 20, true, kTexto, Qt::AlignCenter);
        m->setWordWrap(true);
        return m;
    };
    FMsgOperador = cartaoMsg(QStringLiteral("OPERADOR"), 0);
    FMsgOperador->setObjectName(QStringLiteral("lblMsgOperador"));
    FMsgCliente = cartaoMsg(QStringLiteral("CLIENTE"), 375);
    FMsgCliente->setObjectName(QStringLiteral("lblMsgCliente"));

    FDesfecho = new TPainelDesfecho(this, *this);
    FDesfecho->setGeometry(16, 192, 734, 280);
    FMsgDesfecho = Rotulo(FDesfecho, QString(), QRect(20, 170, 694, 100), 36, true, kTexto, Qt::AlignCenter);
    FMsgDesfecho->setObjectName(QStringLiteral("lblMsgDesfecho"));
    FMsgDesfecho->setWordWrap(true);

    FProgresso = new QProgressBar(this);
    FProgresso->setGeometry(16, 492, 734, 24);
    FProgresso->setRange(0, 100);
    FProgresso->setTextVisible(false);

    FTimer = new QTimer(this);
    FTimer->setInterval(15);
    connect(FTimer, &QTimer::timeout, this, [this] { AoTique(); });
    AplicarTema(this);
    // Has to stay after the creation of the widgets and the timer, since Reiniciar uses them
    // without checking.
    Reiniciar();
}

TfrmSuperTEF::~TfrmSuperTEF() = default;

int TfrmSuperTEF::ExecutarTransacao(const TPedidoSuperTEF& pedido, int& idPagamento)
{
    // The qualifier is required: inside the class the bare name would find this method instead of
    // the free function.
    return smartpos::ExecutarTransacao(FModulo, *this, pedido, idPagamento);
}

// Not modal: show() returns at once. The repaint and the event round draw the window before the
// caller goes on, even if it then keeps the event loop waiting.
void TfrmSuperTEF::Mostrar()
{
    show();
    ArredondarJanela(this, 10);
    repaint();
    QApplication::processEvents();
}

void TfrmSuperTEF::Esconder()
{
    hide();
}

void TfrmSuperTEF::Preparar(Currency valor, const QString& descricaoPagamento)
{
    FValor->setText(Reais(valor));
    FPilula->setText(QLocale().toUpper(descricaoPagamento));
    // The pill fits its text plus 40 pixels, with a minimum of 110, and keeps its right edge at x
    // = 750. A text 130 wide gives a pill of 170 at x = 580.
    const int largura = std::max(110, QFontMetrics(FPilula->font()).horizontalAdvance(FPilula->text()) + 40);
    FPilula->setGeometry(750 - largura, 16, largura, 32);
    Reiniciar();
}

// Returns to the waiting state, clearing what an earlier outcome left visible. The timer stops
// first, as a later tick would set FEscala and the border colour again.
void TfrmSuperTEF::Reiniciar()
{
    FTimer->stop();
    FEscala = 0;
    FDesfecho->hide();
    FCartoesMsg->show();
    FDesfecho->borda = kBorda;
    FMsgOperador->setText(T("Aguardando Cartão..."));
    FMsgCliente->setText(T("INSIRA OU APROXIME SEU CARTÃO"));
    FTituloValor->setText(QStringLiteral("VALOR A PAGAR"));
    // Removes the red bar that a failed payment leaves behind.
    FProgresso->setStyleSheet(QString());
    DefinirProgresso(0);
}

void TfrmSuperTEF::DefinirProgresso(int valor)
{
    // QProgressBar ignores a value outside its range, so without the clamp 120 would leave the bar
    // where it was instead of filling it.
    FProgresso->setValue(std::clamp(valor, 0, 100));
}

int TfrmSuperTEF::Progresso() const
{
    return FProgresso->value();
}

// A negative progresso leaves the bar alone, whereas 0 moves it back to the start.
void TfrmSuperTEF::AtualizarStatus(const QString& msgOperador, const QString& msgCliente, int progresso)
{
    FMsgOperador->setText(msgOperador);
    FMsgCliente->setText(msgCliente);
    // Once the outcome panel covers the cards, the customer's message has to go there to be seen.
    if (FDesfecho->isVisible())
        FMsgDesfecho->setText(msgCliente);
    if (progresso >= 0)
        DefinirProgresso(progresso);
    // Keeps the window responsive while a transaction is running. Pending events are handled
    // inside this call, so other handlers may run before it returns.
    QApplication::processEvents();
    repaint();
}

// Shows the outcome and returns while the animation is still running. The bar goes to 100 on
// failure too, but in red.
void TfrmSuperTEF::Finalizar(bool sucesso, const QString& mensagemFinal)
{
    // Set before the first AoTique, which derives the text and border colours from it.
    FCorDesfecho = sucesso ? kSucesso : kFalha;
    FMsgOperador->setText(mensagemFinal);
    FMsgCliente->setText(mensagemFinal);
    FMsgDesfecho->setText(mensagemFinal);
    FTituloValor->setText(sucesso ? QStringLiteral("VALOR PAGO") : QStringLiteral("VALOR A PAGAR"));
    int pixels = 36;
    // Shrinks the font in steps of 2 until the wrapped message fits the label: if 36 and 34 are
    // too tall and 32 fits, 32 is used. The loop ends at 18 even when the text is still too tall.
    while (pixels > 18
           && AlturaTextoQuebrado(nullptr, FonteDoTema(pixels, true), mensagemFinal, FMsgDesfecho->width())
                  > FMsgDesfecho->height())
        pixels -= 2;
    FMsgDesfecho->setFont(FonteDoTema(pixels, true));
    FCartoesMsg->hide();
    FDesfecho->show();
    FDesfecho->raise();
    DefinirProgresso(100);
    if (!sucesso)
        FProgresso->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #DC3545; }"));
    // The clock has to start before AoTique reads it. The direct call sets the first frame at
    // once, rather than leaving the previous colours up until the timer fires.
    FInicioAnimacao.start();
    FTimer->start();
    AoTique();
}

// Derives the whole frame from t alone, so a frame can be set without the timer and does not
// depend on the ones before it. Text and border share one colour.
void TfrmSuperTEF::DefinirTempoDaAnimacao(double t)
{
    FEscala = EscalaDoDesfecho(t);
    const QColor c = AjustarLuz(FCorDesfecho, -ClareamentoDoDesfecho(t));
    QPalette p = FMsgDesfecho->palette();
    p.setColor(QPalette::WindowText, c);
    FMsgDesfecho->setPalette(p);
    FDesfecho->borda = c;
    // FEscala and borda are plain values, so nothing would be redrawn without this request.
    FDesfecho->update();
}

// Progress comes from elapsed time, not from a count of ticks, so late ticks skip frames instead
// of slowing the animation. The tick that reaches the end stops the timer but still sets its
// frame, which leaves the panel in its final state.
void TfrmSuperTEF::AoTique()
{
    const double t = ProgressoDaAnimacao(FInicioAnimacao.elapsed());
    if (t >= 1)
        FTimer->stop();
    DefinirTempoDaAnimacao(t);
}

// Blocks until the modal dialog closes; an empty result means that no terminal was confirmed.
std::optional<TPosDispositivo> TfrmSuperTEF::EscolherPOS(const TClienteTEF& cliente, const QString& clienteVenda,
                                                         Currency valor, const QString& descricaoPagamento)
{
    return TfrmSelecaoPOS::Execute(cliente, clienteVenda, valor, descricaoPagamento);
}

QString TfrmSuperTEF::TextoPilula() const
{
    return FPilula->text();
}
QString TfrmSuperTEF::MensagemDesfecho() const
{
    return FMsgDesfecho->text();
}
QString TfrmSuperTEF::TituloValor() const
{
    return FTituloValor->text();
}
int TfrmSuperTEF::PixelsDoDesfecho() const
{
    return FMsgDesfecho->font().pixelSize();
}
// Also false while the window itself is hidden, because Qt counts a child as visible only when its
// parents are.
bool TfrmSuperTEF::DesfechoVisivel() const
{
    return FDesfecho->isVisible();
}

TfrmSelecaoPOS::TfrmSelecaoPOS(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmSelecaoPOS"));
    setWindowTitle(QStringLiteral("Selecione o Terminal (POS)"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Selecione o Terminal (POS)"),
        QStringLiteral("Escolha o terminal de cartão e confirme. Duplo clique na linha também confirma."), 862, 465,
        true);
    auto* dados = new TCartao(m.Corpo);
    dados->setGeometry(16, 88, 830, 96);
    FEmpresa = Rotulo(dados, QString(), QRect(16, 8, 798, 24), 15, true, kBarra);
    FEmpresa->setObjectName(QStringLiteral("lblEmpresa"));
    Rotulo(dados, QStringLiteral("Cliente:"), QRect(16, 36, 120, 22), 13, true, kTexto);
    FCliente = Rotulo(dados, QString(), QRect(140, 36, 674, 22), 13, false, kTexto);
    Rotulo(dados, QStringLiteral("Valor:"), QRect(16, 62, 120, 22), 13, true, kTexto);
    FValor = Rotulo(dados, QString(), QRect(140, 62, 200, 22), 13, false, kTexto);
    Rotulo(dados, QStringLiteral("Tipo Pagamento:"), QRect(360, 62, 140, 22), 13, true, kTexto);
    FTipo = Rotulo(dados, QString(), QRect(504, 62, 310, 22), 13, false, kTexto);

    FLista = new QListWidget(m.Corpo);
    FLista->setObjectName(QStringLiteral("lstPOS"));
    FLista->setGeometry(16, 196, 830, 180);
    FLista->setFont(FonteDoTema(15));
    // Keeps FIndice equal to the list's current row, with -1 for none. The handler uses
    // FConfirmar, which is created further down, so no row may become current before then.
    connect(FLista, &QListWidget::currentRowChanged, this, [this](int linha) {
        FIndice = linha;
        FConfirmar->setEnabled(linha >= 0);
    });
    connect(FLista, &QListWidget::itemDoubleClicked, this, [this] { Confirmar(); });

    FConfirmar = CriarBotaoFuncao(m.Rodape, QStringLiteral("Confirmar"), QStringLiteral("Cobra neste terminal"),
                                  fnGravar, [this] { Confirmar(); });
    FConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    FConfirmar->SetEstilo(ebSucesso);
    FConfirmar->setEnabled(false);
    m.Rodape->Arrumar();
    Avisar = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    AplicarTema(this);
}

// Copies the terminals and adds one list row for each, in the same order, so that a row number is
// also an index into FPOS. Terminals whose Status is not 1 get a hollow grey mark but can still be
// chosen.
void TfrmSelecaoPOS::Carregar(const TClienteTEF& cliente, const QString& clienteVenda, Currency valor,
                              const QString& descricaoPagamento)
{
    FPOS = cliente.POS;
    FEmpresa->setText(QStringLiteral("[ ") + cliente.NomeEmpresa + QStringLiteral(" ]"));
    FCliente->setText(clienteVenda);
    FValor->setText(Reais(valor));
    FTipo->setText(descricaoPagamento);
    FLista->clear();
    for (const TPosDispositivo& p : FPOS) {
        auto* item = new QListWidgetItem((p.Status == 1 ? T("● ") : T("○ ")) + p.Nome, FLista);
        item->setForeground(p.Status == 1 ? kSucesso : QColor(0x6C, 0x75, 0x7D));
    }
    FLista->setCurrentRow(-1);
    // Reset by hand because the list sends no change signal when its current row was already -1.
    FIndice = -1;
    FConfirmar->setEnabled(false);
}

// The button is disabled without a selection, but this method can be reached in other ways, so the
// index is checked again. On failure the dialog stays open.
void TfrmSelecaoPOS::Confirmar()
{
    if (FIndice < 0 || FIndice >= FPOS.size()) {
        Avisar(QStringLiteral("Falta preencher"), QStringLiteral("Por favor, selecione um terminal (POS)."));
        return;
    }
    accept();
}

std::optional<TPosDispositivo> TfrmSelecaoPOS::Escolhido() const
{
    // A row may be selected and the dialog then cancelled, so the index alone is not enough. The
    // range test protects the access to FPOS below.
    if (result() != QDialog::Accepted || FIndice < 0 || FIndice >= FPOS.size())
        return std::nullopt;
    return FPOS[FIndice];
}

// The dialog lives on the stack, so the chosen terminal is returned as a copy that outlasts it.
std::optional<TPosDispositivo> TfrmSelecaoPOS::Execute(const TClienteTEF& cliente, const QString& clienteVenda,
                                                       Currency valor, const QString& descricaoPagamento)
{
    TfrmSelecaoPOS f;
    f.Carregar(cliente, clienteVenda, valor, descricaoPagamento);
    f.exec();
    return f.Escolhido();
}

} // namespace kalvo::smartpos
