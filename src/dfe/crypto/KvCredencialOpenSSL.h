#pragma once

#include <QByteArray>

#include <openssl/types.h>

#include <vector>

namespace kalvo {

// A private key, its certificate and the chain that came with them, owned and freed together:
// what a client certificate read from a PFX, or from a PEM/DER pair, holds.
struct TCredencialOpenSSL {
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    std::vector<X509*> cadeia;

    TCredencialOpenSSL() = default;
    TCredencialOpenSSL(const TCredencialOpenSSL&) = delete;
    TCredencialOpenSSL& operator=(const TCredencialOpenSSL&) = delete;
    ~TCredencialOpenSSL() { Liberar(); }

    void Liberar();
    // Reads a PKCS#12 file's bytes (old files too, through the legacy provider). On success what
    // was held is replaced; on failure it stays as it was and False comes back.
    bool LerPKCS12(const QByteArray& dados, const QByteArray& senha);
};

} // namespace kalvo
