#pragma once

// Dates and times as the fiscal documents write them.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kalvo {

struct TKvDataHoraTexto {
    QDate Data; // null when the pattern has no date, the text is empty or the date is all zeros
    QTime Hora; // null when the pattern has no time or the text is empty
};

// Digits read at fixed places: the letters Y, M, D, h, n and s of the pattern mark them
// ("YYYYMMDD", "hh:nn:ss", "DD/MM/YYYY"); the other characters of the pattern are skipped.
// Fields the text is too short for read as 0 (missing seconds, or a missing time). A digit
// place holding anything else, or no real calendar date, throws kalvo::Exception.
TKvDataHoraTexto LerDataHoraPorPosicao(const QString& texto, const QString& padrao);

// A date, or date and time, in the order of `formato` ("YYYY/MM/DD", "DD/MM/YYYY",
// "MM/DD/YYYY"): "-" or "/" between the date parts, or eight digits in the format's order
// (fourteen, year first, with the time); the time after "T" or a blank; a fraction of a second
// is dropped and the time is taken as written. A zone offset ("-02:00", or "Z" as +00:00) stays
// with the moment (Qt::OffsetFromUTC), so a document written back keeps the instant it was
// given; without one the moment is local. Empty text or the year 0000 give a null value; anything else that is
// not a date throws kalvo::Exception.
QDateTime LerDataHoraDFe(const QString& texto, const QString& formato = QStringLiteral("YYYY/MM/DD"));

} // namespace kalvo
