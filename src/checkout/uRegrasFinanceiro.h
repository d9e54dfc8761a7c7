#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <vector>

// Where a payment line's finance goes and how its value splits into instalments: the rules of
// the conclusion's finance, without a database.
namespace kalvo {

enum class TDestinoFinanceiro {
    Nada,
    Troca,          // exchange voucher: the sale's TOTAL_TROCA
    Cheque,         // receivables under the letter "Q"
    ContasReceber,  // receivables under the line's letter
    CartaoCredito,  // cash-book rows of a credit card
    CartaoDebito,   // cash-book rows of a debit card
    Deposito,       // bank deposit dialog
    FichaCliente,   // the customer's tab (PESSOA_CONTA)
};

struct TRotaFinanceira {
    TDestinoFinanceiro Destino = TDestinoFinanceiro::Nada;
    QChar Letra; // the receivables' letter (CRECEBER.CARTAO); null when none
};

// By the form's GERACR letter and the line's kind letter; `lancarCartaoCR` is EMPRESA.LANCAR_CARTAO_CR = "S".
TRotaFinanceira RotaDaLinha(const QString& geracr, const QString& tipo, bool lancarCartaoCR);

// CRECEBER.TIPO of the receivables of a letter ("Q" cheque "C", "F" carteira "T", cards "R").
QString TipoDoRecebivel(QChar letra);

// One cash-book instalment of a card and its fee share (0 when the form has no fee).
struct TParcelaCartao {
    QDate Emissao;
    Currency Valor;
    Currency Taxa;
};

// Credit: due today + interval x k; debit: all on today + `dias`. `parcelas` below 1 counts as 1.
// The last instalment and the last fee share take the rounding remainders.
std::vector<TParcelaCartao> ParcelasDoCartao(Currency valor, int parcelas, int intervalo, double taxaPercentual,
                                             const QDate& hoje, bool credito, int dias);

// One receivable of a sale paid later.
struct TParcelaPrazo {
    QString Documento; // "<sale>/<k>"
    QDate Vencimento;
    Currency Valor;
};

// Due today + k x interval; the first instalment takes the rounding remainder (100.00 in 3 is
// 33.34, 33.33, 33.33). Empty when `parcelas` is below 1.
std::vector<TParcelaPrazo> ParcelasAPrazo(Currency valor, int parcelas, int intervalo, const QDate& hoje,
                                          qint64 venda);

// A paid line as the finance check sees it: its form, kind and whether its rows exist.
struct TLinhaConferida {
    QString Geracr, Tipo, Descricao;
    bool TemContasReceber = false; // CRECEBER of the sale and form
    bool TemFicha = false;         // PESSOA_CONTA of the sale
};
// The first missing record as "Não foi gerado <form> [CONTAS RECEBER]" or "[FICHA CLIENTE]"; empty
// when complete. A card line booked into the cash book has no receivable and is skipped, and the
// lines after it are still checked.
QString FaltaNoFinanceiro(const std::vector<TLinhaConferida>& linhas, bool lancarCartaoCR);

// The sum of instalments against the total, as the operator typed it: both at two decimals.
bool TotalDasParcelasDiverge(const std::vector<Currency>& parcelas, Currency total);

} // namespace kalvo
