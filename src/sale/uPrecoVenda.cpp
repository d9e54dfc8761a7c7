/*
 * Works out the unit price of a sale line and rewrites prices already stored in a sale. The
 * customer's price table is asked first; only when it gives no price do the product's own rules of
 * list, wholesale band and promotion decide. Table lookups share one in-memory state, filled on
 * demand through the read transaction, while changes to sale lines run inside a level of the main
 * transaction. Whoever changes lines here must then rebuild the sale's totals in that same
 * transaction. The noexcept entry points turn database errors into a log entry and a neutral
 * result.
 */
#include "sale/uPrecoVenda.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Consulta.h"
#include "sale/uEntradaDaVenda.h"
#include "sale/uLinhaDoProduto.h"
#include "sale/uVendaKalvo.h"

#include <set>
#include <unordered_map>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("TabelaPreco");

// The loaded table and the last customer's answer, until another table or customer is asked
// or the registries clear them after a save.
struct TEstadoDasTabelas {
    // 0 means nothing is loaded; regra and itens may be used only while this holds the table asked
    // for.
    int tabela = 0;
    TRegraDaTabela regra;
    std::unordered_map<int, TItemDaTabela> itens;
    // Tells a cached answer of "no table" (tabelaDoCliente 0) from a customer that was not asked
    // yet.
    bool temCliente = false;
    int cliente = 0;
    int tabelaDoCliente = 0;
};

TEstadoDasTabelas& Estado()
{
    static TEstadoDasTabelas e;
    return e;
}

// Rounds to two places with halves away from zero: 10.005 becomes 10.01.
Currency Arredondado(Currency v)
{
    return v.Arredondado(2, arMeioLongeDoZero);
}

Currency VezesReal(Currency v, double fator)
{
    return Arredondado(Currency::FromDouble(v.ToDouble() * fator));
}

// Expects a current row with the columns of kSqlRegrasDoProduto. The dates arrive without a
// coalesce because a missing date has its own meaning in PrecoDeVendaVigente.
TRegrasDoProduto RegrasDaLinha(const db::Consulta& q)
{
    TRegrasDoProduto r;
    r.Lista = q.campo(QStringLiteral("PR_VENDA")).comoMoeda();
    r.Atacado = q.campo(QStringLiteral("PRECO_ATACADO")).comoMoeda();
    r.QtdAtacado = q.campo(QStringLiteral("QTD_ATACADO")).comoReal();
    r.PromoVarejo = q.campo(QStringLiteral("PRECO_PROMO_VAREJO")).comoMoeda();
    r.PromoAtacado = q.campo(QStringLiteral("PRECO_PROMO_ATACADO")).comoMoeda();
    r.InicioPromocao = q.campo(QStringLiteral("INICIO_PROMOCAO")).comoData();
    r.FimPromocao = q.campo(QStringLiteral("FIM_PROMOCAO")).comoData();
    return r;
}

// Amounts that are NULL come back as 0, which the price rules read as "not set".
const QString kSqlRegrasDoProduto = QStringLiteral(
    "select coalesce(PR_VENDA, 0) PR_VENDA, coalesce(PRECO_ATACADO, 0) PRECO_ATACADO, "
    "coalesce(QTD_ATACADO, 0) QTD_ATACADO, coalesce(PRECO_PROMO_VAREJO, 0) PRECO_PROMO_VAREJO, "
    "coalesce(PRECO_PROMO_ATACADO, 0) PRECO_PROMO_ATACADO, coalesce(PREFIXO_BALANCA, '') PREFIXO_BALANCA, "
    "INICIO_PROMOCAO, FIM_PROMOCAO from PRODUTO where CODIGO = :ID");

// Rebuilds the totals from the lines while keeping the surcharge stored on the sale itself. It
// reads through the caller's transaction, so it must run after the line updates it has to count.
void AtualizarTotaisDaVenda(db::Transacao& tr, qint64 venda)
{
    db::Consulta a(tr, QStringLiteral("select coalesce(ACRESCIMO, 0) from VENDAS_MASTER where CODIGO = :V"));
    a.param(QStringLiteral("V"), venda);
    a.executar();
    GravarTotaisDaVenda(tr, venda, TotaisDasLinhas(tr, venda, a.vazia() ? Currency() : a.campo(0).comoMoeda()));
}

// The band re-check inside a level already open on tr; throws on failure.
int FaixaNaTransacao(db::Transacao& tr, qint64 venda, int produto, int cliente, const QString& area)
{
    db::Consulta p(tr, kSqlRegrasDoProduto);
    p.param(QStringLiteral("ID"), produto);
    p.executar();
    // Products with a scale prefix have no wholesale band, so their lines are left alone, as are
    // those of a product that is not found.
    if (p.vazia() || !p.campo(QStringLiteral("PREFIXO_BALANCA")).comoTexto().trimmed().isEmpty())
        return 0;
    const TRegrasDoProduto regras = RegrasDaLinha(p);
    if (regras.QtdAtacado <= 0 || regras.Atacado <= Currency())
        return 0;
    Currency daTabela;
    // A price from the customer's table outranks the band, so such a product is not touched here.
    if (PrecoDoClienteParaProduto(cliente, produto, daTabela, regras.Lista))
        return 0;

    // The band looks at the product's whole quantity in the sale: two lines of 6 together reach a
    // band of 12.
    db::Consulta soma(tr, QStringLiteral(
        "select coalesce(sum(QTD), 0) TOTAL from VENDAS_DETALHE where FKVENDA = :VEN and ID_PRODUTO = :ID"));
    soma.param(QStringLiteral("VEN"), venda).param(QStringLiteral("ID"), produto);
    soma.executar();
    const double quantidade = soma.campo(0).comoReal();
    const Currency preco = Arredondado(PrecoDeVendaVigente(regras, quantidade, QDate::currentDate()));
    if (preco <= Currency())
        return 0;

    // Only undiscounted lines priced by the rules ('R') are changed, which is why TOTAL needs no
    // discount term. The last condition skips lines already at this price, so the affected rows
    // count real changes. With QTD 12, price 8.50 and surcharge 3.00, VALOR_ITEM is 102.00 and
    // TOTAL 105.00.
    db::Consulta u(tr, QStringLiteral(
        "update VENDAS_DETALHE set PRECO = :PRE, VALOR_ITEM = QTD * :PRE, "
        "TOTAL = QTD * :PRE + coalesce(ACRESCIMO, 0) where FKVENDA = :VEN and ID_PRODUTO = :ID "
        "and ORIGEM_PRECO = 'R' and coalesce(VDESCONTO, 0) = 0 and coalesce(PRECO, 0) <> :PRE"));
    u.paramMoeda(QStringLiteral("PRE"), preco).param(QStringLiteral("VEN"), venda).param(QStringLiteral("ID"), produto);
    u.executar();
    const int linhas = int(u.linhasAfetadas());
    if (linhas > 0) {
        AtualizarTotaisDaVenda(tr, venda);
        LogInfo(area, QStringLiteral("preco devolvido pela faixa de atacado"),
                QStringLiteral("venda %1, produto %2, quantidade %3, preco %4, %5 linha(s)")
                    .arg(venda)
                    .arg(produto)
                    .arg(quantidade, 0, 'f', 3)
                    .arg(preco.ToStringPonto(4))
                    .arg(linhas));
    }
    return linhas;
}

} // namespace

// Mode P applies one percentage to the list price and ignores the item; any other mode needs an
// item row. Encontrado false tells the caller to go on to the product's own rules.
TPrecoDaTabela PrecoDaRegra(const TRegraDaTabela& regra, const TItemDaTabela* item, Currency lista)
{
    TPrecoDaTabela r;
    if (regra.Modo.trimmed().toUpper() == u"P") {
        // A rate of 0 counts as no table price rather than as the list price, so wholesale and
        // promotion still apply.
        if (regra.Acrescimo == 0 || lista <= Currency())
            return r;
        // Acrescimo is a percentage and may be negative: a list price of 10.00 gives 10.50 at 5
        // and 9.00 at -10. At -100 or below nothing positive is left and the price is refused.
        r.Preco = VezesReal(lista, 1 + regra.Acrescimo / 100);
        r.Encontrado = r.Preco > Currency();
        if (!r.Encontrado)
            r.Preco = Currency();
        return r;
    }
    if (!item)
        return r;
    // A fixed value wins over the factor and needs no list price. The factor multiplies the list
    // price: 0.9 on 20.00 gives 18.00.
    if (item->Valor > Currency()) {
        r.Encontrado = true;
        r.Preco = item->Valor;
    } else if (item->Fator > 0 && lista > Currency()) {
        r.Encontrado = true;
        r.Preco = VezesReal(lista, item->Fator);
    }
    return r;
}

Currency PrecoDeVendaVigente(const TRegrasDoProduto& p, double quantidade, const QDate& hoje)
{
    Currency preco = p.Lista;
    const bool naFaixa = p.QtdAtacado > 0 && quantidade >= p.QtdAtacado;
    // A missing start date means already started, but a missing end date means no promotion. Both
    // the first and the last day are included.
    const bool comecou = p.InicioPromocao.isNull() || p.InicioPromocao <= hoje;
    const bool naPromocao = comecou && p.FimPromocao.isValid() && hoje <= p.FimPromocao;
    if (naPromocao) {
        // The order matters: the wholesale promotion is tested second so that it overrides the
        // retail one once the quantity reaches the band.
        if (p.PromoVarejo > Currency())
            preco = p.PromoVarejo;
        if (naFaixa && p.PromoAtacado > Currency())
            preco = p.PromoAtacado;
    } else if (naFaixa && p.Atacado > Currency()) {
        preco = p.Atacado;
    }
    return preco;
}

// The braces fill TRegrasDoProduto by position, so the argument order here must follow the order
// of its fields.
Currency PrecoDeVendaVigente(Currency lista, Currency atacado, double qtdAtacado, Currency promoVarejo,
                             Currency promoAtacado, const QDate& inicio, const QDate& fim, double quantidade)
{
    return PrecoDeVendaVigente({lista, atacado, qtdAtacado, promoVarejo, promoAtacado, inicio, fim}, quantidade,
                               QDate::currentDate());
}

// Works on its own copy, so the caller's rules keep their band. A retail promotion still applies
// to scale products.
TRegrasDoProduto SemAtacadoSeDeBalanca(TRegrasDoProduto p, const QString& prefixoBalanca)
{
    if (!prefixoBalanca.trimmed().isEmpty()) {
        p.QtdAtacado = 0;
        p.Atacado = Currency();
        p.PromoAtacado = Currency();
    }
    return p;
}

// Any failure, including a company query that is not open or is empty, counts as "tables off", so
// pricing falls back to the product's rules.
bool TabelaDePrecoAtiva() noexcept
{
    try {
        if (!Dados)
            return false;
        const auto& e = Dados->qryEmpresa();
        return e.ativo() && !e.vazio() && e.campo(QStringLiteral("TABELA_PRECO")).comoTexto().trimmed() == u"S";
    } catch (...) {
        return false;
    }
}

int TabelaDePrecoDoCliente(int cliente) noexcept
{
    // The company's flag is checked before the cache, so switching tables off takes effect even
    // for a customer already cached.
    if (cliente <= 0 || !TabelaDePrecoAtiva())
        return 0;
    auto& e = Estado();
    if (e.temCliente && e.cliente == cliente)
        return e.tabelaDoCliente;
    try {
        Dados->GarantirTransacaoLeitura();
        // The table must be active and belong to the current company; otherwise the customer is
        // treated as having none.
        const db::Valor v = db::LerValor(
            Dados->TransacaoLeitura(),
            QStringLiteral("select T.CODIGO from PESSOA P join TABELA_PRECO T on T.CODIGO = P.TABELA_PRECO_PESSOA "
                           "where P.CODIGO = :PES and T.ATIVO = 'S' and T.FKEMPRESA = :EMP"),
            [&](db::Consulta& q) {
                q.param(QStringLiteral("PES"), cliente);
                q.param(QStringLiteral("EMP"), Dados->qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro());
            });
        // Stored only after the read succeeded. A failed read returns 0 without being remembered,
        // so the next call tries again.
        e.temCliente = true;
        e.cliente = cliente;
        e.tabelaDoCliente = int(v.comoInteiro());
        return e.tabelaDoCliente;
    } catch (const std::exception& x) {
        LogErro(kArea, QStringLiteral("nao foi possivel ler a tabela do cliente"),
                QStringLiteral("cliente %1: %2").arg(cliente).arg(MensagemDaExcecao(x)));
        return 0;
    }
}

// Can throw on a database error. If the table does not exist it returns quietly with e.tabela at
// 0, which callers must check.
void CarregarTabelaDePreco(int tabela)
{
    auto& e = Estado();
    if (tabela == e.tabela)
        return;
    // The old table is dropped before the first read, and e.tabela is set only after the last row.
    // If a read throws halfway, the partial items are therefore never taken for a loaded table.
    e.itens.clear();
    e.tabela = 0;
    Dados->GarantirTransacaoLeitura();
    db::Transacao& tr = Dados->TransacaoLeitura();
    db::Consulta t(tr, QStringLiteral(
        "select coalesce(MODO, 'P') MODO, coalesce(ACRESCIMO, 0) ACRESCIMO from TABELA_PRECO where CODIGO = :TAB"));
    t.param(QStringLiteral("TAB"), tabela);
    t.executar();
    if (t.vazia())
        return;
    e.regra.Modo = t.campo(0).comoTexto().trimmed();
    e.regra.Acrescimo = t.campo(1).comoReal();
    db::Consulta itens(
        tr, QStringLiteral("select FK_PRODUTO, VALOR, FATOR from TABELA_PRECO_PROD_DETALHE where FK_TAB_PRECO = :TAB"));
    itens.param(QStringLiteral("TAB"), tabela);
    itens.executar();
    for (; !itens.eof(); itens.proximo()) {
        const int produto = int(itens.campo(0).comoInteiro());
        // Should a product appear twice, the last row read replaces the earlier one.
        if (produto > 0)
            e.itens[produto] = {itens.campo(1).comoMoeda(), itens.campo(2).comoReal()};
    }
    e.tabela = tabela;
    LogInfo(kArea, QStringLiteral("tabela carregada"),
            QStringLiteral("tabela %1, %2 produto(s)").arg(tabela).arg(e.itens.size()));
}

TPrecoDaTabela PrecoPelaTabela(int tabela, int produto, Currency lista)
{
    if (tabela <= 0 || produto <= 0)
        return {};
    CarregarTabelaDePreco(tabela);
    const auto& e = Estado();
    // The load found no such table, so the rule still held in the state belongs to another one and
    // must not be used.
    if (e.tabela != tabela)
        return {};
    const auto achou = e.itens.find(produto);
    const TPrecoDaTabela r = PrecoDaRegra(e.regra, achou == e.itens.end() ? nullptr : &achou->second, lista);
    // With a rate and a list price both present, mode P fails only when the result rounds to 0 or
    // less, such as a rate of -100, so this is the one case logged.
    if (!r.Encontrado && e.regra.Modo.toUpper() == u"P" && e.regra.Acrescimo != 0 && lista > Currency())
        LogAviso(kArea, QStringLiteral("taxa da tabela zeraria o preco - ignorada"),
                 QStringLiteral("tabela %1, taxa %2%, lista %3")
                     .arg(tabela)
                     .arg(e.regra.Acrescimo, 0, 'f', 2)
                     .arg(lista.ToStringPonto(2)));
    return r;
}

// preco is always assigned first: it holds the list price when the answer is false and the table
// price when it is true.
bool PrecoDoClienteParaProduto(int cliente, int produto, Currency& preco, Currency lista)
{
    preco = lista;
    const int tabela = TabelaDePrecoDoCliente(cliente);
    if (tabela == 0)
        return false;
    const TPrecoDaTabela r = PrecoPelaTabela(tabela, produto, lista);
    if (!r.Encontrado)
        return false;
    preco = r.Preco;
    return true;
}

// Needed after a table or a customer's link to one is saved, since otherwise the cached rule,
// items and customer answer stay in use.
void LimparCacheDeTabelaDePreco() noexcept
{
    auto& e = Estado();
    e.tabela = 0;
    e.regra = {};
    e.itens.clear();
    e.temCliente = false;
    e.cliente = 0;
    e.tabelaDoCliente = 0;
}

Currency CalcularPrecoVirtual(int cliente, int produto, const TRegrasDoProduto& regras, const QString& prefixoBalanca,
                              const QString& entrada, const QString& quantidadeDoCampo)
{
    // A quantity typed in the entry, as in "24*code", takes precedence over the quantity field. It
    // matters only for the product's rules, because a table price does not depend on quantity.
    const double quantidade =
        TemQuantidadeNaEntrada(entrada) ? QuantidadeDaEntrada(entrada) : QuantidadeDoCampo(quantidadeDoCampo);
    Currency preco;
    if (PrecoDoClienteParaProduto(cliente, produto, preco, regras.Lista))
        return preco;
    return PrecoDeVendaVigente(SemAtacadoSeDeBalanca(regras, prefixoBalanca), quantidade, QDate::currentDate());
}

namespace {
bool Sim(const QString& flag)
{
    return flag.trimmed() == u"S";
}
} // namespace

bool TravarPreco(const QString& bloquearPreco, const QString& precoVariavel)
{
    return Sim(bloquearPreco) && !Sim(precoVariavel);
}

bool ModoCaixaRapido(const QString& caixaRapido, const QString& precoVariavel)
{
    return !Sim(precoVariavel) && Sim(caixaRapido);
}

// Each later condition replaces the earlier result instead of adding to it. With a product present
// only the price lock and the variable price count, so caixaRapido "S" with bloquearPreco "N" is
// read-only without a product and editable with one. A variable price keeps the field editable in
// all cases.
bool CampoDoPrecoSomenteLeitura(const QString& caixaRapido, const QString& bloquearPreco,
                                const QString& precoVariavel, bool comProduto)
{
    bool somenteLeitura = TravarPreco(bloquearPreco, precoVariavel);
    if (Sim(caixaRapido))
        somenteLeitura = ModoCaixaRapido(caixaRapido, precoVariavel);
    if (comProduto)
        somenteLeitura = !Sim(precoVariavel) && Sim(bloquearPreco);
    return somenteLeitura;
}

// Returns the number of price changes; 0 also stands for a failure, which only the log tells
// apart.
int ReprecificarVendaPeloCliente(qint64 venda, int cliente) noexcept
{
    if (venda <= 0 || !Dados)
        return 0;
    const int tabela = TabelaDePrecoDoCliente(cliente);
    int mudados = 0;
    try {
        db::Transacao& tr = Dados->Transacao();
        db::EmUmNivel(tr, [&] {
            // Only prices that came from the rules ('R') or a table ('T') are candidates, and only
            // on lines that kept their list price in PR_VENDA, the base for recalculating.
            db::Consulta itens(tr, QStringLiteral(
                "select CODIGO, ID_PRODUTO, QTD, PRECO, coalesce(VDESCONTO, 0) VDESCONTO, "
                "coalesce(ACRESCIMO, 0) ACRESCIMO, PR_VENDA, ORIGEM_PRECO from VENDAS_DETALHE "
                "where FKVENDA = :VEN and ORIGEM_PRECO in ('R', 'T') and PR_VENDA is not null order by CODIGO"));
            itens.param(QStringLiteral("VEN"), venda);
            itens.executar();
            db::Consulta atualizar(tr, QStringLiteral(
                "update VENDAS_DETALHE set PRECO = :PRE, VALOR_ITEM = :VIT, TOTAL = :TOT, ORIGEM_PRECO = :ORI "
                "where CODIGO = :COD"));
            std::set<int> deVolta; // products whose lines went back to their own rules
            bool mudou = false;
            for (; !itens.eof(); itens.proximo()) {
                const int produto = int(itens.campo(QStringLiteral("ID_PRODUTO")).comoInteiro());
                const Currency lista = itens.campo(QStringLiteral("PR_VENDA")).comoMoeda();
                const double qtd = itens.campo(QStringLiteral("QTD")).comoReal();
                const QString origem = itens.campo(QStringLiteral("ORIGEM_PRECO")).comoTexto().trimmed();
                Currency novo;
                QChar novaOrigem;
                const TPrecoDaTabela t = tabela ? PrecoPelaTabela(tabela, produto, lista) : TPrecoDaTabela{};
                if (t.Encontrado) {
                    novo = t.Preco;
                    novaOrigem = QLatin1Char(origem_preco::Tabela);
                } else if (origem == QLatin1Char(origem_preco::Tabela)) {
                    // The line had a table price that no longer applies, so it goes back to the
                    // product's rules, first judged by its own quantity alone.
                    db::Consulta p(tr, kSqlRegrasDoProduto);
                    p.param(QStringLiteral("ID"), produto);
                    p.executar();
                    TRegrasDoProduto regras;
                    if (!p.vazia())
                        regras = SemAtacadoSeDeBalanca(RegrasDaLinha(p),
                                                       p.campo(QStringLiteral("PREFIXO_BALANCA")).comoTexto());
                    // The list price stored on the line replaces the product's current one. It is
                    // also the only price left when the product is not found.
                    regras.Lista = lista;
                    novo = PrecoDeVendaVigente(regras, qtd, QDate::currentDate());
                    novaOrigem = QLatin1Char(origem_preco::Regras);
                    deVolta.insert(produto);
                } else {
                    // A line already under the product's rules, with no table price to take, keeps
                    // its price.
                    continue;
                }
                novo = Arredondado(novo);
                const bool outroPreco = novo != Arredondado(itens.campo(QStringLiteral("PRECO")).comoMoeda());
                // A line whose price stays equal but whose origin changes is still written, so
                // that later runs treat it correctly; it just does not count in mudados.
                if (!outroPreco && origem == novaOrigem)
                    continue;
                // The line's discount and surcharge are kept as amounts: 3 units at 8.50 give
                // 25.50, and with 1.00 off and 0.50 added the total is 25.00.
                const Currency vit = Currency::Produto(novo, Currency::FromDouble(qtd), 2, arMeioLongeDoZero);
                const Currency tot = vit - itens.campo(QStringLiteral("VDESCONTO")).comoMoeda() +
                                     itens.campo(QStringLiteral("ACRESCIMO")).comoMoeda();
                atualizar.paramMoeda(QStringLiteral("PRE"), novo)
                    .paramMoeda(QStringLiteral("VIT"), vit)
                    .paramMoeda(QStringLiteral("TOT"), tot)
                    .param(QStringLiteral("ORI"), QString(novaOrigem))
                    .param(QStringLiteral("COD"), itens.campo(QStringLiteral("CODIGO")).comoInteiro());
                atualizar.executar();
                mudou = true;
                if (outroPreco)
                    ++mudados;
            }
            // Has to wait until the loop ends: the band sums all lines of the product and updates
            // only those already stored with origin 'R'. The set makes each product run once,
            // however many lines it has.
            for (const int produto : deVolta)
                mudados += FaixaNaTransacao(tr, venda, produto, cliente, QStringLiteral("Kalvo"));
            // Tests mudou rather than mudados, as lines may have been rewritten without a new unit
            // price.
            if (mudou)
                AtualizarTotaisDaVenda(tr, venda);
        });
    } catch (const std::exception& x) {
        LogErro(kArea, QStringLiteral("nao foi possivel reprecificar a venda"),
                QStringLiteral("venda %1, cliente %2: %3").arg(venda).arg(cliente).arg(MensagemDaExcecao(x)));
        return 0;
    }
    if (mudados > 0)
        LogInfo(kArea, QStringLiteral("venda reprecificada pela tabela do cliente"),
                QStringLiteral("venda %1, cliente %2, tabela %3, %4 item(ns)")
                    .arg(venda)
                    .arg(cliente)
                    .arg(tabela)
                    .arg(mudados));
    return mudados;
}

// Opens its own level around the band check, for callers that changed the quantity of one product.
// A result of 0 means nothing to change or a logged failure.
int ConferirFaixaDeAtacado(qint64 venda, int produto, int cliente, const QString& area) noexcept
{
    if (venda <= 0 || produto <= 0 || !Dados)
        return 0;
    int linhas = 0;
    try {
        db::Transacao& tr = Dados->Transacao();
        db::EmUmNivel(tr, [&] { linhas = FaixaNaTransacao(tr, venda, produto, cliente, area); });
    } catch (const std::exception& x) {
        LogErro(area, QStringLiteral("nao foi possivel reconferir a faixa de atacado"),
                QStringLiteral("venda %1, produto %2: %3").arg(venda).arg(produto).arg(MensagemDaExcecao(x)));
        return 0;
    }
    return linhas;
}

} // namespace kalvo
