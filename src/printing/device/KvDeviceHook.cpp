/*
 * Forwards opening, closing, sending and reading to the functions bound by the owner, skipping
 * those left empty. Opening also hands over the device settings as text. Only LeString adds logic
 * of its own, repeating the hook's reads until they suffice.
 */
#include "printing/device/KvDeviceHook.h"

#include "printing/device/KvDevice.h"

#include <QDeadlineTimer>
#include <QThread>

namespace kalvo {

QString TKvDeviceHook::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceHook");
}

void TKvDeviceHook::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    TKvDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    if (HookAtivar)
        HookAtivar(APorta, Owner().DeviceToString(false));
}

void TKvDeviceHook::Desconectar(bool IgnorarErros)
{
    TKvDeviceClass::Desconectar(IgnorarErros);
    if (HookDesativar)
        HookDesativar(fpPorta);
}

void TKvDeviceHook::EnviaString(const QByteArray& AString)
{
    if (!HookEnviaString)
        return;
    GravaLog(QStringLiteral("  TKvDeviceHook.EnviaString"));
    HookEnviaString(AString);
}

QByteArray TKvDeviceHook::LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador)
{
    QByteArray resultado;
    if (!HookLeString)
        return resultado;
    int quantos = qMax(NumBytes, 1);
    // A time-out of 0 has expired at once, so the hook is then asked a single time.
    const QDeadlineTimer prazo(ATimeOutMilissegundos);
    for (;;) {
        QByteArray pedaco;
        HookLeString(quantos, ATimeOutMilissegundos, pedaco);
        if (!Terminador.isEmpty() && pedaco.endsWith(Terminador)) {
            pedaco.chop(Terminador.size());
            // A target of 0 ends the loop below whatever the size so far. The terminator counts
            // only at the end of a piece.
            quantos = 0;
        }
        resultado += pedaco;
        if (resultado.size() >= quantos || prazo.hasExpired())
            break;
        if (pedaco.isEmpty()) // a hook with nothing to give must not spin the processor
            QThread::msleep(1);
    }
    return resultado;
}

} // namespace kalvo
