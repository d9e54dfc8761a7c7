#pragma once

// Certificates whose private key lives on a token or smart card (A3), reached through the
// token's PKCS#11 module: the module loaded while something uses it, the certificates of
// every token present, the login with the PIN, and the key handed to OpenSSL as an EVP_PKEY
// whose private operations run on the token (the key never leaves it). Signing the XML and
// the client side of TLS both take that key as they take a PFX one.

#include <QByteArray>
#include <QString>
#include <functional>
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
// When a token reports few tries left (CKF_USER_PIN_COUNT_LOW / CKF_USER_PIN_FINAL_TRY),
// the operator's words for it; empty when it does not.
QString TentativasDoToken(unsigned long flagsDoToken);

// The certificates of every token present; `tokens`, when given, receives how many tokens
// there are.
std::vector<TCertificadoDoToken> CertificadosDosTokens(const QString& modulo, int* tokens = nullptr);

// What the operator is told when the program asks for a token's PIN.
struct TPedidoDePin {
    QString token;       // the token's label
    QString certificado; // holder and serial number
    QString motivo;      // why the PIN is asked and not taken from the settings
    QString tentativas;  // what the token reports of the tries left
};

// Bound at start-up: asks the operator for the PIN in a masked field; false when they gave
// up. Unset (or off the screen's thread), nobody is asked and the load fails with the reason.
struct TLigacoesToken {
    std::function<bool(const TPedidoDePin& pedido, QByteArray& pin)> PedirPin;
};
TLigacoesToken& LigacoesToken();

// Loads into `credencial` the certificate of that serial number (upper-case hexadecimal) and,
// when given, issuer (as the certificate data shows it) from the token that holds it, logs in
// and binds its private key, which must be the certificate's (modulus and exponent).
// The login: none while the token's session is still logged in; without a PIN on a PIN pad;
// else `pinSalvo` (the shop's stored password, for the certificate it chose), but never when
// the token warns of few tries left and never one it refused before (kept, salted and
// digested, in the program folder across starts); else the PIN the operator typed in this
// process, or asked now through LigacoesToken. Failures raise EKvDFeException with the
// operator's text; `pinRecusado` tells that the token refused `pinSalvo`.
void CarregarCertificadoDoToken(const QString& modulo, const QString& numeroSerie, const QString& emissor,
                                const QByteArray& pinSalvo, TCredencialOpenSSL& credencial, bool& pinRecusado);


// Whether the key is one of a token, what its last operation's failure was (empty when none),
// and whether that failure means the token is gone (the key must be loaded anew).
bool ChaveNoToken(const EVP_PKEY* chave);
QString FalhaDaChaveNoToken(const EVP_PKEY* chave);
bool TokenDaChaveRemovido(const EVP_PKEY* chave);
// Whether the key's token signs raw RSA (CKM_RSA_X_509), which RSA-PSS and so TLS 1.3 need.
bool TokenAssinaRSACru(const EVP_PKEY* chave);

// The operator's text of a PKCS#11 result: of the login (`login`) or of using the key.
// `flagsDoToken` are the token's flags read after the failure (the PIN counters).
QString MensagemDoToken(unsigned long resultado, unsigned long flagsDoToken, bool login);

} // namespace kalvo
