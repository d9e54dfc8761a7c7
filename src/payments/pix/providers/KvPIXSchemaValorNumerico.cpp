/*
 * Helpers under the provider records: money text turned into JSON numbers, enumeration texts
 * looked up in tables, and keys put in order. TKvPIXSchemaValorNumerico first lets its base write
 * the record, then passes each money key of Campos() to ValorComoNumeroPIX.
 */
#include "payments/pix/providers/KvPIXSchemaValorNumerico.h"

#include "base/Currency.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

void ValorComoNumeroPIX(nlohmann::ordered_json& AJSon, const char* chave)
{
    const auto it = AJSon.find(chave);
    if (it == AJSon.end() || !it->is_string())
        return;
    // "10.50" becomes "10,50" for Currency::FromString and ends as 10.5.
    const QString texto = QString::fromStdString(it->get<std::string>());
    *it = Currency::FromString(QString(texto).replace(QLatin1Char('.'), QLatin1Char(','))).ToDouble();
}

void TKvPIXSchemaValorNumerico::DoWriteToJSon(nlohmann::ordered_json& AJSon) const
{
    TKvPIXSchema::DoWriteToJSon(AJSon);
    // Campos() is not const, since its rows point into the object; here only keys and types are
    // read.
    for (const TKvPIXCampo& c : const_cast<TKvPIXSchemaValorNumerico*>(this)->Campos())
        if (std::holds_alternative<Currency*>(c.valor) || std::holds_alternative<TKvPIXCampo::TTolerante>(c.valor))
            ValorComoNumeroPIX(AJSon, c.chave);
}

QString TextoDaTabelaPIX(const char* const* textos, int quantos, int valor)
{
    return valor > 0 && valor < quantos ? QString::fromLatin1(textos[valor]) : QString();
}

int ValorDaTabelaPIX(const char* const* textos, int quantos, const QString& texto, bool maiusculas)
{
    const QString t = maiusculas ? texto.trimmed().toUpper() : texto.trimmed().toLower();
    // Starts at 1, so a blank or unknown text falls through to 0.
    for (int i = 1; i < quantos; ++i)
        if (t == QLatin1String(textos[i]))
            return i;
    return 0;
}

} // namespace kalvo::pix

namespace kalvo::pix {

void OrdenarChavesPIX(nlohmann::ordered_json& AJSon, std::initializer_list<const char*> ordem)
{
    nlohmann::ordered_json r = nlohmann::ordered_json::object();
    for (const char* chave : ordem)
        if (const auto it = AJSon.find(chave); it != AJSon.end())
            r[chave] = *it;
    // Keys already placed are skipped: b, a, c with ordem a gives a, b, c.
    for (auto it = AJSon.begin(); it != AJSon.end(); ++it)
        if (!r.contains(it.key()))
            r[it.key()] = it.value();
    AJSon = std::move(r);
}

} // namespace kalvo::pix
