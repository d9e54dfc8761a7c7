// The certificate's key found on the token and handed to OpenSSL.
//
// The bridge keeps the private key on the token through an RSA method of our own: OpenSSL 3
// still routes a key with a non-default RSA method through it, for EVP signing and for the
// client side of TLS alike, with no engine or provider to install.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "dfe/crypto/KvDFeToken.h"

#include "dfe/crypto/KvDFeTokenInterno.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace kalvo {

using namespace pkcs11;

namespace {

int IndiceRSA()
{
    static const int i = RSA_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return i;
}
int IndiceEVP()
{
    static const int i = EVP_PKEY_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return i;
}

QByteArray SemZerosAEsquerda(QByteArray b)
{
    qsizetype i = 0;
    while (i < b.size() - 1 && b[i] == 0)
        ++i;
    return b.mid(i);
}

QByteArray Bytes(const BIGNUM* bn)
{
    QByteArray r(bn ? BN_num_bytes(bn) : 0, '\0');
    if (bn)
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(r.data()));
    return r;
}

// Modulus and exponent of the certificate's key, big-endian without leading zeros.
struct PartesPublicas {
    QByteArray n, e;
};
PartesPublicas DoCertificado(X509* cert)
{
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    EVP_PKEY* publica = X509_get0_pubkey(cert);
    PartesPublicas r;
    if (publica && EVP_PKEY_get_bn_param(publica, "n", &n) == 1 && EVP_PKEY_get_bn_param(publica, "e", &e) == 1) {
        r.n = SemZerosAEsquerda(Bytes(n));
        r.e = SemZerosAEsquerda(Bytes(e));
    }
    BN_free(n);
    BN_free(e);
    return r;
}

// Whether the token's key object is the certificate's: the same modulus, and the same
// exponent where the token shows it (on the key, else on its public half).
bool EhDoCertificado(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, const PartesPublicas& p)
{
    if (p.n.isEmpty() || SemZerosAEsquerda(Atributo(f, s, o, CKA_MODULUS)) != p.n)
        return false;
    QByteArray e = Atributo(f, s, o, CKA_PUBLIC_EXPONENT);
    if (e.isEmpty()) {
        CK_OBJECT_CLASS classe = CKO_PUBLIC_KEY;
        QByteArray n = Atributo(f, s, o, CKA_MODULUS);
        CK_ATTRIBUTE modelo[] = {{CKA_CLASS, &classe, sizeof classe}, {CKA_MODULUS, n.data(), CK_ULONG(n.size())}};
        for (CK_OBJECT_HANDLE pub : Buscar(f, s, modelo, 2))
            if (!(e = Atributo(f, s, pub, CKA_PUBLIC_EXPONENT)).isEmpty())
                break;
    }
    return e.isEmpty() || SemZerosAEsquerda(e) == p.e;
}

} // namespace

namespace pkcs11 {

bool AssinaCru(CK_FUNCTION_LIST* f, CK_SLOT_ID slot)
{
    CK_MECHANISM_INFO info{};
    return f->C_GetMechanismInfo(slot, CKM_RSA_X_509, &info) == CKR_OK && (info.flags & CKF_SIGN);
}

// The certificate's private key: the one of its CKA_ID that is its own, else one with its
// modulus. `idDeOutra`: a key had the ID but belongs to another certificate.
CK_OBJECT_HANDLE AcharChave(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, X509* cert, const QByteArray& id, bool& idDeOutra)
{
    idDeOutra = false;
    const PartesPublicas partes = DoCertificado(cert);
    CK_OBJECT_CLASS classe = CKO_PRIVATE_KEY;
    if (!id.isEmpty()) {
        CK_ATTRIBUTE modelo[] = {{CKA_CLASS, &classe, sizeof classe},
                                 {CKA_ID, const_cast<char*>(id.constData()), CK_ULONG(id.size())}};
        for (CK_OBJECT_HANDLE o : Buscar(f, s, modelo, 2)) {
            if (EhDoCertificado(f, s, o, partes))
                return o;
            idDeOutra = true;
        }
    }
    if (partes.n.isEmpty())
        return CK_INVALID_HANDLE;
    QByteArray n = partes.n;
    CK_KEY_TYPE tipo = CKK_RSA;
    CK_ATTRIBUTE modelo[] = {{CKA_CLASS, &classe, sizeof classe},
                             {CKA_KEY_TYPE, &tipo, sizeof tipo},
                             {CKA_MODULUS, n.data(), CK_ULONG(n.size())}};
    for (CK_OBJECT_HANDLE o : Buscar(f, s, modelo, 3))
        if (EhDoCertificado(f, s, o, partes))
            return o;
    return CK_INVALID_HANDLE;
}

} // namespace pkcs11

namespace {

// The key's session is gone (the token was pulled and put back, or the module dropped its
// sessions): a new session on the same token, logged in with the PIN that logged in before
// (never when the token now warns of few tries), and the key found again.
bool RetomarSessao(EstadoDaChave& e, CK_FUNCTION_LIST* f)
{
    for (const Token& t : TokensPresentes(*e.modulo, f)) {
        if (t.proprio != e.proprio)
            continue;
        Sessao s(f);
        if (f->C_OpenSession(t.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s.h) != CKR_OK)
            return false;
        if ((t.info.flags & CKF_LOGIN_REQUIRED) && !SessaoLogada(f, s.h)) {
            if (t.info.flags & (CKF_USER_PIN_LOCKED | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_COUNT_LOW))
                return false;
            const bool teclado = t.info.flags & CKF_PROTECTED_AUTHENTICATION_PATH;
            PinLimpo pin(teclado ? QByteArray() : e.pin.Valor());
            if ((!teclado && pin.b.isEmpty()) || Entrar(f, s.h, pin.b) != CKR_OK)
                return false;
            std::lock_guard<std::mutex> l(TravaDosLogins());
            Logins()[e.identidade].nosso = true;
        }
        bool idDeOutra = false;
        const CK_OBJECT_HANDLE chave = AcharChave(f, s.h, e.cert.get(), e.id, idDeOutra);
        if (chave == CK_INVALID_HANDLE)
            return false;
        f->C_CloseSession(e.sessao);
        e.sessao = s.Soltar();
        e.slot = t.slot;
        e.chave = chave;
        return true;
    }
    return false;
}

bool SessaoPerdida(CK_RV rv)
{
    return rv == CKR_SESSION_HANDLE_INVALID || rv == CKR_SESSION_CLOSED || rv == CKR_USER_NOT_LOGGED_IN
        || rv == CKR_KEY_HANDLE_INVALID || rv == CKR_OBJECT_HANDLE_INVALID || rv == CKR_DEVICE_REMOVED
        || rv == CKR_TOKEN_NOT_PRESENT;
}

int AssinarNoToken(int tamanho, const unsigned char* de, unsigned char* para, RSA* rsa, int preenchimento)
{
    auto* e = static_cast<EstadoDaChave*>(RSA_get_ex_data(rsa, IndiceRSA()));
    if (!e)
        return -1;
    CK_MECHANISM mecanismo{};
    if (preenchimento == RSA_PKCS1_PADDING)
        mecanismo.mechanism = CKM_RSA_PKCS; // the DigestInfo comes encoded: any token signs it
    else if (preenchimento == RSA_NO_PADDING)
        mecanismo.mechanism = CKM_RSA_X_509; // PSS, padded by OpenSSL (TLS 1.3)
    else {
        e->falha = QStringLiteral("O token não assina com o preenchimento pedido (%1).").arg(preenchimento);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> l(e->modulo->Interno().trava);
    CK_FUNCTION_LIST* f = e->modulo->Interno().f;
    CK_RV rv = CKR_OK;
    CK_ULONG n = 0;
    // Once more on a new session when the old one went with a pull of the token.
    for (int vez = 0; vez < 2; ++vez) {
        n = CK_ULONG(RSA_size(rsa));
        rv = f->C_SignInit(e->sessao, &mecanismo, e->chave);
        if (rv == CKR_OK)
            rv = f->C_Sign(e->sessao, const_cast<CK_BYTE*>(de), CK_ULONG(tamanho), para, &n);
        if (rv == CKR_OK || vez > 0 || !SessaoPerdida(rv) || !RetomarSessao(*e, f))
            break;
    }
    if (rv != CKR_OK) {
        CK_TOKEN_INFO info{};
        const CK_FLAGS flags = f->C_GetTokenInfo(e->slot, &info) == CKR_OK ? info.flags : 0;
        e->falha = MensagemDoToken(rv, flags, false);
        e->removido = Removido(rv);
        return -1;
    }
    e->falha.clear();
    return int(n);
}

int DecifrarNoToken(int, const unsigned char*, unsigned char*, RSA* rsa, int)
{
    if (auto* e = static_cast<EstadoDaChave*>(RSA_get_ex_data(rsa, IndiceRSA())))
        e->falha = QStringLiteral("A chave do token só assina.");
    return -1;
}

// The key's session closes, and with the last key of the token its login.
void LiberarEstado(EstadoDaChave* e)
{
    {
        std::lock_guard<std::recursive_mutex> l(e->modulo->Interno().trava);
        SoltarLogin(e->modulo->Interno().f, e->sessao, e->identidade);
        e->modulo->Interno().f->C_CloseSession(e->sessao);
    }
    delete e;
}

int FimDaChave(RSA* rsa)
{
    if (auto* e = static_cast<EstadoDaChave*>(RSA_get_ex_data(rsa, IndiceRSA()))) {
        RSA_set_ex_data(rsa, IndiceRSA(), nullptr);
        LiberarEstado(e);
    }
    const auto fimPadrao = RSA_meth_get_finish(RSA_PKCS1_OpenSSL());
    return fimPadrao ? fimPadrao(rsa) : 1;
}

const RSA_METHOD* MetodoDoToken()
{
    static RSA_METHOD* metodo = [] {
        RSA_METHOD* m = RSA_meth_dup(RSA_PKCS1_OpenSSL());
        RSA_meth_set1_name(m, "Kalvo PKCS#11");
        RSA_meth_set_priv_enc(m, &AssinarNoToken);
        RSA_meth_set_priv_dec(m, &DecifrarNoToken);
        RSA_meth_set_finish(m, &FimDaChave);
        return m;
    }();
    return metodo;
}

EstadoDaChave* EstadoDe(const EVP_PKEY* chave)
{
    return chave ? static_cast<EstadoDaChave*>(EVP_PKEY_get_ex_data(const_cast<EVP_PKEY*>(chave), IndiceEVP()))
                 : nullptr;
}

} // namespace

namespace pkcs11 {

// The public half from the certificate, the private operations on the token. Takes the
// state: on failure it is freed here.
EVP_PKEY* ChaveDoToken(X509* cert, EstadoDaChave* estado)
{
    EVP_PKEY* publica = X509_get0_pubkey(cert);
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    RSA* rsa = nullptr;
    EVP_PKEY* chave = nullptr;
    if (publica && EVP_PKEY_get_bn_param(publica, "n", &n) == 1 && EVP_PKEY_get_bn_param(publica, "e", &e) == 1
        && (rsa = RSA_new()) != nullptr && RSA_set_method(rsa, MetodoDoToken()) == 1
        && RSA_set0_key(rsa, n, e, nullptr) == 1) {
        n = e = nullptr;
        RSA_set_flags(rsa, RSA_FLAG_EXT_PKEY);
        RSA_set_ex_data(rsa, IndiceRSA(), estado);
        estado = nullptr; // the key owns it now
        chave = EVP_PKEY_new();
        if (chave && EVP_PKEY_assign_RSA(chave, rsa) == 1) {
            rsa = nullptr;
            EVP_PKEY_set_ex_data(chave, IndiceEVP(), RSA_get_ex_data(EVP_PKEY_get0_RSA(chave), IndiceRSA()));
        } else {
            EVP_PKEY_free(chave);
            chave = nullptr;
        }
    }
    BN_free(n);
    BN_free(e);
    RSA_free(rsa); // with the state, through FimDaChave
    if (estado)
        LiberarEstado(estado);
    return chave;
}

} // namespace pkcs11

bool ChaveNoToken(const EVP_PKEY* chave) { return EstadoDe(chave) != nullptr; }

QString FalhaDaChaveNoToken(const EVP_PKEY* chave)
{
    const EstadoDaChave* e = EstadoDe(chave);
    return e ? e->falha : QString();
}

bool TokenDaChaveRemovido(const EVP_PKEY* chave)
{
    const EstadoDaChave* e = EstadoDe(chave);
    return e && e->removido;
}

bool TokenAssinaRSACru(const EVP_PKEY* chave)
{
    const EstadoDaChave* e = EstadoDe(chave);
    return e && e->cru;
}

} // namespace kalvo
