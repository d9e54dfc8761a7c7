#pragma once

#include "dfe/crypto/KvDFeSSLClasses.h"

#include <memory>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace kalvo {

// The crypto back end over OpenSSL: PKCS#12 certificates (old encryptions through the legacy
// provider), certificate data, digests and RSA PKCS#1 v1.5 signatures. It also stands for the
// Windows back ends that older installations chose: their certificate store is here the
// tokens and smart cards of the facade's PKCS#11 module, where a certificate is found by its
// serial number and its key stays on the token (A3).
class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
    explicit TDFeOpenSSL(TDFeSSL& ADFeSSL);
    ~TDFeOpenSSL() override;

    QString NomeDaClasse() const override { return QStringLiteral("TDFeOpenSSL"); }

    void DescarregarCertificado() override;
    void Clear() override;
    // OpenSSL's version as four dot-separated groups.
    QString Versao() const override;

    QByteArray CalcHash(const QByteArray& dados, TSSLDgst digest, bool assina) override;
    // A digest must equal the given bytes whole (compared in constant time); a signature must
    // verify with the loaded certificate's public key.
    bool ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado) override;
    bool CarregarCertificadoPublico(const QString& DadosX509Base64) override;
    // The certificates of every token present, as A3.
    void LerCertificadosStore() override;
    // The facade's chooser over the store's list; without one, the only certificate still in
    // force, else none.
    QString SelecionarCertificado() override;

    // The loaded key and certificate, for the HTTPS back end (null when none is loaded).
    EVP_PKEY* ChavePrivada() const;
    X509* Certificado() const;
    // The chain that came with the PFX, without the certificate itself.
    const std::vector<X509*>& Cadeia() const;

protected:
    void CarregarCertificadoDeDadosPFX() override;
    // From the tokens; a PIN the token refused clears the facade's password.
    void CarregarCertificadoDeNumeroSerie() override;
    void LerDadosCertificadoCarregado() override;

private:
    [[noreturn]] void FalhaAoAssinar();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The serial number as the certificate data shows it: upper-case hexadecimal, most
// significant byte first.
QString NumeroSerieDoX509(const X509* cert);
// The issuer's name as the certificate data shows it (IssuerName).
QString EmissorDoX509(const X509* cert);
// Every field of the certificate data but Tipo.
void LerDadosDoX509(X509* cert, TDadosCertificado& dados);

// The OpenSSL name of a digest ("sha1", "sha256", ...).
const char* NomeDigestOpenSSL(TSSLDgst digest);

// OpenSSL's queued error texts, one per line, emptying the queue.
QString ErrosOpenSSL();

// Loads OpenSSL's default and legacy providers once, so PKCS#12 files under old encryptions
// (RC2, 3DES) still open.
void CarregarProvedoresOpenSSL();

} // namespace kalvo
