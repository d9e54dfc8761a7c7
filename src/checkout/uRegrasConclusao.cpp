/*
 * Checks a payment before it is concluded and builds the texts shown to the operator, using only
 * the values passed in. The Falta and Recusa functions share one convention: an empty string means
 * the check passed, otherwise the result is the refusal. No state is kept between calls. Payment
 * sums are compared after rounding to two decimals, while the credit check works with a tolerance.
 */
#include "checkout/uRegrasConclusao.h"

namespace kalvo {

QString FaltaNoCabecalho(const QString& cliente, const QString& vendedor)
{
    if (cliente.isEmpty())
        return QStringLiteral("Selecione um cliente!");
    if (vendedor.isEmpty())
        return QStringLiteral("Selecione um vendedor!");
    return {};
}

bool PercentualPedeSupervisor(double percentual, double maximo)
{
    // The doubles are compared unrounded: with a maximum of 10, 10 passes and 10.01 asks for the
    // supervisor.
    return maximo > 0 && percentual > maximo;
}

QString RecusaDaSomaDoPagamento(Currency totalDaVenda, Currency somaDasLinhas, Currency somaDeOutros)
{
    // Rounding first keeps fractions of a cent from refusing a sale: 10.0040 against lines of
    // 10.00 compares equal.
    const Currency total = totalDaVenda.Arredondado(2);
    if (total > somaDasLinhas.Arredondado(2))
        return QStringLiteral("Total do pagamento menor que Total da Venda!");
    // With a total of 50.00, a card line of 60.00 is refused, but 40.00 on the card plus 20.00 in
    // cash passes.
    if (somaDeOutros.Arredondado(2) > total)
        return QStringLiteral("Não exite troco para outras Especies!!!");
    return {};
}

QString RecusaDoTotalZero(Currency totalDaVenda)
{
    // A total of 0.0040 rounds to zero and is refused, and so is a negative one.
    if (totalDaVenda.Arredondado(2) > Currency())
        return {};
    return QStringLiteral("Esta venda está com total R$ 0,00 e não pode ser concluída: a nota fiscal de uma venda sem "
                          "valor é recusada pela Sefaz.\r\nConfira os preços e os descontos dos itens (um desconto de "
                          "100% zera a venda).");
}

Currency DebitoDaFicha(Currency saldoEntradaMenosSaida)
{
    // A balance of -35.00 gives a debt of 35.00.
    return saldoEntradaMenosSaida < Currency() ? -saldoEntradaMenosSaida : Currency();
}

QString TextoDebitoAntigoNaFicha(int prazoMaximo, Currency debito)
{
    return QStringLiteral("ATENÇÃO! EXISTEM DÉBITOS A MAIS DE %1 DIAS\rEM NOME DESTE CLIENTE.\rTOTAL DO DÉBITO ....:%2")
        .arg(prazoMaximo)
        .arg(debito.ToString(2));
}

QString TextoLimiteDeCredito(Currency limite, Currency debitos, Currency vendaAPrazo)
{
    return QStringLiteral("ATENÇÃO! VENDA À PRAZO ACIMA DO LIMITE PERMITIDO P/ O CLIENTE\rLIMITE DO CLIENTE....:%1\r"
                          "TOTAL DE DÉBITOS ....:%2\rTOTAL DA VENDA ......:%3\rTOTAL................:%4")
        .arg(limite.ToString(2), debitos.ToString(2), vendaAPrazo.ToString(2), (debitos + vendaAPrazo).ToString(2));
}

bool CreditoDoClienteCabe(Currency usado, Currency saldo)
{
    // Raw units are ten-thousandths, so a balance of 100.00 accepts 100.0050 and refuses 100.0051.
    return usado <= saldo + Currency::FromRaw(50);
}

QString TextoSaldoDeCreditoInsuficiente(Currency saldo, Currency usado)
{
    return QStringLiteral("Saldo de credito do cliente insuficiente!\r\nSaldo disponivel: R$%1\r\nValor informado..: R$%2")
        .arg(saldo.ToString(2), usado.ToString(2));
}

} // namespace kalvo
