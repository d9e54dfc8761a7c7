#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QString>
#include <optional>

namespace kalvo {

// The arithmetic of settling one receivable title, without a database: the opening and field
// rules, the save checks, a title's totals and the card fee. Money rounds to cents half away
// from zero; percentages keep two decimals.

struct TAberturaBaixa {
    int diasAtraso = 0;
    double percJuros = 0;
    Currency juros;
};
TAberturaBaixa AbrirBaixa(Currency valorParcela, const QDate& vencimento, const QDate& hoje, int carencia,
                          double jurosDia);
QString TextoDiasDeAtraso(int dias);

Currency ValorDoPercentual(double perc, Currency base);     // perc x base / 100
double PercentualDoValor(Currency valor, Currency base);     // valor / base x 100; 0 on a zero base
// SALDO_C_JUROS and "Valor à Receber".
Currency SaldoComJuros(Currency juros, Currency vlRestante);
Currency ValorAReceber(Currency saldoComJuros, Currency desconto);

enum class TFocoBaixa { Nenhum, Plano, FormaPagamento, Data, ValorRecebido };
struct TRecusa {
    QString titulo;
    QString texto;
    TFocoBaixa foco = TFocoBaixa::Nenhum;
};

struct TRecebimentoDigitado {
    int fkPlano = 0;
    int fkConta = 0;
    int fkFormaPgto = 0;
    QDate data;
    QString numeroCheque;
    Currency valorParcela; // the title's remaining principal at the opening
    double percJuros = 0;
    Currency juros;
    double percDesconto = 0;
    Currency desconto;
    Currency valorRecebido;
};
// The first failing save check, in the form's order.
std::optional<TRecusa> ConferirBaixa(const TRecebimentoDigitado& r, Currency valorAReceber);

struct TTotaisTitulo {
    Currency juros, desconto, vrecebido, vlRestante;
    QChar situacao;
};
// A title's totals from the sums of all its receipts and what returns abated from it.
TTotaisTitulo TotaisDoTitulo(Currency valor, Currency somaJuros, Currency somaDesconto, Currency somaRecebido,
                             Currency abatimento);

// The card fee of a received value (0 without a rate).
Currency TaxaDoCartao(Currency recebido, double taxa);

} // namespace kalvo
