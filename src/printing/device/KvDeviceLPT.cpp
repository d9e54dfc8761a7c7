/*
 * Writes bytes to the device or file that the port text names, opening it anew for each send.
 * Conectar opens it once to test access and, for a file port, to empty an existing regular file;
 * EnviaString then appends. AbrirAlvo does the opening for both, and its callers hand the
 * descriptor to a Descritor, which closes it even when a write raises.
 */
#include "printing/device/KvDeviceLPT.h"

#include "base/Arquivos.h"
#include "platform/os/ErroDeCanal.h"
#include "printing/device/KvDevice.h"
#include "printing/device/KvMapaDePortas.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvo {

namespace {
// Closes the target whatever happens to the send.
struct Descritor {
    int fd;
    ~Descritor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

QString TKvDeviceLPT::NomeDaClasse() const
{
    return QStringLiteral("TKvDeviceLPT");
}

QString TKvDeviceLPT::NomeDoAlvo(const QString& APorta)
{
    // "FILE:/tmp/a.txt" gives "/tmp/a.txt".
    const QString nome = APorta.startsWith(QLatin1String("FILE:"), Qt::CaseInsensitive) ? APorta.mid(5) : APorta;
    return CaminhoDaPorta(nome);
}

int TKvDeviceLPT::AbrirAlvo(bool ativando) const
{
    const bool arquivo = Owner().DeviceType() == dtFile;
    const QByteArray nome = QFile::encodeName(NomeDoAlvo(fpPorta));
    struct stat antes {};
    // Asked before the open, because O_CREAT would make the file exist.
    const bool existia = ::stat(nome.constData(), &antes) == 0;

    // Non-blocking only while opening: a FIFO nobody reads must not hold the program.
    const int fd = ::open(nome.constData(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (arquivo ? O_CREAT : 0), 0666);
    int erro = fd < 0 ? errno : 0;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) != 0)
        erro = errno;
    // The type comes from the open descriptor, so the check and the emptying concern the same
    // file. Sends pass ativando as false and so keep what earlier ones wrote.
    if (erro == 0 && ativando && arquivo && existia && S_ISREG(st.st_mode)) {
        GravaLog(QStringLiteral("  DeleteFile(%1)").arg(QFile::decodeName(nome)));
        if (::ftruncate(fd, 0) != 0)
            erro = errno;
    }
    // Later writes must wait for a slow target instead of failing with EAGAIN.
    if (erro == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        erro = errno;
    if (erro != 0) {
        // No Descritor owns fd yet and DoException does not return, so it must be closed here.
        if (fd >= 0)
            ::close(fd);
        DoException(QStringLiteral("Porta %1 não acessível: %2").arg(fpPorta, os::MotivoDoErroDeDispositivo(erro)));
    }
    return fd;
}

void TKvDeviceLPT::Conectar(const QString& APorta, int ATimeOutMilissegundos)
{
    TKvDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
    GravaLog(QStringLiteral("  NomeArq: %1").arg(NomeDoAlvo(APorta)));
    Descritor alvo{AbrirAlvo(true)}; // proves the target can be written
}

void TKvDeviceLPT::EnviaString(const QByteArray& AString)
{
    GravaLog(QStringLiteral("  TKvDeviceLPT.EnviaString "));
    EnviarStringNormal(AString);
}

void TKvDeviceLPT::EnviarStringNormal(const QByteArray& AString)
{
    Descritor alvo{AbrirAlvo(false)};
    EnviarEmPedacos(AString, [&](const QByteArray& pedaco) {
        if (!EscreverTudo(alvo.fd, pedaco)) {
            // Saved first, since building the message may change errno.
            const int erro = errno;
            DoException(QStringLiteral("Não foi possível gravar na porta %1: %2").arg(fpPorta, os::MotivoDoErroDeDispositivo(erro)));
        }
        // The result is the whole chunk or an exception, so the failure count of EnviarEmPedacos
        // never rises here.
        return pedaco.size();
    });
}

} // namespace kalvo
