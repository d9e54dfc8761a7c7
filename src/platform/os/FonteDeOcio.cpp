/*
 * Measures idle time by stamping a clock: eventFilter, installed on the application object, renews
 * FUltimaEntrada on input, and SegundosSemUso subtracts it from the present. The application
 * object must exist when the filter is built, or only Reiniciar restarts the count.
 */
#include "platform/os/FonteDeOcio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace kalvo::os {

namespace {

qint64 Monotonico()
{
    // Started by the first call, so only differences between two readings mean anything.
    static QElapsedTimer desde = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return desde.elapsed();
}

bool EhEntrada(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        return true;
    default:
        return false;
    }
}

} // namespace

TFiltroDeOcio::TFiltroDeOcio(std::function<qint64()> relogio, QObject* pai)
    : QObject(pai), FRelogio(relogio ? std::move(relogio) : std::function<qint64()>(Monotonico))
{
    // The count starts at construction, not at the first input.
    FUltimaEntrada = FRelogio();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TFiltroDeOcio::~TFiltroDeOcio()
{
    // The application object may be gone before this filter.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

qint64 TFiltroDeOcio::SegundosSemUso() const
{
    const qint64 ms = FRelogio() - FUltimaEntrada;
    // Fractions are dropped: 1999 ms give 1. A clock that went back gives 0.
    return ms > 0 ? ms / 1000 : 0;
}

void TFiltroDeOcio::Reiniciar() { FUltimaEntrada = FRelogio(); }

bool TFiltroDeOcio::eventFilter(QObject* alvo, QEvent* e)
{
    // Synthesised mouse moves (a window appearing under the pointer) are not the operator's,
    // but telling them apart needs Gui: any move counts.
    if (EhEntrada(e->type()))
        FUltimaEntrada = FRelogio();
    // The base returns false, so the event still reaches its target.
    return QObject::eventFilter(alvo, e);
}

} // namespace kalvo::os
