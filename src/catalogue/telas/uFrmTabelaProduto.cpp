/*
 * Runs the search list and the record form of a small product table, with the table's description
 * in FMembro choosing the dataset, titles, optional fields and buttons. The dataset belongs to the
 * data module, and the grid, the record page and the report all work on it, so its current row is
 * the selection. Pesquisar builds the query from the chosen column and the typed text and reopens
 * the dataset. Novo and Alterar put a row in edit and switch to the second page; Gravar or
 * Cancelar ends the edit and returns to the list. Key presses from the widgets and from the dialog
 * meet in FormKeyDown.
 */
#include "catalogue/telas/uFrmTabelaProduto.h"

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/ServicosRelatorio.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/uDialogo.h"
#include "shell/uMolduraDeFormulario.h"
#include "shell/uPreviaRelatorio.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");

// Finds the dataset by its name in the module's list and returns a reference to it, so the data
// module must outlive the dialog. A missing module or an unknown name throws while the dialog is
// being constructed, and no half-built window remains.
db::ConsultaDados& ConjuntoDoMembro(const TMembroTabela& m)
{
    if (!kalvo::Dados)
        throw Exception(QStringLiteral("O módulo de dados não está aberto."));
    for (const TLinhaConjunto& l : LinhasDosConjuntos())
        if (QLatin1String(l.nome) == QLatin1String(m.conjunto))
            return l.membro(kalvo::Dados->Conjuntos());
    throw Exception(QStringLiteral("Conjunto %1 não encontrado.").arg(QLatin1String(m.conjunto)));
}

// A closed dataset, an empty one and a missing field all count as no. The text is trimmed and
// upper-cased first, so " s " counts as yes.
bool Sim(const db::ConsultaDados& q, const char* campo)
{
    const db::Campo* c = q.ativo() && !q.vazio() ? q.acharCampo(QLatin1String(campo)) : nullptr;
    return c && c->comoTexto().trimmed().toUpper() == u"S";
}

} // namespace

// Each box starts as the shell's dialog and can be replaced on its own. The form calls them
// without testing, so none may be left empty.
TCaixasTabela::TCaixasTabela()
    : aviso([](const QString& t, const QString& x) { MostrarAviso(t, x); }),
      info([](const QString& t, const QString& x) { MostrarInfo(t, x); }),
      confirmar([](const QString& t, const QString& x) { return Confirmar(t, x); }),
      previa([](const TRelatorioPreparado& r, const QString& t) { TfrmPreviaRelatorio::Exibir(r, t); })
{
}

// The grid's look: the marked column's title, alternating rows and the current row's colours.
class TfrmTabelaProduto::Cores : public QIdentityProxyModel {
public:
    // Keeps a reference to the table's description, not a copy; it must live as long as this
    // proxy.
    Cores(const TMembroTabela& m, db::ModeloDados* fonte, QObject* pai) : QIdentityProxyModel(pai), m_(m), fonte_(fonte)
    {
        setSourceModel(fonte);
    }
    QString titulos[2];
    // Index of the title in bold, 0 for the code and 1 for the description; -1 marks neither.
    int marcada = -1;
    // Looked up by field name, so the position follows whatever column order the query returns.
    int colunaDe(int idx) const { return fonte_->colunaDoCampo(idx == 0 ? QStringLiteral("CODIGO") : QStringLiteral("DESCRICAO")); }

    QVariant headerData(int secao, Qt::Orientation o, int papel) const override
    {
        if (o == Qt::Horizontal)
            for (int i = 0; i < 2; ++i)
                if (secao == colunaDe(i)) {
                    // An empty title falls through to the source model's own header.
                    if (papel == Qt::DisplayRole && !titulos[i].isEmpty())
                        return titulos[i];
                    if (papel == Qt::FontRole && marcada == i) {
                        QFont f = QApplication::font();
                        f.setBold(true);
                        return f;
                    }
                }
        return QIdentityProxyModel::headerData(secao, o, papel);
    }
    QVariant data(const QModelIndex& i, int papel) const override
    {
        // The current row comes from the dataset's cursor through the model, not from the view's
        // selection, which is switched off. The colours therefore follow the cursor also when the
        // search field moves it.
        const bool atual = QIdentityProxyModel::data(i, db::ModeloDados::PapelLinhaAtual).toBool();
        switch (papel) {
        // Rows are passed to FundoDaLinha counted from 1, while the model counts from 0.
        case Qt::BackgroundRole: return atual ? m_.selecaoFundo : FundoDaLinha(i.row() + 1);
        case Qt::ForegroundRole: return atual ? m_.selecaoTexto : QColor(Qt::black);
        case Qt::FontRole:
            if (atual && m_.selecaoNegrito) {
                QFont f = QApplication::font();
                f.setBold(true);
                return f;
            }
            // An empty value lets the view use its own font.
            return {};
        default: return QIdentityProxyModel::data(i, papel);
        }
    }

private:
    const TMembroTabela& m_;
    db::ModeloDados* fonte_;
};

// FMembro must be declared before FDados in the class, because the dataset lookup reads it during
// initialisation. The order below matters too: the pages and the footer must exist before
// LigarSinais connects them and MostrarPagina shows or hides their buttons.
TfrmTabelaProduto::TfrmTabelaProduto(TTabelaProduto tabela, QWidget* dono)
    : QDialog(dono), FMembro(MembroDaTabela(tabela)), FDados(ConjuntoDoMembro(FMembro))
{
    setObjectName(QLatin1String(FMembro.classe));
    const TMolduraDeFormulario m = MontarMolduraDeFormulario(this, QString::fromUtf8(FMembro.titulo),
                                                             QString::fromUtf8(FMembro.subtitulo), 640, 520, true);
    setWindowTitle(QString::fromUtf8(FMembro.titulo));
    FRodape = m.Rodape;

    pgcPrincipal = new QStackedWidget(m.Corpo);
    // Between the header and the footer of the chrome, which lie over the body.
    pgcPrincipal->setGeometry(16, 80, 608, m.Corpo->height() - 80 - 76);
    auto* lista = new QWidget;
    auto* cadastro = new QWidget;
    pgcPrincipal->addWidget(lista);
    pgcPrincipal->addWidget(cadastro);

    MontarLista(lista);
    MontarCadastro(cadastro);
    MontarRodape();
    LigarSinais();

    // FormCreate
    FOrdem.vOrdem = kOrdemInicial;
    // Habilitacoes goes first, since AplicarPermissoes reads the module's permissions dataset. A
    // table without a menu skips both and keeps the flags' initial values.
    if (FMembro.menu) {
        kalvo::Dados->aMenu = QLatin1String(FMembro.menu);
        kalvo::Dados->Habilitacoes(kalvo::Dados->aMenu, objectName());
        AplicarPermissoes();
    }
    MostrarPagina(false);
}

// The list page: the search and the grid.
void TfrmTabelaProduto::MontarLista(QWidget* lista)
{
    lblLoc = RotuloDeFormulario(lista, QStringLiteral("Localizar (F6)"), 0, 0, 600, 11, 20);
    edtLoc = EditDeFormulario(lista, QStringLiteral("edtLoc"), 0, 22, 600, 12, 30);
    edtLoc->setMaxLength(35);
    // The grid starts at 62, or at 84 when the note is shown; its height shrinks by the same 22,
    // so the bottom edge does not move.
    int topo = 62;
    if (FMembro.nota) {
        lblNota = new QLabel(QStringLiteral("Você pode mudar a pesquisa clicando no título do campo a ser pesquisado."), lista);
        lblNota->setGeometry(0, topo, 600, 18);
        topo += 22;
    }
    DBGrid1 = new QTableView(lista);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, topo, 600, pgcPrincipal->height() - topo);
    // The highlighted row is painted by Cores from the dataset's cursor; a selection of the view
    // would be a second, separate one.
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    FModelo = new db::ModeloDados(&FDados, this);
    FCores = new Cores(FMembro, FModelo, this);
    // The view reads the proxy, the proxy the model and the model the dataset. The proxy keeps
    // rows and columns in place, so a row number in the grid is also the dataset's.
    DBGrid1->setModel(FCores);
}

// The record page: the code, the name and, where the table has it, "Ativo".
void TfrmTabelaProduto::MontarCadastro(QWidget* cadastro)
{
    RotuloDeFormulario(cadastro, QString::fromUtf8(FMembro.tituloCodigo), 0, 0, 140, 11, 20);
    edtCodigo = EditDeFormulario(cadastro, QStringLiteral("edtCodigo"), 0, 22, 140, 12, 30);
    // In a numbered table the code comes from the module's Numerador and cannot be typed. In the
    // others the user types it, up to three characters.
    edtCodigo->setReadOnly(FMembro.numerado);
    if (!FMembro.numerado)
        edtCodigo->setMaxLength(3);
    RotuloDeFormulario(cadastro, QStringLiteral("Nome"), 0, 66, 600, 11, 20);
    edtNome = EditDeFormulario(cadastro, QStringLiteral("edtNome"), 0, 88, 600, 12, 30);
    edtNome->setMaxLength(60);
    // Tables without this field have no checkbox, which is why the other methods test chkAtivo
    // before using it.
    if (FMembro.temAtivo) {
        chkAtivo = new QCheckBox(QStringLiteral("Ativo"), cadastro);
        chkAtivo->setObjectName(QStringLiteral("chkAtivo"));
        chkAtivo->setGeometry(170, 26, 120, 24);
    }
}

// Creates the buttons of both pages in one footer; MostrarPagina then shows one set at a time, so
// the two ESC buttons do not appear together.
void TfrmTabelaProduto::MontarRodape()
{
    bbNovo = CriarBotaoFuncao(FRodape, QStringLiteral("F2 · Novo"), QStringLiteral("Cadastra um novo"), fnNovo,
                              [this] { bbNovoClick(); });
    bbAlterar = CriarBotaoFuncao(FRodape, QStringLiteral("F3 · Alterar"), QStringLiteral("Altera o selecionado"),
                                 fnEditar, [this] { bbAlterarClick(); });
    btnImp = CriarBotaoFuncao(FRodape, QStringLiteral("F4 · Imprimir"), QStringLiteral("Imprime a lista"), fnImprimir,
                              [this] { btnImpClick(); });
    if (FMembro.botaoSair)
        bbSair = CriarBotaoFuncao(FRodape, QStringLiteral("ESC · Sair"), QStringLiteral("Fecha a janela"), fnSair,
                                  [this] { close(); });
    btnGravar = CriarBotaoFuncao(FRodape, QStringLiteral("F5 · Gravar"), QStringLiteral("Grava o cadastro"), fnGravar,
                                 [this] { btnGravarClick(); });
    btnCancelar = CriarBotaoFuncao(FRodape, QStringLiteral("ESC · Cancelar"), QStringLiteral("Desfaz o cadastro"),
                                   fnCancelar, [this] { btnCancelarClick(); });

    // The footer orders by group: the keys' order, whichever buttons the rights leave.
    int grupo = 1;
    // Novo, Alterar and Imprimir get groups 1, 2 and 3. Gravar and Cancelar can use 1 and 2 again,
    // as they are visible on the other page.
    for (TBotaoBS* b : {bbNovo, bbAlterar, btnImp})
        b->SetGrupo(grupo++);
    btnGravar->SetGrupo(1);
    btnCancelar->SetGrupo(2);
}

// Connects the search field, the grid and the dataset's cursor, and installs the event filter on
// the input widgets, so the form's keys work whichever of them has the focus.
void TfrmTabelaProduto::LigarSinais()
{
    connect(edtLoc, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString maiusculas = t.toUpper();
        // Setting the upper-case text fires this signal again, and that inner call does the
        // search. Typing "ab" sets "AB", searches once inside setText, and the outer call returns
        // without a second query.
        if (maiusculas != t) {
            const int pos = edtLoc->cursorPosition();
            edtLoc->setText(maiusculas);
            edtLoc->setCursorPosition(pos);
            return;
        }
        Pesquisar();
    });
    // A click on a column other than the code or the description matches neither index and does
    // nothing.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        for (int i = 0; i < 2; ++i)
            if (secao == FCores->colunaDe(i))
                DBGrid1TitleClick(i);
    });
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { FDados.irPara(i.row()); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // Moves the cursor before opening the record, since bbAlterarClick edits the dataset's
        // current row.
        FDados.irPara(i.row());
        bbAlterarClick();
    });
    // The cursor can move without the view knowing, by the arrow keys in the search field for
    // example; scrolling keeps the row in sight. A negative row means there is none.
    connect(FModelo, &db::ModeloDados::linhaAtualMudou, this, [this](int linha) {
        if (linha >= 0)
            DBGrid1->scrollTo(FCores->index(linha, 0));
    });
    edtLoc->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    edtCodigo->installEventFilter(this);
    edtNome->installEventFilter(this);
    if (chkAtivo)
        chkAtivo->installEventFilter(this);
}

TfrmTabelaProduto::~TfrmTabelaProduto()
{
    // changeEvent stores this window in the module, so the pointer is cleared here when it is
    // still this one.
    if (kalvo::Dados && kalvo::Dados->vForm == this)
        kalvo::Dados->vForm = nullptr;
}

// The record page was added second, so its index is 1.
bool TfrmTabelaProduto::NoCadastro() const { return pgcPrincipal->currentIndex() == 1; }

// Without a permissions row both flags become false, which hides the two buttons and makes their
// click methods return at once.
void TfrmTabelaProduto::AplicarPermissoes()
{
    const db::ConsultaDados& p = kalvo::Dados->qryPermissoesBotao();
    FPodeIncluir = Sim(p, "INCLUIR");
    FPodeAlterar = Sim(p, "EDITAR");
}

// Combines the page with the user's rights to decide which buttons show. It must run after
// AplicarPermissoes, as the flags have no effect on the buttons until then.
void TfrmTabelaProduto::MostrarPagina(bool cad)
{
    pgcPrincipal->setCurrentIndex(cad ? 1 : 0);
    bbNovo->setVisible(!cad && FPodeIncluir);
    bbAlterar->setVisible(!cad && FPodeAlterar);
    btnImp->setVisible(!cad);
    if (bbSair)
        bbSair->setVisible(!cad);
    btnGravar->setVisible(cad);
    btnCancelar->setVisible(cad);
    // Comes last, so the footer is arranged with the final visibility of its buttons.
    FRodape->Arrumar();
}

void TfrmTabelaProduto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A show that comes from the window system must not throw the user off the record page or
    // repeat the search.
    if (e->spontaneous())
        return;
    // FormShow
    FOrdem.idx = 0;
    MostrarPagina(false);
    // Some tables open with no title marked; the others start as if the code's title had been
    // clicked, which also clears the search text and runs the search.
    if (FMembro.listaSemClique)
        Pesquisar();
    else
        DBGrid1TitleClick(0);
}

void TfrmTabelaProduto::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // The event arrives on losing activation too, so isActiveWindow is needed to register the
    // window only when it gains it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && kalvo::Dados)
        kalvo::Dados->vForm = this;
}

// Runs the search for the current text and column. Without a company row, porParte stays false.
void TfrmTabelaProduto::Pesquisar()
{
    bool porParte = false;
    if (kalvo::Dados) {
        const db::ConsultaDados& emp = kalvo::Dados->qryEmpresa();
        porParte = Sim(emp, "PESQUISA_POR_PARTE");
    }
    const TPesquisaTabela p = MontarPesquisa(FMembro, FOrdem, edtLoc->text(), porParte);
    // The dataset is closed before the SQL is exchanged, and the parameters go in after it,
    // because they belong to the new query.
    FDados.fechar();
    FDados.definirSql(p.sql);
    for (const auto& [nome, valor] : p.parametros)
        FDados.param(nome, valor);
    FDados.abrir();
    // Done again after each opening, since the columns follow the query. Hidden fields remain in
    // the dataset, so ATIVO can still be read and written on the record page.
    for (int c = 0; c < FModelo->columnCount(); ++c) {
        const db::Campo* campo = FModelo->campoDaColuna(c);
        DBGrid1->setColumnHidden(c, !campo || (campo->nome() != u"CODIGO" && campo->nome() != u"DESCRICAO"));
    }
    AtualizarTitulos();
}

// Until a title is clicked the proxy's titles stay empty and the model's own are used. Afterwards
// the searched column is marked: index 1 gives ">>Descrição" in bold.
void TfrmTabelaProduto::AtualizarTitulos()
{
    if (!FTituloClicado) {
        FCores->titulos[0] = FCores->titulos[1] = QString();
        FCores->marcada = -1;
    } else {
        FCores->titulos[0] = QString::fromUtf8(FMembro.tituloCodigo);
        FCores->titulos[1] = QStringLiteral("Descrição");
        FCores->titulos[FOrdem.idx] = QStringLiteral(">>") + FCores->titulos[FOrdem.idx];
        FCores->marcada = FOrdem.idx;
    }
    // The titles are plain fields of the proxy, so the view learns of the change only through this
    // signal. The max keeps the last section from being -1 when there are no columns.
    emit FCores->headerDataChanged(Qt::Horizontal, 0, std::max(0, FCores->columnCount() - 1));
}

// Makes the clicked column the searched one and starts over with an empty search.
void TfrmTabelaProduto::DBGrid1TitleClick(int coluna)
{
    FOrdem = ClicarTitulo(FOrdem, coluna);
    FTituloClicado = true;
    const QString titulo = coluna == 0 ? QString::fromUtf8(FMembro.tituloCodigo) : QStringLiteral("Descrição");
    lblLoc->setText(QStringLiteral("F6 | Localizar <<") + titulo + QStringLiteral(">>"));
    {
        // Clearing the field would run a search through textChanged; blocking the signal leaves
        // just the one at the end.
        const QSignalBlocker b(edtLoc);
        edtLoc->clear();
    }
    edtLoc->setFocus();
    Pesquisar();
}

void TfrmTabelaProduto::bbNovoClick()
{
    // The test is repeated here because F2 calls this method directly, even when the button is
    // hidden.
    if (NoCadastro() || !FPodeIncluir)
        return;
    // From here the dataset holds a new row in edit, which Gravar or Cancelar must end.
    FDados.acrescentar();
    // The number is drawn when the record opens, not when it is saved, so edtCodigo can show it at
    // once.
    if (FMembro.numerado)
        FDados.campo(QStringLiteral("CODIGO"))
            .definir(QVariant(kalvo::Dados->Numerador(QLatin1String(FMembro.tabelaSql), QStringLiteral("CODIGO"))));
    if (FMembro.temAtivo)
        FDados.campo(QStringLiteral("ATIVO")).definir(QVariant(QStringLiteral("S")));
    // The code of the open company row is used; without such a row it is the module's idEmpresa.
    if (FMembro.temEmpresa) {
        const db::ConsultaDados& emp = kalvo::Dados->qryEmpresa();
        const db::Campo* c = emp.ativo() && !emp.vazio() ? emp.acharCampo(QStringLiteral("CODIGO")) : nullptr;
        FDados.campo(QStringLiteral("EMPRESA")).definir(QVariant(c ? c->comoInteiro() : qint64(kalvo::Dados->idEmpresa)));
    }
    edtCodigo->setText(FDados.campo(QStringLiteral("CODIGO")).comoTexto());
    edtNome->clear();
    if (chkAtivo)
        chkAtivo->setChecked(true);
    MostrarPagina(true);
    (FMembro.numerado ? edtNome : edtCodigo)->setFocus();
}

void TfrmTabelaProduto::bbAlterarClick()
{
    // Double click and F3 also arrive here, so the rights are checked again, along with there
    // being a current row to edit.
    if (NoCadastro() || !FPodeAlterar || FDados.vazio() || FDados.linhaAtual() < 0)
        return;
    FDados.editar();
    edtCodigo->setText(FDados.campo(QStringLiteral("CODIGO")).comoTexto());
    edtNome->setText(FDados.campo(QStringLiteral("DESCRICAO")).comoTexto());
    // Anything other than "N" opens ticked, an empty value included, and Gravar then writes it as
    // "S".
    if (chkAtivo)
        chkAtivo->setChecked(FDados.campo(QStringLiteral("ATIVO")).comoTexto() != u"N");
    MostrarPagina(true);
    // A typed code gets the focus first; otherwise it goes to the checkbox where the table asks
    // for that and has one, or else to the name.
    if (!FMembro.numerado)
        edtCodigo->setFocus();
    else if (FMembro.focoNoAtivo && chkAtivo)
        chkAtivo->setFocus();
    else
        edtNome->setFocus();
}

// Checks the fields, writes them to the row in edit, posts and commits. A failed check leaves the
// record open with the focus on the field at fault.
void TfrmTabelaProduto::btnGravarClick()
{
    if (!NoCadastro())
        return;
    // When the dataset is no longer in edit there is nothing to write, and the method just returns
    // to the list.
    if (FDados.editando()) {
        const TFalhaCadastro f = ConferirCadastro(FMembro, edtCodigo->text(), edtNome->text());
        if (!f.ok()) {
            caixas.aviso(f.titulo, f.texto);
            (f.campo == u"sigla" ? edtCodigo : edtNome)->setFocus();
            return;
        }
        // A typed code is stored trimmed and in upper case, so " ab " becomes "AB". A numbered one
        // was already set in bbNovoClick.
        if (!FMembro.numerado)
            FDados.campo(QStringLiteral("CODIGO")).definir(QVariant(edtCodigo->text().trimmed().toUpper()));
        FDados.campo(QStringLiteral("DESCRICAO")).definir(QVariant(edtNome->text().trimmed()));
        if (chkAtivo)
            FDados.campo(QStringLiteral("ATIVO")).definir(QVariant(chkAtivo->isChecked() ? QStringLiteral("S") : QStringLiteral("N")));
        // A failing post reaches the exception hook with the row still in edit.
        FDados.gravar();
        // Reached only when the post did not throw, so a failed one is not committed and the
        // record page stays open.
        kalvo::Dados->ComitarConexao();
        LogInfo(kArea, QStringLiteral("cadastro gravado"),
                QLatin1String(FMembro.tabelaSql) + u' ' + FDados.campo(QStringLiteral("CODIGO")).comoTexto());
    }
    MostrarPagina(false);
    edtLoc->setFocus();
}

// Drops the pending edit, including a row added by Novo, before going back to the list.
void TfrmTabelaProduto::btnCancelarClick()
{
    if (FDados.editando())
        FDados.cancelar();
    MostrarPagina(false);
    edtLoc->setFocus();
}

void TfrmTabelaProduto::btnImpClick()
{
    if (FDados.vazio()) {
        caixas.info(QStringLiteral("Nada encontrado"), QStringLiteral("Informações não encontradas!"));
        return;
    }
    btnImp->setEnabled(false);
    // The destructor turns the button on again at each way out: the early return below, the normal
    // end and an exception.
    const struct Religar {
        TBotaoBS* b;
        ~Religar() { b->setEnabled(true); }
    } religar{btnImp};
    TLayoutRelatorio layout;
    if (!CarregarFr3(layout, QLatin1String(FMembro.relatorio)))
        return;
    TMotorRelatorio motor;
    // The report draws on the same dataset as the grid, so it covers what the current search
    // returned.
    motor.OferecerDados(QLatin1String(FMembro.dadosRelatorio), FDados);
    const db::ConsultaDados& emp = kalvo::Dados->qryEmpresa();
    // The company's data is offered when its dataset is open; the report is prepared either way.
    if (emp.ativo())
        motor.OferecerDados(QStringLiteral("frxDBEmpresa"), emp);
    caixas.previa(motor.Preparar(layout), QString::fromUtf8(FMembro.titulo));
}

// Returns true when the key was dealt with, and both callers then stop its handling. The list and
// the record page give Esc different meanings, so the page is tested first.
bool TfrmTabelaProduto::FormKeyDown(QKeyEvent* e)
{
    const int k = e->key();
    if (k == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier))
        return true; // rows are never deleted here
    if (!NoCadastro()) {
        switch (k) {
        // The key counts as handled even when the method does nothing, for lack of rights for
        // example.
        case Qt::Key_F2: bbNovoClick(); return true;
        case Qt::Key_F3: bbAlterarClick(); return true;
        case Qt::Key_F4: btnImpClick(); return true;
        case Qt::Key_F6: edtLoc->setFocus(); return true;
        case Qt::Key_Escape: close(); return true;
        default: return false;
        }
    }
    if (k == Qt::Key_F5) {
        btnGravarClick();
        return true;
    }
    // Handled here so that QDialog does not close the window on Esc while a record is open.
    if (k == Qt::Key_Escape) {
        // Tables with this flag ask first; a no keeps the record open and still consumes the key.
        // The Cancelar button goes straight to btnCancelarClick, without the question.
        if (FMembro.perguntaAoCancelar
            && !caixas.confirmar(QStringLiteral("Confirmação"),
                                 QStringLiteral("Tem Certeza de que deseja sair do cadastro de Princípio?")))
            return true;
        btnCancelarClick();
        return true;
    }
    return false;
}

void TfrmTabelaProduto::keyPressEvent(QKeyEvent* e)
{
    if (!FormKeyDown(e))
        QDialog::keyPressEvent(e);
}

// Sees the keys before the widgets do. A key that neither this filter nor the widget consumes may
// reach keyPressEvent and be tried again, which does no harm since FormKeyDown has already
// declined it.
bool TfrmTabelaProduto::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (FormKeyDown(k))
        return true;
    if (o == edtLoc) {
        // The arrows move the dataset's cursor while the focus stays in the search field, so the
        // user can type and choose without leaving it.
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            k->key() == Qt::Key_Up ? FDados.anterior() : FDados.proximo();
            return true;
        }
        // Characters not accepted for the searched column are swallowed before they reach the
        // field. Keys without text and Ctrl combinations skip the test, so they keep working.
        if (!k->text().isEmpty() && !(k->modifiers() & Qt::ControlModifier)
            && !TeclaAceitaNaBusca(FMembro, FOrdem.idx, k->text().at(0)))
            return true;
    }
    // The view would move its own current cell and leave the dataset behind; moving the cursor
    // instead keeps the highlight and the record to edit the same.
    if (o == DBGrid1 && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
        k->key() == Qt::Key_Up ? FDados.anterior() : FDados.proximo();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace kalvo
