#pragma once

#include "base/Currency.h"

#include <QString>
#include <optional>

namespace kalvo {

class TResumo;

// The closing report of a terminal: its layout, its copies and whether the sales and products
// go with it.
struct TModeloDoResumo {
    QString Sufixo;
    int Copias = 1;
    bool Detalhado = false;
};

// By the terminal's TIPOFECHAMENTO and MEIAFOLHA (anything but "S" counts as "N", logged when
// it is neither). Raises "Tipo de fechamento inválido: " for another kind.
TModeloDoResumo ModeloDoResumo(const QString& tipoFechamento, const QString& meiaFolha);
// The template name the report layer maps to our layout.
QString NomeDoModeloDoResumo(const TModeloDoResumo& modelo);
inline const QString kReciboDoCaixa = QStringLiteral("Relatorio\\RelReciboCaixaBobina.fr3");
// The trimmed MEIAFOLHA of this computer's terminal row.
QString MeiaFolhaDoTerminal();

// What the report asks of the summary: the operator, the counted cash and the period.
struct TVariaveisDoResumo {
    QString Usuario;
    Currency Contado;
    QString Periodo;
};
// A report variable ("CAIXA", "USUARIO", "VALOR", the six totals, "PARAMETROS"), the totals read
// again at each request; nullopt for a name it does not know.
std::optional<QString> VariavelDoResumo(const QString& nome, const TResumo& resumo, const TVariaveisDoResumo& v);

} // namespace kalvo
