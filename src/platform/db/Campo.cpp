/*
 * Gives one field of a data set its typed writes and its display text. Reads and writes go through
 * to conjunto_, and a write first converts the value to the type and scale in def_.
 */
#include "platform/db/ConjuntoDados.h"

#include "base/TextoBR.h"

#include <algorithm>

namespace kalvo::db {

const Valor& Campo::valor() const { return conjunto_.valorDoCampo(indice_); }
const Valor& Campo::valorLido() const { return conjunto_.lidoDoCampo(indice_); }
void Campo::definir(const QVariant& v) { conjunto_.escreverCampo(*this, ConverterPara(v, def_.tipo, def_.escala, def_.nome)); }
// Decimal to decimal goes through Currency, not through a QVariant as the other types do.
void Campo::definir(const Valor& v)
{
    if (v.nulo())
        limpar();
    else if (def_.tipo == TipoCampo::Decimal && v.tipo() == Valor::Tipo::Decimal)
        definirMoeda(v.comoMoeda());
    else
        definir(v.comoVariant());
}
void Campo::definirMoeda(Currency v)
{
    if (def_.tipo == TipoCampo::Decimal) {
        // Scales are negative powers of ten: -2 stays -2, while a field with more places than
        // Currency keeps is limited to -Casas.
        const int e = std::max(def_.escala, -Currency::Casas);
        conjunto_.escreverCampo(*this, Valor::decimal(v.ToScaled(e), e));
    } else {
        conjunto_.escreverCampo(*this, ConverterPara(QVariant(v.ToDouble()), def_.tipo, def_.escala, def_.nome));
    }
}
void Campo::limpar() { conjunto_.escreverCampo(*this, Valor()); }

QString Campo::textoExibido() const
{
    // The handler replaces the whole text, for a null field too.
    if (aoObterTexto)
        return aoObterTexto(*this);
    const Valor& v = valor();
    if (v.nulo())
        return {};
    switch (def_.tipo) {
    // A scale of -2 shows 2 places, -6 is held to 4, and 0 or above shows none.
    case TipoCampo::Decimal: return FormatarNumero(v.comoMoeda(), std::min(4, std::max(0, -def_.escala)));
    case TipoCampo::Real: return FormatFloatBR(QString(), v.comoReal());
    case TipoCampo::Data: return FormatarData(v.comoData());
    case TipoCampo::DataHora: return FormatarDataHora(v.comoDataHora());
    case TipoCampo::Hora: return v.comoHora().toString(QStringLiteral("HH:mm:ss"));
    case TipoCampo::Logico: return v.comoLogico() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case TipoCampo::Bytes: return QStringLiteral("(binário)");
    default: return v.comoTexto();
    }
}

} // namespace kalvo::db
