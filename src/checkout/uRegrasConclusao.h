#pragma once

#include "base/Currency.h"

#include <QString>

// The checks of concluding a payment that need no database: header, percentages, the payment
// sum and the texts of the customer's debts and credit.
namespace kalvo {

// "Selecione um cliente!" before "Selecione um vendedor!"; empty when both are named.
QString FaltaNoCabecalho(const QString& cliente, const QString& vendedor);

// A maximum of 0 (or less) is no limit; a percentage equal to the maximum passes.
bool PercentualPedeSupervisor(double percentual, double maximo);

// "Total do pagamento menor que Total da Venda!" when the lines do not cover the total, then
// "Não exite troco para outras Especies!!!" when the non-cash lines alone exceed it (change
// comes only from cash); empty when it passes. Compared at two decimals.
QString RecusaDaSomaDoPagamento(Currency totalDaVenda, Currency somaDasLinhas, Currency somaDeOutros);
// A sale at the cash register whose total is zero (at two decimals) is not concluded: no fiscal
// document takes a sale without a payment, and it would be left stuck. Empty when above zero.
QString RecusaDoTotalZero(Currency totalDaVenda);

// What the customer owes on the tab, from its balance (paid minus sold): 0 when not negative.
Currency DebitoDaFicha(Currency saldoEntradaMenosSaida);

QString TextoDebitoAntigoNaFicha(int prazoMaximo, Currency debito);
QString TextoLimiteDeCredito(Currency limite, Currency debitos, Currency vendaAPrazo);

// The customer credit paid in the sale fits the balance, half a cent allowed.
bool CreditoDoClienteCabe(Currency usado, Currency saldo);
QString TextoSaldoDeCreditoInsuficiente(Currency saldo, Currency usado);

} // namespace kalvo
