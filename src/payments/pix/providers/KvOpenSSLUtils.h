#pragma once

// A private key loaded once and the certificate signing requests made with it, for the clients
// that obtain their client certificate from the provider.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace kalvo::pix {

enum TKvOpenSSLCredential { crePrivKey, creCertificate, crePFX };
// Asked for a credential the client lacks; the answer is its text (PEM).
using TKvQuandoNecessitarCredencial = std::function<void(TKvOpenSSLCredential Tipo, QString& Resposta)>;

// The subject of a request; empty fields are left out.
struct TKvSujeitoCSR {
    QString CN, O, OU, L, ST, C, emailAddress;
};

class TKvOpenSSLUtils {
public:
    TKvOpenSSLUtils();
    ~TKvOpenSSLUtils();
    TKvOpenSSLUtils(const TKvOpenSSLUtils&) = delete;
    TKvOpenSSLUtils& operator=(const TKvOpenSSLUtils&) = delete;

    void Clear();
    // PEM or DER; an encrypted key opens with senha. False, and nothing held, when unreadable.
    bool LoadPrivateKeyFromString(const QByteArray& chave, const QByteArray& senha = {});
    bool LoadPrivateKeyFromFile(const QString& arquivo, const QByteArray& senha = {});
    // PEM of a request for the key held, signed with SHA-512; EKvPixException without a key.
    QByteArray CreateCertificateSignRequest(const TKvSujeitoCSR& sujeito) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo::pix
