/*
 * Runs the packaging form: it loads products and companies into two combos, lists the packagings
 * of the chosen pair and edits, saves, activates or prints one. Buttons, function keys and combo
 * changes go through Executar, which turns exceptions into messages. FEditando tells Salvar
 * whether the fields are a new packaging or an existing one, and GravarEmbalagem does the checking
 * and writing. Combo rows map to codes through FCodProduto and FCodEmpresa, grid rows through
 * Impl::codigos, so each vector must be filled in step with its widget. FSincronizando silences
 * the combos while code, not the operator, changes them.
 */
#include "catalogue/embalagem/tela/uEmbalagem.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/embalagem/tela/uLayoutsEtiqueta.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ErroBanco.h"
#include "platform/report/RelatorioPreparado.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uGanchoErro.h"
#include "shell/uPreviaRelatorio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>

namespace kalvo {

// Null until CriarFrmEmbalagem runs and again after LiberarFrmEmbalagem. AbrirCadastroEmbalagem
// does not use it; it builds a form of its own.
TfrmEmbalagem* frmEmbalagem = nullptr;

namespace {

const QString kArea = QStringLiteral("Produtos");
const QColor kVerde(25, 135, 84);
const QColor kCinza(108, 117, 125);

// The "Situação" cell: "Ativa" green unless ATIVO is "N", then "Inativa" grey.
class TSeloSituacao : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // ATIVO is compared trimmed and in upper case, so " n " counts as "N" and gives "Inativa",
        // while "S" or an empty text gives "Ativa".
        const bool ativa = i.data(Qt::UserRole).toString().trimmed().toUpper() != QLatin1String("N");
        p->fillRect(o.rect, Qt::white);
        QRect r = o.rect;
        // Capped at 84 so the badge keeps its size if the column is widened; at the initial column
        // width of 88 it already stops short of the cell's edge.
        r.setWidth(std::min(r.width(), 84));
        PintarSeloNaCelula(*p, r, ativa ? QStringLiteral("Ativa") : QStringLiteral("Inativa"), ativa ? kVerde : kCinza);
    }
};

QLineEdit* Campo(QWidget* pai, const char* nome, const QString& dica, const QRect& onde)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setPlaceholderText(dica);
    e->setGeometry(onde);
    return e;
}

QLabel* Rotulo(QWidget* pai, const QString& texto, int x, int y)
{
    auto* l = new QLabel(texto, pai);
    l->setFont(FonteDoTema(12, true));
    l->setGeometry(x, y, 200, 18);
    return l;
}

// Sets no position: the constructor and showEvent call the footer's Arrumar once the buttons
// exist.
TBotaoBS* Botao(QWidget* pai, const char* nome, const QString& legenda, TFuncaoBotao funcao, TCorBS cor)
{
    auto* b = new TBotaoBS(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->SetFuncao(funcao);
    b->SetCor(cor);
    b->resize(b->width(), 46);
    b->SetLarguraAutomatica(true);
    b->SetCaption(legenda);
    return b;
}

} // namespace

// codigos runs parallel to DBGridLista: element l is the code of row l. CodigoAtual depends on
// this, so code that adds, removes or sorts grid rows must do the same here.
struct TfrmEmbalagem::Impl {
    TRodapeBS* rodape = nullptr;
    std::vector<qint64> codigos; // the list's rows
};

// Builds the widgets and connections only; the combos stay empty until showEvent loads them. The
// hooks such as sortear and mostrarMensagem can be assigned after construction because the
// handlers read them when they run.
TfrmEmbalagem::TfrmEmbalagem(QWidget* pai) : QDialog(pai), d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("frmEmbalagem"));
    setWindowTitle(QStringLiteral("Cadastro de Embalagem"));
    resize(900, 620);
    setFont(FonteDoTema(13));
    lblTitulo = new QLabel(QStringLiteral("Nova embalagem"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setFont(FonteDoTema(20, true));
    lblTitulo->setGeometry(16, 10, 600, 32);

    Rotulo(this, QStringLiteral("Código"), 16, 52);
    edtCodigo = Campo(this, "edtCodigo", QString(), QRect(16, 72, 90, 30));
    edtCodigo->setReadOnly(true); // the code is never typed
    Rotulo(this, QStringLiteral("Produto"), 120, 52);
    cbProduto = new QComboBox(this);
    cbProduto->setObjectName(QStringLiteral("cbProduto"));
    cbProduto->setGeometry(120, 72, 460, 30);
    Rotulo(this, QStringLiteral("Empresa"), 594, 52);
    cbEmpresa = new QComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    cbEmpresa->setGeometry(594, 72, 290, 30);

    Rotulo(this, QStringLiteral("Embalagem"), 16, 112);
    edtEmbalagem = Campo(this, "edtEmbalagem", QStringLiteral("FD"), QRect(16, 132, 90, 30));
    // setMaxLength also cuts text put in by setText. A limit shorter than a stored value would
    // shorten it when Editar loads it, and Salvar would then pass on the short one. The same holds
    // for the other limited fields.
    edtEmbalagem->setMaxLength(3);
    Rotulo(this, QStringLiteral("Medida"), 120, 112);
    edtUniMedida = Campo(this, "edtUniMedida", QStringLiteral("30X1KG"), QRect(120, 132, 130, 30));
    edtUniMedida->setMaxLength(10);
    Rotulo(this, QStringLiteral("Código auxiliar"), 264, 112);
    edtAuxiliar = Campo(this, "edtAuxiliar", QString(), QRect(264, 132, 190, 30));
    edtAuxiliar->setMaxLength(16);
    auto* gerar = new QPushButton(QStringLiteral("Gerar"), this);
    gerar->setObjectName(QStringLiteral("btnGerarAuxiliar"));
    gerar->setToolTip(QStringLiteral("Sorteia um código auxiliar de 10 dígitos que ainda não exista"));
    gerar->setGeometry(460, 132, 70, 30);
    btnGerarAuxiliar = gerar;
    Rotulo(this, QStringLiteral("Quantidade"), 544, 112);
    edtQuantidade = Campo(this, "edtQuantidade", QString(), QRect(544, 132, 100, 30));
    Rotulo(this, QStringLiteral("Preço"), 658, 112);
    edtPreco = Campo(this, "edtPreco", QString(), QRect(658, 132, 100, 30));
    chkEanTributavel = new QCheckBox(QStringLiteral("EAN Tributável"), this);
    chkEanTributavel->setObjectName(QStringLiteral("chkEanTributavel"));
    chkEanTributavel->setGeometry(770, 132, 120, 30);

    auto* titulo = Rotulo(this, QStringLiteral("Embalagens do produto"), 16, 176);
    // Rotulo makes labels 200 wide, so this longer bold heading is widened.
    titulo->setFixedWidth(300);
    DBGridLista = new QTableWidget(this);
    DBGridLista->setObjectName(QStringLiteral("DBGridLista"));
    DBGridLista->setGeometry(16, 198, 868, 340);
    DBGridLista->setColumnCount(7);
    DBGridLista->setHorizontalHeaderLabels({QStringLiteral("Emb."), QStringLiteral("Situação"),
                                            QStringLiteral("Auxiliar"), QStringLiteral("Qtd."), QStringLiteral("Preço"),
                                            QStringLiteral("EAN trib."), QStringLiteral("Empresa")});
    // Six widths for columns 0 to 5, matching the loop's bound; the seventh, "Empresa", takes what
    // is left, about 400 of the grid's 868 since these add up to 464. The column numbers are
    // repeated in the delegate below and in CarregarEmbalagens, so reordering columns means
    // changing all three.
    const int larguras[] = {50, 88, 120, 64, 74, 68};
    for (int i = 0; i < 6; ++i)
        DBGridLista->setColumnWidth(i, larguras[i]);
    DBGridLista->horizontalHeader()->setStretchLastSection(true);
    DBGridLista->verticalHeader()->hide();
    DBGridLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridLista->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the table is made its parent and frees
    // it.
    DBGridLista->setItemDelegateForColumn(1, new TSeloSituacao(DBGridLista));

    d->rodape = new TRodapeBS(this);
    btnSalvar = Botao(d->rodape, "btnSalvar", QStringLiteral("F2 · Salvar"), fnGravar, cbSuccess);
    btnNovo = Botao(d->rodape, "btnNovo", QStringLiteral("F3 · Novo"), fnNovo, cbPrimary);
    btnEditar = Botao(d->rodape, "btnEditar", QStringLiteral("F4 · Editar"), fnEditar, cbPrimary);
    btnAtivar = Botao(d->rodape, "btnAtivar", QStringLiteral("F6 · Ativar"), fnProcessar, cbPrimary);
    btnDesativar = Botao(d->rodape, "btnDesativar", QStringLiteral("F7 · Desativar"), fnCancelar, cbSecondary);
    btnImprimirEtiquetas =
        Botao(d->rodape, "btnImprimirEtiquetas", QStringLiteral("F8 · Imprimir etiquetas"), fnImprimir, cbPrimary);
    btnFechar = Botao(d->rodape, "btnFechar", QStringLiteral("ESC · Fechar"), fnSair, cbSecondary);

    // Each action is wrapped in Executar so that an exception is reported there instead of
    // escaping through Qt's event loop.
    connect(btnSalvar, &TBotaoBS::OnClick, this, [this] { Executar([this] { Salvar(); }); });
    connect(btnNovo, &TBotaoBS::OnClick, this, [this] { Executar([this] { Novo(); }); });
    connect(btnEditar, &TBotaoBS::OnClick, this, [this] { Executar([this] { Editar(); }); });
    connect(btnAtivar, &TBotaoBS::OnClick, this, [this] { Executar([this] { MudarSituacao(true); }); });
    connect(btnDesativar, &TBotaoBS::OnClick, this, [this] { Executar([this] { MudarSituacao(false); }); });
    connect(btnImprimirEtiquetas, &TBotaoBS::OnClick, this, [this] { Executar([this] { ImprimirEtiqueta(); }); });
    connect(btnFechar, &TBotaoBS::OnClick, this, &QDialog::reject);
    connect(gerar, &QPushButton::clicked, this, [this] { Executar([this] { GerarAuxiliar(); }); });
    connect(DBGridLista, &QTableWidget::cellDoubleClicked, this, [this] { Executar([this] { Editar(); }); });
    // TrocouContexto: an operator's change of either list reloads the packagings.
    for (QComboBox* c : {cbProduto, cbEmpresa})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            // Without this check, filling the combos or calling EscolherProduto and
            // EscolherEmpresa in turn would query the list for half-set pairs. Code that sets them
            // calls CarregarEmbalagens itself afterwards.
            if (!FSincronizando)
                Executar([this] { CarregarEmbalagens(); });
        });
    // Enter moves the focus on from these fields, through eventFilter; edtCodigo is left out
    // because it is read-only.
    for (QLineEdit* e : {edtEmbalagem, edtUniMedida, edtAuxiliar, edtQuantidade, edtPreco})
        e->installEventFilter(this);
    AplicarTema(this);
    d->rodape->Arrumar();
    LogPasso(kArea, QStringLiteral("abrindo o cadastro de embalagem"));
}

TfrmEmbalagem::~TfrmEmbalagem() = default;

// The order matters. The lists come first because the Escolher methods look codes up in them; Novo
// comes next because it clears the product and sets the default company; the initial codes then
// override that. The Escolher methods are silent, so the grid is reloaded explicitly at the end.
void TfrmEmbalagem::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    d->rodape->Arrumar();
    Executar([this] {
        CarregarListas();
        Novo();
        if (FEmpresaInicial > 0)
            EscolherEmpresa(FEmpresaInicial);
        if (FProdutoInicial > 0)
            EscolherProduto(FProdutoInicial);
        if (FEmpresaInicial > 0 || FProdutoInicial > 0)
            CarregarEmbalagens();
    });
}

// Fills each combo together with its vector of codes, so that combo index i and vector element i
// describe the same record. Both are cleared first, which lets the form be shown more than once
// without duplicates.
void TfrmEmbalagem::CarregarListas()
{
    // Adding the first item to an empty combo selects it and emits currentIndexChanged, which
    // would start a reload in the middle of the filling.
    FSincronizando = true;
    cbProduto->clear();
    cbEmpresa->clear();
    FCodProduto.clear();
    FCodEmpresa.clear();
    db::Consulta p(Dados->Transacao(), QStringLiteral("select codigo, descricao from produto order by descricao"));
    p.executar();
    for (; !p.eof(); p.proximo()) {
        FCodProduto.push_back(int(p.campo(0).comoInteiro()));
        cbProduto->addItem(p.campo(1).comoTexto().trimmed());
    }
    db::Consulta e(Dados->Transacao(),
                   QStringLiteral("select codigo, coalesce(fantasia, razao) nome from empresa order by 2"));
    e.executar();
    for (; !e.eof(); e.proximo()) {
        FCodEmpresa.push_back(int(e.campo(0).comoInteiro()));
        cbEmpresa->addItem(e.campo(1).comoTexto().trimmed());
    }
    // Undoes the automatic selection of the first item, so that nothing counts as chosen until
    // Novo, Editar or the operator chooses.
    cbProduto->setCurrentIndex(-1);
    cbEmpresa->setCurrentIndex(-1);
    FSincronizando = false;
    LogInfo(kArea, QStringLiteral("listas do cadastro de embalagem carregadas"),
            QStringLiteral("produtos=%1 empresas=%2").arg(FCodProduto.size()).arg(FCodEmpresa.size()));
}

// Turns the combo's index into a code: with FCodProduto {7, 9, 15}, index 2 gives 15. No selection
// (-1) gives 0, which callers treat as "none".
int TfrmEmbalagem::ProdutoEscolhido() const
{
    const int i = cbProduto->currentIndex();
    return i >= 0 && i < int(FCodProduto.size()) ? FCodProduto[size_t(i)] : 0;
}

int TfrmEmbalagem::EmpresaEscolhida() const
{
    const int i = cbEmpresa->currentIndex();
    return i >= 0 && i < int(FCodEmpresa.size()) ? FCodEmpresa[size_t(i)] : 0;
}

// Selects by code without triggering a reload: with FCodProduto {7, 9, 15}, code 9 selects index
// 1, while 0 or the unlisted 8 clears the selection. The flag is set to false at the end, not put
// back to its earlier value, so a call from inside another guarded block would lift that block's
// guard.
void TfrmEmbalagem::EscolherProduto(int codigo)
{
    FSincronizando = true;
    const auto it = std::find(FCodProduto.begin(), FCodProduto.end(), codigo);
    cbProduto->setCurrentIndex(codigo > 0 && it != FCodProduto.end() ? int(it - FCodProduto.begin()) : -1);
    FSincronizando = false;
}

// Works as EscolherProduto does, including the cleared selection for 0 or an unlisted code; the
// caller reloads the grid if it has to follow.
void TfrmEmbalagem::EscolherEmpresa(int codigo)
{
    FSincronizando = true;
    const auto it = std::find(FCodEmpresa.begin(), FCodEmpresa.end(), codigo);
    cbEmpresa->setCurrentIndex(codigo > 0 && it != FCodEmpresa.end() ? int(it - FCodEmpresa.begin()) : -1);
    FSincronizando = false;
}

// Puts the form in insert mode and blanks it. FEditando must go back to false here, or the next
// Salvar would be sent as a change to the packaging edited before.
void TfrmEmbalagem::Novo()
{
    FEditando = false;
    FCodigoEditando = 0;
    lblTitulo->setText(QStringLiteral("Nova embalagem"));
    btnSalvar->SetCaption(QStringLiteral("F2 · Salvar"));
    // The number shown is what Salvar passes on as text; after a successful save the code returned
    // by GravarEmbalagem replaces it.
    edtCodigo->setText(QString::number(Dados->Numerador(QStringLiteral("EMBALAGEM"), QStringLiteral("CODIGO"))));
    for (QLineEdit* e : {edtEmbalagem, edtUniMedida, edtAuxiliar, edtPreco})
        e->clear();
    edtQuantidade->setText(QStringLiteral("1"));
    EscolherProduto(0);
    chkEanTributavel->setChecked(false);
    // The company of Dados is preferred, and the first in the list is taken only when Dados has
    // none. If the company of Dados is not in the list, the selection stays empty.
    if (Dados->idEmpresa > 0)
        EscolherEmpresa(Dados->idEmpresa);
    else if (!FCodEmpresa.empty())
        EscolherEmpresa(FCodEmpresa.front());
    // No product is chosen at this point, so this only empties the grid and runs no query.
    CarregarEmbalagens();
    edtEmbalagem->setFocus();
}

// Rebuilds the grid and codigos for the chosen product, restricted to the chosen company if there
// is one; with no company the product's rows are read without that filter.
void TfrmEmbalagem::CarregarEmbalagens()
{
    // Cleared before the product is checked, so that with no product the grid is empty and
    // CodigoAtual answers 0 instead of a code from the previous list.
    DBGridLista->setRowCount(0);
    d->codigos.clear();
    const int produto = ProdutoEscolhido();
    if (produto <= 0)
        return;
    const int empresa = EmpresaEscolhida();
    // The same condition picks the SQL text and decides whether :empresa is bound, so the two must
    // change together.
    db::Consulta q(Dados->Transacao(), SqlListaEmbalagens(empresa > 0));
    q.param(QStringLiteral("produto"), produto);
    if (empresa > 0)
        q.param(QStringLiteral("empresa"), empresa);
    q.executar();
    for (; !q.eof(); q.proximo()) {
        const int l = DBGridLista->rowCount();
        DBGridLista->insertRow(l);
        d->codigos.push_back(q.campo(QStringLiteral("CODIGO")).comoInteiro());
        // Returns the item so the caller can add data to it; setItem hands its ownership to the
        // table.
        auto celula = [&](int c, const QString& texto, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
            auto* i = new QTableWidgetItem(texto);
            i->setTextAlignment(a);
            DBGridLista->setItem(l, c, i);
            return i;
        };
        celula(0, q.campo(QStringLiteral("EMBALAGEM")).comoTexto().trimmed(), Qt::AlignCenter);
        // The text stays empty because TSeloSituacao draws this column from the raw ATIVO value
        // kept under UserRole.
        celula(1, QString())->setData(Qt::UserRole, q.campo(QStringLiteral("ATIVO")).comoTexto());
        celula(2, q.campo(QStringLiteral("AUXILIAR")).comoTexto().trimmed());
        celula(3, FormatFloatBR(QStringLiteral(",0.##"), q.campo(QStringLiteral("QUANTIDADE")).comoReal()),
               Qt::AlignRight | Qt::AlignVCenter);
        celula(4, FormatFloatBR(QStringLiteral(",0.00"), q.campo(QStringLiteral("PRECO")).comoMoeda()),
               Qt::AlignRight | Qt::AlignVCenter);
        celula(5, q.campo(QStringLiteral("EAN_TRIBUTAVEL")).comoTexto().trimmed(), Qt::AlignCenter);
        celula(6, q.campo(QStringLiteral("EMPRESA_NOME")).comoTexto().trimmed());
    }
    // selectRow also makes the row current, so after a reload the edit, status and print actions
    // already have a target.
    if (DBGridLista->rowCount() > 0)
        DBGridLista->selectRow(0);
}

qint64 TfrmEmbalagem::CodigoAtual() const
{
    // currentRow is -1 for an empty grid; the upper bound keeps the index inside codigos.
    const int l = DBGridLista->currentRow();
    return l >= 0 && l < int(d->codigos.size()) ? d->codigos[size_t(l)] : 0;
}

// Reads the whole record again by code, because the grid does not hold every field, UNI_MEDIDA for
// one. If nothing is selected or the record no longer exists, the form stays as it was.
void TfrmEmbalagem::Editar()
{
    const qint64 codigo = CodigoAtual();
    if (codigo <= 0)
        return;
    db::Consulta q(Dados->Transacao(), QStringLiteral("select * from embalagem where codigo = :codigo"));
    q.param(QStringLiteral("codigo"), codigo).executar();
    if (q.vazia())
        return;
    FCodigoEditando = codigo;
    edtCodigo->setText(QString::number(codigo));
    edtEmbalagem->setText(q.campo(QStringLiteral("EMBALAGEM")).comoTexto().trimmed());
    edtUniMedida->setText(q.campo(QStringLiteral("UNI_MEDIDA")).comoTexto().trimmed());
    edtAuxiliar->setText(q.campo(QStringLiteral("AUXILIAR")).comoTexto().trimmed());
    edtQuantidade->setText(QString::number(q.campo(QStringLiteral("QUANTIDADE")).comoReal()));
    const Currency preco = q.campo(QStringLiteral("PRECO")).comoMoeda();
    // A price of zero appears as an empty field, and 12.5 as "12.50".
    edtPreco->setText(preco > Currency() ? QString::number(preco.ToDouble(), 'f', 2) : QString());
    // The silent setters leave the grid alone, so its rows and the selected one remain while the
    // record is edited.
    EscolherProduto(int(q.campo(QStringLiteral("FK_CODPRO")).comoInteiro()));
    EscolherEmpresa(int(q.campo(QStringLiteral("FK_EMPRESA")).comoInteiro()));
    chkEanTributavel->setChecked(q.campo(QStringLiteral("EAN_TRIBUTAVEL")).comoTexto().trimmed().toUpper()
                                 == QLatin1String("S"));
    FEditando = true;
    lblTitulo->setText(QStringLiteral("Editando a embalagem ") + QString::number(codigo));
    btnSalvar->SetCaption(QStringLiteral("F2 · Atualizar"));
    LogPasso(kArea, QStringLiteral("embalagem trazida para edicao"),
             QStringLiteral("codigo=") + QString::number(codigo));
    edtEmbalagem->setFocus();
}

// Hands the fields over as typed, with FEditando saying whether to insert or update.
// GravarEmbalagem answers either a refusal, after which the form keeps its contents and mode, or
// the stored codes and a success text.
void TfrmEmbalagem::Salvar()
{
    TEmbalagemDigitada e;
    e.codigo = edtCodigo->text();
    e.embalagem = edtEmbalagem->text();
    e.uniMedida = edtUniMedida->text();
    e.auxiliar = edtAuxiliar->text();
    e.quantidade = edtQuantidade->text();
    e.preco = edtPreco->text();
    e.produto = ProdutoEscolhido();
    e.empresa = EmpresaEscolhida();
    e.eanTributavel = chkEanTributavel->isChecked();
    e.editando = FEditando;
    const TGravacaoEmbalagem g = GravarEmbalagem(*Dados, e, sortear);
    if (g.recusa) {
        Mensagem(QStringLiteral("aviso"), g.recusa->titulo, g.recusa->texto);
        // Maps the field name in the refusal to the widget that gets the focus. A name missing
        // from this table moves no focus, so a new checked field needs an entry here.
        const std::pair<const char*, QWidget*> campos[] = {
            {"codigo", edtCodigo},     {"embalagem", edtEmbalagem},   {"produto", cbProduto},
            {"empresa", cbEmpresa},    {"quantidade", edtQuantidade}, {"preco", edtPreco},
            {"auxiliar", edtAuxiliar},
        };
        for (const auto& [nome, w] : campos)
            if (g.recusa->campo == QLatin1String(nome))
                w->setFocus();
        return;
    }
    // Shown before the success message, since Novo below clears the auxiliary code and replaces
    // the code.
    edtAuxiliar->setText(g.auxiliar);
    edtCodigo->setText(QString::number(g.codigo));
    Mensagem(QStringLiteral("sucesso"), QStringLiteral("Pronto"), g.sucesso);
    // A new packaging next, keeping the product, the company and the box.
    const int produto = ProdutoEscolhido();
    const int empresa = EmpresaEscolhida();
    const bool ean = chkEanTributavel->isChecked();
    Novo();
    EscolherProduto(produto);
    EscolherEmpresa(empresa);
    chkEanTributavel->setChecked(ean);
    // Novo emptied the grid, so it is loaded again for the restored pair and shows the packaging
    // just saved.
    CarregarEmbalagens();
}

// Activates or deactivates the selected packaging. It catches its own exceptions so that the
// message speaks of the status; Executar's database message speaks of saving.
void TfrmEmbalagem::MudarSituacao(bool ativo)
{
    const qint64 codigo = CodigoAtual();
    if (codigo <= 0) {
        Mensagem(QStringLiteral("aviso"), QStringLiteral("Falta escolher"),
                 QStringLiteral("Selecione uma embalagem na lista."));
        return;
    }
    try {
        MudarSituacaoEmbalagem(*Dados, codigo, ativo);
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("erro"), QStringLiteral("Falha"),
                 QStringLiteral("Não foi possível mudar a situação da embalagem: ") + MensagemDaExcecao(e));
        return;
    }
    // The reload selects row 0, so the position is noted first and selected again. It is kept by
    // position, not by code, and checked against the new row count in case the list became
    // shorter.
    const int linha = DBGridLista->currentRow();
    CarregarEmbalagens();
    if (linha >= 0 && linha < DBGridLista->rowCount())
        DBGridLista->selectRow(linha);
}

// Only the field changes here; the code drawn goes to GravarEmbalagem when Salvar runs.
void TfrmEmbalagem::GerarAuxiliar()
{
    edtAuxiliar->setText(GerarAuxiliarUnico(Dados->Transacao(), sortear));
    edtAuxiliar->setFocus();
}

// Reads the selected packaging's label data, lets the operator pick a layout in
// TfrmLayoutsEtiqueta, and acts on the choice after that dialog has closed. The same data feeds
// both the dialog's preview and the final label.
void TfrmEmbalagem::ImprimirEtiqueta()
{
    const qint64 codigo = CodigoAtual();
    if (codigo <= 0) {
        Mensagem(QStringLiteral("aviso"), QStringLiteral("Falta escolher"),
                 QStringLiteral("Selecione uma embalagem na lista para imprimir a etiqueta."));
        return;
    }
    const auto etiqueta = LerEtiquetaEmbalagem(Dados->Transacao(), codigo);
    if (!etiqueta) {
        Mensagem(QStringLiteral("info"), QStringLiteral("Nada encontrado"),
                 QStringLiteral("Nenhum dado encontrado para a embalagem selecionada."));
        return;
    }
    TfrmLayoutsEtiqueta escolha(PastaEtiquetasEmbalagem(), *etiqueta, this);
    // Failures inside the chooser are thereby reported through this form's Executar and its
    // message hook.
    escolha.executar = [this](const std::function<void()>& acao) { Executar(acao); };
    if (escolherLayout)
        escolherLayout(escolha);
    else
        escolha.exec();
    switch (escolha.Escolha()) {
    case TfrmLayoutsEtiqueta::TEscolha::Nada:
        return;
    case TfrmLayoutsEtiqueta::TEscolha::Editar:
        // There is no layout designer: the file goes to the system's editor.
        if (abrirNoEditor)
            abrirNoEditor(escolha.Arquivo());
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(escolha.Arquivo()));
        return;
    case TfrmLayoutsEtiqueta::TEscolha::Imprimir:
        if (mostrarEtiqueta)
            mostrarEtiqueta(escolha.Arquivo(), *etiqueta);
        else
            TfrmPreviaRelatorio::Exibir(PrepararEtiquetaEmbalagem(escolha.Arquivo(), *etiqueta),
                                        QStringLiteral("Etiqueta de Embalagem"));
        return;
    }
}

// The hook, when set, replaces the message boxes entirely. A type other than "aviso", "sucesso" or
// "erro" is shown as information.
void TfrmEmbalagem::Mensagem(const QString& tipo, const QString& titulo, const QString& texto)
{
    if (mostrarMensagem) {
        mostrarMensagem(tipo, titulo, texto);
        return;
    }
    if (tipo == QLatin1String("aviso"))
        MostrarAviso(titulo, texto);
    else if (tipo == QLatin1String("sucesso"))
        MostrarSucesso(titulo, texto);
    else if (tipo == QLatin1String("erro"))
        MostrarErro(titulo, texto);
    else
        MostrarInfo(titulo, texto);
}

// Runs an action and reports what it throws. Handlers are tried in order, so the database errors,
// which get their own wording, stand before the general case.
void TfrmEmbalagem::Executar(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const db::ErroBanco& e) {
        // Rolled back and logged by the write; the form keeps its mode and fields.
        Mensagem(QStringLiteral("erro"), QStringLiteral("Falha"),
                 QStringLiteral("Não foi possível gravar a embalagem: ") + MensagemDaExcecao(e));
    } catch (const std::exception& e) {
        // Tried in turn: the form's own hook, the application's error hook, then a plain error
        // box. The "excecao" type goes only to the form's hook and so never reaches the type
        // checks in Mensagem.
        if (mostrarMensagem)
            mostrarMensagem(QStringLiteral("excecao"), QString(), MensagemDaExcecao(e));
        else if (GanchoErro())
            GanchoErro()->AoFalhar(this, e);
        else
            MostrarErro(QStringLiteral("Falha"), MensagemDaExcecao(e));
    }
}

// Returning true consumes the Enter key. If it went on to QDialog, it could click an auto-default
// button, which a QPushButton in a dialog such as btnGerarAuxiliar is by default.
bool TfrmEmbalagem::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

// Repeats the buttons' actions for the keys named in their captions, so a changed key has to be
// changed in both places. Other keys go on to QDialog.
void TfrmEmbalagem::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_F2:
        Executar([this] { Salvar(); });
        return;
    case Qt::Key_F3:
        Executar([this] { Novo(); });
        return;
    case Qt::Key_F4:
        Executar([this] { Editar(); });
        return;
    case Qt::Key_F6:
        Executar([this] { MudarSituacao(true); });
        return;
    case Qt::Key_F7:
        Executar([this] { MudarSituacao(false); });
        return;
    case Qt::Key_F8:
        Executar([this] { ImprimirEtiqueta(); });
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// The initial codes are set before exec because showEvent reads them; 0 leaves what Novo chose.
// The inner block destroys the form before the background is cleared.
void AbrirCadastroEmbalagem(int aProduto, int aEmpresa)
{
    QWidget* fundo = EscurecerFundo();
    {
        TfrmEmbalagem f;
        f.FProdutoInicial = aProduto;
        f.FEmpresaInicial = aEmpresa;
        f.exec();
    }
    ClarearFundo(fundo);
}

// A second call keeps the existing form.
void CriarFrmEmbalagem()
{
    if (!frmEmbalagem)
        frmEmbalagem = new TfrmEmbalagem();
}

// Resetting the pointer lets CriarFrmEmbalagem build a new form later and makes a repeated call
// harmless, since deleting null does nothing.
void LiberarFrmEmbalagem()
{
    delete frmEmbalagem;
    frmEmbalagem = nullptr;
}

} // namespace kalvo
