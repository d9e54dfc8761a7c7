/*
 * Runs the quick entry of items into an open NF-e: text typed in the product box becomes a product
 * search, a price for the quantity and finally a new row in the editor's items. The search query's
 * current row is the chosen product, and the later steps read it again instead of keeping a copy.
 * Typing refreshes the list, confirming or picking fixes the product, then quantity and price are
 * confirmed and the append checks everything once more. The box texts are the shared state, and a
 * flag suspends the search while code rather than the user rewrites the product box.
 */
#include "nfe_form/uLancamentoRapidoNFe.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "catalogue/uDMEstoque.h"
#include "catalogue/uSerieProduto.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "nfe_form/uEditorNFe.h"
#include "platform/db/ConsultaDados.h"
#include "sale/uPrecoVenda.h"

namespace kalvo {

namespace {

const QString kNFe = QStringLiteral("NFe");

QString T(const db::ConjuntoDados& c, const char* n)
{
    return c.campo(QLatin1String(n)).comoTexto();
}

// Two decimals in the Brazilian style, so zero reads "0,00" like the initial text of the boxes.
QString Dinheiro(Currency v)
{
    return FormatFloatBR(QStringLiteral("0.00"), v);
}

} // namespace

struct TLancamentoRapidoNFe::Impl {
    Impl(TDados& d, TEditorNFe& e, TDialogosLancamentoNFe g)
        : dados(d), editor(e), dialogos(std::move(g)), qryPesqProd(d.TransacaoLeitura())
    {
    }
    TDados& dados;
    TEditorNFe& editor;
    TDialogosLancamentoNFe dialogos;
    db::ConsultaDados qryPesqProd;
    QString sql;
    bool finalizarQtd = false;
    // what VIRTUAL_PRECO is computed for
    QString textoDoPreco, quantidadeDoPreco;

    // An unopened or empty company query gives empty text, so a comparison with "S" made by the
    // callers comes out false and the option counts as off.
    QString empresa(const char* c) const
    {
        const auto& e = dados.qryEmpresa();
        return e.ativo() && !e.vazio() ? T(e, c).trimmed() : QString();
    }
    QString prefixoBalanca() const
    {
        const auto& c = dados.qryConfig();
        return c.ativo() && !c.vazio() ? T(c, "PREFIXO_BALANCA").trimmed() : QString();
    }
    // The precondition of whatever reads the chosen product: the query is open, has rows and
    // stands on one of them.
    bool temProduto() const { return qryPesqProd.ativo() && !qryPesqProd.vazio() && qryPesqProd.linhaAtual() >= 0; }
    // Takes the dataset as a parameter because it serves two cases: the row whose calculated field
    // is being filled, and the current row of the search.
    TProdutoRapidoNFe produtoEm(const db::ConjuntoDados& c) const
    {
        TProdutoRapidoNFe p;
        const auto m = [&](const char* n) { return c.campo(QLatin1String(n)).comoMoeda(); };
        const auto r = [&](const char* n) { return c.campo(QLatin1String(n)).comoReal(); };
        p.Codigo = c.campo(QStringLiteral("CODIGO")).comoInteiro();
        p.Descricao = T(c, "DESCRICAO");
        p.CodBarra = T(c, "CODBARRA");
        p.PrVenda = m("PR_VENDA");
        p.PrecoAtacado = m("PRECO_ATACADO");
        p.PromoVarejo = m("PRECO_PROMO_VAREJO");
        p.PromoAtacado = m("PRECO_PROMO_ATACADO");
        p.QtdAtacado = r("QTD_ATACADO");
        p.QtdAtual = r("QTD_ATUAL");
        p.EMedio = r("E_MEDIO");
        p.Desconto = m("DESCONTO");
        p.InicioPromocao = c.campo(QStringLiteral("INICIO_PROMOCAO")).comoData();
        p.FimPromocao = c.campo(QStringLiteral("FIM_PROMOCAO")).comoData();
        p.Servico = T(c, "SERVICO").trimmed() == u"S";
        return p;
    }
    // The customer's own price for the product, when there is one, goes along as a pointer; a null
    // pointer means no such price. A closed note or one without a customer gives 0 here, and the
    // lookup is then skipped.
    Currency preco(const TProdutoRapidoNFe& p, double q) const
    {
        const qint64 cliente =
            editor.qryVenda().ativo() ? editor.qryVenda().campo(QStringLiteral("ID_CLIENTE")).comoInteiro() : 0;
        Currency daTabela;
        const bool temTabela =
            cliente > 0 && PrecoDoClienteParaProduto(int(cliente), int(p.Codigo), daTabela, p.PrVenda);
        return kalvo::PrecoPelaQuantidade(p, temTabela ? &daTabela : nullptr, q, QDate::currentDate());
    }
    // porCodigo must agree with the SQL handed in: the code search binds EMP, BARRA, REF and
    // CODIGO, the description search EMP, DESCRICAO and REF. The company comes from the open note,
    // not from a global setting.
    void abrir(const QString& filtroSql, const TParametrosDaBuscaNFe& par, bool porCodigo)
    {
        auto& q = qryPesqProd;
        q.fechar();
        q.definirSql(filtroSql);
        q.param(QStringLiteral("EMP"), editor.qryVenda().campo(QStringLiteral("FKEMPRESA")).comoInteiro());
        if (porCodigo) {
            q.param(QStringLiteral("BARRA"), par.Barra);
            q.param(QStringLiteral("REF"), par.Ref);
            q.param(QStringLiteral("CODIGO"), par.Codigo);
        } else {
            q.param(QStringLiteral("DESCRICAO"), par.Descricao);
            q.param(QStringLiteral("REF"), par.Ref);
        }
        q.abrir();
    }
    // Without a bound dialog the warning goes to the log, so it is not lost when no screen is
    // attached.
    void aviso(const QString& titulo, const QString& texto) const
    {
        if (dialogos.MostrarAviso)
            dialogos.MostrarAviso(titulo, texto);
        else
            LogAviso(kNFe, titulo, texto);
    }
    // Falls back to aviso(), which in turn falls back to the log.
    void mensagem(const QString& texto) const
    {
        if (dialogos.MostrarMensagem)
            dialogos.MostrarMensagem(texto);
        else
            aviso(QStringLiteral("Aviso"), texto);
    }
    // An empty product box on the items page returns the other boxes to their starting texts:
    // quantity 1, price and total 0,00.
    void zerarLancamentoVazio(TLancamentoRapidoNFe& l) const
    {
        if (l.PaginaItens && l.EdtProdutoP.trimmed().isEmpty()) {
            l.edtQtdP = QStringLiteral("1");
            l.edtPrecoP = l.lblTotalP = QStringLiteral("0,00");
        }
    }
};

TLancamentoRapidoNFe::TLancamentoRapidoNFe(TDados& dados, TEditorNFe& editor, TDialogosLancamentoNFe dialogos)
    : d(std::make_unique<Impl>(dados, editor, std::move(dialogos)))
{
    // Fills the price column of each listed row. The lambda captures this, which holds because the
    // class cannot be copied and the query dies with d. It reads the text and quantity saved in d
    // before the query was opened, not the live boxes, so a search has to save both first.
    d->qryPesqProd.aoCalcularCampos = [this](db::ConjuntoDados& c) {
        // only while the page "Itens" is shown
        if (!PaginaItens) {
            c.campo(QStringLiteral("VIRTUAL_PRECO")).limpar();
            return;
        }
        const double q = QuantidadeDaEntradaRapida(d->textoDoPreco, d->quantidadeDoPreco);
        c.campo(QStringLiteral("VIRTUAL_PRECO")).definirMoeda(d->preco(d->produtoEm(c), q));
    };
}

TLancamentoRapidoNFe::~TLancamentoRapidoNFe() = default;

db::ConsultaDados& TLancamentoRapidoNFe::qryPesqProd() const
{
    return d->qryPesqProd;
}

void TLancamentoRapidoNFe::Ativar()
{
    d->sql = SqlDaBuscaDeProduto(d->empresa("CHECA_ESTOQUE_FISCAL"));
    auto& q = d->qryPesqProd;
    // The query is closed before its fields change. The calculated field is looked up first, so a
    // second activation does not add it twice.
    q.fechar();
    if (!q.acharCampo(QStringLiteral("VIRTUAL_PRECO")))
        q.adicionarCalculado(QStringLiteral("VIRTUAL_PRECO"), db::TipoCampo::Decimal, 0, 2);
    // every active product of the company, the first rows by description
    q.definirSql(QString(d->sql).replace(QStringLiteral(" /*where*/"), QStringLiteral(" ORDER BY DESCRICAO ROWS 200")));
    q.param(QStringLiteral("EMP"), d->editor.qryVenda().campo(QStringLiteral("FKEMPRESA")).comoInteiro());
    // Saved before the query opens, because the price column is computed from these two values.
    d->textoDoPreco = EdtProdutoP;
    d->quantidadeDoPreco = edtQtdP;
    q.abrir();
    // From here on typing searches. Before activation EdtProdutoPChange stops at this flag.
    PesquisaProduto = true;
}

// Builds the base SQL on first use, so a search also works without Ativar. With a row found, the
// boxes take its price at once, even though the user has not picked it yet.
void TLancamentoRapidoNFe::PesquisarPorDescricao(const QString& texto)
{
    if (d->sql.isEmpty())
        d->sql = SqlDaBuscaDeProduto(d->empresa("CHECA_ESTOQUE_FISCAL"));
    d->textoDoPreco = EdtProdutoP;
    d->quantidadeDoPreco = edtQtdP;
    d->abrir(SqlDaBuscaPorDescricaoNFe(d->sql), ParametrosPorDescricao(texto, d->empresa("PESQUISA_POR_PARTE")), false);
    if (d->temProduto())
        MostrarPrecoETotal(EdtProdutoP);
}

// Same path as the description search, with the code's SQL and parameters; the flag passed to
// abrir has to be true here to bind the matching names.
void TLancamentoRapidoNFe::PesquisarPorCodigo(const QString& codigo)
{
    if (d->sql.isEmpty())
        d->sql = SqlDaBuscaDeProduto(d->empresa("CHECA_ESTOQUE_FISCAL"));
    d->textoDoPreco = EdtProdutoP;
    d->quantidadeDoPreco = edtQtdP;
    d->abrir(SqlDaBuscaPorCodigo(d->sql), ParametrosPorCodigo(codigo), true);
    if (d->temProduto())
        MostrarPrecoETotal(EdtProdutoP);
}

// Must also be called after code assigns EdtProdutoP, since the assignment alone triggers nothing.
// The quantity and list resets come before the PesquisaProduto test, so they happen even while
// searching is suspended.
void TLancamentoRapidoNFe::EdtProdutoPChange()
{
    if (PaginaItens) {
        // Text without "*" carries no quantity and sets it back to 1; with "*" the quantity box is
        // left for MostrarPrecoETotal to fill.
        if (!EdtProdutoP.contains(u'*'))
            edtQtdP = QStringLiteral("1");
        ListaVisivel = false;
    }
    if (!PesquisaProduto)
        return;
    const TEntradaRapidaNFe e = LerEntradaRapida(EdtProdutoP);
    if (EdtProdutoP.trimmed().isEmpty())
        return;
    if (PaginaItens)
        ListaVisivel = true;
    // codes are searched only on Enter
    if (!e.EhCodigo)
        PesquisarPorDescricao(e.vPesquisa);
}

// The typed text is kept in inicial at the start because the box may be rewritten by the
// description below; the result depends on what the user entered, so an empty box gives False and
// keeps the focus.
bool TLancamentoRapidoNFe::ConfirmarProduto()
{
    const QString inicial = EdtProdutoP.trimmed();
    if (PaginaItens) {
        if (SomenteLeitura)
            return false;
        const TEntradaRapidaNFe e = LerEntradaRapida(EdtProdutoP);
        // Clearing the box and then reporting the change also sets the quantity to 1 and hides the
        // list; the search does not run, as the text is empty.
        const auto naoEncontrado = [this] {
            d->mensagem(QStringLiteral("Produto não encontrado."));
            EdtProdutoP.clear();
            EdtProdutoPChange();
        };
        if (e.EhCodigo) {
            // When no new search is decided, the row already loaded stands as the product.
            if (DecidirBuscaPorCodigo(e.vPesquisa, EdtProdutoP))
                PesquisarPorCodigo(e.vPesquisa);
            if (!d->temProduto()) {
                naoEncontrado();
                return false;
            }
            MostrarPrecoETotal(EdtProdutoP);
        } else if (!e.vPesquisa.isEmpty()) {
            // A description is not searched again: the product is the row the list stands on from
            // the typing.
            if (!d->temProduto()) {
                naoEncontrado();
                return false;
            }
            // the typed text, a quantity before "*" included, gives way to the description
            const bool estava = PesquisaProduto;
            // Suspended so that writing the description does not start a new search and move the
            // query off the chosen row. The former value is put back afterwards, whether searching
            // was on or not.
            PesquisaProduto = false;
            EdtProdutoP = T(d->qryPesqProd, "DESCRICAO");
            EdtProdutoPChange();
            PesquisaProduto = estava;
            MostrarPrecoETotal(EdtProdutoP);
        }
        d->zerarLancamentoVazio(*this);
    }
    if (!inicial.isEmpty()) {
        d->finalizarQtd = false;
        return true;
    }
    return false;
}

// Works on the list's current row. Every exit leaves PesquisaProduto on, so typing searches again
// even after a refused choice.
bool TLancamentoRapidoNFe::EscolherDaLista()
{
    if (!PaginaItens) {
        d->aviso(QStringLiteral("Atenção"), QStringLiteral("Click na aba Itens pra iniciar a inclusão!"));
        PesquisaProduto = true;
        return false;
    }
    if (!d->temProduto()) {
        PesquisaProduto = true;
        return false;
    }
    PesquisaProduto = false;
    // Keeps the typed quantity, unlike ConfirmarProduto: "3*arr" has "*" at 1, left(2) gives "3*",
    // and the box becomes "3*" plus the description, from which the quantity 3 is read again.
    const qsizetype p = EdtProdutoP.indexOf(u'*');
    EdtProdutoP = (p >= 0 ? EdtProdutoP.left(p + 1) : QString()) + T(d->qryPesqProd, "DESCRICAO");
    EdtProdutoPChange();
    MostrarPrecoETotal(EdtProdutoP);
    d->finalizarQtd = false;
    PesquisaProduto = true;
    return true;
}

// Moves one row whatever the size of passo: a negative value goes back, zero or a positive one
// goes forward. The boxes then follow the new row.
void TLancamentoRapidoNFe::MoverNaLista(int passo)
{
    if (!d->temProduto())
        return;
    if (passo < 0)
        d->qryPesqProd.anterior();
    else
        d->qryPesqProd.proximo();
    MostrarPrecoETotal(EdtProdutoP);
}

// The quantity before "*" wins over the quantity box and is copied into it; otherwise the box is
// read. Example: "3*ARROZ" at 4,50 gives quantity 3, price 4,50 and total 13,50, rounded to two
// places by the ABNT rule. Without a product the price is zero.
void TLancamentoRapidoNFe::MostrarPrecoETotal(const QString& texto)
{
    try {
        double q = 0;
        if (texto.contains(u'*')) {
            q = LerNumeroBR(texto.left(texto.indexOf(u'*')), 1);
            edtQtdP = FormatFloatBR(QString(), q);
        } else {
            q = LerNumeroBR(edtQtdP, 1);
        }
        const Currency p = CalcularPrecoDaBusca(texto, edtQtdP);
        edtPrecoP = Dinheiro(p);
        lblTotalP = Dinheiro(Currency::Produto(p, Currency::FromDouble(q), 2, arABNT));
    } catch (const std::exception&) {
        // The cause is replaced by one message for the user; nothing of it is logged here.
        throw Exception(QStringLiteral("Não foi possível selecionar o produto!"));
    }
}

void TLancamentoRapidoNFe::AtualizarPrecoDaBusca()
{
    if (PaginaItens)
        MostrarPrecoETotal(EdtProdutoP);
}

// Changes no box. Zero means that the items page is not shown or no product is current, which
// AdicionarItem later refuses as an invalid price.
Currency TLancamentoRapidoNFe::CalcularPrecoDaBusca(const QString& texto, const QString& quantidade) const
{
    if (!PaginaItens || !d->temProduto())
        return Currency();
    return d->preco(d->produtoEm(d->qryPesqProd), QuantidadeDaEntradaRapida(texto, quantidade));
}

// Prices the current product for a given quantity without looking at the boxes or the page; the
// discount check uses it as its reference price.
Currency TLancamentoRapidoNFe::PrecoPelaQuantidade(double quantidade) const
{
    if (!d->temProduto())
        return Currency();
    return d->preco(d->produtoEm(d->qryPesqProd), quantidade);
}

void TLancamentoRapidoNFe::QuantidadeConfirmada()
{
    if (!PaginaItens)
        return;
    const double q = LerNumeroBR(edtQtdP, 1);
    // The price is recomputed only for a product with a wholesale quantity, where it may depend on
    // the amount. For other products a price typed by hand survives: 10 units at a typed 4,00 give
    // a total of 40,00.
    if (d->temProduto() && d->qryPesqProd.campo(QStringLiteral("QTD_ATACADO")).comoReal() > 0)
        edtPrecoP = Dinheiro(PrecoPelaQuantidade(q));
    const Currency v = LerValorBR(edtPrecoP, Currency());
    lblTotalP = Dinheiro(Currency::Produto(v, Currency::FromDouble(q), 2, arABNT));
}

// The price is taken from the box, so what the user typed is what gets appended, subject to the
// checks of AdicionarItem.
void TLancamentoRapidoNFe::PrecoConfirmado()
{
    if (!PaginaItens)
        return;
    const double q = LerNumeroBR(edtQtdP, 1);
    const Currency v = LerValorBR(edtPrecoP, Currency());
    const QString prefixo = d->prefixoBalanca();
    // Only the first character of the configured scale prefix is compared. Just the shown total
    // changes here; the stored one is computed in AdicionarItem.
    if (!prefixo.isEmpty() && EdtProdutoP.startsWith(prefixo.left(1)))
        lblTotalP = Dinheiro(Currency::Produto(v, Currency::FromDouble(q), 2, arABNT));
    AdicionarItem(EdtProdutoP, q, v);
}

// Three outcomes: an error throws, a warning is shown and may still be accepted, and otherwise
// Aceita decides alone. The given price is judged against the price this same quantity would have.
bool TLancamentoRapidoNFe::ConferirEstoqueEDesconto(Currency preco, double quantidade)
{
    if (!d->temProduto())
        return false;
    const TProdutoRapidoNFe p = d->produtoEm(d->qryPesqProd);
    const TConferenciaNFe r = kalvo::ConferirEstoqueEDesconto(
        p, preco, quantidade, PrecoPelaQuantidade(quantidade), d->empresa("BLOQUEAR_ESTOQUE_NEGATIVO") == u"S",
        d->empresa("DESCONTO_PROD_PROMO") == u"S", QDate::currentDate());
    if (!r.Erro.isEmpty()) {
        // The boxes are emptied before the throw, so the refused entry is gone when the message
        // appears. They are set one by one, without EdtProdutoPChange, hence the list is hidden
        // here as well.
        if (PaginaItens) {
            EdtProdutoP.clear();
            edtQtdP = QStringLiteral("1");
            edtPrecoP = lblTotalP = QStringLiteral("0,00");
            ListaVisivel = false;
        }
        throw Exception(r.Erro);
    }
    if (!r.Aviso.isEmpty())
        d->aviso(QStringLiteral("Atenção"), r.Aviso);
    return r.Aceita;
}

void TLancamentoRapidoNFe::AdicionarItem(const QString& texto, double quantidade, Currency preco)
{
    auto& venda = d->editor.qryVenda();
    // Pending changes of the note are saved and committed before anything is checked, so they stay
    // stored even when the item is refused. The new item points to the note by its CODIGO.
    if (venda.editando())
        venda.gravar();
    d->dados.ComitarConexao();
    // Nothing to append, so it leaves without a message. texto may be EdtProdutoP itself, as in
    // PrecoConfirmado, and LimparLancamento empties that box: read texto before the clearing, not
    // after.
    if (texto.startsWith(u'*') || texto.trimmed().isEmpty() || !d->temProduto())
        return;
    if (!(preco > Currency())) {
        d->aviso(QStringLiteral("Atenção"), QStringLiteral("Produto está com o preço inválido"));
        return;
    }
    // Accepts quantities above 0 up to and including 9999. Zero or less leaves the entry in place
    // to be corrected; 10000 also clears it.
    if (quantidade <= 0 || quantidade > 9999) {
        d->aviso(QStringLiteral("Atenção"), QStringLiteral("Produto está com a quantidade inválida"));
        if (quantidade > 9999)
            LimparLancamento();
        return;
    }
    if (!ConferirEstoqueEDesconto(preco, quantidade))
        return;
    const TProdutoRapidoNFe p = d->produtoEm(d->qryPesqProd);
    // The lot is asked for twice: with true for one that can be used now, with false to learn
    // whether the product has lots at all. Lots without a usable one refuse the item; a product
    // without lots goes on with FK_LOTE 0.
    const qint64 loteValido = DMEstoque ? DMEstoque->LoteFEFO(p.Codigo, true) : 0;
    if (DMEstoque && DMEstoque->LoteFEFO(p.Codigo, false) > 0 && loteValido == 0) {
        d->aviso(
            QStringLiteral("Atenção"),
            QStringLiteral("Atenção!\r\nO produto \"") + p.Descricao.trimmed()
                + QStringLiteral("\" controla lote, mas não há\r\nnenhum lote dentro da validade e com estoque "
                                 "disponível.\r\n\r\nConfira o cadastro de lotes do produto (validade e quantidade)."));
        return;
    }
    // A note with FINALIDADE 3 is exempt, so a product with serial numbers can still be entered
    // there.
    if (venda.campo(QStringLiteral("FINALIDADE")).comoTexto().trimmed() != u"3"
        && TSerieProduto::ProdutoControlaSerie(p.Codigo)) {
        LogAviso(kNFe, QStringLiteral("produto com serie recusado na nota digitada"),
                 QStringLiteral("produto %1").arg(p.Codigo));
        d->aviso(QStringLiteral("Número de série"),
                 QStringLiteral(
                     "Este produto controla número de série, e a série de cada unidade é informada no caixa "
                     "(KALVO). Para a NF-e, faça a venda no caixa e traga-a para a nota (F6 · Importar > Venda)."));
        LimparLancamento();
        return;
    }
    auto& i = d->editor.qryItem();
    try {
        i.acrescentar();
        i.campo(QStringLiteral("ID_PRODUTO")).definir(p.Codigo);
        i.campo(QStringLiteral("FK_LOTE")).definir(loteValido);
        i.campo(QStringLiteral("FKNFE")).definir(venda.campo(QStringLiteral("CODIGO")).comoInteiro());
        i.campo(QStringLiteral("QTD")).definir(quantidade);
        i.campo(QStringLiteral("PRECO")).definir(preco.ToDouble());
        // Records whether the product is on promotion today, not whether the price used was the
        // promotional one.
        i.campo(QStringLiteral("EMPROMO"))
            .definir(p.EmPromocao(QDate::currentDate()) ? QStringLiteral("S") : QStringLiteral("N"));
        i.campo(QStringLiteral("COD_BARRA")).definir(p.CodBarra.trimmed());
        i.campo(QStringLiteral("E_MEDIO")).definir(p.EMedio);
        // the product's DESCONTO is a ceiling the check read, not a discount the item gets
        i.campo(QStringLiteral("DESCONTO")).definir(0);
        // Computed from quantity and price again, not read from the shown total: 3 at 4.50 stores
        // 13.50.
        i.campo(QStringLiteral("TOTAL"))
            .definir(Currency::Produto(Currency::FromDouble(quantidade), preco, 2).ToDouble());
        const qint64 codigo = i.campo(QStringLiteral("CODIGO")).comoInteiro();
        // quantidade and preco are copies, so clearing the boxes here does not touch the values of
        // the row.
        LimparLancamento();
        d->dados.ComitarConexao();
        i.gravar();
        i.localizar(QStringLiteral("CODIGO"), codigo);
        i.primeiro();
    } catch (const EAbort&) {
        // A row still being edited is discarded, so a failed append leaves no half-filled item in
        // the grid. The abort goes on unchanged, without the support text the other errors get.
        if (i.editando())
            i.cancelar();
        throw;
    } catch (const std::exception& erro) {
        if (i.editando())
            i.cancelar();
        throw Exception(MensagemDaExcecao(erro) + QStringLiteral("\r\nEntre em contato com o suporte!"));
    }
}

// Outside the items page the boxes stay as they are. The search is suspended around the change and
// its former state restored, so clearing works the same with searching on or off.
void TLancamentoRapidoNFe::LimparLancamento()
{
    if (!PaginaItens)
        return;
    const bool estava = PesquisaProduto;
    PesquisaProduto = false;
    EdtProdutoP.clear();
    EdtProdutoPChange();
    PesquisaProduto = estava;
    edtPrecoP = lblTotalP = QStringLiteral("0,00");
    edtQtdP = QStringLiteral("1");
}

} // namespace kalvo
