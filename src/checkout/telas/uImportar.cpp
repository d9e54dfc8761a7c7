/*
 * Lists orders, quotes or pre-sales and brings the chosen one into the current sale. DefinirPagina
 * picks the source, sets the tab and texts, and calls AtualizarLista, which opens a fresh query
 * with the number and period filter, hands it to the grid and updates the totals. Importar takes
 * the code from the selected row, runs the operation that suits the source, shows its messages and
 * closes if the result says so. The grid borrows the query held in Impl, so it must be detached
 * before that query is replaced or destroyed.
 */
#include "checkout/telas/uImportar.h"

#include "base/Excecoes.h"
#include "checkout/uImportacaoVenda.h"
#include "checkout/uListaImportacao.h"
#include "data/module/uDados.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/ModeloDados.h"
#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/theme/grid/uPintoresGrade.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uDialogo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace kalvo {

namespace {

// Columns that keep their own width; the text columns share what is left.
const struct {
    // The names are looked up in whichever list is open; AjustarColunas skips those the source
    // does not have.
    const char* campo;
    int largura;
} kLargurasFixas[] = {{"CODIGO", 96}, {"DATA_EMISSAO", 110}, {"DATA", 110}, {"TOTAL", 130}, {"SITUACAO", 150}};

// Page 1 is the quote and 4 the pre-sale; any other number falls back to the order. These are page
// numbers, not tab positions.
TFonteImportacao FonteDoIndice(int indice)
{
    return indice == 1 ? TFonteImportacao::Orcamento : indice == 4 ? TFonteImportacao::PreVenda : TFonteImportacao::Pedido;
}

// Plain text keeps characters such as "<" from being read as markup. An empty rectangle is not
// valid, so such a label is left for a layout to place.
QLabel* Rotulo(QWidget* pai, const QString& texto, const QRect& onde, bool negrito, const QColor& cor = CorTexto)
{
    auto* r = new QLabel(texto, pai);
    r->setTextFormat(Qt::PlainText);
    r->setFont(FonteDoTema(13, negrito));
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, cor);
    r->setPalette(pal);
    if (onde.isValid())
        r->setGeometry(onde);
    return r;
}

TBotaoBS* Botao(QWidget* pai, const char* nome, const QString& legenda, TFuncaoBotao funcao, TCorBS cor)
{
    auto* b = new TBotaoBS(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->SetFuncao(funcao);
    b->SetCor(cor);
    b->resize(b->width(), 46);
    b->SetLarguraAutomatica(true);
    b->SetCaption(legenda);
    return b;
}

} // namespace

// The list is null until the first AtualizarLista, so methods that may run earlier test it.
struct TfrmImportar::Impl {
    explicit Impl(TVendaKalvo& v) : venda(v) {}
    TVendaKalvo& venda;
    std::unique_ptr<db::ConsultaDados> lista;
    TRodapeBS* rodape = nullptr;
    QWidget* fundo = nullptr;
    TFonteImportacao fonte = TFonteImportacao::Pedido;
    // False while the window is being built and while DefinirPagina moves the tab; the tab handler
    // does nothing then.
    bool montado = false;
};

// Only builds the window: no query is opened and the import button has no caption until
// DefinirPagina runs. LigarSinais comes after the Montar methods because it connects the controls
// they create.
TfrmImportar::TfrmImportar(TVendaKalvo& venda, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      d(std::make_unique<Impl>(venda))
{
    setObjectName(QStringLiteral("frmImportar"));
    setWindowTitle(QStringLiteral("Importar para a venda"));
    resize(980, 620);
    setFont(FonteDoTema(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorPagina);
    setPalette(pal);

    MontarCabecalho();
    // Bottom first: the footer takes the lowest place, the list's totals go above it.
    MontarRodape();
    MontarTotais();
    MontarFiltro();
    MontarAbas();
    MontarLista();
    LigarSinais();
    AplicarTema(this);
    AlinharControles(this);
    d->rodape->Arrumar();
    d->fundo = EscurecerFundo();
    // Raised last, so tab changes reach DefinirPagina only once every control exists.
    d->montado = true;
}

void TfrmImportar::MontarCabecalho()
{
    Cabecalho = CriarCabecalho(this, QString(), QString());
    Cabecalho->setObjectName(QStringLiteral("pnCabecalho"));
    lblTitulo = Cabecalho->RotuloTitulo();
    lblSubtitulo = Cabecalho->RotuloSubtitulo();
}

void TfrmImportar::MontarRodape()
{
    d->rodape = new TRodapeBS(this);
    d->rodape->setObjectName(QStringLiteral("pnRodape"));
    // Created without a caption, since the text depends on the source and DefinirPagina writes it.
    btnImportar = Botao(d->rodape, "btnImportar", QString(), fnGravar, cbSuccess);
    btnAtualizar = Botao(d->rodape, "btnAtualizar", QStringLiteral("F5 · Atualizar"), fnAtualizar, cbPrimary);
    btnFechar = Botao(d->rodape, "btnFechar", QStringLiteral("ESC · Fechar"), fnSair, cbSecondary);
}

// The count goes on the left and the money total on the right, held apart by the stretch;
// AtualizarLista fills both.
void TfrmImportar::MontarTotais()
{
    auto* totais = new TPainelBS(this);
    totais->setObjectName(QStringLiteral("pnTotais"));
    DefinirAlinhamento(totais, alBottom);
    DefinirMargens(totais, QMargins(14, 0, 14, 4));
    totais->resize(width(), 30);
    totais->SetCorFundo(CorPagina);
    auto* linhaTotais = new QHBoxLayout(totais);
    linhaTotais->setContentsMargins(6, 0, 6, 0);
    lblContagem = Rotulo(totais, QString(), {}, false, CorTextoSecundario);
    lblContagem->setObjectName(QStringLiteral("lblContagem"));
    lblTotal = Rotulo(totais, QString(), {}, true);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linhaTotais->addWidget(lblContagem);
    linhaTotais->addStretch();
    linhaTotais->addWidget(lblTotal);
}

void TfrmImportar::MontarFiltro()
{
    auto* filtro = new TPainelBS(this);
    filtro->setObjectName(QStringLiteral("pnFiltro"));
    DefinirAlinhamento(filtro, alTop);
    DefinirMargens(filtro, QMargins(14, 12, 14, 0));
    // The docking keeps the top controls in the order of their places.
    filtro->setGeometry(0, 100, width(), 66);
    filtro->ComoCartao(CorPagina);
    edtNumero = new QLineEdit(filtro);
    edtNumero->setObjectName(QStringLiteral("edtNumero"));
    edtNumero->setFrame(false);
    edtNumero->setPlaceholderText(QStringLiteral("Número do documento"));
    edtNumero->setGeometry(18, 16, 210, 34);
    EncaixarEmCaixa(edtNumero);
    Rotulo(filtro, QStringLiteral("Período"), QRect(250, 22, 64, 22), true);
    dtDe = new TCampoData(filtro);
    dtDe->setObjectName(QStringLiteral("dtDe"));
    dtDe->setGeometry(316, 12, 160, 42);
    Rotulo(filtro, QStringLiteral("até"), QRect(486, 22, 30, 22), true);
    dtAte = new TCampoData(filtro);
    dtAte->setObjectName(QStringLiteral("dtAte"));
    dtAte->setGeometry(520, 12, 160, 42);
    // Both ends start at today, so the first list covers a single day until the operator widens
    // the period.
    for (TCampoData* c : {dtDe, dtAte}) {
        c->SetData(QDate::currentDate());
        c->SetHint(QStringLiteral("Digite a data ou F4 para o calendário"));
    }
    btnFiltrar = Botao(filtro, "btnFiltrar", QStringLiteral("Filtrar"), fnConsultar, cbPrimary);
    // Botao turns automatic width on; it is turned off here so the fixed geometry can hold.
    btnFiltrar->SetLarguraAutomatica(false);
    btnFiltrar->setGeometry(698, 10, 110, 46);
}

void TfrmImportar::MontarAbas()
{
    abas = new TAbasBS(this);
    abas->setObjectName(QStringLiteral("abasFonte"));
    DefinirAlinhamento(abas, alTop);
    DefinirMargens(abas, QMargins(14, 10, 14, 0));
    abas->setFixedHeight(40);
    abas->move(0, 200);
    abas->SetColor(CorPagina);
    // Tabs follow the order of FontesDeImportacao. The tab handler indexes that list by position
    // and DefinirPagina selects a tab by the enum's value, so the list and TFonteImportacao must
    // keep the same order.
    QStringList itens;
    for (const auto& f : FontesDeImportacao())
        itens << f.aba;
    abas->SetItens(itens);
}

// The grid only displays and selects: one whole row at a time, with no editing or inserting, since
// Importar works on a single document.
void TfrmImportar::MontarLista()
{
    auto* cartao = new TPainelBS(this);
    cartao->setObjectName(QStringLiteral("pnLista"));
    DefinirAlinhamento(cartao, alClient);
    DefinirMargens(cartao, QMargins(14, 8, 14, 8));
    cartao->ComoCartao(CorPagina);
    grade = new TGradeBS(cartao);
    grade->setObjectName(QStringLiteral("grdLista"));
    DefinirAlinhamento(grade, alClient);
    DefinirMargens(grade, QMargins(10, 10, 10, 10));
    grade->setFrameShape(QFrame::NoFrame);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->SetModelo(gmLista);
    grade->SetReadOnly(true);
    grade->SetEdicao(false);
    grade->SetBotaoIncluir(false);
    grade->SetTextoVazio(QStringLiteral("Nada na lista para este filtro"));
    AplicarVisualGrade(grade);
    grade->verticalHeader()->hide();
}

void TfrmImportar::LigarSinais()
{
    connect(btnFiltrar, &TBotaoBS::OnClick, this, [this] { AtualizarLista(); });
    connect(btnAtualizar, &TBotaoBS::OnClick, this, [this] { AtualizarLista(); });
    connect(btnImportar, &TBotaoBS::OnClick, this, [this] { Importar(); });
    connect(btnFechar, &TBotaoBS::OnClick, this, &QDialog::reject);
    connect(grade, &QAbstractItemView::doubleClicked, this, [this] { Importar(); });
    connect(grade, &TGradeBS::OnDesenharCelula, this,
            [this](QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State e) { PintarStatus(p, r, i, e); });
    // The tab gives a position, which is turned into the page number DefinirPagina expects.
    connect(abas, &TAbasBS::OnTrocar, this, [this] {
        if (d->montado)
            DefinirPagina(FontesDeImportacao()[size_t(abas->Indice())].indice);
    });
    // Enter has a different meaning in the grid and in the filter fields, so eventFilter must see
    // the key before the controls do. The date fields are watched through their inner editors,
    // where the key arrives.
    for (QObject* o : {static_cast<QObject*>(edtNumero), static_cast<QObject*>(dtDe->Edit()),
                       static_cast<QObject*>(dtAte->Edit()), static_cast<QObject*>(grade)})
        o->installEventFilter(this);
}

TfrmImportar::~TfrmImportar()
{
    // Members are destroyed before the child widgets, so without this the grid would outlive the
    // query it points to.
    grade->DefinirConjunto(nullptr);
    ClarearFundo(d->fundo);
}

int TfrmImportar::Pagina() const
{
    return DadosDaFonte(d->fonte).indice;
}

// Serves both the caller and a click on a tab. The page number becomes a source, for example 4 the
// pre-sale, and everything that depends on the source is refreshed before the list is loaded.
void TfrmImportar::DefinirPagina(int indice)
{
    d->fonte = FonteDoIndice(indice);
    const TDadosDaFonte& f = DadosDaFonte(d->fonte);
    // Moving the tab may raise OnTrocar, which would call this method again and load the list
    // twice. The flag is lowered around the move and then put back to what it was.
    const bool montado = d->montado;
    d->montado = false;
    abas->SetIndice(int(d->fonte));
    d->montado = montado;
    Cabecalho->SetTitulo(f.titulo);
    Cabecalho->SetSubtitulo(f.subtitulo);
    btnImportar->SetCaption(f.botao);
    // The new caption can change the button's width, so the controls are placed again.
    AlinharControles(this);
    d->rodape->Arrumar();
    AtualizarLista();
}

// Safe order matters here: detach the grid, replace the query, open it, attach it, and only then
// adjust columns and selection. Dados must already be set, as its transaction is used for both the
// list and the totals.
void TfrmImportar::AtualizarLista()
{
    const TDadosDaFonte& f = DadosDaFonte(d->fonte);
    const TFiltroImportacao filtro{edtNumero->text(), dtDe->Data(), dtAte->Data()};
    // The assignment below destroys the old query, which the grid must no longer be using.
    grade->DefinirConjunto(nullptr);
    d->lista = std::make_unique<db::ConsultaDados>(Dados->Transacao());
    d->lista->definirSomenteLeitura(true);
    // The qualifier is needed because the method of the same name hides the free function.
    kalvo::AtualizarLista(*d->lista, f, filtro);
    grade->DefinirConjunto(d->lista.get());
    AlinharTitulosNumericos(grade);
    // Numbers and money read from the right, so their titles stand over them.
    for (int c = 0; c < grade->QuantidadeDeColunas(); ++c) {
        TColunaBS* coluna = grade->Coluna(c);
        if (coluna && (EhCampoInteiro(coluna->Field()) || EhCampoDecimal(coluna->Field())))
            coluna->TitleAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    grade->horizontalHeader()->viewport()->update();
    AjustarColunas();
    // Selecting the first row lets the operator import it with Enter straight away.
    if (d->lista->quantidade() > 0)
        grade->selectRow(0);
    // Uses the same source and filter as the list, so the count and total describe the same
    // search.
    const TRotulosDaContagem r = AtualizarContagem(Dados->Transacao(), f, filtro);
    lblContagem->setText(r.contagem);
    lblTotal->setText(r.total);
}

// Reached by button, double click, Enter and the function keys. With no list or an empty one it
// does nothing.
void TfrmImportar::Importar()
{
    if (!d->lista || d->lista->quantidade() == 0)
        return;
    // With no current cell the first row is used.
    const int linha = grade->currentIndex().isValid() ? grade->currentIndex().row() : 0;
    // The query is moved to the grid's row before CODIGO is read, or the code would come from
    // whichever record was current.
    d->lista->irPara(linha);
    const qint64 codigo = d->lista->campo(QStringLiteral("CODIGO")).comoInteiro();
    TImportacaoVenda imp(d->venda);
    TResultadoImportacao r;
    // A failure is shown and the dialog stays open, so another document can be tried.
    try {
        r = d->fonte == TFonteImportacao::Pedido      ? imp.ReabrirVenda(codigo)
            : d->fonte == TFonteImportacao::Orcamento ? imp.CopiarOrcamento(codigo)
                                                      : imp.CopiarPreVenda(codigo);
    } catch (const std::exception& e) {
        // When mostrarMensagem is set it replaces the dialogs. It gets -1 for an exception and the
        // message's own type number for the rest.
        if (mostrarMensagem)
            mostrarMensagem(-1, QStringLiteral("Importar para a venda"), MensagemDaExcecao(e));
        else
            MostrarErro(QStringLiteral("Importar para a venda"), MensagemDaExcecao(e));
        return;
    }
    for (const auto& m : r.mensagens) {
        if (mostrarMensagem) {
            mostrarMensagem(int(m.tipo), m.titulo, m.texto);
            continue;
        }
        switch (m.tipo) {
        case TMensagemImportacao::Tipo::Aviso:
            MostrarAviso(m.titulo, m.texto);
            break;
        case TMensagemImportacao::Tipo::Info:
            MostrarInfo(m.titulo, m.texto);
            break;
        case TMensagemImportacao::Tipo::Sucesso:
            MostrarSucesso(m.titulo, m.texto);
            break;
        }
    }
    // Checked after the messages, so the operator reads them while this window is still open.
    if (r.fechar)
        accept();
}

// The status badge over the row's plain background, from the sale's situation, observations
// and NFC-e number at the painted row.
void TfrmImportar::PintarStatus(QPainter* p, const QRect& r, const QModelIndex& i, QStyle::State estado)
{
    // Only orders carry the badge. The empty-source test comes before any row is read.
    if (d->fonte != TFonteImportacao::Pedido || !d->lista || FonteVaziaDaGrade(grade))
        return;
    const db::Campo* campo = grade->ModeloDosDados()->campoDaColuna(i.column());
    if (!campo || campo->nome().compare(QLatin1String("SITUACAO"), Qt::CaseInsensitive) != 0)
        return;
    // Reads the row being painted by its number, not the selected one, so each line shows its own
    // status.
    const auto valor = [&](const char* nome) -> const db::Valor& {
        return d->lista->valorEm(i.row(), d->lista->campo(QString::fromLatin1(nome)).indice());
    };
    const TStatusDaVenda s =
        StatusDaVenda(valor("SITUACAO").comoTexto(), valor("OBSERVACOES").comoTexto(), valor("NUMERO_NFCE").comoInteiro());
    // The background is painted first and the badge over it; with no status text the cell is left
    // plain.
    PintarFundoLinhaSemRealce(*p, grade, r, i.column(), grade->LinhaEmNegrito(), CelulaNaLinhaAtual(grade, r, estado));
    if (!s.texto.isEmpty())
        PintarSeloNaCelula(*p, r, s.texto, QColor(s.cor));
}

// The text columns share the width the others leave, in the page's proportions.
void TfrmImportar::AjustarColunas()
{
    // A resize can arrive before the first list is loaded, when there are no columns to measure.
    if (!d->lista || !grade->ModeloDosDados())
        return;
    db::ModeloDados* m = grade->ModeloDosDados();
    for (const auto& c : kLargurasFixas) {
        const int i = m->colunaDoCampo(QString::fromLatin1(c.campo));
        if (i >= 0)
            grade->setColumnWidth(i, c.largura);
    }
    // Builds the weights as "FIELD=weight" pairs joined by ";". Fixed widths are set first,
    // because the shares are taken from what those columns leave.
    QStringList pesos;
    for (const auto& [campo, parte] : DadosDaFonte(d->fonte).proporcoes)
        pesos << campo + QLatin1Char('=') + QString::number(parte);
    DistribuirLarguras(grade, pesos.join(QLatin1Char(';')));
}

// The layout is done again once the window is being shown, and focus goes to the grid so that
// Enter imports right away.
void TfrmImportar::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    AlinharControles(this);
    d->rodape->Arrumar();
    AjustarColunas();
    grade->setFocus();
}

// Fixed columns keep their width; the change in size goes to the text columns.
void TfrmImportar::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    AjustarColunas();
}

// Enter in the grid imports; in the number or date fields it applies the filter. Every other key
// goes on to the base class.
bool TfrmImportar::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (alvo == grade) {
                Importar();
                return true;
            }
            // The date field takes the typed date first, then the list follows it.
            for (TCampoData* c : {dtDe, dtAte})
                if (alvo == c->Edit())
                    static_cast<QObject*>(c)->eventFilter(alvo, e);
            // Returning true consumes the key; passed on, it could reach keyPressEvent, where
            // Enter means import.
            AtualizarLista();
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

void TfrmImportar::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    const TDadosDaFonte& f = DadosDaFonte(d->fonte);
    // The source's own import key is tested before the refresh keys, so it wins if it is also one
    // of them. F2 works for every source.
    if (k == Qt::Key_F2 || (k == f.teclaImportar && k != Qt::Key_F2) || k == Qt::Key_Return || k == Qt::Key_Enter) {
        Importar();
        return;
    }
    if (k == Qt::Key_F5 || k == Qt::Key_F9) {
        AtualizarLista();
        return;
    }
    if (k == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kalvo
