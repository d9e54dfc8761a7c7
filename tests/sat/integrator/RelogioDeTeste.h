#pragma once

// The exchange's clock for tests: time stands at 05/03/2024 14:07:09 and moves only by the
// exchange's own pauses, each counted by its length; a hook may act at a pause (a file appears,
// a file goes), so waits of many seconds run in a moment and in a known order.

#include "sat/integrator/KvComandoIntegrador.h"

#include <QDateTime>
#include <QMap>
#include <QThread>

#include <functional>

namespace kalvo::teste {

struct RelogioDeTeste {
    QDateTime inicio{QDate(2024, 3, 5), QTime(14, 7, 9)};
    qint64 ms = 0;
    QMap<int, int> pausas; // length -> how many
    std::function<void(int ms)> aoPausar;
    bool cederAoSistema = false; // a real millisecond per pause, so that a fake process keeps up

    void Ligar(TRelogioIntegrador& r)
    {
        r.Agora = [this] { return inicio.addMSecs(ms); };
        r.Ticks = [this] { return ms; };
        r.Pausa = [this](int p) {
            ms += p;
            ++pausas[p];
            if (aoPausar)
                aoPausar(p);
            if (cederAoSistema)
                QThread::msleep(1);
        };
    }

    // Only the wall time is ours (file names, the day folder); waits are real.
    void LigarSoAData(TRelogioIntegrador& r)
    {
        r.Agora = [this] { return inicio; };
    }
};

} // namespace kalvo::teste
