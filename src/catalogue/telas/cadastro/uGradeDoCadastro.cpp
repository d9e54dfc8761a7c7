/*
 * Adds the product grid's own keyboard and mouse handling by filtering the events of the table and
 * its viewport. Enter walks through the cells, a left click in the EXCLUIR column deletes the row
 * after a confirmation, and a double click puts the row into editing. Columns are found by field
 * name, so their order may change. Model rows are taken to be dataset rows: the dataset is moved
 * to the clicked row before it is changed.
 */
#include "catalogue/telas/cadastro/uGradeDoCadastro.h"

#include "base/Excecoes.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kalvo {

namespace {

const QColor kVermelho(0xDC, 0x35, 0x45);
const QString kFonteGlifos = QStringLiteral("Segoe MDL2 Assets");

QString NomeDoCampo(const QModelIndex& i)
{
    return i.data(db::ModeloDados::PapelNomeDoCampo).toString();
}

// The delete cell drawn as a button; the description's editor types in upper case.
class TPintorDaGrade : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* canvas, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        if (NomeDoCampo(indice) != QLatin1String("EXCLUIR")) {
            QStyledItemDelegate::paint(canvas, opcao, indice);
            return;
        }
        // The painter goes on to draw other cells, so its font and pen have to be put back.
        canvas->save();
        const bool glifos = QFontDatabase::families().contains(kFonteGlifos);
        QFont f = glifos ? QFont(kFonteGlifos) : opcao.font;
        f.setPointSize(glifos ? 9 : 10);
        f.setBold(!glifos);
        canvas->setFont(f);
        canvas->setPen(kVermelho);
        canvas->drawText(opcao.rect, Qt::AlignCenter, glifos ? QString(QChar(0xE74D)) : QStringLiteral("X"));
        canvas->restore();
    }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        // Without an editor a double click or typing cannot put text into the delete cell.
        if (NomeDoCampo(indice) == QLatin1String("EXCLUIR"))
            return nullptr;
        QWidget* w = QStyledItemDelegate::createEditor(pai, opcao, indice);
        // textEdited is sent for typing but not for setText, so the handler does not call itself.
        // setText moves the cursor to the end, hence the restore: typing b between A and C gives
        // ABC with the cursor still at 2.
        if (auto* e = qobject_cast<QLineEdit*>(w); e && NomeDoCampo(indice) == QLatin1String("DESCRICAO"))
            connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                const int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            });
        return w;
    }
};

} // namespace

TGradeDoCadastro::TGradeDoCadastro(QTableView* grade, db::ConsultaDados& dados)
    : QObject(grade), FGrade(grade), FDados(dados)
{
    FGrade->setItemDelegate(new TPintorDaGrade(FGrade));
    FGrade->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Key presses reach the table and mouse events its viewport, so both need the filter.
    FGrade->installEventFilter(this);
    FGrade->viewport()->installEventFilter(this);
}

TGradeDoCadastro::~TGradeDoCadastro() = default;

int TGradeDoCadastro::ColunaDe(const char* campo) const
{
    auto* m = qobject_cast<db::ModeloDados*>(FGrade->model());
    // Gives -1 when the table has no ModeloDados; that matches no column, so nothing is skipped or
    // deleted.
    return m ? m->colunaDoCampo(QLatin1String(campo)) : -1;
}

void TGradeDoCadastro::ProximaColuna()
{
    QAbstractItemModel* m = FGrade->model();
    QModelIndex atual = FGrade->currentIndex();
    if (!m || m->columnCount() == 0)
        return;
    // With four columns and EXCLUIR as column 0, Enter on column 3 of row 0 wraps to column 0 of
    // row 1 and then skips to column 1. On the last row the wrap stays in that row. With no
    // current cell the walk starts at the first one.
    int linha = atual.isValid() ? atual.row() : 0;
    int coluna = atual.isValid() ? atual.column() + 1 : 0;
    if (coluna >= m->columnCount()) {
        coluna = 0;
        if (linha + 1 < m->rowCount())
            ++linha;
    }
    if (coluna == ColunaDe("EXCLUIR"))
        ++coluna;
    if (coluna < m->columnCount() && linha < m->rowCount())
        FGrade->setCurrentIndex(m->index(linha, coluna));
}

void TGradeDoCadastro::Clicar(const QPoint& ponto)
{
    const QModelIndex i = FGrade->indexAt(ponto);
    const int coluna = ColunaDe("EXCLUIR");
    if (!i.isValid() || coluna < 0 || i.column() != coluna)
        return;
    // Only over the first column, as the mouse sees it.
    const int x = ponto.x() - FGrade->columnViewportPosition(coluna);
    // The two leftmost pixels, 0 and 1, do not count as the button.
    if (x < 2 || x > FGrade->columnWidth(coluna))
        return;
    // Without a confirmar function nothing is deleted. The question comes before the dataset is
    // touched, so a refusal leaves the current row and any edit under way as they were.
    if (!confirmar || !confirmar(QStringLiteral("Confirmação"), QStringLiteral("Tem certeza que Excluir Item ?")))
        return;
    if (FDados.linhaAtual() != i.row())
        FDados.irPara(i.row());
    if (FDados.editando())
        FDados.cancelar();
    FDados.excluir();
}

bool TGradeDoCadastro::eventFilter(QObject* o, QEvent* e)
{
    if (o == FGrade && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier))
            return true; // no row is deleted from the keyboard
        // Ctrl+Enter is left to the table; plain Enter is swallowed, so the table does not act on
        // it too.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier)) {
            ProximaColuna();
            return true;
        }
    }
    // Mouse events only: the grid's own end sends others here while it is half destroyed.
    const bool mouse = e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick;
    if (mouse && o == FGrade->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The event comes from the viewport, whose coordinates are the ones indexAt and
            // columnViewportPosition work in, so the point needs no conversion.
            if (m->button() == Qt::LeftButton)
                Clicar(m->position().toPoint());
        } else if (e->type() == QEvent::MouseButtonDblClick && FDados.ativo() && !FDados.vazio()) {
            const QModelIndex i = FGrade->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            if (i.isValid()) {
                // editar acts on the dataset's current row, which need not be the one under the
                // mouse.
                if (FDados.linhaAtual() != i.row())
                    FDados.irPara(i.row());
                FDados.editar();
            }
        }
    }
    // Mouse events are passed on even after being acted on, so the table still selects cells and
    // opens its editors.
    return QObject::eventFilter(o, e);
}

} // namespace kalvo
