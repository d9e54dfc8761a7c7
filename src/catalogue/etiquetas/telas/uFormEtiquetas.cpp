/*
 * Runs the shared label form: a search fills one grid, and the chosen product is copied into an
 * in-memory list shown in a second grid. Each change of the search text runs a new query. Adding
 * reads the selected result row, asks for the quantity and appends one row per label. Both grids
 * are filled in data order, so a grid row number is also the row number in the query or the list,
 * and the list must be redrawn with AtualizarLista after every change. Printing is left to the
 * derived form through btnImprimirClick.
 */
#include "catalogue/etiquetas/telas/uFormEtiquetas.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/etiquetas/uListaEtiquetas.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "platform/report/CatalogoImpressoras.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace kalvo {

namespace {

constexpr int kLargura = 960, kAltura = 660;

// Whole rows are selected, one at a time, and cells cannot be edited, so currentRow() is enough to
// tell which record the user means.
QTableWidget* Grade(QWidget* pai, const QString& nome, const QStringList& colunas, const QRect& r)
{
    auto* g = new QTableWidget(0, int(colunas.size()), pai);
    g->setObjectName(nome);
    g->setGeometry(r);
    g->setHorizontalHeaderLabels(colunas);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->setFont(FonteDoTema(12));
    return g;
}

QString Celula(const db::ConjuntoDados& d, int linha, const char* campo)
{
    // A field the dataset lacks gives an empty cell instead of an error, as a null value does
    // below. This lets one list of column names serve datasets with different fields.
    const db::Campo* c = d.acharCampo(QLatin1String(campo));
    if (!c)
        return {};
    const db::Valor& v = d.valorEm(linha, c->indice());
    if (v.nulo())
        return {};
    if (c->tipo() == db::TipoCampo::Decimal)
        return FormatarNumero(v.comoMoeda(), 2);
    if (c->tipo() == db::TipoCampo::Data)
        return FormatarData(v.comoData());
    return v.comoTexto();
}

} // namespace

// tiposDeBusca needs three entries in the order barcode, code, description: a button's id is its
// position here, BuscaDeEtiquetas switches on that id, and F2 cycles through ids 0 to 2.
TFormEtiquetas::TFormEtiquetas(const QString& nome, const QString& titulo, bool comDetalhes,
                               const QStringList& tiposDeBusca, QWidget* pai)
    : QDialog(pai), FDetalhes(comDetalhes), FLista(CriarListaDeEtiquetas(comDetalhes))
{
    setObjectName(nome);
    setWindowTitle(titulo);
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, titulo, QStringLiteral("Pesquise o produto, confirme a quantidade e imprima: uma linha por etiqueta."),
        kLargura, kAltura, true);
    FCorpo = m.Corpo;
    FRodape = m.Rodape;

    RotuloDeFormulario(FCorpo, QStringLiteral("F3 · Pesquisar o produto"), 24, 84, 300, 10, 20);
    rgTipoBusca = new QButtonGroup(this);
    for (int i = 0; i < tiposDeBusca.size(); ++i) {
        auto* b = new QRadioButton(tiposDeBusca[i], FCorpo);
        b->setObjectName(QStringLiteral("rgTipoBusca%1").arg(i));
        b->setGeometry(24 + i * 150, 106, 145, 22);
        rgTipoBusca->addButton(b, i);
    }
    rgTipoBusca->button(0)->setChecked(true);
    connect(rgTipoBusca, &QButtonGroup::idClicked, this, [this] { rgTipoBuscaClick(); });
    edtBusca = EditDeFormulario(FCorpo, QStringLiteral("edtBusca"), 24, 132, 450, 14, 30);
    edtBusca->installEventFilter(this);
    // Connected to textChanged, so typing, pasting and the clear() in rgTipoBuscaClick all refresh
    // the results.
    connect(edtBusca, &QLineEdit::textChanged, this, [this] { edtBuscaChange(); });
    gridBusca = Grade(FCorpo, QStringLiteral("gridBusca"),
                      {QStringLiteral("Código"), QStringLiteral("Código de barras"), QStringLiteral("Descrição"),
                       QStringLiteral("Preço")},
                      QRect(24, 170, 450, 330));
    gridBusca->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    gridBusca->setColumnWidth(0, 64);
    gridBusca->setColumnWidth(1, 124);
    gridBusca->setColumnWidth(3, 76);
    gridBusca->installEventFilter(this);
    connect(gridBusca, &QTableWidget::cellDoubleClicked, this, [this] { gridBuscaDblClick(); });

    RotuloDeFormulario(FCorpo, QStringLiteral("F4 · Quantidade"), 24, 510, 140, 10, 20);
    edtQtdeEtq = EditDeFormulario(FCorpo, QStringLiteral("edtQtdeEtq"), 24, 532, 100, 14, 30);
    edtQtdeEtq->setText(QStringLiteral("1"));
    edtQtdeEtq->installEventFilter(this);
    RotuloDeFormulario(FCorpo, QStringLiteral("Impressora"), 140, 510, 200, 10, 20);
    cbImpressoras = new QComboBox(FCorpo);
    cbImpressoras->setObjectName(QStringLiteral("cbImpressoras"));
    cbImpressoras->setGeometry(140, 532, 334, 30);
    chkVisualizar = new QCheckBox(QStringLiteral("Visualizar a impressão"), FCorpo);
    chkVisualizar->setObjectName(QStringLiteral("chkVisualizar"));
    chkVisualizar->setGeometry(24, 570, 300, 22);

    QStringList colunas{QStringLiteral("Código"), QStringLiteral("Código de barras"), QStringLiteral("Descrição"),
                        QStringLiteral("Preço"), QStringLiteral("Coleção")};
    // The detailed list gets an untitled first column for EXCLUIR. It moves the others one place
    // right, which is why the stretch column, the widths and AtualizarLista all add one.
    if (comDetalhes)
        colunas.prepend(QString());
    // The width is 960 - 518 = 442, so the grid ends at 936 and leaves the same 24 pixel margin as
    // on the left.
    gridProdutos = Grade(FCorpo, QStringLiteral("gridProdutos"), colunas, QRect(494, 170, kLargura - 518, 422));
    gridProdutos->horizontalHeader()->setSectionResizeMode(comDetalhes ? 3 : 2, QHeaderView::Stretch);
    // the delete column takes room from the others, not from the description
    for (auto [coluna, largura] : {std::pair{0, 64}, {1, 124}, {3, 76}, {4, 84}})
        gridProdutos->setColumnWidth(coluna + (comDetalhes ? 1 : 0), comDetalhes ? largura * 4 / 5 : largura);
    gridProdutos->installEventFilter(this);
    connect(gridProdutos, &QTableWidget::cellDoubleClicked, this, [this] { gridProdutosDblClick(); });

    btnImprimir = CriarBotaoFuncao(FRodape, QStringLiteral("Ctrl+P · Imprimir"), QStringLiteral("Imprime as etiquetas da lista"),
                                   fnImprimir, [this] { btnImprimirClick(); });
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnLimpar = CriarBotao(FRodape, comDetalhes ? QStringLiteral("Limpar seleção") : QStringLiteral("Limpar"),
                           QStringLiteral("Esvazia a lista de etiquetas"), ebSecundario, [this] { btnLimparClick(); });
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnFechar = CriarBotaoFuncao(FRodape, comDetalhes ? QStringLiteral("ESC · Sair") : QStringLiteral("ESC · Fechar"),
                                 QStringLiteral("Fecha a janela"), fnSair, [this] { reject(); });
    btnFechar->setObjectName(QStringLiteral("btnFechar"));

    // The three dialogs are replaceable functions. The form's own code calls them instead of the
    // shell directly, so a caller can answer the questions without a window.
    perguntarTexto = [](const QString& t, const QString& p, QString& v) { return PedirTexto(t, p, v); };
    confirmar = [](const QString& t, const QString& texto) { return Confirmar(t, texto); };
    mostrar = [](TAviso tipo, const QString& t, const QString& texto) {
        if (tipo == avErro)
            MostrarErro(t, texto);
        else if (tipo == avInfo)
            MostrarInfo(t, texto);
        else
            MostrarAviso(t, texto);
    };
    // Has to come after cbImpressoras is created, since DefinirCatalogo fills that box.
    DefinirCatalogo(CatalogoDoSistema());
}

// Defined here because the header only forward declares TabelaMemoria and ConsultaDados, and
// unique_ptr needs the complete types to delete them.
TFormEtiquetas::~TFormEtiquetas() = default;

void TFormEtiquetas::DefinirCatalogo(std::shared_ptr<ICatalogoImpressoras> catalogo)
{
    // The form shares ownership of the catalogue. The box is cleared before filling, so a second
    // call replaces the names instead of adding to them, and a null catalogue leaves it empty.
    FCatalogo = std::move(catalogo);
    cbImpressoras->clear();
    if (FCatalogo)
        cbImpressoras->addItems(FCatalogo->Instaladas());
}

int TFormEtiquetas::TipoBusca() const
{
    // checkedId() is -1 when no button is checked; that is read as 0, the barcode search.
    return std::max(0, rgTipoBusca->checkedId());
}

void TFormEtiquetas::Falha(const std::exception& e)
{
    mostrar(avErro, QStringLiteral("Falha"), QStringLiteral("Falha: \n") + MensagemDaExcecao(e));
}

void TFormEtiquetas::edtBuscaChange()
{
    try {
        const TBuscaEtiquetas b = BuscaDeEtiquetas(TipoBusca(), edtBusca->text());
        // Emptied before the query runs, so a search that fails leaves no rows of the previous one
        // on screen.
        gridBusca->setRowCount(0);
        if (b.vazia) {
            // Closing the query makes Adicionar stop at its ativo() test, so a product from the
            // last search cannot be added once the text is blank.
            if (qryProdutos)
                qryProdutos->fechar();
            return;
        }
        // The query is created at the first search with text and then reused, so opening the form
        // alone asks nothing of the database.
        if (!qryProdutos)
            qryProdutos = Dados->ConsultaDeCadastro();
        qryProdutos->definirSql(b.sql);
        // The code is bound as a number and the other two searches as text, matching the field
        // that BuscaDeEtiquetas filled.
        if (b.parametro == QLatin1String("cod"))
            qryProdutos->param(b.parametro, b.codigo);
        else
            qryProdutos->param(b.parametro, b.texto);
        qryProdutos->abrir();
        gridBusca->setRowCount(qryProdutos->quantidade());
        for (int r = 0; r < qryProdutos->quantidade(); ++r) {
            const char* campos[] = {"CODIGO", "CODBARRA", "DESCRICAO", "PR_VENDA"};
            for (int c = 0; c < 4; ++c)
                gridBusca->setItem(r, c, new QTableWidgetItem(Celula(*qryProdutos, r, campos[c])));
        }
        // The first result is selected at once, so Enter in the search box and Enter again in the
        // grid add it without the arrows.
        if (qryProdutos->quantidade() > 0)
            gridBusca->selectRow(0);
    } catch (const std::exception& e) {
        Falha(e);
    }
}

void TFormEtiquetas::rgTipoBuscaClick()
{
    // The old text rarely suits the new search type. Clearing it also empties the results, through
    // textChanged.
    edtBusca->clear();
    edtBusca->setFocus();
}

void TFormEtiquetas::gridBuscaDblClick()
{
    Adicionar();
}

bool TFormEtiquetas::ColecaoDaAdicao(QString& colecao)
{
    // The base form stamps no collection and lets the addition go on; a derived form overrides
    // this to supply one or to stop.
    colecao.clear();
    return true;
}

void TFormEtiquetas::Adicionar()
{
    try {
        // Covers a form never searched, a closed query, and a grid with no current row or one
        // beyond the query's rows.
        if (!qryProdutos || !qryProdutos->ativo() || gridBusca->currentRow() < 0
            || gridBusca->currentRow() >= qryProdutos->quantidade())
            return;
        // AcrescentarEtiquetas copies from the query's current row, so the query must first be
        // moved to the row selected in the grid.
        qryProdutos->irPara(gridBusca->currentRow());
        // The quantity box only supplies the suggested answer; the confirmed one counts, and
        // cancelling adds nothing.
        QString texto = edtQtdeEtq->text();
        if (!perguntarTexto(QStringLiteral("Quantidade"), QStringLiteral("Confirme a quantidade de etiquetas"), texto))
            return;
        const std::optional<int> n = LerQuantidadeDeEtiquetas(texto);
        if (!n) {
            mostrar(avAviso, QStringLiteral("Falta preencher"),
                    QStringLiteral("Quantidade invalida, digite uma quantidade valida."));
            return;
        }
        // The confirmed number becomes the suggestion for the next product. It is kept even when
        // ColecaoDaAdicao then stops the addition.
        edtQtdeEtq->setText(QString::number(*n));
        QString colecao;
        if (!ColecaoDaAdicao(colecao))
            return;
        AcrescentarEtiquetas(*FLista, *qryProdutos, *n, colecao);
        AtualizarLista();
    } catch (const std::exception& e) {
        Falha(e);
    }
}

void TFormEtiquetas::gridProdutosDblClick()
{
    const int r = gridProdutos->currentRow();
    if (r < 0 || r >= FLista->quantidade())
        return;
    try {
        // excluir() acts on the current row, so the list is moved first. One double click removes
        // one label, not all those of the product.
        FLista->irPara(r);
        FLista->excluir();
        AtualizarLista();
    } catch (const std::exception& e) {
        Falha(e);
    }
}

void TFormEtiquetas::btnLimparClick()
{
    FLista->esvaziar();
    AtualizarLista();
}

void TFormEtiquetas::AtualizarLista()
{
    // Read before the row count changes, because shrinking the grid can move its current row.
    const int atual = gridProdutos->currentRow();
    const int n = FLista->quantidade();
    gridProdutos->setRowCount(n);
    const int d = FDetalhes ? 1 : 0;
    const char* campos[] = {"CODIGO", "CODBARRA", "DESCRICAO", "PR_VENDA", "COLECAO"};
    for (int r = 0; r < n; ++r) {
        if (FDetalhes)
            gridProdutos->setItem(r, 0, new QTableWidgetItem(Celula(*FLista, r, "EXCLUIR")));
        for (int c = 0; c < 5; ++c)
            gridProdutos->setItem(r, c + d, new QTableWidgetItem(Celula(*FLista, r, campos[c])));
    }
    // Keeps the selection near where it was. After deleting the last of 5 rows, atual is 4 and n
    // is 4, so row 3 is selected; with no earlier selection, -1 becomes row 0.
    if (n > 0)
        gridProdutos->selectRow(std::clamp(atual, 0, n - 1));
}

void TFormEtiquetas::reject()
{
    // Runs before the answer is known, so an override takes effect even if the user decides to
    // stay.
    AntesDePerguntarSeSai();
    // QDialog also sends the window's close button through reject(), so the question covers that,
    // ESC and the footer button alike.
    if (confirmar(QStringLiteral("A T E N Ç Ã O !"), QStringLiteral("Deseja Sair?")))
        QDialog::reject();
}

void TFormEtiquetas::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (e->key() == Qt::Key_F2) {
        // Checking a button from code does not emit idClicked, so rgTipoBuscaClick is called by
        // hand. From the description search, (2 + 1) % 3 goes back to 0.
        rgTipoBusca->button((TipoBusca() + 1) % 3)->setChecked(true);
        rgTipoBuscaClick();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        edtBusca->setFocus();
        return;
    }
    if (e->key() == Qt::Key_F4) {
        edtQtdeEtq->setFocus();
        edtQtdeEtq->selectAll();
        return;
    }
    if (e->key() == Qt::Key_P && (e->modifiers() & Qt::ControlModifier)) {
        btnImprimirClick();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // Enter never closes the form
    QDialog::keyPressEvent(e);
}

bool TFormEtiquetas::eventFilter(QObject* alvo, QEvent* e)
{
    // The filter sees every event of the four watched controls; the cast below is valid only for
    // key presses.
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (alvo == edtBusca) {
        if (enter) {
            gridBusca->setFocus();
            return true;
        }
        // The arrows move the selection in the results while the focus stays in the search box, so
        // typing can go on. With 3 rows and row 2 current, Down gives 3, clamped back to 2.
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            const int n = gridBusca->rowCount();
            if (n > 0)
                gridBusca->selectRow(std::clamp(gridBusca->currentRow() + (k->key() == Qt::Key_Down ? 1 : -1), 0, n - 1));
            return true;
        }
        // One refused character drops the whole key press. Keys that carry no text skip the loop
        // and reach the box as usual.
        for (const QChar c : k->text())
            if (!AceitaNaBusca(TipoBusca(), c))
                return true;
    } else if (alvo == gridBusca && enter) {
        Adicionar();
        return true;
    } else if (alvo == edtQtdeEtq && enter) {
        // Enter only moves the focus to the print button, so printing takes a second, deliberate
        // key.
        btnImprimir->setFocus();
        return true;
    } else if (alvo == gridProdutos && k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
        return true; // deletes nothing
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace kalvo
