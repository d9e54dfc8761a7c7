/*
 * Gives the operations of a back end defaults that do nothing, and holds what derived ones share:
 * the port text, logging and raising through the owner, and sending in chunks. EnviaByte, LeByte
 * and Limpar are built on the virtual EnviaString and LeString, so a back end that overrides those
 * two gets the others with them.
 */
#include "printing/device/KvDeviceClass.h"

#include "base/Excecoes.h"
#include "printing/device/KvDevice.h"

#include <chrono>
#include <thread>

namespace kalvo {

TKvDeviceClass::TKvDeviceClass(TKvDevice& AOwner) : fpOwner(AOwner) {}

TKvDeviceClass::~TKvDeviceClass() = default;

QString TKvDeviceClass::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceClass");
}

int TKvDeviceClass::GetMaxSendBandwidth() const { return 0; }
int TKvDeviceClass::GetTimeOutMilissegundos() const { return 100; }
void TKvDeviceClass::SetMaxSendBandwidth(int) {}
void TKvDeviceClass::SetTimeOutMilissegundos(int) {}
bool TKvDeviceClass::PedirPermissoes() { return true; }

void TKvDeviceClass::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    GravaLog(QStringLiteral("   %1.Conectar(%2, %3)").arg(NomeDaClasse(), APorta).arg(ATimeOutMilissegundos));
    // Derived classes take their target and error texts from this field, so their Conectar must
    // call this one before using it.
    fpPorta = APorta;
}

void TKvDeviceClass::Desconectar(bool IgnorarErros)
{
    GravaLog(QStringLiteral("   %1.Desconectar(%2)").arg(NomeDaClasse(), IgnorarErros ? QStringLiteral("True") : QStringLiteral("False")));
}

bool TKvDeviceClass::EmLinha(int) { return true; }
int TKvDeviceClass::BytesParaLer() { return 0; }
void TKvDeviceClass::EnviaString(const QByteArray&) {}

void TKvDeviceClass::EnviaByte(quint8 AByte)
{
    EnviaString(QByteArray(1, char(AByte)));
}

QByteArray TKvDeviceClass::LeString(int, int, const QByteArray&)
{
    return {};
}

quint8 TKvDeviceClass::LeByte(int ATimeOutMilissegundos)
{
    const QByteArray b = LeString(ATimeOutMilissegundos, 1, {});
    // Zero stands both for a zero byte and for nothing read in time.
    return b.isEmpty() ? 0 : quint8(b.at(0));
}

void TKvDeviceClass::Limpar()
{
    // Ends at the first read that brings nothing within 100 ms; a source that keeps sending keeps
    // the loop going.
    while (!LeString(100, 0, {}).isEmpty()) {
    }
}

void TKvDeviceClass::GravaLog(const QByteArray& AString, bool Traduz) const
{
    fpOwner.GravaLog(AString, Traduz);
}

void TKvDeviceClass::GravaLog(const QString& AString) const
{
    fpOwner.GravaLog(AString);
}

void TKvDeviceClass::DoException(const QString& mensagem) const
{
    fpOwner.DoException(mensagem);
}

void TKvDeviceClass::EnviarEmPedacos(const QByteArray& dados, const std::function<qsizetype(const QByteArray&)>& enviar) const
{
    // Without a chunk size everything goes as one piece; with 4, ten bytes go as 4, 4 and 2. Empty
    // data never reaches enviar.
    const qsizetype tamanho = fpOwner.SendBytesCount() > 0 ? fpOwner.SendBytesCount() : dados.size();
    const int intervalo = fpOwner.SendBytesInterval();
    qsizetype pos = 0;
    int falhas = 0;
    while (pos < dados.size() && falhas < 10) {
        const QByteArray pedaco = dados.mid(pos, tamanho);
        GravaLog(QStringLiteral("  BytesToSend:%1").arg(pedaco.size()));
        const qsizetype n = enviar(pedaco);
        if (n > 0) {
            // Only failures in a row count, so one accepted byte starts the count anew.
            falhas = 0;
        } else {
            ++falhas;
            GravaLog(QStringLiteral("  FailCount:%1").arg(falhas));
        }
        if (intervalo > 0) {
            GravaLog(QStringLiteral("  Sleep(%1)").arg(intervalo));
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
        }
        // Moves by what was taken: if 3 bytes of a chunk of 4 went out, the next chunk starts at
        // the fourth byte, and a refused chunk is offered again.
        pos += n;
    }
    if (falhas >= 10)
        DoException(QStringLiteral("Erro ao enviar dados para a porta: %1").arg(fpPorta));
}

} // namespace kalvo
