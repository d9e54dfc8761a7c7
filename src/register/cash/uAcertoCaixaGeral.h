#pragma once

#include "base/Currency.h"

#include <QString>
#include <vector>

namespace kalvo {

class TResumo;

// What the general cash account gets back at a shift's closing, and what was already there.
struct TAcertoDoCaixaGeral {
    Currency Fundo, Suprimento, Sangria, VoltaPelaForma, SangriaDescontada;
    bool FundoJaLancado = false, SuprimentoJaLancado = false, SangriaJaLancada = false;
    int Linhas = 0;   // rows written by this run
    QString Falha;    // empty when it went through; else the operator's warning (nothing written)
};

// Returns the float and the supplies to the general account and takes out again the
// withdrawals it already received in the shift (capped by the money coming back). Each kind is
// written once per shift. Runs in a write of its own after the closing: a failure undoes only
// its rows, is logged and comes back as the warning text; it never raises.
TAcertoDoCaixaGeral AcertarCaixaGeral(const TResumo& resumo);

// The withdrawal deduction spread over the plans in code order, each row at most its plan's
// amount; stops when nothing is left.
struct TDeducaoNoPlano {
    int Plano = 0;
    Currency Valor;
};
std::vector<TDeducaoNoPlano> DistribuirDeducao(const std::vector<TDeducaoNoPlano>& porPlano, Currency deducao);

} // namespace kalvo
