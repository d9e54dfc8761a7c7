/*
 * Picks the monitor nearest to a point, from the list set by DefinirMonitores or, when that is
 * empty, from the current screens.
 */
#include "shell/theme/base/uMonitor.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>

#include <limits>

namespace kalvo {

namespace {

QList<TMonitor> monitoresDeTeste;

QList<TMonitor> Monitores()
{
    if (!monitoresDeTeste.isEmpty())
        return monitoresDeTeste;
    QList<TMonitor> lista;
    for (const QScreen* s : QGuiApplication::screens())
        lista.append({s->geometry(), s->availableGeometry()});
    return lista;
}

qint64 DistanciaAte(const QRect& r, const QPoint& p)
{
    // Squared distance, 0 inside the rectangle: with right() at 1919, a point at x 1929 and level
    // with the monitor gives 10 * 10 = 100.
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

} // namespace

TMonitor MonitorMaisProximo(const QPoint& ponto)
{
    TMonitor melhor;
    qint64 menor = std::numeric_limits<qint64>::max();
    for (const TMonitor& m : Monitores()) {
        const qint64 d = DistanciaAte(m.limites, ponto);
        // On a tie the earlier monitor stays; with no monitors the result keeps its null
        // rectangles.
        if (d < menor) {
            menor = d;
            melhor = m;
        }
    }
    return melhor;
}

void DefinirMonitores(const QList<TMonitor>& monitores) { monitoresDeTeste = monitores; }

} // namespace kalvo
