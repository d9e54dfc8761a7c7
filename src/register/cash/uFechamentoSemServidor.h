#pragma once

#include "base/Currency.h"

#include <QString>
#include <functional>
#include <vector>

namespace kalvo {

class TResumo;

// One row of SYNC_FECHAMENTO_LOCAL still to be completed.
struct TFechamentoPendente {
    int Codigo = 0;
    int Lote = 0;
    int Usuario = 0;
    int Caixa = 0;
    Currency Declarado;
};

// The closing on this computer's copy: the terminal check, then one write holding the closing
// line, the row to be completed on the server and (with `liberarConta`) the freeing of the cash
// account. No counted-cash check, no transfer, no reconciliation. The terminal check's text, or
// empty when written.
QString FecharSemServidor(const TResumo& resumo, Currency contado, bool liberarConta = true);

// What the completion shows to the operator, one per row.
struct TMensagemDaConclusao {
    bool Concluido = false; // information when true, warning when false
    QString Titulo;
    QString Texto;
};

// What the completion asks of local mode; unset members take the real ones.
struct TFilaDaConclusao {
    std::function<bool()> NaCopia;
    std::function<bool()> CopiaArmada;
    // Writes waiting to go up (-1: unreadable) and, through the argument, the parked ones.
    std::function<int(int& paradas)> ContarFila;
};

// Completes on the server this computer's closings made without it, in code order: the whole
// shift's summary, the closing line, the transfers and the reconciliation, then "C" with the
// expected cash and the difference. A row another instance took is skipped; one that fails
// stays "E" with its reason. The five logged-in values come back whatever happens.
std::vector<TMensagemDaConclusao> ConcluirPendentesSemServidor(const TFilaDaConclusao& fila = {});

} // namespace kalvo
