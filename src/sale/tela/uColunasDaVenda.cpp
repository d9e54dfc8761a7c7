/*
 * Keeps the declared columns of a grid in force: which fields show, in what order, with what
 * title, width and alignment. The list lives in a helper object owned by the grid, and the free
 * functions find that helper, change the list and apply it again. Aplicar also runs after every
 * model reset, and Ajustar after a resize when the automatic fit is on. DefinirColunasDeProjeto
 * must come first, since the functions that change one column do nothing without it.
 */
#include "sale/tela/uColunasDaVenda.h"

#include "base/TextoBR.h"
#include "platform/db/ModeloDados.h"
#include "sale/tela/uMostradoresDaVenda.h"
#include "shell/theme/grid/uGradeBS.h"
#include <QEvent>
#include <QHeaderView>
#include <QPainter>

namespace kalvo {

namespace {

struct TColuna {
    TColunaDeProjeto projeto;
    int largura = 0;
    bool centrada = false;
    bool oculta = false;
    bool moeda = false;
};

// Kept by the grid: the model forgets sizes, order and hidden sections on every reset.
class TColunasDeProjeto : public QObject {
public:
    explicit TColunasDeProjeto(TGradeBS* grade) : QObject(grade), grade_(grade)
    {
        setObjectName(QStringLiteral("kalvoColunasDeProjeto"));
        // The connection below needs a model, so a grid that has none is given a null data set to
        // make it create one.
        if (!grade->ModeloDosDados())
            grade->DefinirConjunto(nullptr);
        // After the grid's own reset handler, which makes the columns again.
        connect(grade->ModeloDosDados(), &QAbstractItemModel::modelReset, this, &TColunasDeProjeto::Aplicar);
        grade->viewport()->installEventFilter(this);
    }

    static TColunasDeProjeto* Da(const TGradeBS* grade)
    {
        // Only this class takes the name.
        return grade ? static_cast<TColunasDeProjeto*>(
                           grade->findChild<QObject*>(QStringLiteral("kalvoColunasDeProjeto"), Qt::FindDirectChildrenOnly))
                     : nullptr;
    }

    TColuna* Achar(const QString& campo)
    {
        for (TColuna& c : colunas)
            if (c.projeto.campo.compare(campo, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }

    // Puts the whole list on the header from scratch, so it can run any number of times. Fields
    // that the data set lacks are skipped without an error and take effect at a later reset that
    // brings them.
    void Aplicar()
    {
        db::ModeloDados* m = grade_->ModeloDosDados();
        QHeaderView* h = grade_->horizontalHeader();
        if (!m)
            return;
        const int n = m->columnCount();
        std::vector<bool> listada(size_t(n), false);
        int posicao = 0;
        for (const TColuna& c : colunas) {
            const int logica = m->colunaDoCampo(c.projeto.campo);
            if (logica < 0 || c.oculta)
                continue;
            listada[size_t(logica)] = true;
            if (c.moeda)
                if (db::ConjuntoDados* ds = m->conjunto())
                    ds->campo(logica).aoObterTexto = &TextoDeMoedaNaGrade;
            if (TColunaBS* col = grade_->Coluna(logica)) {
                col->TitleCaption = c.projeto.titulo;
                const Qt::Alignment a = c.centrada ? Qt::Alignment(Qt::AlignHCenter) : c.projeto.alinhamento;
                // A declared alignment of zero leaves the column's own untouched.
                if (a) {
                    col->Alignment = a | Qt::AlignVCenter;
                    col->TitleAlignment = a | Qt::AlignVCenter;
                }
            }
            h->setSectionHidden(logica, false);
            // posicao counts only the columns shown: with A, B hidden and C, A goes to 0 and C to
            // 1. Places before posicao are already filled, so a move shifts only what comes after.
            h->moveSection(h->visualIndex(logica), posicao++);
            if (c.largura > 0)
                h->resizeSection(logica, c.largura);
        }
        // Hides the fields outside the list as well as the listed ones marked hidden.
        for (int i = 0; i < n; ++i)
            if (!listada[size_t(i)])
                h->setSectionHidden(i, true);
        if (ajustar)
            Ajustar();
        h->viewport()->update();
        grade_->viewport()->update();
    }

    void Ajustar()
    {
        db::ModeloDados* m = grade_->ModeloDosDados();
        // Changing section sizes can resize the viewport, for example through a scroll bar, and
        // the event filter would then call this again; the flag stops that.
        if (!m || ajustando_)
            return;
        ajustando_ = true;
        QHeaderView* h = grade_->horizontalHeader();
        std::vector<int> logicas, larguras, minimas;
        for (const TColuna& c : colunas) {
            const int logica = m->colunaDoCampo(c.projeto.campo);
            if (logica < 0 || c.oculta)
                continue;
            logicas.push_back(logica);
            // A declared width is the starting point at each fit, so repeated fits do not build on
            // one another. Without one the present size is used: largura 0 on a section of 90
            // gives 90.
            larguras.push_back(c.largura > 0 ? c.largura : h->sectionSize(logica));
            minimas.push_back(c.projeto.minima);
        }
        // The three lists and the result go by the same index, so a column skipped above must be
        // missing from all of them.
        const std::vector<int> novas = LargurasAjustadas(larguras, minimas, grade_->viewport()->width());
        for (size_t i = 0; i < logicas.size(); ++i)
            h->resizeSection(logicas[i], novas[i]);
        ajustando_ = false;
    }

    std::vector<TColuna> colunas;
    bool ajustar = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (ajustar && e->type() == QEvent::Resize)
            Ajustar();
        // The event is only watched; the grid still handles its own resize.
        return false;
    }

private:
    TGradeBS* grade_;
    bool ajustando_ = false;
};

// One-level titles on the sale screen's colours.
class TTitulosDaVenda : public QHeaderView {
public:
    TTitulosDaVenda(TGradeBS* grade, const QColor& fundo, const QColor& texto)
        : QHeaderView(Qt::Horizontal, grade), grade_(grade), fundo_(fundo), texto_(texto)
    {
        setHighlightSections(false);
        setSectionsMovable(false);
        // The automatic fit may make a short column narrower than the style's least.
        setMinimumSectionSize(8);
    }

protected:
    void paintSection(QPainter* p, const QRect& r, int secao) const override
    {
        p->save();
        p->setClipRect(r);
        p->fillRect(r, fundo_);
        p->setFont(font());
        p->setPen(texto_);
        const TColunaBS* coluna = grade_->Coluna(secao);
        // A section without a column object takes its title from the model and is aligned left.
        const QString titulo = coluna ? coluna->Titulo() : model()->headerData(secao, Qt::Horizontal).toString();
        const Qt::Alignment a = coluna ? coluna->TitleAlignment : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Four pixels are kept free on each side: a section of 100 leaves 92 for the text, and a
        // longer title ends in an ellipsis.
        const QRect t = r.adjusted(4, 0, -4, 0);
        p->drawText(t, int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine),
                    p->fontMetrics().elidedText(titulo, Qt::ElideRight, t.width()));
        p->restore();
    }

private:
    TGradeBS* grade_;
    QColor fundo_, texto_;
};

} // namespace

void DefinirColunasDeProjeto(TGradeBS* grade, const std::vector<TColunaDeProjeto>& colunas, bool ajustar)
{
    if (!grade)
        return;
    TColunasDeProjeto* p = TColunasDeProjeto::Da(grade);
    if (!p)
        p = new TColunasDeProjeto(grade);
    p->colunas.clear();
    // Only the declaration is copied; width, centring, hiding and currency return to their
    // defaults. Calls that set those must come after this one and be repeated when the columns are
    // declared again.
    for (const TColunaDeProjeto& c : colunas)
        p->colunas.push_back({c});
    p->ajustar = ajustar;
    p->Aplicar();
}

void DefinirAjusteDasColunas(TGradeBS* grade, bool ajustar)
{
    if (TColunasDeProjeto* p = TColunasDeProjeto::Da(grade)) {
        p->ajustar = ajustar;
        p->Aplicar();
    }
}

// A null grid, a grid without declared columns and an unknown field all end here without effect. A
// width of 0 leaves the size to the grid.
void LarguraDaColuna(TGradeBS* grade, const QString& campo, int largura)
{
    TColunasDeProjeto* p = TColunasDeProjeto::Da(grade);
    TColuna* c = p ? p->Achar(campo) : nullptr;
    if (!c)
        return;
    c->largura = largura;
    p->Aplicar();
}

void CentralizarColuna(TGradeBS* grade, const QString& campo)
{
    TColunasDeProjeto* p = TColunasDeProjeto::Da(grade);
    TColuna* c = p ? p->Achar(campo) : nullptr;
    if (!c)
        return;
    c->centrada = true;
    p->Aplicar();
}

QString TextoDeMoedaNaGrade(const db::Campo& campo)
{
    // A null value shows as blank, not as a zero amount.
    return campo.nulo() ? QString() : FormatarNumero(campo.comoMoeda(), 2);
}

void MoedaNaColuna(TGradeBS* grade, const QString& campo)
{
    TColunasDeProjeto* p = TColunasDeProjeto::Da(grade);
    TColuna* c = p ? p->Achar(campo) : nullptr;
    if (!c)
        return;
    c->moeda = true;
    p->Aplicar();
}

void MostrarColunaDaGrade(TGradeBS* grade, const QString& campo, bool visivel)
{
    TColunasDeProjeto* p = TColunasDeProjeto::Da(grade);
    TColuna* c = p ? p->Achar(campo) : nullptr;
    // No change means no new pass over the header.
    if (!c || c->oculta == !visivel)
        return;
    c->oculta = !visivel;
    p->Aplicar();
}

// Counts the visible columns before this one in display order; hidden or out of range gives -1.
// With the display order 2, 0, 1 and column 0 hidden, column 1 has only column 2 before it and the
// result is 1.
int PosicaoVisivel(const TGradeBS* grade, int coluna)
{
    const QHeaderView* h = grade->horizontalHeader();
    if (coluna < 0 || coluna >= h->count() || h->isSectionHidden(coluna))
        return -1;
    int antes = 0;
    for (int v = 0; v < h->visualIndex(coluna); ++v)
        antes += !h->isSectionHidden(h->logicalIndex(v));
    return antes;
}

void VestirTitulos(TGradeBS* grade, const QColor& fundo, const QColor& texto)
{
    QHeaderView* velho = grade->horizontalHeader();
    auto* novo = new TTitulosDaVenda(grade, fundo, texto);
    // Read before the exchange, because the view may delete the old header then. Its sizes, order
    // and hidden sections are not copied; the next Aplicar puts the declared ones on the new
    // header.
    novo->setFont(velho->font());
    novo->setDefaultSectionSize(velho->defaultSectionSize());
    grade->setHorizontalHeader(novo);
}

} // namespace kalvo
