/*
 * Declares the serial device: settings that can be read and changed with no port open, and the
 * calls that carry bytes once Conectar has opened one. Most setters pass a change to an open port
 * at once through ConfigurarSerial; ValoresPadroes and the two flow setters change fields and wait
 * for the next configuration.
 */
#pragma once

#include "printing/device/KvDeviceClass.h"
#include "printing/device/KvDeviceTipos.h"

#include <QStringList>
#include <memory>

namespace kalvo {

namespace os {
class PortaSerial;
}

// Serial ports: keeps the serial settings of its device whatever the kind of port, reads and
// writes them as the settings text ("BAUD=19200 PARITY=E STOP=2 HANDSHAKE=RTS/CTS") and
// drives the port through termios.
class TKvDeviceSerial : public TKvDeviceClass {
public:
    explicit TKvDeviceSerial(TKvDevice& AOwner);
    // Defined in the .cpp, where os::PortaSerial is complete; unique_ptr cannot delete a type that
    // is merely declared.
    ~TKvDeviceSerial() override;

    int GetMaxSendBandwidth() const override;
    int GetTimeOutMilissegundos() const override;
    void SetMaxSendBandwidth(int valor) override;
    void SetTimeOutMilissegundos(int ms) override;
    void Conectar(const QString& APorta, int ATimeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    bool EmLinha(int ATimeOutMilissegundos) override;
    int BytesParaLer() override;
    void EnviaString(const QByteArray& AString) override;
    void EnviaByte(quint8 AByte) override;
    QByteArray LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador) override;
    quint8 LeByte(int ATimeOutMilissegundos) override;
    void Limpar() override;

    void ConfigurarSerial();
    void ValoresPadroes();
    QString ParametrosSerial(bool ApenasExcecoes) const;
    // Serial ports that open among /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM*, the first
    // UltimaPorta of each.
    void AcharPortasSeriais(QStringList& AStringList, int UltimaPorta);

    int Baud() const { return fsBaud; }
    void SetBaud(int AValue);
    int Data() const { return fsData; }
    void SetData(int AValue);
    TKvSerialParity Parity() const;
    void SetParity(TKvSerialParity AValue);
    TKvSerialStop Stop() const;
    void SetStop(TKvSerialStop AValue);
    TKvHandShake HandShake() const { return fsHandShake; }
    void SetHandShake(TKvHandShake AValue);
    bool HardFlow() const { return fsHardFlow; }
    void SetHardFlow(bool AValue);
    bool SoftFlow() const { return fsSoftFlow; }
    void SetSoftFlow(bool AValue);
    // Empty when nothing differs from the defaults. SetParamsString begins with those defaults, so
    // the shortened text is enough to restore baud, data, parity and stop.
    QString ParamsString() const { return ParametrosSerial(true); }
    void SetParamsString(const QString& AValue);

    // The reference lasts as long as this object, which owns the port; it is valid while the port
    // is closed too.
    os::PortaSerial& Serial() const { return *fsSerial; }

protected:
    QString NomeDaClasse() const override;

private:
    void AjustarNumero(int& campo, int valor, const char* nome, int minimo, int maximo, const char* usual);
    void FixarFluxo(bool ligar, TKvHandShake fluxo, const char* nome);

    std::unique_ptr<os::PortaSerial> fsSerial;
    bool fsHardFlow = false;
    bool fsSoftFlow = false;
    // SetHandShake sets the two flags above from this value; SetHardFlow and SetSoftFlow change
    // this value and leave the flags alone.
    TKvHandShake fsHandShake = hsNenhum;
    // One of the letters N, O, E, M, S.
    char fsParity = 'N';
    int fsData = 8;
    int fsBaud = 9600;
    // 0, 1 or 2 for 1, 1.5 or 2 stop bits, the ordinals of TKvSerialStop.
    int fsStop = 0;
};

} // namespace kalvo
