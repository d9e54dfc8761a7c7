/*
 * Lets the user filter, mark and act on receivable titles in one dialog. FiltroAtual gathers the
 * chosen card, customer, search text, dates and sort column; Filtrar reads the data module's qryCR
 * with them and then refreshes columns, headings and counters. Row changes in that dataset reach
 * dsCRDataChange through a queued observer call, which decides the row actions and the drawer's
 * content. The actions themselves are handed in as TAcoesConsReceber and may be unbound, so they
 * are tested before use. The datasets are borrowed, hence the destructor detaches the observer and
 * the grids.
 */
#include "people/telas/uConsReceber.h"
#include "people/telas/uImpressoesConsReceber.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/module/uGanchosDados.h"
#include "log/uLogOperacao.h"
#include "people/uOpcoesReceber.h"
#include "people/uRegrasConsReceber.h"
#include "people/telas/uMolduraReceber.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Financeiro");
const QColor kTituloDaOrdem(13, 110, 253);
const QColor kTituloComum(0x21, 0x25, 0x29);
constexpr int kLargura = 1180;
constexpr int kAltura = 760;
// Used both to place the drawer and to shorten the list above it in GavetaClick.
constexpr int kAlturaGaveta = 190;

QString Moeda(Currency v)
{
    return QStringLiteral("R$ ") + v.ToString(2, true);
}
// Brazilian grouping: 1234 becomes "1.234".
QString Inteiro(int n)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n);
}

// Borrowed from the data module. Its current row is the title that the drawer, the marks and the
// row buttons work on.
db::ConsultaDados& Lista()
{
    return Dados->Conjuntos().qryCR;
}
db::ConsultaDados& Recebimentos()
{
    return Dados->Conjuntos().qryCRRecebimento;
}

QDate Hoje()
{
    return QDate::currentDate();
}

// Marks are written to the database, which a consultation copy must not change.
bool NaCopiaDeConsulta()
{
    // The hook is optional; while unbound, the database counts as the real one and marks may be
    // written.
    const auto& m = Dados->Ganchos().ModoLocal;
    return m && m->CopiaDeConsulta();
}

// The footer's actions, left to right, each bound by its own unit.
struct TAcaoDoRodape {
    // `acao` and `botao` are member pointers: one picks the function inside FAcoes, the other the
    // form's field that receives the created button. One row is thus enough for MontarRodape to
    // build and wire a button.
    const char* texto;
    const char* dica;
    TFuncaoBotao funcao;
    TAcoesConsReceber::TAcao TAcoesConsReceber::*acao;
    const char* nome;
    TBotaoBS* TfrmConsReceber::*botao;
};
// The rows' order is the order of creation. A new row also needs a place that enables its button:
// AtualizarPorSituacao for card actions, dsCRDataChange for row actions, MontarRodape for the
// rest.
const TAcaoDoRodape kAcoesDoRodape[] = {
    {"F6 · Carnê", "Carnê dos títulos marcados", fnImprimir, &TAcoesConsReceber::carne, "btnCarne",
     &TfrmConsReceber::btnCarne},
    {"F7 · Boleto", "Boletos dos títulos marcados", fnProcessar, &TAcoesConsReceber::boleto, "btnBoleto",
     &TfrmConsReceber::btnBoleto},
    {"F8 · Baixar", "Recebe o título", fnGravar, &TAcoesConsReceber::baixar, "btnBaixar", &TfrmConsReceber::btnBaixar},
    {"F9 · Baixa em Lote", "Recebe os títulos marcados", fnGravar, &TAcoesConsReceber::lote, "btnLote",
     &TfrmConsReceber::btnLote},
    {"F10 · Cobrar atrasados", "Aviso de atraso pelo WhatsApp", fnProcessar, &TAcoesConsReceber::aviso, "btnAviso",
     &TfrmConsReceber::btnAviso},
    {"F11 · Estornar", "Estorna o recebimento", fnCancelar, &TAcoesConsReceber::estornar, "btnEstornar",
     &TfrmConsReceber::btnEstornar},
    {"Posição de Recebíveis", "Saldo em aberto por cliente e por atraso", fnConsultar, &TAcoesConsReceber::posicao,
     "btnPosicao", &TfrmConsReceber::btnPosicao},
};

} // namespace

// Passes dataset notices on to the form. The form owns it through `d`, so the raw pointer back
// stays valid for its whole life.
struct TfrmConsReceber::Impl : db::ObservadorDados {
    TfrmConsReceber* f;
    // Set after observar has run, which tells the destructor that there is something to detach.
    bool observando = false;
    explicit Impl(TfrmConsReceber* form) : f(form) {}
    void avisar(db::ConjuntoDados&, const db::AvisoDados& a) override
    {
        using T = db::AvisoDados::Tipo;
        // Queued, so the form reacts from the event loop and not in the middle of the dataset's
        // own move. With the form as context object, Qt drops a call still pending when the form
        // is destroyed.
        if (a.tipo == T::Rolou || a.tipo == T::Aberto || a.tipo == T::Recarregado || a.tipo == T::Fechado)
            QMetaObject::invokeMethod(
                f, [form = f] { form->dsCRDataChange(); }, Qt::QueuedConnection);
    }
};

TfrmConsReceber::TfrmConsReceber(QWidget* pai, TAcoesConsReceber acoes)
    : QDialog(pai), FAcoes(std::move(acoes)), FTimer(new QTimer(this)), d(std::make_unique<Impl>(this))
{
    setObjectName(QStringLiteral("frmConsReceber"));
    setWindowTitle(QStringLiteral("Contas à Receber"));
    const TMolduraReceber m =
        MontarMolduraReceber(this, QStringLiteral("Contas à Receber"),
                             QStringLiteral("Títulos da empresa, recebimentos e cobrança."), kLargura, kAltura);
    QWidget* c = m.Corpo;
    // The body's width less a margin of 20 on each side: 1140.
    const int largura = kLargura - 40;
    MontarCartoes(c, largura);
    MontarFiltro(c);
    MontarTotais(c);
    MontarLista(c, largura);
    MontarGaveta(c, largura);
    MontarRodape(m.Rodape);
    // Needs the widgets built above, since it connects to them. CarregarClientes comes after it
    // and therefore has to block the customer list's signals.
    LigarSinais();
    CarregarClientes();
    AplicarTema(this);
    m.Rodape->Arrumar();
    PintarCartoes();
    // Touches grid columns as well as footer buttons, so both must have been built.
    AtualizarPorSituacao();
    AtualizarPeriodo();
    // Attached once the drawer and footer widgets that dsCRDataChange uses exist.
    Lista().observar(d.get());
    d->observando = true;
    DBGrid2->DefinirConjunto(&Recebimentos());
}

void TfrmConsReceber::MontarCartoes(QWidget* c, int largura)
{
    // Five cards with four gaps of 12: (1140 - 48) / 5 gives 218, so the cards start at 20, 250,
    // 480, 710 and 940. Another number of cards needs both constants here changed.
    const int larguraCartao = (largura - 4 * 12) / 5;
    for (int i = 0; i < kQtdCartoesReceber; ++i) {
        auto* cartao = new QFrame(c);
        // PintarCartoes addresses the frame by this name. QLabel is itself a QFrame, so a rule for
        // plain QFrame would draw the border around the labels too.
        cartao->setObjectName(QStringLiteral("cartao%1").arg(i));
        cartao->setGeometry(20 + i * (larguraCartao + 12), 70, larguraCartao, 64);
        cartao->setCursor(Qt::PointingHandCursor);
        // A QFrame has no click signal; eventFilter turns the mouse release into CartaoClick.
        cartao->installEventFilter(this);
        FNumSit[i] = new QLabel(cartao);
        FNumSit[i]->setGeometry(14, 6, larguraCartao - 28, 32);
        FNumSit[i]->setFont(FonteDoTema(22, true));
        FRotSit[i] = new QLabel(QString::fromUtf8(CartoesReceber()[i].nome), cartao);
        FRotSit[i]->setGeometry(14, 38, larguraCartao - 28, 20);
        FRotSit[i]->setFont(FonteDoTema(11, true));
        // The labels let the mouse through, so the release arrives at the frame that eventFilter
        // compares with.
        for (QLabel* l : {FNumSit[i], FRotSit[i]})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        FCartaoSit[i] = cartao;
    }
}

void TfrmConsReceber::MontarFiltro(QWidget* c)
{
    cbCliente = ListaReceber(c, QStringLiteral("cbCliente"), 20, 146, 330);
    edtLoc = EditReceber(c, QStringLiteral("edtLoc"), 362, 146, 330);
    edtLoc->setMaxLength(35);
    lblPeriodo = RotuloReceber(c, QString(), 704, 140, 200);
    lblPeriodo->setObjectName(QStringLiteral("lblPeriodo"));
    edtDataIni = new TCampoData(c);
    edtDataIni->setObjectName(QStringLiteral("edtDataIni"));
    edtDataIni->setGeometry(704, 160, 130, 32);
    edtDataFim = new TCampoData(c);
    edtDataFim->setObjectName(QStringLiteral("edtDataFim"));
    edtDataFim->setGeometry(842, 160, 130, 32);
    // Both dates start empty, which FiltroAtual hands on as null dates.
    edtDataIni->Limpar();
    edtDataFim->Limpar();
    // A plain holder: the body panel would line its own buttons up.
    auto* botoesDoFiltro = new QWidget(c);
    botoesDoFiltro->setGeometry(980, 152, 180, 44);
    btnFiltrar = CriarBotaoFuncao(botoesDoFiltro, QStringLiteral("Filtrar"), QStringLiteral("Filtra pelo período"),
                                  fnConsultar, [this] {
                                      Filtrar();
                                      edtLoc->setFocus();
                                  });
    btnFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
    btnFiltrar->setGeometry(4, 4, 86, 38);
    btnAtualizar = CriarBotaoFuncao(botoesDoFiltro, QStringLiteral("F5 · Atualizar"),
                                    QStringLiteral("Lê a lista de novo"), fnAtualizar, [this] { Atualizar(); });
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    btnAtualizar->setGeometry(96, 4, 84, 38);
}

void TfrmConsReceber::MontarTotais(QWidget* c)
{
    ChckSeleciona = new QCheckBox(QStringLiteral("Marcar todos"), c);
    ChckSeleciona->setObjectName(QStringLiteral("ChckSeleciona"));
    ChckSeleciona->setGeometry(20, 204, 140, 24);
    lblContagem = RotuloReceber(c, QString(), 170, 204, 300);
    lblContagem->setObjectName(QStringLiteral("lblContagem"));
    // Kept in a field because AtualizarContadores recolours it with the chosen card; the
    // "RECEBIDO" caption below keeps its colour and needs no pointer.
    lblAReceberRotulo = RotuloReceber(c, QStringLiteral("A RECEBER |"), 640, 204, 100);
    lblAReceber = RotuloReceber(c, QString(), 740, 204, 160);
    lblAReceber->setObjectName(QStringLiteral("lblAReceber"));
    RotuloReceber(c, QStringLiteral("RECEBIDO |"), 910, 204, 90);
    lblRecebido = RotuloReceber(c, QString(), 1000, 204, 160);
    lblRecebido->setObjectName(QStringLiteral("lblRecebido"));
}

void TfrmConsReceber::MontarLista(QWidget* c, int largura)
{
    dbGrid1 = new TGradeBS(c);
    dbGrid1->setObjectName(QStringLiteral("dbGrid1"));
    dbGrid1->SetModelo(gmLista);
    // No editing in the cells: marks change through dbGrid1CellClick, which works on the dataset.
    dbGrid1->SetReadOnly(true);
    dbGrid1->SetEdicao(false);
    dbGrid1->SetBotaoIncluir(false);
    dbGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    AplicarVisualGrade(dbGrid1);
    // QHeaderView emits sectionClicked for clickable sections only, and the sorting depends on
    // that signal.
    dbGrid1->horizontalHeader()->setSectionsClickable(true);
    dbGrid1->horizontalHeader()->setFont(FonteDoTema(12));
    // The height is 760 - 236 - 150 = 374. GavetaClick repeats this sum, so the two must change
    // together.
    dbGrid1->setGeometry(20, 236, largura, kAltura - 236 - 150);
    dbGrid1->DefinirConjunto(&Lista());
    dbGrid1->SetTextoVazio(QStringLiteral("Nenhum título neste filtro."));
}

void TfrmConsReceber::MontarGaveta(QWidget* c, int largura)
{
    // Placed by hand: the body panel lines up only the buttons made through CriarBotao.
    btGaveta = new TBotaoBS(c);
    btGaveta->SetCaption(QStringLiteral("+"));
    btGaveta->SetHint(QStringLiteral("Recebimentos e produtos do título"));
    btGaveta->SetShowHint(true);
    btGaveta->SetEstilo(ebSecundario);
    btGaveta->SetTom(tmContorno);
    connect(btGaveta, &TBotaoBS::OnClick, this, [this] { GavetaClick(); });
    btGaveta->setObjectName(QStringLiteral("btGaveta"));
    btGaveta->setGeometry(20, kAltura - 146, 36, 30);
    pgGaveta = new QTabWidget(c);
    pgGaveta->setObjectName(QStringLiteral("pgGaveta"));
    // Created without a parent; addTab below gives the page to pgGaveta.
    auto* paginaRec = new QWidget;
    DBGrid2 = new TGradeBS(paginaRec);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->SetModelo(gmLista);
    DBGrid2->SetReadOnly(true);
    DBGrid2->SetEdicao(false);
    DBGrid2->SetBotaoIncluir(false);
    AplicarVisualGrade(DBGrid2);
    DBGrid2->setGeometry(4, 4, largura - 160, kAlturaGaveta - 44);
    DBGrid2->installEventFilter(this);
    // Lies on the same rectangle as DBGrid2; dsCRDataChange shows one of the two.
    lblSemRecebimento = new QLabel(QStringLiteral("Este título ainda não teve nenhum recebimento."), paginaRec);
    lblSemRecebimento->setObjectName(QStringLiteral("lblSemRecebimento"));
    lblSemRecebimento->setAlignment(Qt::AlignCenter);
    lblSemRecebimento->setGeometry(4, 4, largura - 160, kAlturaGaveta - 44);
    btnRecibo = CriarBotaoFuncao(paginaRec, QStringLiteral("Imprimir o recibo"),
                                 QStringLiteral("Recibo do recebimento"), fnImprimir, [this] {
                                     // Tested at the click, because calling an empty std::function
                                     // throws.
                                     if (FAcoes.recibo)
                                         FAcoes.recibo(*this);
                                 });
    btnRecibo->setObjectName(QStringLiteral("btnRecibo"));
    btnRecibo->setGeometry(largura - 150, 4, 140, 38);
    auto* paginaProd = new QWidget;
    grdProdutos = new QTableWidget(0, 5, paginaProd);
    grdProdutos->setObjectName(QStringLiteral("grdProdutos"));
    grdProdutos->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição"),
                                            QStringLiteral("Qtd."), QStringLiteral("Preço"), QStringLiteral("Total")});
    grdProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProdutos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdProdutos->setGeometry(4, 4, largura - 160, kAlturaGaveta - 44);
    grdProdutos->installEventFilter(this);
    btnPedido = CriarBotaoFuncao(paginaProd, QStringLiteral("Imprimir o pedido"), QStringLiteral("Pedido da venda"),
                                 fnImprimir, [this] {
                                     if (FAcoes.pedido)
                                         FAcoes.pedido(*this);
                                 });
    btnPedido->setObjectName(QStringLiteral("btnPedido"));
    btnPedido->setGeometry(largura - 150, 4, 140, 38);
    // The order matters: index 1 is the products page, and LigarSinais, GavetaClick and
    // dsCRDataChange test for that number.
    pgGaveta->addTab(paginaRec, QStringLiteral("Parcelas recebidas"));
    pgGaveta->addTab(paginaProd, QStringLiteral("Produtos da venda"));
    // The drawer covers 424 to 614, just above its button. The open list is cut to 184 high and
    // ends at 420, so the two do not overlap.
    pgGaveta->setGeometry(20, kAltura - 146 - kAlturaGaveta, largura, kAlturaGaveta);
    pgGaveta->hide();
    // Stays off until dsCRDataChange finds a receipt, while the order button depends just on its
    // action being bound.
    btnRecibo->setEnabled(false);
    btnPedido->setEnabled(bool(FAcoes.pedido));
}

// Footer: the actions, each disabled until its unit binds it.
void TfrmConsReceber::MontarRodape(TRodapeBS* rodape)
{
    for (const TAcaoDoRodape& a : kAcoesDoRodape) {
        // Refers to a member of FAcoes, not to a loop variable, so the lambda's capture by
        // reference stays valid while the form lives.
        TAcoesConsReceber::TAcao& alvo = FAcoes.*a.acao;
        TBotaoBS* b =
            CriarBotaoFuncao(rodape, QString::fromUtf8(a.texto), QString::fromUtf8(a.dica), a.funcao, [this, &alvo] {
                if (alvo)
                    alvo(*this);
            });
        b->setObjectName(QString::fromLatin1(a.nome));
        // Fills the form's own field, such as btnCarne, which the key handling and the enabling
        // code use later.
        this->*a.botao = b;
    }
    // This action depends on neither the card nor the current row, so it is settled once here.
    btnPosicao->setEnabled(bool(FAcoes.posicao));
    cxSair = CriarBotaoFuncao(rodape, QStringLiteral("ESC · Fechar"), QStringLiteral("Fecha a tela"), fnSair,
                              [this] { reject(); });
    cxSair->setObjectName(QStringLiteral("cxSair"));
}

void TfrmConsReceber::LigarSinais()
{
    FTimer->setSingleShot(true);
    // Starting a running timer begins its count again, so quick typing filters once, 250 ms after
    // the last letter, and not once per letter.
    FTimer->setInterval(250);
    connect(FTimer, &QTimer::timeout, this, [this] { BuscaVenceu(); });
    // Kept as replaceable functions, which is why their callers test them before calling.
    ReiniciarBusca = [this] { FTimer->start(); };
    PararBusca = [this] { FTimer->stop(); };

    connect(edtLoc, &QLineEdit::textChanged, this, [this] {
        // Typed letters show in upper case.
        const QString alto = edtLoc->text().toUpper();
        if (alto != edtLoc->text()) {
            const int pos = edtLoc->cursorPosition();
            // Without the blocker setText would emit textChanged again. The cursor is put back
            // because setText moves it to the end.
            const QSignalBlocker b(edtLoc);
            edtLoc->setText(alto);
            edtLoc->setCursorPosition(pos);
        }
        if (ReiniciarBusca)
            ReiniciarBusca();
    });
    connect(dbGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { dbGrid1TitleClick(s); });
    // The column is ignored: a click anywhere in the row toggles the title's mark.
    connect(dbGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            dbGrid1CellClick(i.row());
    });
    connect(dbGrid1, &TGradeBS::OnDesenharCelula, this,
            [this](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State) {
                DesenharCelula(p, r, i.row(), i.column());
            });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            DBGrid2DblClick(i.row());
    });
    // `clicked` comes from the user alone; a setChecked from code does not emit it.
    connect(ChckSeleciona, &QCheckBox::clicked, this, [this] { ChckSelecionaClick(); });
    connect(cbCliente, &TCampoLista::OnTrocar, this, [this] { TrocouCliente(); });
    connect(pgGaveta, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            TabSheet3Show();
    });
    // DBGrid2 and grdProdutos received their filter in MontarGaveta; together these four let the
    // function keys work wherever the focus is among them.
    edtLoc->installEventFilter(this);
    dbGrid1->installEventFilter(this);
}

TfrmConsReceber::~TfrmConsReceber()
{
    // The data module owns the query, so once Dados is null there is nothing left to detach from.
    if (d->observando && Dados)
        Lista().deixarDeObservar(d.get());
    // The grids are child widgets and are destroyed after this body; until then they must not hold
    // on to the borrowed datasets.
    dbGrid1->DefinirConjunto(nullptr);
    DBGrid2->DefinirConjunto(nullptr);
}

// FCodCliente runs parallel to the customer list: the code at position i belongs to the item at
// position i, and ClienteEscolhido relies on it.
void TfrmConsReceber::CarregarClientes()
{
    const auto opcoes = ClientesDoConsReceber(Dados->Transacao());
    FCodCliente.clear();
    for (const auto& o : opcoes)
        FCodCliente << QString::number(o.codigo);
    // Filling the list must not raise OnTrocar, which would clear marks and run a filter while the
    // form is still being built.
    const QSignalBlocker b(cbCliente);
    EncherLista(cbCliente, opcoes, 0);
}

qint64 TfrmConsReceber::ClienteEscolhido() const
{
    const int i = cbCliente->ItemIndex();
    // 0 stands for no customer, also when nothing is selected.
    return i >= 0 && i < FCodCliente.size() ? FCodCliente[i].toLongLong() : 0;
}

TFiltroReceber TfrmConsReceber::FiltroAtual() const
{
    TFiltroReceber f;
    f.empresa = Dados->idEmpresa;
    f.cliente = ClienteEscolhido();
    f.texto = edtLoc->text();
    f.idx = idx;
    f.vOrdem = vOrdem;
    f.situacao = FSituacao;
    // An empty field becomes a null QDate, so the filter can tell "no limit typed" from a real
    // date.
    f.inicial = edtDataIni->Vazio() ? QDate() : edtDataIni->Data();
    f.final = edtDataFim->Vazio() ? QDate() : edtDataFim->Data();
    const auto& emp = Dados->qryEmpresa();
    // Searching by part needs an open company row with "S" in PESQUISA_POR_PARTE; a closed or
    // empty query means false.
    f.porParte = emp.ativo() && !emp.vazio()
                 && emp.campo(QStringLiteral("PESQUISA_POR_PARTE")).comoTexto().trimmed() == QLatin1String("S");
    return f;
}

// Reads the list again with the current filter. The grid's controls are off while the query and
// its field titles change, and are switched on again on both ways out.
void TfrmConsReceber::Filtrar()
{
    const TFiltroReceber f = FiltroAtual();
    auto& q = Lista();
    q.desligarControles();
    try {
        FiltrarReceber(q, f);
        for (int i = 0; i < q.quantidadeDeCampos(); ++i) {
            auto& campo = q.campo(i);
            // Titles go to fields by position, so the select must deliver the list's columns first
            // and in ColunasReceber's order. Fields after them are hidden but can still be read by
            // name.
            campo.definirVisivel(i < kQtdColunasReceber);
            if (i < kQtdColunasReceber)
                campo.definirTitulo(QString::fromUtf8(ColunasReceber()[i].titulo));
        }
    } catch (...) {
        // Without this a failed query would leave the controls switched off for good.
        q.religarControles();
        throw;
    }
    q.religarControles();
    AlinharTitulosNumericos(dbGrid1);
    // Comes after the loop that marks the list's columns visible, so the card's own hiding has the
    // last word.
    AtualizarPorSituacao();
    PintarTitulos();
    AtualizarContadores();
}

// One read delivers the figures for the cards together. The chosen card's entry also feeds the two
// totals and the count, so FSituacao must be a valid index; CartaoClick refuses others.
void TfrmConsReceber::AtualizarContadores()
{
    const auto r = ContadoresReceber(Dados->Transacao(), FiltroAtual());
    for (int i = 0; i < kQtdCartoesReceber; ++i)
        FNumSit[i]->setText(Inteiro(r.cartoes[i].qtd));
    const auto& escolhido = r.cartoes[FSituacao];
    lblAReceber->setText(Moeda(escolhido.aReceber));
    lblRecebido->setText(Moeda(escolhido.recebido));
    lblContagem->setText(TextoDaContagemReceber(escolhido.qtd, FSituacao));
    // The received card has nothing left to collect in focus, so its total takes the secondary
    // text colour instead of the card's.
    const QColor cor =
        FSituacao == kCartaoRecebidas ? QColor(CorTextoSecundario) : QColor::fromRgb(CartoesReceber()[FSituacao].cor);
    for (QLabel* l : {lblAReceberRotulo, lblAReceber}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, cor);
        l->setPalette(p);
    }
}

void TfrmConsReceber::PintarCartoes()
{
    for (int i = 0; i < kQtdCartoesReceber; ++i) {
        const QColor cor = QColor::fromRgb(CartoesReceber()[i].cor);
        const bool escolhido = i == FSituacao;
        // The chosen card is filled with its full colour and gets a text colour picked to
        // contrast; the others use adjusted shades of it and keep the colour for the text.
        const QColor fundo = escolhido ? cor : AjustarLuz(cor, -80);
        const QColor borda = escolhido ? cor : AjustarLuz(cor, -55);
        const QColor texto = escolhido ? CorDoTextoSobre(cor) : cor;
        FCartaoSit[i]->setStyleSheet(
            QStringLiteral("QFrame#cartao%1 { background: %2; border: 1px solid %3; border-radius: 8px; }"
                           "QLabel { color: %4; background: transparent; border: none; }")
                .arg(i)
                .arg(fundo.name(), borda.name(), texto.name()));
    }
}

// Visibility follows the card, enabling follows whether the action is bound. Both count for the
// function keys too, since keyPressEvent clicks a button only when it is visible and enabled.
void TfrmConsReceber::AtualizarPorSituacao()
{
    const TElementosDaSituacao e = ElementosDaSituacaoReceber(FSituacao);
    dbGrid1->setColumnHidden(crFlag, !e.marcar);
    ChckSeleciona->setVisible(e.marcar);
    btnLote->setVisible(e.marcar);
    btnAviso->setVisible(e.aviso);
    btnBoleto->setVisible(e.boletoCarne);
    btnCarne->setVisible(e.boletoCarne);
    dbGrid1->setColumnHidden(crAtraso, !e.atraso);
    for (int col : {int(crDesconto), int(crJuros), int(crVRecebido), int(crRecebidoEm)})
        dbGrid1->setColumnHidden(col, !e.recebimento);
    btnCarne->setEnabled(bool(FAcoes.carne));
    btnBoleto->setEnabled(bool(FAcoes.boleto));
    btnLote->setEnabled(bool(FAcoes.lote));
    btnAviso->setEnabled(bool(FAcoes.aviso));
}

void TfrmConsReceber::AtualizarPeriodo()
{
    lblPeriodo->setText(RotuloDoPeriodoReceber(FSituacao));
    const int coluna = FSituacao == kCartaoRecebidas ? crRecebidoEm : crVencimento;
    // FColPeriodo is negative until the first call, which just records the column. Going from a
    // card dated by crVencimento to the received one, dated by crRecebidoEm, clears the dates;
    // moving between two due-date cards keeps them.
    if (coluna != FColPeriodo) {
        // The dates typed for one column mean nothing for the other.
        if (FColPeriodo >= 0) {
            edtDataIni->Limpar();
            edtDataFim->Limpar();
        }
        FColPeriodo = coluna;
    }
}

void TfrmConsReceber::CartaoClick(int indice)
{
    // Keeps FSituacao inside the card tables, which other methods index without a test.
    if (indice < 0 || indice >= kQtdCartoesReceber)
        return;
    FSituacao = indice;
    PintarCartoes();
    AtualizarPorSituacao();
    // Must precede Filtrar, as it may clear the dates that the filter reads.
    AtualizarPeriodo();
    LogPasso(kArea, QStringLiteral("contas a receber"),
             QStringLiteral("situacao ") + QString::fromUtf8(CartoesReceber()[indice].nome));
    Filtrar();
}

void TfrmConsReceber::PintarTitulos()
{
    // Marks the sort column's heading and resets the others, so the previous sort column loses its
    // colour.
    for (int i = 0; i < dbGrid1->QuantidadeDeColunas(); ++i)
        if (TColunaBS* col = dbGrid1->Coluna(i))
            col->TitleColor = i == idx ? kTituloDaOrdem : kTituloComum;
    QFont normal = FonteDoTema(12);
    dbGrid1->horizontalHeader()->setFont(normal);
    dbGrid1->horizontalHeader()->viewport()->update();
}

// Sorts by the clicked column and makes it the one searched. A second click on the same column
// turns " ASC" into " DESC" and back; another column starts at " ASC".
void TfrmConsReceber::dbGrid1TitleClick(int coluna)
{
    if (coluna < 0 || coluna >= kQtdColunasReceber)
        return;
    {
        // The old text belonged to another search. Clearing it silently avoids starting the timer,
        // since this method filters by itself at the end.
        const QSignalBlocker b(edtLoc);
        edtLoc->clear();
    }
    // A search typed just before the click could still be waiting and would read the list a second
    // time.
    if (PararBusca)
        PararBusca();
    if (coluna == idx)
        vOrdem = vOrdem == QLatin1String(" ASC") ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    else {
        idx = coluna;
        vOrdem = QStringLiteral(" ASC");
    }
    edtLoc->setPlaceholderText(DicaDaBuscaReceber(idx));
    edtLoc->setToolTip(DicaDaBuscaReceber(idx));
    // A date column is searched through the period, so the focus goes to the first date instead of
    // the text.
    if (ColunaDeDataReceber(idx))
        edtDataIni->SetFocus();
    else
        edtLoc->setFocus();
    Filtrar();
}

void TfrmConsReceber::BuscaVenceu()
{
    if (PararBusca)
        PararBusca();
    Filtrar();
}

void TfrmConsReceber::TrocouCliente()
{
    // A new customer starts without the marks left on his titles.
    if (const qint64 cliente = ClienteEscolhido(); cliente > 0)
        Dados->limpaFlagCR(cliente);
    // Read after the marks are cleared, so the list shows the titles unmarked. With no customer
    // chosen, marks stay and the list is still read.
    Filtrar();
}

void TfrmConsReceber::dbGrid1CellClick(int linha)
{
    auto& q = Lista();
    // The clicked row is checked against the dataset, which may be closed or shorter by now; on a
    // consultation copy the click changes nothing.
    if (!q.ativo() || linha < 0 || linha >= q.quantidade() || NaCopiaDeConsulta())
        return;
    // The mark is toggled on the dataset's current row, so it is moved to the clicked one first.
    q.irPara(linha);
    AlternarMarcaReceber(q, Dados->idUsuario);
    // The mark is drawn by DesenharCelula, hence the repaint.
    dbGrid1->viewport()->update();
}

void TfrmConsReceber::DBGrid2DblClick(int linha)
{
    auto& r = Recebimentos();
    // The double click is a shortcut for the receipt button and obeys the same conditions.
    if (!r.ativo() || linha < 0 || linha >= r.quantidade() || !FAcoes.recibo || !btnRecibo->isEnabled())
        return;
    // Makes the clicked receipt the current one before the action is called, as the action gets
    // just the form.
    r.irPara(linha);
    FAcoes.recibo(*this);
}

void TfrmConsReceber::ChckSelecionaClick()
{
    if (NaCopiaDeConsulta()) {
        const QSignalBlocker b(ChckSeleciona);
        // The click has already flipped the box, so flipping it once more restores what the user
        // saw before.
        ChckSeleciona->setChecked(!ChckSeleciona->isChecked());
        return;
    }
    if (Lista().ativo())
        MarcarTodosReceber(Lista(), ChckSeleciona->isChecked(), Dados->idUsuario);
    // Reads list and totals again after the marks were written in bulk.
    Filtrar();
}

void TfrmConsReceber::GavetaClick()
{
    const bool abrir = !pgGaveta->isVisible();
    pgGaveta->setVisible(abrir);
    btGaveta->SetCaption(abrir ? QStringLiteral("-") : QStringLiteral("+"));
    const int base = kAltura - 236 - 150;
    // 374 with the drawer closed, 374 - 190 = 184 with it open.
    dbGrid1->setFixedHeight(abrir ? base - kAlturaGaveta : base);
    // Opening the drawer does not change the tab, so currentChanged stays silent and the products
    // must be loaded here.
    if (abrir && pgGaveta->currentIndex() == 1)
        TabSheet3Show();
}

void TfrmConsReceber::TabSheet3Show()
{
    // Emptied before the tests, so a title without a sale shows no rows instead of the previous
    // title's products.
    grdProdutos->setRowCount(0);
    auto& q = Lista();
    if (!q.ativo() || q.vazio() || q.campo(QStringLiteral("FK_VENDA")).nulo())
        return;
    // The left join keeps an item whose product no longer has a row; its description is then
    // empty.
    db::Consulta itens(Dados->Transacao(),
                       QStringLiteral("select d.ID_PRODUTO, p.DESCRICAO, d.QTD, d.PRECO, d.TOTAL from VENDAS_DETALHE d "
                                      "left join PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :VENDA "
                                      "order by d.CODIGO"));
    itens.param(QStringLiteral("VENDA"), q.campo(QStringLiteral("FK_VENDA")).comoInteiro());
    itens.executar();
    for (; !itens.eof(); itens.proximo()) {
        const int r = grdProdutos->rowCount();
        grdProdutos->insertRow(r);
        grdProdutos->setItem(r, 0, new QTableWidgetItem(itens.campo(0).comoTexto()));
        grdProdutos->setItem(r, 1, new QTableWidgetItem(itens.campo(1).comoTexto()));
        grdProdutos->setItem(
            r, 2,
            new QTableWidgetItem(
                QLocale(QLocale::Portuguese, QLocale::Brazil).toString(itens.campo(2).comoReal(), 'f', 3)));
        grdProdutos->setItem(r, 3, new QTableWidgetItem(Moeda(itens.campo(3).comoMoeda())));
        grdProdutos->setItem(r, 4, new QTableWidgetItem(Moeda(itens.campo(4).comoMoeda())));
    }
}

// Brings the buttons and the drawer in line with the current title. It arrives queued, so the row
// is read afresh here and may be missing.
void TfrmConsReceber::dsCRDataChange()
{
    auto& q = Lista();
    const bool linha = q.ativo() && !q.vazio() && q.linhaAtual() >= 0;
    const QString sit = linha ? q.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed() : QString();
    // "T" turns receiving off and "A" turns reversing off; another status leaves both available if
    // their actions are bound. Without a current row both are off.
    btnBaixar->setEnabled(linha && sit != QLatin1String("T") && bool(FAcoes.baixar));
    btnEstornar->setEnabled(linha && sit != QLatin1String("A") && bool(FAcoes.estornar));
    const auto& r = Recebimentos();
    // A closed dataset counts as no receipts, which shows the message in place of the grid.
    const bool semRecebimento = !r.ativo() || r.vazio();
    lblSemRecebimento->setVisible(semRecebimento);
    DBGrid2->setVisible(!semRecebimento);
    btnRecibo->setEnabled(!semRecebimento && bool(FAcoes.recibo));
    // The products cost a query per title, so moving through the list loads them only while their
    // page can be seen.
    if (pgGaveta->isVisible() && pgGaveta->currentIndex() == 1)
        TabSheet3Show();
}

void TfrmConsReceber::Atualizar()
{
    auto& q = Lista();
    const bool tinha = q.ativo() && !q.vazio() && q.linhaAtual() >= 0;
    // Taken before Filtrar, which reads the list again and loses the position.
    const qint64 codigo = tinha ? q.campo(QStringLiteral("CODIGO")).comoInteiro() : 0;
    Filtrar();
    if (tinha)
        q.localizar(QStringLiteral("CODIGO"), codigo);
}

// Draws the status, delay, billing and mark columns; other columns get nothing from here.
void TfrmConsReceber::DesenharCelula(QPainter* p, const QRect& r, int linha, int coluna)
{
    auto& q = Lista();
    if (!q.ativo() || linha < 0 || linha >= q.quantidade())
        return;
    // Reads the painted row by index without moving the dataset, since a move would notify the
    // observer and change the current title during painting.
    auto valor = [&](const char* campo) { return q.valorEm(linha, q.campo(QString::fromLatin1(campo)).indice()); };
    const QString sit = valor("SITUACAO").comoTexto().trimmed();
    const QDate venc = valor("DTVENCIMENTO").comoData();
    const bool atual = linha == q.linhaAtual();
    auto fundo = [&] { PintarFundoLinhaSemRealce(*p, dbGrid1, r, coluna, true, atual); };
    switch (coluna) {
    case crSituacao:
        fundo();
        PintarSeloNaCelula(*p, r, TextoDaSituacao(sit, venc, Hoje()),
                           QColor::fromRgb(CorDaSituacaoDoTitulo(sit, venc, Hoje())));
        break;
    case crAtraso: {
        fundo();
        const int dias = DiasDeAtraso(sit, venc, Hoje());
        // Zero or fewer days leaves the cell blank; 12 days shows "12 d" in the colour for that
        // delay.
        if (dias > 0) {
            p->setPen(QColor::fromRgb(CorDoAtrasoReceber(dias)));
            p->drawText(r, Qt::AlignCenter, Inteiro(dias) + QStringLiteral(" d"));
        }
        break;
    }
    case crCobranca:
        fundo();
        p->drawText(r, Qt::AlignCenter, NomeDaCobrancaReceber(valor("TIPO").comoTexto().trimmed()));
        break;
    case crFlag:
        fundo();
        // A title that cannot be marked gets no box at all, so the user sees that it does not take
        // part.
        if (TituloMarcavel(sit, valor("VL_RESTANTE").comoMoeda())) {
            const bool marcado = valor("FLAG").comoTexto() == QLatin1String("S");
            // A box of 14 by 14 around the cell's centre: with the centre at (50, 10) it spans 43
            // to 56 and 3 to 16, and the tick runs (46, 9), (48, 13), (53, 6).
            const QRect caixa(r.center().x() - 7, r.center().y() - 7, 14, 14);
            PintarRetanguloArredondado(*p, caixa, 3, marcado ? CorFoco : CorBranca,
                                       marcado ? CorFoco : CorTextoSecundario);
            if (marcado) {
                p->setPen(QPen(CorBranca, 2));
                p->drawLine(caixa.left() + 3, caixa.center().y(), caixa.center().x() - 1, caixa.bottom() - 3);
                p->drawLine(caixa.center().x() - 1, caixa.bottom() - 3, caixa.right() - 3, caixa.top() + 3);
            }
        }
        break;
    default:
        break;
    }
}

// In a value column "12,50" passes key by key while a point is refused; the number column takes
// digits alone. eventFilter asks this before the key reaches the search field.
bool TfrmConsReceber::AceitaTecla(QChar c) const
{
    if (idx == crNumero)
        return c.isDigit();
    if (ColunaDeValorReceber(idx))
        return c.isDigit() || c == u',';
    return true;
}

void TfrmConsReceber::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    LogPasso(kArea, QStringLiteral("contas a receber"), QStringLiteral("tela aberta"));
    Dados->vForm = this;
    // A negative idx means the list was never sorted. The title click then picks the number column
    // and does the first read; showing the form again keeps the sort chosen earlier.
    if (idx < 0) {
        AtualizarPorSituacao();
        AtualizarPeriodo();
        dbGrid1TitleClick(crNumero);
    }
    DistribuirLarguras(dbGrid1, QStringLiteral("HISTORICO=55;RAZAO=45"));
    // Comes last because the title click above may have moved the focus.
    edtLoc->setFocus();
}

// QDialog's accept and reject both end here, so a search still waiting is stopped and cannot
// filter a closed form.
void TfrmConsReceber::done(int r)
{
    if (PararBusca)
        PararBusca();
    QDialog::done(r);
}

void TfrmConsReceber::keyPressEvent(QKeyEvent* e)
{
    // A key does no more than its button would: hidden or disabled means the key is ignored.
    auto seOferecido = [&](TBotaoBS* b) {
        if (b->isVisible() && b->isEnabled())
            b->Click();
    };
    switch (e->key()) {
    case Qt::Key_F4:
        // F4 is swallowed and does not reach QDialog.
        return;
    case Qt::Key_F5:
        Atualizar();
        return;
    case Qt::Key_F6:
        seOferecido(btnCarne);
        return;
    case Qt::Key_F7:
        seOferecido(btnBoleto);
        return;
    case Qt::Key_F8:
        seOferecido(btnBaixar);
        return;
    case Qt::Key_F9:
        seOferecido(btnLote);
        return;
    case Qt::Key_F10:
        seOferecido(btnAviso);
        return;
    case Qt::Key_F11:
        seOferecido(btnEstornar);
        return;
    case Qt::Key_F12:
        cbCliente->setFocus();
        return;
    case Qt::Key_Escape:
        // An open print panel goes first, as its "Sair" does; the browser stays.
        for (auto* painel : findChildren<TPainelImpressaoReceber*>())
            if (painel->isVisible()) {
                painel->btnSair->Click();
                return;
            }
        // QDialog answers Esc with reject, which leads to done.
        QDialog::keyPressEvent(e);
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TfrmConsReceber::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        // Cards are recognised by pointer; the release is consumed once the card has been chosen.
        for (int i = 0; i < kQtdCartoesReceber; ++i)
            if (alvo == FCartaoSit[i]) {
                CartaoClick(i);
                return true;
            }
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // The form's keys come first wherever the focus is.
    if (k->key() >= Qt::Key_F4 && k->key() <= Qt::Key_F12) {
        // Called directly, and true is returned, so the focused widget does not act on the same
        // key as well.
        keyPressEvent(k);
        return true;
    }
    // Ctrl+Del is consumed before the three grids can see it.
    if ((alvo == dbGrid1 || alvo == DBGrid2 || alvo == grdProdutos) && k->key() == Qt::Key_Delete
        && (k->modifiers() & Qt::ControlModifier))
        return true;
    if (alvo == edtLoc) {
        auto& q = Lista();
        // Arrow keys in the search field move the list's current row, so the user can type and
        // browse without leaving the field.
        if (MoverPelaSeta(q, k->key()))
            return true;
        const QString t = k->text();
        // Keys without printable text, such as Backspace, and Ctrl combinations pass; printable
        // ones must suit the sorted column.
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & Qt::ControlModifier) && !AceitaTecla(t.at(0)))
            return true;
    }
    return QDialog::eventFilter(alvo, e);
}

// Runs the browser in the cash register's mode, with the current lot noted in the data module
// until the dialog closes.
void AbrirContasAReceberDoCaixa(QWidget* pai, TAcoesConsReceber acoes)
{
    struct TModoCaixa {
        TModoCaixa()
        {
            Dados->vLancamentoCaixa = true;
            Dados->vidLote = Dados->Lote;
        }
        // Being a destructor, it also ends the mode when the dialog throws. `modo` is declared
        // before the form, so the form is destroyed while the mode is still on.
        ~TModoCaixa()
        {
            Dados->vLancamentoCaixa = false;
            Dados->vidLote = 0;
        }
    } modo;
    TfrmConsReceber f(pai, std::move(acoes));
    f.exec();
}

} // namespace kalvo
