/*
 * Runs the customer search on the payment page: typing in the name field queries PESSOA, fills the
 * list below it and resizes the card to fit. FPessoas and the table rows are always filled
 * together in the same order, so the table's current row indexes the vector. Keys on the name
 * field move through the list or confirm a customer while the focus stays on the field. Taking the
 * customer for the sale is left to the form, which learns of Enter and of the focus leaving
 * through two callbacks.
 */
#include "checkout/tela/uCartaoClienteDaVenda.h"

#include "checkout/uClienteDaVenda.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/grid/uPintoresGrade.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Fechamento");
const QColor kSecundario(0x6C757D);
constexpr int kMargemEsq = 14, kMargemTopo = 8, kMargemDir = 8, kMargemBase = 14;
// The name's left edge counts from the card's margin: 14 + 94 = 108 pixels.
constexpr int kEsqNome = 94, kLargNome = 300;

QFont Fonte(int px, bool negrito = false)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(px);
    f.setBold(negrito);
    return f;
}

void Colorir(QLabel* r, const QColor& cor)
{
    r->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cor.name()));
}

// The kit's row look (zebra, current-row mark) over a plain list of texts.
class TCelulaPessoa : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        // The current row is read from the table, which must therefore be this delegate's parent.
        // With another parent, no row would be marked. Comparing rows rather than cells marks the
        // whole line.
        const auto* grade = qobject_cast<const QTableView*>(parent());
        const bool atual = grade && grade->currentIndex().row() == indice.row();
        p->save();
        PintarFundoLinha(*p, opcao.rect, indice.column(), false, indice.row() + 1, false, atual, false);
        DesenharTextoPadrao(*p, opcao.rect.adjusted(4, 0, 0, 0), indice.data().toString(), Qt::AlignLeft | Qt::AlignVCenter);
        p->restore();
    }
};

class TFiltroDeDigitos : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key: "a" or "-" stops here, while "7" goes on to the field.
    // Arrow keys carry no text and pass as well.
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return QObject::eventFilter(alvo, e);
        const QString t = static_cast<QKeyEvent*>(e)->text();
        // Control characters (backspace, tab, Enter, Esc, clipboard keys) pass; of the
        // printable ones only digits.
        return !t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit();
    }
};

} // namespace

// Both arguments are LIKE patterns, and a match on either one is enough. "%" in both is what the
// card uses for its first, unfiltered load.
std::vector<TPessoaDaBusca> BuscarClientesDaVenda(const QString& razao, const QString& cnpj)
{
    db::Consulta q(Dados->Transacao(),
                   QStringLiteral("select CODIGO, CNPJ, RAZAO, MUNICIPIO from PESSOA "
                                  "where (CLI = 'S') and not (CCF = 'S') and ((RAZAO like :RAZAO) or (CNPJ like :CNPJ)) "
                                  "order by RAZAO"));
    q.param(QStringLiteral("RAZAO"), razao).param(QStringLiteral("CNPJ"), cnpj);
    q.executar();
    std::vector<TPessoaDaBusca> r;
    r.reserve(size_t(q.quantidadeDeLinhas()));
    // The select returns CNPJ before RAZAO but the struct holds them the other way round, hence
    // field 2 before field 1. Keep the two orders in step when changing the columns.
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i, q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(2).comoTexto().trimmed(), q.campo(1).comoTexto().trimmed(),
                     q.campo(3).comoTexto().trimmed()});
    return r;
}

void SoDigitosNoCampo(QLineEdit* campo)
{
    // The field is the filter's parent, so the filter is destroyed along with it.
    campo->installEventFilter(new TFiltroDeDigitos(campo));
}

TCartaoClienteDaVenda::TCartaoClienteDaVenda(QWidget* pai) : TPainelBS(pai)
{
    setObjectName(QStringLiteral("pnlClienteFPG"));
    ComoCartao(QColor(0xF4F6F9));
    setFixedHeight(58);

    FLegenda = new QLabel(QStringLiteral("F2 · Cliente"), this);
    FLegenda->setObjectName(QStringLiteral("Label11"));
    FLegenda->setFont(Fonte(11));
    Colorir(FLegenda, kSecundario);
    FNome = new QLineEdit(this);
    FNome->setObjectName(QStringLiteral("DBEdit27"));
    FNome->setFont(Fonte(15));
    FNome->setGeometry(kMargemEsq + kEsqNome, kMargemTopo + 6, kLargNome, 26);
    EncaixarEmCaixa(FNome);
    FNome->installEventFilter(this);
    // textEdited fires only for the user's typing, not for setText. Names put in by DefinirNome,
    // ConfirmarClienteDaLista or CopiarAtual therefore start no search.
    connect(FNome, &QLineEdit::textEdited, this, &TCartaoClienteDaVenda::Pesquisar);

    FLista = new QTableWidget(0, 3, this);
    FLista->setObjectName(QStringLiteral("DBGridPes"));
    FLista->setHorizontalHeaderLabels({QStringLiteral("CLIENTE"), QStringLiteral("CPF/CNPJ"), QStringLiteral("CIDADE")});
    FLista->horizontalHeader()->setFixedHeight(30);
    FLista->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    FLista->horizontalHeader()->resizeSection(1, 132);
    FLista->horizontalHeader()->resizeSection(2, 150);
    FLista->verticalHeader()->hide();
    FLista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FLista->verticalHeader()->setDefaultSectionSize(24);
    FLista->setFrameShape(QFrame::NoFrame);
    FLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLista->setSelectionMode(QAbstractItemView::SingleSelection);
    FLista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FLista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FLista->setItemDelegate(new TCelulaPessoa(FLista));
    FLista->installEventFilter(this);
    FLista->hide();
    connect(FLista, &QTableWidget::cellDoubleClicked, this, [this] { CopiarAtual(); });

    FSemCliente = new QLabel(QStringLiteral("nenhum cliente com esse nome"), this);
    FSemCliente->setObjectName(QStringLiteral("rotSemClienteFPG"));
    FSemCliente->setFont(Fonte(12));
    Colorir(FSemCliente, kSecundario);
    FSemCliente->hide();

    // Leaving the card for another control of the same window; a dialog on top is no exit.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        // Either pointer is null when the focus comes from or goes to somewhere outside the
        // application, so switching programs does not count as leaving the card.
        if (antes && agora && isAncestorOf(antes) && !isAncestorOf(agora) && agora->window() == window() && AoSair)
            AoSair();
    });
    Posicionar();
}

void TCartaoClienteDaVenda::resizeEvent(QResizeEvent* e)
{
    TPainelBS::resizeEvent(e);
    Posicionar();
}

// Places the children by hand from the card's current size. It must run again whenever the card's
// size, the list's height or the kind of caption changes.
void TCartaoClienteDaVenda::Posicionar()
{
    const int esq = kMargemEsq, topo = kMargemTopo;
    const int larg = width() - kMargemEsq - kMargemDir;
    // When the field sits inside a box of its own, that box is what has to be moved.
    QWidget* caixa = FNome->parentWidget() != this ? FNome->parentWidget() : FNome;
    // The name box widens with the card, up to 380.
    const int largNome = width() > 200 ? std::min(380, width() - (esq + kEsqNome) - 30) : kLargNome;
    caixa->setGeometry(esq + kEsqNome, topo + 6, std::max(120, largNome), 26);
    if (FComCredito) {
        // The credit sentence is longer than the caption's place: it goes beside the name.
        const int x = caixa->geometry().right() + 10;
        FLegenda->setWordWrap(true);
        // On a card 600 wide the box ends at pixel 487, so the sentence starts at 497 and gets 592
        // - 497 = 95. On narrow cards the width stays at 60.
        FLegenda->setGeometry(x, topo - 4, std::max(60, esq + larg - x), 50);
    } else {
        FLegenda->setWordWrap(false);
        FLegenda->setGeometry(esq, topo + 4, 90, 30);
    }
    FSemCliente->setGeometry(esq + 4, topo + 40, 400, 20);
    // isHidden reflects the list's own state even while the card is not on screen, which isVisible
    // would not. The list is anchored to the bottom margin, so its top moves with its height.
    const int alturaLista = FLista->isHidden() ? 0 : FLista->height();
    FLista->setGeometry(esq, height() - kMargemBase - alturaLista, larg, alturaLista);
}

void TCartaoClienteDaVenda::MostrarCartaoCliente(bool visivel)
{
    // The full load happens once. A typed search also sets FCarregada, so it is not overwritten by
    // this one.
    if (visivel && !FCarregada) {
        Carregar(QStringLiteral("%"), QStringLiteral("%"));
        FCarregada = true;
    }
    // Leaves when the card is already in the requested state: hidden and asked to hide, or shown
    // and asked to show.
    if (isHidden() != visivel)
        return;
    if (!visivel) {
        // The list is hidden before the adjustment because the card's height is worked out from
        // whether the list is open.
        FLista->hide();
        AjustarCartaoCliente();
    } else
        FBuscou = false;
    setVisible(visivel);
    LogPasso(kArea, QStringLiteral("linha do cliente"), visivel ? QStringLiteral("aberta pelo F2") : QStringLiteral("recolhida"));
}

// Replaces the previous result completely. Pointers obtained from Atual stop being valid here.
void TCartaoClienteDaVenda::Carregar(const QString& razao, const QString& cnpj)
{
    FPessoas = BuscarClientesDaVenda(razao, cnpj);
    FLista->clearContents();
    FLista->setRowCount(int(FPessoas.size()));
    for (int i = 0; i < int(FPessoas.size()); ++i) {
        const auto& p = FPessoas[size_t(i)];
        FLista->setItem(i, 0, new QTableWidgetItem(p.Razao));
        FLista->setItem(i, 1, new QTableWidgetItem(p.Cnpj));
        FLista->setItem(i, 2, new QTableWidgetItem(p.Municipio));
    }
    // The first match becomes current, so Enter right after typing takes it without using the
    // arrows.
    if (!FPessoas.empty())
        FLista->setCurrentCell(0, 0);
}

void TCartaoClienteDaVenda::Pesquisar(const QString& texto)
{
    // Decided before AjustarCartaoCliente, which sizes the card by it. Clearing the text hides the
    // list, yet the search below still runs.
    FLista->setVisible(FNome->hasFocus() && !texto.isEmpty());
    const auto padroes = PadroesDaBuscaDeCliente(texto, PesquisaPorParte);
    Carregar(padroes.Razao, padroes.Cnpj);
    FCarregada = true;
    FBuscou = true;
    AjustarCartaoCliente();
}

void TCartaoClienteDaVenda::AjustarCartaoCliente()
{
    const auto t = TamanhoDoCartaoCliente(!FLista->isHidden(), Encontrados());
    FSemCliente->setVisible(t.RotuloSemCliente);
    FLista->setFixedHeight(t.AlturaLista);
    setFixedHeight(t.AlturaCartao);
    // Called directly because the list's height can change while the card's stays the same, and
    // then no resize event arrives.
    Posicionar();
}

const TPessoaDaBusca* TCartaoClienteDaVenda::Atual() const
{
    const int i = FLista->currentRow();
    // The table reports -1 when it has no current row, and that gives null. The pointer refers
    // into FPessoas and lasts until the next Carregar.
    return i >= 0 && i < Encontrados() ? &FPessoas[size_t(i)] : nullptr;
}

bool TCartaoClienteDaVenda::BuscaComLinhas() const
{
    return FBuscou && Encontrados() > 0;
}

void TCartaoClienteDaVenda::EsconderLista()
{
    FLista->hide();
    AjustarCartaoCliente();
}

void TCartaoClienteDaVenda::DefinirNome(const QString& nome)
{
    FNome->setText(nome);
}

QString TCartaoClienteDaVenda::NomeDigitado() const
{
    return FNome->text().trimmed();
}

void TCartaoClienteDaVenda::MostrarLegenda(const TLegendaDoCliente& legenda)
{
    FComCredito = legenda.ComCredito;
    FLegenda->setText(legenda.Texto);
    FLegenda->setFont(Fonte(11, legenda.ComCredito));
    Colorir(FLegenda, legenda.ComCredito ? AjustarLuz(QColor(0x198754), 20) : kSecundario);
    // Comes last because the flag set above decides whether the caption goes beside the name or in
    // its narrow place at the left.
    Posicionar();
}

bool TCartaoClienteDaVenda::ConfirmarClienteDaLista()
{
    // A hidden list confirms nothing even if it still holds rows. The false result makes Enter
    // call AoEnterSemLista.
    const TPessoaDaBusca* p = FLista->isHidden() ? nullptr : Atual();
    if (!p)
        return false;
    // Changing the text this way triggers no search, so p still points at a live entry for the log
    // line below.
    FNome->setText(p->Razao);
    EsconderLista();
    LogInfo(kArea, QStringLiteral("cliente escolhido na busca"), p->Razao.trimmed());
    return true;
}

void TCartaoClienteDaVenda::MoverAtual(int passo)
{
    // With no rows the upper limit below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (FPessoas.empty())
        return;
    // The cursor stops at the ends: with 10 customers, Down on row 9 stays on 9 and Up on row 0
    // stays on 0.
    const int i = std::clamp(FLista->currentRow() + passo, 0, Encontrados() - 1);
    FLista->setCurrentCell(i, 0);
    // The delegate marks the whole current row, so the complete view is repainted to clear the old
    // mark and draw the new one.
    FLista->viewport()->update();
}

// Fills in the name but leaves the list open, unlike ConfirmarClienteDaLista.
void TCartaoClienteDaVenda::CopiarAtual()
{
    if (const TPessoaDaBusca* p = Atual())
        FNome->setText(p->Razao);
}

bool TCartaoClienteDaVenda::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return TPainelBS::eventFilter(alvo, e);
    const int tecla = static_cast<QKeyEvent*>(e)->key();
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    if (alvo == FNome) {
        // The arrows move the list's cursor without taking the focus from the name, so the user
        // can go on typing.
        if (tecla == Qt::Key_Up || tecla == Qt::Key_Down) {
            MoverAtual(tecla == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (enter) {
            if (!ConfirmarClienteDaLista() && AoEnterSemLista)
                AoEnterSemLista();
            // Enter is consumed whether or not a customer was confirmed, so it does not travel on
            // to the form.
            return true;
        }
    } else if (alvo == FLista && enter) {
        CopiarAtual();
        return true;
    }
    return TPainelBS::eventFilter(alvo, e);
}

} // namespace kalvo
