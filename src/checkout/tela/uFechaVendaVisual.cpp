// The payment screen's visual layer: header, side column, central area, footers, outcome page,
// progress strip and the coupon preview.

#include "checkout/tela/uFechaVendaTela.h"

#include "base/TextoBR.h"
#include "checkout/tela/uCartaoClienteDaVenda.h"
#include "checkout/tela/uRegrasDaTelaDePagamento.h"
#include "checkout/uClienteDaVenda.h"
#include "checkout/uFechaVenda.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "register/credit/uDevolucaoController.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/uNoHandler.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");
// The same grey fills the form's window in VestirTela and is handed to ComoCartao by the cards, so
// page and cards change together when it changes.
const QColor kFundo(0xF4F6F9);
const QColor kSecundario(0x6C757D);
const QColor kTexto(0x212529);
const QColor kVerde(0x198754);
const QColor kSeparador(0xDEE5E6);

// Sizes are in pixels, not points, because much of the screen is placed with fixed pixel geometry;
// with point sizes the text would grow with the screen's DPI and outgrow its boxes.
QFont Fonte(int px, bool negrito = false, const QString& familia = QStringLiteral("Segoe UI"))
{
    QFont f(familia);
    f.setPixelSize(px);
    f.setBold(negrito);
    return f;
}

// Colour comes from a style sheet on the label alone, and the background is transparent so the
// parent's own painting, such as the green of the total card, shows through. The sheet sets no
// font, which is why callers can still replace the font with setFont afterwards.
QLabel* Rotulo(QWidget* pai, const QString& texto, int px, bool negrito, const QColor& cor, const QString& nome = {})
{
    auto* r = new QLabel(texto, pai);
    r->setFont(Fonte(px, negrito));
    r->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cor.name()));
    if (!nome.isEmpty())
        r->setObjectName(nome);
    return r;
}

// A label at a fixed place: width above 0 gives it size + 8 of height.
QLabel* RotuloEm(QWidget* pai, int esq, int topo, int larg, const QString& texto, int px, bool negrito, const QColor& cor,
                 const QString& nome = {})
{
    auto* r = Rotulo(pai, texto, px, negrito, cor, nome);
    r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (larg > 0)
        r->setGeometry(esq, topo, larg, px + 8);
    else {
        // Without a width the label is cut to its present text and does not grow by itself. A
        // label that starts empty and is filled later, like the header's subtitle, therefore needs
        // a width.
        r->adjustSize();
        r->move(esq, topo);
    }
    return r;
}

TPainelBS* Cartao(QWidget* pai, const QString& nome)
{
    auto* c = new TPainelBS(pai);
    c->setObjectName(nome);
    c->ComoCartao(kFundo);
    return c;
}

QLineEdit* Edit(QWidget* pai, const QString& nome, int esq, int topo, int larg, int alt, int px)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setFont(Fonte(px));
    e->setGeometry(esq, topo, larg, alt);
    EncaixarEmCaixa(e);
    return e;
}

// The strip of the fiscal issue: text, percentage and a track, painted at once.
class TFaixaProgresso : public QWidget {
public:
    // Text and percentage are read through the pointers at paint time and never copied. The
    // pointed values must be alive whenever the strip can paint, and changing them shows nothing
    // until a repaint is asked for, as MostrarProgresso does.
    TFaixaProgresso(QWidget* pai, const QString* texto, const int* pct) : QWidget(pai), FTexto(texto), FPct(pct)
    {
        setObjectName(QStringLiteral("faixaProgressoFPG"));
        setFixedHeight(46);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, Qt::white);
        const QColor cor = CorDoProgresso(*FPct);
        p.setFont(Fonte(13, true));
        p.setPen(AjustarLuz(cor, -30));
        // The 76 px taken off the width keep the text clear of the percentage. In a strip 1000 px
        // wide the text runs from 14 to 938 and the percentage box starts at 941. Text that is too
        // long ends in an ellipsis, measured with the bold font set just above.
        const QRect rt(r.left() + 14, r.top() + 7, r.width() - 76, 20);
        p.drawText(rt, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(*FTexto, Qt::ElideRight, rt.width()));
        p.setFont(Fonte(13));
        p.setPen(kSecundario);
        p.drawText(QRect(r.right() - 58, r.top() + 7, 44, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1%").arg(*FPct));
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF trilho(r.left() + 14, r.top() + 31, r.width() - 28, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(AjustarLuz(cor, 88));
        p.drawRoundedRect(trilho, 3, 3);
        // The filled part is a plain share of the track: at 1000 px the track has 972, so 50
        // percent fills 486. A fill of 2 px or less is not drawn, which leaves the track bare at
        // zero instead of showing a speck.
        const double cheio = trilho.width() * *FPct / 100.0;
        if (cheio > 2) {
            p.setBrush(cor);
            p.drawRoundedRect(QRectF(trilho.left(), trilho.top(), cheio, 6), 3, 3);
        }
        // The pen was switched off for the rounded bars and has to be set again, or the bottom
        // rule would not appear.
        p.setPen(kSeparador);
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }

private:
    const QString* FTexto;
    const int* FPct;
};

// The green total card with the received share as a bar near its bottom.
class TCartaoTotal : public QWidget {
public:
    // The share is read through the pointer on each paint, 0 for nothing and 1 for a full bar, so
    // whoever changes it must also update the card. The height of 122 is tied to the labels
    // MontarLateral places: the received line starts at 122 - 46 = 76 and ends by 97, just above
    // the bar at 100.
    TCartaoTotal(QWidget* pai, const double* progresso) : QWidget(pai), FProgresso(progresso)
    {
        setObjectName(QStringLiteral("pnlTotalFPG"));
        setFixedHeight(122);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(AjustarLuz(kVerde, 15));
        p.setBrush(kVerde);
        // Half a pixel is taken off each side so that the 1 px border falls on pixel centres and
        // stays inside the widget; on the bare rectangle, antialiasing would blur it and clip its
        // outer half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QRectF trilho(14, height() - 22, width() - 28, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(AjustarLuz(kVerde, 26));
        p.drawRoundedRect(trilho, 3, 3);
        if (*FProgresso > 0) {
            p.setBrush(Qt::white);
            // Six pixels is the least width at which the 3 px corner radii still make a round end.
            // In the 268 px column the track has 240: a share of 0.5 gives 120, while 0.01 would
            // give 2 and is raised to 6, so a small first payment can be seen.
            const double w = std::max(6.0, double(qRound(trilho.width() * *FProgresso)));
            p.drawRoundedRect(QRectF(trilho.left(), trilho.top(), w, 6), 3, 3);
        }
    }

private:
    const double* FProgresso;
};

// A footer button in a look of its own, full tone.
void Vestir(TBotaoKalvo* b, TEstiloBotao estilo)
{
    b->SetEstilo(estilo);
    b->SetTom(tmCheio);
}

// A thin rule inside a card.
QWidget* Separador(QWidget* pai)
{
    // A plain QWidget paints no background of its own, hence the auto fill with a palette colour.
    // The rule gets no size here: the caller has to give it a geometry 1 px high.
    auto* s = new QWidget(pai);
    s->setAutoFillBackground(true);
    QPalette pal = s->palette();
    pal.setColor(QPalette::Window, kSeparador);
    s->setPalette(pal);
    return s;
}

} // namespace

// Builds the whole screen once, in an order that matters: options first, then the root layout, the
// header, the payment page and the outcome page, and last the parts that refer to widgets on those
// pages.
void TfrmFechaVenda::VestirTela()
{
    LogPasso(kArea, QStringLiteral("vestindo a tela de pagamento no padrao visual"));
    if (AoVestir)
        AoVestir();
    // Must be loaded before the side column is built, since MontarLateral dereferences it to show
    // or hide the discount and surcharge panels. TextoDaPrevia later takes the company data from
    // this same copy, so a change of options after this point does not reach either of them.
    FOpcoes = std::make_unique<TOpcoesDaTela>(OpcoesDaTelaDePagamento());
    // A palette, not a style sheet: a sheet on the form would override the value field's colours.
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, kFundo);
    setPalette(fundo);
    setFont(Fonte(12));
    resize(1000, 660);
    // The root layout has to exist, and be a QVBoxLayout, before MontarCabecalho runs: that method
    // fetches it through layout() and casts it without a check.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    MontarCabecalho(this);

    FPaginas = new QStackedWidget(this);
    raiz->addWidget(FPaginas, 1);

    auto* pag = new QWidget(FPaginas);
    pag->setObjectName(QStringLiteral("Panel1"));
    auto* lp = new QVBoxLayout(pag);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    auto* corpo = new QHBoxLayout;
    // With the form at 1000 px, the side margins take 28, the gap 14 and the side column 268,
    // which leaves 690 for the central area. Only the central area stretches when the window is
    // widened.
    corpo->setContentsMargins(14, 14, 14, 0);
    corpo->setSpacing(14);
    corpo->addWidget(MontarAreaCentral(pag), 1);
    corpo->addWidget(MontarLateral(pag));
    lp->addLayout(corpo, 1);
    // Sets FRodapeFPG, which the next line adds to the page, so the two cannot change places.
    MontarRodape(pag);
    lp->addWidget(FRodapeFPG);
    // The stack shows the first page added to it, so the payment page has to go in before the
    // outcome page for the screen to open on it.
    FPaginas->addWidget(pag);
    FPaginas->addWidget(MontarDesfecho(FPaginas));

    // The popup menu of the outcome page.
    FMenu = new TMenuBS(this);
    // The menu offers what the outcome page's buttons offer.
    FMenu->Adicionar(QStringLiteral("Imprimir Pedido"), [this](QObject*) {
        // isHidden looks at the button's own flag, not at whether its page is in view. The menu
        // entry thus obeys the same hide and disable state as the button, and a blocked action
        // cannot be reached by the other route.
        if (!FCxPedido->isHidden() && FCxPedido->isEnabled())
            AcaoPedido();
    });
    FMenu->Adicionar(QStringLiteral("Finalizar Pedido"), [this](QObject*) {
        if (!FCxFinalizar->isHidden() && FCxFinalizar->isEnabled())
            AcaoFinalizar();
    });

    // Tab goes from the amount to the discount percentage. Qt links only widgets of the same
    // window, so this waits until both pages have been put together.
    setTabOrder(FCampoValor->Campo(), FEdtPercentual);
}

void TfrmFechaVenda::MontarCabecalho(QWidget* raiz)
{
    auto* cab = new TPainelBS(raiz);
    cab->setObjectName(QStringLiteral("pnlCabecalhoFPG"));
    cab->setFixedHeight(56);
    const QColor azul(0x2C5AA0);
    cab->SetCorFundo(azul);
    cab->SetCorBorda(AjustarLuz(azul, 25));
    cab->SetLinhaBase(true);
    FLogo = new QLabel(cab);
    FLogo->setObjectName(QStringLiteral("ImageFpg"));
    FLogo->setGeometry(8, 8, 40, 40);
    FLogo->setAlignment(Qt::AlignCenter);
    FLogo->installEventFilter(this);
    // Comes after setGeometry because the image is scaled to the label's size, 40 by 40 here.
    MostrarLogo();
    // The window title is copied at this moment. It must be set before VestirTela, and a later
    // setWindowTitle does not change this label.
    RotuloEm(cab, 54, 7, 420, windowTitle(), 17, true, Qt::white, QStringLiteral("rotTituloFPG"));
    // Starts empty; AtualizarSubtitulo fills it once there is a sale.
    FCabSub = RotuloEm(cab, 54, 30, 560, QString(), 12, false, AjustarLuz(azul, -72), QStringLiteral("rotSubtituloFPG"));
    auto* fechar = new TBotaoIcone(cab);
    fechar->setObjectName(QStringLiteral("btnFecharFPG"));
    fechar->SetGlifo(QString(QChar(0xE711)));
    fechar->SetGlifoAlt(QStringLiteral("X"));
    fechar->setToolTip(QStringLiteral("Sair sem fechar a venda (ESC)"));
    fechar->resize(32, 32);
    // The cross and the footer's cancel button both leave through close(), so a rule about leaving
    // the screen placed in the close event covers the two.
    connect(fechar, &TBotaoIcone::OnClick, this, [this] { close(); });
    cab->installEventFilter(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(cab);
}

void TfrmFechaVenda::MostrarLogo()
{
    // No data module gives an empty path, and an empty path or an unreadable file gives a null
    // image. In those cases the label is cleared, so an earlier logo does not stay behind.
    const QString arquivo = Dados ? Dados->LogoDaTela(QStringLiteral("CAMINHO_LOGO_FPG"), QStringLiteral("pagamento")) : QString();
    const QPixmap imagem(arquivo);
    // Proportions are kept, so a 200 by 100 image becomes 40 by 20 and the label centres it.
    // Images smaller than the label are enlarged.
    FLogo->setPixmap(imagem.isNull() ? QPixmap() : imagem.scaled(FLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QWidget* TfrmFechaVenda::MontarLateral(QWidget* pai)
{
    FLateral = new QWidget(pai);
    FLateral->setObjectName(QStringLiteral("pnlLateralFPG"));
    // The width is the sum of the cards' inner measures: 14 of margin, 240 of content and 14
    // again. Labels and panels in this column are placed with those numbers, so changing the width
    // means changing them as well.
    FLateral->setFixedWidth(268);
    auto* ll = new QVBoxLayout(FLateral);
    ll->setContentsMargins(0, 0, 0, 14);
    ll->setSpacing(12);

    // Summary: subtotal, then the optional discount, surcharge and split panels.
    FCartaoResumo = Cartao(FLateral, QStringLiteral("pnlResumoFPG"));
    RotuloEm(FCartaoResumo, 14, 12, 120, QStringLiteral("Subtotal"), 12, false, kSecundario);
    // The value spans the full 240 px and lies over the caption on the same row. This works
    // because the caption is to the left, the value to the right, and both backgrounds are
    // transparent.
    FVlSubtotal = RotuloEm(FCartaoResumo, 14, 8, 240, QStringLiteral("0,00"), 15, false, kTexto,
                           QStringLiteral("vlResumoSUBTOTAL"));
    FVlSubtotal->setFont(Fonte(15, true, QStringLiteral("Segoe UI Semibold")));
    FVlSubtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FSeparadorResumo = Separador(FCartaoResumo);
    // Makes one optional panel with its caption. Panels belong to the card but to no layout, so
    // they have no useful position until ArrumarResumo stacks the ones in use.
    auto painel = [this](const QString& nome, const QString& legenda) {
        auto* p = new QWidget(FCartaoResumo);
        p->setObjectName(nome);
        p->setAutoFillBackground(true);
        QPalette branco = p->palette();
        branco.setColor(QPalette::Window, Qt::white);
        p->setPalette(branco);
        RotuloEm(p, 4, 0, 240, legenda, 11, false, kSecundario);
        return p;
    };
    FPnDesconto = painel(QStringLiteral("PnDesconto"), QStringLiteral("F4 · Desconto (% e R$)"));
    // The percent fields hold "100,00" whole.
    FEdtPercentual = Edit(FPnDesconto, QStringLiteral("edtPercenutal"), 4, 19, 78, 24, 13);
    FEdtDesconto = Edit(FPnDesconto, QStringLiteral("edtDesconto"), 88, 19, 144, 24, 13);
    FPnAcrescimo = painel(QStringLiteral("pnACrescimo"), QStringLiteral("F5 · Acréscimo (% e R$)"));
    FEdtPercAcrescimo = Edit(FPnAcrescimo, QStringLiteral("edtPercentualAcrescimo"), 4, 19, 78, 24, 13);
    FEdtAcrescimo = Edit(FPnAcrescimo, QStringLiteral("edtAcrescimo"), 88, 19, 144, 24, 13);
    FPnDivisao = painel(QStringLiteral("PnDivisao"), QStringLiteral("Dividir a conta entre"));
    FSpinPessoas = new QSpinBox(FPnDivisao);
    FSpinPessoas->setObjectName(QStringLiteral("JvSpinEdit1"));
    // Starting at 1 means the field can never hand over zero people to split the bill between.
    FSpinPessoas->setRange(1, 20);
    FSpinPessoas->setFont(Fonte(13));
    FSpinPessoas->setGeometry(4, 19, 56, 24);
    RotuloEm(FPnDivisao, 66, 22, 76, QStringLiteral("cada um paga"), 11, false, kSecundario);
    FEdtPorPessoa = Edit(FPnDivisao, QStringLiteral("edtValorPorPessoa"), 148, 19, 84, 24, 13);
    // Shows a result only; the operator changes it through the number of people.
    FEdtPorPessoa->setReadOnly(true);
    for (QLineEdit* e : {FEdtPercentual, FEdtDesconto, FEdtPercAcrescimo, FEdtAcrescimo, FEdtPorPessoa}) {
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->installEventFilter(this);
    }
    FSpinPessoas->installEventFilter(this);
    // valueChanged also fires when code sets the value and, by default, while digits are being
    // typed. It can therefore arrive when there is no sale logic yet, hence the test inside.
    connect(FSpinPessoas, &QSpinBox::valueChanged, this, [this] {
        NoHandler(this, [this] {
            if (FLogica)
                FLogica->RecalcularTotal();
        });
    });
    ll->addWidget(FCartaoResumo);

    // CPF on the note and the sale's observations.
    FCartaoExtra = Cartao(FLateral, QStringLiteral("pnlExtraFPG"));
    RotuloEm(FCartaoExtra, 14, 8, 240, QStringLiteral("F6 · CPF/CNPJ na nota"), 11, false, kSecundario);
    FEdtCPF = Edit(FCartaoExtra, QStringLiteral("DBEdit5"), 18, 27, 232, 26, 15);
    SoDigitosNoCampo(FEdtCPF);
    FEdtCPF->installEventFilter(this);
    auto* sep = Separador(FCartaoExtra);
    sep->setGeometry(14, 64, 240, 1);
    RotuloEm(FCartaoExtra, 14, 72, 240, QStringLiteral("Observações da venda"), 11, false, kSecundario);
    FMemoObs = new QPlainTextEdit(FCartaoExtra);
    FMemoObs->setObjectName(QStringLiteral("DBMemo1"));
    FMemoObs->setFont(Fonte(13));
    FMemoObs->setGeometry(18, 91, 232, 46);
    EncaixarEmCaixa(FMemoObs);
    FMemoObs->installEventFilter(this);
    FCartaoExtra->installEventFilter(this);
    // This card alone takes the column's spare height, as the other two have fixed heights. Its
    // children have no layout, so they do not follow a change of its height unless something
    // places them again.
    ll->addWidget(FCartaoExtra, 1);

    // The total with the received share.
    FCartaoTotal = new TCartaoTotal(FLateral, &FProgressoFPG);
    const QColor claro = AjustarLuz(kVerde, -78);
    RotuloEm(FCartaoTotal, 14, 10, 200, QStringLiteral("TOTAL A PAGAR"), 11, true, claro);
    RotuloEm(FCartaoTotal, 14, 32, 34, QStringLiteral("R$"), 16, true, Qt::white);
    FVlTotal = Rotulo(FCartaoTotal, QStringLiteral("0,00"), 34, true, Qt::white, QStringLiteral("vlTotalGrandeFPG"));
    FVlTotal->setFont(Fonte(34, true, QStringLiteral("Segoe UI Semibold")));
    // Ends at 50 + 204 = 254, the same right edge as the received amount below, which runs from 14
    // for 240 px. It starts at 50 because the currency sign occupies 14 to 48.
    FVlTotal->setGeometry(50, 20, 204, 46);
    FVlTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RotuloEm(FCartaoTotal, 14, 122 - 46, 120, QStringLiteral("RECEBIDO"), 11, false, claro);
    FLbRecebido = RotuloEm(FCartaoTotal, 14, 122 - 46, 240, QStringLiteral("0,00"), 13, true, Qt::white,
                           QStringLiteral("rotRecebidoPgto"));
    FLbRecebido->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ll->addWidget(FCartaoTotal);

    // The options decide once which panels exist for the operator. ArrumarResumo reads these
    // hidden flags to place the panels and size the card, so it has to run after any change to
    // them.
    FPnDesconto->setVisible(FOpcoes->HabilitaDesconto);
    FPnAcrescimo->setVisible(FOpcoes->HabilitaAcrescimo);
    FPnDivisao->setVisible(false);
    return FLateral;
}

QWidget* TfrmFechaVenda::MontarAreaCentral(QWidget* pai)
{
    FPainelCentral = new QWidget(pai);
    FPainelCentral->setObjectName(QStringLiteral("pngeral"));
    auto* central = new QVBoxLayout(FPainelCentral);
    central->setContentsMargins(0, 0, 0, 14);
    central->setSpacing(12);
    // Hidden until F2 opens it.
    FCartaoCliente = new TCartaoClienteDaVenda(FPainelCentral);
    FCartaoCliente->hide();
    // Enter on a name with no list open sends the operator on to the amount.
    FCartaoCliente->AoEnterSemLista = [this] { FocarValor(); };
    // Called from Qt's focus change: a refused customer is shown there.
    FCartaoCliente->AoSair = [this] { NoHandler(this, [this] { SairDoCartaoCliente(); }); };
    central->addWidget(FCartaoCliente);
    FCampoValor = new TCampoValorKalvo(FPainelCentral);
    FCampoValor->setObjectName(QStringLiteral("pnlValorPgto"));
    FCampoValor->Campo()->setObjectName(QStringLiteral("edtValorPgto"));
    FCampoValor->setFixedHeight(58);
    FCampoValor->Campo()->installEventFilter(this);
    central->addWidget(FCampoValor);

    FBarraCedulas = new QWidget(FPainelCentral);
    FBarraCedulas->setObjectName(QStringLiteral("pnlCedulasFPG"));
    FBarraCedulas->setFixedHeight(60);
    // Laid out by hand as the amounts change (AtualizarCedulas).
    RotuloEm(FBarraCedulas, 0, 22, 54, QStringLiteral("Recebeu"), 11, false, kSecundario)->setFixedHeight(16);
    // Five buttons are made once and reused: they get no amount here, only an index that
    // CedulaClick receives. The index is captured by value because the loop variable is gone when
    // the click comes.
    for (int i = 0; i < 5; ++i) {
        auto* b = new TBotaoKalvo(FBarraCedulas);
        b->setObjectName(QStringLiteral("btnCedula%1").arg(i));
        b->SetFuncao(fnNovo);
        b->SetEstilo(ebSucesso);
        b->SetTom(tmContorno);
        b->SetLarguraMinima(58);
        // A click must not take the focus from the amount field, or the operator would have to
        // return to it before typing again.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &TBotaoKalvo::OnClick, this, [this, i] { NoHandler(this, [&] { CedulaClick(i); }); });
        b->resize(58, 60);
        FCedulas.push_back(b);
    }
    // While hidden, the bar takes no room in the layout and the payment grid gets its 60 px.
    FBarraCedulas->hide();
    central->addWidget(FBarraCedulas);

    central->addWidget(Rotulo(FPainelCentral, QStringLiteral("FORMA DE PAGAMENTO  ·  aperte a letra"), 11, false,
                              kSecundario, QStringLiteral("rotGradeFPG")));
    FPainelGrade = new QWidget(FPainelCentral);
    FPainelGrade->setObjectName(QStringLiteral("pnlGradeFPG"));
    FPainelGrade->installEventFilter(this);
    central->addWidget(FPainelGrade, 1);
    return FPainelCentral;
}

void TfrmFechaVenda::MontarRodape(QWidget* pai)
{
    FRodapeFPG = CriarRodapeKalvo(pai);
    FRodapeFPG->setObjectName(QStringLiteral("rodapeFPG"));
    FRodapeFPG->setFixedHeight(74);
    // Key and object name come as Latin-1 and so must stay plain ASCII. Captions and hints, which
    // carry accents, are passed as QString.
    auto botao = [this](const char* tecla, const QString& legenda, const QString& dica, TFuncaoBotao f, int grupo,
                        const char* nome, std::function<void()> acao) {
        // A click's failure is shown here, not left to cross Qt's frames.
        auto* b = CriarBotaoKalvo(FRodapeFPG, QLatin1String(tecla), legenda, dica, f, grupo,
                                  [this, acao = std::move(acao)] { NoHandler(this, acao); });
        b->setObjectName(QLatin1String(nome));
        return b;
    };
    Vestir(botao("F2", QStringLiteral("Cliente"), QStringLiteral("Escolher o cliente desta venda"), fnNovo, 1,
                 "btnFpgCliente", [this] { AcaoCliente(); }),
           ebPrimario);
    FBtDesconto = botao("F4", QStringLiteral("Desconto"), QStringLiteral("Desconto no total da venda"), fnNeutro, 2,
                        "btnFpgDesconto", [this] { AcaoDesconto(); });
    Vestir(FBtDesconto, ebRoxo);
    FBtAcrescimo = botao("F5", QStringLiteral("Acréscimo"), QStringLiteral("Acréscimo no total da venda"), fnNeutro, 2,
                         "btnFpgAcrescimo", [this] { AcaoAcrescimo(); });
    Vestir(FBtAcrescimo, ebInfo);
    Vestir(botao("F6", QStringLiteral("CPF na nota"), QStringLiteral("Informar o CPF ou CNPJ do consumidor"), fnNeutro, 3,
                 "btnFpgCPF", [this] { AcaoCPF(); }),
           ebSecundario);
    // Group 100 marks the closing buttons. ArrumarBotoesRodape counts the groups below 100 as the
    // left side and sizes these two from the room that remains, so a new ordinary button needs a
    // lower group.
    FBtConcluir = botao("F10", QStringLiteral("Concluir"), QStringLiteral("Fechar a venda com as formas lançadas"),
                        fnGravar, 100, "btnConcluir", [this] { Concluir(); });
    FBtConcluir->SetDestaque(true);
    FBtCancelar = botao("ESC", QStringLiteral("Cancelar"), QStringLiteral("Sair sem fechar a venda"), fnSair, 100,
                        "btnCancelar", [this] { close(); });
    FBtCancelar->SetDestaque(true);
    FBtCancelar->SetTom(tmCheio);
    FRodapeFPG->installEventFilter(this);
}

void TfrmFechaVenda::ArrumarBotoesRodape()
{
    // Measuring and moving the buttons can lead back into this method while it is still working;
    // the flag ends such a nested call at once. A call made before the footer exists is ignored
    // too.
    if (FArrumandoBotoesFPG || !FRodapeFPG)
        return;
    FArrumandoBotoesFPG = true;
    std::vector<QRect> esquerda;
    // Uses the places the left buttons hold now. Hidden ones are left out because their old
    // geometry would still count and narrow the room for the closing buttons.
    for (auto* b : FRodapeFPG->findChildren<TBotaoKalvo*>(QString(), Qt::FindDirectChildrenOnly))
        if (!b->isHidden() && b->Grupo() < 100)
            esquerda.push_back(b->geometry());
    const int largura = LarguraDosBotoesFinais(FRodapeFPG->width(), BordaDoGrupoEsquerdo(esquerda));
    // Both closing buttons get the same minimum width and are measured again before Arrumar places
    // them; the other way round, they would be placed with their former widths.
    for (auto* b : {FBtConcluir, FBtCancelar}) {
        b->SetLarguraMinima(largura);
        b->MedirLargura();
    }
    FRodapeFPG->Arrumar();
    FArrumandoBotoesFPG = false;
}

void TfrmFechaVenda::ArrumarResumo()
{
    // The card may have no width yet when this runs before the first layout; 268 is the fixed
    // width of the column that holds it.
    const int largura = FCartaoResumo->width() > 0 ? FCartaoResumo->width() : 268;
    const QList<QWidget*> paineis{FPnDesconto, FPnAcrescimo, FPnDivisao};
    int visiveis = 0;
    // isHidden and not isVisible: before the window is shown nothing is visible, yet the panels in
    // use have to be counted already.
    for (auto* p : paineis)
        visiveis += p->isHidden() ? 0 : 1;
    FSeparadorResumo->setVisible(visiveis > 0);
    FSeparadorResumo->setGeometry(14, 36, largura - 28, 1);
    // Panels are 50 px high and 54 apart, and a hidden one leaves no hole. With discount and split
    // in use and no surcharge they sit at 44 and 98; with all three, at 44, 98 and 152, the last
    // ending at 202.
    int topo = visiveis > 0 ? 44 : 36;
    for (auto* p : paineis)
        if (!p->isHidden()) {
            p->setGeometry(14, topo, 240, 50);
            topo += 54;
        }
    // The height depends only on the number of panels, so AlturaDoResumo has to agree with the
    // start and step used above; change one and the other must follow.
    FCartaoResumo->setFixedHeight(AlturaDoResumo(visiveis));
}

QWidget* TfrmFechaVenda::MontarDesfecho(QWidget* pai)
{
    auto* fim = new QWidget(pai);
    fim->setObjectName(QStringLiteral("TabFinaliza"));
    auto* lf = new QVBoxLayout(fim);
    lf->setContentsMargins(0, 0, 0, 0);
    lf->setSpacing(0);
    auto* p3 = new QHBoxLayout;
    p3->setContentsMargins(14, 14, 14, 14);
    p3->setSpacing(14);

    // The change card takes the spare width. The coupon card is added without a stretch, and its
    // width decides the preview's font in AjustarFonteCupom.
    p3->addWidget(MontarCartaoDoTroco(fim), 1);
    // Creates FCartaoCupom, added to the row below, and FRotDestino, which AtualizarDestinoCupom
    // writes to at the end. Both steps depend on this call coming first.
    MontarCartaoDoCupom(fim);
    fim->installEventFilter(this);
    p3->addWidget(FCartaoCupom);
    lf->addLayout(p3, 1);
    MontarRodapeDoDesfecho(fim, lf);
    AtualizarDestinoCupom();
    return fim;
}

// The closing card: the change and what to take from the drawer.
QWidget* TfrmFechaVenda::MontarCartaoDoTroco(QWidget* fim)
{
    auto* desfecho = new TPainelBS(fim);
    desfecho->setObjectName(QStringLiteral("pnlDesfechoFPG"));
    desfecho->ComoCartao(kFundo);
    desfecho->SetCorFundo(QColor(0xD1E7DD));
    desfecho->SetCorBorda(AjustarLuz(kVerde, -45));
    auto* ld = new QVBoxLayout(desfecho);
    ld->setContentsMargins(28, 24, 28, 14);
    ld->setSpacing(4);
    auto* titulo = Rotulo(desfecho, QStringLiteral("Fechar a venda"), 28, true, AjustarLuz(kVerde, 60));
    titulo->setFont(Fonte(28, true, QStringLiteral("Segoe UI Semibold")));
    ld->addWidget(titulo);
    ld->addSpacing(10);
    ld->addWidget(Rotulo(desfecho, QStringLiteral("Número da venda"), 12, false, AjustarLuz(kVerde, 40),
                         QStringLiteral("rotNumVendaFPG")));
    // Empty until the outcome is known, like the drawer lines below.
    FVlCodigo = Rotulo(desfecho, QString(), 26, true, AjustarLuz(kVerde, 20), QStringLiteral("vlDesfechoCODIGO"));
    FVlCodigo->setFont(Fonte(26, true, QStringLiteral("Segoe UI Semibold")));
    ld->addWidget(FVlCodigo);
    ld->addSpacing(10);
    FLbTrocoTit = Rotulo(desfecho, QStringLiteral("TROCO A DEVOLVER"), 12, true, AjustarLuz(kVerde, 40),
                         QStringLiteral("rotTrocoTitFPG"));
    ld->addWidget(FLbTrocoTit);
    FLbTrocoValor = Rotulo(desfecho, QStringLiteral("0,00"), 44, true, AjustarLuz(kVerde, 20),
                           QStringLiteral("rotTrocoValorFPG"));
    ld->addWidget(FLbTrocoValor);
    ld->addSpacing(10);
    FLbGavetaTit = Rotulo(desfecho, QStringLiteral("Pegue na gaveta"), 11, true, AjustarLuz(kVerde, 40),
                          QStringLiteral("rotGavetaTitFPG"));
    ld->addWidget(FLbGavetaTit);
    // FGaveta keeps six labels in order from top to bottom. Code that fills them has six lines at
    // most and must empty those it does not use, or lines of an earlier outcome would remain.
    for (int i = 0; i < 6; ++i) {
        auto* g = Rotulo(desfecho, QString(), 15, true, AjustarLuz(kVerde, 20), QStringLiteral("rotGaveta%1FPG").arg(i));
        ld->addWidget(g);
        FGaveta.push_back(g);
    }
    // The stretch takes up the free height and keeps the address box at the foot of the card.
    ld->addStretch();
    // The order's papers with the customer's address; a delivery terminal always has it.
    FChkEntrega = new QCheckBox(QStringLiteral("Imprimir Endereço do Cliente"), desfecho);
    FChkEntrega->setObjectName(QStringLiteral("chkEntrega"));
    FChkEntrega->setFont(Fonte(13));
    ld->addWidget(FChkEntrega);
    return desfecho;
}

// The coupon preview and where the coupon goes.
void TfrmFechaVenda::MontarCartaoDoCupom(QWidget* fim)
{
    FCartaoCupom = Cartao(fim, QStringLiteral("pnlCupomFPG"));
    FCartaoCupom->installEventFilter(this);
    auto* lc = new QVBoxLayout(FCartaoCupom);
    lc->setContentsMargins(14, 10, 14, 10);
    lc->setSpacing(6);
    lc->addWidget(Rotulo(FCartaoCupom, QStringLiteral("Cupom da venda"), 11, false, kSecundario));
    FMemoCupom = new QPlainTextEdit(FCartaoCupom);
    FMemoCupom->setObjectName(QStringLiteral("memoCupomFPG"));
    FMemoCupom->setReadOnly(true);
    // The preview is only for looking at: without focus it cannot catch the keys meant for the
    // outcome buttons.
    FMemoCupom->setFocusPolicy(Qt::NoFocus);
    // Coupon lines are laid out in columns, so wrapping one would break the alignment; the
    // fixed-width font below serves the same end.
    FMemoCupom->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemoCupom->setFrameShape(QFrame::NoFrame);
    // Always on, so that the room for text does not depend on the coupon's length.
    // AjustarFonteCupom counts the bar's width in every case.
    FMemoCupom->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemoCupom->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F8F9F9; color: #212529; }"));
    FMemoCupom->setFont(Fonte(11, false, QStringLiteral("Consolas")));
    lc->addWidget(FMemoCupom, 1, Qt::AlignHCenter);
    FRotDestino = Rotulo(FCartaoCupom, QString(), 11, false, kSecundario, QStringLiteral("rotDestinoFPG"));
    FRotDestino->setWordWrap(true);
    // The fixed height leaves the preview above in place whether the destination text takes one
    // line or wraps to two.
    FRotDestino->setFixedHeight(32);
    lc->addWidget(FRotDestino);
}

// The progress strip and the outcome buttons.
void TfrmFechaVenda::MontarRodapeDoDesfecho(QWidget* fim, QVBoxLayout* lf)
{
    // The strip keeps pointers to these two fields of the form. MostrarProgresso and
    // EsconderProgresso write the fields, and the strip paints what it finds there.
    FFaixaProg = new TFaixaProgresso(fim, &FProgTexto, &FProgPct);
    FFaixaProg->hide();
    lf->addWidget(FFaixaProg);
    auto* rodFim = CriarRodapeKalvo(fim);
    rodFim->setFixedHeight(74);
    lf->addWidget(rodFim);
    // F4, F5 and F6 also label buttons of the payment page, with other actions: there they are
    // discount, surcharge and CPF. A key press must be matched to the page in view.
    FCxTransmitir = CriarBotaoKalvo(rodFim, QStringLiteral("F4"), QStringLiteral("NFC-e Online"),
                                    QStringLiteral("Transmitir a NFC-e desta venda"), fnNovo, 1, [this] { AcaoTransmitir(); });
    FCxTransmitir->setObjectName(QStringLiteral("cxTransmitir"));
    Vestir(FCxTransmitir, ebPrimario);
    FCxPedido = CriarBotaoKalvo(rodFim, QStringLiteral("F5"), QStringLiteral("Pedido"), QStringLiteral("Imprimir o pedido"),
                                fnNeutro, 1, [this] { AcaoPedido(); });
    FCxPedido->setObjectName(QStringLiteral("cxPedido"));
    Vestir(FCxPedido, ebTeal);
    // Shown by the outcome on a terminal that takes payments.
    FBtNFeOnline = CriarBotaoKalvo(rodFim, QStringLiteral("F7"), QStringLiteral("NF-e Online"),
                                   QStringLiteral("Emitir NF-e 55 para esta venda"), fnNeutro, 1, [this] { AcaoNFe(); });
    FBtNFeOnline->setObjectName(QStringLiteral("cxNFe"));
    Vestir(FBtNFeOnline, ebRoxo);
    FBtNFeOnline->hide();
    // Group 100 again sets the closing button apart from the ordinary actions, which are in groups
    // 1 and 2.
    FCxFinalizar = CriarBotaoKalvo(rodFim, QStringLiteral("F6"), QStringLiteral("Finalizar"),
                                   QStringLiteral("Encerrar e voltar ao caixa"), fnGravar, 100, [this] { AcaoFinalizar(); });
    FCxFinalizar->setObjectName(QStringLiteral("cxFinalizar"));
    FCxFinalizar->SetDestaque(true);
    auto* voltar = CriarBotaoKalvo(rodFim, QStringLiteral("ESC"), QStringLiteral("Voltar"),
                                   QStringLiteral("Voltar às formas de pagamento desta venda"), fnSair, 2,
                                   [this] { VoltarAsFormas(); });
    voltar->setObjectName(QStringLiteral("btnVoltarPagamento"));
    Vestir(voltar, ebAmarelo);
}

void TfrmFechaVenda::AjustarFonteCupom()
{
    // The largest font from 11 to 20 px in which 40 columns fit the card; 11 px always stands.
    const int sala = FCartaoCupom->width() - 28;
    const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int escolhida = 11, largura = 0;
    // The loop does not stop at the first size that fails; it keeps the last one that fits. With a
    // 17 px scroll bar and digits 6 px wide, 40 columns need 240 + 17 + 10 = 267. At 7 px they
    // need 307, so a card with 300 px of room keeps the smaller size.
    for (int px = 11; px <= 20; ++px) {
        const int w = QFontMetrics(Fonte(px, false, QStringLiteral("Consolas"))).horizontalAdvance(QString(40, u'0')) +
                      barra + 10;
        if (px == 11 || w <= sala) {
            escolhida = px;
            largura = w;
        }
    }
    FMemoCupom->setFont(Fonte(escolhida, false, QStringLiteral("Consolas")));
    // When even 11 px is too wide, the field is cut to the room there is and its text scrolls
    // sideways. The inner maximum covers a card not laid out yet, whose width may be below 28 and
    // would give a negative value.
    FMemoCupom->setFixedWidth(std::min(largura, std::max(sala, 0)));
}

void TfrmFechaVenda::AtualizarSubtitulo()
{
    if (!FLogica)
        return;
    const auto& v = FLogica->Venda();
    FCabSub->setText(SubtituloDaVenda(v.Codigo, v.Cliente, v.Nome));
}

void TfrmFechaVenda::AtualizarDestinoCupom()
{
    // Asks for the options again instead of using FOpcoes, so a changed printer setting shows at
    // the next call.
    FRotDestino->setText(DestinoDoCupom(OpcoesDaTelaDePagamento().TerminalImprime));
}

// The totals of the side column after the sale changed.
void TfrmFechaVenda::MostrarTotais()
{
    if (!FLogica)
        return;
    const auto& v = FLogica->Venda();
    FVlSubtotal->setText(FormatarNumero(v.Subtotal));
    FVlTotal->setText(FormatarNumero(v.Total));
    // The four fields follow the sale's columns whatever has the focus: a value computed from
    // another field lands in the focused one too, unless the operator is typing there.
    const auto texto = [](QLineEdit* e, Currency valor) {
        // setText clears the modified mark, so a focused field goes on following the sale until
        // the operator types in it. From then on it is left alone until it loses the focus, and
        // half-typed digits are not overwritten.
        if (!e->hasFocus() || !e->isModified())
            e->setText(FormatarNumero(valor));
    };
    texto(FEdtPercentual, v.Percentual);
    texto(FEdtDesconto, v.Desconto);
    texto(FEdtPercAcrescimo, v.PercentualAcrescimo);
    texto(FEdtAcrescimo, v.Acrescimo);
    // Stricter than the amounts above: with the focus here nothing is written, typed or not.
    if (!FEdtCPF->hasFocus())
        FEdtCPF->setText(v.CpfNota);
    // The comparison avoids needless writes: setPlainText puts the cursor back at the start and
    // drops the undo history even when the text is the same.
    if (!FMemoObs->hasFocus() && FMemoObs->toPlainText() != v.Observacoes)
        FMemoObs->setPlainText(v.Observacoes);
}

// Builds the preview from the sale in memory, with its items and payment lines, and only returns
// text. FLogica and FOpcoes are used without a test, so the caller must make sure that both exist.
QString TfrmFechaVenda::TextoDaPrevia() const
{
    const auto& v = FLogica->Venda();
    TCupomSimulado c;
    c.Razao = FOpcoes->Razao;
    c.Cnpj = FOpcoes->Cnpj;
    c.Venda = v.Codigo;
    // The time is that of the call, so two previews of the same sale can differ in it.
    c.Quando = QDateTime::currentDateTime();
    c.Cliente = v.Cliente;
    for (const auto& i : FLogica->ItensDaPrevia())
        c.Itens.push_back({i.Descricao, i.Qtd, i.Total});
    c.Subtotal = v.Subtotal;
    c.Desconto = v.Desconto;
    c.Acrescimo = v.Acrescimo;
    c.Total = v.Total;
    c.Troco = v.Troco;
    for (const auto& l : FLogica->Linhas())
        c.Pagamentos.push_back({l.Forma, l.Valor});
    return TextoDoCupomSimulado(c);
}

void TfrmFechaVenda::MostrarProgresso(const QString& texto, int percentual)
{
    FProgTexto = texto;
    // Limited before it is stored, since the strip multiplies the track's width by this number as
    // it stands.
    FProgPct = PercentualLimitado(percentual);
    FFaixaProg->show();
    // repaint draws at once, whereas update would wait for the event loop. During a long step that
    // does not return to the loop, the new text would otherwise not be seen.
    FFaixaProg->repaint();
}

void TfrmFechaVenda::EsconderProgresso()
{
    // Hidden before the values are cleared, so that an empty strip at zero percent is never
    // painted.
    FFaixaProg->hide();
    FProgTexto.clear();
    FProgPct = 0;
}

// The customer card and the typed CPF.

void TfrmFechaVenda::AbrirCartaoCliente()
{
    if (!FLogica)
        return;
    // Read at each opening. Partial search is on only when the company record is open and the
    // field, once trimmed, is exactly a capital S; no data module, a closed query or any other
    // value turns it off.
    FCartaoCliente->PesquisaPorParte =
        Dados && Dados->qryEmpresa().ativo() &&
        Dados->qryEmpresa().campo(QStringLiteral("PESQUISA_POR_PARTE")).comoTexto().trimmed() == QLatin1String("S");
    const auto& v = FLogica->Venda();
    FCartaoCliente->DefinirNome(v.Nome.trimmed());
    MostrarCreditoCliente();
    FCartaoCliente->MostrarCartaoCliente(true);
    // Focus goes last, when the card is already on screen with the current name and credit in it.
    if (FCartaoCliente->Nome()->isEnabled())
        FCartaoCliente->Nome()->setFocus(Qt::OtherFocusReason);
}

void TfrmFechaVenda::SairDoCartaoCliente()
{
    if (!FLogica)
        return;
    const QString nome = FCartaoCliente->NomeDigitado();
    // Three ways out: a typed name with rows in the search takes the current row as the customer;
    // otherwise a name that differs from the sale's is saved as plain text; an unchanged name
    // writes nothing. An emptied field goes to the second case even when the list has rows.
    if (FCartaoCliente->BuscaComLinhas() && !nome.isEmpty())
        EscolherClienteDaBusca();
    else if (nome != FLogica->Venda().Nome.trimmed()) {
        // A name with no registered customer is still the sale's name.
        db::Consulta q(Dados->Transacao(), QStringLiteral("update VENDAS_MASTER set NOME = :N where CODIGO = :V"));
        // An emptied name is passed as null, not as empty text.
        q.param(QStringLiteral("N"), nome.isEmpty() ? QVariant() : QVariant(nome))
            .param(QStringLiteral("V"), FLogica->Venda().Codigo);
        q.executar();
        Dados->ComitarConexao();
        // The sale in memory still has the old name after the update. It is read again here so
        // that the subtitle refreshed below shows the new one.
        FLogica->RelerVenda();
    }
    // An exception from the steps above skips these lines and goes to the handler set in
    // MontarAreaCentral, so the card stays open with what was typed.
    FCartaoCliente->EsconderLista();
    AtualizarSubtitulo();
    FCartaoCliente->MostrarCartaoCliente(false);
}

void TfrmFechaVenda::EscolherClienteDaBusca()
{
    const TPessoaDaBusca* p = FCartaoCliente->Atual();
    // A search without a current row is reported and returns normally, so SairDoCartaoCliente
    // still goes on to close the card.
    if (!p) {
        MostrarFalha(QStringLiteral("Pessoa não foi encontrada!"));
        return;
    }
    // A copy, because the pointer leads into the card's own results, and those may change while
    // the sale takes its new customer.
    const TPessoaDaBusca pessoa = *p;
    // The call on the inside changes the sale and returns the warning text; an empty one means
    // there is nothing to tell the operator.
    DepoisDoCliente(TornarClienteDaVenda(*FLogica, pessoa.Codigo, pessoa.Razao));
}

void TfrmFechaVenda::ClienteDoCpfDigitado()
{
    QString aviso;
    // Only a true result refreshes the screen. On false the display stays as it was and any text
    // left in aviso is not shown.
    if (ClienteDoCpfDaNota(*FLogica, aviso))
        DepoisDoCliente(aviso);
}

// The sale has a new customer: caption, header and cards follow; the repricing warning last.
void TfrmFechaVenda::DepoisDoCliente(const QString& aviso)
{
    // The three refreshes read the sale as it now stands, so the customer must already be in it.
    // When the message appears, the screen behind it shows the new state.
    MostrarCreditoCliente();
    AtualizarSubtitulo();
    AtualizarRecebido();
    if (!aviso.isEmpty())
        MostrarAviso(QStringLiteral("Atenção"), aviso);
}

void TfrmFechaVenda::MostrarCreditoCliente()
{
    Currency saldo;
    // Without a sale, or with a sale that has no registered customer, the id is zero and neither
    // query is made.
    const qint64 cliente = FLogica ? FLogica->Venda().IdCliente : 0;
    if (cliente > 0) {
        const qint64 padrao =
            db::LerValor(Dados->Transacao(), QStringLiteral("select CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :E"),
                         [](db::Consulta& q) { q.param(QStringLiteral("E"), Dados->idEmpresa); })
                .comoInteiro();
        // The company's default customer stands for sales with nobody in particular, so no credit
        // is looked up for it. If the default is 1, a sale to customer 1 skips the lookup and a
        // sale to 57 makes it.
        if (cliente != padrao)
            saldo = TDevolucaoController::SaldoCreditoCliente(cliente);
    }
    // Set in every case, also without a customer, so that the credit of the one shown before does
    // not remain on the card.
    FCartaoCliente->MostrarLegenda(LegendaDoCliente(saldo));
}

} // namespace kalvo
