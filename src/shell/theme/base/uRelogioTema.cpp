/*
 * Reads the tick and the date from replaceable clocks. The fallback tick starts at 0 on its first
 * use, so only differences between ticks carry meaning.
 */
#include "shell/theme/base/uRelogioTema.h"

#include <QElapsedTimer>

namespace kalvo {

TRelogiosTema& RelogiosTema()
{
    static TRelogiosTema relogios;
    return relogios;
}

qint64 TicksTema()
{
    if (const auto& f = RelogiosTema().Ticks)
        return f();
    static QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return relogio.elapsed();
}

QDate HojeTema()
{
    const auto& f = RelogiosTema().Hoje;
    return f ? f() : QDate::currentDate();
}

} // namespace kalvo
