#pragma once

#include "printing/device/KvDeviceClass.h"

#include <functional>

namespace kalvo {

// What the owner of a hook port binds (the receipt printer binds a vendor library).
using TKvDeviceHookAtivar = std::function<void(const QString& APort, const QString& Params)>;
using TKvDeviceHookDesativar = std::function<void(const QString& APort)>;
using TKvDeviceHookEnviaString = std::function<void(const QByteArray& cmd)>;
using TKvDeviceHookLeString = std::function<void(int NumBytes, int ATimeOut, QByteArray& Retorno)>;

// A port whose every operation goes to four hooks; unassigned hooks drop sends and read nothing.
class TKvDeviceHook : public TKvDeviceClass {
public:
    using TKvDeviceClass::TKvDeviceClass;

    void Conectar(const QString& APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const QByteArray& AString) override;
    // Asks the hook for max(NumBytes, 1) bytes at every call until that many came, a piece
    // ended with Terminador (cut off) or the time-out passed; returns what came.
    QByteArray LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador) override;

    TKvDeviceHookAtivar HookAtivar;
    TKvDeviceHookDesativar HookDesativar;
    TKvDeviceHookEnviaString HookEnviaString;
    TKvDeviceHookLeString HookLeString;

protected:
    QString NomeDaClasse() const override;
};

} // namespace kalvo
