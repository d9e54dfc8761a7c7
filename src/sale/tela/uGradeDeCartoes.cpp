/*
 * Paints one page of a dataset's records as cards and turns mouse presses into moves of the
 * current record. The dataset's current row picks the page, and painting and hit testing share the
 * same page and cell arithmetic, so a click lands on the card that was drawn there. Impl observes
 * the dataset and asks for a repaint on its notices. The signals pass record indexes of the
 * dataset, not positions on the page.
 */
#include "sale/tela/uGradeDeCartoes.h"

#include "platform/db/ConjuntoDados.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kalvo {

namespace {

QFont Semibold(int px)
{
    QFont f(QStringLiteral("Segoe UI Semibold"));
    f.setPixelSize(px);
    return f;
}

const QColor kFundo(0xF4, 0xF6, 0xF9);
const QColor kEscuro(0x21, 0x25, 0x29);

} // namespace

// Follows the dataset so that the cards show each change.
struct TGradeDeCartoes::Impl : db::ObservadorDados {
    explicit Impl(TGradeDeCartoes* g) : grade(g) {}
    // The dataset may outlive the grid, so the observer is taken off before its memory goes.
    ~Impl()
    {
        if (conjunto)
            conjunto->deixarDeObservar(this);
    }
    void avisar(db::ConjuntoDados&, const db::AvisoDados& aviso) override
    {
        if (aviso.tipo == db::AvisoDados::Tipo::Destruido) {
            // The pointer is dropped here, so neither the destructor nor a later DefinirConjunto
            // calls into the destroyed dataset.
            conjunto = nullptr;
            return;
        }
        grade->update();
    }
    TGradeDeCartoes* grade;
    db::ConjuntoDados* conjunto = nullptr;
};

TGradeDeCartoes::TGradeDeCartoes(QWidget* pai) : QWidget(pai), d(std::make_unique<Impl>(this))
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kFundo);
    setPalette(p);
}

TGradeDeCartoes::~TGradeDeCartoes() = default;

void TGradeDeCartoes::DefinirConjunto(db::ConjuntoDados* conjunto)
{
    // The old dataset is released before the pointer changes; otherwise its notices would still
    // reach this grid. Null is accepted and leaves the grid blank.
    if (d->conjunto)
        d->conjunto->deixarDeObservar(d.get());
    d->conjunto = conjunto;
    if (conjunto)
        conjunto->observar(d.get());
    update();
}

db::ConjuntoDados* TGradeDeCartoes::Conjunto() const { return d->conjunto; }

void TGradeDeCartoes::DefinirTamanho(int colunas, int linhas)
{
    // Both counts are divisors in Celula and PrimeiroDaPagina, so neither may fall below 1.
    FColunas = std::max(colunas, 1);
    FLinhas = std::max(linhas, 1);
    update();
}

int TGradeDeCartoes::PrimeiroDaPagina() const
{
    const db::ConjuntoDados* c = d->conjunto;
    if (!c || !c->ativo() || c->vazio())
        return 0;
    const int pagina = FColunas * FLinhas;
    // Integer division rounds down to a page start: with 3 x 9 = 27 cards, row 30 gives 30 / 27 *
    // 27 = 27. A negative current row counts as row 0.
    return std::max(c->linhaAtual(), 0) / pagina * pagina;
}

QRect TGradeDeCartoes::Celula(int i) const
{
    // Cells fill row by row: with 3 columns, i = 4 is column 1 of row 1. The division drops the
    // remainder, so a width of 200 gives cells of 66 and the last 2 pixels belong to no cell.
    const int w = width() / FColunas, h = height() / FLinhas;
    return QRect(i % FColunas * w, i / FColunas * h, w, h);
}

QRect TGradeDeCartoes::Cartao(int i) const { return Celula(i).adjusted(3, 3, -3, -3); }

int TGradeDeCartoes::RegistroEm(const QPoint& p) const
{
    const db::ConjuntoDados* c = d->conjunto;
    if (!c || !c->ativo())
        return -1;
    const int primeiro = PrimeiroDaPagina();
    // The second bound stops at the last record, so a click on the blank part of a short page
    // gives -1.
    for (int i = 0; i < FColunas * FLinhas && primeiro + i < c->quantidade(); ++i)
        if (Celula(i).contains(p))
            return primeiro + i;
    return -1;
}

void TGradeDeCartoes::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const db::ConjuntoDados* c = d->conjunto;
    if (!c || !c->ativo())
        return;
    const db::Campo* numero = c->acharCampo(CampoNumero);
    const db::Campo* nome = c->acharCampo(CampoNome);
    const int primeiro = PrimeiroDaPagina();
    for (int i = 0; i < FColunas * FLinhas && primeiro + i < c->quantidade(); ++i) {
        const int registro = primeiro + i;
        // The whole cell is filled first; the white card then covers it except for the 3-pixel
        // border.
        if (registro == c->linhaAtual())
            p.fillRect(Celula(i), CorSelecionada);
        const QRect cartao = Cartao(i);
        p.fillRect(cartao, Qt::white);
        p.setPen(kEscuro);
        if (numero) {
            p.setFont(Semibold(13));
            p.drawText(QRect(cartao.left(), cartao.top(), cartao.width(), 22), Qt::AlignCenter | Qt::TextSingleLine,
                       c->textoExibidoEm(registro, numero->indice()));
        }
        if (nome && MostrarNome) {
            p.setFont(Semibold(12));
            const QString t = c->textoExibidoEm(registro, nome->indice());
            p.drawText(cartao, Qt::AlignCenter | Qt::TextSingleLine, p.fontMetrics().elidedText(t, Qt::ElideRight, cartao.width()));
        }
        // The painter is still open on this widget, so a slot draws on top of the card. Pen and
        // fonts are set again for the next card, whatever the slot leaves.
        emit OnDesenharCartao(&p, cartao, registro);
    }
}

void TGradeDeCartoes::mousePressEvent(QMouseEvent* e)
{
    const int r = RegistroEm(e->position().toPoint());
    if (r < 0)
        return;
    // The move comes before the signal, so its receivers find the clicked record current. A click
    // on the current record still emits.
    if (d->conjunto->linhaAtual() != r)
        d->conjunto->irPara(r);
    emit OnClicar(r);
}

void TGradeDeCartoes::mouseDoubleClickEvent(QMouseEvent* e)
{
    // No move is needed here: Qt delivers the first press of a double click to mousePressEvent
    // beforehand.
    const int r = RegistroEm(e->position().toPoint());
    if (r >= 0)
        emit OnDuploClique(r);
}

} // namespace kalvo
