#pragma once

// Certificates whose private key lives on a token or smart card (A3), reached through the
// token's PKCS#11 module: the module loaded while something uses it, the certificates of
// every token present, the login with the PIN, and the key handed to OpenSSL as an EVP_PKEY
// whose private operations run on the token (the key never leaves it). Signing the XML and
// the client side of TLS both take that key as they take a PFX one.

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace kalvo {

struct TCredencialOpenSSL;

// The module p11-kit's proxy gives: every module the system registered.
QString ModuloPKCS11Padrao();

// A loaded and initialised PKCS#11 module, shared by everything that uses the same path and
// finalised when the last user lets it go.
class TModuloPKCS11 {
public:
    ~TModuloPKCS11();
    TModuloPKCS11(const TModuloPKCS11&) = delete;
    TModuloPKCS11& operator=(const TModuloPKCS11&) = delete;

    const QString& Caminho() const { return FCaminho; }
    // The module's CK_FUNCTION_LIST, for the calls this unit does not wrap (the tests make
    // their tokens through it).
    void* Funcoes() const;

    // The library and its lock, for this unit's own code.
    struct Impl;
    Impl& Interno() const { return *d; }

private:
    friend std::shared_ptr<TModuloPKCS11> AbrirModuloPKCS11(const QString& caminho);
    TModuloPKCS11() = default;
    QString FCaminho;
    std::unique_ptr<Impl> d;
};

// The module of the path (empty: the default one); a module that cannot be loaded raises
// EKvDFeException saying so.
std::shared_ptr<TModuloPKCS11> AbrirModuloPKCS11(const QString& caminho);

// One end-entity certificate found on a token (CA certificates stored beside it are left out).
struct TCertificadoDoToken {
    std::shared_ptr<X509> certificado;
    QString token; // the token's label
};

// The certificates of every token present; `tokens`, when given, receives how many tokens
// there are.
std::vector<TCertificadoDoToken> CertificadosDosTokens(const QString& modulo, int* tokens = nullptr);

// Loads into `credencial` the certificate of that serial number (upper-case hexadecimal) from
// the first token that holds it, logs in with the PIN (once per token while any of its keys is
// loaded) and binds its private key. Failures raise EKvDFeException with the operator's text;
// `pinRecusado` tells that the token refused the PIN (so the caller forgets it). The PIN is
// used for the login only: it is neither kept nor logged here.
void CarregarCertificadoDoToken(const QString& modulo, const QString& numeroSerie, const QByteArray& pin,
                                TCredencialOpenSSL& credencial, bool& pinRecusado);

// Whether the key is one of a token, what its last operation's failure was (empty when none),
// and whether that failure means the token is gone (the key must be loaded anew).
bool ChaveNoToken(const EVP_PKEY* chave);
QString FalhaDaChaveNoToken(const EVP_PKEY* chave);
bool TokenDaChaveRemovido(const EVP_PKEY* chave);

// The operator's text of a PKCS#11 result: of the login (`login`) or of using the key.
// `flagsDoToken` are the token's flags read after the failure (the PIN counters).
QString MensagemDoToken(unsigned long resultado, unsigned long flagsDoToken, bool login);

} // namespace kalvo
