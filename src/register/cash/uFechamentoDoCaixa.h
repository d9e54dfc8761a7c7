#pragma once

#include "base/Currency.h"
#include "register/cash/uAcertoCaixaGeral.h"

#include <QString>
#include <functional>

namespace kalvo {

class TResumo;

// How a finalisation ended when it did not raise.
struct TFechamentoDoCaixa {
    QString FaltaConfigurar; // the terminal check refused: nothing was written
    Currency Esperado;       // expected cash of the summary
    int Transferencias = 0;  // "CX." rows written by this run
    TAcertoDoCaixaGeral Acerto;
};

// The two counted-cash checks of a closing on the server; raises the operator's text.
void ConferirDinheiroContado(Currency esperado, Currency contado);

struct TOpcoesDoFechamento {
    QString Historico;            // of the closing line; empty: "FECHAMENTO DE CAIXA"
    bool ConferirContado = true;  // the two counted-cash checks
    bool ConferirTerminal = true; // the terminal's closing kind
    bool LiberarConta = true;     // frees the shift's cash account
    // Runs inside the same write, with the expected cash (a completion marks its row there).
    std::function<void(Currency esperado)> NaMesmaGravacao;
};

// Finalising on the server: the checks, then one write holding the closing line, the transfers
// by payment form and the freeing of the shift's cash account; a refusal of the database leaves
// all of it unwritten and raises. The general cash reconciliation follows in a write of its own
// and never raises. The summary must have been built.
TFechamentoDoCaixa FinalizarFechamento(const TResumo& resumo, Currency contado, const TOpcoesDoFechamento& opcoes = {});

// In the caller's write: the account goes back to closed, only while it still holds that shift.
void LiberarContaDoTurno(int conta, int lote);

// One "CX." row per destination of the forms that send their money on ("X"), in the caller's
// write; none when the shift already has them. The rows written.
int TransferirPorForma(const TResumo& resumo);

// The closing was refused because a copy still holds sales of the shift.
bool EhCaixaPreso(const std::exception& e);

} // namespace kalvo
