#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace kalvo {

class TKvDevice;

// A back end of TKvDevice. This plain class is the null back end: it opens anything, drops
// what it is sent and reads nothing. Back ends log and raise through their device.
class TKvDeviceClass {
public:
    explicit TKvDeviceClass(TKvDevice& AOwner);
    virtual ~TKvDeviceClass();
    TKvDeviceClass(const TKvDeviceClass&) = delete;
    TKvDeviceClass& operator=(const TKvDeviceClass&) = delete;

    int TimeOutMilissegundos() const { return GetTimeOutMilissegundos(); }
    int MaxSendBandwidth() const { return GetMaxSendBandwidth(); }

    virtual int GetMaxSendBandwidth() const;
    virtual int GetTimeOutMilissegundos() const;
    virtual void SetMaxSendBandwidth(int valor);
    virtual void SetTimeOutMilissegundos(int ms);
    virtual bool PedirPermissoes();
    virtual void Conectar(const QString& APorta, int ATimeOutMilissegundos);
    virtual void Desconectar(bool IgnorarErros = true);
    virtual bool EmLinha(int ATimeOutMilissegundos);
    virtual int BytesParaLer();
    virtual void EnviaString(const QByteArray& AString);
    virtual void EnviaByte(quint8 AByte);
    // NumBytes > 0: up to that many bytes; else a non-empty Terminador: the bytes before it
    // (consumed, not returned); else the first packet. Within the time-out.
    virtual QByteArray LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador);
    virtual quint8 LeByte(int ATimeOutMilissegundos);
    virtual void Limpar();

    void GravaLog(const QByteArray& AString, bool Traduz = false) const;
    void GravaLog(const QString& AString) const;
    // Logs "Exception: " + the message and raises it.
    [[noreturn]] void DoException(const QString& mensagem) const;

    TKvDevice& Owner() const { return fpOwner; }

protected:
    virtual QString NomeDaClasse() const;
    // Sends in chunks of the device's SendBytesCount, pausing SendBytesInterval after each;
    // enviar returns how many bytes of the chunk went out. Ten chunks in a row that take
    // nothing end the send with an error.
    void EnviarEmPedacos(const QByteArray& dados, const std::function<qsizetype(const QByteArray&)>& enviar) const;

    QString fpPorta; // the port text of the last Conectar

private:
    TKvDevice& fpOwner;
};

} // namespace kalvo
