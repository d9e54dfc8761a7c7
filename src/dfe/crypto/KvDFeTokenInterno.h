#pragma once

// What the token's units share: the loaded module, the tokens present and their objects, the
// logins this process holds, the PINs it remembers, and the state a key signs with.

#include "dfe/crypto/KvDFeSenha.h"
#include "dfe/crypto/KvDFeToken.h"

#include <p11-kit/pkcs11.h>

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace kalvo {

struct TModuloPKCS11::Impl {
    void* biblioteca = nullptr;
    CK_FUNCTION_LIST* f = nullptr;
    bool finalizar = false; // false when someone else in the process initialised it
    // One call sequence at a time: a session must not be used by two threads at once.
    std::recursive_mutex trava;
};

namespace pkcs11 {

QString Hexa8(unsigned long codigo);
QString Aspas(const QString& s);
// Whether the result means the token (or the key's session on it) is gone.
bool Removido(CK_RV rv);

// A PIN in a buffer wiped when it goes.
struct PinLimpo {
    QByteArray b;
    PinLimpo() = default;
    explicit PinLimpo(QByteArray v) : b(std::move(v)) {}
    PinLimpo(const PinLimpo&) = delete;
    PinLimpo& operator=(const PinLimpo&) = delete;
    ~PinLimpo() { Limpar(); }
    void Limpar();
};

struct Sessao {
    CK_FUNCTION_LIST* f;
    CK_SESSION_HANDLE h = CK_INVALID_HANDLE;
    explicit Sessao(CK_FUNCTION_LIST* funcoes) : f(funcoes) {}
    Sessao(const Sessao&) = delete;
    Sessao& operator=(const Sessao&) = delete;
    ~Sessao()
    {
        if (h != CK_INVALID_HANDLE)
            f->C_CloseSession(h);
    }
    CK_SESSION_HANDLE Soltar()
    {
        const CK_SESSION_HANDLE r = h;
        h = CK_INVALID_HANDLE;
        return r;
    }
};

// The token's objects.
std::vector<CK_OBJECT_HANDLE> Buscar(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, CK_ATTRIBUTE* modelo, CK_ULONG n);
QByteArray Atributo(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE tipo);

struct Token {
    CK_SLOT_ID slot = 0;
    CK_TOKEN_INFO info{};
    QString rotulo;
    QString identidade; // module, slot and the token's own serial: the login's key
    QString proprio;    // the token itself wherever it is plugged: maker, model, serial, label
};
std::vector<Token> TokensPresentes(TModuloPKCS11& m, CK_FUNCTION_LIST* f);

// The stored passwords a token refused, across starts, and the PINs typed in this process.
bool RecusadoAntes(const QString& token, const QByteArray& pin);
void AnotarRecusa(const QString& token, const QByteArray& pin, bool recusado);
QHash<QString, TSenhaMascarada>& PinsDigitados();

// The tokens logged in by this process: how many loaded keys use each, and whether the login
// was ours (then the last one logs out).
struct Login {
    int usos = 0;
    bool nosso = false;
};
std::mutex& TravaDosLogins();
QHash<QString, Login>& Logins();
bool SessaoLogada(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s);
CK_RV Entrar(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, const QByteArray& pin);
void SoltarLogin(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE sessao, const QString& identidade);
void Logar(CK_FUNCTION_LIST* f, const Token& t, CK_SESSION_HANDLE s, const QByteArray& pinSalvo,
           const QString& certificado, bool& pinRecusado, PinLimpo& usado);

// The certificate's private key on the token.
CK_OBJECT_HANDLE AcharChave(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, X509* cert, const QByteArray& id, bool& idDeOutra);
bool AssinaCru(CK_FUNCTION_LIST* f, CK_SLOT_ID slot);

// What a loaded key needs to sign on the token; freed with the key.
struct EstadoDaChave {
    std::shared_ptr<TModuloPKCS11> modulo;
    CK_SLOT_ID slot = 0;
    CK_SESSION_HANDLE sessao = CK_INVALID_HANDLE;
    CK_OBJECT_HANDLE chave = CK_INVALID_HANDLE;
    QString identidade;
    QString falha;
    bool removido = false;
    // To sign again after the token was pulled and put back: the token, the certificate, the
    // key's ID and the PIN that logged in (masked; none on a PIN pad).
    QString proprio;
    std::shared_ptr<X509> cert;
    QByteArray id;
    TSenhaMascarada pin;
    bool cru = false; // the token signs raw RSA
};
EVP_PKEY* ChaveDoToken(X509* cert, EstadoDaChave* estado);

} // namespace pkcs11
} // namespace kalvo
