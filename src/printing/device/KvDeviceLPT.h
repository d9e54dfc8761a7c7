#pragma once

#include "printing/device/KvDeviceClass.h"

namespace kalvo {

// A printer device or a text file, opened for each send and closed after it, so the bytes
// reach the target at once. A file port starts an empty file at each activation, but only a
// regular file is ever emptied: a port that names a device or a folder leaves it as it is.
// A printer device is never created, emptied or deleted.
class TKvDeviceLPT : public TKvDeviceClass {
public:
    using TKvDeviceClass::TKvDeviceClass;

    void Conectar(const QString& APorta, int ATimeOutMilissegundos) override;
    void EnviaString(const QByteArray& AString) override;
    void EnviarStringNormal(const QByteArray& AString);

    // The file or device a port text names: without "FILE:", stored names ("LPT1") mapped
    // to their Linux devices.
    static QString NomeDoAlvo(const QString& APorta);

protected:
    QString NomeDaClasse() const override;

private:
    // Opens the target for appending; at activation a regular file of a file port is emptied.
    int AbrirAlvo(bool ativando) const;
};

} // namespace kalvo
