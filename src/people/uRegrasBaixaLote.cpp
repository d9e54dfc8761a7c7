/*
 * Spreads one customer payment over several titles in three stages: the opening totals, the checks
 * on what was typed, and the split into parts. Each stage works on its arguments alone and changes
 * neither the titles nor the typed batch. The split builds on the checks, which refuse a batch
 * that covers no principal and one that receives more than is owed.
 */
#include "people/uRegrasBaixaLote.h"

#include "data/services/uServicosFinanceiros.h"

#include <algorithm>

namespace kalvo {

namespace {

const Currency kCem = Currency::FromInt(100);

} // namespace

TAberturaLote AbrirLote(const std::vector<TTituloDoLote>& titulos, const QDate& hoje, int carencia, double jurosDia)
{
    TAberturaLote a;
    Currency juros;
    // The rate is a percentage per day, hence the division by kCem: 200.00 owed at 0.1 for 5 days
    // gives 200 * 0.5 / 100 = 1.00.
    const Currency taxa = Currency::FromDouble(jurosDia);
    for (const auto& t : titulos) {
        a.saldo += t.vlRestante;
        const int dias = DiasAtraso(t.vencimento, hoje, carencia);
        // Each title's interest by its own days late, cut to three decimals as the form shows it.
        juros += Truncar(Currency::Proporcao(t.vlRestante, taxa * dias, kCem, 4), 3);
    }
    a.saldo = a.saldo.Arredondado(2);
    a.jurosValor = juros.Arredondado(2);
    a.totalComJuros = (a.saldo + a.jurosValor).Arredondado(2);
    a.totalFinal = a.totalComJuros;
    // The share of interest on the balance, the same rule as typing the interest in money.
    a.jurosPerc = std::max(0.0, PercentualDoValor(a.jurosValor, a.saldo));
    return a;
}

std::optional<TRecusa> ConferirLote(const TLoteDigitado& l)
{
    if (l.fkPlano <= 0)
        return TRecusa{QStringLiteral("Falta preencher"), QStringLiteral("Preencha Plano de Contas")};
    if (l.fkConta <= 0)
        return TRecusa{QStringLiteral("Falta preencher"), QStringLiteral("Preencha Contas")};
    if (l.fkFpg <= 0)
        return TRecusa{QStringLiteral("Falta preencher"), QStringLiteral("Preencha Forma de Pagamento")};
    // Received up to saldo + interest - discount also means principal covered up to saldo, so
    // titles that add up to saldo can absorb all of it.
    if (l.TotalFinal() < l.totalRecebido)
        return TRecusa{QStringLiteral("Atenção"), QStringLiteral("Valor Recebido não pode ser maior que Valor à Receber!")};
    if (l.jurosValor > l.totalRecebido)
        return TRecusa{QStringLiteral("Atenção"), QStringLiteral("Valor Recebido não pode ser menor que o Juros!")};
    if (l.totalRecebido <= Currency())
        return TRecusa{QStringLiteral("Falta preencher"), QStringLiteral("Informe o valor Pago!")};
    // Otherwise the batch row would be written with no receipt and no cash line behind it.
    if (l.PrincipalCoberto() <= Currency())
        return TRecusa{QStringLiteral("Atenção"),
                       QStringLiteral("Valor Recebido só cobre os Juros: nenhum título seria baixado!")};
    return std::nullopt;
}

std::vector<TParteDoLote> DistribuirLote(const std::vector<TTituloDoLote>& titulos, const TLoteDigitado& l)
{
    std::vector<TParteDoLote> partes;
    const Currency principal = l.PrincipalCoberto();
    // Also keeps the shares below from dividing by a zero principal.
    if (principal <= Currency())
        return partes;
    Currency restante = principal;
    for (const auto& t : titulos) {
        if (restante <= Currency())
            break;
        // With balances of 100.00 and 50.00 and a principal of 120.00, the parts are 100.00 and
        // 20.00.
        const Currency r = std::min(t.vlRestante, restante);
        if (r <= Currency())
            continue;
        restante -= r;
        TParteDoLote p;
        p.titulo = t.codigo;
        p.parcela = r;
        // Interest of 10.00 over three equal parts gives 3.33 each; the last becomes 3.34 below.
        p.juros = Currency::Proporcao(l.jurosValor, r, principal, 2);
        p.desconto = Currency::Proporcao(l.descontoValor, r, principal, 2);
        partes.push_back(p);
    }
    // Both the loop over all but the last part and back() need at least one part.
    if (partes.empty())
        return partes;
    Currency juros, desconto;
    for (std::size_t i = 0; i + 1 < partes.size(); ++i) {
        juros += partes[i].juros;
        desconto += partes[i].desconto;
    }
    // The last part takes what the cents of the others left.
    partes.back().juros = l.jurosValor - juros;
    partes.back().desconto = l.descontoValor - desconto;
    for (auto& p : partes) {
        // Computed after the last part is corrected, so that its received value includes the
        // leftover cents.
        p.recebido = p.parcela + p.juros - p.desconto;
        p.percJuros = std::max(0.0, PercentualDoValor(p.juros, p.parcela));
    }
    return partes;
}

} // namespace kalvo
