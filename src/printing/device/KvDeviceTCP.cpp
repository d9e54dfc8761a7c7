/*
 * Carries device bytes over a TCP connection. Conectar splits the port text into host and port,
 * drops the earlier connection, connects and discards waiting input, so a reply left from before
 * is not read as a new one. Sends are cut into pieces by the base class, while reads go directly
 * to the socket.
 */
#include "printing/device/KvDeviceTCP.h"

#include "platform/os/SocketTcp.h"

#include <chrono>
#include <thread>

namespace kalvo {

TKvDeviceTCP::TKvDeviceTCP(TKvDevice& AOwner) : TKvDeviceClass(AOwner), fsSocket(std::make_unique<os::SocketTcp>()) {}

TKvDeviceTCP::~TKvDeviceTCP() = default;

QString TKvDeviceTCP::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceTCP");
}

int TKvDeviceTCP::GetMaxSendBandwidth() const { return fsSocket->LimiteDeBanda(); }
int TKvDeviceTCP::GetTimeOutMilissegundos() const { return fsSocket->TempoLimiteEnvio(); }
void TKvDeviceTCP::SetMaxSendBandwidth(int valor) { fsSocket->DefinirLimiteDeBanda(valor); }
void TKvDeviceTCP::SetTimeOutMilissegundos(int ms) { fsSocket->DefinirTempoLimiteEnvio(ms); }

void TKvDeviceTCP::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    TKvDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    // Skips the four characters of "TCP:". From "TCP:impressora:9101" the rest is
    // "impressora:9101", whose first colon separates host "impressora" from port "9101". Five
    // characters are enough for the highest port, 65535.
    const QString resto = APorta.mid(4, 255);
    const qsizetype doisPontos = resto.indexOf(u':');
    fsIP = (doisPontos < 0 ? resto : resto.left(doisPontos)).trimmed();
    fsPorta = doisPontos < 0 ? QString() : resto.mid(doisPontos + 1, 5).trimmed();
    // Also covers a colon with nothing but blanks after it.
    if (fsPorta.isEmpty())
        fsPorta = QStringLiteral("9100");
    Desconectar(true);
    GravaLog(QStringLiteral("  IP:%1, Porta:%2").arg(fsIP, fsPorta));
    // the same time-out bounds the connection and every later send
    fsSocket->DefinirTempoLimiteEnvio(ATimeOutMilissegundos);
    fsSocket->Conectar(fsIP, fsPorta, ATimeOutMilissegundos);
    Limpar();
}

void TKvDeviceTCP::Desconectar(bool IgnorarErros)
{
    TKvDeviceClass::Desconectar(IgnorarErros);
    fsSocket->Fechar();
}

int TKvDeviceTCP::BytesParaLer()
{
    return fsSocket->BytesEsperando();
}

void TKvDeviceTCP::EnviaString(const QByteArray& AString)
{
    GravaLog(QStringLiteral("  TKvDeviceTCP.EnviaString"));
    EnviarEmPedacos(AString, [this](const QByteArray& pedaco) {
        // EnviarTudo gives no count back here, so a return without an exception is reported as the
        // whole piece sent.
        fsSocket->EnviarTudo(pedaco);
        return pedaco.size();
    });
}

void TKvDeviceTCP::EnviaByte(quint8 AByte)
{
    fsSocket->EnviarByte(AByte);
}

QByteArray TKvDeviceTCP::LeString(int ATimeOutMilissegundos, int NumBytes, const QByteArray& Terminador)
{
    return fsSocket->Receber(NumBytes, Terminador, ATimeOutMilissegundos);
}

quint8 TKvDeviceTCP::LeByte(int ATimeOutMilissegundos)
{
    return fsSocket->ReceberByte(ATimeOutMilissegundos);
}

void TKvDeviceTCP::Limpar()
{
    // The short pause lets bytes already on their way arrive, so they are discarded too; Conectar
    // pays it as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fsSocket->DescartarEntrada();
}

} // namespace kalvo
