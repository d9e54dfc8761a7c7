#pragma once

#include "base/Currency.h"

#include <QString>

namespace kalvo {

class TDados;

// A card line booked into the cash book (EMPRESA.LANCAR_CARTAO_CR = "S").
struct TCartaoNoCaixa {
    qint64 Venda = 0;
    int Forma = 0;
    QString DescricaoForma;
    Currency Valor;
    bool Credito = true;
    int Parcelas = 1;
    int Intervalo = 0; // days between credit instalments
    int Dias = 0;      // days until a debit is paid
    double Taxa = 0;   // percent
    int ContaDestino = 0; // FORMA_PAGAMENTO.FKCONTADESTINO
};

// One CAIXA row per instalment, each followed by its fee row when there is a fee, all in one
// level of the module's write transaction (the caller's unit decides the commit).
void LancarCartaoNoCaixa(TDados& dados, const TCartaoNoCaixa& linha);

} // namespace kalvo
