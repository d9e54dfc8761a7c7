/*
 * Reaches the screens, the end of the program and the clock through the hooks in g_, testing each
 * one first because calling an empty std::function throws. With no hook bound, messages go to the
 * log, a question counts as refused, the end goes to Qt or std::exit, and the time comes from the
 * steady clock.
 */
#include "data/module/uDados.h"

#include "log/uLogOperacao.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdlib>

namespace kalvo {

void TDados::MostrarErro(const QString& titulo, const QString& texto) const
{
    if (g_.Dialogos.MostrarErro)
        g_.Dialogos.MostrarErro(titulo, texto);
    else
        LogErro(QStringLiteral("Tela"), titulo, texto);
}

void TDados::MostrarAviso(const QString& titulo, const QString& texto) const
{
    if (g_.Dialogos.MostrarAviso)
        g_.Dialogos.MostrarAviso(titulo, texto);
    else
        LogAviso(QStringLiteral("Tela"), titulo, texto);
}

bool TDados::Confirmar(const QString& titulo, const QString& texto, const QString& sim, const QString& nao) const
{
    if (g_.Dialogos.Confirmar)
        return g_.Dialogos.Confirmar(titulo, texto, sim, nao);
    // The log line ends with the text of the second button, which is the answer that false stands
    // for.
    LogAviso(QStringLiteral("Tela"), titulo, texto + QStringLiteral(" | sem tela para perguntar: ") + nao);
    return false;
}

void TDados::PedirEncerramento()
{
    if (g_.Encerrar) {
        g_.Encerrar();
        return;
    }
    // Queued: the start-up may still be before the message loop.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TDados::PararProcesso()
{
    if (g_.Parar)
        g_.Parar();
    else
        std::exit(0);
}

qint64 TDados::Agora() const
{
    if (g_.Relogio)
        return g_.Relogio();
    // Counts from the steady clock's own epoch: use it for the difference between two calls, not
    // as a date.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace kalvo
