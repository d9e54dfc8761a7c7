/*
 * Builds the lookup dialog and connects its widgets to one TBuscaDePessoas, which holds the search
 * column, the order and the rows. Tabs, grid titles and F7 lead to EscolherColuna, which ends in
 * Pesquisar; typing and the search button go to Pesquisar directly, which reopens the rows and
 * refreshes grid and counter. The grid shows the dataset inside the search object, so the current
 * row is the dataset's, and CodigoAtual reads it there. What choosing a row and pressing Enter
 * mean is left to the derived windows.
 */
#include "people/consulta/tela/uJanelaBuscaPessoas.h"

#include "people/consulta/uBuscaDePessoas.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

namespace kalvo {

namespace {
const QColor kTituloDaBusca(13, 109, 253);
const QColor kTituloComum(33, 37, 41);

// The columns without a share of the free width keep these.
int LarguraFixa(const QString& campo)
{
    static const QHash<QString, int> larguras{{QStringLiteral("CODIGO"), 70},
                                              {QStringLiteral("CNPJ"), 150},
                                              {QStringLiteral("IE"), 110},
                                              {QStringLiteral("MUNICIPIO"), 130},
                                              {QStringLiteral("UF"), 44}};
    // 0 stands for "no fixed width": Pesquisar then skips the column and leaves it to
    // DistribuirLarguras.
    return larguras.value(campo, 0);
}
} // namespace

TCaixasBuscaPessoas::TCaixasBuscaPessoas() : aviso([](const QString& t, const QString& x) { MostrarAviso(t, x); }) {}

struct TJanelaBuscaPessoas::Impl {
    TBuscaDePessoas busca;
    Impl(const TDefinicaoBusca& d, db::Transacao& t, int e) : busca(d, t, e) {}
};

TJanelaBuscaPessoas::TJanelaBuscaPessoas(const TDefinicaoBusca& definicao, db::Transacao& transacao, int empresa,
                                         const QString& titulo, const QString& subtitulo, const QSize& area,
                                         QWidget* pai)
    : QDialog(pai), d(std::make_unique<Impl>(definicao, transacao, empresa))
{
    setWindowTitle(titulo);
    const TMolduraDeFormulario m =
        MontarMolduraDeFormulario(this, titulo, subtitulo, area.width(), area.height(), true);
    QWidget* c = m.Corpo;
    // A margin of 20 on each side. An area 980 wide gives 940: the box runs from 20 to 850, the
    // button from 860 to 960, and the grid also ends at 960.
    const int largura = area.width() - 40;

    abas = new QTabBar(c);
    abas->setObjectName(QStringLiteral("abas"));
    abas->setFocusPolicy(Qt::NoFocus);
    abas->setDrawBase(false);
    abas->setExpanding(false);
    abas->setFont(FonteDoTema(12));
    for (const TColunaDeBusca& col : definicao.colunas)
        abas->addTab(col.rotulo);
    abas->setGeometry(20, 64, largura, 30);

    edtLoc = EditDeFormulario(c, QStringLiteral("edtLoc"), 20, 100, largura - 110, 13, 34);
    btnProcurar =
        CriarBotaoFuncao(c, QStringLiteral("Procurar"), QStringLiteral("Procura de novo com o que está digitado"),
                         fnConsultar, [this] { Pesquisar(); });
    btnProcurar->setObjectName(QStringLiteral("btnProcurar"));
    // The Tab key passes over this button; only a click gives it the focus.
    btnProcurar->setFocusPolicy(Qt::ClickFocus);
    btnProcurar->setGeometry(largura - 80, 98, 100, 38);

    DBGrid1 = new TGradeBS(c);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetModelo(gmLista);
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetEdicao(false);
    DBGrid1->SetBotaoIncluir(false);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    AplicarVisualGrade(DBGrid1);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setFont(FonteDoTema(12, true));
    // With an area 600 high the grid gets 350 and ends at 496, just above the counter at 502.
    // Changing one of these offsets means changing the other.
    DBGrid1->setGeometry(20, 146, largura, area.height() - 146 - 104);
    // The grid works on the dataset owned by the search object, not on a copy, so the destructor
    // has to detach it.
    DBGrid1->DefinirConjunto(&d->busca.Consulta());

    lblContador = RotuloDeFormulario(c, QString(), 20, area.height() - 98, largura, 11, 20, false, CorTextoSecundario);
    lblContador->setObjectName(QStringLiteral("lblContador"));

    btnEscolher = CriarBotaoFuncao(m.Rodape, QStringLiteral("F5 · Escolher"),
                                   QStringLiteral("Fica com a pessoa marcada"), fnGravar, [this] { Escolher(); });
    btnEscolher->setObjectName(QStringLiteral("btnEscolher"));
    btnSair = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Sair"), QStringLiteral("Fecha sem escolher"), fnSair,
                               [this] { reject(); });
    btnSair->setObjectName(QStringLiteral("btnSair"));

    connect(abas, &QTabBar::tabBarClicked, this, [this](int i) {
        if (!FSincronizando && i >= 0 && i < Busca().Definicao().colunas.size())
            EscolherColuna(Busca().Definicao().colunas[i].campo);
    });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        if (TColunaBS* col = DBGrid1->Coluna(secao))
            EscolherColuna(col->NomeDoCampo());
    });
    // Each change of the text searches again, including changes made by code unless the box's
    // signals are blocked.
    connect(edtLoc, &QLineEdit::textChanged, this, [this] { Pesquisar(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid())
            return;
        // CodigoAtual reads the dataset's current row, not the grid's selection, so the dataset is
        // moved to the clicked row before the choice.
        d->busca.Consulta().irPara(i.row());
        Escolher();
    });
    // The box and the grid see their keys before the dialog does, so Enter and the refused
    // characters have to be caught by a filter.
    edtLoc->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    AplicarTema(this);
    m.Rodape->Arrumar();

    // Comes last because it runs the first search and touches the tabs, the box, the grid and the
    // counter. No column is set yet, so the initial one starts ascending.
    EscolherColuna(definicao.inicial);
}

TJanelaBuscaPessoas::~TJanelaBuscaPessoas()
{
    // The member d is destroyed before QWidget deletes the child widgets. Without this the grid
    // would outlive its dataset and keep a pointer to it.
    DBGrid1->DefinirConjunto(nullptr);
}

TBuscaDePessoas& TJanelaBuscaPessoas::Busca() const
{
    return d->busca;
}

// The search object decides first; an unknown column changes nothing on screen. Then the tab, the
// box and its hint follow, and the rows are read again even when only the order was toggled.
void TJanelaBuscaPessoas::EscolherColuna(const QString& campo)
{
    bool esvaziar = false;
    if (!d->busca.EscolherColuna(campo, edtLoc->text().trimmed(), esvaziar))
        return;
    FSincronizando = true;
    abas->setCurrentIndex(d->busca.IndiceDaColuna(campo));
    FSincronizando = false;
    if (esvaziar) {
        // Without the blocker, clear() would emit textChanged and run a search of its own just
        // before the one below.
        const QSignalBlocker semBusca(edtLoc);
        edtLoc->clear();
    }
    edtLoc->setPlaceholderText(QStringLiteral("Localizar por ") + d->busca.Rotulo(campo));
    Pesquisar();
    edtLoc->setFocus();
}

void TJanelaBuscaPessoas::PintarTitulos()
{
    for (int i = 0; i < DBGrid1->QuantidadeDeColunas(); ++i)
        if (TColunaBS* col = DBGrid1->Coluna(i))
            col->TitleColor = col->NomeDoCampo() == d->busca.Campo() ? kTituloDaBusca : kTituloComum;
    // The titles are painted on the header's viewport, so that is what must be repainted for the
    // new colours to show.
    DBGrid1->horizontalHeader()->viewport()->update();
}

void TJanelaBuscaPessoas::Pesquisar()
{
    d->busca.Pesquisar(edtLoc->text());
    auto& q = d->busca.Consulta();
    // After an empty text or a failed statement the dataset may be closed; then the columns are
    // left alone and only the titles and the counter are brought up to date.
    if (q.ativo()) {
        for (const TColunaDeBusca& col : d->busca.Definicao().colunas)
            q.campo(col.campo).definirTitulo(col.rotulo);
        q.religarControles();
        AlinharTitulosNumericos(DBGrid1);
        // Fixed widths are set before DistribuirLarguras, which shares the free width among the
        // weighted columns.
        for (int i = 0; i < DBGrid1->QuantidadeDeColunas(); ++i)
            if (TColunaBS* col = DBGrid1->Coluna(i); col && LarguraFixa(col->NomeDoCampo()) > 0)
                DBGrid1->setColumnWidth(i, LarguraFixa(col->NomeDoCampo()));
        DistribuirLarguras(DBGrid1, d->busca.Definicao().larguras);
    }
    PintarTitulos();
    lblContador->setText(d->busca.Contador());
}

qint64 TJanelaBuscaPessoas::CodigoAtual() const
{
    const auto& q = d->busca.Consulta();
    // The tests run in this order so that the field is read only from an open dataset with a
    // current row. Callers take a code of 0 or less as no choice.
    if (!q.ativo() || q.vazio() || q.linhaAtual() < 0)
        return 0;
    return q.campo(QString::fromLatin1(kCodigo)).comoInteiro();
}

void TJanelaBuscaPessoas::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The constructor shared out the widths before the window was on screen; they are shared out
    // again once it is shown.
    DistribuirLarguras(DBGrid1, d->busca.Definicao().larguras);
    edtLoc->setFocus();
}

void TJanelaBuscaPessoas::keyPressEvent(QKeyEvent* e)
{
    // Gets the keys that the focused widget did not use. Handled keys return without reaching
    // QDialog; Esc goes to reject(), which the derived windows override to drop their choice.
    switch (e->key()) {
    case Qt::Key_F5:
        Escolher();
        return;
    case Qt::Key_F6:
        edtLoc->setFocus();
        return;
    case Qt::Key_F7:
        EscolherColuna(d->busca.ProximaColuna());
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TJanelaBuscaPessoas::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(alvo, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (alvo == edtLoc) {
        auto& q = d->busca.Consulta();
        // Enter is consumed here, so it never reaches QDialog, where it could press a default
        // button.
        if (enter) {
            EnterNaBusca();
            return true;
        }
        if (MoverPelaSeta(q, k->key()))
            return true;
        // Only what the search column takes reaches the box (digits for the code).
        const QString t = k->text();
        // Only printable characters are tested, so Backspace and Tab pass, and so do Ctrl
        // combinations. With CODIGO as the column "7" reaches the box and "a" is swallowed; other
        // columns take both.
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & Qt::ControlModifier)
            && !d->busca.AceitaTecla(t.at(0)))
            return true;
        // The test above lets Ctrl combinations through, so the paste keys are refused separately
        // while the code is the search column.
        if (k->matches(QKeySequence::Paste) && d->busca.Campo() == QLatin1String(kCodigo))
            return true;
    } else if (alvo == DBGrid1 && enter) {
        EnterNaGrade();
        return true;
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace kalvo
