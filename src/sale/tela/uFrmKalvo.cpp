#include "sale/tela/uFrmKalvo.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "data/watchdog/uSentinelaConexao.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Consulta.h"
#include "platform/db/ModeloDados.h"
#include "platform/os/FonteDeOcio.h"
#include "sale/tela/uColunasDaVenda.h"
#include "sale/tela/uFormaDaVenda.h"
#include "sale/tela/uOciosoDaVenda.h"
#include "sale/tela/uOpcoesDaVenda.h"
#include "sale/uBalancaKalvo.h"
#include "sale/uPrecoVenda.h"
#include "sale/tela/uGradeDeCartoes.h"
#include "sale/tela/uMostradoresDaVenda.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uServidorNaTela.h"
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
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uNoHandler.h"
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

namespace {

const QColor kPagina = CorHex(0xF4F6F9);
const QColor kAzulCab = CorHex(0x2C5AA0);
const QColor kEscuro = CorHex(0x212529);
const QColor kCinza = CorHex(0x6C757D);
const QColor kLinha = CorHex(0xDEE5E6);
const QColor kVerde = CorHex(0x198754);
const QColor kAzul = CorHex(0x0D6EFD);
const QColor kVermelho = CorHex(0xDC3545);
const QColor kAmbar = CorHex(0xB98900);

QColor Luz() { return AjustarLuz(kAzulCab, -72); }

// The order of a cell within its entry line (its design left is order x 1000).
const char* const kPropOrdem = "kalvoOrdemCelula";

// Docking puts the right-aligned control with the larger right edge nearer the edge, judged by
// where each sits now: a cell created or shown after the others lands outermost whatever its
// order. Each cell in turn is moved past all the docked ones, so the line reads by order from
// the left.
void OrdenarCelulas(QWidget* linha)
{
    std::vector<QWidget*> celulas;
    for (QObject* o : linha->children())
        if (o->isWidgetType() && o->property(kPropOrdem).isValid() && Alinhamento(static_cast<QWidget*>(o)) == alRight)
            celulas.push_back(static_cast<QWidget*>(o));
    std::stable_sort(celulas.begin(), celulas.end(), [](QWidget* a, QWidget* b) {
        return a->property(kPropOrdem).toInt() < b->property(kPropOrdem).toInt();
    });
    for (QWidget* c : celulas)
        c->move(linha->width() + 1000 * (1 + c->property(kPropOrdem).toInt()), c->y());
    AlinharControles(linha);
}

QFont Fonte(const QString& familia, int px, bool negrito)
{
    QFont f(familia);
    f.setPixelSize(px);
    f.setBold(negrito);
    return f;
}

void Alinhar(QWidget* w, TAlinhamento a, const QMargins& m = {})
{
    DefinirAlinhamento(w, a);
    DefinirMargens(w, m);
}

// A field of the dataset, or nullptr when it is closed, empty or lacks the field.
db::Campo* CampoAtual(db::ConjuntoDados* c, const char* nome)
{
    if (!c || !c->ativo() || c->vazio())
        return nullptr;
    return c->acharCampo(QLatin1String(nome));
}

QLineEdit* NovoCampo(QWidget* pai, const char* nome, const QString& texto = {})
{
    auto* e = new QLineEdit(texto, pai);
    e->setObjectName(QLatin1String(nome));
    return e;
}

QLabel* NovoRotulo(QWidget* pai, const char* nome, const QString& texto = {})
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    return l;
}

TGradeBS* NovaGrade(QWidget* pai, const char* nome)
{
    auto* g = new TGradeBS(pai);
    g->setObjectName(QLatin1String(nome));
    return g;
}

QWidget* NovoPainel(QWidget* pai, const char* nome)
{
    auto* p = new QWidget(pai);
    p->setObjectName(QLatin1String(nome));
    return p;
}

// A label of fixed width ends a text too long for it in an ellipsis instead of cutting it at
// whichever side its alignment leaves out.
class TRotuloComReticencias : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        p.drawText(r, int(alignment()) | Qt::TextSingleLine, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

void Pilula(QPainter& p, const QRect& r)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
}

} // namespace

// The scale's dialogs are the form's; its weight goes into the page in front.
struct TFrmKalvo::TTelaDaBalanca : TTelaBalanca {
    explicit TTelaDaBalanca(TFrmKalvo& f) : tela(f) {}
    void DefinirQuantidade(const QString& texto) override { tela.DefinirCampo(TCampoEntrada::Quantidade, texto); }
    void MostrarErro(const QString& titulo, const QString& texto) override { tela.MostrarErro(titulo, texto); }
    void MostrarAviso(const QString& titulo, const QString& texto) override { tela.MostrarAviso(titulo, texto); }
    TFrmKalvo& tela;
};

TFrmKalvo::TFrmKalvo(const TConfigTelaKalvo& config, QWidget* pai)
    : QMainWindow(pai), FConfig(config), FTelaDaBalanca(std::make_unique<TTelaDaBalanca>(*this)),
      FBalanca(std::make_unique<TBalancaKalvo>(*FTelaDaBalanca))
{
    setObjectName(QStringLiteral("FrmKalvo"));
    TMontandoTela montando(QStringLiteral("TFrmKalvo"));
    try {
        CriarControlesDeProjeto();
        VestirTela();
    } catch (const std::exception& e) {
        // Reported here, while the screen's name is still set.
        RegistrarExcecao(QStringLiteral("TFrmKalvo.FormCreate"), e);
        throw;
    }
    if (!FConfig.sentinela)
        FConfig.sentinela = &TSentinelaConexao::Instancia();
    FConfig.sentinela->Assinar(TAoMudarServidor::De<TFrmKalvo, &TFrmKalvo::AoMudarServidor>(this));
    FModo = FConfig.modo;
    CriarTimersDoShell();
    if (FConfig.atualizarAoAbrir && !(Dados && Dados->vTarvela))
        FConfig.atualizarAoAbrir();
}

TFrmKalvo::~TFrmKalvo()
{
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
    TabKalvo = NovoPainel(nullptr, "TabKalvo");
    tabRestaurante = NovoPainel(nullptr, "tabRestaurante");
    tabDelivery = NovoPainel(nullptr, "tabDelivery");
    PageControl2->addTab(TabKalvo, QStringLiteral("Caixa"));
    PageControl2->addTab(tabRestaurante, QStringLiteral("Restaurante"));
    PageControl2->addTab(tabDelivery, QStringLiteral("Entrega"));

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

    lb_subtt = NovoRotulo(this, "lb_subtt", QStringLiteral("0,00"));
    lb_dec = NovoRotulo(this, "lb_dec", QStringLiteral("0,00"));
    lb_adc = NovoRotulo(this, "lb_adc", QStringLiteral("0,00"));
    DBText1 = NovoRotulo(this, "DBText1", QStringLiteral("0,00"));
    lb_CodVenda = NovoRotulo(this, "lb_CodVenda");
    lb_cliente = NovoRotulo(this, "lb_cliente");
    lblTempoOcioso = NovoRotulo(this, "lblTempoOcioso");
    FTimerFone = new QTimer(this);
    FTimerFone->setObjectName(QStringLiteral("timerBuscaFone"));
    FTimerFone->setInterval(300);
    connect(FTimerFone, &QTimer::timeout, this, &TFrmKalvo::timerBuscaFoneTimer);
    // Each change starts the wait again: the search runs once the operator pauses.
    connect(edtFone, &QLineEdit::textChanged, this, [this] {
        FTimerFone->stop();
        FTimerFone->start();
    });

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

void TFrmKalvo::VestirTela()
{
    LogPasso(QStringLiteral("Kalvo"), QStringLiteral("vestindo o caixa no padrao visual"));
    const auto passo = [this](const char* nome) {
        if (FConfig.aoMontar)
            FConfig.aoMontar(QLatin1String(nome));
    };
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kPagina);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(Fonte(QStringLiteral("Segoe UI"), 12, false));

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
    FCabecalho->installEventFilter(this);
    FBarraItem->installEventFilter(this);
    AncorarGradesDeBusca();
    ArrumarCabecalho();
    ArrumarBarraDoItem();
    FRodape->Arrumar();
    AjustarCaixaRapido(FConfig.caixaRapido);
    MostrarNumeroDaVenda(0);
    ArrumarCartaoTotais();
    AtualizarBarraDoItem();
}

void TFrmKalvo::Guardar(QWidget* controle)
{
    if (!controle)
        return;
    controle->hide();
    controle->setParent(FDeposito);
    DefinirAlinhamento(controle, alNone);
}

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
    FCabecalho = new TPainelBS(FRaiz);
    FCabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
    FCabecalho->setFixedHeight(62);
    FCabecalho->SetCorFundo(kAzulCab);
    FCabecalho->SetCorBorda(AjustarLuz(kAzulCab, 25));
    FCabecalho->SetLinhaBase(true);
    Alinhar(FCabecalho, alTop);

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
    lbl_StatusCaixa->setAccessibleName(QStringLiteral("CAIXA FECHADO"));
    connect(lbl_StatusCaixa, &TPainelBS::OnPintar, this, &TFrmKalvo::PintarStatusCaixa);

    FPilulaServidor = new TPainelBS(FCabecalho);
    FPilulaServidor->setObjectName(QStringLiteral("pnlServidor"));
    FPilulaServidor->setGeometry(120, 12, 180, 22);
    FPilulaServidor->SetCorFundo(kAzulCab);
    FPilulaServidor->hide();
    connect(FPilulaServidor, &TPainelBS::OnPintar, this, &TFrmKalvo::PintarPilulaServidor);
    FPilulaServidor->installEventFilter(this);

    FRelogio = CriarRotulo(FCabecalho, 0, 0, 130, {}, 24, Qt::white, true, Qt::AlignRight);
    FRelogio->setObjectName(QStringLiteral("rotRelogio"));
    lb_dth = CriarRotulo(FCabecalho, 0, 0, 220, {}, 11, Luz(), false, Qt::AlignRight);
    lb_dth->setObjectName(QStringLiteral("lb_dth"));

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
    connect(fechar, &TControleBS::OnClick, this, &QWidget::close);
    FBtMin = minimizar;
    FBtFec = fechar;
}

void TFrmKalvo::MontarRodape()
{
    FRodape = CriarRodapeKalvo(FRaiz);
    FRodape->move(0, 10000);
    FRodape->setObjectName(QStringLiteral("pnlRodape"));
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
    for (const Botao& b : botoes) {
        *b.campo = CriarBotaoKalvo(FRodape, QString::fromUtf8(b.tecla), QString::fromUtf8(b.legenda),
                                   QString::fromUtf8(b.dica), b.funcao, b.grupo, {});
        (*b.campo)->setObjectName(QLatin1String(b.nome));
    }
    // F11 works from the keyboard and the options menu only.
    Guardar(btnRemoveProduto);
    const std::pair<TBotaoKalvo*, int> minimas[] = {{btnEspera, 125}, {btnFinaliza, 125}, {btnCancVenda, 126}};
    for (const auto& [botao, minima] : minimas) {
        botao->SetLarguraMinima(minima);
        botao->setFixedWidth(minima + 8);
    }
    btnEspera->SetFuncao(fnProcessar);
    btnEspera->SetTom(tmCheio);
    btnEspera->SetCorCheia(CorHex(0x6F60EA));
    for (TBotaoBS* b : std::initializer_list<TBotaoBS*>{FBtOpcoes, btnCaixa, btnVendedor, btnAvancada, btnImportar,
                                                       btnDesconto, btnResumo, btnSangria, BtnSuprimento})
        NeutralizarBotao(b);
}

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
    FFaixaBase->move(0, 20000);
    FFaixaBase->setObjectName(QStringLiteral("pnlFaixaBase"));
    FFaixaBase->setFixedHeight(6);
    FFaixaBase->SetCorFundo(kAzulCab);
    Alinhar(FFaixaBase, alBottom);

    FAvisoTeclado = CriarRotulo(FCabecalho, 0, 0, 240, {}, 12, kAmbar, true, Qt::AlignRight);
    FAvisoTeclado->setObjectName(QStringLiteral("rotAvisoTeclado"));
    FAvisoTeclado->hide();
    lblTempoOcioso->setParent(FCabecalho);
    lblTempoOcioso->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTempoOcioso->setFont(Fonte(QStringLiteral("Segoe UI"), 12, false));
    QPalette p = lblTempoOcioso->palette();
    p.setColor(QPalette::WindowText, Luz());
    lblTempoOcioso->setPalette(p);
    lblTempoOcioso->show();
    AtualizarAvisoTeclado();
}

TPainelBS* TFrmKalvo::CriarCartaoLateral(const QString& nome, int topo, int altura, int alinhamento)
{
    auto* c = new TPainelBS(FLateral);
    c->setObjectName(nome);
    c->setGeometry(0, topo, 392, altura);
    c->ComoCartao(kPagina);
    DefinirAlinhamento(c, TAlinhamento(alinhamento));
    return c;
}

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
    valor->show();
}

void TFrmKalvo::MontarLateral()
{
    FLateral = NovoPainel(FCliente, "pnlLateral");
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
        p->fillRect(QRect(QPoint(10, 1), QPoint(FCartaoVenda->width() - 10 - 1, 5 - 1)), kAzul);
    });
    lb_CodVenda->setParent(FCartaoVenda);
    lb_CodVenda->setGeometry(14, 12, 364, 27);
    lb_CodVenda->setFont(Fonte(QStringLiteral("Segoe UI"), 19, true));
    lb_CodVenda->show();
    CriarRotulo(FCartaoVenda, 14, 46, 100, QStringLiteral("Cliente"), 11, kCinza, false, Qt::AlignLeft)
        ->setObjectName(QStringLiteral("rotCliente"));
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
    btnConsCliFor->move(378 - btnConsCliFor->width(), 48);

    FCartaoTotais = CriarCartaoLateral(QStringLiteral("pnlCartaoTotais"), 5000, 196, alBottom);
    Alinhar(FCartaoTotais, alBottom, {12, 0, 12, 12});
    FCartaoTotais->SetCorFundo(kVerde);
    FCartaoTotais->SetCorBorda(AjustarLuz(kVerde, 15));
    FCartaoTotais->setProperty("separador", 88);
    connect(FCartaoTotais, &TPainelBS::OnPintar, this, [this](QPainter* p) {
        int y = FCartaoTotais->property("separador").toInt();
        if (y < 0)
            y += FCartaoTotais->height();
        if (y == 0)
            return;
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

    FCartaoFoto = CriarCartaoLateral(QStringLiteral("pnlCartaoFoto"), 100, 200, alClient);
    Alinhar(FCartaoFoto, alClient, {12, 12, 12, 12});
    auto* foto = NovoRotulo(FCartaoFoto, "Image2");
    foto->setAlignment(Qt::AlignCenter);
    foto->setScaledContents(false);
    Alinhar(foto, alClient, {10, 10, 10, 10});
}

TPainelBS* TFrmKalvo::CriarCelula(QWidget* pai, const QString& nome, const QString& legenda, int ordem, int largura,
                                  int alinhamento)
{
    auto* c = new TPainelBS(pai);
    c->setObjectName(nome);
    c->SetCorFundo(Qt::white);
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
    rot->setObjectName(QStringLiteral("rot") + nome);
    rot->setFixedHeight(20);
    rot->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    Alinhar(rot, alTop, {0, 0, 0, 8});
    return c;
}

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

TPainelBS* TFrmKalvo::CriarVisorDeTotal(QWidget* celula, QLabel* valor, int altura, const QString& sufixo)
{
    auto* v = new TPainelBS(celula);
    v->setObjectName(QStringLiteral("pnlVisor") + sufixo);
    v->ComoCartao(Qt::white);
    v->SetRaio(5);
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
    Alinhar(valor, alClient, {0, 0, 10, 0});
    return v;
}

void TFrmKalvo::MontarCentro()
{
    Alinhar(PageControl2, alClient, {12, 12, 0, 12});
    PageControl2->setTabText(1, QStringLiteral("Mesas"));
    PageControl2->setTabText(2, QStringLiteral("Delivery"));
    FCartaoCentro = new TPainelBS(TabKalvo);
    FCartaoCentro->setObjectName(QStringLiteral("pnlCartaoCaixa"));
    FCartaoCentro->ComoCartao(kPagina);
    Alinhar(FCartaoCentro, alClient);
    PanelKalvo->setParent(FCartaoCentro);
    PanelKalvo->setAutoFillBackground(true);
    QPalette p = PanelKalvo->palette();
    p.setColor(QPalette::Window, Qt::white);
    PanelKalvo->setPalette(p);
    Alinhar(PanelKalvo, alClient, {6, 6, 6, 6});
    MontarLinhaDeEntrada();
    MontarBarraDoItem();
    Alinhar(DBGridP, alClient, {3, 3, 3, 0});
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

    FCampoTotalItem = CriarCelula(pn_prod, QStringLiteral("pnlCelTotalItem"), QStringLiteral("Total do item"), 3, 176, alRight);
    FCampoPreco = CriarCelula(pn_prod, QStringLiteral("pnlCelPreco"), QStringLiteral("Preço unitário"), 2, 148, alRight);
    FCampoQtd = CriarCelula(pn_prod, QStringLiteral("pnlCelQtd"), QStringLiteral("Quantidade"), 1, 116, alRight);
    FCampoProduto = CriarCelula(pn_prod, QStringLiteral("pnlCelProduto"),
                                QStringLiteral("Produto  ·  código, código de barras ou descrição"), 0, 0, alClient);
    FRotProduto = FCampoProduto->findChild<QLabel*>(QStringLiteral("rotpnlCelProduto"));
    FCampoCandidato = CriarCelula(pn_prod, QStringLiteral("pnlCelCandidato"), QStringLiteral("Antes de entrar"), 4, 300, alRight);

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
    OrdenarCelulas(pn_prod);
}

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
    b->SetTabStop(false);
    return b;
}

void TFrmKalvo::MontarBarraDoItem()
{
    FBarraItem = new TPainelBS(PanelKalvo);
    FBarraItem->setObjectName(QStringLiteral("pnlBarraItem"));
    FBarraItem->setFixedHeight(64);
    FBarraItem->ComoCartao(Qt::white);
    FBarraItem->SetCorFundo(CorHex(0xFFF8E1));
    FBarraItem->SetCorBorda(AjustarLuz(kAmbar, -55));
    Alinhar(FBarraItem, alBottom, {3, 8, 3, 3});
    FItemNumero = CriarRotulo(FBarraItem, 16, 8, 160, QStringLiteral("ITEM"), 12, kCinza, true, Qt::AlignLeft);
    FItemNumero->setObjectName(QStringLiteral("rotItemNumero"));
    FItemDescricao = CriarRotulo(FBarraItem, 16, 26, 600, QStringLiteral("Nenhum item na venda"), 20, kEscuro, true,
                                 Qt::AlignLeft);
    FItemDescricao->setObjectName(QStringLiteral("rotItemDescricao"));
    FItemConta = CriarRotulo(FBarraItem, 0, 10, 300, {}, 13, kCinza, false, Qt::AlignRight);
    FItemConta->setObjectName(QStringLiteral("rotItemConta"));
    FItemTotal = CriarRotulo(FBarraItem, 0, 26, 300, {}, 24, AjustarLuz(kVerde, 10), true, Qt::AlignRight);
    FItemTotal->setObjectName(QStringLiteral("rotItemTotal"));
    FBtMaisItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnMaisItem"), QString(QChar(0xE710)), QStringLiteral("+"),
                                   kVerde, QStringLiteral("Mais uma unidade deste item (segure para somar)"));
    FBtMaisItem->SetRepetir(true);
    FBtMenosItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnMenosItem"), QString(QChar(0xE738)),
                                    QStringLiteral("-"), kCinza,
                                    QStringLiteral("Menos uma unidade deste item (segure para tirar)"));
    FBtMenosItem->SetRepetir(true);
    FBtExcluirItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnExcluirItem"), QString(QChar(0xE74D)),
                                      QStringLiteral("X"), kVermelho, QStringLiteral("Excluir este item da venda (DEL)"));
    FBtDescontoItem = CriarBotaoDeItem(FBarraItem, QStringLiteral("btnDescontoItem"), QString(QChar(0xE8EC)),
                                       QStringLiteral("%"), CorHex(0x9553DB), QStringLiteral("Desconto neste item (Ctrl+D)"));
    Guardar(NovoPainel(PanelKalvo, "Panel10"));
}

namespace {

void PainelBranco(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

void PrepararLinha(QWidget* linha, int margemTopo)
{
    PainelBranco(linha);
    DefinirMargens(linha, {3, margemTopo, 3, 0});
    linha->setContentsMargins(8, 10, 8, 8);
    linha->setFixedHeight(100);
}

} // namespace

void TFrmKalvo::MontarLinhasDeItem(QWidget* linhaProduto, QWidget* linhaItem, const QString& sufixo,
                                   QLineEdit* produto, QLineEdit* obs, QLineEdit* qtd, QLineEdit* preco, QLabel* total)
{
    PrepararLinha(linhaProduto, 3);
    auto* celProduto = CriarCelula(linhaProduto, QStringLiteral("pnlCelProduto") + sufixo,
                                   QStringLiteral("F12  ·  Produto: código, código de barras ou descrição"), 0, 0, alClient);
    HospedarCampo(celProduto, produto, 26);
    PrepararLinha(linhaItem, 0);
    auto* celTotal = CriarCelula(linhaItem, QStringLiteral("pnlCelTotal") + sufixo, QStringLiteral("Total do item"), 3, 168, alRight);
    CriarVisorDeTotal(celTotal, total, 24, QStringLiteral("Total") + sufixo);
    auto* celPreco = CriarCelula(linhaItem, QStringLiteral("pnlCelPreco") + sufixo, QStringLiteral("Preço unitário"), 2, 132, alRight);
    HospedarCampo(celPreco, preco, 22);
    auto* celQtd = CriarCelula(linhaItem, QStringLiteral("pnlCelQtd") + sufixo, QStringLiteral("Quantidade"), 1, 104, alRight);
    HospedarCampo(celQtd, qtd, 22);
    auto* celObs = CriarCelula(linhaItem, QStringLiteral("pnlCelObs") + sufixo, QStringLiteral("Observação do item"), 0, 0, alClient);
    HospedarCampo(celObs, obs, 18);
    OrdenarCelulas(linhaItem);
    QWidget::setTabOrder(obs, qtd);
    QWidget::setTabOrder(qtd, preco);
}

void TFrmKalvo::MontarAbaMesas()
{
    auto* cartao = new TPainelBS(tabRestaurante);
    cartao->setObjectName(QStringLiteral("pnlCartaoMesas"));
    cartao->ComoCartao(kPagina);
    Alinhar(cartao, alClient);

    auto* cab = NovoPainel(cartao, "Panel5");
    PainelBranco(cab);
    cab->setFixedHeight(48);
    Alinhar(cab, alTop, {6, 6, 6, 0});
    auto* lista = NovoPainel(cartao, "pnRestaurante");
    PainelBranco(lista);
    lista->setFixedWidth(288);
    Alinhar(lista, alLeft, {6, 6, 0, 6});
    auto* itens = NovoPainel(cartao, "PanelRestaurante");
    PainelBranco(itens);
    Alinhar(itens, alClient, {6, 6, 6, 6});

    auto* nome = NovoRotulo(cab, "DBText3");
    nome->setFont(Fonte(QStringLiteral("Segoe UI Semibold"), 20, false));
    nome->setFixedWidth(190);
    nome->move(0, 0);
    Alinhar(nome, alLeft, {14, 0, 0, 0});
    auto* pilula = new TPainelBS(cab);
    pilula->setObjectName(QStringLiteral("pnlPilulaMesa"));
    pilula->setAccessibleName(QStringLiteral("LIVRE"));
    pilula->SetCorFundo(Qt::white);
    pilula->setFixedWidth(112);
    pilula->move(1, 0);
    Alinhar(pilula, alLeft, {6, 11, 0, 11});
    auto* dica = CriarRotulo(cab, 0, 0, 100, {}, 13, kCinza, false, Qt::AlignLeft);
    dica->setObjectName(QStringLiteral("rotDicaMesa"));
    dica->setTextFormat(Qt::PlainText);
    Alinhar(dica, alClient, {16, 0, 12, 0});

    auto* cabMesas = new TPainelBS(lista);
    cabMesas->setObjectName(QStringLiteral("pnlCabMesas"));
    cabMesas->SetCorFundo(Qt::white);
    cabMesas->SetLinhaBase(true);
    cabMesas->setFixedHeight(32);
    Alinhar(cabMesas, alTop);
    auto* titulo = CriarRotulo(cabMesas, 0, 0, 78, QStringLiteral("MESAS"), 12, kCinza, true, Qt::AlignLeft);
    titulo->setObjectName(QStringLiteral("rotTituloMesas"));
    Alinhar(titulo, alLeft, {12, 0, 0, 0});
    auto* conta = CriarRotulo(cabMesas, 0, 0, 100, {}, 12, kCinza, false, Qt::AlignRight);
    conta->setObjectName(QStringLiteral("rotContaMesas"));
    Alinhar(conta, alClient, {0, 0, 12, 0});

    // The tables' card grid: 3 columns by 9 rows of cards, the table's number on each.
    DBCtrlGrid1 = new TGradeDeCartoes(lista);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->DefinirTamanho(3, 9);
    DBCtrlGrid1->CorSelecionada = kAzul;
    DBCtrlGrid1->DefinirConjunto(FConfig.mesas);
    Alinhar(DBCtrlGrid1, alClient);

    auto* linhaProduto = NovoPainel(itens, "PnCabecalhoR");
    linhaProduto->move(0, 0);
    Alinhar(linhaProduto, alTop);
    auto* linhaItem = NovoPainel(itens, "pnlLinhaItemMesa");
    linhaItem->move(0, 100);
    Alinhar(linhaItem, alTop);
    MontarLinhasDeItem(linhaProduto, linhaItem, QStringLiteral("R"), edtProdutoR, edtOBSR, edtQtdR, edtPrecoR, lblTotalR);
    DBGridR->setParent(itens);
    Alinhar(DBGridR, alClient, {3, 3, 3, 3});
    DBGridBuscaR->setParent(itens);
    DBGridBuscaR->hide();
}

void TFrmKalvo::MontarAbaDelivery()
{
    auto* cartao = new TPainelBS(tabDelivery);
    cartao->setObjectName(QStringLiteral("pnlCartaoDelivery"));
    cartao->ComoCartao(kPagina);
    Alinhar(cartao, alClient);
    auto* pn = NovoPainel(cartao, "pnDelivery");
    PainelBranco(pn);
    Alinhar(pn, alClient, {6, 6, 6, 6});

    auto* cliente = NovoPainel(pn, "Panel13");
    PainelBranco(cliente);
    cliente->setFixedHeight(116);
    cliente->setContentsMargins(8, 10, 8, 8);
    cliente->move(0, 0);
    Alinhar(cliente, alTop, {3, 3, 3, 0});
    auto* celFone = CriarCelula(cliente, QStringLiteral("pnlCelFone"), QStringLiteral("Celular do cliente (com DDD)"), 0, 200, alLeft);
    HospedarCampo(celFone, edtFone, 24);
    auto* celCliente = CriarCelula(cliente, QStringLiteral("pnlCelCliente"), QStringLiteral("Cliente"), 1, 0, alClient);
    auto* visor = new TPainelBS(celCliente);
    visor->setObjectName(QStringLiteral("pnlVisorCliente"));
    visor->ComoCartao(Qt::white);
    visor->SetRaio(5);
    visor->SetCorFundo(kPagina);
    visor->SetCorBorda(kLinha);
    visor->setContentsMargins(12, 6, 12, 6);
    Alinhar(visor, alClient, {0, 4, 0, 4});
    edtCliente->setParent(visor);
    edtCliente->setFont(Fonte(QStringLiteral("Segoe UI Semibold"), 17, false));
    edtCliente->setFixedHeight(24);
    edtCliente->setAttribute(Qt::WA_TranslucentBackground);
    edtCliente->show();
    Alinhar(edtCliente, alTop);
    auto* endereco = CriarRotulo(visor, 0, 30, 100, {}, 13, kCinza, false, Qt::AlignLeft);
    endereco->setObjectName(QStringLiteral("pnEndereco"));
    endereco->setFixedHeight(22);
    Alinhar(endereco, alTop);

    auto* linhaProduto = NovoPainel(pn, "pnlLinhaProdutoDelivery");
    linhaProduto->move(0, 116);
    Alinhar(linhaProduto, alTop);
    auto* linhaItem = NovoPainel(pn, "pnlLinhaItemDelivery");
    linhaItem->move(0, 216);
    Alinhar(linhaItem, alTop);
    MontarLinhasDeItem(linhaProduto, linhaItem, QStringLiteral("D"), edtProdutoD, edtObsD, EdtQtdD, EdtPrecoD, lblTotalD);

    auto* notas = NovoPainel(pn, "Panel14");
    PainelBranco(notas);
    notas->setFixedHeight(88);
    notas->setContentsMargins(8, 4, 8, 8);
    Alinhar(notas, alBottom, {3, 0, 3, 3});
    auto* celNotas = CriarCelula(notas, QStringLiteral("pnlCelObsPedido"),
                                 QStringLiteral("Observações do pedido  ·  entrega, troco, ponto de referência"), 0, 0, alClient);
    auto* memo = NovoCampo(celNotas, "DBMemo1");
    HospedarCampo(celNotas, memo, 14);

    DBGridD->setParent(pn);
    Alinhar(DBGridD, alClient, {3, 3, 3, 3});
    for (TGradeBS* g : {DBGridBuscaD, DBGridClie}) {
        g->setParent(pn);
        g->hide();
    }
}

void TFrmKalvo::MontarAbasDeModo()
{
    const TAbasDoModo abas = AbasDoModo(FConfig.modo, FConfig.kalvo, FConfig.restaurante, FConfig.delivery);
    QWidget* folhas[3] = {TabKalvo, tabRestaurante, tabDelivery};
    int n = 0;
    int ativa = 0;
    for (int i = 0; i < 3; ++i)
        if (abas.visivel[i]) {
            if (i == abas.ativa)
                ativa = n;
            FAbaPaginas[n++] = folhas[i];
        }
    PageControl2->setCurrentWidget(folhas[abas.ativa]);
    if (n > 1) {
        FAbas = new TAbasBS(FCliente);
        FAbas->setObjectName(QStringLiteral("abasModo"));
        FAbas->setFixedHeight(40);
        FAbas->SetColor(kPagina);
        QStringList itens;
        for (int i = 0; i < n; ++i)
            itens << PageControl2->tabText(PageControl2->indexOf(FAbaPaginas[i]));
        FAbas->SetItens(itens);
        FAbas->SetIndice(ativa);
        Alinhar(FAbas, alTop, {12, 8, 0, 0});
        connect(FAbas, &TAbasBS::OnTrocar, this, &TFrmKalvo::AoTrocarAba);
    }
    PageControl2->tabBar()->hide();
    for (int i = 0; i < 3; ++i)
        PageControl2->setTabVisible(i, false);
    PageControl2->setCurrentWidget(folhas[abas.ativa]);
    // Hiding a tab hides its page, and making the same page current again does not show it.
    folhas[abas.ativa]->setVisible(true);
}

void TFrmKalvo::AoTrocarAba()
{
    const int i = FAbas ? FAbas->Indice() : -1;
    if (i < 0 || i > 2 || !FAbaPaginas[i] || PageControl2->currentWidget() == FAbaPaginas[i])
        return;
    PageControl2->setCurrentWidget(FAbaPaginas[i]);
    NoHandler(this, [this] { PageControl2Change(); });
}

void TFrmKalvo::VestirGrade(TGradeBS* grade, int altura)
{
    AplicarVisualGradeEh(grade);
    const int h = std::abs(altura);
    grade->setFont(Fonte(QStringLiteral("Segoe UI"), h, false));
    VestirTitulos(grade, CorHex(0xCFE2FF), AjustarLuz(kAzul, 45));
    grade->horizontalHeader()->setFont(Fonte(QStringLiteral("Segoe UI"), h - 2, true));
    grade->SetAlturaLinha(2 * h);
    grade->horizontalHeader()->setFixedHeight(2 * h - 2);
    grade->verticalHeader()->hide();
    grade->setFrameShape(QFrame::NoFrame);
    grade->setStyleSheet(QStringLiteral("QTableView { background: #FFFFFF; border: none; }"));
    grade->SetTextoVazio(QStringLiteral("Nenhum item na venda"));
    connect(grade, &TGradeBS::OnDesenharCelula, this,
            [this, grade](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State e) {
                GradeDesenha(grade, p, r, i, int(e));
            });
}

void TFrmKalvo::VestirGrades()
{
    VestirGrade(DBGridP, -16);
    VestirGrade(DBGridBuscaP, -15);
    VestirGrade(DBGridR, -15);
    VestirGrade(DBGridBuscaR, -14);
    VestirGrade(DBGridD, -15);
    VestirGrade(DBGridBuscaD, -14);
    VestirGrade(DBGridClie, -14);

    // The columns each grid shows, whatever else its dataset brings.
    const auto c = [](const char* campo, const char* titulo, Qt::Alignment a = {}, int minima = 0) {
        return TColunaDeProjeto{QLatin1String(campo), QString::fromUtf8(titulo), a, minima};
    };
    const Qt::Alignment dir = Qt::AlignRight;
    DefinirColunasDeProjeto(DBGridP,
                            {c("ITEM", "Item"), c("COD_BARRA", "Código"), c("DESCRICAO_GRADE", "Descrição", {}, 200),
                             c("QTD", "Qtd"), c("UNIDADE", "Und."), c("PRECO", "Preço R$"), c("TOTAL", "Total R$")},
                            true);
    DefinirColunasDeProjeto(DBGridBuscaP, {c("CODBARRA", "Código"), c("DESCRICAO", "Descrição", {}, 200),
                                           c("UNIDADE", "Und"), c("VIRTUAL_PRECO", "Preço"), c("QTD_ATUAL", "Estoque"),
                                           c("QTD_FISCAL", "Est.Fiscal")},
                            true);
    DefinirColunasDeProjeto(DBGridR, {c("ID_PRODUTO", "Código"), c("DESCRICAO_GRADE", "Descrição"),
                                      c("QTD", "Qtd.", dir), c("PRECO", "Preço", dir), c("TOTAL", "Total", dir)});
    DefinirColunasDeProjeto(DBGridBuscaR, {c("CODIGO", "Código"), c("DESCRICAO", "Descrição"),
                                           c("VIRTUAL_PRECO", "Preço"), c("QTD_ATUAL", "Estoque"), c("UNIDADE", "Und")});
    DefinirColunasDeProjeto(DBGridD, {c("ITEM", "Item"), c("ID_PRODUTO", "Código"), c("DESCRICAO_GRADE", "Descrição"),
                                      c("QTD", "Qtd"), c("UNIDADE", "Und."), c("PRECO", "Preço R$"),
                                      c("VALOR_ITEM", "Total R$")});
    DefinirColunasDeProjeto(DBGridBuscaD, {c("CODIGO", "Código"), c("DESCRICAO", "Descrição"),
                                           c("VIRTUAL_PRECO", "Preço"), c("QTD_ATUAL", "Estoque"), c("UNIDADE", "Und"),
                                           c("LOCALIZACAO", "Local"), c("QTD_FISCAL", "Est.Fiscal")});
    DefinirColunasDeProjeto(DBGridClie, {c("CODIGO", "Código"), c("FANTASIA", "Nome"), c("ENDERECO", "Endereço"),
                                         c("NUMERO", "Numero"), c("CELULAR1", "Celular")});

    const std::pair<const char*, int> larguraP[] = {{"ITEM", 44}, {"COD_BARRA", 150}, {"DESCRICAO_GRADE", 330},
                                                    {"QTD", 72},  {"UNIDADE", 60},    {"PRECO", 116},
                                                    {"TOTAL", 128}};
    for (const auto& [campo, largura] : larguraP)
        LarguraDaColuna(DBGridP, QLatin1String(campo), largura);
    for (const char* campo : {"ITEM", "QTD", "UNIDADE", "PRECO", "TOTAL"})
        CentralizarColuna(DBGridP, QLatin1String(campo));
    const std::pair<const char*, int> larguraBusca[] = {
        {"CODBARRA", 165}, {"DESCRICAO", 330}, {"UNIDADE", 64}, {"VIRTUAL_PRECO", 112}, {"QTD_ATUAL", 104}, {"QTD_FISCAL", 104}};
    for (const auto& [campo, largura] : larguraBusca)
        LarguraDaColuna(DBGridBuscaP, QLatin1String(campo), largura);
    for (const char* campo : {"UNIDADE", "VIRTUAL_PRECO", "QTD_ATUAL", "QTD_FISCAL"})
        CentralizarColuna(DBGridBuscaP, QLatin1String(campo));

    // The table and delivery items fit their grids too, from the counter grid's widths, so that
    // the description is not cut at a default width.
    const std::pair<const char*, int> larguraItens[] = {{"ITEM", 44},  {"ID_PRODUTO", 80},  {"DESCRICAO_GRADE", 330},
                                                        {"QTD", 72},   {"UNIDADE", 60},     {"PRECO", 116},
                                                        {"TOTAL", 128}, {"VALOR_ITEM", 128}};
    for (TGradeBS* g : {DBGridR, DBGridD}) {
        DefinirAjusteDasColunas(g, true);
        for (const auto& [campo, largura] : larguraItens)
            LarguraDaColuna(g, QLatin1String(campo), largura);
    }

    // Room for the observation line.
    DBGridR->SetAlturaLinha(DBGridR->AlturaLinha() + 16);
    DBGridD->SetAlturaLinha(DBGridD->AlturaLinha() + 16);

    // Item prices and totals as money, whatever the columns' own scale.
    for (TGradeBS* g : {DBGridP, DBGridR})
        for (const char* campo : {"PRECO", "TOTAL"})
            MoedaNaColuna(g, QLatin1String(campo));
    for (const char* campo : {"PRECO", "VALOR_ITEM"})
        MoedaNaColuna(DBGridD, QLatin1String(campo));
}

// Repaints the whole cell over the kit's drawing: promotions in green, observations under the
// description, grey zeros.
void TFrmKalvo::GradeDesenha(TGradeBS* grade, QPainter* p, const QRect& r, const QModelIndex& indice, int estado)
{
    db::ConjuntoDados* dados = grade->Conjunto();
    const bool vazia = FonteVazia(dados);
    if (vazia)
        return;
    const bool atual = CelulaNaLinhaAtualEh(grade, r, QStyle::State(estado));
    // The current-row mark goes on the leftmost column shown, not on the dataset's first field.
    const int posicao = PosicaoVisivel(grade, indice.column());
    PintarFundoLinha(*p, r, posicao, true, indice.row() + 1, false, atual, vazia);
    bool promovido = false;
    if (dados == FConfig.itens) {
        if (db::Campo* c = dados->acharCampo(QStringLiteral("EMPROMO")))
            promovido = dados->valorEm(indice.row(), c->indice()).comoTexto() == QLatin1String("S");
    } else if (dados == FConfig.pesquisa) {
        db::Campo* ini = dados->acharCampo(QStringLiteral("INICIO_PROMOCAO"));
        db::Campo* fim = dados->acharCampo(QStringLiteral("FIM_PROMOCAO"));
        if (ini && fim)
            promovido = PromocaoVigente(dados->valorEm(indice.row(), ini->indice()).comoData(),
                                        dados->valorEm(indice.row(), fim->indice()).comoData(), QDate::currentDate());
    }
    if (promovido)
        p->setPen(kVerde);
    if (DesenharCelulaComObservacao(grade, *p, r, indice, atual))
        return;
    TColunaBS* coluna = grade->Coluna(indice.column());
    const Qt::Alignment alin = coluna ? coluna->AlinhamentoEfetivo() : Qt::Alignment(Qt::AlignLeft);
    if ((alin & Qt::AlignHCenter) && coluna && coluna->Field()) {
        const QString texto = dados->textoExibidoEm(indice.row(), coluna->Field()->indice());
        const QRect t = r.adjusted(2, 2, -2, -2);
        p->drawText(t, Qt::AlignCenter | Qt::TextSingleLine, p->fontMetrics().elidedText(texto, Qt::ElideRight, t.width()));
    } else {
        const QPen caneta = p->pen();
        DesenharCelulaEh(*p, grade, r, indice, QStyle::State(estado), alin);
        if (promovido) {
            // The kit's drawing set its own pen: write the text again in green over a clean row.
            PintarFundoLinha(*p, r, posicao, true, indice.row() + 1, false, atual, vazia);
            p->setPen(caneta);
            const QString texto = indice.data(Qt::DisplayRole).toString();
            DesenharTextoPadrao(*p, r, texto, alin);
        }
    }
}

bool TFrmKalvo::DesenharCelulaComObservacao(TGradeBS* grade, QPainter& p, const QRect& r, const QModelIndex& indice,
                                            bool atual)
{
    if (grade != DBGridR && grade != DBGridD)
        return false;
    db::ConjuntoDados* dados = grade->Conjunto();
    TColunaBS* coluna = grade->Coluna(indice.column());
    db::Campo* campo = coluna ? coluna->Field() : nullptr;
    if (!dados || !campo)
        return false;
    QString obs;
    if (db::Campo* c = dados->acharCampo(QStringLiteral("OBSERVACAO")))
        obs = dados->valorEm(indice.row(), c->indice()).comoTexto().trimmed();
    QRect t = r.adjusted(4, 1, -4, -1);
    if (!obs.isEmpty())
        t.setBottom(t.bottom() - 16);
    const Qt::Alignment alin = coluna->AlinhamentoEfetivo();
    const Qt::Alignment h = (alin & Qt::AlignRight) ? Qt::AlignRight : (alin & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    const db::Valor& valor = dados->valorEm(indice.row(), campo->indice());
    const QString texto = dados->textoExibidoEm(indice.row(), campo->indice());
    const QPen caneta = p.pen();
    if (EhCampoDecimal(campo) && (valor.nulo() || valor.comoMoeda() == Currency()))
        p.setPen(CorZeroGrade);
    p.drawText(t, h | Qt::AlignVCenter | Qt::TextSingleLine, p.fontMetrics().elidedText(texto, Qt::ElideRight, t.width()));
    p.setPen(caneta);
    if (!obs.isEmpty() && campo->nome().compare(QLatin1String("DESCRICAO_GRADE"), Qt::CaseInsensitive) == 0) {
        const QFont antes = p.font();
        QFont menor = antes;
        menor.setPixelSize(std::max(6, QFontInfo(antes).pixelSize() - 2));
        p.setFont(menor);
        if (!atual)
            p.setPen(kCinza);
        const QRect faixa(t.left(), t.bottom() + 1, t.width(), r.bottom() - 1 - t.bottom());
        p.drawText(faixa, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(obs, Qt::ElideRight, faixa.width()));
        p.setFont(antes);
        p.setPen(caneta);
    }
    return true;
}

void TFrmKalvo::ArrumarCabecalho()
{
    if (!FCabecalho)
        return;
    const int w = FCabecalho->width();
    FBtFec->setGeometry(w - 48, 13, 36, 36);
    FBtMin->setGeometry(w - 90, 13, 36, 36);
    FRelogio->setGeometry(FBtMin->x() - 146, 5, 130, 30);
    lb_dth->setGeometry(FBtMin->x() - 236, 36, 220, 16);
    lbl_StatusCaixa->move((w - lbl_StatusCaixa->width()) / 2, lbl_StatusCaixa->y());
    FCabSub->setFixedWidth(std::max(lbl_StatusCaixa->x() - FCabSub->x() - 16, 180));
    FAvisoTeclado->setGeometry(FRelogio->x() - 256, 8, 240, 20);
    if (lblTempoOcioso->parentWidget() == FCabecalho)
        lblTempoOcioso->setGeometry(FRelogio->x() - 256, 32, 240, 20);
    PosicionarPilulaServidor();
}

void TFrmKalvo::PintarStatusCaixa(QPainter* p)
{
    const QString texto = lbl_StatusCaixa->accessibleName();
    const QColor cor = CorDoStatusCaixa(texto);
    const QRect r = lbl_StatusCaixa->rect();
    Pilula(*p, r);
    const int meio = r.center().y();
    p->setBrush(cor);
    p->drawEllipse(QRect(QPoint(r.left() + 14, meio - 5), QPoint(r.left() + 24 - 1, meio + 5 - 1)));
    p->setFont(Fonte(QStringLiteral("Segoe UI"), 13, true));
    p->setPen(AjustarLuz(cor, 20));
    p->drawText(QRect(QPoint(r.left() + 28, r.top()), QPoint(r.right() - 8, r.bottom())),
                Qt::AlignCenter | Qt::TextSingleLine, texto);
}

void TFrmKalvo::PintarPilulaServidor(QPainter* p)
{
    const QRect r = FPilulaServidor->rect();
    Pilula(*p, r);
    const int meio = r.center().y();
    p->setBrush(FCorPilula);
    p->drawEllipse(QRect(QPoint(r.left() + 10, meio - 4), QPoint(r.left() + 18 - 1, meio + 4 - 1)));
    p->setFont(Fonte(QStringLiteral("Segoe UI"), 12, true));
    p->setPen(AjustarLuz(FCorPilula, 20));
    p->drawText(QRect(QPoint(r.left() + 24, r.top()), QPoint(r.right() - 10, r.bottom())),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FTextoPilula);
}

void TFrmKalvo::PosicionarPilulaServidor()
{
    if (!FPilulaServidor || !FCabTitulo)
        return;
    const int a = LarguraDoTexto(Fonte(QStringLiteral("Segoe UI"), 12, true), FTextoPilula);
    const int b = LarguraDoTexto(FCabTitulo->font(), FCabTitulo->text());
    FPilulaServidor->setGeometry(FCabTitulo->x() + b + 14, 12, a + 36, 22);
}

void TFrmKalvo::AoMudarServidor(const TLeituraServidor& leitura)
{
    if (!FPilulaServidor || FDestruindo)
        return;
    IModoLocalDaTela* local = FConfig.modoLocal;
    if (FServidorNaTela)
        FServidorNaTela->FLeituraServidor = leitura;
    if (local && local->NaCopia()) {
        if (FServidorNaTela)
            FServidorNaTela->AtualizarPilulaNaCopia();
        return;
    }
    FTextoPilula = TextoDoEstadoServidor(leitura);
    QString dica = ExplicacaoDoEstadoServidor(leitura);
    bool mao = false;
    if (leitura.Estado == esSemServidor && local && local->CopiaDeCaixaDisponivel()) {
        dica += QStringLiteral("\nClique aqui para vender sem o servidor.");
        mao = true;
    }
    FPilulaServidor->setToolTip(dica);
    FPilulaServidor->setCursor(mao ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FPilulaServidor->setVisible(!FTextoPilula.isEmpty());
    FCorPilula = CorDaPilulaServidor(leitura.Estado);
    if (FServidorNaTela) {
        if (leitura.Estado == esSemServidor && !FServidorNaTela->FOfertaCopiaFeita && local
            && local->CopiaDeCaixaDisponivel())
            FServidorNaTela->FOfertaCopiaPendente = true;
        if (leitura.Estado == esConectado || leitura.Estado == esLento) {
            FServidorNaTela->FOfertaCopiaFeita = false;
            FServidorNaTela->FOfertaCopiaPendente = false;
        }
    }
    PosicionarPilulaServidor();
    FPilulaServidor->update();
}

void TFrmKalvo::MostrarPilula(const TPilula& pilula, bool mao)
{
    if (!FPilulaServidor)
        return;
    FTextoPilula = pilula.Texto;
    IModoLocalDaTela* local = FConfig.modoLocal;
    if (!pilula.Cor.isEmpty())
        FCorPilula = QColor(pilula.Cor);
    else if (local && local->NaCopia())
        FCorPilula = FServidorNaTela && FServidorNaTela->FVoltaLiberada ? kVerde : kAmbar;
    FPilulaServidor->setToolTip(pilula.Dica);
    FPilulaServidor->setCursor(mao ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FPilulaServidor->setVisible(!FTextoPilula.isEmpty());
    PosicionarPilulaServidor();
    FPilulaServidor->update();
}

void TFrmKalvo::DefinirStatusCaixa(const QString& texto)
{
    lbl_StatusCaixa->setAccessibleName(texto);
    lbl_StatusCaixa->update();
}

void TFrmKalvo::AtualizarSubtituloDoCabecalho(const QString& computador, const QString& usuario, const QString& conta)
{
    FCabSub->setText(SubtituloDoCabecalho(computador, usuario, conta));
}

void TFrmKalvo::DefinirTextoDeStatus(int painel, const QString& texto)
{
    if (painel < 0 || painel > 3)
        return;
    FStatus[painel] = texto;
    if (painel == 2)
        AtualizarVendedor();
}

void TFrmKalvo::AtualizarVendedor()
{
    if (FVendedor)
        FVendedor->setText(TextoDoVendedor(FStatus[2]));
}

void TFrmKalvo::MostrarNumeroDaVenda(qint64 venda)
{
    lb_CodVenda->setText(TextoDaVenda(venda));
}

void TFrmKalvo::AtualizarAvisoTeclado()
{
    // Qt reports no lock states: the last ones the shell's key filter gave.
    AtualizarAvisoTeclado(FCapsLigado, FNumLigado);
}

void TFrmKalvo::AtualizarAvisoTeclado(bool caps, bool num)
{
    if (!FAvisoTeclado)
        return;
    FCapsLigado = caps;
    FNumLigado = num;
    const QString t = TextoDoAvisoTeclado(caps, num);
    FAvisoTeclado->setText(t);
    FAvisoTeclado->setVisible(!t.isEmpty());
}

void TFrmKalvo::AtualizarBarraDoItem()
{
    if (!FItemNumero)
        return;
    db::ConjuntoDados* itens = FConfig.itens;
    TBotaoKalvo* botoes[] = {FBtMaisItem, FBtMenosItem, FBtExcluirItem, FBtDescontoItem};
    if (!CampoAtual(itens, "ITEM")) {
        FItemNumero->setText(QStringLiteral("ITEM"));
        FItemDescricao->setText(QStringLiteral("Nenhum item na venda"));
        FItemConta->clear();
        FItemTotal->clear();
        for (TBotaoKalvo* b : botoes)
            b->hide();
        return;
    }
    const auto campo = [itens](const char* nome) { return itens->acharCampo(QLatin1String(nome)); };
    FBtExcluirItem->show();
    FBtDescontoItem->setVisible(FConfig.descontoNoItem);
    const bool unidades = !FAcoesDaBarra.aceitaUnidades || FAcoesDaBarra.aceitaUnidades();
    FBtMaisItem->setVisible(unidades);
    FBtMenosItem->setVisible(unidades);
    const double qtd = campo("QTD") ? campo("QTD")->comoReal() : 0;
    FBtMenosItem->setEnabled(qtd > 1);
    FItemNumero->setText(QStringLiteral("ITEM ") + campo("ITEM")->comoTexto());
    FItemDescricao->setText(campo("DESCRICAO_GRADE") ? campo("DESCRICAO_GRADE")->comoTexto() : QString());
    FItemConta->setText(LinhaDaQuantidade(qtd, campo("UNIDADE") ? campo("UNIDADE")->comoTexto() : QString(),
                                          campo("PRECO") ? campo("PRECO")->comoMoeda() : Currency()));
    FItemTotal->setText(QStringLiteral("R$ ")
                        + FormatFloatBR(QStringLiteral("#,##0.00"), campo("TOTAL") ? campo("TOTAL")->comoMoeda() : Currency()));
    ArrumarBarraDoItem();
}

void TFrmKalvo::LigarBarraDoItem(TAcoesDaBarraDoItem acoes)
{
    FAcoesDaBarra = std::move(acoes);
    const std::pair<TBotaoKalvo*, std::function<void()> TAcoesDaBarraDoItem::*> botoes[] = {
        {FBtMaisItem, &TAcoesDaBarraDoItem::mais},
        {FBtMenosItem, &TAcoesDaBarraDoItem::menos},
        {FBtExcluirItem, &TAcoesDaBarraDoItem::excluir},
        {FBtDescontoItem, &TAcoesDaBarraDoItem::desconto},
    };
    for (const auto& [botao, acao] : botoes) {
        disconnect(botao, &TControleBS::OnClick, this, nullptr);
        connect(botao, &TControleBS::OnClick, this, [this, acao = acao] {
            NoHandler(this, [&] {
                if (const auto& f = FAcoesDaBarra.*acao)
                    f();
            });
            AtualizarBarraDoItem();
        });
    }
    AtualizarBarraDoItem();
}

bool TFrmKalvo::BotaoDeUnidadeSegurado() const
{
    return (FBtMaisItem && FBtMaisItem->Pressionado()) || (FBtMenosItem && FBtMenosItem->Pressionado());
}

void TFrmKalvo::ArrumarBarraDoItem()
{
    if (!FBarraItem)
        return;
    const TArranjoBarra b = ArranjoDaBarraDoItem(FBarraItem->width(), LarguraDoTexto(FItemTotal->font(), FItemTotal->text()),
                                                 LarguraDoTexto(FItemConta->font(), FItemConta->text()));
    FItemConta->setGeometry(b.x, 10, b.coluna, 20);
    FItemTotal->setGeometry(b.x, 26, b.coluna, 32);
    FBtDescontoItem->move(b.desconto, 12);
    FBtExcluirItem->move(b.excluir, 12);
    FBtMenosItem->move(b.menos, 12);
    FBtMaisItem->move(b.mais, 12);
    FItemDescricao->setFixedWidth(std::max(0, b.larguraDescricao));
}

void TFrmKalvo::ArrumarCartaoTotais()
{
    if (!FCartaoTotais)
        return;
    db::ConjuntoDados* venda = FConfig.venda;
    const db::Campo* d = CampoAtual(venda, "DESCONTO");
    const db::Campo* a = CampoAtual(venda, "ACRESCIMO");
    const TArranjoTotais t = ArranjoDoCartaoTotais(d && d->comoMoeda() != Currency(), a && a->comoMoeda() != Currency());
    FRotSubtotal->setVisible(t.subtotal);
    lb_subtt->setVisible(t.subtotal);
    FRotDesconto->setVisible(t.desconto);
    lb_dec->setVisible(t.desconto);
    FRotAcrescimo->setVisible(t.acrescimo);
    lb_adc->setVisible(t.acrescimo);
    FRotDesconto->move(14, t.topoDesconto);
    lb_dec->move(170, t.topoDesconto);
    FRotAcrescimo->move(14, t.topoAcrescimo);
    lb_adc->move(170, t.topoAcrescimo);
    FCartaoTotais->setProperty("separador", t.separador);
    FRotTotalAPagar->move(14, t.topoRotuloTotal);
    FItensVenda->move(178, t.topoRotuloTotal);
    FRotuloRS->move(14, t.topoRS);
    DBText1->setGeometry(56, t.topoTotal, 322, 74);
    if (const db::Campo* total = CampoAtual(venda, "TOTAL"))
        DBText1->setText(FormatFloatBR(QStringLiteral("#,##0.00"), total->comoMoeda()));
    FCartaoTotais->setFixedHeight(t.altura);
    const db::Campo* codigo = CampoAtual(venda, "CODIGO");
    FItensVenda->setText(TextoDaContaDeItens(codigo ? ContarItensDaVenda(codigo->comoInteiro()) : 0));
    FCartaoTotais->update();
}

int TFrmKalvo::ContarItensDaVenda(qint64 venda) const
{
    if (venda <= 0)
        return 0;
    // The items on screen count when they are this sale's, read whole and not being changed.
    db::ConjuntoDados* itens = FConfig.itens;
    if (itens && itens->ativo() && itens->estado() == db::EstadoDados::Navegando) {
        db::ConjuntoDados* mestre = itens->mestre();
        if (mestre && mestre->ativo() && !mestre->vazio() && itens->camposDoMestre().contains(QStringLiteral("CODIGO"))
            && mestre->campo(QStringLiteral("CODIGO")).comoInteiro() == venda)
            return itens->quantidade();
    }
    if (!Dados)
        return 0;
    db::Consulta q(Dados->Transacao(), QStringLiteral("select count(*) N from VENDAS_DETALHE where FKVENDA = :V"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    return q.vazia() ? 0 : int(q.campo(0).comoInteiro());
}

void TFrmKalvo::EscolherVendedor(int& vendedor, QString& nome)
{
    if (const auto& escolher = LigacoesVendaNaTela().EscolherVendedor)
        escolher(vendedor, nome);
}

void TFrmKalvo::timerBuscaFoneTimer()
{
    FTimerFone->stop();
    if (FConfig.aoBuscarFone)
        NoHandler(this, [this] { FConfig.aoBuscarFone(edtFone->text()); });
}

void TFrmKalvo::AjustarCaixaRapido(bool rapido)
{
    if (!FCampoQtd)
        return;
    FCampoQtd->setVisible(!rapido);
    FCampoPreco->setVisible(!rapido);
    FCampoTotalItem->setVisible(!rapido);
    FCampoCandidato->setVisible(rapido);
    OrdenarCelulas(pn_prod);
}

os::IFonteDeOcio& TFrmKalvo::FonteDeOcio() const { return FConfig.ocio ? *FConfig.ocio : *FOcioProprio; }

bool TFrmKalvo::AbaVisivel(const QWidget* aba) const
{
    return aba && (PageControl2->currentWidget() == aba || std::find(std::begin(FAbaPaginas), std::end(FAbaPaginas), aba) !=
                                                              std::end(FAbaPaginas));
}

TPaginaVenda TFrmKalvo::PaginaAtiva() const
{
    QWidget* w = PageControl2->currentWidget();
    return w == tabRestaurante ? TPaginaVenda::Mesas : w == tabDelivery ? TPaginaVenda::Delivery : TPaginaVenda::Caixa;
}

QLineEdit* TFrmKalvo::CampoDe(TCampoEntrada campo) const
{
    const TPaginaVenda p = PaginaAtiva();
    QLineEdit* const tabela[3][4] = {{EdtProdutoP, edtQtdP, edtPrecoP, nullptr},
                                     {edtProdutoR, edtQtdR, edtPrecoR, edtOBSR},
                                     {edtProdutoD, EdtQtdD, EdtPrecoD, edtObsD}};
    const int linha = p == TPaginaVenda::Caixa ? 0 : p == TPaginaVenda::Mesas ? 1 : 2;
    switch (campo) {
    case TCampoEntrada::Produto: return tabela[linha][0];
    case TCampoEntrada::Quantidade: return tabela[linha][1];
    case TCampoEntrada::Preco: return tabela[linha][2];
    case TCampoEntrada::Observacao: return tabela[linha][3];
    case TCampoEntrada::Total: return nullptr;
    }
    return nullptr;
}

QString TFrmKalvo::TextoDoCampo(TCampoEntrada campo) const
{
    if (campo == TCampoEntrada::Total) {
        const TPaginaVenda p = PaginaAtiva();
        return (p == TPaginaVenda::Caixa ? lblTotalP : p == TPaginaVenda::Mesas ? lblTotalR : lblTotalD)->text();
    }
    QLineEdit* e = CampoDe(campo);
    return e ? e->text() : QString();
}

void TFrmKalvo::DefinirCampo(TCampoEntrada campo, const QString& texto)
{
    if (campo == TCampoEntrada::Total) {
        const TPaginaVenda p = PaginaAtiva();
        (p == TPaginaVenda::Caixa ? lblTotalP : p == TPaginaVenda::Mesas ? lblTotalR : lblTotalD)->setText(texto);
        return;
    }
    if (QLineEdit* e = CampoDe(campo))
        e->setText(texto);
}

bool TFrmKalvo::PainelHabilitado() const
{
    const TPaginaVenda p = PaginaAtiva();
    const QWidget* painel = p == TPaginaVenda::Caixa ? PanelKalvo
                          : p == TPaginaVenda::Mesas ? findChild<QWidget*>(QStringLiteral("PanelRestaurante"))
                                                     : findChild<QWidget*>(QStringLiteral("pnDelivery"));
    return painel && painel->isEnabled();
}

void TFrmKalvo::FocarProduto()
{
    if (QLineEdit* e = CampoDe(TCampoEntrada::Produto))
        e->setFocus();
}

void TFrmKalvo::AtualizarItensETotais()
{
    DBGridP->viewport()->update();
    ArrumarCartaoTotais();
    AtualizarBarraDoItem();
}

void TFrmKalvo::MostrarTotaisLaterais(const QString& acrescimo, const QString& subtotal, const QString& desconto,
                                      const QString& cliente)
{
    lb_adc->setText(acrescimo);
    lb_subtt->setText(subtotal);
    lb_dec->setText(desconto);
    lb_cliente->setText(cliente);
}

void TFrmKalvo::MostrarAviso(const QString& titulo, const QString& texto) { kalvo::MostrarAviso(titulo, texto); }
bool TFrmKalvo::AcaoParadaSemServidor()
{
    return FServidorNaTela && FServidorNaTela->AcaoParadaSemServidor();
}
void TFrmKalvo::MostrarErro(const QString& titulo, const QString& texto) { kalvo::MostrarErro(titulo, texto); }

int TFrmKalvo::EscolherCliente()
{
    if (const auto& escolher = LigacoesVendaNaTela().EscolherCliente)
        return escolher(this);
    MostrarAviso(QStringLiteral("Identificar o cliente"),
                 QStringLiteral("A busca de clientes e fornecedores ainda não está disponível neste caixa."));
    return 0;
}

int TFrmKalvo::EscolherSerie(int produto, const QString& descricao)
{
    const auto& escolher = LigacoesVendaNaTela().EscolherSerie;
    return escolher ? escolher(produto, descricao) : 0;
}

int TFrmKalvo::EscolherGrade(int produto)
{
    const auto& escolher = LigacoesVendaNaTela().EscolherGrade;
    return escolher ? escolher(produto, this) : 0;
}

namespace {
// This computer's terminal row, when the data module has it open.
const db::ConjuntoDados* TerminalAberto()
{
    if (!Dados)
        return nullptr;
    const auto& t = Dados->qryTerminal();
    return t.ativo() && !t.vazio() ? &t : nullptr;
}
} // namespace

void TFrmKalvo::LigarBalanca()
{
    const db::ConjuntoDados* t = TerminalAberto();
    if (!t)
        return;
    TBalancaDoTerminal b;
    try {
        b = BalancaDoTerminal(*t);
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("Kalvo"), QStringLiteral("balanca nao ligou"), MensagemDaExcecao(e));
        return;
    }
    FBalanca->LigarBalanca(b);
}

void TFrmKalvo::LerPesoSeNecessario(bool produtoPesado)
{
    const db::ConjuntoDados* t = TerminalAberto();
    const db::Campo* lerPeso = t ? t->acharCampo(QStringLiteral("LER_PESO")) : nullptr;
    FBalanca->LerPesoSeNecessario(produtoPesado, lerPeso && lerPeso->comoTexto().trimmed() == u"S");
}

void TFrmKalvo::AncorarGradesDeBusca()
{
    FAncoraBuscaP = pn_prod;
    FAncoraBuscaR = findChild<QWidget*>(QStringLiteral("PnCabecalhoR"));
    FAncoraBuscaD = findChild<QWidget*>(QStringLiteral("pnlLinhaProdutoDelivery"));
    FAncoraClie = findChild<QWidget*>(QStringLiteral("Panel13"));
    for (QWidget* w : std::initializer_list<QWidget*>{FAncoraBuscaP, FAncoraBuscaR, FAncoraBuscaD, FAncoraClie,
                                                     DBGridBuscaP, DBGridBuscaR, DBGridBuscaD, DBGridClie})
        if (w)
            w->installEventFilter(this);
    PosicionarGradesDeBusca();
}

void TFrmKalvo::EncostarGrade(TGradeBS* grade, const QWidget* painel, int altura)
{
    if (!grade || !painel || grade->parentWidget() != painel->parentWidget())
        return;
    const int topo = painel->geometry().bottom() + 1;
    // Never past the bottom of the page it drops over.
    const int livre = grade->parentWidget()->height() - topo;
    grade->setGeometry(painel->x(), topo, painel->width(), std::max(0, livre > 0 ? std::min(altura, livre) : altura));
}

void TFrmKalvo::PosicionarGradesDeBusca()
{
    EncostarGrade(DBGridBuscaP, FAncoraBuscaP, 260);
    EncostarGrade(DBGridBuscaR, FAncoraBuscaR, 220);
    EncostarGrade(DBGridBuscaD, FAncoraBuscaD, 220);
    EncostarGrade(DBGridClie, FAncoraClie, 170);
}

void TFrmKalvo::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    ArrumarCabecalho();
    ArrumarBarraDoItem();
    PosicionarGradesDeBusca();
}

// The header and the item bar get their width from the docking, after the form's resize.
bool TFrmKalvo::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == FPilulaServidor && e->type() == QEvent::MouseButtonRelease && FServidorNaTela) {
        NoHandler(this, [this] { FServidorNaTela->PilulaServidorClick(); });
        return true;
    }
    if (e->type() == QEvent::Resize) {
        if (alvo == FCabecalho)
            ArrumarCabecalho();
        else if (alvo == FBarraItem)
            ArrumarBarraDoItem();
    }
    // A search grid shown, or its panel moved or resized: the grid hangs from the panel again.
    const bool ancora = alvo && (alvo == FAncoraBuscaP || alvo == FAncoraBuscaR || alvo == FAncoraBuscaD || alvo == FAncoraClie);
    const bool grade = alvo && (alvo == DBGridBuscaP || alvo == DBGridBuscaR || alvo == DBGridBuscaD || alvo == DBGridClie);
    if ((ancora && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) || (grade && e->type() == QEvent::Show))
        PosicionarGradesDeBusca();
    return QMainWindow::eventFilter(alvo, e);
}

void TFrmKalvo::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    AtualizarBarraDoItem();
    // The showing runs when the program shows the screen, not when it comes back from minimised.
    if (FConfig.comoCaixa && !e->spontaneous() && !FJaMostrada) {
        FJaMostrada = true;
        FormShow();
    }
}

} // namespace kalvo
