/*
 * Shows a dataset in a table view and keeps the dataset's current row and the view's current cell
 * in step in both directions. A model reset rebuilds the column settings, remeasures the titles
 * and then places the current cell again; FSeguindo stops one side's move from echoing back from
 * the other. Painting goes from the delegate to DesenharCelula, which draws background and content
 * and then lets handlers draw on top. Editing passes through the overridden edit(), while check
 * boxes bypass editors and write straight to the field. A dataset has to be given through
 * DefinirConjunto before there are any columns.
 */
#include "shell/theme/grid/uGradeBS.h"

#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/grid/uEditorGradeBS.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/base/uTrocar.h"
#include "shell/theme/grid/uGradeBSInterno.h"

#include <QComboBox>
#include <QLineEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <exception>

namespace kalvo {

using db::Campo;

namespace {

const QString kGlifoMarcado = QString(QChar(0xE73A));
const QString kGlifoDesmarcado = QString(QChar(0xE739));
constexpr int kLarguraIndicador = 12;

void Escrever(QPainter& p, const QRect& r, const QString& texto, int flags)
{
    p.drawText(r, flags, p.fontMetrics().elidedText(texto, Qt::ElideRight, qMax(0, r.width())));
}

// The cells are drawn by the grid; the editor is a pick list on map columns, none on check
// boxes.
class TDelegadoGradeBS : public QStyledItemDelegate {
public:
    explicit TDelegadoGradeBS(TGradeBS* grade) : QStyledItemDelegate(grade), grade_(grade) {}

    // Exceptions are logged here rather than left to unwind through Qt's painting. The save and
    // restore pair keeps fonts, pens and clips of one cell from leaking into the next.
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        p->save();
        try {
            grade_->DesenharCelula(*p, opcao.rect, indice, opcao.state);
        } catch (const std::exception& e) {
            ErroTema(QStringLiteral("TGradeBS.DesenharCelula"), e);
        }
        p->restore();
    }

    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        TColunaBS* coluna = grade_->Coluna(indice.column());
        if (coluna && coluna->Checkbox)
            return nullptr;
        if (coluna && coluna->EhListaViva()) {
            auto* editor = new TEditorGradeBS(pai, coluna);
            editor->setFrame(false);
            return editor;
        }
        // TemMapa comes first because it may fill PickList from the lookup source, and the lines
        // below add those entries. A column with a PickList but no keys stores the chosen text
        // itself.
        if (coluna && (coluna->TemMapa() || !coluna->PickList.isEmpty())) {
            auto* lista = new QComboBox(pai);
            lista->setEditable(true);
            lista->addItems(coluna->PickList);
            return lista;
        }
        return QStyledItemDelegate::createEditor(pai, opcao, indice);
    }

    void setEditorData(QWidget* editor, const QModelIndex& indice) const override
    {
        if (auto* lista = qobject_cast<QComboBox*>(editor)) {
            const QString texto = indice.data(Qt::DisplayRole).toString();
            TColunaBS* coluna = grade_->Coluna(indice.column());
            // Map columns hold the key in the model, so the text to show comes from the column's
            // translation of the row.
            lista->setCurrentText(coluna && coluna->TemMapa() ? coluna->TextoNaLinha(indice.row()) : texto);
            return;
        }
        // Another cell of the row changing while the operator types here keeps what was typed.
        auto* texto = qobject_cast<QLineEdit*>(editor);
        if (!texto)
            texto = editor->findChild<QLineEdit*>(); // a spin box's
        if (texto && texto->isModified())
            return;
        QStyledItemDelegate::setEditorData(editor, indice);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override
    {
        if (auto* lista = qobject_cast<QComboBox*>(editor)) {
            TColunaBS* coluna = grade_->Coluna(indice.column());
            const QString texto = lista->currentText();
            // The reverse of setEditorData: the text becomes its key again. The combo is editable,
            // and a typed text missing from PickList is written unchanged.
            modelo->setData(indice, coluna && coluna->TemMapa() ? coluna->ChaveDe(texto) : texto);
            return;
        }
        QStyledItemDelegate::setModelData(editor, modelo, indice);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        // Enter and Esc belong to an open live list, not to the grid.
        auto* editor = qobject_cast<TEditorGradeBS*>(objeto);
        // Returning false lets the key go on to the editor's own keyPressEvent. With the list
        // closed the base filter takes over again, where Enter commits the cell and Esc abandons
        // the edit.
        if (editor && editor->ListaAberta() && e->type() == QEvent::KeyPress)
            return false;
        return QStyledItemDelegate::eventFilter(objeto, e);
    }

private:
    TGradeBS* grade_;
};

// The indicator column: fixed colour, 12 px, no numbers.
class TIndicadorGradeBS : public QHeaderView {
public:
    explicit TIndicadorGradeBS(QWidget* pai) : QHeaderView(Qt::Vertical, pai) {}
    QSize sizeHint() const override { return QSize(kLarguraIndicador, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter* p, const QRect& r, int) const override
    {
        p->fillRect(r, CorRodape);
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), CorLinha);
    }
};

// Titles: fixed colour, the title font, one or two levels.
class TTitulosGradeBS : public QHeaderView {
public:
    TTitulosGradeBS(TGradeBS* grade) : QHeaderView(Qt::Horizontal, grade), grade_(grade) {}

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // With a font 16 px high, plain titles take 26 px; two-level ones take the 2 * 16 + 8 = 40
        // px given by AlturaDosTitulos.
        const int dois = grade_->AlturaDosTitulos();
        s.setHeight(dois > 0 ? dois : QFontMetrics(font()).height() + 10);
        return s;
    }

protected:
    void paintSection(QPainter* p, const QRect& r, int secao) const override
    {
        p->save();
        // The clip is what makes group titles work: each section draws the whole group text over
        // the full run, but only its own slice survives, and the slices join into one centred
        // text.
        p->setClipRect(r);
        p->fillRect(r, CorRodape);
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), CorLinha);
        p->setFont(font());
        TColunaBS* coluna = grade_->Coluna(secao);
        p->setPen(coluna && coluna->TitleColor.isValid() ? coluna->TitleColor : CorTexto);
        const QString legenda = coluna ? coluna->Titulo() : model()->headerData(secao, Qt::Horizontal).toString();
        const Qt::Alignment alin = coluna ? Horizontal(coluna->TitleAlignment) : Qt::AlignLeft;
        // A title such as "Price|Cost" splits at the first bar: "Price" is the group in the upper
        // half, "Cost" the column's own title below.
        const int barra = legenda.indexOf(QLatin1Char('|'));
        QRect baixo = r;
        if (grade_->AlturaDosTitulos() > 0 && barra >= 0) {
            const QString grupo = legenda.left(barra);
            baixo.setTop(r.top() + r.height() / 2);
            // The group text is centred over the run of adjacent columns that share it.
            int primeira = secao, ultima = secao;
            // A column without a bar, a hidden one or one with another group text ends the run.
            // Coluna returns null for -1, so the walk also stops at the left edge.
            auto mesmoGrupo = [&](int c) {
                TColunaBS* o = grade_->Coluna(c);
                if (!o || isSectionHidden(c))
                    return false;
                const QString t = o->Titulo();
                return t.indexOf(QLatin1Char('|')) >= 0 && t.left(t.indexOf(QLatin1Char('|'))) == grupo;
            };
            while (primeira > 0 && mesmoGrupo(visualIndex(primeira) > 0 ? logicalIndex(visualIndex(primeira) - 1) : -1))
                primeira = logicalIndex(visualIndex(primeira) - 1);
            // Neighbours are taken in visual order, so columns that were dragged group by where
            // they are shown.
            while (visualIndex(ultima) + 1 < count() && mesmoGrupo(logicalIndex(visualIndex(ultima) + 1)))
                ultima = logicalIndex(visualIndex(ultima) + 1);
            // Two adjacent 80 px columns of the same group give a 160 px rectangle, starting at
            // the left edge of the first even while the second is being painted.
            const int x0 = sectionViewportPosition(primeira);
            const int x1 = sectionViewportPosition(ultima) + sectionSize(ultima);
            const QRect cima(x0, r.top(), x1 - x0, r.height() / 2);
            Escrever(*p, cima, grupo, Qt::AlignCenter | Qt::TextSingleLine);
            p->fillRect(QRect(r.left(), cima.bottom(), r.width(), 1), CorLinha);
            Desenhar(*p, baixo, legenda.mid(barra + 1), alin);
        } else {
            Desenhar(*p, baixo, legenda, alin);
        }
        p->restore();
    }

private:
    static void Desenhar(QPainter& p, const QRect& r, const QString& texto, Qt::Alignment alin)
    {
        // The text keeps 2 px from the left edge or 3 px from the right one; centred text uses the
        // full width.
        QRect t = r;
        if (alin & Qt::AlignRight)
            t.setRight(r.right() - 3);
        else if (!(alin & Qt::AlignHCenter))
            t.setLeft(r.left() + 2);
        Escrever(p, t, texto, int(alin | Qt::AlignVCenter | Qt::TextSingleLine));
    }

    TGradeBS* grade_;
};

} // namespace

TGradeBS::TGradeBS(QWidget* pai) : QTableView(pai)
{
    setVerticalHeader(new TIndicadorGradeBS(this));
    setHorizontalHeader(new TTitulosGradeBS(this));
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Qt's own corner button would sit in the place that FCanto takes.
    setCornerButtonEnabled(false);
    setItemDelegate(new TDelegadoGradeBS(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    FCanto = new TBotaoCanto(this);
    // Check box columns get no editor, so a click toggles the value directly.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        TColunaBS* c = Coluna(i.column());
        if (c && c->Checkbox)
            AlternarMarca(i.row(), i.column());
    });
    AplicarVisualGrade(this);
    AjustarAlturaLinha();
}

// The columns are also QObject children of the grid. Deleting them here takes them out of the
// child list, so the base destructor does not meet them again.
TGradeBS::~TGradeBS()
{
    // The columns stop watching their sources before the model goes.
    qDeleteAll(FColunas);
    FColunas.clear();
}

void TGradeBS::DefinirConjunto(db::ConjuntoDados* conjunto)
{
    // The model is made once and kept; later calls only exchange its dataset. The signals are
    // connected while it is still without one, so the first real dataset already reaches
    // DatasetAbriu.
    if (!FModelo) {
        FModelo = new db::ModeloDados(nullptr, this);
        // The view's own reset (which drops the current cell) runs first: the row is then
        // followed again over it.
        setModel(FModelo);
        connect(FModelo, &QAbstractItemModel::modelReset, this, &TGradeBS::DatasetAbriu);
        connect(FModelo, &db::ModeloDados::linhaAtualMudou, this, &TGradeBS::SeguirLinhaAtual);
    }
    SeguirCabecalho();
    FModelo->definirConjunto(conjunto);
}

db::ConjuntoDados* TGradeBS::Conjunto() const { return FModelo ? FModelo->conjunto() : nullptr; }

// Afterwards position c of FColunas belongs to model column c, and columns without a field follow
// behind. Old columns are matched by name, ignoring case: with B and C kept and fields A and B now
// present, the result is a new A, the old B and then C.
void TGradeBS::RefazerColunas()
{
    std::vector<TColunaBS*> novas;
    const int n = FModelo ? FModelo->columnCount() : 0;
    for (int c = 0; c < n; ++c) {
        const QString nome = FModelo->campoDaColuna(c)->nome();
        TColunaBS* coluna = nullptr;
        for (auto*& velha : FColunas)
            if (velha && velha->NomeDoCampo().compare(nome, Qt::CaseInsensitive) == 0) {
                coluna = velha;
                // Taken columns are cleared from the old list so that the loop below does not
                // append them a second time.
                velha = nullptr;
            }
        novas.push_back(coluna ? coluna : new TColunaBS(this, nome));
    }
    // Settings of fields that went away stay for when they come back.
    for (TColunaBS* velha : FColunas)
        if (velha)
            novas.push_back(velha);
    FColunas = std::move(novas);
}

void TGradeBS::DatasetAbriu()
{
    // The columns come first, because the alignment of titles and the title height both read them.
    RefazerColunas();
    if (FModeloGrade == gmLista && FModelo && FModelo->conjunto() && FModelo->conjunto()->ativo())
        AlinharTitulosNumericos(this);
    AjustarTitulos();
    const auto seguir = [this] {
        // A closed or absent dataset gives -1, which SeguirLinhaAtual treats as no row to go to.
        SeguirLinhaAtual(FModelo && FModelo->conjunto() && FModelo->conjunto()->ativo() ? FModelo->conjunto()->linhaAtual()
                                                                                         : -1);
    };
    seguir();
    // Handlers of the reset bound after this one (a header given later) may drop the cell again.
    QMetaObject::invokeMethod(this, seguir, Qt::QueuedConnection);
}

TColunaBS* TGradeBS::Coluna(int coluna) const
{
    const int n = FModelo ? FModelo->columnCount() : 0;
    // Bounded by the model's column count as well, since FColunas may hold settings of absent
    // fields past it.
    return coluna >= 0 && coluna < n && size_t(coluna) < FColunas.size() ? FColunas[size_t(coluna)] : nullptr;
}

TColunaBS* TGradeBS::ColunaDoCampo(const QString& nome) const
{
    // Searches the kept columns too, so settings can be reached while their field is absent from
    // the dataset.
    for (TColunaBS* c : FColunas)
        if (c->NomeDoCampo().compare(nome, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TGradeBS::SetModelo(TModeloGrade valor)
{
    if (Trocar(FModeloGrade, valor))
        viewport()->update();
}

void TGradeBS::SetAlturaLinha(int valor)
{
    FAlturaLinha = valor;
    AjustarAlturaLinha();
}

void TGradeBS::AjustarAlturaLinha()
{
    verticalHeader()->setMinimumSectionSize(1);
    // Zero or a negative height means automatic: a font 16 px high gives rows of 24 px.
    verticalHeader()->setDefaultSectionSize(FAlturaLinha > 0 ? FAlturaLinha : QFontMetrics(font()).height() + 8);
}

void TGradeBS::SetBotaoIncluir(bool valor)
{
    if (Trocar(FBotaoIncluir, valor))
        FCanto->update();
}

void TGradeBS::SetTextoVazio(const QString& valor)
{
    if (Trocar(FTextoVazio, valor))
        viewport()->update();
}

void TGradeBS::SetLinhaEmNegrito(bool valor)
{
    if (Trocar(FLinhaEmNegrito, valor))
        viewport()->update();
}

void TGradeBS::SetReadOnly(bool valor)
{
    if (Trocar(FSomenteLeitura, valor)) {
        FCanto->update();
        // The message of an empty grid depends on PodeIncluir and may change with this flag.
        viewport()->update();
    }
}

void TGradeBS::SetEdicao(bool valor)
{
    if (Trocar(FEdicao, valor))
        FCanto->update();
}

void TGradeBS::SetDesenhoEh(bool valor)
{
    if (Trocar(FDesenhoEh, valor)) {
        viewport()->setMouseTracking(valor); // the hovered row follows the pointer
        viewport()->update();
    }
}

// Adding needs the grid, its edit switch and the dataset all to agree; read-only settings of
// single columns do not count here.
bool TGradeBS::PodeIncluir() const
{
    const db::ConjuntoDados* c = Conjunto();
    return FEdicao && !FSomenteLeitura && c && c->ativo() && c->podeModificar();
}

bool TGradeBS::MostraBotaoIncluir() const
{
    return verticalHeader()->isVisible() && horizontalHeader()->isVisible() && FBotaoIncluir && PodeIncluir();
}

void TGradeBS::Inserir()
{
    if (!PodeIncluir())
        return;
    if (isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
    db::ConjuntoDados* c = Conjunto();
    try {
        c->acrescentar();
    } catch (const std::exception& e) {
        ErroTema(QStringLiteral("TGradeBS.Inserir"), e);
        return;
    }
    // Editing starts in the first visible column that can be written, in model order. If there is
    // none, the new row stays without an editor.
    for (int col = 0; col < FModelo->columnCount(); ++col) {
        if (isColumnHidden(col))
            continue;
        TColunaBS* coluna = Coluna(col);
        const Campo* campo = FModelo->campoDaColuna(col);
        if ((coluna && coluna->ReadOnly) || !campo || campo->somenteLeitura() || campo->calculado())
            continue;
        // The row is read after acrescentar, when the dataset already stands on the new record.
        const QModelIndex i = FModelo->index(c->linhaAtual(), col);
        setCurrentIndex(i);
        // This overload goes through the virtual edit() below, so the grid's own refusals still
        // apply. The override hides it by name, hence the qualified call.
        QTableView::edit(i);
        return;
    }
}

// Returns true only when a value was written. A refusal and a logged failure both give false.
bool TGradeBS::AlternarMarca(int linha, int coluna)
{
    TColunaBS* col = Coluna(coluna);
    db::ConjuntoDados* c = Conjunto();
    Campo* campo = col ? col->Field() : nullptr;
    // c needs no null test of its own: Field() gives a field only when the grid has an open
    // dataset.
    if (!col || !col->Checkbox || !campo || FSomenteLeitura || col->ReadOnly || !c->ativo() ||
        !c->podeModificar() || campo->somenteLeitura() || campo->calculado())
        return false;
    try {
        // editar and definir work on the current record, so the dataset must stand on the clicked
        // row first.
        if (linha >= 0 && linha != c->linhaAtual())
            c->irPara(linha);
        c->editar();
        if (campo->tipo() == db::TipoCampo::Logico)
            campo->definir(QVariant(!campo->comoLogico()));
        else
            campo->definir(QVariant(col->Marcado() ? col->ValorDesmarcado : col->ValorMarcado));
    } catch (const std::exception& e) {
        ErroTema(QStringLiteral("TGradeBS.AlternarMarca"), e);
        return false;
    }
    viewport()->update();
    return true;
}

QString TGradeBS::TextoDoVazio() const
{
    // A text set by the caller wins; otherwise the hint to add a row appears only where adding
    // would work.
    if (!FTextoVazio.isEmpty())
        return FTextoVazio;
    if (PodeIncluir())
        return FBotaoIncluir ? QStringLiteral("Nenhum item: clique no + ou pressione Insert")
                             : QStringLiteral("Nenhum item: pressione Insert para incluir");
    return QStringLiteral("Nenhum registro encontrado");
}

// Zero means one title level, or a hidden header. A single visible title with a bar is enough to
// give the whole header two levels.
int TGradeBS::AlturaDosTitulos() const
{
    if (horizontalHeader()->isHidden())
        return 0;
    for (int c = 0; c < QuantidadeDeColunas(); ++c)
        if (Coluna(c) && !isColumnHidden(c) && Coluna(c)->Titulo().contains(QLatin1Char('|')))
            return 2 * QFontMetrics(horizontalHeader()->font()).height() + 8;
    return 0;
}

void TGradeBS::AjustarTitulos()
{
    // updateGeometries can resize the viewport and come back here through resizeEvent; the flag
    // cuts that loop.
    if (FAjustandoTitulos)
        return;
    FAjustandoTitulos = true;
    horizontalHeader()->updateGeometry();
    updateGeometries();
    horizontalHeader()->viewport()->update();
    FAjustandoTitulos = false;
}

void TGradeBS::DesenharCelula(QPainter& p, const QRect& r, const QModelIndex& indice, QStyle::State estado)
{
    p.setFont(font());
    const bool atual = CelulaNaLinhaAtual(this, r, estado);
    TColunaBS* coluna = Coluna(indice.column());
    const Qt::Alignment alin = coluna ? coluna->AlinhamentoEfetivo() : Qt::AlignLeft;
    if (FDesenhoEh) {
        PintarFundoLinhaEh(p, this, r, indice.column(), FLinhaEmNegrito, atual);
    } else {
        // Row numbers passed to the painter start at 1; 0 goes with an empty source.
        const bool vazia = FonteVaziaDaGrade(this);
        PintarFundoLinha(p, r, indice.column(), FLinhaEmNegrito, vazia ? 0 : indice.row() + 1, false, atual, vazia);
    }
    const Campo* campo = coluna ? coluna->Field() : nullptr;
    // The first branch that fits wins: check box, the FDesenhoEh style, wrapped or mapped text,
    // and finally the two grid models. A check box therefore looks the same in each style.
    if (coluna && coluna->Checkbox) {
        const QFont antes = p.font();
        const bool marcado = coluna->Marcado(indice.row());
        if (TemFonteGlifos()) {
            p.setFont(FonteDeGlifos(16));
            p.setPen(marcado ? CorFoco : CorTextoSecundario);
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, marcado ? kGlifoMarcado : kGlifoDesmarcado);
        } else {
            // Without the glyph font: a drawn box, ticked when checked.
            const QRect caixa(r.center().x() - 6, r.center().y() - 6, 12, 12);
            PintarRetanguloArredondado(p, caixa, 2, marcado ? CorFoco : CorBranca, marcado ? CorFoco : CorTextoSecundario);
            if (marcado) {
                p.setPen(QPen(CorBranca, 2));
                p.drawLine(caixa.left() + 3, caixa.center().y(), caixa.center().x() - 1, caixa.bottom() - 3);
                p.drawLine(caixa.center().x() - 1, caixa.bottom() - 3, caixa.right() - 2, caixa.top() + 3);
            }
        }
        p.setFont(antes);
    } else if (coluna && campo && FDesenhoEh) {
        const bool lista = coluna->EhLookup() && coluna->TemMapa();
        const QString texto = lista ? coluna->TextoNaLinha(indice.row()) : QString();
        // A null text pointer tells a plain cell from a lookup cell, whose translated text is
        // passed in.
        DesenharCelulaEh(p, this, r, indice, estado, alin, lista ? &texto : nullptr);
    } else if (coluna && campo && (coluna->Quebra || coluna->TemMapa())) {
        const QString texto = coluna->TemMapa() ? coluna->TextoNaLinha(indice.row()) : indice.data(Qt::DisplayRole).toString();
        const QRect t = r.adjusted(2, 2, -2, -2);
        const int h = Horizontal(alin) ? int(Horizontal(alin)) : int(Qt::AlignLeft);
        if (coluna->Quebra) {
            // Wrapped, with an ellipsis on the last line that fits.
            const QFontMetrics fm(p.font());
            QString cabe = texto;
            while (!cabe.isEmpty() && fm.boundingRect(t, h | Qt::TextWordWrap, cabe).height() > t.height())
                cabe = cabe.left(cabe.size() - 2) + QChar(0x2026);
            p.drawText(t, h | Qt::AlignTop | Qt::TextWordWrap, cabe);
        } else {
            Escrever(p, t, texto, h | Qt::AlignVCenter | Qt::TextSingleLine);
        }
    } else if (FModeloGrade == gmCadastro) {
        DesenharCelulaNumerica(p, this, r, indice, estado, alin);
    } else {
        DesenharCelulaFormatada(p, this, r, indice, estado, alin);
    }
    // Raised last so that handlers draw over the finished cell. The delegate restores the painter
    // afterwards, so their pens and fonts do not spread.
    emit OnDesenharCelula(&p, r, indice, estado);
}

void TGradeBS::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // The message is painted over whatever the base class drew, and only when the source is empty.
    if (!FonteVaziaDaGrade(this))
        return;
    QPainter p(viewport());
    QRect area = viewport()->rect();
    area.setHeight(qMax(area.height(), 20));
    p.fillRect(area, CorBranca);
    p.setFont(font());
    p.setPen(CorTextoSecundario);
    Escrever(p, area, TextoDoVazio(), Qt::AlignCenter | Qt::TextSingleLine);
}

void TGradeBS::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    // A resize also remeasures the titles, so the header height stays in line with one or two
    // levels.
    AjustarTitulos();
}

void TGradeBS::updateGeometries()
{
    QTableView::updateGeometries();
    // A header exchanged from outside is picked up here at the next layout.
    SeguirCabecalho();
    // Layout may run before the constructor has made the corner button.
    if (!FCanto)
        return;
    const QHeaderView* v = verticalHeader();
    const QHeaderView* h = horizontalHeader();
    FCanto->setVisible(!v->isHidden() && !h->isHidden());
    // The button covers exactly the corner where the two headers meet, and it is hidden when
    // either of them is.
    FCanto->setGeometry(frameWidth(), frameWidth(), v->width(), h->height());
    FCanto->raise();
}

void TGradeBS::keyPressEvent(QKeyEvent* e)
{
    // Keypad keys carry an extra modifier; without it the keypad's Insert counts as the plain one.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const QModelIndex atual = currentIndex();
    TColunaBS* coluna = atual.isValid() ? Coluna(atual.column()) : nullptr;
    if (e->key() == Qt::Key_Space && mods == Qt::NoModifier && coluna && coluna->Checkbox) {
        e->accept();
        AlternarMarca(atual.row(), atual.column());
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && FEnterComoTab) {
        e->accept();
        // Enter is replayed as Tab through the base class, so the next cell follows Qt's usual Tab
        // order.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QTableView::keyPressEvent(&tab);
        return;
    }
    if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        e->accept();
        Inserir();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool TGradeBS::edit(const QModelIndex& indice, EditTrigger gatilho, QEvent* evento)
{
    TColunaBS* coluna = Coluna(indice.column());
    // Double clicks, typed keys and the call in Inserir all pass here, so this one test holds back
    // every editor.
    if ((coluna && (coluna->Checkbox || coluna->ReadOnly)) || FSomenteLeitura || !FEdicao)
        return false;
    return QTableView::edit(indice, gatilho, evento);
}

void TGradeBS::currentChanged(const QModelIndex& atual, const QModelIndex& anterior)
{
    QTableView::currentChanged(atual, anterior);
    SeguirCabecalho();
    db::ConjuntoDados* c = Conjunto();
    // While SeguirLinhaAtual is moving the cell, the dataset is already where it should be. A move
    // within the same row needs nothing from it either.
    if (FSeguindo || !c || !atual.isValid() || atual.row() == c->linhaAtual())
        return;
    // irPara makes the model report the new row; the flag keeps SeguirLinhaAtual from answering
    // that report.
    FSeguindo = true;
    try {
        c->irPara(atual.row());
    } catch (const std::exception& e) {
        ErroTema(QStringLiteral("TGradeBS.currentChanged"), e);
    }
    FSeguindo = false;
    viewport()->update();
}

// The preferred column wins if it is shown, otherwise the leftmost shown one in visual order; -1
// when nothing is shown.
int TGradeBS::ColunaMostrada(int preferida) const
{
    // While a section is being hidden it is already at size 0 but not yet marked hidden.
    const QHeaderView* h = horizontalHeader();
    const auto mostrada = [h](int l) { return !h->isSectionHidden(l) && h->sectionSize(l) > 0; };
    if (preferida >= 0 && preferida < h->count() && mostrada(preferida))
        return preferida;
    for (int v = 0; v < h->count(); ++v)
        if (mostrada(h->logicalIndex(v)))
            return h->logicalIndex(v);
    return -1;
}

// The way from dataset to view: the cell moves to the given row and keeps its column where it can.
// A row of -1 or past the end leaves the cell where it is.
void TGradeBS::SeguirLinhaAtual(int linha)
{
    if (FSeguindo || !FModelo)
        return;
    SeguirCabecalho();
    FSeguindo = true;
    // A current cell on a hidden column marks no row: the leftmost shown one takes it.
    const int col = ColunaMostrada(currentIndex().isValid() ? currentIndex().column() : 0);
    if (linha >= 0 && linha < FModelo->rowCount() && col >= 0 && col < FModelo->columnCount()
        && (currentIndex().row() != linha || currentIndex().column() != col))
        setCurrentIndex(FModelo->index(linha, col));
    FSeguindo = false;
    // Repainted even when the cell did not move, because the current-row highlight spans the whole
    // row.
    viewport()->update();
}

void TGradeBS::SeguirCabecalho()
{
    QHeaderView* h = horizontalHeader();
    // Each header is connected once, however often this is called.
    if (!h || h == FCabecalhoSeguido)
        return;
    FCabecalhoSeguido = h;
    // Hiding a section resizes it to nothing: the current cell leaves it at once.
    connect(h, &QHeaderView::sectionResized, this, [this, h](int secao, int, int nova) {
        // The comparison with horizontalHeader() ignores late signals of a header that has been
        // replaced. SeguirLinhaAtual then finds a shown column in the same row.
        if (nova == 0 && h == horizontalHeader() && currentIndex().isValid() && currentIndex().column() == secao)
            SeguirLinhaAtual(currentIndex().row());
    });
}

} // namespace kalvo
