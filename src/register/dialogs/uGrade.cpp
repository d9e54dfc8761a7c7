/*
 * Shows the variations of one product in a grid and returns the code of the chosen one, or 0 when
 * none was chosen. EscolherGradeDoProduto constructs the dialog, which builds the strip, footer,
 * list and an unopened query; AbrirProduto then opens the query, and showEvent runs ArrumarGrade
 * to size everything from the rows. While the cursor moves, MostrarPrevia writes the row's price
 * and total into the sale screen. Escolher and Abandonar end the dialog and leave the answer in
 * idGrade. The query is shared by the grid, the preview and the cell painter, so it has to stay
 * alive as long as the grid is bound to it.
 */
#include "register/dialogs/uGrade.h"

#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "sale/uArranjoDaGrade.h"
#include "sale/uTelaDeVenda.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFonteTema.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Kalvo");
const QColor kAzul = CorHex(0x2C5AA0);
const QColor kFundo = CorHex(0xF4F6F9);
const QColor kCinza = CorHex(0x6C757D);

// The left join keeps variations whose product row is missing. Both tables have a DESCRICAO, hence
// the alias for the product's. The code comes last in the order so that rows of equal size and
// colour keep a fixed sequence.
const char* const kSql =
    "select g.DESCRICAO, g.TAMANHO, g.COR, g.QTD, g.PRECO, g.CODIGO, g.FK_PRODUTO, p.DESCRICAO as PRODUTO_NOME "
    "from PRODUTO_GRADE g left join PRODUTO p on p.CODIGO = g.FK_PRODUTO "
    "where g.FK_PRODUTO = :PRODUTO order by g.TAMANHO, g.COR, g.CODIGO";

// The list's columns: field, title, width.
const struct {
    // Must match a column name in kSql, since it is used to look up both the dataset field and the
    // grid column.
    const char* campo;
    const char* titulo;
    // A starting width: ArrumarGrade uses measured widths instead for TAMANHO and QTD, and may
    // then spread the weighted columns.
    int largura;
} kColunas[] = {{"DESCRICAO", "Variação", 200}, {"TAMANHO", "Tamanho", 120}, {"COR", "Cor", 170},
                {"QTD", "Estoque", 130},        {"PRECO", "Preço", 150}};

QLabel* Rotulo(QWidget* pai, const char* nome, int pixels, bool negrito, const QColor& cor)
{
    auto* r = new QLabel(pai);
    r->setObjectName(QString::fromLatin1(nome));
    r->setFont(FonteDoTema(pixels, negrito));
    // Product names come from the database; as plain text, characters that look like markup are
    // shown as they are.
    r->setTextFormat(Qt::PlainText);
    r->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    // Leaves 8 pixels over the font size, so a 17 pixel title gets a height of 25.
    r->setFixedHeight(pixels + 8);
    return r;
}

// A label cut with an end ellipsis at its width.
void Cortar(QLabel* r, const QString& texto)
{
    // The tooltip keeps the full text, because the visible one may lose its end. The cut fits only
    // the present width, so it has to be redone after a resize.
    r->setToolTip(texto);
    r->setText(QFontMetrics(r->font()).elidedText(texto, Qt::ElideRight, r->width()));
}

} // namespace

// Holds the query and the texts that outlive a single layout pass.
struct TFrmGrade::Impl {
    // Owned here while the grid only refers to it, so the grid must be detached before this goes
    // away.
    std::unique_ptr<db::ConsultaDados> qry;
    // Not owned, and may be null; the preview is then skipped.
    ITelaDeVenda* tela = nullptr;
    QWidget* fundo = nullptr;
    // The uncut texts. The labels hold shortened copies, from which a wider strip could not
    // recover the rest.
    QString titulo, sub;
};

TFrmGrade::TFrmGrade(QWidget* pai, ITelaDeVenda* tela)
    : QDialog(pai, Qt::Dialog | Qt::FramelessWindowHint), d(std::make_unique<Impl>())
{
    d->tela = tela;
    d->fundo = EscurecerFundo();
    // Zero from the start, so a close that passes through neither Escolher nor Abandonar still
    // reports no choice.
    idGrade = 0;
    setObjectName(QStringLiteral("FrmGrade"));
    setWindowTitle(QStringLiteral("Grade do produto"));
    setModal(true);
    setFont(FonteDoTema(12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFundo);
    setPalette(pal);
    resize(780, 480);

    MontarFaixa();
    MontarRodape();
    MontarLista();
    // Comes after MontarLista because it binds the query to DBGrid1 and connects to the grid's
    // model. No rows are read yet.
    AbrirConsulta();
    AplicarTema(this);
}

// The title strip with its close button.
void TFrmGrade::MontarFaixa()
{
    FFaixa = new TPainelBS(this);
    FFaixa->setObjectName(QStringLiteral("pnlFaixaGrade"));
    DefinirAlinhamento(FFaixa, alTop);
    FFaixa->resize(780, 56);
    FFaixa->SetCorFundo(kAzul);
    FFaixa->SetCorBorda(AjustarLuz(kAzul, 25));
    FFaixa->SetLinhaBase(true);
    auto* glifo = Rotulo(FFaixa, "rotGlifoGrade", 24, false, Qt::white);
    glifo->setGeometry(16, 13, 32, 32);
    glifo->setAlignment(Qt::AlignCenter);
    // Without the glyph font the label stays empty, as the character would have no proper shape in
    // the normal font.
    if (TemFonteGlifos()) {
        glifo->setFont(FonteDeGlifos(24));
        glifo->setText(QString(QChar(0xE8A9)));
    }
    FTitulo = Rotulo(FFaixa, "rotTituloGrade", 17, true, Qt::white);
    FTitulo->setGeometry(54, 6, 420, FTitulo->height());
    FSub = Rotulo(FFaixa, "rotSubtituloGrade", 12, false, AjustarLuz(kAzul, -72));
    FSub->setGeometry(54, 30, 560, FSub->height());
    for (QLabel* r : {FTitulo, FSub})
        r->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FBtFechar = new TBotaoIcone(FFaixa);
    FBtFechar->setObjectName(QStringLiteral("btnFecharGrade"));
    // A provisional place; ArrumarFaixa moves the button whenever the strip changes its width.
    FBtFechar->setGeometry(FFaixa->width() - 46, 12, 32, 32);
    FBtFechar->SetGlifo(QString(QChar(0xE711)));
    FBtFechar->SetGlifoAlt(QStringLiteral("X"));
    FBtFechar->SetCorFundo(kAzul);
    FBtFechar->SetHint(QStringLiteral("Sair sem escolher variação (ESC)"));
    FBtFechar->SetTabStop(false);
    connect(FBtFechar, &TControleBS::OnClick, this, &TFrmGrade::Abandonar);
    // The filter watches for the strip's resize events, which call for a new cut of both titles.
    FFaixa->installEventFilter(this);
}

void TFrmGrade::MontarRodape()
{
    FRodape = CriarRodapeKalvo(this);
    FRodape->setObjectName(QStringLiteral("pnlRodapeGrade"));
    auto* dica = Rotulo(FRodape, "rotDicaGrade", 12, false, kCinza);
    dica->setText(QString::fromUtf8("Setas para navegar  ·  duplo clique também seleciona"));
    dica->adjustSize();
    dica->move(12, (FRodape->height() - dica->height()) / 2);
    FBtEscolher = CriarBotaoKalvo(FRodape, QStringLiteral("Enter"), QStringLiteral("Selecionar"),
                                  QString::fromUtf8("Lança a variação da linha em destaque"), fnGravar, 100,
                                  [this] { Escolher(); });
    FBtEscolher->setObjectName(QStringLiteral("btnEscolherGrade"));
    FBtCancelar = CriarBotaoKalvo(FRodape, QStringLiteral("ESC"), QStringLiteral("Cancelar"),
                                  QString::fromUtf8("Sai sem escolher variação"), fnSair, 101, [this] { Abandonar(); });
    FBtCancelar->setObjectName(QStringLiteral("btnCancelarGrade"));
    FBtCancelar->SetTom(tmCheio);
    for (TBotaoKalvo* b : {FBtEscolher, FBtCancelar}) {
        b->SetDestaque(true);
        // Keeps both buttons out of the Tab order, so the keyboard stays with the list.
        b->SetTabStop(false);
    }
}

// The card of the variations, and its text when there are none.
void TFrmGrade::MontarLista()
{
    FCartao = new TPainelBS(this);
    FCartao->setObjectName(QStringLiteral("pnlCartaoGrade"));
    DefinirAlinhamento(FCartao, alClient);
    DefinirMargens(FCartao, QMargins(14, 14, 14, 14));
    FCartao->ComoCartao(kFundo);
    DBGrid1 = new TGradeBS(FCartao);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DefinirAlinhamento(DBGrid1, alClient);
    DefinirMargens(DBGrid1, QMargins(10, 10, 10, 10));
    DBGrid1->setFrameShape(QFrame::NoFrame);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetEdicao(false);
    DBGrid1->SetBotaoIncluir(false);
    AplicarVisualGrade(DBGrid1);
    DBGrid1->setFont(FonteDoTema(16));
    DBGrid1->horizontalHeader()->setFont(FonteDoTema(14));
    DBGrid1->SetAlturaLinha(kAlturaLinhaDaGrade);
    // Enter has to be caught before the grid handles it; see eventFilter.
    DBGrid1->installEventFilter(this);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Escolher(); });
    connect(DBGrid1, &TGradeBS::OnDesenharCelula, this,
            [this](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State e) { PintarCelula(p, r, i, e); });
    FVazio = Rotulo(FCartao, "rotGradeVazia", 14, false, kCinza);
    // Rotulo fixed the height at 22 pixels (14 + 8). Lifting both limits lets this text fill the
    // card and wrap over several lines.
    FVazio->setMinimumHeight(0);
    FVazio->setMaximumHeight(QWIDGETSIZE_MAX);
    DefinirAlinhamento(FVazio, alClient);
    FVazio->setAlignment(Qt::AlignCenter);
    FVazio->setWordWrap(true);
    // Shares the card's area with the grid; ArrumarGrade makes one of the two visible, depending
    // on the number of rows.
    FVazio->hide();
}

// Creates the query and binds it without opening it, since the product is still unknown.
void TFrmGrade::AbrirConsulta()
{
    d->qry = std::make_unique<db::ConsultaDados>(Dados->Transacao(), QString::fromLatin1(kSql));
    d->qry->definirNome(QStringLiteral("qryGrade"));
    d->qry->definirSomenteLeitura(true);
    DBGrid1->DefinirConjunto(d->qry.get());
    connect(DBGrid1->ModeloDosDados(), &db::ModeloDados::linhaAtualMudou, this, [this] { MostrarPrevia(); });
}

TFrmGrade::~TFrmGrade()
{
    // Members are destroyed before QWidget deletes its children, so the query would be gone while
    // the grid still pointed to it. Detaching first prevents that.
    DBGrid1->DefinirConjunto(nullptr);
    ClarearFundo(d->fundo);
}

db::ConsultaDados& TFrmGrade::qryGrade()
{
    return *d->qry;
}

void TFrmGrade::AbrirProduto(int produto)
{
    // The parameter is set while the query is closed, so the method can be called again for
    // another product.
    d->qry->fechar();
    d->qry->param(QStringLiteral("PRODUTO"), produto);
    d->qry->abrir();
    // The display callbacks are attached after opening, on the fields of the opened query. They
    // tell null from zero: a null shows as blank, a zero as a number.
    d->qry->campo(QStringLiteral("QTD")).aoObterTexto = [](const db::Campo& c) {
        return c.nulo() ? QString() : FormatFloatBR(QStringLiteral(",0.00"), c.comoReal());
    };
    d->qry->campo(QStringLiteral("PRECO")).aoObterTexto = [](const db::Campo& c) {
        return c.nulo() ? QString() : FormatarNumero(c.comoMoeda(), 2);
    };
}

void TFrmGrade::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ClarearFundo(d->fundo);
    // The layout waits until the dialog is being shown and relies on AbrirProduto having run
    // before, because sizes, titles and visible columns all depend on the rows.
    ArrumarGrade();
}

// Works in a fixed order: collect the rows, let ArranjarGrade decide texts and columns, size and
// place the window, align the children, and set column widths last, when the grid has its final
// size.
void TFrmGrade::ArrumarGrade()
{
    db::ConsultaDados& q = *d->qry;
    std::vector<TVariacaoDaGrade> linhas;
    if (q.ativo()) {
        // The scan below moves the query's cursor over every row; the controls stay off so that
        // the grid does not follow it.
        q.desligarControles();
        for (q.primeiro(); !q.eof(); q.proximo()) {
            TVariacaoDaGrade l;
            l.Codigo = q.campo(QStringLiteral("CODIGO")).comoInteiro();
            l.Produto = q.campo(QStringLiteral("FK_PRODUTO")).comoInteiro();
            l.Descricao = q.campo(QStringLiteral("DESCRICAO")).comoTexto();
            l.Tamanho = q.campo(QStringLiteral("TAMANHO")).comoTexto();
            l.Cor = q.campo(QStringLiteral("COR")).comoTexto();
            // A null stock leaves Qtd at its default instead of storing a number for it.
            if (!q.campo(QStringLiteral("QTD")).nulo())
                l.Qtd = q.campo(QStringLiteral("QTD")).comoReal();
            l.Preco = q.campo(QStringLiteral("PRECO")).comoMoeda();
            l.ProdutoNome = q.campo(QStringLiteral("PRODUTO_NOME")).comoTexto();
            linhas.push_back(l);
        }
        // Returns from the end of the data to the first row, which is then the one highlighted and
        // previewed.
        q.primeiro();
    }
    const QFontMetrics titulos(DBGrid1->horizontalHeader()->font());
    // Cells are measured in bold, so that a row drawn in bold still fits its column.
    const QFontMetrics celulas(FonteNegrito(DBGrid1->font()));
    // Passes the two text measurers in, so the arrangement can compute widths without knowing the
    // grid or its fonts.
    const TArranjoDaGrade a = ArranjarGrade(
        linhas, [&](const QString& t) { return celulas.horizontalAdvance(t); },
        [&](const QString& t) { return titulos.horizontalAdvance(t); });
    if (q.ativo()) {
        q.religarControles();
        for (const auto& c : kColunas)
            q.campo(QString::fromLatin1(c.campo)).definirTitulo(QString::fromUtf8(c.titulo));
        // Hidden in the view, not in the dataset: the key and the product stay readable.
        for (int i = 0; i < DBGrid1->model()->columnCount(); ++i)
            DBGrid1->setColumnHidden(i, !a.Colunas.contains(DBGrid1->ModeloDosDados()->campoDaColuna(i)->nome()));
    }
    d->titulo = a.Titulo;
    d->sub = a.Subtitulo;
    if (a.SemIdentificacao)
        LogAviso(kArea, QString::fromUtf8("grade sem identificação da variação"),
                 QStringLiteral("produto %1 | %2 linha(s) sem DESCRICAO, TAMANHO e COR").arg(a.CodigoProduto).arg(a.n));
    FVazio->setText(QString::fromUtf8("Este produto está marcado para venda por grade, mas nenhuma variação foi "
                                      "cadastrada.\n\nCadastre em Produtos > aba Grade, ou tire a marca de grade do produto."));
    FVazio->setVisible(a.n == 0);
    DBGrid1->setVisible(a.n > 0);
    // With no variations there is nothing to select, and only the ways of leaving remain.
    FBtEscolher->setEnabled(a.n > 0);

    const int alturaTitulo = DBGrid1->horizontalHeader()->sizeHint().height();
    // Uses the monitor under the centre of the main window, or under this dialog when there is no
    // main window.
    QWidget* perto = JanelaPrincipal() ? JanelaPrincipal() : this;
    const QRect area = MonitorMaisProximo(perto->geometry().center()).areaDeTrabalho;
    // The height follows the row count and the work area. Without a valid area, the maximum grid
    // height plus 40 stands in for the monitor's height, and the window is not moved.
    resize(780, AlturaDaGrade(alturaTitulo, a.n, area.isValid() ? area.height() : kAlturaMaximaDaGrade + 40));
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    // The outer alignment gives the card its size, so the card's own children are aligned after
    // it. The strip comes later for the same reason: its titles are cut to the final width.
    AlinharControles(this);
    AlinharControles(FCartao);
    ArredondarJanela(this);
    FRodape->Arrumar();
    ArrumarFaixa();

    const auto coluna = [this](const char* campo) { return DBGrid1->ModeloDosDados()->colunaDoCampo(QString::fromLatin1(campo)); };
    for (const auto& c : kColunas) {
        const int i = coluna(c.campo);
        // A field absent from the model, as when the query is not open, has no column to size.
        if (i < 0)
            continue;
        const QString nome = QString::fromLatin1(c.campo);
        // PRECO, for example, gets its 150 from kColunas, while QTD gets LarguraEstoque.
        DBGrid1->setColumnWidth(i, nome == u"TAMANHO" ? a.LarguraTamanho : nome == u"QTD" ? a.LarguraEstoque : c.largura);
    }
    if (q.ativo())
        AlinharTitulosNumericos(DBGrid1);
    if (!a.Pesos.isEmpty()) {
        DistribuirLarguras(DBGrid1, a.Pesos);
        // The last weighted column gives a little back, so no scroll bar shows for a pixel.
        const QStringList pesos = a.Pesos.split(u';');
        for (auto it = pesos.crbegin(); it != pesos.crend(); ++it) {
            const int i = coluna(it->section(u'=', 0, 0).toLatin1().constData());
            // Pesos is a list of name=weight pairs read from the end. With "DESCRICAO=2;COR=1" COR
            // is tried first: at 170 pixels it becomes 166 and the loop stops, while at 64 or less
            // DESCRICAO is tried next.
            if (i >= 0 && DBGrid1->columnWidth(i) > 64) {
                DBGrid1->setColumnWidth(i, DBGrid1->columnWidth(i) - 4);
                break;
            }
        }
    }
    DBGrid1->SetAlturaLinha(kAlturaLinhaDaGrade);
    LogInfo(kArea, QString::fromUtf8("escolha de variação da grade aberta"),
            QStringLiteral("produto %1 | %2 variação(oes) | %3 esgotada(s) | colunas: %4")
                .arg(a.CodigoProduto).arg(a.n).arg(a.k).arg(a.Pesos));
    // An empty list is hidden and cannot take the focus, so the cancel button gets it.
    if (DBGrid1->isVisible() && DBGrid1->focusPolicy() != Qt::NoFocus)
        DBGrid1->setFocus();
    else
        FBtCancelar->setFocus();
    // Shows the first row's price at once, without waiting for the cursor to move.
    MostrarPrevia();
}

void TFrmGrade::ArrumarFaixa()
{
    FBtFechar->move(FFaixa->width() - 14 - FBtFechar->width(), 12);
    // The titles start at x 54 and stop 12 pixels before the button. In a strip 780 wide the
    // button sits at 734, which leaves 668 for the text; 60 is the least they get.
    const int largura = std::max(60, FBtFechar->x() - 66);
    FTitulo->resize(largura, FTitulo->height());
    FSub->resize(largura, FSub->height());
    // Cut after the resize, because Cortar measures against the label's current width.
    Cortar(FTitulo, d->titulo);
    Cortar(FSub, d->sub);
}

void TFrmGrade::MostrarPrevia()
{
    // Does nothing without a sale screen, an open query or a current row, which also covers
    // signals that arrive while the query is closed or empty.
    if (!d->tela || !d->qry->ativo() || d->qry->vazio() || d->qry->linhaAtual() < 0)
        return;
    // The total is worked out from the quantity standing in the sale screen and this row's price;
    // the grid's own QTD, the stock, plays no part.
    const TPreviaDaGrade p = PreviaDaGrade(d->tela->TextoDoCampo(TCampoEntrada::Quantidade),
                                           d->qry->campo(QStringLiteral("PRECO")).comoMoeda());
    d->tela->DefinirCampo(TCampoEntrada::Preco, p.Preco);
    d->tela->DefinirCampo(TCampoEntrada::Total, p.Total);
}

void TFrmGrade::PintarCelula(QPainter* p, const QRect& r, const QModelIndex& indice, QStyle::State estado)
{
    const db::Campo* campo = DBGrid1->ModeloDosDados()->campoDaColuna(indice.column());
    // Only the stock column gets a badge; for the others this handler paints nothing.
    if (!campo || campo->nome() != u"QTD" || d->qry->vazio())
        return;
    // Cells are painted row by row: this cell's row, not the current one.
    const db::Valor& v = d->qry->valorEm(indice.row(), campo->indice());
    if (v.nulo())
        return;
    const double qtd = v.comoReal();
    // Repaints the cell's background first, so the badge does not lie over anything already drawn
    // there.
    PintarFundoLinhaSemRealce(*p, DBGrid1, r, indice.column(), DBGrid1->LinhaEmNegrito(),
                              CelulaNaLinhaAtual(DBGrid1, r, estado));
    const QFont antes = p->font();
    p->setFont(FonteDoTema(13, true));
    const QString texto = TextoEstoque(qtd);
    const QColor cor = CorHex(CorEstoque(qtd));
    // The badge is the text plus 26 pixels, at most the cell less 8. In a cell 130 wide, a text of
    // 40 gives a badge of 66 that starts 32 pixels in.
    const int w = std::min(p->fontMetrics().horizontalAdvance(texto) + 26, r.width() - 8);
    const int h = std::min(24, r.height() - 2);
    const QRect selo(r.x() + (r.width() - w) / 2, r.y() + (r.height() - h) / 2, w, h);
    PintarSelo(*p, selo, texto, CorDoTextoSobre(cor), cor, cor);
    // The painter is handed in by the grid, so its font is put back for whatever is drawn next.
    p->setFont(antes);
}

void TFrmGrade::Escolher()
{
    db::ConsultaDados& q = *d->qry;
    // Enter, a double click and the button all end here; with no rows the dialog simply stays
    // open.
    if (!q.ativo() || q.vazio())
        return;
    // Taken from the current row before accept(), since the caller reads idGrade as soon as exec()
    // returns.
    idGrade = int(q.campo(QStringLiteral("CODIGO")).comoInteiro());
    LogInfo(kArea, QString::fromUtf8("variação da grade escolhida"),
            QStringLiteral("grade %1 | produto %2 | %3 %4 %5 | preço %6")
                .arg(idGrade)
                .arg(q.campo(QStringLiteral("FK_PRODUTO")).comoTexto(),
                     q.campo(QStringLiteral("DESCRICAO")).comoTexto().trimmed(),
                     q.campo(QStringLiteral("TAMANHO")).comoTexto(), q.campo(QStringLiteral("COR")).comoTexto(),
                     q.campo(QStringLiteral("PRECO")).comoTexto()));
    accept();
}

void TFrmGrade::Abandonar()
{
    // Clears the answer so that the caller sees no choice, whatever row was highlighted.
    idGrade = 0;
    LogAviso(kArea, QString::fromUtf8("escolha de variação abandonada"),
             QString::fromUtf8("o operador saiu sem escolher a variação da grade"));
    reject();
}

void TFrmGrade::keyPressEvent(QKeyEvent* e)
{
    // QDialog would reject on Escape by itself, and the abandoned choice would not reach the log.
    if (e->key() == Qt::Key_Escape) {
        Abandonar();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFrmGrade::eventFilter(QObject* alvo, QEvent* e)
{
    if (alvo == DBGrid1 && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            Escolher();
            // Consumed, so neither the grid nor the dialog acts on the same Enter again.
            return true;
        }
    }
    // The event is not consumed: the strip still gets it after its titles and button have been
    // placed.
    if (alvo == FFaixa && e->type() == QEvent::Resize)
        ArrumarFaixa();
    return QDialog::eventFilter(alvo, e);
}

int EscolherGradeDoProduto(int produto, ITelaDeVenda* tela)
{
    TFrmGrade f(JanelaPrincipal(), tela);
    // Must come before exec(), because showing the dialog lays it out from the rows opened here.
    f.AbrirProduto(produto);
    f.exec();
    return f.idGrade;
}

} // namespace kalvo
