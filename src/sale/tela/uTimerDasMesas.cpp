/*
 * Refreshes the tables' list on a timer, but holds back at moments when a refresh would get in the
 * operator's way. Configurar turns the terminal's seconds into a running or stopped timer; a tick
 * takes a snapshot of the screen's state and a function without side effects decides whether the
 * refresh callback runs. A refused tick is not made up for: the next one looks again.
 */
#include "sale/tela/uTimerDasMesas.h"

#include "log/uLogOperacao.h"
#include "platform/os/FonteDeOcio.h"

#include <QApplication>
#include <algorithm>
#include <exception>

namespace kalvo {

int IntervaloDasMesas(int segundos)
{
    // For example, -1 and 0 give 0, 3 gives 5 and 30 stays 30.
    return segundos <= 0 ? 0 : std::max(segundos, 5);
}

bool AtualizarMesasAgora(const TMomentoDasMesas& m)
{
    return m.abaNaFrente && !m.atualizando && !m.janelaModal && m.segundosSemUso >= 3;
}

TTimerDasMesas::TTimerDasMesas(os::IFonteDeOcio& ocio, std::function<bool()> abaNaFrente,
                               std::function<void()> atualizar, QObject* pai)
    : QObject(pai), FOcio(ocio), FAbaNaFrente(std::move(abaNaFrente)), FAtualizar(std::move(atualizar))
{
    janelaModal = [] { return QApplication::activeModalWidget() != nullptr; };
    FTimer.setObjectName(QStringLiteral("Timer_Mesas"));
    connect(&FTimer, &QTimer::timeout, this, &TTimerDasMesas::Timer_MesasTimer);
}

void TTimerDasMesas::Configurar(int segundos)
{
    // Stopped first, so that a call with zero or less also switches off a timer armed by an
    // earlier call.
    FTimer.stop();
    const int intervalo = IntervaloDasMesas(segundos);
    if (intervalo == 0)
        return;
    FTimer.setInterval(intervalo * 1000);
    FTimer.start();
    LogInfo(QStringLiteral("Kalvo"), QStringLiteral("atualizacao automatica das mesas"),
            QStringLiteral("ligada, a cada %1 s").arg(intervalo));
}

void TTimerDasMesas::Timer_MesasTimer()
{
    TMomentoDasMesas m;
    m.abaNaFrente = FAbaNaFrente && FAbaNaFrente();
    m.atualizando = FAtualizandoMesas;
    m.janelaModal = janelaModal && janelaModal();
    m.segundosSemUso = FOcio.SegundosSemUso();
    if (!AtualizarMesasAgora(m) || !FAtualizar)
        return;
    // Held while the callback runs: a tick delivered by an event loop nested inside the refresh is
    // then turned away.
    FAtualizandoMesas = true;
    try {
        FAtualizar();
    } catch (const std::exception& e) {
        // Logged and swallowed, so that the flag below is cleared and later ticks can try again.
        LogErro(QStringLiteral("Kalvo"), QStringLiteral("atualizacao automatica das mesas"),
                QString::fromUtf8(e.what()));
    }
    FAtualizandoMesas = false;
}

} // namespace kalvo
