// Discount and surcharge of the sale: the edits, the guard of a captured card, the total, and
// the spreading over the items, whose TOTAL always follows their discount and surcharge.

#include "base/Excecoes.h"
#include "checkout/uFechaVenda.h"
#include "checkout/uFechaVendaEstado.h"
#include "checkout/uTelaDePagamento.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "sale/uPrecoVenda.h"

namespace kalvo {

using namespace fechamento;

namespace {

const Currency kCem = Currency::FromInt(100);
// 1 scaled by -3 is 0.001, the largest difference that Mudou still treats as no change.
const Currency kMilesimo = Currency::FromScaled(1, -3);

// Tells a real edit from rounding noise: 10.000 to 10.001 is no change, 10.000 to 10.002 is.
bool Mudou(Currency a, Currency b)
{
    return (a - b).Abs() > kMilesimo;
}

// Strips the punctuation of a document number: "12.345-6" becomes "123456".
QString SoDigitos(const QString& s)
{
    QString r;
    for (const QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

struct TItemDaVenda {
    qint64 codigo;
    Currency valorItem, desconto, acrescimo;
};

// CODIGO breaks ties in ITEM, so the items come in the same order each time. GravarPartes relies
// on that order to match shares with items by index. Null amounts read as 0.
std::vector<TItemDaVenda> ItensDaVenda(qint64 venda)
{
    db::Consulta q(Tr(), QStringLiteral(
        "select CODIGO, coalesce(VALOR_ITEM, 0), coalesce(VDESCONTO, 0), coalesce(ACRESCIMO, 0) from VENDAS_DETALHE "
        "where FKVENDA = :V order by ITEM, CODIGO"));
    q.param(QStringLiteral("V"), venda);
    q.executar();
    std::vector<TItemDaVenda> r;
    for (; !q.eof(); q.proximo())
        r.push_back({q.campo(0).comoInteiro(), q.campo(1).comoMoeda(), q.campo(2).comoMoeda(), q.campo(3).comoMoeda()});
    return r;
}

// Writes one column's shares with the item's total in the same statement, all items at once.
void GravarPartes(qint64 venda, TColunaRateio coluna, const std::vector<TItemDaVenda>& itens,
                  const std::vector<Currency>& partes)
{
    // TOTAL is rewritten in the same statement, so it cannot disagree with the column just
    // changed. An item of 100 with a surcharge of 5 and a new discount share of 10 ends with a
    // TOTAL of 95.
    const QString sql = coluna == TColunaRateio::Desconto
        ? QStringLiteral("update VENDAS_DETALHE set VDESCONTO = :PARTE, TOTAL = VALOR_ITEM - :PARTE + "
                         "coalesce(ACRESCIMO, 0) where CODIGO = :COD")
        : QStringLiteral("update VENDAS_DETALHE set ACRESCIMO = :PARTE, TOTAL = VALOR_ITEM - coalesce(VDESCONTO, 0) "
                         "+ :PARTE where CODIGO = :COD");
    Dados->GravarAtomico(QStringLiteral("rateio na venda %1").arg(venda), [&] {
        // partes must hold one share for each item, in the same order.
        for (size_t i = 0; i < itens.size(); ++i) {
            db::Consulta u(Tr(), sql);
            u.paramMoeda(QStringLiteral("PARTE"), partes[i]).param(QStringLiteral("COD"), itens[i].codigo);
            u.executar();
        }
    }, [] {
        // Setting the same shares twice changes nothing: an unanswered commit is simply redone.
        return false;
    });
}

// The second amount of each base is the item's value with the other column applied, leaving out
// this column's old share. An item of 100 with a discount of 10 and a surcharge of 5 enters as 105
// for a discount and as 90 for a surcharge, so apportioning again does not build on the previous
// shares.
void Ratear(qint64 venda, TColunaRateio coluna, Currency valor, Currency subtotal)
{
    const std::vector<TItemDaVenda> itens = ItensDaVenda(venda);
    std::vector<TItemDoRateio> base;
    for (const TItemDaVenda& i : itens)
        base.push_back({i.valorItem, coluna == TColunaRateio::Desconto ? i.valorItem + i.acrescimo
                                                                      : i.valorItem - i.desconto});
    GravarPartes(venda, coluna, itens, RatearPelosItens(valor, subtotal, base, coluna));
}

} // namespace

// The exit handlers of all four fields ask this first: a card already captured was charged for the
// present total. On false they drop the typed value through SairDaEdicaoDoTotal.
bool TFechaVenda::PodeMudarTotal()
{
    if (!TemCartaoCapturado())
        return true;
    LogAviso(kArea, QStringLiteral("mudanca de total barrada"),
             QStringLiteral("venda %1 | ha cartao capturado no TEF").arg(d->venda));
    d->tela.MostrarAviso(QStringLiteral("Cartão já capturado"),
                         QStringLiteral("Esta venda tem cartão aprovado no TEF, então o total não pode mais mudar.\r\n\r\n"
                                        "Para dar desconto ou acréscimo, cancele antes a transação no TEF."));
    return false;
}

void TFechaVenda::SairDaEdicaoDoTotal()
{
    // The typed value is dropped with the pending edit.
    if (d->editando)
        CancelarEdicao();
}

// Works on the sale in memory; storing the result is left to the caller.
void TFechaVenda::RecalcularTotal()
{
    TVendaDaTela& v = d->v;
    const qint64 padrao = ConfigDoFechamento().ClientePadrao;
    // An identified customer's own document replaces the one typed for the note each time the
    // total is recomputed. The default customer leaves the typed one alone.
    if (v.IdCliente != padrao && !v.CnpjDoCliente.trimmed().isEmpty())
        v.CpfNota = SoDigitos(v.CnpjDoCliente);
    // A subtotal of 200 with a discount of 20 and a surcharge of 5 gives 185; for 4 people the
    // screen shows 46.25 each.
    v.Total = v.Subtotal - v.Desconto + v.Acrescimo;
    // At least one person, so the division below never meets a zero.
    const int pessoas = std::max(1, d->tela.NumeroDePessoas());
    d->tela.MostrarValorPorPessoa(Currency::Quociente(v.Total, pessoas, 2).ToString(2, false));
}

// Spreads the sale's discount over the items and then rereads the sale. It posts any pending edit
// on the way, which is why handlers that go on changing the sale call EditarVenda again
// afterwards.
void TFechaVenda::RatearDesconto()
{
    if (d->editando)
        GravarVenda();
    const TVendaDaTela& v = d->v;
    if (v.Desconto.EhZero()) {
        // No discount left: shares of an earlier one would come back at the closing.
        ZerarRateioDosItens(TColunaRateio::Desconto);
        return;
    }
    // The shares are proportions of the subtotal, so without a positive one there is nothing to
    // divide by.
    if (v.Subtotal <= Currency())
        return;
    Ratear(d->venda, TColunaRateio::Desconto, v.Desconto, v.Subtotal);
    RelerVenda();
}

void TFechaVenda::RatearAcrescimo()
{
    if (d->editando)
        GravarVenda();
    const TVendaDaTela& v = d->v;
    // As with the discount, a zero surcharge clears old shares from the items instead of leaving
    // them there.
    if (v.Acrescimo.EhZero()) {
        ZerarRateioDosItens(TColunaRateio::Acrescimo);
        return;
    }
    if (v.Subtotal <= Currency())
        return;
    Ratear(d->venda, TColunaRateio::Acrescimo, v.Acrescimo, v.Subtotal);
    RelerVenda();
}

// Sets one column to 0 on the sale's items and rebuilds TOTAL from the other column. The filter
// touches only items that hold a value, so the affected count tells whether there is anything to
// commit and log.
void TFechaVenda::ZerarRateioDosItens(TColunaRateio coluna)
{
    const bool desconto = coluna == TColunaRateio::Desconto;
    const QString nome = desconto ? QStringLiteral("VDESCONTO") : QStringLiteral("ACRESCIMO");
    try {
        db::Consulta u(Tr(), desconto
                                 ? QStringLiteral("update VENDAS_DETALHE set VDESCONTO = 0, TOTAL = VALOR_ITEM + "
                                                  "coalesce(ACRESCIMO, 0) where FKVENDA = :V and coalesce(VDESCONTO, 0) <> 0")
                                 : QStringLiteral("update VENDAS_DETALHE set ACRESCIMO = 0, TOTAL = VALOR_ITEM - "
                                                  "coalesce(VDESCONTO, 0) where FKVENDA = :V and coalesce(ACRESCIMO, 0) <> 0"));
        u.param(QStringLiteral("V"), d->venda);
        u.executar();
        const qint64 n = u.linhasAfetadas();
        if (n > 0) {
            Comitar();
            LogInfo(kArea, QStringLiteral("rateio antigo zerado nos itens"),
                    QStringLiteral("venda %1 | coluna %2 | %3 item(ns)").arg(d->venda).arg(nome).arg(n));
        }
    } catch (const std::exception& e) {
        // A failure here is logged and not raised, so the field edit that called this carries on.
        LogErro(kArea, QStringLiteral("nao zerei o rateio dos itens"), nome + QStringLiteral(": ") + MensagemDaExcecao(e));
    }
}

void TFechaVenda::ZerarNulosDaVenda()
{
    if (!d->v.ValoresNulos)
        return;
    // Loaded nulls already read as 0: posting stores them.
    EditarVenda();
    GravarVenda();
}

// The items win over the header: if they add up to 120 and the header says 118, the header's
// subtotal is set to 120 and posted. Only the subtotal is assigned here.
void TFechaVenda::AcertarSubtotal()
{
    const Currency soma = db::LerValor(Tr(),
                                       QStringLiteral("select coalesce(sum(VALOR_ITEM), 0) from VENDAS_DETALHE where FKVENDA = :V"),
                                       [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); })
                              .comoMoeda();
    if (MesmoValor(soma, d->v.Subtotal))
        return;
    LogAviso(kArea, QStringLiteral("subtotal da venda estava atrasado"),
             QStringLiteral("venda %1 | cabecalho %2 | itens %3 | o pagamento passa a valer o dos itens")
                 .arg(d->venda)
                 .arg(Log2(d->v.Subtotal), Log2(soma)));
    EditarVenda().Subtotal = soma;
    GravarVenda();
}

Currency TFechaVenda::DescontoDosItens() const
{
    return db::LerValor(Tr(), QStringLiteral("select coalesce(sum(VDESCONTO), 0) from VENDAS_DETALHE where FKVENDA = :V"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); })
        .comoMoeda();
}

Currency TFechaVenda::SomaAcrescimosDosItens() const
{
    return db::LerValor(Tr(), QStringLiteral("select coalesce(sum(ACRESCIMO), 0) from VENDAS_DETALHE where FKVENDA = :V"),
                        [&](db::Consulta& q) { q.param(QStringLiteral("V"), d->venda); })
        .comoMoeda();
}

// True means that the price table was changed and the edit is still open, so posting it is up to
// the caller.
bool TFechaVenda::AcertarTabelaDoCliente()
{
    if (!TabelaDePrecoAtiva())
        return false;
    const int tabela = TabelaDePrecoDoCliente(int(Venda().IdCliente));
    if (tabela == Venda().FkTabela)
        return false;
    EditarVenda().FkTabela = tabela;
    return true;
}

// Copies the items' discounts to a header that has none; a discount already on the header is left
// as it is. The edit stays open and the total is not recomputed here.
void TFechaVenda::TrazerDescontoDosItens()
{
    if (!d->v.Desconto.EhZero())
        return;
    const Currency soma = DescontoDosItens();
    if (soma <= Currency())
        return;
    TVendaDaTela& v = EditarVenda();
    v.Desconto = soma;
    // Items' discounts of 15 on a subtotal of 200 give 7.50 percent.
    if (v.Subtotal > Currency())
        v.Percentual = Currency::Proporcao(soma, kCem, v.Subtotal, 2);
}

// True only when each part of the discount comes from the items' own percents. An item of 200 at
// 10 percent should carry 20, and the tolerance is 200 * 0.00005 + 0.01 = 0.02, so 20.02 still
// counts as its own and 20.03 does not. The conclusion uses this to skip the supervisor.
bool TFechaVenda::DescontoSoDosItens() const
{
    // An item's own discount keeps the percent it was given with; a share of the sale's does not.
    db::Consulta q(Tr(), QStringLiteral(
        "select coalesce(sum(VDESCONTO), 0), coalesce(sum(iif(coalesce(PDESCONTO, 0) > 0 and "
        "abs(VDESCONTO - VALOR_ITEM * PDESCONTO / 100) <= VALOR_ITEM * 0.00005 + 0.01, VDESCONTO, 0)), 0) "
        "from VENDAS_DETALHE where FKVENDA = :V"));
    q.param(QStringLiteral("V"), d->venda);
    q.executar();
    const Currency todos = q.campo(0).comoMoeda(), proprios = q.campo(1).comoMoeda();
    // Three things must hold: there is a discount, the items' own discounts make up all of it, and
    // the header shows the same amount. A further discount on the sale breaks the last one.
    return todos > Currency() && MesmoValor(todos, proprios) && MesmoValor(d->v.Desconto, todos);
}

void TFechaVenda::edtPercenutalEnter()
{
    FValorDescontoInicial = d->v.Desconto;
}

void TFechaVenda::edtDescontoEnter()
{
    FPercentualInicial = d->v.Percentual;
}

// The percent rules here and the value follows: 10 percent on 200 gives 20. A positive discount
// also clears the surcharge, on the header and on the items, when SemOrigem holds.
void TFechaVenda::edtPercenutalExit(Currency percentual)
{
    if (!PodeMudarTotal())
        return SairDaEdicaoDoTotal();
    TVendaDaTela& v = EditarVenda();
    v.Percentual = percentual;
    if (Mudou(v.Percentual, FPercentualInicial)) {
        if (v.SemOrigem()) {
            v.Desconto = Currency::Proporcao(v.Subtotal, v.Percentual, kCem, 2);
            if (v.Percentual > Currency()) {
                v.PercentualAcrescimo = Currency();
                v.Acrescimo = Currency();
                ZerarRateioDosItens(TColunaRateio::Acrescimo);
            }
        }
        // The total is recomputed before posting, so the stored sale matches the new discount. The
        // shares come after that, and the edit is then opened again.
        RecalcularTotal();
        GravarVenda();
        RatearDesconto();
        EditarVenda();
        // The items now carry this discount: the value field starts from it.
        FPercentualInicial = d->v.Percentual;
        FValorDescontoInicial = d->v.Desconto;
    } else {
        RecalcularTotal();
    }
    // Payment lines are rebuilt only on a cashier terminal, even if the percent did not change.
    if (Dados->TerminalCaixa)
        RefazerPagamentos();
}

// The mirror of the percent field: the value rules and the percent is worked out from it, so 15 on
// 200 becomes 7.50. The derived percent is skipped when the subtotal is not positive.
void TFechaVenda::edtDescontoExit(Currency desconto)
{
    if (!PodeMudarTotal())
        return SairDaEdicaoDoTotal();
    TVendaDaTela& v = EditarVenda();
    v.Desconto = desconto;
    RecalcularTotal();
    if (v.Subtotal > Currency())
        v.Percentual = Currency::Proporcao(v.Desconto, kCem, v.Subtotal, 2);
    if (v.Desconto > Currency()) {
        v.PercentualAcrescimo = Currency();
        v.Acrescimo = Currency();
        ZerarRateioDosItens(TColunaRateio::Acrescimo);
        // Computed a second time because clearing the surcharge has just changed the total.
        RecalcularTotal();
    }
    if (Mudou(v.Desconto, FValorDescontoInicial)) {
        GravarVenda();
        RatearDesconto();
        EditarVenda();
        // Both starting values move to what is now stored, so leaving either field again without
        // typing does not apportion once more.
        FValorDescontoInicial = d->v.Desconto;
        FPercentualInicial = d->v.Percentual;
    }
    if (Dados->TerminalCaixa) {
        RefazerPagamentos();
        if (d->tela.NaPaginaDePagamento()) {
            if (ConfigDoFechamento().HabilitaAcrescimo)
                d->tela.FocarPercentualAcrescimo();
            else
                d->tela.FocarValor();
        }
    }
}

void TFechaVenda::edtPercentualAcrescimoExit(Currency percentual)
{
    if (!PodeMudarTotal())
        return SairDaEdicaoDoTotal();
    // With surcharges switched off in the settings, the typed value is ignored before any edit is
    // opened.
    if (!ConfigDoFechamento().HabilitaAcrescimo)
        return;
    TVendaDaTela& v = EditarVenda();
    v.PercentualAcrescimo = percentual;
    // 5 percent on a subtotal of 200 gives a surcharge of 10. The base is the plain subtotal, not
    // the amount after a discount.
    v.Acrescimo = Currency::Proporcao(v.Subtotal, v.PercentualAcrescimo, kCem, 2);
    if (v.PercentualAcrescimo > Currency() && v.SemOrigem()) {
        v.Percentual = Currency();
        v.Desconto = Currency();
        ZerarRateioDosItens(TColunaRateio::Desconto);
    }
    RatearAcrescimo();
    // RatearAcrescimo has posted the pending edit, so a new one is opened before the total
    // changes.
    EditarVenda();
    RecalcularTotal();
    RefazerPagamentos();
}

// Takes the surcharge as a value and derives its percent from the subtotal, so 10 on 200 becomes
// 5.00. A positive surcharge then pushes out the discount, under the same SemOrigem condition as
// in the percent field.
void TFechaVenda::edtAcrescimoExit(Currency acrescimo)
{
    if (!PodeMudarTotal())
        return SairDaEdicaoDoTotal();
    if (!ConfigDoFechamento().HabilitaAcrescimo)
        return;
    TVendaDaTela& v = EditarVenda();
    v.Acrescimo = acrescimo;
    RecalcularTotal();
    if (v.Subtotal > Currency())
        v.PercentualAcrescimo = Currency::Proporcao(v.Acrescimo, kCem, v.Subtotal, 2);
    if (v.Acrescimo > Currency()) {
        if (v.PercentualAcrescimo > Currency() && v.SemOrigem()) {
            v.Percentual = Currency();
            v.Desconto = Currency();
            ZerarRateioDosItens(TColunaRateio::Desconto);
        }
        RatearAcrescimo();
        EditarVenda();
    }
    if (Dados->TerminalCaixa) {
        RefazerPagamentos();
        if (d->tela.NaPaginaDePagamento())
            d->tela.FocarValor();
    }
}

} // namespace kalvo
