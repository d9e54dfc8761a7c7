#pragma once

#include <QDate>
#include <QtGlobal>

#include <functional>

// The kit's sense of time: a monotonic millisecond tick (type-ahead pauses) and today's date
// (calendars, date fields). Tests put clocks of their own in place.
namespace kalvo {

qint64 TicksTema();
QDate HojeTema();

// The clocks behind them; an unset one is the real clock.
struct TRelogiosTema {
    std::function<qint64()> Ticks;
    std::function<QDate()> Hoje;
};
TRelogiosTema& RelogiosTema();

} // namespace kalvo
