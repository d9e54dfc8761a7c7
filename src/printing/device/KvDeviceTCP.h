#pragma once

#include "printing/device/KvDeviceClass.h"

#include <memory>

namespace kalvo {

namespace os {
class SocketTcp;
}

// A network device: port text "TCP:" + host + optional ":" + port (9100 when absent). Sends
// give up when the device stops taking bytes for the time-out, so a stalled printer cannot
// hold the program; reads that get nothing in time raise.
class TKvDeviceTCP : public TKvDeviceClass {
public:
    explicit TKvDeviceTCP(TKvDevice& AOwner);
    ~TKvDeviceTCP() override;

    int GetMaxSendBandwidth() const override;
    int GetTimeOutMilissegundos() const override;
    void SetMaxSendBandwidth(int valor) override;
    void SetTimeOutMilissegundos(int ms) override;
    void Conectar(const QString& APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    int BytesParaLer() override;
    void EnviaString(const QByteArray& AString) override;
    void EnviaByte(quint8 AByte) override;
    QByteArray LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador) override;
    quint8 LeByte(int ATimeOutMilissegundos) override;
    void Limpar() override;

    os::SocketTcp& Socket() const { return *fsSocket; }
    const QString& IP() const { return fsIP; }
    const QString& Porta() const { return fsPorta; }

protected:
    QString NomeDaClasse() const override;

private:
    std::unique_ptr<os::SocketTcp> fsSocket;
    QString fsIP;
    QString fsPorta;
};

} // namespace kalvo
