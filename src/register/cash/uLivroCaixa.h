#pragma once

#include "base/Currency.h"

#include <QString>

namespace kalvo {

// One row of the store's general ledger written by the cash register: through the data module's
// ledger dataset, inside the caller's atomic write.
struct TLinhaDoLivroCaixa {
    QString Doc;
    QString Historico;
    Currency Entrada;
    Currency Saida;
    int Plano = 0;
    int Conta = 0;   // 0: the general cash account
    int Fpg = -1;    // -1: the cash payment form
    int Turno = 0;   // ID_SUBCAIXA: the shift a closing's row belongs to (0: none)
};

// Writes it on its account (the general one unless given) with today's date, the operator and
// the cash payment form unless given; the row's code.
qint64 GravarNoLivroCaixa(const TLinhaDoLivroCaixa& linha);

// One movement of the open shift in its cash account, not from a sale.
struct TMovimentoDoCaixa {
    int Conta = 0;
    int Lote = 0;
    QString Historico;
    Currency Entrada;
    Currency Saida;
};
// Inserts it through the sale screen's movement dataset (today, now, the operator), inside the
// caller's atomic write; the row's code.
qint64 GravarMovimentoDoCaixa(const TMovimentoDoCaixa& m);

// The columns of the company the cash register reads, fresh from the write transaction.
struct TEmpresaDoCaixa {
    int Codigo = 0;
    int CaixaGeral = 0;
    int PlanoAbertura = 0; // 0: not set
};
TEmpresaDoCaixa LerEmpresaDoCaixa();

} // namespace kalvo
