#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QTimer;

// The sale screen's clock and idle lock: the texts and the lock rule as free functions, and the
// idle timer over an injected idle source.
namespace kalvo {

namespace os {
class IFonteDeOcio;
}

// "hh:mm" and the date as "quarta-feira, 16 de dezembro", in Portuguese whatever the locale.
QString TextoDoRelogio(const QTime& hora);
QString TextoDaData(const QDate& dia);

// "Tempo inativo :  N segundos".
QString TextoDoTempoOcioso(qint64 segundos);

// Locks on the first tick at or above the limit, when the company asks for it. A limit of zero
// or less never locks: it would lock again one second after each unlock.
bool DeveBloquearPorOcio(qint64 segundos, qint64 limiteMinutos, bool bloqueioLigado);

// What the lock reads of the company, each tick.
struct TRegraDoOcio {
    bool bloqueio = false; // BLOQUEIO_INATIVIDADE = "S"
    qint64 minutos = 0;    // MINUTOS_INATIVIDADE_KALVO
};

// TimerInatividade: every second it shows the idle time and locks when the rule says so. While
// a wait pop-up holds the input the operator is waiting on the program, not idle: the count
// starts again and nothing locks.
class TBloqueioPorOcio : public QObject {
public:
    TBloqueioPorOcio(QLabel* rotulo, os::IFonteDeOcio& fonte, QObject* pai = nullptr);

    std::function<TRegraDoOcio()> regra;
    // The re-login, modal; the count restarts from its end.
    std::function<void(qint64 segundos, qint64 minutos)> bloquear;
    std::function<bool()> entradaRetida;

    QTimer* Timer() const { return FTimer; }
    void Ligar(bool ligado);
    void Tick();

private:
    QLabel* FRotulo;
    os::IFonteDeOcio& FFonte;
    QTimer* FTimer;
};

} // namespace kalvo
