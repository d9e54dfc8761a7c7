/*
 * Runs the modal product search: six criteria fields over a grid that is filled a page at a time.
 * Opening the window, typing in a field and F8 all go through Pesquisar, which empties the grid
 * and has CarregarMais fetch the first page; scrolling to the bottom calls CarregarMais again for
 * the next. The grid's row count serves as the offset of the next page and FFim tells that no more
 * are to be fetched. The chosen description is left in vDescricao, which
 * PesquisarDescricaoDetalhada returns once the window closes.
 */
#include "catalogue/telas/uPesquisaPrincipio.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/uPesquisaDetalhada.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uMolduraDeFormulario.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");
constexpr int kLargura = 900, kAltura = 620;
constexpr int kPagina = 200; // rows fetched at a time; more come as the grid scrolls

// One search field: the label's text, the edit's object name, the place and width in pixels, and
// in tamanho the most characters it accepts. y is the top of the label; the edit sits 22 pixels
// below it.
struct Criterio {
    const char* rotulo;
    const char* nome;
    int x, y, largura, tamanho;
};
// In the order of their keys, F2 to F7.
const Criterio kCriterios[] = {
    {"F2 | Código", "edtCod", 24, 84, 120, 10},
    {"F3 | Descrição", "edtDescricao", 156, 84, 440, 120},
    {"F4 | Referência", "edtReferencia", 608, 84, 268, 30},
    {"F5 | Localização", "edtAplicacao", 24, 144, 240, 30},
    {"F6 | Marca", "edtMarca", 276, 144, 240, 60},
    {"F7 | Código de Barras", "edtBarra", 528, 144, 220, 20},
};
// CarregarMais fills the cells by these positions and Escolher reads columns 0 and 1, so a change
// of order has to be made in all three places.
const char* const kColunas[] = {"Código", "Descrição", "Marca", "Preço", "Estoque"};

} // namespace

TfrmPesquisa::TfrmPesquisa(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmPesquisa"));
    setWindowTitle(QStringLiteral("Pesquisa Detalhada"));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(
        this, QStringLiteral("Pesquisa Detalhada"),
        QStringLiteral("Procure pelo código, descrição, referência, localização, marca ou código de barras; duplo "
                       "clique escolhe o produto."),
        kLargura, kAltura, true);
    Cabecalho = m.Cabecalho;
    QWidget* corpo = m.Corpo;

    // Paired by index with kCriterios, so both must keep the same order; Tecla relies on it too.
    QLineEdit** edits[] = {&edtCod, &edtDescricao, &edtReferencia, &edtAplicacao, &edtMarca, &edtBarra};
    for (int i = 0; i < 6; ++i) {
        const Criterio& c = kCriterios[i];
        RotuloDeFormulario(corpo, QString::fromUtf8(c.rotulo), c.x, c.y, c.largura, 10, 20);
        QLineEdit* e = EditDeFormulario(corpo, QString::fromLatin1(c.nome), c.x, c.y + 22, c.largura, 12, 30);
        e->setMaxLength(c.tamanho);
        // Lets eventFilter see the function keys, Esc and Enter before the field does.
        e->installEventFilter(this);
        *edits[i] = e;
        // textEdited comes only from the operator's editing, not from setText, so text set by code
        // starts no search.
        connect(e, &QLineEdit::textEdited, this, [this, e] { edtCodChange(e); });
    }
    btnFiltrar = CriarBotaoFuncao(corpo, QStringLiteral("Pesquisar"), QStringLiteral("F8: pesquisa e vai à lista"),
                                  fnConsultar, [this] { btnFiltrarClick(); });
    btnFiltrar->setObjectName(QStringLiteral("btnFiltrar"));
    btnFiltrar->setGeometry(760, 164, 116, 32);

    DBGridEh1 = new QTableWidget(0, 5, corpo);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setGeometry(24, 212, kLargura - 48, kAltura - 212 - 100);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->verticalHeader()->setDefaultSectionSize(26);
    DBGridEh1->setFont(FonteDoTema(12));
    QStringList titulos;
    for (const char* t : kColunas)
        titulos << QString::fromUtf8(t);
    DBGridEh1->setHorizontalHeaderLabels(titulos);
    DBGridEh1->setColumnWidth(0, 90);
    DBGridEh1->setColumnWidth(2, 170);
    DBGridEh1->setColumnWidth(3, 100);
    DBGridEh1->setColumnWidth(4, 100);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    DBGridEh1->installEventFilter(this);
    connect(DBGridEh1, &QTableWidget::cellDoubleClicked, this, [this] { Escolher(); });
    // Reaching the bottom fetches the next page, until FFim says the last one has come or a fetch
    // failed.
    connect(DBGridEh1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (!FFim && v >= DBGridEh1->verticalScrollBar()->maximum())
            CarregarMais();
    });

    lblDica = new QLabel(corpo);
    lblDica->setObjectName(QStringLiteral("lblDica"));
    lblDica->setFont(FonteDoTema(10));
    QPalette pal = lblDica->palette();
    pal.setColor(QPalette::WindowText, CorTextoSecundario);
    lblDica->setPalette(pal);
    lblDica->setGeometry(24, kAltura - 96, kLargura - 48, 20);

    btnSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Sai sem escolher"), fnSair,
                               [this] { reject(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));
    AplicarTema(this);
}

TfrmPesquisa::~TfrmPesquisa()
{
    // Cleared only while it still points here: another window may have taken it since, and a
    // pointer left to this one would dangle.
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
}

void TfrmPesquisa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, as when a minimised window is restored;
    // searching again then would throw away the list and the operator's place in it.
    if (!e->spontaneous())
        FormShow();
}

void TfrmPesquisa::FormShow()
{
    // Drops any earlier answer, so that leaving without a choice returns an empty string.
    vDescricao.clear();
    Pesquisar();
    edtDescricao->setFocus();
}

bool TfrmPesquisa::event(QEvent* e)
{
    // The data module's dialogs open over the window in front.
    if (e->type() == QEvent::WindowActivate && Dados)
        Dados->vForm = this;
    return QDialog::event(e);
}

TCriteriosPesquisa TfrmPesquisa::Criterios() const
{
    // Filled by position from six strings, so the order must follow the one TCriteriosPesquisa
    // declares.
    return {edtCod->text(), edtDescricao->text(), edtReferencia->text(), edtAplicacao->text(), edtMarca->text(),
            edtBarra->text()};
}

// Runs on each edit of any of the six fields, not only the code: puts the text in capitals, then
// searches from the first page with all the criteria.
void TfrmPesquisa::edtCodChange(QLineEdit* edit)
{
    const QString maiusculo = edit->text().toUpper();
    if (maiusculo != edit->text()) {
        // setText moves the cursor to the end, so it is put back: a letter typed at position 2 of
        // an 8-character text leaves the cursor at 3, not 8. The blocker keeps the rewrite from
        // signalling a second change.
        const int cursor = edit->cursorPosition();
        const QSignalBlocker b(edit);
        edit->setText(maiusculo);
        edit->setCursorPosition(cursor);
    }
    Pesquisar();
}

void TfrmPesquisa::Pesquisar()
{
    // Both resets must come before CarregarMais, which takes the row count as its offset and
    // returns at once while FFim is set.
    DBGridEh1->setRowCount(0);
    FFim = false;
    lblDica->clear();
    CarregarMais();
}

// Appends the next page for the criteria now in the fields. Does nothing after the last page or
// without the data module. Exceptions stop here: they are logged and told in lblDica, and the rows
// already in the grid stay.
void TfrmPesquisa::CarregarMais()
{
    if (FFim || !Dados)
        return;
    const TCriteriosPesquisa c = Criterios();
    try {
        // Made on the first search and kept for the later ones; inside the try, so a failure here
        // is reported like a failed query.
        if (!FPesquisa)
            FPesquisa = std::make_unique<TPesquisaDetalhada>(Dados->Transacao());
        const int primeira = DBGridEh1->rowCount();
        const auto linhas = FPesquisa->Pesquisar(c, ChavesDaEmpresa(), primeira, kPagina);
        // A short page is the last one. When the total is an exact multiple, one more empty fetch
        // finds the end: 400 products come as 200, 200 and 0.
        FFim = int(linhas.size()) < kPagina;
        DBGridEh1->setUpdatesEnabled(false);
        DBGridEh1->setRowCount(primeira + int(linhas.size()));
        for (int i = 0; i < int(linhas.size()); ++i) {
            const TLinhaPesquisa& l = linhas[std::size_t(i)];
            const int r = primeira + i;
            const auto direita = [](const QString& t) {
                auto* item = new QTableWidgetItem(t);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                return item;
            };
            DBGridEh1->setItem(r, 0, direita(QString::number(l.codigo)));
            DBGridEh1->setItem(r, 1, new QTableWidgetItem(l.descricao));
            DBGridEh1->setItem(r, 2, new QTableWidgetItem(l.marca));
            DBGridEh1->setItem(r, 3, direita(FormatarNumero(l.preco, 2)));
            DBGridEh1->setItem(r, 4, direita(FormatarNumero(l.estoque, 2)));
        }
        DBGridEh1->setUpdatesEnabled(true);
        // Only the first page selects a row, so that Enter can choose at once; later pages leave
        // the operator's row alone.
        if (primeira == 0 && !linhas.empty())
            DBGridEh1->setCurrentCell(0, 0);
        // The count is the full total only once FFim is set; before that it is just the rows
        // loaded so far, hence the hint to scroll.
        const int n = DBGridEh1->rowCount();
        lblDica->setText(n == 0 ? QStringLiteral("Nenhum produto encontrado.")
                         : FFim ? QStringLiteral("%1 produto(s).").arg(n)
                                : QStringLiteral("%1 produtos na lista; role para ver mais.").arg(n));
    } catch (const std::exception& e) {
        // Stops the scroll bar from repeating a failing query; the next Pesquisar clears it and
        // tries again. Updates are turned back on because the exception may have come while they
        // were off.
        FFim = true;
        DBGridEh1->setUpdatesEnabled(true);
        lblDica->setText(QStringLiteral("Não foi possível pesquisar. Veja o log de Produtos."));
        LogErro(kArea, QStringLiteral("pesquisa detalhada"),
                QStringLiteral("descricao=%1 | %2").arg(c.descricao, MensagemDaExcecao(e)));
    }
}

void TfrmPesquisa::btnFiltrarClick()
{
    Pesquisar();
    // Puts the operator on the list, where the arrows move and Enter chooses.
    DBGridEh1->setFocus();
}

void TfrmPesquisa::Escolher()
{
    const int l = DBGridEh1->currentRow();
    // An empty grid has current row -1: nothing is chosen and the window stays open.
    if (l < 0 || l >= DBGridEh1->rowCount() || !DBGridEh1->item(l, 1))
        return;
    // Set before accept, which ends the exec whose caller reads it. The answer is the description,
    // not the code.
    vDescricao = DBGridEh1->item(l, 1)->text();
    LogInfo(kArea, QStringLiteral("produto escolhido na pesquisa detalhada"),
            QStringLiteral("codigo=%1").arg(DBGridEh1->item(l, 0)->text()));
    accept();
}

// Handles the shortcuts for both keyPressEvent and eventFilter; true means the key was used and
// must go no further.
bool TfrmPesquisa::Tecla(int tecla)
{
    QLineEdit* const criterios[] = {edtCod, edtDescricao, edtReferencia, edtAplicacao, edtMarca, edtBarra};
    if (tecla >= Qt::Key_F2 && tecla <= Qt::Key_F7) {
        // Qt numbers the function keys in sequence, so F4 gives index 2, edtReferencia. The text
        // is then selected, and typing replaces it.
        QLineEdit* e = criterios[tecla - Qt::Key_F2];
        e->setFocus();
        e->selectAll();
        return true;
    }
    switch (tecla) {
    case Qt::Key_F8:
        btnFiltrarClick();
        return true;
    case Qt::Key_Escape:
        vDescricao.clear();
        reject();
        return true;
    default:
        return false;
    }
}

void TfrmPesquisa::keyPressEvent(QKeyEvent* e)
{
    if (Tecla(e->key()))
        return;
    // Enter goes no further because QDialog would press its default button with it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Sees the keys of the six fields and the grid before they do. Enter chooses the row in the grid
// and moves to the next control from a field; returning true keeps the key from being handled a
// second time by the widget or the dialog.
bool TfrmPesquisa::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    if (Tecla(k->key()))
        return true;
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter && alvo == DBGridEh1) {
        Escolher();
        return true;
    }
    if (enter) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(alvo, e);
}

QString PesquisarDescricaoDetalhada(QWidget* pai)
{
    auto* f = new TfrmPesquisa(pai);
    f->exec();
    // Copied before the delete, as the string belongs to the window. It is empty unless Escolher
    // accepted a row.
    const QString resposta = f->vDescricao;
    delete f;
    return resposta;
}

} // namespace kalvo
