/*
 * Computes and checks digests, signatures and HMACs. Each CalcHash overload reduces its input to
 * one byte array and ends in the first one, which refuses empty data, calls the Crypt back end and
 * encodes the result. CalcHMAC goes straight to OpenSSL and does not depend on the chosen back
 * end.
 */
#include "dfe/crypto/KvDFeSSLInterno.h"

#include "dfe/codes/KvDFeException.h"

#include <QFile>
#include <QIODevice>

#include <openssl/hmac.h>

namespace kalvo {

namespace {

// The bytes 0A FF become "0AFF" in hexadecimal and "Cv8=" in Base64; binary output returns them
// unchanged.
QByteArray Codificar(const QByteArray& hash, TSSLHashOutput modo)
{
    switch (modo) {
    case TSSLHashOutput::outHexa: return hash.toHex().toUpper();
    case TSSLHashOutput::outBase64: return hash.toBase64().trimmed();
    case TSSLHashOutput::outBinary: break;
    }
    return hash;
}

QByteArray LerDispositivo(QIODevice* AStream)
{
    if (!AStream)
        throw EKvDFeException(QStringLiteral("Stream inválido"));
    // A sequential device cannot seek, so it is read from where it stands and what is read is
    // consumed.
    if (AStream->isSequential())
        return AStream->readAll();
    const qint64 posicao = AStream->pos();
    // The whole content counts, wherever the caller had stopped: a 100-byte device at position 10
    // yields 100 bytes and is put back at 10.
    AStream->seek(0);
    QByteArray r = AStream->readAll();
    AStream->seek(posicao);
    return r;
}

// A list saved as text: every line ended by CR LF.
QByteArray TextoDasLinhas(const QStringList& linhas)
{
    QByteArray r;
    // {"a", "b"} gives the six bytes of "a\r\nb\r\n". Latin-1 makes "ã" one byte where UTF-8 would
    // make two, which changes the digest. An empty list gives no bytes and is later refused as an
    // empty stream.
    for (const QString& l : linhas)
        r += l.toLatin1() + "\r\n";
    return r;
}

} // namespace

QByteArray TDFeSSL::CalcHash(const QByteArray& dados, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    if (dados.isEmpty())
        throw EKvDFeException(QStringLiteral("Stream vazio"));
    return Codificar(d->Crypt->CalcHash(dados, Digest, Assina), ModoSaida);
}

QByteArray TDFeSSL::CalcHash(QIODevice* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    return CalcHash(LerDispositivo(AStream), Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHash(const QStringList& linhas, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    return CalcHash(TextoDasLinhas(linhas), Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHashArquivo(const QString& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    QFile arquivo(NomeArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EKvDFeException(QStringLiteral("Arquivo: %1 não encontrado").arg(NomeArquivo));
    return CalcHash(arquivo.readAll(), Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(const QByteArray& dados, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    if (dados.isEmpty())
        throw EKvDFeException(QStringLiteral("Stream vazio"));
    if (Hash.isEmpty())
        throw EKvDFeException(QStringLiteral("Hash vazio"));
    // The hash is passed on as received: no hexadecimal or Base64 decoding takes place here,
    // although CalcHash can return those forms.
    return d->Crypt->ValidarHash(dados, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(QIODevice* AStream, TSSLDgst Digest, const QByteArray& Hash, bool Assinado)
{
    return ValidarHash(LerDispositivo(AStream), Digest, Hash, Assinado);
}

// Returns the raw bytes without encoding, and unlike CalcHash does not refuse an empty message.
QByteArray TDFeSSL::CalcHMAC(const QByteArray& BinaryString, const QByteArray& AKey, TSSLDgst Digest)
{
    // OpenSSL's HMAC uses each digest's own block (64 bytes up to SHA-256, 128 for SHA-512),
    // so SHA-512 values match every other implementation.
    const EVP_MD* md = nullptr;
    switch (Digest) {
    case TSSLDgst::dgstMD5: md = EVP_md5(); break;
    // dgstSHA is treated as SHA-1.
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1: md = EVP_sha1(); break;
    case TSSLDgst::dgstSHA256: md = EVP_sha256(); break;
    case TSSLDgst::dgstSHA512: md = EVP_sha512(); break;
    default:
        throw EKvDFeException(QStringLiteral("Digest não suportado para HMAC"));
    }
    unsigned char saida[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (!HMAC(md, AKey.constData(), int(AKey.size()), reinterpret_cast<const unsigned char*>(BinaryString.constData()),
              std::size_t(BinaryString.size()), saida, &tamanho))
        throw EKvDFeException(QStringLiteral("Erro ao calcular HMAC"));
    // The buffer fits the largest digest; `tamanho` holds the real length, 32 for SHA-256.
    return QByteArray(reinterpret_cast<const char*>(saida), int(tamanho));
}

} // namespace kalvo
