#pragma once

#include <QDate>
#include <QtGlobal>

#include <functional>

// The kit's sense of time: a monotonic millisecond tick (type-ahead pauses) and today's date
// (calendars, date fields). Tests put clocks of their own in place.
namespace kalvo {

qint64 TicksTema();
QDate HojeTema();

// An empty function restores the real clock.
void DefinirTicksTema(std::function<qint64()> relogio);
void DefinirHojeTema(std::function<QDate()> hoje);

} // namespace kalvo
