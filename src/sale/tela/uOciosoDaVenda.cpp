/*
 * Formats the sale screen's clock, date and idle texts and locks the screen after too long without
 * use. Ligar starts a one-second timer whose Tick reads the idle source, updates the label, asks
 * regra for the current rule and, once DeveBloquearPorOcio agrees, calls bloquear. The timer stays
 * stopped during that call and restarts when it ends.
 */
#include "sale/tela/uOciosoDaVenda.h"

#include "platform/os/FonteDeOcio.h"
#include "shell/ufrmStatus.h"
#include <QLabel>
#include <QTimer>

namespace kalvo {

QString TextoDoRelogio(const QTime& hora) { return hora.toString(QStringLiteral("hh:mm")); }

QString TextoDaData(const QDate& dia)
{
    static const char* const semana[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                         "sexta-feira",   "sábado",      "domingo"};
    static const char* const meses[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    if (!dia.isValid())
        return {};
    // Qt numbers weekdays from Monday as 1 and months from January as 1, hence both subtractions.
    // A Wednesday, the 5th of March, takes semana[2] and meses[2] and gives "quarta-feira, 05 de
    // março".
    return QString::fromUtf8(semana[dia.dayOfWeek() - 1]) + QStringLiteral(", ")
         + QStringLiteral("%1").arg(dia.day(), 2, 10, QLatin1Char('0')) + QStringLiteral(" de ")
         + QString::fromUtf8(meses[dia.month() - 1]);
}

QString TextoDoTempoOcioso(qint64 segundos)
{
    return QStringLiteral("Tempo inativo :  %1 segundos").arg(segundos);
}

bool DeveBloquearPorOcio(qint64 segundos, qint64 limiteMinutos, bool bloqueioLigado)
{
    // With a limit of 5 minutes, 299 seconds do not lock and 300 do.
    return bloqueioLigado && limiteMinutos > 0 && segundos >= limiteMinutos * 60;
}

TBloqueioPorOcio::TBloqueioPorOcio(QLabel* rotulo, os::IFonteDeOcio& fonte, QObject* pai)
    : QObject(pai), entradaRetida(&EntradaRetida), FRotulo(rotulo), FFonte(fonte), FTimer(new QTimer(this))
{
    FTimer->setObjectName(QStringLiteral("TimerInatividade"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TBloqueioPorOcio::Tick);
}

void TBloqueioPorOcio::Ligar(bool ligado)
{
    if (ligado)
        FTimer->start();
    else
        FTimer->stop();
}

void TBloqueioPorOcio::Tick()
{
    // Done before the reading below, so that this tick already shows and judges the restarted
    // count.
    if (entradaRetida && entradaRetida())
        FFonte.Reiniciar();
    const qint64 segundos = FFonte.SegundosSemUso();
    if (FRotulo)
        FRotulo->setText(TextoDoTempoOcioso(segundos));
    // With no regra set, the default rule has the lock off.
    const TRegraDoOcio r = regra ? regra() : TRegraDoOcio{};
    if (!DeveBloquearPorOcio(segundos, r.minutos, r.bloqueio))
        return;
    // Off before the modal re-login, so that it does not fire again while the dialog is open.
    FTimer->stop();
    // A destructor does the restart, so that it also happens when bloquear throws. The count is
    // reset before the timer starts, or the next tick would still see the old idle time.
    struct Religar {
        TBloqueioPorOcio& b;
        ~Religar()
        {
            b.FFonte.Reiniciar();
            b.FTimer->start();
        }
    } religar{*this};
    if (bloquear)
        bloquear(segundos, r.minutos);
}

} // namespace kalvo
