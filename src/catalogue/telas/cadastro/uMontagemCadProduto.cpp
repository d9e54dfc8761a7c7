/*
 * Builds the whole product form in code: header, side navigation, the fixed general card, the
 * stacked sections with their sheets, and the footer. Montar runs the steps in order, and each
 * step leaves widgets in the form's fields or in the builder's raiz, corpo and fundo for later
 * steps. Fields come from described tables that a TFormDescrito turns into widgets, with special
 * widgets supplied by makers registered under a name beforehand. Sheets are gathered in FPaginas
 * and put into their section's stack near the end. Signal handlers capture the form pointer rather
 * than the builder, so they do not depend on the builder staying alive.
 */
#include "catalogue/telas/cadastro/uMontagemCadProduto.h"

#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/rules/uPrecosProduto.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/telas/cadastro/uCamposCadProduto.h"
#include "catalogue/telas/cadastro/uCartaoBalanca.h"
#include "catalogue/telas/cadastro/uConsultaDoCadProduto.h"
#include "catalogue/telas/cadastro/uEtiquetasDoCadProduto.h"
#include "catalogue/telas/cadastro/uFotoDoCadProduto.h"
#include "catalogue/telas/cadastro/uGradeDoCadastro.h"
#include "catalogue/telas/cadastro/ugradeauto.h"
#include "catalogue/telas/uFrmTabela.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/uDialogo.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace kalvo {

namespace {

using namespace campos_produto;

// Decodes as UTF-8 because the captions carry accents and symbols; the plain ASCII object and
// field names go through QLatin1String or QStringLiteral instead.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

const QColor kFundo(0xF4, 0xF6, 0xF9);
const QColor kCartao(0xFF, 0xFF, 0xFF);
const QColor kBorda(0xDD, 0xE2, 0xE8);

// With pequeno set, the label is 8 points and grey, as used for header captions and for notes
// under fields; otherwise it is 9 points in the default colour.
QLabel* Rotulo(const QString& texto, QWidget* pai, bool pequeno = false)
{
    auto* l = new QLabel(texto, pai);
    QFont f = l->font();
    f.setPointSizeF(pequeno ? 8.0 : 9.0);
    l->setFont(f);
    if (pequeno)
        l->setStyleSheet(QStringLiteral("color:#6B7280"));
    return l;
}

// A white card with a title: what a group of fields sits in.
QWidget* Cartao(const QString& titulo, QWidget* pai, QGridLayout*& grade)
{
    // The card itself is returned, while its inner grid goes out through the reference parameter,
    // so the caller can place one and fill the other.
    auto* c = new TPainelBS(pai);
    c->SetCorFundo(kCartao);
    c->SetCorBorda(kBorda);
    c->SetRaio(8);
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(12, 8, 12, 10);
    v->setSpacing(6);
    if (!titulo.isEmpty()) {
        auto* t = new QLabel(titulo, c);
        QFont f = t->font();
        f.setBold(true);
        f.setPointSizeF(10);
        t->setFont(f);
        v->addWidget(t);
    }
    // The grid is made without a parent and belongs to the card once addLayout takes it below.
    // Callers fill it after this function returns.
    grade = new QGridLayout;
    grade->setHorizontalSpacing(10);
    grade->setVerticalSpacing(3);
    // Four equal columns are the base the field tables are laid on; a widget meant to fill the
    // card's width has to span 4, as the history memo does.
    for (int i = 0; i < 4; ++i)
        grade->setColumnStretch(i, 1);
    v->addLayout(grade);
    // Keeps the fields at the top when a taller neighbour in the same row stretches this card.
    v->addStretch(1);
    return c;
}

// A grid whose listed columns open no editor.
class TColunasSoLeitura : public QStyledItemDelegate {
public:
    TColunasSoLeitura(QStringList campos, QObject* pai) : QStyledItemDelegate(pai), FCampos(std::move(campos)) {}
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // The field name is asked of the model rather than derived from the column number, so the
        // list stays right if columns are moved or hidden. A null editor makes the view leave the
        // cell closed.
        if (FCampos.contains(i.data(db::ModeloDados::PapelNomeDoCampo).toString()))
            return nullptr;
        return QStyledItemDelegate::createEditor(pai, o, i);
    }

private:
    QStringList FCampos;
};

} // namespace

// Calls qryProdutos on the form at once, so the form must already have its query when the builder
// is made.
TMontagemCadProduto::TMontagemCadProduto(TFrmCadProduto& form) : f(form), q(form.qryProdutos()) {}

// The order matters. MontarFundo creates the containers that the rest hang from, and MontarGeral
// sets the two bar code edits that MontarSetorial links. MontarSecoes must create the stacks
// before the loop fills them, and the sheet steps must have registered their pages by then. The
// footer step comes last because it appends the status line below the middle row and the footer
// below everything.
void TMontagemCadProduto::Montar()
{
    MontarFundo();
    MontarCabecalho();
    auto* meio = new QHBoxLayout;
    meio->setSpacing(10);
    // The stretch of 1 gives the middle row the height left over by the header and the status
    // line.
    corpo->addLayout(meio, 1);
    MontarNavegacao(meio);
    MontarGeral(meio);
    MontarSecoes(meio);
    MontarComplementar();
    MontarAdicionais();
    MontarTributacao();
    MontarReforma();
    MontarEstoque();
    MontarComercial();
    MontarSetorial();
    // Every sheet into its section's page control, in page order.
    for (const TDefAbaProduto& a : AbasDoProduto())
        f.FPCs[size_t(int(a.secao))]->addWidget(f.FPaginas[a.aba]);
    MontarRodape();
}

// Hands out a fresh builder bound to the form and its product query. Makers and fields belong to
// the builder they were registered or mounted on, so a method that needs a special widget
// registers it on its own copy. The label maker passes the note flag on as Rotulo's small grey
// style.
TFormDescrito TMontagemCadProduto::Descrito()
{
    TFormDescrito d(&f, &q);
    d.FazerRotulo = [](QWidget* pai, const QString& texto, bool nota) { return Rotulo(texto, pai, nota); };
    // Runs on a field's widget and touches just the list fields; the cast gives null for other
    // kinds, which are left alone.
    d.Ajustar = [](QWidget* w, const TCampoForm&) {
        if (auto* l = qobject_cast<TCampoListaDB*>(w))
            l->setMinimumHeight(28); // an empty list keeps its place
    };
    return d;
}

// The form is the parent until a layout places the button, and also the context of the connection,
// so the action is dropped if the form goes away first. Callers wanting a search button replace
// the "+" caption afterwards.
TBotaoBS* TMontagemCadProduto::BotaoMais(const QString& dica, std::function<void()> acao)
{
    auto* b = new TBotaoBS(&f);
    b->SetCaption(QStringLiteral("+"));
    b->setToolTip(dica);
    b->setFixedSize(30, 28);
    QObject::connect(b, &TBotaoBS::OnClick, &f, std::move(acao));
    return b;
}

// The price chain: each field left recomputes the links that follow from it.
void TMontagemCadProduto::PrecoAoSair(TEditDB* e, TCampoPreco c)
{
    // Copied to a local so that the lambda holds the form and not this. editingFinished comes on
    // Enter as well as on leaving the field, so both start the recalculation. FCadastro is read
    // when the signal arrives, not now.
    TFrmCadProduto* form = &f;
    QObject::connect(e, &QLineEdit::editingFinished, form,
                     [form, c] { form->FCadastro->SairDoCampoDePreco(int(c)); });
}

// Puts a new card at the end of the sheet and returns its grid alone. Use Cartao directly when the
// card itself must be kept, as MontarAdicionais does for the medicine card.
QGridLayout* TMontagemCadProduto::CartaoEm(QVBoxLayout* v, const QString& titulo)
{
    QGridLayout* gr = nullptr;
    v->addWidget(Cartao(titulo, fundo, gr));
    return gr;
}

// Sheets, each a scrollable page of cards.
QVBoxLayout* TMontagemCadProduto::Folha(TAbaProduto aba)
{
    // Created without a parent: ownership passes to the section's stack when Montar adds the page.
    auto* area = new QScrollArea;
    // Lets the content follow the width of the area, so the cards widen with the window and
    // scrolling starts when they no longer fit.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    v->setContentsMargins(0, 0, 4, 0);
    v->setSpacing(8);
    area->setWidget(conteudo);
    // The name comes from the enum's number, so value 3 gives "ts3". Reordering TAbaProduto
    // therefore renames the sheets for code that looks them up by name.
    area->setObjectName(QStringLiteral("ts") + QString::number(int(aba)));
    // This entry is what Montar later reads to place the page. Asking twice for the same sheet
    // would replace the first page here, so each sheet is made once.
    f.FPaginas[aba] = area;
    // The returned layout has no stretch yet. Sheets made of cards add one at the end to keep the
    // cards at the top, while grids take the free height through their own stretch.
    return v;
}

// Makes a table over a query and appends it to the sheet. The two texts are not applied here but
// stored with the table for the form to use: pesos as "FIELD=number" pairs parted by semicolons,
// colunas as one "FIELD=caption" entry per column.
QTableView* TMontagemCadProduto::GradeDe(QVBoxLayout* v, db::ConsultaDados& dados, const QString& pesos,
                                         QStringList colunas)
{
    auto* t = new QTableView;
    // The view does not take ownership in setModel, so the model is made a child of the table and
    // is destroyed with it.
    t->setModel(new db::ModeloDados(&dados, t));
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->addWidget(t, 1);
    f.FGrades.emplace_back(t, pesos);
    f.FColunas.emplace_back(t, std::move(colunas));
    return t;
}

// Registers the maker on the builder it is given. Taxation and reform use separate builders, so
// both call this before mounting their tables.
void TMontagemCadProduto::PreencherTabelaIcms(TFormDescrito& d)
{
    d.Preencher(QStringLiteral("tabelaIcms"), [this] {
        auto* b = new TBotaoBS(&f);
        b->SetCaption(S("Tabela ICMS"));
        b->setToolTip(S("Abre a tabela de ICMS por estado"));
        b->setFixedSize(120, 30);
        QObject::connect(b, &TBotaoBS::OnClick, &f, [] { TFrmTabela::Mostrar(); });
        return b;
    });
}

// Sets the three members the other steps build on: raiz for the whole window, fundo as the
// coloured area and parent of the cards, and corpo as the padded column inside it. raiz has no
// margins so that the footer, added to it later, can reach the window's edges.
void TMontagemCadProduto::MontarFundo()
{
    raiz = new QVBoxLayout(&f);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    fundo = new QWidget(&f);
    // Without this the widget would not paint its own background, and the palette colour set next
    // would not show.
    fundo->setAutoFillBackground(true);
    QPalette pal = fundo->palette();
    pal.setColor(QPalette::Window, kFundo);
    fundo->setPalette(pal);
    raiz->addWidget(fundo, 1);
    corpo = new QVBoxLayout(fundo);
    corpo->setContentsMargins(12, 10, 12, 6);
    corpo->setSpacing(8);
}

// The header: the code and the four values.
void TMontagemCadProduto::MontarCabecalho()
{
    // The header is built apart and joins corpo at the end, before the middle row is added, which
    // puts it on top.
    auto* cab = new QHBoxLayout;
    auto* titulo = new QLabel(S("Cadastro de Produtos"), fundo);
    QFont ft = titulo->font();
    ft.setPointSizeF(14);
    ft.setBold(true);
    titulo->setFont(ft);
    cab->addWidget(titulo);
    cab->addSpacing(24);
    cab->addWidget(Rotulo(S("Código"), fundo, true));
    auto* codigo = new TEditDB(fundo);
    f.DBEdit24 = codigo;
    codigo->setObjectName(QStringLiteral("DBEdit24"));
    codigo->SetDataField(QStringLiteral("CODIGO"));
    codigo->SetDataSource(&q);
    // The code is shown from the record but cannot be typed over here.
    codigo->setReadOnly(true);
    codigo->setFixedWidth(90);
    cab->addWidget(codigo);
    for (const char* n : {"Cadastrado em", "Última compra", "Tempo de estocagem", "Estoque na últ. compra"}) {
        cab->addSpacing(16);
        cab->addWidget(Rotulo(S(n), fundo, true));
        // The dash is the value shown until a product's data is written into the label.
        auto* v = new QLabel(QStringLiteral("—"), fundo);
        QFont fv = v->font();
        fv.setBold(true);
        v->setFont(fv);
        cab->addWidget(v);
        // The caption doubles as the key, so changing its wording in the list above also changes
        // the name under which the label is found.
        f.FCabecalho[S(n)] = v;
    }
    // The text has to match the loop's entry letter for letter, because the label is looked up by
    // it and used on the next line.
    f.Dtcadastro = f.FCabecalho[S("Cadastrado em")];
    f.Dtcadastro->setObjectName(QStringLiteral("Dtcadastro"));
    cab->addStretch(1);
    corpo->addLayout(cab);
}

// The side navigation.
void TMontagemCadProduto::MontarNavegacao(QHBoxLayout* meio)
{
    auto* nav = new QVBoxLayout;
    nav->setSpacing(6);
    TFrmCadProduto* form = &f;
    // The size of FNav sets the number of buttons, so the table of BotoesDaNavegacao must have at
    // least that many entries. Position i gives both the slot and the object name: the first
    // button is btnNav0.
    for (size_t i = 0; i < f.FNav.size(); ++i) {
        const TBotaoNavProduto& b = BotoesDaNavegacao()[i];
        auto* botao = new TBotaoBS(fundo);
        botao->setObjectName(QStringLiteral("btnNav%1").arg(i));
        botao->SetCaption(S(b.titulo));
        botao->setToolTip(S(b.dica));
        botao->setFixedSize(170, 40);
        // The tag is copied so that the click handler carries a plain number and does not refer to
        // the table entry or the loop variable.
        const int tag = b.tag;
        QObject::connect(botao, &TBotaoBS::OnClick, form, [form, tag] { form->btnMenuLateralClick(tag); });
        f.FNav[i] = botao;
        nav->addWidget(botao);
    }
    nav->addStretch(1);
    meio->addLayout(nav);
}

// The card "Geral", always in view.
void TMontagemCadProduto::MontarGeral(QHBoxLayout* meio)
{
    // Filled by Cartao through its reference parameter; the fields are mounted on it further down.
    QGridLayout* g = nullptr;
    QWidget* geral = Cartao(S("Geral"), fundo, g);
    geral->setFixedWidth(490);
    meio->addWidget(geral);
    TFrmCadProduto* form = &f;
    // Makers have to be registered before d.Montar, which builds the described fields, and fields
    // can be fetched by name only after it. Keep new makers above that call and new lookups below
    // it.
    TFormDescrito d = Descrito();
    d.Preencher(QStringLiteral("btnCons"), [this, form] {
        // The click reads FConsulta when it happens, so it does not matter that this button may be
        // made before the photo maker below sets that field.
        f.btnCons = BotaoMais(S("Procura o produto por código, referência ou código de barras"),
                              [form] { form->FConsulta->btnConsClick(); });
        f.btnCons->setObjectName(QStringLiteral("btnCons"));
        f.btnCons->SetCaption(S("🔍"));
        return f.btnCons;
    });
    d.Preencher(
        QStringLiteral("btnNovaMarca"),
        [this, form] {
            return f.btnNovaMarca = BotaoMais(S("Cadastra uma marca nova (F2)"),
                                              [form] { form->CadastrarTabela(TTabelaProduto::Marca); });
        },
        Qt::AlignRight | Qt::AlignBottom);
    d.Preencher(
        QStringLiteral("btnNovoGrupo"),
        [this, form] {
            return f.btnNovoGrupo = BotaoMais(S("Cadastra um grupo novo (F2)"),
                                              [form] { form->CadastrarTabela(TTabelaProduto::Grupo); });
        },
        Qt::AlignRight | Qt::AlignBottom);
    d.Preencher(
        QStringLiteral("btnNovoFornecedor"),
        [this, form] {
            return f.btnNovoFornecedor =
                       BotaoMais(S("Cadastra um fornecedor novo"), [form] { form->CadastrarFornecedor(); });
        },
        Qt::AlignLeft);
    d.Preencher(
        QStringLiteral("btnNovaUnidade"),
        [this, form] {
            return f.btnNovaUnidade = BotaoMais(S("Cadastra uma unidade nova (F2)"),
                                                [form] { form->CadastrarTabela(TTabelaProduto::Unidade); });
        },
        Qt::AlignLeft);
    d.Preencher(
        QStringLiteral("foto"),
        [this] {
            // The photo object comes first because the search object takes a reference to it. What
            // goes into the grid is the photo's panel, not the object.
            f.FFoto = new TFotoDoCadProduto(f, fundo);
            f.FConsulta = new TConsultaDoCadProduto(f, *f.FFoto);
            return f.FFoto->Painel();
        },
        Qt::AlignRight);
    d.Montar(g, kGeral);

    // The form keeps typed pointers to the fields its own rules work with. The names must match
    // those in the described table.
    f.edtDescricao = d.Campo<TEditDB>(QStringLiteral("edtDESCRICAO"));
    QObject::connect(f.edtDescricao, &QLineEdit::editingFinished, form, [form] { form->DescricaoSaiu(); });
    f.cbTipo = d.Campo<TCampoListaDB>(QStringLiteral("cbTIPO"));
    f.edtCodBarra = d.Campo<TEditDB>(QStringLiteral("edtCODBARRA"));
    // Kept in the builder rather than in the form, because its one later use is in MontarSetorial,
    // where the bar code edits are linked.
    FCodBarraCaixa = d.Campo<TEditDB>(QStringLiteral("edtCOD_BARRA_ATACADO"));
    f.edtReferencia = d.Campo<TEditDB>(QStringLiteral("edtREFERENCIA"));
    QObject::connect(f.edtReferencia, &QLineEdit::editingFinished, form,
                     [form] { form->FCadastro->SairDaReferencia(); });
    f.cbMarca = d.Campo<TCampoListaDB>(QStringLiteral("cbFK_MARCA"));
    f.cbGrupo = d.Campo<TCampoListaDB>(QStringLiteral("cbGRUPO"));
    f.cbFornecedor = d.Campo<TCampoListaDB>(QStringLiteral("cbULTFORN"));
    f.cbUnidade = d.Campo<TCampoListaDB>(QStringLiteral("cbUNIDADE"));
    f.edtPrCusto = d.Campo<TEditDB>(QStringLiteral("edtPR_CUSTO"));
    // Pairs the five price fields with their link in the chain. Leaving edtMARGEM, for example,
    // calls SairDoCampoDePreco with the number of TCampoPreco::Lucro. The two wholesale links are
    // connected in MontarComercial, where their fields are built.
    const std::pair<const char*, TCampoPreco> precos[] = {{"edtPR_CUSTO", TCampoPreco::Compra},
                                                          {"edtPERC_CUSTO", TCampoPreco::PercCustos},
                                                          {"edtPR_CUSTO2", TCampoPreco::Custo},
                                                          {"edtMARGEM", TCampoPreco::Lucro},
                                                          {"edtPR_VENDA", TCampoPreco::Venda}};
    for (const auto& [nome, campo] : precos)
        PrecoAoSair(d.Campo<TEditDB>(QLatin1String(nome)), campo);
    f.edtEstoqueInicial = d.Campo<TEditDB>(QStringLiteral("edtESTOQUE_INICIAL"));
    QObject::connect(f.edtEstoqueInicial, &QLineEdit::editingFinished, form,
                     [form] { form->FCadastro->SairDoEstoqueInicial(); });
    // Disabled after mounting, so the commission is shown but cannot be edited from this card.
    d.Campo(QStringLiteral("edtCOMISSAO"))->setEnabled(false);
}

// The body: one page per section, each with its strip and its sheets.
void TMontagemCadProduto::MontarSecoes(QHBoxLayout* meio)
{
    auto* direita = new QVBoxLayout;
    direita->setSpacing(0);
    // Holds one page for each of the first five sections; the side navigation works beside it.
    f.FCorpo = new QStackedWidget(fundo);
    f.FCorpo->setObjectName(QStringLiteral("pcCorpo"));
    direita->addWidget(f.FCorpo, 1);
    meio->addLayout(direita, 1);
    // Indexed by the section number, as are FAbas and FPCs, so the order must follow
    // TSecaoProduto. Section 0 gives the names "abasComplementar", "pcComplementar" and
    // "rolagemAbasComplementar".
    static const char* nomes[] = {"Complementar", "Tributacao", "Estoque", "Comercial", "Setorial", "Impostos", "Reforma"};
    TFrmCadProduto* form = &f;
    for (int s = 0; s < kSecoesProduto; ++s) {
        auto* pagina = new QWidget;
        auto* v = new QVBoxLayout(pagina);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto* faixa = new TAbasBS(pagina);
        faixa->setFixedHeight(36); // the strip has no size of its own in a layout
        QFont fonteDaFaixa = faixa->font();
        fonteDaFaixa.setPixelSize(11); // five sheets of taxation fit the body's width
        faixa->setFont(fonteDaFaixa);
        faixa->setObjectName(QStringLiteral("abas") + QLatin1String(nomes[s]));
        // Starts empty. The sheets are added at the end of Montar, in the order of AbasDoProduto,
        // so a page's index in the stack follows that table.
        auto* pc = new QStackedWidget(pagina);
        pc->setObjectName(QStringLiteral("pc") + QLatin1String(nomes[s]));
        // Long captions scroll sideways rather than fall off the strip.
        auto* rolagem = new QScrollArea(pagina);
        rolagem->setObjectName(QStringLiteral("rolagemAbas") + QLatin1String(nomes[s]));
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The strip takes 36 of these 48 pixels, which leaves 12 for the sideways scroll bar when
        // it appears.
        rolagem->setFixedHeight(48);
        rolagem->setWidget(faixa);
        // The strip keeps its own width instead of being squeezed to the area's, which is what
        // makes the scrolling possible.
        rolagem->setWidgetResizable(false);
        v->addWidget(rolagem);
        v->addWidget(pc, 1);
        f.FAbas[size_t(s)] = faixa;
        f.FPCs[size_t(s)] = pc;
        // The section is captured by value, so one handler in the form can tell which of the
        // strips was changed.
        const auto secao = TSecaoProduto(s);
        QObject::connect(faixa, &TAbasBS::OnTrocar, form, [form, secao] { form->FaixaTrocada(secao); });
        // Sections 0 to 4 become pages of the body. Sections 5 and 6 are registered as the sheets
        // Impostos and ReformaTributaria instead, so Montar places them inside another section's
        // stack and they show as a strip within a sheet.
        if (s < 5)
            f.FCorpo->addWidget(pagina);
        else
            f.FPaginas[s == 5 ? TAbaProduto::Impostos : TAbaProduto::ReformaTributaria] = pagina;
    }
}

// Complementar: the product's options.
void TMontagemCadProduto::MontarComplementar()
{
    QVBoxLayout* v = Folha(TAbaProduto::Parametros);
    TFrmCadProduto* form = &f;
    TFormDescrito d = Descrito();
    d.Preencher(QStringLiteral("lblSeriesDoProduto"), [form] {
        auto* link = new QLabel(S("<a href=\"#\">Ver e cadastrar as séries deste produto</a>"), form);
        link->setObjectName(QStringLiteral("lblSeriesDoProduto"));
        QObject::connect(link, &QLabel::linkActivated, form, [form] { form->lblSeriesDoProdutoClick(); });
        return link;
    });
    // Two cards to a row: n / 2 is the row and n % 2 the column, so the third card, n = 2, starts
    // row 1 at column 0.
    auto* linhaDeCartoes = new QGridLayout;
    linhaDeCartoes->setSpacing(8);
    int n = 0;
    for (const TGrupoOpcoes& gr : kOpcoes) {
        QGridLayout* cg = nullptr;
        QWidget* c = Cartao(S(gr.titulo), fundo, cg);
        // The cards share one builder, so the lookups below find a check box by name whichever
        // card it landed in.
        d.Montar(cg, LinhasDasOpcoes(gr));
        linhaDeCartoes->addWidget(c, n / 2, n % 2);
        ++n;
    }
    v->addLayout(linhaDeCartoes);
    v->addStretch(1);
    const auto chk = [&d](const char* nome) { return d.Campo<TCheckBoxDB>(QLatin1String(nome)); };
    f.DBCheckBox_GradeLote = chk("chkGRADE");
    f.DBCheckBox_Composicao = chk("chkCOMPOSICAO");
    f.chkLote = chk("chkCONTROLA_LOTE");
    f.chkServico = chk("chkSERVICO");
    f.chkRemedio = chk("chkREMEDIO");
    f.chkCombustivel = chk("chkCOMBUSTIVEL");
    f.chkTabPreco = chk("chkUSA_TAB_PRECO");
    f.chkFabricado = chk("chkFABRICADO");
    f.chkPesado = chk("chkPRODUTO_PESADO");
    // clicked answers the user and not setChecked, so loading a record that ticks the box does not
    // run the rule. It is connected before the loop below, so for the service box ClicarServico
    // runs ahead of OpcaoClicada.
    QObject::connect(f.chkServico, &QCheckBox::clicked, form, [form](bool m) { form->FCadastro->ClicarServico(m); });
    QObject::connect(f.chkRemedio, &QCheckBox::clicked, form, [form](bool m) {
        // The medicine card is made later, in MontarAdicionais. The pointer is read at the click
        // and tested because this connection exists before the card does.
        if (form->cardMedicamento)
            form->cardMedicamento->setEnabled(m);
    });
    // Lists the options whose click the form must react to; the box itself is passed so that one
    // method can tell them apart. chkRemedio has its own handler above, and chkFabricado is kept
    // in the form without one here.
    for (TCheckBoxDB* c : {f.chkTabPreco, f.chkPesado, f.DBCheckBox_Composicao, f.chkServico, f.DBCheckBox_GradeLote,
                           f.chkLote, f.chkCombustivel})
        QObject::connect(c, &QCheckBox::clicked, form, [form, c] { form->OpcaoClicada(c); });
}

// Adicionais, then the products of the same reference.
void TMontagemCadProduto::MontarAdicionais()
{
    {
        QVBoxLayout* v = Folha(TAbaProduto::Adicionais);
        TFrmCadProduto* form = &f;
        TFormDescrito d = Descrito();
        d.Preencher(
            QStringLiteral("btnNovoPrincipio"),
            [this, form] {
                return f.btnNovoPrincipio = BotaoMais(S("Cadastra um princípio ativo novo"),
                                                      [form] { form->CadastrarTabela(TTabelaProduto::Principio); });
            },
            Qt::AlignLeft);
        QGridLayout* gm = nullptr;
        // Built with Cartao because the card pointer is needed: the medicine check box enables or
        // disables the whole card through it.
        f.cardMedicamento = Cartao(S("Medicamento"), fundo, gm);
        f.cardMedicamento->setObjectName(QStringLiteral("cardMedicamento"));
        v->addWidget(f.cardMedicamento);
        d.Montar(gm, kMedicamento);
        f.cbPrincipio = d.Campo<TCampoListaDB>(QStringLiteral("cbFK_PRINCIPIO_ATIVO"));
        d.Montar(CartaoEm(v, S("Estoque e aplicação")), kEstoqueEAplicacao);
        f.memoAplicacao = d.Campo<TMemoDB>(QStringLiteral("memoAPLICACAO"));
        f.memoAplicacao->setFixedHeight(70);
        QGridLayout* gh = CartaoEm(v, S("Histórico de alterações"));
        // Not part of a described table, so it is placed by hand across the four columns. No
        // pointer is kept, and its object name is the way to reach it later.
        auto* historico = new QPlainTextEdit(&f);
        historico->setObjectName(QStringLiteral("memoHistorico"));
        historico->setReadOnly(true);
        historico->setFixedHeight(90);
        gh->addWidget(historico, 0, 0, 1, 4);
        v->addStretch(1);
    }
    QVBoxLayout* v = Folha(TAbaProduto::ReferenciasIguais);
    // Both texts name columns by field, so a field renamed in the query has to be changed in the
    // weights and in the captions alike.
    QTableView* t = GradeDe(v, f.FCadastro->Qryreferencia(), S("DESCRICAO=3;COR=1"),
                            {S("CODIGO=Código"), S("DESCRICAO=Descrição"), S("COR=Cor"), S("MEDIDAS=Tamanho"),
                             S("PR_CUSTO=Custo"), S("PR_VENDA=Venda"), S("QTD_ATUAL=Saldo")});
    t->setObjectName(QStringLiteral("gradeReferencias"));
}

// Tributação: the fields of the record; the suggestion, the official description and the
// status plug in with the taxation.
void TMontagemCadProduto::MontarTributacao()
{
    TFrmCadProduto* form = &f;
    // One builder serves the three sheets of this method, so a maker registered here can be used
    // by a table on whichever of them names it.
    TFormDescrito d = Descrito();
    PreencherTabelaIcms(d);
    d.Preencher(
        QStringLiteral("btnncm"),
        [this, form] {
            f.btnncm = BotaoMais(S("Procura o NCM pela descrição"), [form] { form->verifica_ncm(); });
            f.btnncm->setObjectName(QStringLiteral("btnncm"));
            f.btnncm->SetCaption(S("🔍"));
            return f.btnncm;
        },
        Qt::AlignLeft);
    d.Preencher(QStringLiteral("edtDescricaoNCM"), [form] {
        // A plain edit with no data field, read-only: the description is put there by code and is
        // not stored through this widget.
        form->edtDescricaoNCM = new QLineEdit(form);
        form->edtDescricaoNCM->setObjectName(QStringLiteral("edtDescricaoNCM"));
        form->edtDescricaoNCM->setReadOnly(true);
        return form->edtDescricaoNCM;
    });
    d.Preencher(QStringLiteral("btnAjudaNatRec"), [form] {
        form->btnAjudaNatRec = new TBotaoBS(form);
        form->btnAjudaNatRec->setObjectName(QStringLiteral("btnAjudaNatRec"));
        form->btnAjudaNatRec->SetCaption(S("Ver a tabela de códigos"));
        form->btnAjudaNatRec->setFixedHeight(28);
        QObject::connect(form->btnAjudaNatRec, &TBotaoBS::OnClick, form, [form] { form->btnAjudaNatRecClick(); });
        return form->btnAjudaNatRec;
    });
    {
        QVBoxLayout* v = Folha(TAbaProduto::IcmsEnquadramento);
        d.Montar(CartaoEm(v, S("Enquadramento")), kEnquadramento);
        // A wrong code is refused where it is typed, not only when the product is saved.
        d.Campo<TEditDB>(QStringLiteral("edtNCM"))->Conferir = [form](const QString& ncm) {
            return form->FCadastro->ProblemaDoNCMDigitado(ncm);
        };
        d.Montar(CartaoEm(v, S("ICMS dentro do estado")), kIcmsDentro);
        d.Montar(CartaoEm(v, S("ICMS para fora do estado")), kIcmsFora);
        d.Montar(CartaoEm(v, S("Desoneração")), kDesoneracao);
        v->addStretch(1);
    }
    {
        QVBoxLayout* v = Folha(TAbaProduto::PisCofinsIpi);
        d.Montar(CartaoEm(v, S("PIS e COFINS")), kPisCofins);
        d.Montar(CartaoEm(v, S("IPI")), kIpi);
        v->addStretch(1);
    }
    QVBoxLayout* v = Folha(TAbaProduto::ServicoNfse);
    // The two labels get no text here. They are first children of the form and move under the
    // sheet's page when its layout takes them; the second wraps, as it may hold a longer
    // explanation.
    f.lblServico1 = new QLabel(&f);
    f.lblServico1->setObjectName(QStringLiteral("lblServico1"));
    QFont fs = f.lblServico1->font();
    fs.setBold(true);
    f.lblServico1->setFont(fs);
    f.lblServico2 = new QLabel(&f);
    f.lblServico2->setObjectName(QStringLiteral("lblServico2"));
    f.lblServico2->setWordWrap(true);
    v->addWidget(f.lblServico1);
    v->addWidget(f.lblServico2);
    d.Montar(CartaoEm(v, S("Serviço")), kServico);
    v->addStretch(1);
}

void TMontagemCadProduto::MontarReforma()
{
    // A builder separate from the taxation one, so makers registered there do not reach these
    // tables and the ICMS button has to be registered again.
    TFormDescrito d = Descrito();
    PreencherTabelaIcms(d);
    {
        QVBoxLayout* v = Folha(TAbaProduto::ReformaClassificacao);
        d.Montar(CartaoEm(v, S("Classificação")), kClassificacao);
        d.Montar(CartaoEm(v, S("Alíquotas")), kAliquotasReforma);
        d.Montar(CartaoEm(v, S("Vigência")), kVigencia);
        v->addStretch(1);
    }
    QVBoxLayout* v = Folha(TAbaProduto::ReformaRegimes);
    d.Montar(CartaoEm(v, S("Monofásico")), kMonofasico);
    d.Montar(CartaoEm(v, S("Bem de capital, devolução e exterior")), kBemDeCapital);
    v->addStretch(1);
    // These six sheets hold no fields, just a stretch. They are still made so that FPaginas has a
    // page for them when Montar looks up the sheets listed in AbasDoProduto.
    for (TAbaProduto a : {TAbaProduto::ImpostosIcms, TAbaProduto::ImpostosIpiOutros, TAbaProduto::AliquotasIbsCbs,
                          TAbaProduto::VigenciaSeletivo, TAbaProduto::BemCapitalDevolucao, TAbaProduto::GradeOculta})
        Folha(a)->addStretch(1);
}

// Estoque & Variações: the kit's components, the grade rows and the lots, each written when posted.
void TMontagemCadProduto::MontarEstoque()
{
    TFrmCadProduto* form = &f;
    {
        QVBoxLayout* v = Folha(TAbaProduto::Composicao);
        // The table is kept in the form since the delegate, the selection mode and the form's own
        // code all need it after GradeDe returns.
        f.gradeComposicao = GradeDe(v, f.FCadastro->qryComposicao(), S("VITUAL_PRODUTO=1"),
                                    {S("ID_PRODUTO=Cód."), S("VITUAL_PRODUTO=Descrição"), S("QUANTIDADE=Qtd"),
                                     S("VIRTUAL_CUSTO=P.Custo"), S("PRECO=P.Venda"), S("TOTAL=Total")});
        f.gradeComposicao->setObjectName(QStringLiteral("gradeComposicao"));
        // The component's name, its cost and the row's total come from the rules, not the keyboard.
        f.gradeComposicao->setItemDelegate(new TColunasSoLeitura(
            {QStringLiteral("VITUAL_PRODUTO"), QStringLiteral("VIRTUAL_CUSTO"), QStringLiteral("TOTAL")},
            f.gradeComposicao));
        // Overrides the row selection set by GradeDe, so that moving about the kit picks single
        // cells, which suits typing codes and quantities.
        f.gradeComposicao->setSelectionBehavior(QAbstractItemView::SelectItems);
        auto* linha = new QHBoxLayout;
        linha->addStretch(1);
        linha->addWidget(Rotulo(S("Total Custo: "), &f));
        f.lblTotalCustoKit = new QLabel(QStringLiteral("R$ 0,00"), &f);
        f.lblTotalCustoKit->setObjectName(QStringLiteral("lblTotalCustoKit"));
        QFont fk = f.lblTotalCustoKit->font();
        fk.setBold(true);
        f.lblTotalCustoKit->setFont(fk);
        linha->addWidget(f.lblTotalCustoKit);
        v->addLayout(linha);
        // The registry reports the kit's total through this callback as ready text, and so needs
        // no knowledge of the label. The label is read from the form when the call comes.
        f.FCadastro->caixas.totalCustoKit = [form](const QString& t) { form->lblTotalCustoKit->setText(t); };
    }
    {
        QVBoxLayout* v = Folha(TAbaProduto::Grade);
        f.gradeGrade =
            GradeDe(v, f.FCadastro->qryGrade(), S("DESCRICAO=3;COR=1;TAMANHO=1"),
                    {S("EXCLUIR=Excluir"), S("CODBARRAS=Cod.Barras"), S("DESCRICAO=Descrição"), S("COR=Cor / Tipo"),
                     S("TAMANHO=Tam/Lote/Tempo"), S("QTD=Quant."), S("PRECO=Preço"), S("PRECO_ATACADO=Atacado")});
        f.gradeGrade->setObjectName(QStringLiteral("gradeGrade"));
        // Works on the same query the table shows, so a row deleted through the "Excluir" cell
        // leaves the grid's own data.
        f.FGradeDoCadastro = new TGradeDoCadastro(f.gradeGrade, f.FCadastro->qryGrade());
        // The grid's question has two texts, and the button captions "Não" and "Sim" are added
        // here. caixas.confirmar is read when the question is asked, so replacing it later also
        // changes this one.
        f.FGradeDoCadastro->confirmar = [form](const QString& t, const QString& x) {
            return form->FCadastro->caixas.confirmar(t, x, S("Não"), S("Sim"));
        };
        auto* linha = new QHBoxLayout;
        linha->addWidget(Rotulo(S("Total de itens"), &f));
        f.lblTotalGrade = new QLabel(QStringLiteral("0"), &f);
        f.lblTotalGrade->setObjectName(QStringLiteral("lblTotalGrade"));
        linha->addWidget(f.lblTotalGrade);
        linha->addStretch(1);
        auto* gerar = new TBotaoBS(&f);
        gerar->SetCaption(S("Gerar automático"));
        gerar->setToolTip(S("Monta a grade a partir dos tamanhos e cores cadastrados"));
        gerar->setFixedSize(150, 30);
        gerar->setObjectName(QStringLiteral("btnGerarGrade"));
        // The generator gets the registry itself, so it works on the product being edited, with
        // the form as its parent.
        QObject::connect(gerar, &TBotaoBS::OnClick, form, [form] { Tfrmgradeauto::Abrir(*form->FCadastro, form); });
        auto* etiquetas = new TBotaoBS(&f);
        etiquetas->SetCaption(S("Etiquetas"));
        etiquetas->setToolTip(S("Manda as variações desta grade para a fila de etiquetas"));
        etiquetas->setFixedSize(110, 30);
        etiquetas->setObjectName(QStringLiteral("cxButton2"));
        QObject::connect(etiquetas, &TBotaoBS::OnClick, form, [form] { form->Etiquetas->cxButton2Click(); });
        linha->addWidget(gerar);
        linha->addWidget(etiquetas);
        v->addLayout(linha);
    }
    // The form fills the lots sheet itself; Folha runs first as the argument and registers the
    // page.
    f.CriarAbaLotes(Folha(TAbaProduto::LoteValidade));
}

// Comercial: the promotions, the price tables and the last prices.
void TMontagemCadProduto::MontarComercial()
{
    TFrmCadProduto* form = &f;
    {
        QVBoxLayout* v = Folha(TAbaProduto::Promocao);
        TFormDescrito d = Descrito();
        d.Preencher(QStringLiteral("btnValidadeIndefinida"), [form] {
            // The pointer goes both to the form and to a local, so the form can reach the button
            // later while the maker returns it for placement.
            auto* b = form->btnValidadeIndefinida = new TBotaoBS(form);
            b->setObjectName(QStringLiteral("btnValidadeIndefinida"));
            b->SetCaption(S("Validade indefinida"));
            b->setToolTip(S("Começa hoje e deixa a promoção sem data de fim"));
            b->setFixedHeight(30);
            QObject::connect(b, &TBotaoBS::OnClick, form, [form] { form->FCadastro->ValidadeIndefinida(); });
            return b;
        });
        d.Preencher(QStringLiteral("btnLimparPromocao"), [form] {
            auto* b = form->btnLimparPromocao = new TBotaoBS(form);
            b->setObjectName(QStringLiteral("btnLimparPromocao"));
            b->SetCaption(S("Limpar promoção"));
            b->setToolTip(S("Apaga as datas e os preços de promoção"));
            b->setFixedHeight(30);
            QObject::connect(b, &TBotaoBS::OnClick, form, [form] { form->FCadastro->LimparPromocao(); });
            return b;
        });
        d.Montar(CartaoEm(v, S("Promoção por quantidade (atacado)")), kAtacado);
        // These fields join the same price chain as the five on the general card, so leaving the
        // quantity or the wholesale price recomputes what follows. The card must be mounted first,
        // or there would be no field to look up.
        PrecoAoSair(d.Campo<TEditDB>(QStringLiteral("edtQTD_ATACADO")), TCampoPreco::QtdAtacado);
        PrecoAoSair(d.Campo<TEditDB>(QStringLiteral("edtPRECO_ATACADO")), TCampoPreco::PrecoAtacado);
        d.Montar(CartaoEm(v, S("Promoção por período")), kPromocaoPorPeriodo);
        v->addStretch(1);
    }
    {
        // Built by hand instead of with Folha: a bare page with no margins, scroll area or
        // content. It still follows the same naming and is registered in FPaginas, so Montar
        // places it like the others.
        auto* folhaPreco = new QWidget;
        folhaPreco->setObjectName(QStringLiteral("ts") + QString::number(int(TAbaProduto::TabPreco)));
        auto* vp = new QVBoxLayout(folhaPreco);
        vp->setContentsMargins(0, 0, 0, 0);
        f.FPaginas[TAbaProduto::TabPreco] = folhaPreco;
    }
    // GradeDe returns the table, which lets the object name be set in the same statement; no
    // pointer is kept in the form apart from the entries GradeDe stores.
    GradeDe(Folha(TAbaProduto::UltimosPrecos), f.FCadastro->qryUltPrecos(),
            S("CODIGO=1;FKPRODUTO=1;ULTIMO_PRECO=1;DT_ULTIMO_PRECO=2;USUARIO=2"),
            {S("CODIGO=Alteração"), S("FKPRODUTO=Produto"), S("ULTIMO_PRECO=Preço"),
             S("DT_ULTIMO_PRECO=Data da alteração"), S("USUARIO=Usuário")})
        ->setObjectName(QStringLiteral("gradeUltPrecos"));
}

// Setorial: the scale, its nutrition table and the fuel.
void TMontagemCadProduto::MontarSetorial()
{
    TFormDescrito d = Descrito();
    {
        QVBoxLayout* v = Folha(TAbaProduto::Balanca);
        // Makes its own edits, outside the described tables, which is why its prefix edit has to
        // be added by hand to the list below.
        f.cardBalanca = new TCartaoBalanca(*f.FCadastro, &f);
        v->addWidget(f.cardBalanca);
        d.Montar(CartaoEm(v, S("Tabela nutricional")), kNutricional);
        // Collects the scale's prefix edit and the nutrition fields. At this point the builder has
        // mounted just the nutrition table; mounting the fuel table earlier would put its fields
        // into this list as well.
        std::vector<TEditDB*> saidas{f.cardBalanca->edtPrefixoBalanca};
        for (QWidget* w : d.Campos())
            saidas.push_back(static_cast<TEditDB*>(w));
        v->addStretch(1);
        // Needs both bar code edits from MontarGeral, so that step has to have run. The list of
        // exits must be complete by now, since it is handed over here.
        LigarCodigosDeBarras(&f, *f.FCadastro, f.edtCodBarra, FCodBarraCaixa, saidas);
    }
    // Registered after the nutrition card on purpose of order alone: it has to come before the
    // fuel table is mounted, and the nutrition fields were already collected.
    d.Preencher(
        QStringLiteral("ajudaAdRem"),
        [this] {
            auto* ajuda = new TBotaoBS(&f);
            ajuda->SetCaption(QStringLiteral("?"));
            ajuda->setFixedSize(30, 28);
            // The text is fixed in the code, rates included, and does not read the product or a
            // table.
            QObject::connect(ajuda, &TBotaoBS::OnClick, &f, [] {
                MostrarInfo(S("Alíquota Ad Rem"),
                            S("Essa alíquota é de R$ 1,2571. E é aplicada na cláusula sétima, \r\ninciso II e § único, "
                              "do Convênio ICMS 199/2022.\r\nO FCV para as operações realizadas no Estado de São Paulo "
                              "é de 0,9976.\r\na formula é: R$ 0,9456 X quantidade (L) X FCV (aplicavel para "
                              "abastecimentos em SP)"));
            });
            return ajuda;
        },
        Qt::AlignLeft);
    QVBoxLayout* v = Folha(TAbaProduto::Combustivel);
    d.Montar(CartaoEm(v, S("Combustível")), kCombustivel);
    v->addStretch(1);
}

// The status line and the footer.
void TMontagemCadProduto::MontarRodape()
{
    // Joins corpo after the stretched middle row, so it stays at the bottom of the coloured area,
    // just above the footer.
    auto* status = new QWidget(fundo);
    // The form keeps both the strip and its label, so it can change the background as well as the
    // text. The fill set below is needed for a palette colour to show.
    f.pnlStatusFiscal = status;
    status->setObjectName(QStringLiteral("pnlStatusFiscal"));
    status->setAutoFillBackground(true);
    auto* hs = new QHBoxLayout(status);
    hs->setContentsMargins(8, 2, 8, 2);
    f.lblStatusFiscal = new QLabel(status);
    f.lblStatusFiscal->setObjectName(QStringLiteral("lblStatusFiscal"));
    hs->addWidget(f.lblStatusFiscal);
    corpo->addWidget(status);

    // Belongs to the form and goes into raiz rather than corpo, so it spans the full width without
    // the body's margins.
    auto* rodape = new TRodapeBS(&f);
    rodape->setObjectName(QStringLiteral("rodape"));
    rodape->setFixedHeight(60);
    TFrmCadProduto* form = &f;
    // Shortens the calls below by adding the footer and decoding the texts. It captures by
    // reference, which is fine because it is used only while this method runs; the actions it
    // passes on hold the form pointer by value.
    const auto botao = [&](const char* texto, const char* dica, TFuncaoBotao fn, std::function<void()> acao) {
        return CriarBotaoFuncao(rodape, S(texto), S(dica), fn, std::move(acao));
    };
    f.cxGravar = botao("F5 · Gravar", "Valida a tributação e grava o produto", fnGravar, [form] { form->cxGravarClick(); });
    f.cxMovimentacao = botao("Movimentação", "Abre o cardêx deste produto: entradas, saídas e saldo", fnConsultar,
                             [form] { form->MovimentacaoClick(); });
    // Etiquetas is looked up at the click, as FFoto is for the photo button below, so the handler
    // uses whatever object the form holds then.
    f.cxEtiquetas = botao("Etiquetas", "Manda este produto para a fila de etiquetas de gôndola", fnImprimir,
                          [form] { form->Etiquetas->cxetiquetaClick(); });
    f.cxEmbalagem = botao("Embalagem", "Cadastra as embalagens (caixa, fardo) deste produto", fnNeutro,
                          [form] { form->EmbalagemClick(); });
    f.cxFotoReferencia = botao("Foto na referência", "Copia a foto deste produto para todos os que têm a mesma referência",
                               fnNeutro, [form] { form->FFoto->cxfotoClick(); });
    f.cxReplicar = botao("Replicar tributação", "Copia para este produto a tributação de outro, para revisar e gravar",
                         fnNeutro, [form] { form->cxReplicarTribClick(); });
    f.cxSair = botao("ESC · Sair", "Fecha o cadastro (pergunta antes se houver alteração)", fnSair,
                     [form] { form->cxSairClick(); });
    // Added last and without stretch: fundo takes the free height, and the footer keeps its fixed
    // 60 pixels under it.
    raiz->addWidget(rodape);
}

} // namespace kalvo
