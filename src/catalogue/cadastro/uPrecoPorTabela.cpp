/*
 * Shows one product's price in each active price table of the company and writes the operator's
 * changes back row by row. Carregar copies the query into a memory table, and posting a row there
 * fires GravarLinha, which inserts, updates or deletes the matching detail record and commits. The
 * handlers on the memory table carry this flow: one refuses edits on tables that work by rate, the
 * other saves. Both are set aside while the code itself fills or corrects rows, and must be back
 * in place afterwards.
 */
#include "catalogue/cadastro/uPrecoPorTabela.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/TabelaMemoria.h"
#include "sale/uPrecoVenda.h"

namespace kalvo {

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// The cross join gives a row for every active table even when the product has no detail in it;
// ITEM_ID is then 0. A fixed VALOR wins over FATOR: with PR_VENDA 10.00, no VALOR and FATOR 1.5,
// the row shows 15.00. With neither, it shows 0, which stands for no price of its own.
const char* const kSqlLinhas =
    "select t.CODIGO as TAB, t.DESCRICAO as TABELA, coalesce(t.MODO, 'P') as MODO, coalesce(t.ACRESCIMO, 0) as TAXA, "
    "coalesce(d.CODIGO, 0) as ITEM_ID, p.PR_VENDA, "
    "case when d.VALOR > 0 then d.VALOR when d.FATOR > 0 then cast(p.PR_VENDA * d.FATOR as numeric(15,2)) else 0 end "
    "as VALOR "
    "from TABELA_PRECO t cross join PRODUTO p "
    "left join TABELA_PRECO_PROD_DETALHE d on d.FK_TAB_PRECO = t.CODIGO and d.FK_PRODUTO = p.CODIGO "
    "where t.ATIVO = 'S' and t.FKEMPRESA = :EMP and p.CODIGO = :PROD order by t.DESCRICAO";

} // namespace

struct TPrecosPorTabela::Impl {
    explicit Impl(TDados& d) : dados(d) {}
    TDados& dados;
    db::TabelaMemoria linhas;
    qint64 produto = 0;

    // Both the query and the insert take the company from here, so a new detail belongs to the
    // company whose tables were listed. The open company record comes first, and idEmpresa serves
    // when it is closed, empty or has a null CODIGO.
    qint64 empresa() const
    {
        const db::ConsultaDados& e = dados.qryEmpresa();
        if (e.ativo() && !e.vazio())
            if (const db::Campo* c = e.acharCampo(QStringLiteral("CODIGO")); c && !c->nulo())
                return c->comoInteiro();
        return dados.idEmpresa;
    }
    db::Campo& col(const char* n) { return linhas.campo(QLatin1String(n)); }
};

TPrecosPorTabela::TPrecosPorTabela(TDados& dados) : d(std::make_unique<Impl>(dados))
{
    using db::TipoCampo;
    db::TabelaMemoria& t = d->linhas;
    t.definirNome(QStringLiteral("FLinhas"));
    t.adicionarCampo(QStringLiteral("TAB"), TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("TABELA"), TipoCampo::Texto, 60);
    t.adicionarCampo(QStringLiteral("MODO"), TipoCampo::Texto, 1);
    t.adicionarCampo(QStringLiteral("TAXA"), TipoCampo::Real);
    t.adicionarCampo(QStringLiteral("ITEM_ID"), TipoCampo::Inteiro);
    t.adicionarCampo(QStringLiteral("PR_VENDA"), TipoCampo::Decimal, 0, -2);
    t.adicionarCampo(QStringLiteral("VALOR"), TipoCampo::Decimal, 0, -2);
    // Only rows with MODO "F" accept a price per product. For the others the operator is told why,
    // and the exception then leaves the handler so that the edit does not begin.
    t.antesDeEditar = [this](db::ConjuntoDados& l) {
        if (l.campo(QStringLiteral("MODO")).comoTexto() == QLatin1String("F"))
            return;
        if (informar)
            informar(S("Esta tabela não usa preço por produto"),
                     TextoDaTabelaPorTaxa(l.campo(QStringLiteral("TABELA")).comoTexto(),
                                          l.campo(QStringLiteral("TAXA")).comoReal()));
        throw EAbort();
    };
}

TPrecosPorTabela::~TPrecosPorTabela()
{
    // These handlers capture `this`, and the table is destroyed only after this body ends, so they
    // are removed first to keep it from calling back into an object being torn down.
    d->linhas.antesDeEditar = nullptr;
    d->linhas.depoisDeGravar = nullptr;
}

db::TabelaMemoria& TPrecosPorTabela::Linhas() const
{
    return d->linhas;
}

qint64 TPrecosPorTabela::Produto() const
{
    return d->produto;
}

QString TPrecosPorTabela::TextoDoModo(const QString& modo, double taxa)
{
    if (modo == QLatin1String("F"))
        return S("preços por produto  --  digite ao lado");
    // Only the plus sign is added by hand, because a negative rate already brings its minus from
    // the formatting: 5 reads as +5 and -3 as -3.
    return (taxa >= 0 ? QStringLiteral("taxa de +") : QStringLiteral("taxa de "))
           + FormatFloatBR(QStringLiteral(",0.##"), taxa) + S("%  --  sem preço por produto");
}

QString TPrecosPorTabela::TextoDaTabelaPorTaxa(const QString& tabela, double taxa)
{
    return S("A tabela \"") + tabela.trimmed() + S("\" trabalha por TAXA de ")
           + FormatFloatBR(QStringLiteral(",0.##"), taxa)
           + S("% sobre o preço de lista, então ela calcula o preço de todo produto sozinha.\r\n\r\nPara dar um preço "
               "próprio a este produto, use uma tabela do tipo \"preços por produto\" -- ou mude o tipo dela em "
               "Financeiro > Tabela de Preço.");
}

// Posting fires GravarLinha, so confirming an edit also writes it to the database and commits.
void TPrecosPorTabela::ConfirmarEdicao()
{
    if (!d->linhas.ativo() || !d->linhas.editando())
        return;
    // An edit that changed nothing writes nothing.
    if (d->linhas.modificado())
        d->linhas.gravar();
    else
        d->linhas.cancelar();
}

void TPrecosPorTabela::Carregar(qint64 produto)
{
    // Must come before the product changes: a pending edit belongs to the previous product, and
    // GravarLinha takes the product of a new detail from d->produto.
    ConfirmarEdicao();
    d->produto = produto;
    db::TabelaMemoria& t = d->linhas;
    t.fechar();
    // A product not yet saved has no rows to list, so the table stays closed.
    if (produto <= 0)
        return;
    db::Consulta q(d->dados.Transacao(), QLatin1String(kSqlLinhas));
    q.param(QStringLiteral("EMP"), d->empresa());
    q.param(QStringLiteral("PROD"), produto);
    q.executar();
    // The copy writes nothing: the handler after a post joins only once the rows are in.
    t.depoisDeGravar = nullptr;
    // The edit guard is set aside as well, so it cannot refuse the copy of a row that works by
    // rate.
    auto antes = std::move(t.antesDeEditar);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    t.antesDeEditar = nullptr;
    t.abrir();
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        t.acrescentar();
        d->col("TAB").definir(l[size_t(q.indiceDoCampo(QStringLiteral("TAB")))]);
        d->col("TABELA").definir(l[size_t(q.indiceDoCampo(QStringLiteral("TABELA")))]);
        // Trimmed because the mode is later compared with exactly "F"; a padded value would make
        // the row refuse its price.
        d->col("MODO").definir(l[size_t(q.indiceDoCampo(QStringLiteral("MODO")))].comoTexto().trimmed());
        d->col("TAXA").definir(l[size_t(q.indiceDoCampo(QStringLiteral("TAXA")))].comoReal());
        d->col("ITEM_ID").definir(l[size_t(q.indiceDoCampo(QStringLiteral("ITEM_ID")))]);
        d->col("PR_VENDA").definirMoeda(l[size_t(q.indiceDoCampo(QStringLiteral("PR_VENDA")))].comoMoeda());
        d->col("VALOR").definirMoeda(l[size_t(q.indiceDoCampo(QStringLiteral("VALOR")))].comoMoeda());
        t.gravar();
    }
    t.antesDeEditar = std::move(antes);
    t.depoisDeGravar = [this](db::ConjuntoDados&) { GravarLinha(); };
    // Changes only the text shown: a row without its own price appears blank instead of as zero.
    d->col("VALOR").aoObterTexto = [](const db::Campo& c) {
        return c.comoMoeda() > Currency() ? FormatFloatBR(QStringLiteral(",0.00"), c.comoMoeda()) : QString();
    };
    d->col("PR_VENDA").aoObterTexto = [](const db::Campo& c) {
        return FormatFloatBR(QStringLiteral(",0.00"), c.comoMoeda());
    };
    d->col("MODO").aoObterTexto = [this](const db::Campo& c) {
        return TextoDoModo(c.comoTexto(), d->linhas.campo(QStringLiteral("TAXA")).comoReal());
    };
    t.primeiro();
}

void TPrecosPorTabela::GravarLinha()
{
    const qint64 item = d->col("ITEM_ID").comoInteiro();
    const qint64 tab = d->col("TAB").comoInteiro();
    const Currency valor = d->col("VALOR").comoMoeda();
    if (item == 0 && valor <= Currency())
        return;
    db::Transacao& tr = d->dados.Transacao();
    qint64 novo = item;
    if (item > 0 && valor > Currency()) {
        // FATOR is zeroed together with the new price, so the detail holds a fixed price and no
        // factor beside it.
        db::Consulta u(
            tr, QStringLiteral("update TABELA_PRECO_PROD_DETALHE set VALOR = :VAL, FATOR = 0 where CODIGO = :COD"));
        u.paramMoeda(QStringLiteral("VAL"), valor).param(QStringLiteral("COD"), item);
        u.executar();
    } else if (valor > Currency()) {
        novo = d->dados.Numerador(QStringLiteral("TABELA_PRECO_PROD_DETALHE"), QStringLiteral("CODIGO"));
        db::Consulta i(tr,
                       QStringLiteral("insert into TABELA_PRECO_PROD_DETALHE (CODIGO, FK_TAB_PRECO, FK_PRODUTO, VALOR, "
                                      "FATOR, FKEMPRESA) values (:COD, :TAB, :PROD, :VAL, 0, :EMP)"));
        i.param(QStringLiteral("COD"), novo)
            .param(QStringLiteral("TAB"), tab)
            .param(QStringLiteral("PROD"), d->produto);
        i.paramMoeda(QStringLiteral("VAL"), valor).param(QStringLiteral("EMP"), d->empresa());
        i.executar();
    } else {
        db::Consulta x(tr, QStringLiteral("delete from TABELA_PRECO_PROD_DETALHE where CODIGO = :COD"));
        x.param(QStringLiteral("COD"), item);
        x.executar();
        novo = 0;
    }
    d->dados.ComitarConexao();
    // Comes after the commit, so that prices read again from the database already include this
    // change.
    LimparCacheDeTabelaDePreco();
    LogInfo(QStringLiteral("Produto"), QStringLiteral("preco por tabela"),
            QString::asprintf("produto %lld, tabela %lld, preco %.2f", d->produto, tab, valor.ToDouble()));
    // The id changes on an insert (0 to the new number) and on a delete (back to 0). The row must
    // learn it, or the next edit of the same row would insert a second detail or update one that
    // is gone.
    if (novo != item)
        GuardarItemId(novo);
}

// Runs inside the handler of the post that has just finished and posts the row once more. With
// that handler still attached, GravarLinha would run again and, after an insert, repeat the write
// as an update with its own commit.
void TPrecosPorTabela::GuardarItemId(qint64 item)
{
    db::TabelaMemoria& t = d->linhas;
    auto depois = std::move(t.depoisDeGravar);
    auto antes = std::move(t.antesDeEditar);
    t.depoisDeGravar = nullptr;
    t.antesDeEditar = nullptr;
    try {
        t.editar();
        d->col("ITEM_ID").definir(item);
        t.gravar();
    } catch (...) {
        // Restored on failure too; otherwise later edits would stay in memory without reaching the
        // database, and rate tables would accept prices.
        t.depoisDeGravar = std::move(depois);
        t.antesDeEditar = std::move(antes);
        throw;
    }
    t.depoisDeGravar = std::move(depois);
    t.antesDeEditar = std::move(antes);
}

} // namespace kalvo
