#include "shell/theme/base/uRelogioTema.h"

#include <QElapsedTimer>

namespace kalvo {

namespace {

std::function<qint64()> ticksDeTeste;
std::function<QDate()> hojeDeTeste;

} // namespace

qint64 TicksTema()
{
    if (ticksDeTeste)
        return ticksDeTeste();
    static QElapsedTimer relogio = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return relogio.elapsed();
}

QDate HojeTema() { return hojeDeTeste ? hojeDeTeste() : QDate::currentDate(); }

void DefinirTicksTema(std::function<qint64()> relogio) { ticksDeTeste = std::move(relogio); }

void DefinirHojeTema(std::function<QDate()> hoje) { hojeDeTeste = std::move(hoje); }

} // namespace kalvo
