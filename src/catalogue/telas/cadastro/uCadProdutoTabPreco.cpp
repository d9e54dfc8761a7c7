/*
 * Shows one product's price in each price table as a grid over an in-memory dataset owned by
 * FPrecos, and lets the user type over the price cell. Carregar fills the dataset, sets up four
 * visible columns and swaps the grid for a message when there are no rows. The delegate writes an
 * edit straight into the dataset, first moving its current row to the edited cell. The edit then
 * stays pending until ConfirmarEdicao posts it, which happens when the editor closes, the column
 * changes, Enter is pressed on the grid or focus leaves it.
 */
#include "catalogue/telas/cadastro/uCadProdutoTabPreco.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/cadastro/uPrecoPorTabela.h"
#include "platform/db/ModeloDados.h"
#include "platform/db/TabelaMemoria.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/uDialogo.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kalvo {

namespace {

// The literals hold accented letters, so they are decoded as UTF-8; a Latin-1 conversion would
// garble them.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

const QColor kFundoValor(0xF0, 0xFF, 0xF0);
const QColor kFundoTaxa(0xF4, 0xF4, 0xF4);
// Passed to DistribuirLarguras after each column setup and resize. The keys are field names and
// must match those in MontarColunas; the two price columns are not listed.
const QString kPesos = QStringLiteral("TABELA=2;MODO=3");

// Rate tables in grey; the price cell of the others in light green when not selected.
class TPintorPrecoPorTabela : public QStyledItemDelegate {
public:
    explicit TPintorPrecoPorTabela(TPrecosPorTabela& p, QObject* pai) : QStyledItemDelegate(pai), precos(p) {}

    void paint(QPainter* canvas, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        // The option arrives const, so the colours are changed in a copy.
        QStyleOptionViewItem o(opcao);
        initStyleOption(&o, indice);
        db::TabelaMemoria& l = precos.Linhas();
        const int modo = l.campo(QStringLiteral("MODO")).indice();
        // The value is read by row number instead of moving the dataset with irPara: painting must
        // not shift the current row, which may hold a pending edit. "F" marks a price typed per
        // product; every other value greys the row.
        const bool porProduto = l.valorEm(indice.row(), modo).comoTexto() == QLatin1String("F");
        // The column is recognised by its field name, so the tint follows VALOR wherever it stands
        // in the grid.
        const bool valor = indice.data(db::ModeloDados::PapelNomeDoCampo).toString() == QLatin1String("VALOR");
        if (!porProduto) {
            // The base paint fills the style option again from the model and may replace
            // backgroundBrush, so the tint is painted directly first. This branch comes before the
            // green one, so the price cell of a rate table is grey too.
            canvas->fillRect(o.rect, kFundoTaxa);
            o.palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
            o.backgroundBrush = kFundoTaxa;
        } else if (valor && !(o.state & QStyle::State_Selected)) {
            canvas->fillRect(o.rect, kFundoValor);
            o.backgroundBrush = kFundoValor;
        }
        QStyledItemDelegate::paint(canvas, o, indice);
    }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& indice) const override
    {
        // A rate table refuses the edit before any editor shows.
        db::TabelaMemoria& l = precos.Linhas();
        // A refusal arrives as EAbort from the dataset. Returning no editor makes the view drop
        // the edit quietly, while other exceptions still pass through. The row move is inside the
        // try as well, so an abort there has the same result.
        try {
            if (l.linhaAtual() != indice.row())
                l.irPara(indice.row());
            l.editar();
        } catch (const EAbort&) {
            return nullptr;
        }
        auto* e = new QLineEdit(pai);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override
    {
        static_cast<QLineEdit*>(editor)->setText(indice.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& indice) const override
    {
        // The model argument is ignored and the dataset written directly. Row and edit state are
        // set again because either may have changed while the editor was open.
        db::TabelaMemoria& l = precos.Linhas();
        const QString texto = static_cast<QLineEdit*>(editor)->text().trimmed();
        if (l.linhaAtual() != indice.row())
            l.irPara(indice.row());
        l.editar();
        // Text of spaces alone counts as blank and writes a default Currency without parsing. The
        // value is only pending here: Qt commits the editor's data before it emits closeEditor,
        // and that signal posts it.
        l.campo(QStringLiteral("VALOR")).definirMoeda(texto.isEmpty() ? Currency() : LerValorBR(texto, Currency()));
    }

    // Owned by the panel, which frees it before its child widgets, this delegate among them; it
    // must not be used during that last stretch.
    TPrecosPorTabela& precos;
};

QFont FonteDaGrade(int altura, bool negrito)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(altura);
    f.setBold(negrito);
    return f;
}

} // namespace

TPainelPrecoPorTabela::TPainelPrecoPorTabela(TDados& dados, QWidget* pai)
    : QWidget(pai), FPrecos(std::make_unique<TPrecosPorTabela>(dados))
{
    setObjectName(QStringLiteral("PainelPrecoPorTabela"));
    FPrecos->informar = [this](const QString& t, const QString& x) { MostrarInfo(t, x); };
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* topo = new QWidget(this);
    topo->setFixedHeight(58);
    auto* vt = new QVBoxLayout(topo);
    vt->setContentsMargins(8, 4, 8, 4);
    vt->setSpacing(2);
    auto* titulo = new QLabel(S("Quanto este produto custa em cada tabela de preço"), topo);
    QFont ft = titulo->font();
    ft.setBold(true);
    titulo->setFont(ft);
    auto* linha = new QLabel(S("Digite o preço na coluna da direita: é por ele que o item entra na venda dos clientes "
                               "daquela tabela. Deixando em branco, o produto sai pelo preço de lista normal."),
                             topo);
    linha->setWordWrap(true);
    vt->addWidget(titulo);
    vt->addWidget(linha);
    v->addWidget(topo);

    FLblVazio = new QLabel(S("Nenhuma tabela de preço cadastrada ainda. Crie a primeira em Financeiro > Tabela de "
                             "Preço."),
                           this);
    FLblVazio->setObjectName(QStringLiteral("FLblVazio"));
    FLblVazio->setWordWrap(true);
    FLblVazio->setStyleSheet(QStringLiteral("color:gray;padding:8px"));
    FLblVazio->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLblVazio->hide();
    v->addWidget(FLblVazio);

    FGrid = new QTableView(this);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->setModel(new db::ModeloDados(&FPrecos->Linhas(), FGrid));
    FGrid->verticalHeader()->hide();
    FGrid->setShowGrid(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets the user start typing a price on the selected cell without opening the
    // editor first.
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    FGrid->setFont(FonteDaGrade(13, false));
    FGrid->horizontalHeader()->setFont(FonteDaGrade(12, true));
    auto* pintor = new TPintorPrecoPorTabela(*FPrecos, FGrid);
    FGrid->setItemDelegate(pintor);
    // Leaving the cell's editor, the column or the grid posts the pending edit.
    connect(pintor, &QAbstractItemDelegate::closeEditor, this, [this] { ConfirmarEdicao(); });
    // Must come after setModel, which gives the grid a new selection model. Another setModel call
    // would lose this connection, so MontarColunas refreshes the existing model instead.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] { ConfirmarEdicao(); });
    FGrid->installEventFilter(this);
    v->addWidget(FGrid, 1);

    auto* rodape = new QLabel(S("As tabelas são criadas em Financeiro > Tabela de Preço, e cada cliente recebe a dele "
                                "no cadastro de Pessoas."),
                              this);
    rodape->setMinimumHeight(26);
    rodape->setWordWrap(true);
    rodape->setStyleSheet(QStringLiteral("color:gray;padding-left:8px"));
    v->addWidget(rodape);
}

TPainelPrecoPorTabela::~TPainelPrecoPorTabela()
{
    // Members are destroyed before the base class deletes the child widgets, so the grid lets go
    // of the model while the dataset behind it still exists.
    FGrid->setModel(nullptr);
}

void TPainelPrecoPorTabela::ConfirmarEdicao()
{
    // Several signals lead here, often with no edit open, so this call has to be harmless when
    // nothing is pending.
    FPrecos->ConfirmarEdicao();
}

void TPainelPrecoPorTabela::Carregar(qint64 produto)
{
    FPrecos->Carregar(produto);
    MontarColunas();
    const db::TabelaMemoria& l = FPrecos->Linhas();
    // A dataset that was not opened is treated like an empty one.
    const bool linhas = l.ativo() && !l.vazio();
    FLblVazio->setVisible(!linhas);
    FGrid->setVisible(linhas);
    if (linhas)
        FGrid->setCurrentIndex(FGrid->model()->index(0, 0));
}

void TPainelPrecoPorTabela::MontarColunas()
{
    db::TabelaMemoria& l = FPrecos->Linhas();
    auto* modelo = static_cast<db::ModeloDados*>(FGrid->model());
    if (!l.ativo()) {
        modelo->definirConjunto(&l);
        return;
    }
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
        bool editavel;
    };
    static const Coluna colunas[] = {
        {"TABELA", "Tabela de preço", 260, false},
        {"MODO", "Como ela funciona", 300, false},
        {"PR_VENDA", "Preço de lista", 110, false},
        {"VALOR", "Preço nesta tabela", 140, true},
    };
    // Every field is hidden first, so that only the four listed ones show, whatever else the
    // dataset carries.
    for (int i = 0; i < l.quantidadeDeCampos(); ++i)
        l.campo(i).definirVisivel(false);
    for (const Coluna& c : colunas) {
        db::Campo& f = l.campo(QLatin1String(c.campo));
        f.definirVisivel(true);
        f.definirTitulo(S(c.titulo));
        f.definirSomenteLeitura(!c.editavel);
    }
    modelo->definirConjunto(&l);
    // Widths go by position: grid column 3 gets the 140 of VALOR only while the dataset's visible
    // fields come in the order of this list.
    for (int i = 0; i < int(std::size(colunas)); ++i)
        FGrid->setColumnWidth(i, colunas[i].largura);
    DistribuirLarguras(FGrid, kPesos);
}

void TPainelPrecoPorTabela::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (FGrid->model() && FGrid->model()->columnCount() > 0)
        DistribuirLarguras(FGrid, kPesos);
}

bool TPainelPrecoPorTabela::eventFilter(QObject* o, QEvent* e)
{
    // The free width is known once the grid itself has its size.
    if (o == FGrid && (e->type() == QEvent::Resize || e->type() == QEvent::Show) && FGrid->model()
        && FGrid->model()->columnCount() > 0)
        QTimer::singleShot(0, this, [this] { DistribuirLarguras(FGrid, kPesos); });
    if (o == FGrid) {
        // The cell's own editor takes the focus from the grid: that is no leaving. Where the
        // focus went is known once the change is over.
        if (e->type() == QEvent::FocusOut)
            QTimer::singleShot(0, this, [this] {
                // Null when focus went to another application; isAncestorOf is then false, so the
                // edit is posted in that case too.
                QWidget* foco = QApplication::focusWidget();
                if (foco != FGrid && !FGrid->isAncestorOf(foco))
                    ConfirmarEdicao();
            });
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // Enter in a cell's editor reaches the grid too; the editor's closing posts that one.
            if ((k == Qt::Key_Return || k == Qt::Key_Enter) && QApplication::focusWidget() == FGrid) {
                ConfirmarEdicao();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace kalvo
