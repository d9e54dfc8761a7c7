/*
 * Turns a card brand code into its display name by searching a small fixed table: "99" gives
 * "Outros", while a code without a row, such as "08", comes back trimmed.
 */
#include "checkout/uBandeirasCartao.h"

namespace kalvo {

QString NomeDaBandeira(const QString& codigo)
{
    static const struct {
        const char* codigo;
        const char* nome;
    } tabela[] = {
        {"01", "Visa"},   {"02", "Mastercard"},  {"03", "American Express"}, {"04", "Sorocred"},
        {"05", "Diners Club"}, {"06", "Elo"},    {"07", "Hipercard"},        {"09", "Cabal"},
        {"10", "Alelo"},  {"11", "Banescard"},   {"99", "Outros"},
    };
    const QString c = codigo.trimmed();
    for (const auto& b : tabela)
        if (c == QLatin1String(b.codigo))
            return QString::fromLatin1(b.nome);
    return c;
}

} // namespace kalvo
