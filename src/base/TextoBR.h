#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Numbers and dates as operators type and read them in Brazil ("1.234,56", "31/12/2024"),
// whatever the machine's locale.
namespace kalvo {

// Fixed decimals (a half goes away from zero), "." grouping thousands when asked:
// FormatarNumero(1234.5, 2) = "1.234,50". A double is taken at 15 significant digits first,
// so 2.675 shows as 2,68. NaN and infinity give "NAN", "INF", "-INF".
QString FormatarNumero(double valor, int casas, bool milhares = true);
QString FormatarNumero(Currency valor, int casas = 2, bool milhares = true);
QString FormatarInteiro(qint64 valor, bool milhares = true); // "1.234.567"

// Number masks as the screens and printouts write them: "0" a digit, "#" a digit only when
// needed, "," anywhere in the mask asks for thousands grouping, the first "." is the decimal
// comma, and the text before and after the digits is copied ("R$ ,0.00", "##00.00", "0.##",
// "#,##0.###", "#000000000"). Optional decimals that come out as zeros are dropped, and with
// them the comma. A negative value puts "-" in front of everything; a value that rounds to zero
// has no sign. An empty mask gives the shortest text of the number.
QString FormatFloatBR(const QString& mascara, double valor);
QString FormatFloatBR(const QString& mascara, Currency valor);

// Strict pt-BR reading: "," is the only decimal separator and "." only groups thousands
// ("1.234,56", "1234,56", "0,5", ",5", "12", "1.234" = 1234). A point in any other place
// ("1234.56", "1.5") is refused rather than guessed, since "1.234" and "1.23" would otherwise
// differ a thousand times; machine text with a point is read with QString::toDouble.
// Blanks around the text are ignored; anything else refuses it.
std::optional<double> TentarLerNumeroBR(const QString& texto);
double LerNumeroBR(const QString& texto); // throws kalvo::Exception
std::optional<Currency> TentarLerValorBR(const QString& texto);
Currency LerValorBR(const QString& texto); // throws kalvo::Exception
// The same with a value for text that does not read (a sale field that is not a number counts
// as 1 for a quantity and 0 for a price).
double LerNumeroBR(const QString& texto, double padrao);
Currency LerValorBR(const QString& texto, Currency padrao);

// Dates dd/MM/yyyy and date-times "dd/MM/yyyy hh:mm:ss". A null date is "not set" and is
// written as an empty text.
QString FormatarData(const QDate& data);
QString FormatarDataHora(const QDateTime& dataHora);

// Day and month with one or two digits, a four-digit year; date-times also "dd/MM/yyyy hh:mm"
// and a date alone (midnight). Anything that is not a real calendar date ("31/02/2024") gives
// a null value, and so does the zero date 30/12/1899 (with any time), which old records use
// for "not set".
QDate LerData(const QString& texto);
QDateTime LerDataHora(const QString& texto);

// The zero date of the old records, 30/12/1899, and the cleaning of values read from them.
QDate DataZero();
bool EhDataZero(const QDate& data);
QDate SemDataZero(const QDate& data);
QDateTime SemDataZero(const QDateTime& dataHora);

// Not empty, and only "0" to "9" (codes, keys, barcodes as typed).
bool TemSoDigitos(const QString& texto);

} // namespace kalvo
