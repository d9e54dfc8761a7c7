// The PINs remembered: the stored passwords a token refused (across starts) and the PINs
// typed in this process.

#include "dfe/crypto/KvDFeTokenInterno.h"

#include "dfe/codes/KvDFeAleatorio.h"
#include "base/IniFile.h"
#include "base/Programa.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace kalvo::pkcs11 {

void PinLimpo::Limpar()
{
    // A buffer shared with the caller's copy is the caller's to wipe.
    if (!b.isEmpty() && b.isDetached())
        OPENSSL_cleanse(b.data(), std::size_t(b.size()));
    b.clear();
}

namespace {

QByteArray Sha256(const QByteArray& dados)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(dados.constData(), std::size_t(dados.size()), md, &n, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(md), int(n));
}

// The stored passwords a token refused, kept across starts in the program folder: one
// salted digest per token (a new refused password replaces the old one, an accepted one
// clears it), so that a refused password is never offered again by itself.
const QString kSecaoRecusados = QStringLiteral("PinsRecusados");
QString ArquivoDosTokens() { return PastaDoPrograma() + QStringLiteral("Tokens.ini"); }

QByteArray SalDoArquivo(TIniFile& ini)
{
    QByteArray sal = QByteArray::fromHex(ini.ReadString(kSecaoRecusados, QStringLiteral("Sal")).toLatin1());
    if (sal.size() < 16) {
        sal.clear();
        for (int i = 0; i < 32; ++i)
            sal += char(SortearInteiro(256));
        ini.WriteString(kSecaoRecusados, QStringLiteral("Sal"), QString::fromLatin1(sal.toHex()));
    }
    return sal;
}

QString ChaveNoArquivo(const QString& token) { return QString::fromLatin1(Sha256(token.toUtf8()).toHex().left(32)); }

QString DigestoDoPin(const QByteArray& sal, const QString& token, const QByteArray& pin)
{
    PinLimpo dados(sal + token.toUtf8() + '\0' + pin);
    return QString::fromLatin1(Sha256(dados.b).toHex());
}

std::mutex& TravaDoArquivo()
{
    static std::mutex m;
    return m;
}

} // namespace

bool RecusadoAntes(const QString& token, const QByteArray& pin)
{
    std::lock_guard<std::mutex> l(TravaDoArquivo());
    if (!QFileInfo::exists(ArquivoDosTokens()))
        return false;
    TIniFile ini(ArquivoDosTokens());
    const QString anotado = ini.ReadString(kSecaoRecusados, ChaveNoArquivo(token));
    const QByteArray sal = QByteArray::fromHex(ini.ReadString(kSecaoRecusados, QStringLiteral("Sal")).toLatin1());
    return !anotado.isEmpty() && !sal.isEmpty() && anotado == DigestoDoPin(sal, token, pin);
}

void AnotarRecusa(const QString& token, const QByteArray& pin, bool recusado)
{
    std::lock_guard<std::mutex> l(TravaDoArquivo());
    const QString arquivo = ArquivoDosTokens();
    if (!recusado && !QFileInfo::exists(arquivo))
        return;
    try {
        TIniFile ini(arquivo);
        if (recusado)
            ini.WriteString(kSecaoRecusados, ChaveNoArquivo(token), DigestoDoPin(SalDoArquivo(ini), token, pin));
        else if (ini.ValueExists(kSecaoRecusados, ChaveNoArquivo(token)))
            ini.DeleteKey(kSecaoRecusados, ChaveNoArquivo(token));
        QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const std::exception&) {
        // Without the record the in-process rule still holds: the facade forgets the password.
    }
}

// The PINs the operator typed in this process, masked, per token: asked once.
QHash<QString, TSenhaMascarada>& PinsDigitados()
{
    static QHash<QString, TSenhaMascarada> p;
    return p;
}

} // namespace kalvo::pkcs11
