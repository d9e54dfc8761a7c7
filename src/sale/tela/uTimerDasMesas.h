#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace kalvo {

namespace os {
class IFonteDeOcio;
} // namespace os

// Seconds between automatic refreshes of the tables from SEGUNDOS_ATUALIZA_MESAS: 0 (off) for
// zero or less, else at least 5 so that the list does not flicker under the operator.
int IntervaloDasMesas(int segundos);

// What a tick looks at.
struct TMomentoDasMesas {
    bool abaNaFrente = false;
    bool atualizando = false;
    bool janelaModal = false;
    qint64 segundosSemUso = 0;
};
// Only with the tables tab in front, no refresh running, no dialog above the screen and the
// operator idle for 3 whole seconds: a refresh under typing would move the current table.
bool AtualizarMesasAgora(const TMomentoDasMesas& m);

// Timer_Mesas of the sale screen.
class TTimerDasMesas : public QObject {
    Q_OBJECT
public:
    TTimerDasMesas(os::IFonteDeOcio& ocio, std::function<bool()> abaNaFrente, std::function<void()> atualizar,
                   QObject* pai = nullptr);

    // ConfigurarAtualizacaoDasMesas: off, then armed from the terminal's seconds.
    void Configurar(int segundos);
    const QTimer& Timer() const { return FTimer; }
    // One tick (the timer's own, or a test's).
    void Timer_MesasTimer();

    // A dialog is open above the screen (the application's modal window by default).
    std::function<bool()> janelaModal;

private:
    os::IFonteDeOcio& FOcio;
    std::function<bool()> FAbaNaFrente;
    std::function<void()> FAtualizar;
    QTimer FTimer;
    bool FAtualizandoMesas = false;
};

} // namespace kalvo
