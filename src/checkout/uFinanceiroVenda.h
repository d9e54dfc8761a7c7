#pragma once

#include "base/Currency.h"

#include <QString>
#include <functional>

// The finance of a sale's payment lines: each line's writer by its destination, the check that
// every receivable and tab row is there, and the customer credit the sale used. The rows of one
// writer enter in one level of the module's write transaction; the dialogs in between keep the
// whole out of one transaction, so a stopped conclusion reverses it (EstornaFinanceiro).
namespace kalvo {

class TDados;
struct TParcelamentoCR;

// The deposit of one line: its value already without the change.
struct TDepositoDaLinha {
    qint64 Venda = 0;
    int Forma = 0;
    Currency Valor;
    QString Descricao; // the form's, trimmed
};

// The dialogs the finance opens. Each answers whether the operator confirmed; unset, the line is
// left as cancelled.
struct TDialogosDoFinanceiro {
    // The instalments screen: it generates (GerarParcelasCR) and confirms or cancels.
    std::function<bool(const TParcelamentoCR&)> Parcelas;
    // The deposit account dialog: it writes the deposit (GravarDeposito) on confirm.
    std::function<bool(const TDepositoDaLinha&)> Deposito;
};

// The tab row of a line: the customer owes its value (SAIDA), blocked until paid.
void LancarFichaCliente(TDados& dados, qint64 venda, qint64 cliente, Currency valor);

// TOTAL_TROCA := the sum of the voucher lines, and its audit event when above 0; the total.
Currency LancarTroca(TDados& dados, qint64 venda, qint64 cliente);

// The cash-book row of a deposit into the chosen bank account ("DP").
void GravarDeposito(TDados& dados, const TDepositoDaLinha& deposito, int conta);

// Every paid line's finance, in the order of their kind letters. False when a dialog was
// cancelled (the module's vChamaImpressao is false then).
bool GerarFinanceiro(TDados& dados, qint64 venda, const TDialogosDoFinanceiro& dialogos);

// Throws "Não foi gerado <form> [CONTAS RECEBER]" / "[FICHA CLIENTE]" for the first line whose
// rows are missing.
void ConferirFinanceiro(TDados& dados, qint64 venda);

// The customer credit the sale's lines pay with, taken from the ledger; what was taken.
Currency UsarCreditoCliente(TDados& dados, qint64 venda);

// Runs `inserir` (one level's inserts drawing codes by Numerador) again when another terminal
// took a drawn code first.
void ComCodigoNovo(TDados& dados, const QString& assunto, const std::function<void()>& inserir);

} // namespace kalvo
