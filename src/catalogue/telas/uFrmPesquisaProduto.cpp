/*
 * Searches products as the user types and hands the chosen one over through the shared Dados
 * object. FormShow clears the previous result and calls AplicarCampo, which keeps the radio
 * buttons, the column titles and idx in step and ends in Pesquisar, where the grid is refilled.
 * idx is at once the radio button's id, the grid column and the index in kTitulos, so these orders
 * must stay the same. A row is chosen through bbVincularClick, which may first ask about an
 * existing link, and bbSairClick leaves without a choice.
 */
#include "catalogue/telas/uFrmPesquisaProduto.h"

#include "base/Currency.h"
#include "base/Excecoes.h"
#include "catalogue/uPesquisaProduto.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");
const char* const kTitulos[] = {"Código", "Cód. Barras", "Descrição"};
constexpr int kLargura = 760, kAltura = 560;
// Extra data on the item in column 0, next to the product code in Qt::UserRole. bbVincularClick
// reads all three from there, so the group and price need no column of their own.
constexpr int kGrupo = Qt::UserRole + 1, kPreco = Qt::UserRole + 2;

QString Titulo(int i) { return QString::fromUtf8(kTitulos[i]); }

} // namespace

TfrmPesquisaProduto::TfrmPesquisaProduto(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmPesquisaProduto"));
    setWindowTitle(QStringLiteral("Pesquisa de Produtos"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Pesquisa de Produtos"),
        QStringLiteral("Localize o produto pela descrição, código, referência ou código de barras; Enter ou duplo "
                       "clique escolhe."),
        kLargura, kAltura, true);
    Cabecalho = m.Cabecalho;
    QWidget* corpo = m.Corpo;

    RotuloDeFormulario(corpo, QStringLiteral("Pesquisar por"), 24, 84, 200, 10, 20);
    rgCampo = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(Titulo(i), corpo);
        r->setObjectName(QStringLiteral("rgCampo%1").arg(i));
        r->setFont(FonteDoTema(12));
        r->setGeometry(24 + i * 130, 106, 124, 24);
        // The button's id is the field index, which idClicked passes to AplicarCampo. The x
        // positions are 24, 154 and 284, leaving 6 pixels between buttons 124 wide.
        rgCampo->addButton(r, i);
    }
    connect(rgCampo, &QButtonGroup::idClicked, this, [this](int i) {
        if (!FAplicando)
            AplicarCampo(i);
    });

    RotuloDeFormulario(corpo, QStringLiteral("F6 · Localizar"), 24, 140, 200, 10, 20);
    edtLoc = EditDeFormulario(corpo, QStringLiteral("edtLoc"), 24, 162, kLargura - 48, 14, 30);
    // The filter sees the keys before the field does; it is needed for moving through the list
    // with the arrows and for refusing letters in a code.
    edtLoc->installEventFilter(this);
    // Searches at every change of the text, with no delay and no need for Enter.
    connect(edtLoc, &QLineEdit::textChanged, this, [this] { Pesquisar(); });
    lblDica = new QLabel(corpo);
    lblDica->setObjectName(QStringLiteral("lblDica"));
    lblDica->setFont(FonteDoTema(10));
    QPalette pal = lblDica->palette();
    pal.setColor(QPalette::WindowText, CorTextoSecundario);
    lblDica->setPalette(pal);
    lblDica->setGeometry(24, 200, kLargura - 48, 20);

    DBGrideh1 = new QTableWidget(0, 3, corpo);
    DBGrideh1->setObjectName(QStringLiteral("DBGrideh1"));
    // The height is what is left below y = 226 after 76 pixels at the bottom: 560 - 226 - 76 =
    // 258.
    DBGrideh1->setGeometry(24, 226, kLargura - 48, kAltura - 226 - 76);
    DBGrideh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrideh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrideh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrideh1->verticalHeader()->hide();
    DBGrideh1->verticalHeader()->setDefaultSectionSize(26);
    DBGrideh1->setFont(FonteDoTema(12));
    DBGrideh1->setColumnWidth(0, 90);
    DBGrideh1->setColumnWidth(1, 150);
    // The description takes the free width.
    DBGrideh1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    DBGrideh1->installEventFilter(this);
    // Clicking a column title chooses that column as the search field; it does not sort the rows.
    connect(DBGrideh1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int i) { AplicarCampo(i); });
    connect(DBGrideh1, &QTableWidget::cellDoubleClicked, this, [this] { bbVincularClick(); });

    bbVincular = CriarBotaoFuncao(m.Rodape, QStringLiteral("F2 · Vincular"), QStringLiteral("Escolhe o produto da linha"),
                                  fnGravar, [this] { bbVincularClick(); });
    bbVincular->setObjectName(QStringLiteral("bbVincular"));
    bbSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Sai sem escolher"), fnSair,
                              [this] { bbSairClick(); });
    bbSair->setObjectName(QStringLiteral("bbSair"));

    // bbVincularClick asks and warns only through these two members, so other functions can take
    // the place of the real dialogs.
    confirmar = [](const QString& titulo, const QString& texto) { return Confirmar(titulo, texto); };
    avisar = [](const QString& titulo, const QString& texto) { MostrarAviso(titulo, texto); };
    AplicarTema(this);
    FSqlBase = SqlPesquisaProduto();
    // The description is the starting field.
    idx = 2;
}

// Dados may still point to this form; clearing the pointer keeps it from outliving the object.
TfrmPesquisaProduto::~TfrmPesquisaProduto()
{
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
}

void TfrmPesquisaProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Running FormShow then would clear the result and search again.
    if (!e->spontaneous())
        FormShow();
}

void TfrmPesquisaProduto::FormShow()
{
    if (idx < 0 || idx > 2)
        idx = 2;
    // Cleared before the user can act, so closing the window by whatever way without choosing
    // leaves code 0, and no earlier product is taken for a new choice.
    if (Dados) {
        Dados->vCodProduto = 0;
        Dados->vPrecoProduto = Currency();
        Dados->vCodGrupo = 0;
    }
    LogPasso(kArea, QStringLiteral("abriu a pesquisa de produtos"),
             QStringLiteral("campo=%1 empresa=%2 so_ativos=%3")
                 .arg(Titulo(idx))
                 .arg(FEmpresa)
                 .arg(FSoAtivos ? QStringLiteral("True") : QStringLiteral("False")));
    // Ends in Pesquisar, so the list or its hint is up to date as soon as the window opens.
    AplicarCampo(idx);
    edtLoc->setFocus();
}

void TfrmPesquisaProduto::TitulosDasColunas()
{
    QStringList titulos;
    // Marks the column being searched with an arrow in its title. The labels are set anew for all
    // three columns, which also removes the earlier mark.
    for (int i = 0; i < 3; ++i)
        titulos << (i == idx ? QStringLiteral("» ") + Titulo(i) : Titulo(i));
    DBGrideh1->setHorizontalHeaderLabels(titulos);
}

// The single place where the search field changes, reached from the radio buttons, the column
// titles and FormShow. An index outside 0 to 2 is ignored and the current field stays.
void TfrmPesquisaProduto::AplicarCampo(int aIndice)
{
    if (aIndice < 0 || aIndice > 2)
        return;
    idx = aIndice;
    FAplicando = true;
    rgCampo->button(idx)->setChecked(true);
    FAplicando = false;
    TitulosDasColunas();
    if (idx == cpCodigo) {
        // A code has digits only, so what was typed for another field is reduced to them: "AB12"
        // becomes "12".
        const QString digitos = AlgarismosDoTexto(edtLoc->text());
        if (digitos != edtLoc->text()) {
            // Without the blocker setText would fire textChanged and search once here and again at
            // the end of the method.
            const QSignalBlocker b(edtLoc);
            edtLoc->setText(digitos);
        }
    }
    Pesquisar();
}

void TfrmPesquisaProduto::MostrarDica(const QString& texto) { lblDica->setText(texto); }

void TfrmPesquisaProduto::Pesquisar()
{
    const QString texto = edtLoc->text().trimmed();
    // Emptied first, so that rows of the previous text do not remain when the search is not run.
    DBGrideh1->setRowCount(0);
    try {
        const TFiltroPesquisa f = FiltroDaPesquisa(TCampoPesquisa(idx), texto, FEmpresa, FSoAtivos);
        // The filter decides whether the text is enough for a search; if not, its hint explains
        // why and the database is not touched.
        if (!f.Executar) {
            MostrarDica(f.Dica);
            return;
        }
        // The filter's SQL goes into a copy of FSqlBase, so the marker is still there next time.
        // The values travel separately as parameters.
        db::Consulta q(Dados->Transacao(), QString(FSqlBase).replace(QStringLiteral("/*where*/"), f.Filtro));
        for (const auto& [nome, valor] : f.Parametros)
            q.param(nome, valor);
        q.executar();
        const int n = q.quantidadeDeLinhas();
        // Stops repainting while the rows are filled in; it has to be switched on again on both
        // the normal and the failing path.
        DBGrideh1->setUpdatesEnabled(false);
        DBGrideh1->setRowCount(n);
        for (int l = 0; l < n; ++l) {
            // Columns are read by position: 0 code, 1 bar code, 2 description, 3 group, 4 price.
            // Changing their order in the query means changing it here.
            const auto& linha = q.linha(l);
            auto* codigo = new QTableWidgetItem(linha[0].comoTexto());
            codigo->setData(Qt::UserRole, linha[0].comoInteiro());
            codigo->setData(kGrupo, linha[3].comoInteiro());
            // The price is stored as its raw integer and rebuilt with FromRaw, so it never passes
            // through a floating-point number.
            codigo->setData(kPreco, QVariant::fromValue(linha[4].comoMoeda().Raw()));
            codigo->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DBGrideh1->setItem(l, 0, codigo);
            DBGrideh1->setItem(l, 1, new QTableWidgetItem(linha[1].comoTexto()));
            DBGrideh1->setItem(l, 2, new QTableWidgetItem(linha[2].comoTexto()));
        }
        DBGrideh1->setUpdatesEnabled(true);
        // Selects the first row, so Enter can choose it without a move to the grid.
        if (n > 0)
            DBGrideh1->setCurrentCell(0, 0);
        MostrarDica(DicaDaPesquisa(!texto.isEmpty(), n));
    } catch (const std::exception& e) {
        // The failure may have come halfway through the filling, so updates are turned on again
        // and the partly filled rows dropped.
        DBGrideh1->setUpdatesEnabled(true);
        DBGrideh1->setRowCount(0);
        MostrarDica(QStringLiteral("Não foi possível pesquisar. Veja o log de Produtos."));
        // The text and the message go into one arg call, which fills %2 and %3 in a single pass;
        // with separate calls a typed "%3" would be taken for a place marker.
        LogErro(kArea, QStringLiteral("pesquisa de produto"),
                QStringLiteral("campo=%1 texto=%2 | %3").arg(idx).arg(texto, MensagemDaExcecao(e)));
    }
}

// Reached from the button, a double click, F2 and Enter. The choice is written to Dados just
// before accept, so a refusal or an empty list leaves the cleared result as it was.
void TfrmPesquisaProduto::bbVincularClick()
{
    const int l = DBGrideh1->currentRow();
    // With no rows the current row is -1, and item below would return null.
    if (l < 0 || l >= DBGrideh1->rowCount()) {
        avisar(QStringLiteral("Pesquisa de produtos"),
               QStringLiteral("Nenhum produto na lista para vincular.\r\nPesquise e escolha uma linha antes de confirmar."));
        edtLoc->setFocus();
        return;
    }
    const QTableWidgetItem* item = DBGrideh1->item(l, 0);
    const qint64 codigo = item->data(Qt::UserRole).toLongLong();
    // The question about links arises only if ConferirVinculo accepts the supplier and product set
    // on the form; a plain search goes straight to the choice.
    if (ConferirVinculo(FFornecedor, FProduto)) {
        const qint64 vinculo = VinculoExistente(Dados->Transacao(), FFornecedor, FProduto, codigo);
        if (vinculo > 0) {
            // Answering no keeps the old link and leaves the window open, so another row can be
            // chosen.
            if (!confirmar(QStringLiteral("Confirmação"),
                           QStringLiteral("Produto já está vinculado! Deseja Fazer Novo Vínculo?")))
                return;
            ExcluirVinculo(Dados->Transacao(), vinculo);
            // The removal of the old link is committed here. This method writes no new link; it
            // only passes on the product chosen.
            Dados->ComitarConexao();
        }
    }
    Dados->vCodProduto = codigo;
    Dados->vCodGrupo = int(item->data(kGrupo).toLongLong());
    Dados->vPrecoProduto = Currency::FromRaw(item->data(kPreco).toLongLong());
    LogInfo(kArea, QStringLiteral("produto escolhido na pesquisa"),
            QStringLiteral("codigo=%1 grupo=%2 preco=%3")
                .arg(codigo)
                .arg(Dados->vCodGrupo)
                .arg(Dados->vPrecoProduto.ToStringPonto(4)));
    accept();
}

void TfrmPesquisaProduto::bbSairClick()
{
    // Clearing the code is enough to mean "nothing chosen": the group and price were cleared by
    // FormShow and are set only on a choice.
    if (Dados)
        Dados->vCodProduto = 0;
    reject();
}

void TfrmPesquisaProduto::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Escape is handled here rather than by QDialog, so that it goes through bbSairClick like the
    // button.
    case Qt::Key_Escape:
        bbSairClick();
        return;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        bbVincularClick();
        return;
    case Qt::Key_F6:
        edtLoc->setFocus();
        // Selecting the text lets the next key replace the previous search.
        edtLoc->selectAll();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TfrmPesquisaProduto::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (alvo == edtLoc) {
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            const int n = DBGrideh1->rowCount();
            if (n > 0) {
                // Keeps the row within the list: with 5 rows, Down on row 4 gives 5 and is held at
                // 4, and Up on row 0 stays at 0. With no current row (-1), either key leads to row
                // 0.
                const int l = qBound(0, DBGrideh1->currentRow() + (k->key() == Qt::Key_Up ? -1 : 1), n - 1);
                DBGrideh1->setCurrentCell(l, DBGrideh1->currentColumn() < 0 ? 0 : DBGrideh1->currentColumn());
            }
            // The arrows are consumed even when the list is empty, so the cursor in the field does
            // not react to them.
            return true;
        }
        // The code takes digits only; control keys pass.
        const QString t = k->text();
        if (idx == cpCodigo && !t.isEmpty() && t.at(0).isPrint() && !(t.at(0) >= u'0' && t.at(0) <= u'9')
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return true;
        return false;
    }
    if (alvo == DBGrideh1) {
        const QString t = k->text();
        // A printable key pressed on the grid continues the search text, so the user can go on
        // typing after moving through the rows. Arrows, Enter and Ctrl or Alt combinations stay
        // with the grid.
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            edtLoc->setFocus();
            // Puts the cursor at the end without a selection, so the key is added to the text and
            // does not replace it.
            edtLoc->end(false);
            QKeyEvent copia(QEvent::KeyPress, k->key(), k->modifiers(), t);
            // The copy is first tested against the field's own rules. When searching by code, "7"
            // is added to the text, while "a" only moves the focus and is dropped.
            if (!eventFilter(edtLoc, &copia))
                QCoreApplication::sendEvent(edtLoc, &copia);
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

// Runs the search modally for one company, active products only, and returns the chosen code or 0.
// aPreco may be null; otherwise it receives the price, which is zero when nothing was chosen.
qint64 PesquisarProdutoDaEmpresa(int aEmpresa, Currency* aPreco, QWidget* pai)
{
    TfrmPesquisaProduto f(pai);
    // Both settings must come before exec, because showing the form already starts a search with
    // them.
    f.FEmpresa = aEmpresa;
    f.FSoAtivos = true;
    f.bbVincular->setEnabled(false);
    f.exec();
    // The result lives in Dados, not in the form, and is read right after exec, before another
    // search can overwrite it.
    const qint64 codigo = Dados ? Dados->vCodProduto : 0;
    if (aPreco && Dados)
        *aPreco = Dados->vPrecoProduto;
    return codigo;
}

} // namespace kalvo
