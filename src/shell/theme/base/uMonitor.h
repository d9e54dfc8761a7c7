#pragma once

#include <QList>
#include <QRect>

class QPoint;

// The monitors pop-ups are placed on.
namespace kalvo {

struct TMonitor {
    QRect limites;        // the whole monitor
    QRect areaDeTrabalho; // less the task bars
};

// The monitor containing the point, else the nearest one.
TMonitor MonitorMaisProximo(const QPoint& ponto);

// Tests stand in monitors of their own; an empty list restores the real screens.
void DefinirMonitores(const QList<TMonitor>& monitores);

} // namespace kalvo
