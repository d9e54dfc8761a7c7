/*
 * Runs the filter window of the sales and purchase history and turns its choices into an HTML
 * report. The opener sets vtipo and CodigoInicial before showing the window; showEvent then shows
 * the lists that this kind uses and lays them out, and each activation refills the lists from the
 * database. GerarRelatorio takes one snapshot of the controls through Filtros, and that snapshot
 * drives the summary, the columns and the query alike. A single instance sits behind Instancia, so
 * most choices outlive a close and are still there at the next show.
 */
#include "people/telas/uParametros.h"

#include "data/module/uDados.h"
#include "people/uHistoricoVendas.h"
#include "people/uOpcoesReceber.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uPainelBS.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/footer/uRodapeBS.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/uRelatorioHtml.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <memory>

namespace kalvo {

namespace {

// Used both for the frame built in the constructor and for the layout in ArrumarFiltros, so the
// two widths agree.
constexpr int kLargura = 640;
constexpr int kTopoCartao = 84;

// The one owner of the window. It is returned by reference so that the create and free functions
// below can fill and empty the same pointer.
std::unique_ptr<TFrmParametros>& Instancia()
{
    static std::unique_ptr<TFrmParametros> f;
    return f;
}

// The list refilled from its rows, keeping the choice by text.
void CarregarLista(TCampoLista* lista, const std::vector<TOpcaoLista>& linhas)
{
    // The text has to be read before the refill, because the old rows are gone afterwards.
    const QString antes = lista->Texto();
    EncherLista(lista, linhas);
    // Row positions may shift between two fills, so the old index is not reused. If "ANA" was row
    // 2 and is now row 5, row 5 is chosen; if the text is gone or was empty, the first row is
    // taken, and an empty list gets -1.
    const int i = antes.isEmpty() ? -1 : int(lista->Itens().indexOf(antes));
    lista->SetItemIndex(i >= 0 ? i : (lista->Itens().isEmpty() ? -1 : 0));
}

// Ties the wait cursor to a scope: Qt keeps override cursors on a stack, so every set needs its
// restore, also on an early return or an exception.
struct CursorDeEspera {
    CursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorDeEspera() { QApplication::restoreOverrideCursor(); }
};

// Defines the sales columns in one of two shapes. The second argument names a query field, so
// these names have to match what ConsultaDoHistorico selects for the same value of detalhado.
void ColunasDeVendas(TRelatorioHtml& r, bool detalhado)
{
    if (!detalhado) {
        r.AddColuna(QStringLiteral("Origem"), QStringLiteral("TIPO"), raCentro);
        r.AddColuna(QStringLiteral("Data"), QStringLiteral("EMISSAO"), raCentro, QStringLiteral("data"));
        r.AddColuna(QStringLiteral("Nº"), QStringLiteral("NUMERO"), raCentro, QStringLiteral("inteiro"));
        r.AddColuna(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"));
        r.AddColuna(QStringLiteral("Vendedor"), QStringLiteral("VENDEDOR"));
        r.AddColuna(QStringLiteral("Subtotal"), QStringLiteral("SUBTOTAL"), raDireita, QStringLiteral("moeda"), true);
        r.AddColuna(QStringLiteral("Desconto"), QStringLiteral("DESCONTO"), raDireita, QStringLiteral("moeda"), true);
        r.AddColuna(QStringLiteral("Acréscimo"), QStringLiteral("ACRESCIMO"), raDireita, QStringLiteral("moeda"), true);
        r.AddColuna(QStringLiteral("Total"), QStringLiteral("TOTAL_DOC"), raDireita, QStringLiteral("moeda"), true);
        return;
    }
    // Detailed form: rows sharing a CHAVE form one group. The document's own fields go in the
    // group columns, and the plain columns below describe its items.
    r.DefinirGrupo(QStringLiteral("CHAVE"));
    r.AddGrupoColuna(QString(), QStringLiteral("TIPO"));
    r.AddGrupoColuna(QStringLiteral("Nº"), QStringLiteral("NUMERO"));
    r.AddGrupoColuna(QStringLiteral("Data"), QStringLiteral("EMISSAO"), raEsquerda, QStringLiteral("data"));
    r.AddGrupoColuna(QStringLiteral("Cliente"), QStringLiteral("CLIENTE"));
    r.AddGrupoColuna(QStringLiteral("Vendedor"), QStringLiteral("VENDEDOR"));
    r.AddGrupoColuna(QStringLiteral("Total"), QStringLiteral("TOTAL_DOC"), raDireita, QStringLiteral("moeda"));
    r.AddColuna(QStringLiteral("Item"), QStringLiteral("ITEM"), raCentro, QStringLiteral("inteiro"));
    r.AddColuna(QStringLiteral("Cód."), QStringLiteral("PRODUTO"), raCentro, QStringLiteral("inteiro"));
    r.AddColuna(QStringLiteral("Produto"), QStringLiteral("DESCRICAO"));
    r.AddColuna(QStringLiteral("Qtd"), QStringLiteral("QTD"), raDireita, QStringLiteral("qtd"));
    r.AddColuna(QStringLiteral("Preço"), QStringLiteral("PRECO"), raDireita, QStringLiteral("moeda"));
    r.AddColuna(QStringLiteral("Total"), QStringLiteral("TOTAL_ITEM"), raDireita, QStringLiteral("moeda"), true);
}

// Purchase counterpart of ColunasDeVendas, with the same split between one row per document and
// items grouped under it. The field names differ (VL_UNITARIO and VL_ITEM here, PRECO and
// TOTAL_ITEM there), so the two sets cannot be swapped.
void ColunasDeCompras(TRelatorioHtml& r, bool detalhado)
{
    if (!detalhado) {
        r.AddColuna(QStringLiteral("Emissão"), QStringLiteral("DTEMISSAO"), raCentro, QStringLiteral("data"));
        r.AddColuna(QStringLiteral("Entrada"), QStringLiteral("DTENTRADA"), raCentro, QStringLiteral("data"));
        r.AddColuna(QStringLiteral("Nota"), QStringLiteral("NR_NOTA"), raCentro);
        r.AddColuna(QStringLiteral("Mod."), QStringLiteral("MODELO"), raCentro);
        r.AddColuna(QStringLiteral("Série"), QStringLiteral("SERIE"), raCentro);
        r.AddColuna(QStringLiteral("Fornecedor"), QStringLiteral("FORNECEDOR"));
        r.AddColuna(QStringLiteral("Subtotal"), QStringLiteral("SUBTOTAL"), raDireita, QStringLiteral("moeda"), true);
        r.AddColuna(QStringLiteral("Desconto"), QStringLiteral("DESCONTO"), raDireita, QStringLiteral("moeda"), true);
        r.AddColuna(QStringLiteral("Total"), QStringLiteral("TOTAL_DOC"), raDireita, QStringLiteral("moeda"), true);
        return;
    }
    r.DefinirGrupo(QStringLiteral("CHAVE"));
    r.AddGrupoColuna(QStringLiteral("Nota"), QStringLiteral("NR_NOTA"));
    r.AddGrupoColuna(QStringLiteral("Emissão"), QStringLiteral("DTEMISSAO"), raEsquerda, QStringLiteral("data"));
    r.AddGrupoColuna(QStringLiteral("Entrada"), QStringLiteral("DTENTRADA"), raEsquerda, QStringLiteral("data"));
    r.AddGrupoColuna(QStringLiteral("Fornecedor"), QStringLiteral("FORNECEDOR"));
    r.AddGrupoColuna(QStringLiteral("Total"), QStringLiteral("TOTAL_DOC"), raDireita, QStringLiteral("moeda"));
    r.AddColuna(QStringLiteral("Item"), QStringLiteral("ITEM"), raCentro, QStringLiteral("inteiro"));
    r.AddColuna(QStringLiteral("Cód."), QStringLiteral("PRODUTO"), raCentro, QStringLiteral("inteiro"));
    r.AddColuna(QStringLiteral("Produto"), QStringLiteral("DESCRICAO"));
    r.AddColuna(QStringLiteral("Qtd"), QStringLiteral("QTD"), raDireita, QStringLiteral("qtd"));
    r.AddColuna(QStringLiteral("Unitário"), QStringLiteral("VL_UNITARIO"), raDireita, QStringLiteral("moeda"));
    r.AddColuna(QStringLiteral("Total"), QStringLiteral("VL_ITEM"), raDireita, QStringLiteral("moeda"), true);
}

} // namespace

// Builds every control once, whatever the kind of history. The title and the height of 480 are
// provisional, since vtipo is still empty here; showEvent sets the real ones.
TFrmParametros::TFrmParametros(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("FrmParametros"));
    const TMolduraReceber m = MontarMolduraReceber(this, QStringLiteral("Vendas por Cliente"), {}, kLargura, 480);
    // Lifts any size limits on the window, whose height depends on how many lists are shown.
    // ArrumarFiltros fixes the final size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    pnCabecalhoPar = m.Cabecalho;
    pnCabecalhoPar->setObjectName(QStringLiteral("pnCabecalhoPar"));
    pnFiltros = new TPainelBS(this);
    pnFiltros->setObjectName(QStringLiteral("pnFiltros"));
    pnFiltros->ComoCartao(CorPagina);
    // Labels are created at 0, 0 with a dummy width, as ArrumarFiltros places them later.
    auto rotulo = [this](const QString& texto) { return RotuloReceber(pnFiltros, texto, 0, 0, 100); };
    auto lista = [this](const QString& nome) {
        auto* l = new TCampoLista(pnFiltros);
        l->setObjectName(nome);
        return l;
    };
    lblCliente = rotulo(QStringLiteral("Cliente"));
    cpCliente = lista(QStringLiteral("cpCliente"));
    lblVendedor = rotulo(QStringLiteral("Vendedor"));
    cpVendedor = lista(QStringLiteral("cpVendedor"));
    lblFornecedor = rotulo(QStringLiteral("Fornecedor"));
    cpFornecedor = lista(QStringLiteral("cpFornecedor"));
    chkPeriodo = new QCheckBox(QStringLiteral("Filtrar por período"), pnFiltros);
    chkPeriodo->setObjectName(QStringLiteral("chkPeriodo"));
    chkPeriodo->setFont(FonteDoTema(13));
    cpDtIni = new TCampoData(pnFiltros);
    cpDtIni->setObjectName(QStringLiteral("cpDtIni"));
    lblAte = rotulo(QStringLiteral("até"));
    lblAte->setAlignment(Qt::AlignCenter);
    cpDtFim = new TCampoData(pnFiltros);
    cpDtFim->setObjectName(QStringLiteral("cpDtFim"));
    lblOrdem = rotulo(QStringLiteral("Ordenado por"));
    cpOrdem = lista(QStringLiteral("cpOrdem"));
    lblTipo = rotulo(QStringLiteral("Nível de detalhe"));
    cpTipo = lista(QStringLiteral("cpTipo"));
    // Filtros compares the chosen text with "DETALHADO", so renaming that item here means changing
    // it there too.
    cpTipo->SetItens({QStringLiteral("RESUMIDO"), QStringLiteral("DETALHADO")});
    cpTipo->SetItemIndex(0);
    connect(chkPeriodo, &QCheckBox::toggled, this, [this] { PeriodoMudou(); });

    btnImprimir = CriarBotaoFuncao(m.Rodape, QStringLiteral("F4 · Imprimir"),
                                   QStringLiteral("Gera o relatório com os filtros escolhidos"), fnImprimir,
                                   [this] { GerarRelatorio(); });
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnFechar = CriarBotaoFuncao(m.Rodape, QStringLiteral("ESC · Fechar"), QStringLiteral("Fecha sem gerar"), fnSair,
                                 [this] { close(); });
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // Can be replaced by the opener to receive the finished report instead of showing it.
    abrir = [](TRelatorioHtml& r) { r.Abrir(); };
    AplicarTema(this);
    // F4 and Esc reach the window before its controls (the date fields take F4 otherwise).
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Sees the keys of the child widgets before they do. The constructor installs it on the widgets
// that exist at that moment, so a control added later needs its own installEventFilter.
bool TFrmParametros::eventFilter(QObject* alvo, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_F4 || k == Qt::Key_Escape) {
            // Uses the same handler as a key that reaches the window directly; returning true then
            // keeps the control from acting on it as well.
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

// Ativar leaves a pointer to this window in Dados->vForm. It is cleared only if it still points
// here, so another form that has registered since keeps its place.
TFrmParametros::~TFrmParametros()
{
    if (Dados && Dados->vForm == this)
        Dados->vForm = nullptr;
}

// Adapts the window to vtipo on every show. Visibility has to be set before ArrumarFiltros, which
// skips hidden lists, and the size has to be final before the window is centred on its screen.
void TFrmParametros::showEvent(QShowEvent* e)
{
    const TTipoHistorico t = TipoDoHistorico(vtipo);
    lblCliente->setVisible(t.clientes);
    cpCliente->setVisible(t.clientes);
    lblVendedor->setVisible(t.vendedores);
    cpVendedor->setVisible(t.vendedores);
    lblFornecedor->setVisible(t.fornecedores);
    cpFornecedor->setVisible(t.fornecedores);
    pnCabecalhoPar->SetTitulo(t.titulo);
    pnCabecalhoPar->SetSubtitulo(t.subtitulo);
    setWindowTitle(t.titulo);
    // The sort options depend on the kind, so the order goes back to the first option on each
    // show, while the other filters keep their state.
    cpOrdem->SetItens(t.ordens);
    cpOrdem->SetItemIndex(0);
    // No toggled signal has been sent for the initial state of the check box, so the date fields
    // are brought in line by hand.
    PeriodoMudou();
    ArrumarFiltros();
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
    // Focus goes to the first visible list, in the order they appear on the card; with none
    // visible it goes to the sort order.
    if (t.clientes)
        cpCliente->setFocus();
    else if (t.vendedores)
        cpVendedor->setFocus();
    else if (t.fornecedores)
        cpFornecedor->setFocus();
    else
        cpOrdem->setFocus();
}

void TFrmParametros::PeriodoMudou()
{
    const bool p = chkPeriodo->isChecked();
    cpDtIni->setEnabled(p);
    cpDtFim->setEnabled(p);
    lblAte->setEnabled(p);
}

// Stacks the visible filters from top to bottom, with y as the running offset inside the card, and
// sizes the window to fit. With one list, y goes 22, 86, 116, 166, 236, so the card is 236 high
// and the window 84 + 236 + 20 + 64 = 404. Each further list adds 64.
void TFrmParametros::ArrumarFiltros()
{
    const int largura = kLargura - 48;
    const int util = largura - 28;
    int y = 22;
    for (auto [r, l] : {std::pair<QLabel*, TCampoLista*>{lblCliente, cpCliente}, {lblVendedor, cpVendedor},
                        {lblFornecedor, cpFornecedor}}) {
        // isVisibleTo asks whether the list would show once the window does, so the answer does
        // not depend on the window already being on screen.
        if (!l->isVisibleTo(this))
            continue;
        // Fields start 4 pixels left of their labels and are 8 wider, here and in the rows below.
        r->setGeometry(14, y, util, 20);
        l->setGeometry(10, y + 20, util + 8, 38);
        y += 56 + 8;
    }
    chkPeriodo->setGeometry(14, y, util, 24);
    y += 30;
    cpDtIni->setGeometry(10, y, 158 + 8, 38);
    lblAte->setGeometry(10 + 166, y, 40, 38);
    cpDtFim->setGeometry(10 + 166 + 40, y, 158 + 8, 38);
    y += 38 + 12;
    // Two equal columns with a gap of 16: (564 - 16) / 2 = 274.
    const int metade = (util - 16) / 2;
    lblOrdem->setGeometry(14, y, metade, 20);
    cpOrdem->setGeometry(10, y + 20, metade + 8, 38);
    lblTipo->setGeometry(14 + metade + 16, y, metade, 20);
    cpTipo->setGeometry(10 + metade + 16, y + 20, metade + 8, 38);
    y += 56 + 14;
    pnFiltros->setGeometry(24, kTopoCartao, largura, y);
    setFixedSize(kLargura, kTopoCartao + y + 20 + 64);
}

// Activation comes back each time the window regains focus, for example after a message box
// closes, so Ativar must be fit to run repeatedly.
bool TFrmParametros::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Ativar();
    return QDialog::event(e);
}

// Refills the lists on every activation, so that new records appear, and sets the starting values
// only on the first one.
void TFrmParametros::Ativar()
{
    // Returning before the flag is cleared leaves the first activation pending until there is a
    // data module.
    if (!Dados)
        return;
    Dados->vForm = this;
    auto& tr = Dados->Transacao();
    CarregarLista(cpFornecedor, FornecedoresDoHistorico(tr));
    CarregarLista(cpCliente, ClientesDoHistorico(tr));
    CarregarLista(cpVendedor, VendedoresDoHistorico(tr));
    if (!FPrimeiraAtivacao)
        return;
    FPrimeiraAtivacao = false;
    // The same code is looked up in both lists, as it may stand for a customer or a supplier
    // depending on the kind. If no row has it, the choice made by CarregarLista stays.
    for (TCampoLista* l : {cpCliente, cpFornecedor})
        for (int i = 0; i < l->Itens().size(); ++i)
            if (l->DadoDoItem(i).toLongLong() == CodigoInicial) {
                l->SetItemIndex(i);
                break;
            }
    // The period starts as the current month so far: on 17 May it runs from 1 May to 17 May.
    const QDate hoje = QDate::currentDate();
    cpDtIni->SetData(QDate(hoje.year(), hoje.month(), 1));
    cpDtFim->SetData(hoje);
}

qint64 TFrmParametros::CodigoEscolhido(const TCampoLista* lista)
{
    const QVariant v = lista->DadoDoItem(lista->ItemIndex());
    // Row data that is missing or not a number gives 0, which stands for all.
    bool ok = false;
    const qint64 c = v.toLongLong(&ok);
    return ok ? c : 0;
}

// Copies the controls into a plain struct. Lists hidden for this kind are read too, so vtipo has
// to travel along to tell which codes matter.
TFiltrosHistorico TFrmParametros::Filtros() const
{
    TFiltrosHistorico f;
    f.vtipo = vtipo;
    f.cliente = CodigoEscolhido(cpCliente);
    f.vendedor = CodigoEscolhido(cpVendedor);
    f.fornecedor = CodigoEscolhido(cpFornecedor);
    f.nomeCliente = cpCliente->Texto();
    f.nomeVendedor = cpVendedor->Texto();
    f.nomeFornecedor = cpFornecedor->Texto();
    f.periodo = chkPeriodo->isChecked();
    // The dates are filled in even when the period is off, so a reader has to look at periodo
    // first.
    f.inicio = cpDtIni->Data();
    f.fim = cpDtFim->Data();
    f.ordem = cpOrdem->Texto();
    f.detalhado = cpTipo->Texto() == QLatin1String("DETALHADO");
    return f;
}

// Takes the filters once, so that the summary, the columns and the query describe the same
// choices. An empty result ends in a warning, if a handler is set, and no report is opened.
void TFrmParametros::GerarRelatorio()
{
    const TFiltrosHistorico f = Filtros();
    const bool compras = f.vtipo == u"3";
    CursorDeEspera cursor;
    TRelatorioHtml r(windowTitle(), ResumoDosFiltros(f));
    if (compras)
        ColunasDeCompras(r, f.detalhado);
    else
        ColunasDeVendas(r, f.detalhado);
    // The values go to ExecutarSQL as parameters beside the SQL text.
    const TConsultaHistorico c = ConsultaDoHistorico(f);
    r.ExecutarSQL(c.sql, c.parametros);
    if (r.QtdLinhas() == 0) {
        if (caixas.aviso)
            caixas.aviso(QStringLiteral("Sem resultado"), compras ? QStringLiteral("Nenhuma compra encontrada com esses filtros.")
                                                                  : QStringLiteral("Nenhuma venda encontrada com esses filtros."));
        return;
    }
    // An empty function is allowed: the report is then built but not shown.
    if (abrir)
        abrir(r);
}

// Reached by direct keys and through eventFilter. Esc is taken here rather than by QDialog, so it
// takes the same close() path as the button.
void TFrmParametros::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F4:
        GerarRelatorio();
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// Does nothing if the window already exists. It needs a running QApplication, since it creates
// widgets.
void CriarFrmParametros()
{
    if (!Instancia())
        Instancia() = std::make_unique<TFrmParametros>();
}

// Has to run while QApplication is still alive; left to the static pointer, the window would be
// destroyed only after main ends. Calling it with no window is harmless.
void LiberarFrmParametros() { Instancia().reset(); }

// Null before CriarFrmParametros and after LiberarFrmParametros. The caller must not delete the
// result.
TFrmParametros* FrmParametros() { return Instancia().get(); }

} // namespace kalvo
