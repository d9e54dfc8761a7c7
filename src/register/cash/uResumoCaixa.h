#pragma once

#include "base/Currency.h"

#include <QString>
#include <vector>

namespace kalvo {

// One line of a shift's summary as the six-part query gives it.
struct TLinhaDoResumo {
    QString Historico;
    QString Tipo; // the payment form's type letter, "D" cash
    Currency Entrada;
    Currency Saida;
};

// The report's totals over both flags: cash ("D") and the other types.
struct TTotaisDoResumo {
    Currency EntradaD, SaidaD, TotalD; // TotalD = exits - entries: after closing, counted - expected
    Currency EntradaT, SaidaT, TotalT;
};

// Sums of every row of the shift shown in the grid.
struct TTotaisDaGrade {
    Currency Entrada, Saida, Saldo;
};

struct TPeriodoDoLote {
    QString Texto;     // empty when the shift has no movement
    QString NomeCaixa; // the shift's cash account, trimmed
};

// Histories of the closing line.
inline const QString kFechamentoDeCaixa = QStringLiteral("FECHAMENTO DE CAIXA");
inline const QString kFechamentoSemServidor = QStringLiteral("FECHAMENTO DE CAIXA SEM SERVIDOR");
inline const QString kFechamentoConcluido = QStringLiteral("FECHAMENTO DE CAIXA (SEM SERVIDOR)");

// The summary of one operator's shift in RESUMO_CAIXA, on the central connection. The summary
// lines ("A") are rebuilt from the movements at every showing; a shift has at most one closing
// line ("B").
class TResumo {
public:
    TResumo(int lote, int usuario) : Lote(lote), Usuario(usuario) {}

    // The six parts, read only.
    std::vector<TLinhaDoResumo> LinhasDoTurno() const;
    // Deletes every row of the shift and operator and writes the summary lines, in one write.
    void MontarResumo() const;
    // In the caller's transaction: the shift's closing lines go, then the one with the counted
    // cash (rounded to cents) is written.
    void GravarFechamento(Currency contado, const QString& historico) const;
    void ApagarFechamento() const;

    // Expected cash: entries - exits of the cash summary lines.
    Currency SaldoEmDinheiro() const;
    TTotaisDoResumo CalcularTotais() const;
    TTotaisDaGrade TotaisDaGrade() const;
    // Logs a warning when the shift spans days.
    TPeriodoDoLote LerPeriodoDoLote() const;

    int Lote = 0;
    int Usuario = 0;
};

// The closing's terminal check: empty when VENDAS_TERMINAIS.TIPOFECHAMENTO of this computer is
// one of the four kinds, else the operator's text (nothing may be written then).
QString ConferirTipoFechamento();
// The trimmed kind of this computer ("" when unreadable, logged).
QString TipoFechamentoDoTerminal();

// Payment forms sharing one description: the summary joins only the lowest code of each, and
// the others are named in a warning of the log. The descriptions concerned.
QStringList FormasComDescricaoRepetida();

// The report variable "PARAMETROS".
QString TextoDosParametros(const QString& periodo, const QString& usuario, const QString& conta, int idCaixa);

} // namespace kalvo
