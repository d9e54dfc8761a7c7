/*
 * Maps a payment's kind letter to its CF-e code through a small table and strips punctuation from
 * the consumer's document; both functions depend on their arguments alone.
 */
#include "checkout/cfe/uRegrasCFe.h"

namespace kalvo {

TMeioDoCFe MeioDoCFe(const QString& tipo, double versaoDadosEnt)
{
    struct Meio {
        char tipo;
        TCodigoMP cMP;
        bool cartao;
        bool desde009; // before 0.09 the layout has no code for it: "outros"
    };
    static const Meio meios[] = {
        {'D', TCodigoMP::mpDinheiro, false, false},       {'Q', TCodigoMP::mpCheque, false, false},
        {'C', TCodigoMP::mpCartaodeCredito, true, false}, {'E', TCodigoMP::mpCartaodeDebito, true, false},
        {'F', TCodigoMP::mpCreditoLoja, false, false},    {'R', TCodigoMP::mpValeRefeicao, false, false},
        {'P', TCodigoMP::mpValePresente, false, false},   {'O', TCodigoMP::mpValeCombustivel, false, false},
        {'B', TCodigoMP::mpBoletoBancario, false, true},  {'I', TCodigoMP::mpPagamentoInstantaneo, false, true},
    };
    const QString t = tipo.trimmed().toUpper();
    if (t.size() == 1)
        for (const Meio& m : meios)
            if (t.at(0) == QLatin1Char(m.tipo)) {
                // The margin lets a 0.09 held slightly low as a double still count as 0.09.
                // Breaking out gives the default result, so "B" under 0.08 becomes mpOutros and no
                // card, as does an unknown or longer kind.
                if (m.desde009 && versaoDadosEnt < 0.09 - 1e-9)
                    break;
                return {m.cMP, m.cartao};
            }
    return {};
}

QString DocumentoDoConsumidor(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    // "123.456.789-09" becomes "12345678909"; other characters, letters included, pass through
    // unchecked.
    for (const QChar c : texto)
        if (!QStringView(u" (),-./").contains(c))
            r += c;
    return r;
}

} // namespace kalvo
