/*
 * Feeds what is typed in the entry boxes to a TLancamentoRapidoNFe and shows its answers back, so
 * the widgets hold no rule of their own. A step copies the boxes' texts into the logic, calls one
 * of its methods through Executar, and Espelhar then writes the logic's texts and list state over
 * the widgets. A box not copied before the call therefore loses what was typed in it. The discount
 * percentage box works the same way with its own TPercentualDescontoNFe, through Mostrar.
 */
#include "nfe_form/tela/uPainelLancamentoNFe.h"

#include "base/Excecoes.h"
#include "nfe_form/uLancamentoRapidoNFe.h"
#include "nfe_form/uPercentualDescontoNFe.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/uDialogo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace kalvo {

namespace {

constexpr QColor kVerde = CorHex(0x198754);
constexpr QColor kVermelho = CorHex(0xDC3545);

// The list's columns in order, with their titles.
const struct {
    const char* campo;
    const char* titulo;
} kColunasDaBusca[] = {
    {"CODIGO", "Código"}, {"DESCRICAO", "Descrição"}, {"VIRTUAL_PRECO", "Preço"},   {"QTD_ATUAL", "Estoque"},
    {"UNIDADE", "Und"},   {"LOCALIZACAO", "Local"},   {"QTD_FISCAL", "Est.Fiscal"},
};

// A labelled box of the pane: caption above, the edit in the theme's input box.
QWidget* Rotulado(QWidget* pai, const QString& titulo, QWidget* campo)
{
    // The edit ends up inside the TCaixaCampo, not in the widget it was created under.
    // PosicionarListaDeBusca depends on this: it takes the edit's parent as the visible box to
    // measure.
    auto* w = new QWidget(pai);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* r = new QLabel(titulo, w);
    r->setStyleSheet(QStringLiteral("color: #6C757D;"));
    l->addWidget(r);
    auto* caixa = new TCaixaCampo(w);
    caixa->setMinimumHeight(34);
    campo->setParent(caixa);
    caixa->Hospedar(campo);
    l->addWidget(caixa);
    return w;
}

QLineEdit* Edit(QWidget* pai, const QString& nome)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setFrame(false);
    return e;
}

} // namespace

// The logic is held by reference and must outlive the pane. `pai` should already sit inside its
// final window, because the list's parent is taken from pai->window() here and is not looked up
// again.
TPainelLancamentoNFe::TPainelLancamentoNFe(TLancamentoRapidoNFe& logica, QWidget* pai) : QWidget(pai), FLogica(logica)
{
    setObjectName(QStringLiteral("Panel5"));
    EdtProdutoP = Edit(this, QStringLiteral("EdtProdutoP"));
    EdtProdutoP->setMaxLength(40);
    edtQtdP = Edit(this, QStringLiteral("edtQtdP"));
    edtQtdP->setAlignment(Qt::AlignRight);
    edtPrecoP = Edit(this, QStringLiteral("edtPrecoP"));
    // Read-only keeps the price from being typed over, yet the box still takes focus and key
    // presses, which the Enter chain in eventFilter relies on.
    edtPrecoP->setReadOnly(true);
    edtPrecoP->setAlignment(Qt::AlignRight);
    lblTotalP = new QLabel(this);
    lblTotalP->setObjectName(QStringLiteral("lblTotalP"));
    lblTotalP->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotalP->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: #212529;"));

    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(4, 4, 4, 4);
    linha->addWidget(
        Rotulado(this, QStringLiteral("F12 · código, código de barras ou descrição do produto"), EdtProdutoP), 6);
    linha->addWidget(Rotulado(this, QStringLiteral("Quantidade"), edtQtdP), 1);
    linha->addWidget(Rotulado(this, QStringLiteral("Preço unitário"), edtPrecoP), 1);
    auto* total = new QWidget(this);
    auto* lt = new QVBoxLayout(total);
    lt->setContentsMargins(0, 0, 0, 0);
    auto* rt = new QLabel(QStringLiteral("Total do item"), total);
    rt->setStyleSheet(QStringLiteral("color: #6C757D;"));
    lt->addWidget(rt);
    lt->addWidget(lblTotalP);
    linha->addWidget(total, 1);

    // A child widget is clipped to its parent, so the list belongs to the window in order to drop
    // below the pane's own edge. Without a parent the pane itself holds it.
    DBGridBuscaP = new TGradeBS(pai ? pai->window() : this);
    DBGridBuscaP->setObjectName(QStringLiteral("DBGridBuscaP"));
    DBGridBuscaP->SetEdicao(false);
    DBGridBuscaP->SetReadOnly(true);
    DBGridBuscaP->SetBotaoIncluir(false);
    DBGridBuscaP->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clicking the list must not take the keyboard from the product box, where eventFilter turns
    // Up, Down and Enter into list actions.
    DBGridBuscaP->setFocusPolicy(Qt::NoFocus);
    DBGridBuscaP->verticalHeader()->hide();
    AplicarVisualGrade(DBGridBuscaP);
    DBGridBuscaP->hide();
    connect(
        DBGridBuscaP, &TGradeBS::OnDesenharCelula, this,
        [this](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State estado) {
            // Values are read by the painted row's index, not from the dataset's current record,
            // which is a different row for most cells. The row check covers a paint that arrives
            // after a new search returned fewer products.
            const auto& q = FLogica.qryPesqProd();
            TColunaBS* coluna = DBGridBuscaP->Coluna(i.column());
            if (!coluna || !coluna->Field() || i.row() >= q.quantidade())
                return;
            const auto valor = [&](const char* c) { return q.valorEm(i.row(), q.campo(QLatin1String(c)).indice()); };
            // A throwaway product carrying just the two promotion dates, so that the list applies
            // the same EmPromocao test as the product type, against today's date.
            TProdutoRapidoNFe prod;
            prod.InicioPromocao = valor("INICIO_PROMOCAO").comoData();
            prod.FimPromocao = valor("FIM_PROMOCAO").comoData();
            // The rule sees the column's name as well as the promotion and the stock, so two cells
            // of one row can differ in colour. cbNormal leaves the cell as the grid drew it;
            // cbPromocao is painted green and what remains red.
            const TCorDaBuscaNFe cor =
                CorDaBusca(coluna->NomeDoCampo(), prod.EmPromocao(QDate::currentDate()), valor("QTD_ATUAL").comoReal());
            if (cor == cbNormal)
                return;
            // the text again, in the rule's colour, over the row's own background
            const bool atual = estado & QStyle::State_Selected;
            PintarFundoLinha(*p, r, i.column(), true, i.row() + 1, false, atual, false);
            p->setPen(cor == cbPromocao ? kVerde : kVermelho);
            DesenharTextoPadrao(*p, r, TextoDaCelula(coluna->Field(), i.row()).texto, coluna->AlinhamentoEfetivo());
        });
    connect(DBGridBuscaP, &QAbstractItemView::doubleClicked, this, [this] {
        Executar([this] {
            if (FLogica.EscolherDaLista())
                edtQtdP->setFocus();
        });
    });

    // textEdited fires for typing but not for setText, so neither the upper-casing below nor
    // Espelhar starts another search.
    connect(EdtProdutoP, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            // setText sends the cursor to the end. Typing "x" in the middle of "ABCD" gives
            // "ABxCD" with the cursor at 3, and restoring 3 lets the next letter follow the X.
            const int pos = EdtProdutoP->cursorPosition();
            EdtProdutoP->setText(t.toUpper());
            EdtProdutoP->setCursorPosition(pos);
        }
        ProdutoMudou();
    });
    for (QLineEdit* e : {EdtProdutoP, edtQtdP, edtPrecoP})
        e->installEventFilter(this);
    // Comes last because Espelhar touches the three boxes, the total and the list, which must all
    // exist by then.
    Espelhar();
}

// Runs one step of the logic and mirrors the result, whether it succeeded or failed. Exceptions
// derived from std::exception stop here instead of escaping into Qt's event dispatch, so callers
// learn of a failure from a flag set inside the step, as the product box's Enter does.
void TPainelLancamentoNFe::Executar(const std::function<void()>& passo)
{
    // Handlers are tried in order, so EAbort has to come before std::exception: it ends the step
    // without a message.
    try {
        passo();
    } catch (const EAbort&) {
    } catch (const std::exception& erro) {
        // The boxes are brought up to date before the message, so the operator reads it over the
        // logic's present state. The mirror after the try picks up whatever changed while the
        // message was handled.
        Espelhar();
        if (MostrarFalha)
            MostrarFalha(MensagemDaExcecao(erro));
        else
            MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(erro));
    }
    Espelhar();
}

void TPainelLancamentoNFe::ProdutoMudou()
{
    if (FEspelhando)
        return;
    // The quantity goes along with the product text, since the mirror that follows rewrites both
    // boxes from the logic.
    Executar([this] {
        FLogica.EdtProdutoP = EdtProdutoP->text();
        FLogica.edtQtdP = edtQtdP->text();
        FLogica.EdtProdutoPChange();
    });
    if (AoMudarProduto)
        AoMudarProduto(EdtProdutoP->text());
}

void TPainelLancamentoNFe::Espelhar()
{
    FEspelhando = true;
    // Written only when different, because setText would move the cursor and drop the selection
    // while the operator is typing.
    if (EdtProdutoP->text() != FLogica.EdtProdutoP)
        EdtProdutoP->setText(FLogica.EdtProdutoP);
    edtQtdP->setText(FLogica.edtQtdP);
    edtPrecoP->setText(FLogica.edtPrecoP);
    lblTotalP->setText(FLogica.lblTotalP);
    FEspelhando = false;
    // Binds the list on the first mirror that finds the search dataset open. All fields are hidden
    // first and those of kColunasDaBusca shown again, so extra columns such as the promotion dates
    // can be read for the colours without appearing. A listed column the query lacks is skipped.
    if (DBGridBuscaP->Conjunto() != &FLogica.qryPesqProd() && FLogica.qryPesqProd().ativo()) {
        auto& q = FLogica.qryPesqProd();
        for (int c = 0; c < q.quantidadeDeCampos(); ++c)
            q.campo(c).definirVisivel(false);
        for (const auto& c : kColunasDaBusca)
            if (db::Campo* f = q.acharCampo(QLatin1String(c.campo))) {
                f->definirVisivel(true);
                f->definirTitulo(QString::fromUtf8(c.titulo));
            }
        DBGridBuscaP->DefinirConjunto(&q);
    }
    // Acts on a difference alone: a list already on screen is not moved here, so a layout change
    // needs its own call to PosicionarListaDeBusca.
    if (FLogica.ListaVisivel != DBGridBuscaP->isVisible()) {
        if (FLogica.ListaVisivel)
            PosicionarListaDeBusca();
        else
            DBGridBuscaP->hide();
    }
    // Called on each mirror, even with the text unchanged, and once more by ProdutoMudou after
    // typing. The bound function has to accept repeated calls with the same text.
    if (AoMudarProduto)
        AoMudarProduto(FLogica.EdtProdutoP);
}

void TPainelLancamentoNFe::PosicionarListaDeBusca()
{
    QWidget* janela = DBGridBuscaP->parentWidget();
    QWidget* caixa = EdtProdutoP->parentWidget(); // the input box around it
    QWidget* preco = edtPrecoP->parentWidget();
    // Everything is mapped to the list's parent, which must be an ancestor of both boxes. With the
    // product box starting at x = 10 and the price box ending at x = 700, the list runs from 14 to
    // 696, 682 wide, and overlaps the product box's bottom by 2 pixels.
    const QPoint topo = caixa->mapTo(janela, QPoint(4, caixa->height() - 2));
    const int direita = preco->mapTo(janela, QPoint(preco->width() - 4, 0)).x();
    // Must be worked out before setGeometry and show, which would make both comparisons false.
    // Column widths are then shared out again only when the list reappears or its width changes.
    const bool mudou = DBGridBuscaP->isHidden() || DBGridBuscaP->width() != direita - topo.x();
    DBGridBuscaP->setGeometry(topo.x(), topo.y(), direita - topo.x(), 214);
    DBGridBuscaP->show();
    if (mudou)
        DistribuirLarguras(DBGridBuscaP, QStringLiteral("DESCRICAO=1"));
    DBGridBuscaP->raise();
}

void TPainelLancamentoNFe::FocarProduto()
{
    EdtProdutoP->setFocus();
}

bool TPainelLancamentoNFe::EsconderLista()
{
    if (!DBGridBuscaP->isVisible())
        return false;
    // The logic's flag is cleared along with the widget; otherwise the next Espelhar would show
    // the list again.
    FLogica.ListaVisivel = false;
    DBGridBuscaP->hide();
    EdtProdutoP->setFocus();
    return true;
}

void TPainelLancamentoNFe::DefinirPaginaItens(bool mostrada)
{
    FLogica.PaginaItens = mostrada;
    if (!mostrada)
        EsconderLista();
}

void TPainelLancamentoNFe::Ativar()
{
    Executar([this] { FLogica.Ativar(); });
}

bool TPainelLancamentoNFe::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (alvo == EdtProdutoP) {
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            const int passo = k->key() == Qt::Key_Up ? -1 : 1;
            // The arrows are consumed in both cases. With the list open they move its selection
            // through the logic, otherwise the item grid if MoverItens is bound.
            if (DBGridBuscaP->isVisible())
                Executar([&] { FLogica.MoverNaLista(passo); });
            else if (MoverItens)
                MoverItens(passo);
            return true;
        }
        if (enter) {
            // Stays false when the step throws, which keeps the focus on the product. With the
            // list open ConfirmarProduto decides; with it closed any text that is not blank moves
            // on to the quantity, so "   " stays.
            bool adiante = false;
            Executar([&] {
                FLogica.EdtProdutoP = EdtProdutoP->text();
                FLogica.edtQtdP = edtQtdP->text();
                adiante =
                    DBGridBuscaP->isVisible() ? FLogica.ConfirmarProduto() : !EdtProdutoP->text().trimmed().isEmpty();
            });
            if (adiante)
                edtQtdP->setFocus();
            else
                EdtProdutoP->setFocus();
            return true;
        }
    } else if (alvo == edtQtdP && enter) {
        Executar([&] {
            FLogica.edtQtdP = edtQtdP->text();
            FLogica.QuantidadeConfirmada();
        });
        // The focus moves on even after a failed step, and consuming the key keeps Enter from
        // reaching the dialog's default button.
        edtPrecoP->setFocus();
        return true;
    } else if (alvo == edtPrecoP && enter) {
        Executar([&] {
            FLogica.edtQtdP = edtQtdP->text();
            FLogica.PrecoConfirmado();
        });
        // Back to the product box, ready for the next item.
        EdtProdutoP->setFocus();
        return true;
    }
    return QWidget::eventFilter(alvo, e);
}

TCaixaPercentualDesconto::TCaixaPercentualDesconto(TPercentualDescontoNFe& logica, QWidget* pai)
    : QWidget(pai), FLogica(logica)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* r = new QLabel(QStringLiteral("Desconto (%)"), this);
    r->setStyleSheet(QStringLiteral("color: #6C757D;"));
    l->addWidget(r);
    auto* caixa = new TCaixaCampo(this);
    caixa->setMinimumHeight(34);
    edPCem = Edit(caixa, QStringLiteral("edPCem"));
    edPCem->setAlignment(Qt::AlignRight);
    caixa->Hospedar(edPCem);
    l->addWidget(caixa);
    connect(edPCem, &QLineEdit::textEdited, this, [this](const QString& t) {
        FLogica.edPCem = t;
        FLogica.edPCemChange();
        // The logic may correct the typed text. It is written back only when it differs, as
        // setText puts the cursor at the end.
        if (FLogica.edPCem != t)
            edPCem->setText(FLogica.edPCem);
    });
    edPCem->installEventFilter(this);
    Mostrar();
}

void TCaixaPercentualDesconto::Mostrar()
{
    edPCem->setText(FLogica.edPCem);
}

bool TCaixaPercentualDesconto::eventFilter(QObject* alvo, QEvent* e)
{
    // Entering and leaving bracket one edit of the percentage. Both events still go on to the base
    // class, since the line edit needs them for its own cursor and selection.
    if (alvo == edPCem && e->type() == QEvent::FocusIn) {
        FLogica.edPCem = edPCem->text();
        FLogica.edPCemEnter();
    } else if (alvo == edPCem && e->type() == QEvent::FocusOut) {
        FLogica.edPCem = edPCem->text();
        try {
            FLogica.edPCemExit();
        } catch (const std::exception& erro) {
            MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(erro));
        }
        // Runs after a failure too, so the box returns to the logic's text and AoMudarDesconto
        // lets the owner refresh the value.
        Mostrar();
        if (AoMudarDesconto)
            AoMudarDesconto();
    }
    return QWidget::eventFilter(alvo, e);
}

// The opposite direction: leaving the value box lets the logic work out the percentage, which is
// then shown.
void TCaixaPercentualDesconto::dbDescontoExit()
{
    try {
        FLogica.dbDescontoExit();
    } catch (const std::exception& erro) {
        MostrarErro(QStringLiteral("Erro"), MensagemDaExcecao(erro));
    }
    Mostrar();
}

void TCaixaPercentualDesconto::AtualizarPercentualDesconto()
{
    FLogica.AtualizarPercentualDesconto();
    Mostrar();
}

} // namespace kalvo
