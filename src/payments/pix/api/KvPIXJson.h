#pragma once

// Reading and writing the value kinds of the PIX records. Readers take an absent or null key as
// empty text, 0, false or null; a value of the wrong kind raises EKvPixException naming the key.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXDataHora.h"

#include <QDate>
#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace kalvo::pix {

bool TemValorPIX(const nlohmann::ordered_json& AJSon, const char* chave); // present and not null

// Strings as they are; numbers and Booleans as their JSON text.
QString LerTextoPIX(const nlohmann::ordered_json& AJSon, const char* chave);
qint64 LerInteiroPIX(const nlohmann::ordered_json& AJSon, const char* chave);
// The same for an int: a number beyond its range is a value of the wrong kind.
int LerInteiro32PIX(const nlohmann::ordered_json& AJSon, const char* chave);
// true/false, or a number (not 0 is true).
bool LerBooleanoPIX(const nlohmann::ordered_json& AJSon, const char* chave);
// Standard money: a JSON number, or a string holding a number with a point as decimal mark.
Currency LerValorPIX(const nlohmann::ordered_json& AJSon, const char* chave);
// Tolerant money: the text through TextoParaValorPIX.
Currency LerValorTolerantePIX(const nlohmann::ordered_json& AJSon, const char* chave);
// Only a non-empty text gives a value; empty or absent stays null.
TKvPIXDataHora LerDataHoraPIX(const nlohmann::ordered_json& AJSon, const char* chave);
QDate LerDataPIX(const nlohmann::ordered_json& AJSon, const char* chave);

void EscreverTextoPIX(nlohmann::ordered_json& AJSon, const char* chave, const QString& valor);
void EscreverValorPIX(nlohmann::ordered_json& AJSon, const char* chave, Currency valor); // "10.50"
// A null value writes the zero date: records leave null fields out unless their table says so.
void EscreverDataHoraPIX(nlohmann::ordered_json& AJSon, const char* chave, const TKvPIXDataHora& valor);
void EscreverDataPIX(nlohmann::ordered_json& AJSon, const char* chave, const QDate& valor); // "2024-05-01"

} // namespace kalvo::pix
