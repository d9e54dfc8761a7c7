// The sale screen's frame: its design-time controls, the header, the footer, the side cards, the
// centre with its entry line and the item bar.
#include "sale/tela/uFrmKalvo.h"
#include "sale/tela/uPecasDaTela.h"

#include "base/Currency.h"
#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/Consulta.h"
#include "platform/os/FonteDeOcio.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "sale/uBalancaKalvo.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uRelatorioExcecao.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <vector>


namespace kalvo {

using namespace pecas;

namespace {

// A tint of the header's blue, for the secondary texts drawn on it.
QColor Luz() { return AjustarLuz(kAzulCab, -72); }

TGradeBS* NovaGrade(QWidget* pai, const char* nome)
{
    auto* g = new TGradeBS(pai);
    g->setObjectName(QLatin1String(nome));
    return g;
}

// A label of fixed width ends a text too long for it in an ellipsis instead of cutting it at
// whichever side its alignment leaves out.
class TRotuloComReticencias : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Replaces QLabel's own painting, so these labels draw plain single-line text only: rich text,
    // pixmaps and word wrap would not show.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        // The colour comes from the palette, which is where CriarRotulo and the other methods here
        // put it.
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        p.drawText(r, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

} // namespace

// The scale's dialogs are the form's; its weight goes into the page in front.
struct TFrmKalvo::TTelaDaBalanca : TTelaBalanca {
    // Holds the form by reference. The form owns this object through FTelaDaBalanca, so the
    // reference lasts as long as the adapter does.
    explicit TTelaDaBalanca(TFrmKalvo& f) : tela(f) {}
    void DefinirQuantidade(const QString& texto) override { tela.DefinirCampo(TCampoEntrada::Quantidade, texto); }
    void MostrarErro(const QString& titulo, const QString& texto) override { tela.MostrarErro(titulo, texto); }
    void MostrarAviso(const QString& titulo, const QString& texto) override { tela.MostrarAviso(titulo, texto); }
    TFrmKalvo& tela;
};

// The adapter is created before the scale object because the scale receives it by reference. The
// body then builds the controls, dresses them, and only afterwards subscribes to server changes
// and starts the timers.
TFrmKalvo::TFrmKalvo(const TConfigTelaKalvo& config, QWidget* pai)
    : ITelaKalvo(pai), FConfig(config), FTelaDaBalanca(std::make_unique<TTelaDaBalanca>(*this)),
      FBalanca(std::make_unique<TBalancaKalvo>(*FTelaDaBalanca))
{
    setObjectName(QStringLiteral("FrmKalvo"));
    TMontandoTela montando(QStringLiteral("TFrmKalvo"));
    try {
        // The order is fixed: VestirTela moves and styles controls that CriarControlesDeProjeto
        // must already have created.
        CriarControlesDeProjeto();
        VestirTela();
    } catch (const std::exception& e) {
        // Reported here, while the screen's name is still set.
        RegistrarExcecao(QStringLiteral("TFrmKalvo.FormCreate"), e);
        throw;
    }
    // A caller may supply its own watchdog; without one the shared instance is stored in FConfig,
    // so the destructor cancels on the same object.
    if (!FConfig.sentinela)
        FConfig.sentinela = &TSentinelaConexao::Instancia();
    // Subscribed only after the build has succeeded. When a constructor throws, the destructor
    // does not run, so a subscription made earlier would be left pointing at a form that no longer
    // exists.
    FConfig.sentinela->Assinar(TAoMudarServidor::De<TFrmKalvo, &TFrmKalvo::AoMudarServidor>(this));
    FModo = FConfig.modo;
    CriarTimersDoShell();
    // The opening update is skipped only when Dados exists and its vTarvela is set; with no Dados
    // it still runs.
    if (FConfig.atualizarAoAbrir && !(Dados && Dados->vTarvela))
        FConfig.atualizarAoAbrir();
}

TFrmKalvo::~TFrmKalvo()
{
    // Set first, so it already holds while the subscription is being dropped.
    FDestruindo = true;
    if (FConfig.sentinela)
        FConfig.sentinela->Cancelar(TAoMudarServidor::De<TFrmKalvo, &TFrmKalvo::AoMudarServidor>(this));
}

// The controls the logic reads; the look below moves them into place.
void TFrmKalvo::CriarControlesDeProjeto()
{
    // The form's own area: header, client panel, footer and base strip dock in it.
    FRaiz = NovoPainel(this, "pnlRaiz");
    setCentralWidget(FRaiz);
    FCliente = NovoPainel(FRaiz, "Panel6");
    FCliente->setAutoFillBackground(true);
    Alinhar(FCliente, alClient);
    PageControl2 = new QTabWidget(FCliente);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // The pages are created without a parent because addTab hands them to the tab widget. Their
    // order gives the indexes 0, 1 and 2 that MontarCentro uses to rename them.
    TabKalvo = NovoPainel(nullptr, "TabKalvo");
    tabRestaurante = NovoPainel(nullptr, "tabRestaurante");
    tabDelivery = NovoPainel(nullptr, "tabDelivery");
    PageControl2->addTab(TabKalvo, QStringLiteral("Caixa"));
    PageControl2->addTab(tabRestaurante, QStringLiteral("Restaurante"));
    PageControl2->addTab(tabDelivery, QStringLiteral("Entrega"));

    // The parents and positions given from here on are temporary. The methods that build the look
    // move these same objects, so the pointers and connections made here stay good.
    PanelKalvo = NovoPainel(TabKalvo, "PanelKalvo");
    pn_prod = NovoPainel(PanelKalvo, "pn_prod");
    EdtProdutoP = NovoCampo(pn_prod, "EdtProdutoP");
    edtQtdP = NovoCampo(pn_prod, "edtQtdP", QStringLiteral("1"));
    edtPrecoP = NovoCampo(pn_prod, "edtPrecoP", QStringLiteral("0,00"));
    lblTotalP = NovoRotulo(pn_prod, "lblTotalP", QStringLiteral("0,00"));
    DBGridP = NovaGrade(PanelKalvo, "DBGridP");
    DBGridBuscaP = NovaGrade(PanelKalvo, "DBGridBuscaP");

    edtProdutoR = NovoCampo(tabRestaurante, "edtProdutoR");
    edtOBSR = NovoCampo(tabRestaurante, "edtOBSR");
    edtQtdR = NovoCampo(tabRestaurante, "edtQtdR", QStringLiteral("1"));
    edtPrecoR = NovoCampo(tabRestaurante, "edtPrecoR", QStringLiteral("0,00"));
    lblTotalR = NovoRotulo(tabRestaurante, "lblTotalR", QStringLiteral("0,00"));
    DBGridR = NovaGrade(tabRestaurante, "DBGridR");
    DBGridBuscaR = NovaGrade(tabRestaurante, "DBGridBuscaR");

    edtProdutoD = NovoCampo(tabDelivery, "edtProdutoD");
    edtObsD = NovoCampo(tabDelivery, "edtObsD");
    EdtQtdD = NovoCampo(tabDelivery, "EdtQtdD", QStringLiteral("1"));
    EdtPrecoD = NovoCampo(tabDelivery, "EdtPrecoD", QStringLiteral("0,00"));
    lblTotalD = NovoRotulo(tabDelivery, "lblTotalD", QStringLiteral("0,00"));
    edtFone = NovoCampo(tabDelivery, "edtFone");
    edtCliente = NovoRotulo(tabDelivery, "edtCliente");
    DBGridD = NovaGrade(tabDelivery, "DBGridD");
    DBGridBuscaD = NovaGrade(tabDelivery, "DBGridBuscaD");
    DBGridClie = NovaGrade(tabDelivery, "DBGridClie");

    // These labels start directly on the form and are later taken into the side cards and the
    // header.
    lb_subtt = NovoRotulo(this, "lb_subtt", QStringLiteral("0,00"));
    lb_dec = NovoRotulo(this, "lb_dec", QStringLiteral("0,00"));
    lb_adc = NovoRotulo(this, "lb_adc", QStringLiteral("0,00"));
    DBText1 = NovoRotulo(this, "DBText1", QStringLiteral("0,00"));
    lb_CodVenda = NovoRotulo(this, "lb_CodVenda");
    lb_cliente = NovoRotulo(this, "lb_cliente");
    lblTempoOcioso = NovoRotulo(this, "lblTempoOcioso");
    // The timer is not single-shot: once started it ticks every 300 ms until it is stopped. Digits
    // typed 200 ms apart give no tick until 300 ms after the last one.
    FTimerFone = new QTimer(this);
    FTimerFone->setObjectName(QStringLiteral("timerBuscaFone"));
    FTimerFone->setInterval(300);
    connect(FTimerFone, &QTimer::timeout, this, &TFrmKalvo::timerBuscaFoneTimer);
    // Each change starts the wait again: the search runs once the operator pauses.
    connect(edtFone, &QLineEdit::textChanged, this, [this] {
        FTimerFone->stop();
        FTimerFone->start();
    });

    // The three item grids share one dataset, and so do the three search grids below. Moving or
    // reloading it therefore shows on each page; without a dataset the grids stay unbound.
    if (FConfig.itens) {
        DBGridP->DefinirConjunto(FConfig.itens);
        DBGridR->DefinirConjunto(FConfig.itens);
        DBGridD->DefinirConjunto(FConfig.itens);
    }
    if (FConfig.pesquisa) {
        DBGridBuscaP->DefinirConjunto(FConfig.pesquisa);
        DBGridBuscaR->DefinirConjunto(FConfig.pesquisa);
        DBGridBuscaD->DefinirConjunto(FConfig.pesquisa);
    }
}

// Builds the look in an order the parts depend on: the hidden store first, the header before the
// base strip that puts labels in it, and the theme once the parts exist. Arranging and the first
// values come last, since they work on the finished controls.
void TFrmKalvo::VestirTela()
{
    LogPasso(QStringLiteral("Kalvo"), QStringLiteral("vestindo o caixa no padrao visual"));
    // Reports each stage by name to whoever opened the screen; with no callback it does nothing.
    const auto passo = [this](const char* nome) {
        if (FConfig.aoMontar)
            FConfig.aoMontar(QLatin1String(nome));
    };
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kPagina);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(Fonte(QStringLiteral("Segoe UI"), 12, false));

    // A hidden parent for controls that the logic still uses but the screen does not show. It must
    // exist before MontarRodape, which already puts a button in it through Guardar.
    FDeposito = NovoPainel(this, "pnlDeposito");
    FDeposito->setGeometry(0, 0, 300, 800);
    FDeposito->hide();

    passo("cabecalho");
    MontarCabecalho();
    passo("rodape");
    MontarRodape();
    MontarFaixaBase();
    passo("lateral");
    MontarLateral();
    passo("centro");
    MontarCentro();
    MontarAbaMesas();
    MontarAbaDelivery();
    passo("abas");
    MontarAbasDeModo();
    passo("grades");
    VestirGrades();

    AplicarTema(this);
    // The filters go on after the build, so the form does not receive events from half-built bars.
    FCabecalho->installEventFilter(this);
    FBarraItem->installEventFilter(this);
    AncorarGradesDeBusca();
    ArrumarCabecalho();
    ArrumarBarraDoItem();
    FRodape->Arrumar();
    // The first state is set through the same methods that change it later, so the opening screen
    // needs no separate code for it. Number 0 stands for no sale yet.
    AjustarCaixaRapido(FConfig.caixaRapido);
    MostrarNumeroDaVenda(0);
    ArrumarCartaoTotais();
    AtualizarBarraDoItem();
}

// Takes a control off the screen without deleting it: pointers to it and connections remain valid,
// and it can still be found by name from the form. A null control is ignored.
void TFrmKalvo::Guardar(QWidget* controle)
{
    if (!controle)
        return;
    controle->hide();
    // Under a hidden parent the control stays invisible even if later code calls show() on it.
    controle->setParent(FDeposito);
    // Drops the old docking so that the control takes no part in the alignment of its new parent.
    DefinirAlinhamento(controle, alNone);
}

// With a positive width the label gets a fixed box 8 px higher than the font, so height 19 gives
// 27, and longer text ends in an ellipsis. With width 0 it is sized to its text, for labels that
// are docked or resized afterwards. Callers give only the horizontal alignment, as the vertical
// centring is added here.
QLabel* TFrmKalvo::CriarRotulo(QWidget* pai, int left, int top, int width, const QString& texto, int altura,
                               const QColor& cor, bool negrito, Qt::Alignment alinhamento)
{
    auto* l = new TRotuloComReticencias(texto, pai);
    l->setFont(Fonte(QStringLiteral("Segoe UI"), altura, negrito));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
    l->setAlignment(alinhamento | Qt::AlignVCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    if (width > 0)
        l->setGeometry(left, top, width, altura + 8);
    else {
        l->move(left, top);
        l->adjustSize();
    }
    return l;
}

void TFrmKalvo::MontarCabecalho()
{
    // Docked to FRaiz, not to the form, so it shares the area with the client panel, the footer
    // and the base strip.
    FCabecalho = new TPainelBS(FRaiz);
    FCabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    FCabecalho->setFixedHeight(62);
    FCabecalho->SetCorFundo(kAzulCab);
    FCabecalho->SetCorBorda(AjustarLuz(kAzulCab, 25));
    FCabecalho->SetLinhaBase(true);
    Alinhar(FCabecalho, alTop);

    // Created empty and filled only when the glyph font is present; without it the label stays
    // blank instead of showing a missing-character box.
    FGlifoCaixa = CriarRotulo(FCabecalho, 16, 14, 34, {}, 26, Qt::white, false, Qt::AlignLeft);
    FGlifoCaixa->setObjectName(QStringLiteral("rotGlifoCaixa"));
    if (TemFonteGlifos()) {
        FGlifoCaixa->setFont(Fonte(QStringLiteral("Segoe MDL2 Assets"), 26, false));
        FGlifoCaixa->setText(QString(QChar(0xE719)));
    }
    FCabTitulo = CriarRotulo(FCabecalho, 56, 10, 400, QStringLiteral("Caixa"), 19, Qt::white, true, Qt::AlignLeft);
    FCabTitulo->setObjectName(QStringLiteral("rotTituloCaixa"));
    FCabSub = CriarRotulo(FCabecalho, 56, 35, 600, {}, 12, Luz(), false, Qt::AlignLeft);
    FCabSub->setObjectName(QStringLiteral("rotSubtituloCaixa"));

    lbl_StatusCaixa = new TPainelBS(FCabecalho);
    lbl_StatusCaixa->setObjectName(QStringLiteral("lbl_StatusCaixa"));
    lbl_StatusCaixa->setGeometry(0, 15, 240, 32);
    lbl_StatusCaixa->SetCorFundo(kAzulCab);
    // The pill's text is drawn by PintarStatusCaixa and is no property of the widget, so the
    // accessible name is what carries it to assistive tools.
    lbl_StatusCaixa->setAccessibleName(QStringLiteral("CAIXA FECHADO"));
    connect(lbl_StatusCaixa, &TPainelBS::OnPintar, this, &TFrmKalvo::PintarStatusCaixa);

    FPilulaServidor = new TPainelBS(FCabecalho);
    FPilulaServidor->setObjectName(QStringLiteral("pnlServidor"));
    // Hidden at first: the pill takes no space until something shows it.
    FPilulaServidor->setGeometry(120, 12, 180, 22);
    FPilulaServidor->SetCorFundo(kAzulCab);
    FPilulaServidor->hide();
    connect(FPilulaServidor, &TPainelBS::OnPintar, this, &TFrmKalvo::PintarPilulaServidor);
    FPilulaServidor->installEventFilter(this);

    // The clock and the date get only a size here. Both start at 0,0 and would overlap there, so
    // they depend on a later arranging step.
    FRelogio = CriarRotulo(FCabecalho, 0, 0, 130, {}, 24, Qt::white, true, Qt::AlignRight);
    FRelogio->setObjectName(QStringLiteral("rotRelogio"));
    lb_dth = CriarRotulo(FCabecalho, 0, 0, 220, {}, 11, Luz(), false, Qt::AlignRight);
    lb_dth->setObjectName(QStringLiteral("lb_dth"));

    // Gives the header's buttons the same set-up. Each has a plain-text alternative beside its
    // glyph, "_" or "X", for a machine without the glyph font.
    const auto icone = [this](const char* nome, char16_t glifo, const char* alt, const char* dica) {
        auto* b = new TBotaoIcone(FCabecalho);
        b->setObjectName(QLatin1String(nome));
        b->SetCorFundo(kAzulCab);
        b->SetGlifo(QString(QChar(glifo)));
        b->SetGlifoAlt(QLatin1String(alt));
        b->SetHint(QString::fromUtf8(dica));
        b->SetShowHint(true);
        return b;
    };
    auto* minimizar = icone("btnMinimizar", 0xE921, "_", "Minimizar o caixa");
    connect(minimizar, &TControleBS::OnClick, this, &QWidget::showMinimized);
    auto* fechar = icone("btnFechar", 0xE711, "X", "Sair do caixa (ESC)");
    // Goes through QWidget::close, so leaving by this button raises the same close event as
    // leaving by the window system.
    connect(fechar, &TControleBS::OnClick, this, &QWidget::close);
    FBtMin = minimizar;
    FBtFec = fechar;
}

void TFrmKalvo::MontarRodape()
{
    FRodape = CriarRodapeKalvo(FRaiz);
    // A start position far below the window, yet above the 20000 that MontarFaixaBase gives the
    // base strip, so by position the footer ranks before the strip.
    FRodape->move(0, 10000);
    FRodape->setObjectName(QStringLiteral("pnlRodape"));
    // One row per button. `campo` is the address of the form's own pointer, so the loop both
    // creates the button and stores it where the other methods look for it.
    struct Botao {
        TBotaoKalvo** campo;
        const char *nome, *tecla, *legenda, *dica;
        int grupo;
        TFuncaoBotao funcao;
    };
    // Groups below 100 line up from the left, 100 from the right: F7 ends up rightmost.
    const Botao botoes[] = {
        {&FBtOpcoes, "btnOpcoes", "F1", "Opções", "Todas as teclas do caixa", 1, fnNeutro},
        {&btnCaixa, "btnCaixa", "F2", "Abrir caixa", "Abre ou fecha o caixa desta estação", 1, fnNovo},
        {&btnVendedor, "btnVendedor", "F3", "Vendedor", "Escolhe o vendedor desta venda", 1, fnNeutro},
        {&btnAvancada, "btnAvancada", "F4", "Buscar", "Busca avançada de produto", 2, fnConsultar},
        {&btnImportar, "btnImportar", "F5", "Importar", "Importa um orçamento, pedido ou venda em espera", 2,
         fnProcessar},
        {&btnDesconto, "btnDesconto", "Ctrl+D", "Desconto", "Desconto no item selecionado", 2, fnEditar},
        {&btnResumo, "btnResumo", "F8", "Resumo", "Resumo do caixa: vendas, recebimentos e saldo", 3, fnNeutro},
        {&btnSangria, "btnSangria", "F9", "Sangria", "Retirada de dinheiro do caixa", 3, fnNeutro},
        {&BtnSuprimento, "BtnSuprimento", "F10", "Suprimento", "Entrada de dinheiro no caixa (troco)", 3, fnNeutro},
        {&btnEspera, "btnEspera", "F12", "Espera", "Coloca a venda em espera para atender outro cliente", 100,
         fnNeutro},
        {&btnCancVenda, "btnCancVenda", "F6", "Cancelar venda", "Cancela a venda em andamento", 100, fnExcluir},
        {&btnFinaliza, "btnFinaliza", "F7", "Finalizar", "Fecha a venda: formas de pagamento e NFC-e", 100, fnGravar},
        {&btnRemoveProduto, "btnRemoveProduto", "F11", "Remover", "Remove itens da venda", 3, fnNeutro},
    };
    // Captions and hints go through fromUtf8 because of their accents; object names are plain
    // Latin text. Each pointer is written before it is used, so the code after the loop can rely
    // on all of them.
    for (const Botao& b : botoes) {
        *b.campo = CriarBotaoKalvo(FRodape, QString::fromUtf8(b.tecla), QString::fromUtf8(b.legenda),
                                   QString::fromUtf8(b.dica), b.funcao, b.grupo, {});
        (*b.campo)->setObjectName(QLatin1String(b.nome));
    }
    // F11 works from the keyboard and the options menu only.
    Guardar(btnRemoveProduto);
    // The fixed width is the minimum plus 8: 125 gives 133 and 126 gives 134. These three buttons
    // therefore do not change width with their captions.
    const std::pair<TBotaoKalvo*, int> minimas[] = {{btnEspera, 125}, {btnFinaliza, 125}, {btnCancVenda, 126}};
    for (const auto& [botao, minima] : minimas) {
        botao->SetLarguraMinima(minima);
        botao->setFixedWidth(minima + 8);
    }
    // Replaces the neutral function given in the table: the hold button is filled with its own
    // colour.
    btnEspera->SetFuncao(fnProcessar);
    btnEspera->SetTom(tmCheio);
    btnEspera->SetCorCheia(CorHex(0x6F60EA));
    // The hold, cancel and finish buttons are left out on purpose of this list, so they keep their
    // colours and stand out from the neutral ones.
    for (TBotaoBS* b : std::initializer_list<TBotaoBS*>{FBtOpcoes, btnCaixa, btnVendedor, btnAvancada, btnImportar,
                                                       btnDesconto, btnResumo, btnSangria, BtnSuprimento})
        NeutralizarBotao(b);
}

// Gives a button the neutral filled look. The fill colour belongs to TBotaoKalvo, so any other
// button gets only the style and the tone, and null is ignored.
void TFrmKalvo::NeutralizarBotao(TBotaoBS* botao)
{
    if (!botao)
        return;
    botao->SetEstilo(ebNeutro);
    botao->SetTom(tmCheio);
    if (auto* k = qobject_cast<TBotaoKalvo*>(botao))
        k->SetCorCheia(kLinha);
    botao->update();
}

void TFrmKalvo::MontarFaixaBase()
{
    FFaixaBase = new TPainelBS(FRaiz);
    // Ranks after the footer's 10000, which keeps the strip as the last one at the bottom.
    FFaixaBase->move(0, 20000);
    FFaixaBase->setObjectName(QStringLiteral("pnlFaixaBase"));
    FFaixaBase->setFixedHeight(6);
    FFaixaBase->SetCorFundo(kAzulCab);
    Alinhar(FFaixaBase, alBottom);

    // The keyboard notice and the idle time are set up here but live in the header, so
    // MontarCabecalho must have run before.
    FAvisoTeclado = CriarRotulo(FCabecalho, 0, 0, 240, {}, 12, kAmbar, true, Qt::AlignRight);
    FAvisoTeclado->setObjectName(QStringLiteral("rotAvisoTeclado"));
    FAvisoTeclado->hide();
    lblTempoOcioso->setParent(FCabecalho);
    lblTempoOcioso->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTempoOcioso->setFont(Fonte(QStringLiteral("Segoe UI"), 12, false));
    QPalette p = lblTempoOcioso->palette();
    p.setColor(QPalette::WindowText, Luz());
    lblTempoOcioso->setPalette(p);
    // Needed because setParent hides a widget; without it the label would stay invisible in its
    // new place.
    lblTempoOcioso->show();
    // Runs last, when the label it updates exists, and gives the notice its first state.
    AtualizarAvisoTeclado();
}

// Needs FLateral to exist. The width of 392 is the column's 416 less 12 px on each side, and
// `topo` is the start position from which the docking begins. Callers then dock the card again
// with its own margins.
TPainelBS* TFrmKalvo::CriarCartaoLateral(const QString& nome, int topo, int altura, int alinhamento)
{
    auto* c = new TPainelBS(FLateral);
    c->setObjectName(nome);
    c->setGeometry(0, topo, 392, altura);
    c->ComoCartao(kPagina);
    DefinirAlinhamento(c, TAlinhamento(alinhamento));
    return c;
}

// Moves an existing value label into the totals card, keeping the object the logic writes to. The
// box ends at 170 + 208 = 378, which leaves 14 px to the card's right edge, the same as the
// captions have on the left.
void TFrmKalvo::PorValorNoCartaoTotais(QLabel* valor, int topo)
{
    valor->setParent(FCartaoTotais);
    valor->setGeometry(170, topo, 208, 24);
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valor->setFont(Fonte(QStringLiteral("Segoe UI Semibold"), 16, false));
    QPalette p = valor->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    valor->setPalette(p);
    valor->setAttribute(Qt::WA_TranslucentBackground);
    // setParent hid the label, so it has to be shown again.
    valor->show();
}

void TFrmKalvo::MontarLateral()
{
    FLateral = NovoPainel(FCliente, "pnlLateral");
    // Fixed, because the positions inside the cards are written for cards 392 px wide. Another
    // width would need those numbers changed as well.
    FLateral->setFixedWidth(416);
    FLateral->setAutoFillBackground(true);
    QPalette pal = FLateral->palette();
    pal.setColor(QPalette::Window, kPagina);
    FLateral->setPalette(pal);
    // The cards keep the column's 12 px inner space as their own margins.
    Alinhar(FLateral, alRight);

    FCartaoVenda = CriarCartaoLateral(QStringLiteral("pnlCartaoVenda"), 0, 96, alTop);
    Alinhar(FCartaoVenda, alTop, {12, 12, 12, 0});
    connect(FCartaoVenda, &TPainelBS::OnPintar, this, [this](QPainter* p) {
        // A QRect made of two points includes both, hence the -1 on each end. On a card 392 wide
        // it covers x 10 to 381 and y 1 to 4: a stripe 4 px high with 10 px free on each side.
        p->fillRect(QRect(QPoint(10, 1), QPoint(FCartaoVenda->width() - 10 - 1, 5 - 1)), kAzul);
    });
    lb_CodVenda->setParent(FCartaoVenda);
    lb_CodVenda->setGeometry(14, 12, 364, 27);
    lb_CodVenda->setFont(Fonte(QStringLiteral("Segoe UI"), 19, true));
    lb_CodVenda->show();
    CriarRotulo(FCartaoVenda, 14, 46, 100, QStringLiteral("Cliente"), 11, kCinza, false, Qt::AlignLeft)
        ->setObjectName(QStringLiteral("rotCliente"));
    // Ends at 196 + 182 = 378, the right edge that the other contents of the cards also keep.
    FVendedor = CriarRotulo(FCartaoVenda, 196, 15, 182, {}, 13, kCinza, false, Qt::AlignRight);
    FVendedor->setObjectName(QStringLiteral("rotVendedor"));
    lb_cliente->setParent(FCartaoVenda);
    lb_cliente->setGeometry(14, 62, 296, 23);
    lb_cliente->setText(QStringLiteral("Consumidor Final"));
    lb_cliente->setFont(Fonte(QStringLiteral("Segoe UI"), 15, true));
    lb_cliente->show();
    btnConsCliFor = CriarBotaoDeItem(FCartaoVenda, QStringLiteral("btnConsCliFor"), QString(QChar(0xE77B)),
                                     QStringLiteral("@"), kAzul,
                                     QStringLiteral("Identificar o cliente desta venda (Ctrl+C)"));
    // Placed from its right edge: a 40 px button starts at 338, and the customer's name, which
    // ends at 310, does not run under it.
    btnConsCliFor->move(378 - btnConsCliFor->width(), 48);

    FCartaoTotais = CriarCartaoLateral(QStringLiteral("pnlCartaoTotais"), 5000, 196, alBottom);
    Alinhar(FCartaoTotais, alBottom, {12, 0, 12, 12});
    FCartaoTotais->SetCorFundo(kVerde);
    FCartaoTotais->SetCorBorda(AjustarLuz(kVerde, 15));
    // The height of the dividing line is kept as a property on the card, so it can be moved
    // without a new paint handler.
    FCartaoTotais->setProperty("separador", 88);
    connect(FCartaoTotais, &TPainelBS::OnPintar, this, [this](QPainter* p) {
        // Read at each painting. A positive value counts from the top and a negative one from the
        // bottom, so -40 on a card 196 high draws at 156. Zero means no line.
        int y = FCartaoTotais->property("separador").toInt();
        if (y < 0)
            y += FCartaoTotais->height();
        if (y == 0)
            return;
        // The card can change its background, so the line follows the current one: a darker green
        // on green, the common line colour on anything else.
        p->setPen(FCartaoTotais->CorFundo() == kVerde ? AjustarLuz(kVerde, -35) : kLinha);
        p->drawLine(14, y, FCartaoTotais->width() - 14, y);
    });
    const QColor palido = AjustarLuz(kVerde, -78);
    FRotSubtotal = CriarRotulo(FCartaoTotais, 14, 8, 150, QStringLiteral("Subtotal"), 14, palido, false, Qt::AlignLeft);
    FRotSubtotal->setObjectName(QStringLiteral("rotSubtotal"));
    FRotDesconto = CriarRotulo(FCartaoTotais, 14, 34, 150, QStringLiteral("Desconto"), 14, palido, false, Qt::AlignLeft);
    FRotDesconto->setObjectName(QStringLiteral("rotDesconto"));
    FRotAcrescimo =
        CriarRotulo(FCartaoTotais, 14, 60, 150, QStringLiteral("Acréscimo"), 14, palido, false, Qt::AlignLeft);
    FRotAcrescimo->setObjectName(QStringLiteral("rotAcrescimo"));
    // The values use the same tops as their captions, 8, 34 and 60. Steps of 26 leave 2 px between
    // boxes 24 high.
    PorValorNoCartaoTotais(lb_subtt, 8);
    PorValorNoCartaoTotais(lb_dec, 34);
    PorValorNoCartaoTotais(lb_adc, 60);
    FRotTotalAPagar =
        CriarRotulo(FCartaoTotais, 14, 92, 200, QStringLiteral("TOTAL A PAGAR"), 11, palido, true, Qt::AlignLeft);
    FRotTotalAPagar->setObjectName(QStringLiteral("rotTotalAPagar"));
    FItensVenda = CriarRotulo(FCartaoTotais, 178, 92, 200, {}, 11, palido, true, Qt::AlignRight);
    FItensVenda->setObjectName(QStringLiteral("rotItensVenda"));
    FRotuloRS = CriarRotulo(FCartaoTotais, 14, 132, 44, QStringLiteral("R$"), 22, Qt::white, true, Qt::AlignLeft);
    FRotuloRS->setObjectName(QStringLiteral("rotRS"));
    // The total's box spans x 56 to 378 and y 110 to 184. It starts 2 px before the "R$" label's
    // box ends, but its text is aligned right, away from it.
    DBText1->setParent(FCartaoTotais);
    DBText1->setGeometry(56, 110, 322, 74);
    DBText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont total = Fonte(QStringLiteral("Segoe UI Semibold"), 54, true);
    DBText1->setFont(total);
    QPalette pt = DBText1->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    DBText1->setPalette(pt);
    DBText1->setAttribute(Qt::WA_TranslucentBackground);
    DBText1->show();

    // Docked as client, so it takes the height left between the sale card at the top and the
    // totals at the bottom, whatever the window's size.
    FCartaoFoto = CriarCartaoLateral(QStringLiteral("pnlCartaoFoto"), 100, 200, alClient);
    Alinhar(FCartaoFoto, alClient, {12, 12, 12, 12});
    auto* foto = NovoRotulo(FCartaoFoto, "Image2");
    foto->setAlignment(Qt::AlignCenter);
    // The picture keeps its own size and is centred; whoever sets it must scale it to the card
    // first.
    foto->setScaledContents(false);
    Alinhar(foto, alClient, {10, 10, 10, 10});
}

// Makes one captioned cell of an entry line, with the caption at the top and the rest free for the
// caller's field or display. The gap of 12 px goes on the side facing the stretching cell: left
// for a right-docked cell, right for a left-docked one. With `largura` 0 the width is not fixed,
// as the stretching cell needs.
TPainelBS* TFrmKalvo::CriarCelula(QWidget* pai, const QString& nome, const QString& legenda, int ordem, int largura,
                                  int alinhamento)
{
    auto* c = new TPainelBS(pai);
    c->setObjectName(nome);
    c->SetCorFundo(Qt::white);
    // The rank is given twice: as a position, where cell 3 starts at x = 3000, and as a property.
    // The property remains after docking has changed the position.
    c->move(ordem * 1000, 0);
    c->setProperty(kPropOrdem, ordem);
    if (alinhamento == alRight)
        DefinirMargens(c, {12, 0, 0, 0});
    else if (alinhamento == alLeft)
        DefinirMargens(c, {0, 0, 12, 0});
    if (largura > 0)
        c->setFixedWidth(largura);
    DefinirAlinhamento(c, TAlinhamento(alinhamento));
    auto* rot = CriarRotulo(c, 0, 0, 0, legenda, 12, kCinza, true, Qt::AlignLeft);
    // The name is built from the cell's, so pnlCelProduto has the caption rotpnlCelProduto;
    // MontarLinhaDeEntrada finds it by that text.
    rot->setObjectName(QStringLiteral("rot") + nome);
    rot->setFixedHeight(20);
    // Set again because CriarRotulo centres vertically, and here the caption must rest at the
    // bottom, close to its field.
    rot->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    Alinhar(rot, alTop, {0, 0, 0, 8});
    return c;
}

// Puts an existing field inside a themed box that fills the cell. The field's own docking and
// frame are removed first, since the box now places and frames it. Its height is the font's plus
// 10, so 28 gives 38.
void TFrmKalvo::HospedarCampo(QWidget* celula, QLineEdit* campo, int altura)
{
    auto* caixa = new TCaixaCampo(celula);
    caixa->setObjectName(QStringLiteral("caixa") + campo->objectName());
    DefinirAlinhamento(campo, alNone);
    campo->setFrame(false);
    campo->setFont(Fonte(QStringLiteral("Segoe UI"), altura, false));
    campo->setFixedHeight(altura + 10);
    caixa->Hospedar(campo);
    campo->show();
    Alinhar(caixa, alClient);
}

// Wraps an existing total label in a green display with "R$" before it. The suffix makes the names
// distinct, such as pnlVisorTotalItem, so several displays can share a form.
TPainelBS* TFrmKalvo::CriarVisorDeTotal(QWidget* celula, QLabel* valor, int altura, const QString& sufixo)
{
    auto* v = new TPainelBS(celula);
    v->setObjectName(QStringLiteral("pnlVisor") + sufixo);
    v->ComoCartao(Qt::white);
    v->SetRaio(5);
    // These colours must follow ComoCartao, which gives the panel its card look and would
    // otherwise have the last word.
    v->SetCorFundo(CorHex(0xD1E7DD));
    v->SetCorBorda(AjustarLuz(kVerde, -45));
    Alinhar(v, alClient, {0, 4, 0, 4});
    auto* rs = CriarRotulo(v, 0, 0, 26, QStringLiteral("R$"), 14, AjustarLuz(kVerde, 40), true, Qt::AlignLeft);
    rs->setObjectName(QStringLiteral("rotRS") + sufixo);
    Alinhar(rs, alLeft, {10, 0, 0, 0});
    valor->setParent(v);
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valor->setFont(Fonte(QStringLiteral("Segoe UI Semibold"), altura, false));
    QPalette p = valor->palette();
    p.setColor(QPalette::WindowText, AjustarLuz(kVerde, 25));
    valor->setPalette(p);
    valor->setAttribute(Qt::WA_TranslucentBackground);
    valor->show();
    // The value takes the space that "R$" leaves, so the amount may grow to the left without
    // moving the sign.
    Alinhar(valor, alClient, {0, 0, 10, 0});
    return v;
}

void TFrmKalvo::MontarCentro()
{
    Alinhar(PageControl2, alClient, {12, 12, 0, 12});
    // The pages were created with other titles; the indexes follow the addTab order in
    // CriarControlesDeProjeto.
    PageControl2->setTabText(1, QStringLiteral("Mesas"));
    PageControl2->setTabText(2, QStringLiteral("Delivery"));
    FCartaoCentro = new TPainelBS(TabKalvo);
    FCartaoCentro->setObjectName(QStringLiteral("pnlCartaoCaixa"));
    FCartaoCentro->ComoCartao(kPagina);
    Alinhar(FCartaoCentro, alClient);
    // The design panel moves into the card with a 6 px margin, so the card's border stays visible
    // around it.
    PanelKalvo->setParent(FCartaoCentro);
    PanelKalvo->setAutoFillBackground(true);
    QPalette p = PanelKalvo->palette();
    p.setColor(QPalette::Window, Qt::white);
    PanelKalvo->setPalette(p);
    Alinhar(PanelKalvo, alClient, {6, 6, 6, 6});
    // The entry line docks at the top and the item bar at the bottom; the grid is docked last and
    // fills what lies between.
    MontarLinhaDeEntrada();
    MontarBarraDoItem();
    Alinhar(DBGridP, alClient, {3, 3, 3, 0});
    // The search grid is not docked: it starts hidden and lies over the page when it is needed, so
    // the item grid keeps its size.
    DBGridBuscaP->hide();
}

void TFrmKalvo::MontarLinhaDeEntrada()
{
    pn_prod->setFixedHeight(116);
    pn_prod->setContentsMargins(8, 10, 8, 10);
    pn_prod->setAutoFillBackground(true);
    QPalette p = pn_prod->palette();
    p.setColor(QPalette::Window, Qt::white);
    pn_prod->setPalette(p);
    Alinhar(pn_prod, alTop, {3, 3, 3, 0});

    // The ranks give the reading order from the left: product 0, quantity 1, price 2, item total
    // 3, candidate 4. Only the product cell has no fixed width, so it takes what the others leave.
    // The calls are not in that order, which OrdenarCelulas settles at the end.
    FCampoTotalItem = CriarCelula(pn_prod, QStringLiteral("pnlCelTotalItem"), QStringLiteral("Total do item"), 3, 176, alRight);
    FCampoPreco = CriarCelula(pn_prod, QStringLiteral("pnlCelPreco"), QStringLiteral("Preço unitário"), 2, 148, alRight);
    FCampoQtd = CriarCelula(pn_prod, QStringLiteral("pnlCelQtd"), QStringLiteral("Quantidade"), 1, 116, alRight);
    FCampoProduto = CriarCelula(pn_prod, QStringLiteral("pnlCelProduto"),
                                QStringLiteral("Produto  ·  código, código de barras ou descrição"), 0, 0, alClient);
    // Kept so that the caption can be changed later; it depends on the name that CriarCelula
    // composes.
    FRotProduto = FCampoProduto->findChild<QLabel*>(QStringLiteral("rotpnlCelProduto"));
    FCampoCandidato = CriarCelula(pn_prod, QStringLiteral("pnlCelCandidato"), QStringLiteral("Antes de entrar"), 4, 300, alRight);

    // This display is built by hand because it holds two labels, the information at the left and
    // the price filling the rest. Both start empty.
    auto* visor = new TPainelBS(FCampoCandidato);
    visor->setObjectName(QStringLiteral("pnlVisorCandidato"));
    visor->ComoCartao(Qt::white);
    visor->SetRaio(5);
    visor->SetCorFundo(kPagina);
    visor->SetCorBorda(kLinha);
    Alinhar(visor, alClient, {0, 4, 0, 4});
    auto* info = CriarRotulo(visor, 0, 0, 116, {}, 12, kCinza, false, Qt::AlignLeft);
    info->setObjectName(QStringLiteral("rotCandidatoInfo"));
    Alinhar(info, alLeft, {12, 0, 0, 0});
    auto* preco = CriarRotulo(visor, 0, 0, 100, {}, 24, kEscuro, true, Qt::AlignRight);
    preco->setObjectName(QStringLiteral("rotCandidatoPreco"));
    Alinhar(preco, alClient, {0, 0, 12, 0});

    HospedarCampo(FCampoProduto, EdtProdutoP, 28);
    HospedarCampo(FCampoQtd, edtQtdP, 26);
    HospedarCampo(FCampoPreco, edtPrecoP, 26);
    CriarVisorDeTotal(FCampoTotalItem, lblTotalP, 28, QStringLiteral("TotalItem"));
    // Must come after the last cell has been created, as it arranges the children that the panel
    // has by then.
    OrdenarCelulas(pn_prod);
}

// A square 40 px button showing a glyph, or the alternative text when the glyph font is missing.
// It takes its background from the parent at this moment, so the parent's colour must be set
// before the call and a later change does not follow. A parent that is no TPainelBS counts as
// white.
TBotaoKalvo* TFrmKalvo::CriarBotaoDeItem(QWidget* pai, const QString& nome, const QString& glifo,
                                         const QString& alternativo, const QColor& cor, const QString& dica)
{
    auto* b = new TBotaoKalvo(pai);
    b->setObjectName(nome);
    b->SetTecla({});
    b->SetTom(tmContorno);
    b->SetCorCheia(cor);
    auto* painel = qobject_cast<TPainelBS*>(pai);
    b->SetCorFundo(painel ? painel->CorFundo() : QColor(Qt::white));
    b->SetHint(dica);
    b->SetShowHint(true);
    if (TemFonteGlifos()) {
        b->setFont(Fonte(QStringLiteral("Segoe MDL2 Assets"), 15, false));
        b->SetCaption(glifo);
    } else {
        b->setFont(Fonte(QStringLiteral("Segoe UI"), 14, false));
        b->SetCaption(alternativo);
    }
    b->SetLarguraMinima(32);
    b->setFixedSize(40, 40);
    // Tab passes over these buttons and stays with the entry fields; they remain for the mouse.
    b->SetTabStop(false);
    return b;
}

void TFrmKalvo::MontarBarraDoItem()
{
    FBarraItem = new TPainelBS(PanelKalvo);
    FBarraItem->setObjectName(QStringLiteral("pnlBarraItem"));
    FBarraItem->setFixedHeight(64);
    FBarraItem->ComoCartao(Qt::white);
    // Set before the buttons below are created, because each copies the bar's colour as its own
    // background.
    FBarraItem->SetCorFundo(CorHex(0xFFF8E1));
    FBarraItem->SetCorBorda(AjustarLuz(kAmbar, -55));
    Alinhar(FBarraItem, alBottom, {3, 8, 3, 3});
    FItemNumero = CriarRotulo(FBarraItem, 16, 8, 160, QStringLiteral("ITEM"), 12, kCinza, true, Qt::AlignLeft);
    FItemNumero->setObjectName(QStringLiteral("rotItemNumero"));
    // The text for an empty sale; VestirTela ends by updating the bar, which then shows the real
    // state.
    FItemDescricao = CriarRotulo(FBarraItem, 16, 26, 600, QStringLiteral("Nenhum item na venda"), 20, kEscuro, true,
                                 Qt::AlignLeft);
    FItemDescricao->setObjectName(QStringLiteral("rotItemDescricao"));
    FItemConta = CriarRotulo(FBarraItem, 0, 10, 300, {}, 13, kCinza, false, Qt::AlignRight);
    FItemConta->setObjectName(QStringLiteral("rotItemConta"));
    FItemTotal = CriarRotulo(FBarraItem, 0, 26, 300, {}, 24, AjustarLuz(kVerde, 10), true, Qt::AlignRight);
    FItemTotal->setObjectName(QStringLiteral("rotItemTotal"));
    FBtMaisItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnMaisItem"), QString(QChar(0xE710)), QStringLiteral("+"),
                                   kVerde, QStringLiteral("Mais uma unidade deste item (segure para somar)"));
    // Only plus and minus repeat while held. The delete and discount buttons below act once per
    // press, so a long press cannot run on to the next item.
    FBtMaisItem->SetRepetir(true);
    FBtMenosItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnMenosItem"), QString(QChar(0xE738)),
                                    QStringLiteral("-"), kCinza,
                                    QStringLiteral("Menos uma unidade deste item (segure para tirar)"));
    FBtMenosItem->SetRepetir(true);
    FBtExcluirItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnExcluirItem"), QString(QChar(0xE74D)),
                                      QStringLiteral("X"), kVermelho, QStringLiteral("Excluir este item da venda (DEL)"));
    FBtDescontoItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnDescontoItem"), QString(QChar(0xE8EC)),
                                       QStringLiteral("%"), CorHex(0x9553DB), QStringLiteral("Desconto neste item (Ctrl+D)"));
    // Panel10 has no place in this look: it goes straight to the hidden store, where it can still
    // be found by name.
    Guardar(NovoPainel(PanelKalvo, "Panel10"));
}

} // namespace kalvo
