/*
 * Calculates interest, amounts due, save checks and totals for settling a title, as functions
 * without shared state. The caller carries the results along: AbrirBaixa gives the interest,
 * SaldoComJuros and ValorAReceber turn it into the amount due, and ConferirBaixa tests the entry
 * against that amount. TotaisDoTitulo works from sums over the receipts, not from a previous
 * total.
 */
#include "people/uRegrasBaixa.h"

#include "data/services/uServicosFinanceiros.h"

namespace kalvo {

namespace {

const Currency kCem = Currency::FromInt(100);
const Currency kUmCentavo = Currency::FromRaw(Currency::Escala / 100);

// Goes through Currency so that percentages round by the same rule as money.
double DuasCasas(double v) { return Currency::FromDouble(v).Arredondado(2).ToDouble(); }

} // namespace

TAberturaBaixa AbrirBaixa(Currency valorParcela, const QDate& vencimento, const QDate& hoje, int carencia,
                          double jurosDia)
{
    TAberturaBaixa a;
    a.diasAtraso = DiasAtraso(vencimento, hoje, carencia);
    // The percentage is rounded before it is applied: 7 days at 0.033 give 0.231, kept as 0.23, so
    // 1000.00 yields 2.30 and not 2.31.
    a.percJuros = DuasCasas(a.diasAtraso * jurosDia);
    a.juros = ValorDoPercentual(a.percJuros, valorParcela);
    return a;
}

QString TextoDiasDeAtraso(int dias) { return QStringLiteral("%1 dias de atraso").arg(dias); }

Currency ValorDoPercentual(double perc, Currency base)
{
    return Currency::Proporcao(base, Currency::FromDouble(perc), kCem, 2);
}

double PercentualDoValor(Currency valor, Currency base)
{
    // Avoids a division by zero.
    if (base == Currency())
        return 0;
    return Currency::Proporcao(valor, kCem, base, 2).ToDouble();
}

Currency SaldoComJuros(Currency juros, Currency vlRestante) { return (juros + vlRestante).Arredondado(2); }

Currency ValorAReceber(Currency saldoComJuros, Currency desconto) { return (saldoComJuros - desconto).Arredondado(2); }

std::optional<TRecusa> ConferirBaixa(const TRecebimentoDigitado& r, Currency valorAReceber)
{
    // Both sides are rounded first, so a fraction below a cent cannot cause a refusal.
    const Currency recebido = r.valorRecebido.Arredondado(2);
    const Currency aReceber = valorAReceber.Arredondado(2);
    if (r.fkPlano <= 0)
        return TRecusa{QStringLiteral("Falta preencher"), QStringLiteral("Digite PLANO DE CONTAS!"), TFocoBaixa::Plano};
    if (r.fkConta <= 0)
        return TRecusa{QStringLiteral("Atenção"), QStringLiteral("Configure a conta caixa no cadastro de empresa!"),
                       TFocoBaixa::FormaPagamento};
    if (!r.data.isValid())
        return TRecusa{QStringLiteral("Falta preencher"), QStringLiteral("Digite DATA DE  PAGAMENTO!"), TFocoBaixa::Data};
    if (aReceber < recebido)
        return TRecusa{QStringLiteral("Atenção"), QStringLiteral("VALOR RECEBIDO não pode ser maior que valor da conta!"),
                       TFocoBaixa::ValorRecebido};
    // A partial payment passes, and so does zero when a discount has brought the amount due to
    // zero.
    if (aReceber > Currency() && recebido <= Currency())
        return TRecusa{QStringLiteral("Falta preencher"), QStringLiteral("Digite o valor Recebido!"),
                       TFocoBaixa::ValorRecebido};
    return std::nullopt;
}

TTotaisTitulo TotaisDoTitulo(Currency valor, Currency somaJuros, Currency somaDesconto, Currency somaRecebido,
                             Currency abatimento)
{
    TTotaisTitulo t;
    t.juros = somaJuros;
    t.desconto = somaDesconto + abatimento;
    t.vrecebido = somaRecebido;
    // Interest is part of the money received but does not pay principal, so it is taken out. For
    // 100.00 with 60.00 received, 5.00 of it interest, and 10.00 discount, 100 - (60 - 5 + 10)
    // leaves 35.00 and "P". A negative remainder gives "T".
    t.vlRestante = valor - (t.vrecebido - t.juros + t.desconto);
    // A cent left by rounding counts as settled.
    t.situacao = t.vlRestante.Arredondado(2) <= kUmCentavo ? u'T' : u'P';
    return t;
}

Currency TaxaDoCartao(Currency recebido, double taxa)
{
    // A negative rate also counts as no fee.
    if (taxa <= 0)
        return {};
    return ValorDoPercentual(taxa, recebido);
}

} // namespace kalvo
