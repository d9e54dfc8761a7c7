#pragma once

// The base of the providers' own records: their APIs take money as a JSON number in reais
// rather than the PIX API's text with two decimals.

#include "payments/pix/api/KvPIXBase.h"

#include <initializer_list>

namespace kalvo::pix {

class TKvPIXSchemaValorNumerico : public TKvPIXSchema {
public:
    using TKvPIXSchema::TKvPIXSchema;

protected:
    // The key table's writing, then every money key written turned into a number in place.
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
};

// The money text "10.50" under chave, when written, as the number 10.5 (same position).
void ValorComoNumeroPIX(nlohmann::ordered_json& AJSon, const char* chave);

// Text conversions of an enumeration kept as a table of its texts, ordinal 0 the empty one.
// Reading trims, then lower-cases (upper-cases with maiusculas) and compares exactly.
QString TextoDaTabelaPIX(const char* const* textos, int quantos, int valor);
int ValorDaTabelaPIX(const char* const* textos, int quantos, const QString& texto, bool maiusculas = false);

} // namespace kalvo::pix

namespace kalvo::pix {
// Puts the keys named, those present, first and in that order; the rest follow as they were.
// For records that write some keys by hand between the ones of their table.
void OrdenarChavesPIX(nlohmann::ordered_json& AJSon, std::initializer_list<const char*> ordem);
} // namespace kalvo::pix
