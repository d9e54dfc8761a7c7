// The bridge keeps the private key on the token through an RSA method of our own: OpenSSL 3
// still routes a key with a non-default RSA method through it, for EVP signing and for the
// client side of TLS alike, with no engine or provider to install.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "dfe/crypto/KvDFeToken.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvCredencialOpenSSL.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeSenha.h"
#include "dfe/codes/KvDFeAleatorio.h"
#include "base/IniFile.h"
#include "base/Programa.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QHash>
#include <QSet>

#include <p11-kit/pkcs11.h>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <dlfcn.h>

#include <mutex>

namespace kalvo {

struct TModuloPKCS11::Impl {
    void* biblioteca = nullptr;
    CK_FUNCTION_LIST* f = nullptr;
    bool finalizar = false; // false when someone else in the process initialised it
    // One call sequence at a time: a session must not be used by two threads at once.
    std::recursive_mutex trava;
};

namespace {

QString Hexa8(unsigned long codigo) { return QStringLiteral("%1").arg(codigo, 8, 16, QLatin1Char('0')).toUpper(); }

QString Aspas(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString TextoFixo(const CK_UTF8CHAR* p, std::size_t n)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n)).trimmed();
}

bool Removido(CK_RV rv)
{
    switch (rv) {
    case CKR_TOKEN_NOT_PRESENT:
    case CKR_TOKEN_NOT_RECOGNIZED:
    case CKR_DEVICE_REMOVED:
    case CKR_DEVICE_ERROR:
    case CKR_SESSION_HANDLE_INVALID:
    case CKR_SESSION_CLOSED:
    case CKR_SLOT_ID_INVALID:
    case CKR_KEY_HANDLE_INVALID:    // the key went with the token (or another token came)
    case CKR_OBJECT_HANDLE_INVALID:
        return true;
    default:
        return false;
    }
}

// Modules stay mapped once loaded (several misbehave when unloaded); only their
// initialisation follows their users.
std::mutex& TravaDosModulos()
{
    static std::mutex m;
    return m;
}
QHash<QString, std::weak_ptr<TModuloPKCS11>>& Modulos()
{
    static QHash<QString, std::weak_ptr<TModuloPKCS11>> m;
    return m;
}
QHash<QString, void*>& Bibliotecas()
{
    static QHash<QString, void*> b;
    return b;
}

// The tokens logged in by this process: how many loaded keys use each, and whether the login
// was ours (then the last one logs out).
struct Login {
    int usos = 0;
    bool nosso = false;
};
std::mutex& TravaDosLogins()
{
    static std::mutex m;
    return m;
}
QHash<QString, Login>& Logins()
{
    static QHash<QString, Login> l;
    return l;
}
// A PIN in a buffer wiped when it goes.
struct PinLimpo {
    QByteArray b;
    PinLimpo() = default;
    explicit PinLimpo(QByteArray v) : b(std::move(v)) {}
    PinLimpo(const PinLimpo&) = delete;
    PinLimpo& operator=(const PinLimpo&) = delete;
    ~PinLimpo() { Limpar(); }
    void Limpar()
    {
        // A buffer shared with the caller's copy is the caller's to wipe.
        if (!b.isEmpty() && b.isDetached())
            OPENSSL_cleanse(b.data(), std::size_t(b.size()));
        b.clear();
    }
};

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

std::vector<CK_OBJECT_HANDLE> Buscar(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, CK_ATTRIBUTE* modelo, CK_ULONG n)
{
    std::vector<CK_OBJECT_HANDLE> r;
    if (f->C_FindObjectsInit(s, modelo, n) != CKR_OK)
        return r;
    CK_OBJECT_HANDLE lote[32];
    CK_ULONG achados = 0;
    while (f->C_FindObjects(s, lote, 32, &achados) == CKR_OK && achados > 0)
        r.insert(r.end(), lote, lote + achados);
    f->C_FindObjectsFinal(s);
    return r;
}

QByteArray Atributo(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE tipo)
{
    CK_ATTRIBUTE a{tipo, nullptr, 0};
    if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK || a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return {};
    QByteArray valor(qsizetype(a.ulValueLen), '\0');
    a.pValue = valor.data();
    if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK)
        return {};
    valor.resize(qsizetype(a.ulValueLen));
    return valor;
}

std::shared_ptr<X509> LerX509(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return std::shared_ptr<X509>(d2i_X509(nullptr, &p, long(der.size())), X509_free);
}

struct Token {
    CK_SLOT_ID slot = 0;
    CK_TOKEN_INFO info{};
    QString rotulo;
    QString identidade; // module, slot and the token's own serial: the login's key
    QString proprio;    // the token itself wherever it is plugged: maker, model, serial, label
};

std::vector<Token> TokensPresentes(TModuloPKCS11& m, CK_FUNCTION_LIST* f)
{
    std::vector<Token> r;
    CK_ULONG n = 0;
    if (f->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK || n == 0)
        return r;
    std::vector<CK_SLOT_ID> vagas(n);
    if (f->C_GetSlotList(CK_TRUE, vagas.data(), &n) != CKR_OK)
        return r;
    vagas.resize(n);
    for (CK_SLOT_ID s : vagas) {
        Token t;
        t.slot = s;
        // An uninitialised token holds nothing.
        if (f->C_GetTokenInfo(s, &t.info) != CKR_OK || !(t.info.flags & CKF_TOKEN_INITIALIZED))
            continue;
        t.rotulo = TextoFixo(t.info.label, sizeof t.info.label);
        t.identidade = m.Caminho() + u'|' + QString::number(s) + u'|'
                     + TextoFixo(t.info.serialNumber, sizeof t.info.serialNumber);
        t.proprio = TextoFixo(t.info.manufacturerID, sizeof t.info.manufacturerID) + u'|'
                  + TextoFixo(t.info.model, sizeof t.info.model) + u'|'
                  + TextoFixo(t.info.serialNumber, sizeof t.info.serialNumber) + u'|' + t.rotulo;
        r.push_back(std::move(t));
    }
    return r;
}

struct CertificadoNoSlot {
    std::shared_ptr<X509> cert;
    QByteArray id;
};

// Every X.509 certificate of the token, readable before the login.
std::vector<CertificadoNoSlot> CertificadosDoSlot(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s)
{
    CK_OBJECT_CLASS classe = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE tipo = CKC_X_509;
    CK_ATTRIBUTE modelo[] = {{CKA_CLASS, &classe, sizeof classe}, {CKA_CERTIFICATE_TYPE, &tipo, sizeof tipo}};
    std::vector<CertificadoNoSlot> r;
    for (CK_OBJECT_HANDLE o : Buscar(f, s, modelo, 2)) {
        auto cert = LerX509(Atributo(f, s, o, CKA_VALUE));
        if (cert)
            r.push_back({std::move(cert), Atributo(f, s, o, CKA_ID)});
    }
    return r;
}

bool EhAC(X509* c) { return X509_check_ca(c) != 0; }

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

bool SessaoLogada(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s)
{
    CK_SESSION_INFO info{};
    return f->C_GetSessionInfo(s, &info) == CKR_OK
        && (info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS);
}

CK_RV Entrar(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, const QByteArray& pin)
{
    CK_UTF8CHAR_PTR p = pin.isEmpty() ? nullptr : reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.constData()));
    const CK_RV rv = f->C_Login(s, CKU_USER, p, CK_ULONG(pin.size()));
    return rv == CKR_USER_ALREADY_LOGGED_IN ? CKR_OK : rv;
}

CK_FLAGS FlagsAgora(CK_FUNCTION_LIST* f, CK_SLOT_ID slot, CK_FLAGS antes)
{
    CK_TOKEN_INFO info{};
    return f->C_GetTokenInfo(slot, &info) == CKR_OK ? info.flags : antes;
}

bool PinErrado(CK_RV rv) { return rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE; }

bool AssinaCru(CK_FUNCTION_LIST* f, CK_SLOT_ID slot)
{
    CK_MECHANISM_INFO info{};
    return f->C_GetMechanismInfo(slot, CKM_RSA_X_509, &info) == CKR_OK && (info.flags & CKF_SIGN);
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

// One key's use of its token's login ended: the last one logs out (when the login was ours).
void SoltarLogin(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE sessao, const QString& identidade)
{
    std::lock_guard<std::mutex> l(TravaDosLogins());
    auto it = Logins().find(identidade);
    if (it == Logins().end())
        return;
    if (--it->usos > 0)
        return;
    if (it->nosso && sessao != CK_INVALID_HANDLE)
        f->C_Logout(sessao);
    Logins().erase(it);
}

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

// The certificate's CA chain among the token's CA certificates, nearest first.
std::vector<X509*> CadeiaNoToken(X509* cert, const std::vector<CertificadoNoSlot>& certificados)
{
    std::vector<X509*> r;
    X509* atual = cert;
    for (std::size_t passo = 0; passo < certificados.size(); ++passo) {
        X509* emissor = nullptr;
        for (const auto& c : certificados)
            if (c.cert.get() != atual && EhAC(c.cert.get()) && X509_check_issued(c.cert.get(), atual) == X509_V_OK)
                emissor = c.cert.get();
        if (!emissor || X509_check_issued(atual, atual) == X509_V_OK)
            break;
        X509_up_ref(emissor);
        r.push_back(emissor);
        atual = emissor;
    }
    return r;
}

} // namespace

QString ModuloPKCS11Padrao()
{
#ifdef KALVO_P11_PROXY
    return QStringLiteral(KALVO_P11_PROXY);
#else
    return QStringLiteral("p11-kit-proxy.so");
#endif
}

TModuloPKCS11::~TModuloPKCS11()
{
    if (d && d->finalizar)
        d->f->C_Finalize(nullptr);
}

void* TModuloPKCS11::Funcoes() const { return d->f; }

std::shared_ptr<TModuloPKCS11> AbrirModuloPKCS11(const QString& caminho)
{
    const QString nome = caminho.trimmed().isEmpty() ? ModuloPKCS11Padrao() : caminho.trimmed();
    std::lock_guard<std::mutex> l(TravaDosModulos());
    if (auto m = Modulos().value(nome).lock())
        return m;
    const QString falha = QStringLiteral("A biblioteca do token (PKCS#11) não pôde ser carregada: ") + nome;
    void* biblioteca = Bibliotecas().value(nome);
    if (!biblioteca) {
        biblioteca = dlopen(QFile::encodeName(nome).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!biblioteca)
            throw EKvDFeException(falha + QStringLiteral(" (") + QString::fromLocal8Bit(dlerror()) + u')');
        Bibliotecas().insert(nome, biblioteca);
    }
    auto obter = reinterpret_cast<CK_C_GetFunctionList>(dlsym(biblioteca, "C_GetFunctionList"));
    CK_FUNCTION_LIST* f = nullptr;
    if (!obter || obter(&f) != CKR_OK || !f)
        throw EKvDFeException(falha + QStringLiteral(" (não é uma biblioteca PKCS#11)"));
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = f->C_Initialize(&args);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED)
        throw EKvDFeException(QStringLiteral("A biblioteca do token (PKCS#11) %1 não iniciou. Erro: %2").arg(nome, Hexa8(rv)));

    // Finalised under the same lock, so a new user never initialises it while it finalises.
    std::shared_ptr<TModuloPKCS11> m(new TModuloPKCS11, [](TModuloPKCS11* p) {
        std::lock_guard<std::mutex> trava(TravaDosModulos());
        delete p;
    });
    m->FCaminho = nome;
    m->d = std::make_unique<TModuloPKCS11::Impl>();
    m->d->biblioteca = biblioteca;
    m->Interno().f = f;
    m->Interno().finalizar = rv == CKR_OK;
    Modulos().insert(nome, m);
    return m;
}

std::vector<TCertificadoDoToken> CertificadosDosTokens(const QString& modulo, int* tokens)
{
    const auto m = AbrirModuloPKCS11(modulo);
    std::lock_guard<std::recursive_mutex> l(m->Interno().trava);
    CK_FUNCTION_LIST* f = m->Interno().f;
    std::vector<TCertificadoDoToken> r;
    const std::vector<Token> presentes = TokensPresentes(*m, f);
    if (tokens)
        *tokens = int(presentes.size());
    for (const Token& t : presentes) {
        Sessao s(f);
        if (f->C_OpenSession(t.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s.h) != CKR_OK)
            continue;
        for (auto& c : CertificadosDoSlot(f, s.h))
            if (!EhAC(c.cert.get()))
                r.push_back({std::move(c.cert), t.rotulo});
    }
    return r;
}

namespace {

bool NaTelaPrincipal()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString TextoDasTentativas(CK_FLAGS flags)
{
    const QString t = TentativasDoToken(flags);
    return t.isEmpty() ? QStringLiteral("O token não informa quantas tentativas restam.") : t;
}

// Logs the session in when the token needs it; `usado` receives the PIN that logged in.
void Logar(CK_FUNCTION_LIST* f, const Token& t, CK_SESSION_HANDLE s, const QByteArray& pinSalvo,
           const QString& certificado, bool& pinRecusado, PinLimpo& usado)
{
    if (!(t.info.flags & CKF_LOGIN_REQUIRED) || SessaoLogada(f, s))
        return;
    CK_FLAGS flags = FlagsAgora(f, t.slot, t.info.flags);
    if (flags & CKF_USER_PIN_LOCKED)
        throw EKvDFeException(MensagemDoToken(CKR_PIN_LOCKED, flags, true));
    const QString token = QStringLiteral("token ") + Aspas(t.rotulo);
    // A PIN pad: the token asks the person itself.
    if (flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
        const CK_RV rv = Entrar(f, s, {});
        if (rv != CKR_OK)
            throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
        return;
    }
    const bool poucas = flags & (CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY);
    QString motivo;
    if (!pinSalvo.isEmpty()) {
        if (RecusadoAntes(t.proprio, pinSalvo)) {
            pinRecusado = true;
            motivo = QStringLiteral("A senha do certificado gravada na Central já foi recusada pelo ") + token
                   + QStringLiteral(": corrija-a na Central (cada PIN errado aproxima o bloqueio do token).");
        } else if (poucas) {
            motivo = QStringLiteral("O ") + token + QStringLiteral(" avisa que restam poucas tentativas de PIN: a senha "
                                                                   "gravada na Central não é tentada sozinha. ")
                   + TentativasDoToken(flags);
        } else {
            const CK_RV rv = Entrar(f, s, pinSalvo);
            if (rv == CKR_OK) {
                AnotarRecusa(t.proprio, pinSalvo, false);
                usado.b = pinSalvo;
                return;
            }
            if (!PinErrado(rv))
                throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
            pinRecusado = true;
            AnotarRecusa(t.proprio, pinSalvo, true);
            flags = FlagsAgora(f, t.slot, flags);
            if (flags & CKF_USER_PIN_LOCKED)
                throw EKvDFeException(MensagemDoToken(CKR_PIN_LOCKED, flags, true));
            motivo = MensagemDoToken(rv, flags, true)
                   + QStringLiteral(" A senha do certificado gravada na Central não é o PIN do ") + token
                   + QStringLiteral(" e não será tentada de novo: corrija-a na Central.");
        }
    }
    // The PIN typed before in this process, while the token does not warn.
    if (auto it = PinsDigitados().find(t.proprio); it != PinsDigitados().end() && !poucas) {
        PinLimpo pin(it->Valor());
        const CK_RV rv = Entrar(f, s, pin.b);
        if (rv == CKR_OK) {
            usado.b = pin.b;
            return;
        }
        PinsDigitados().erase(it);
        if (!PinErrado(rv))
            throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
        flags = FlagsAgora(f, t.slot, flags);
        motivo = MensagemDoToken(rv, flags, true);
    }
    if (motivo.isEmpty())
        motivo = QStringLiteral("O ") + token + QStringLiteral(" pede o PIN do certificado, que a Central não tem.");
    const TLigacoesToken& ligacoes = LigacoesToken();
    if (!ligacoes.PedirPin || !NaTelaPrincipal()) {
        if (pinSalvo.isEmpty() && !pinRecusado && !poucas)
            throw EKvDFeException(QStringLiteral("O ") + token
                                  + QStringLiteral(" pede o PIN do certificado: informe-o como senha do certificado."));
        throw EKvDFeException(motivo);
    }
    TPedidoDePin pedido{t.rotulo, certificado, motivo, TextoDasTentativas(flags)};
    PinLimpo digitado;
    if (!ligacoes.PedirPin(pedido, digitado.b) || digitado.b.isEmpty())
        throw EKvDFeException(QStringLiteral("O PIN do ") + token + QStringLiteral(" não foi informado: a nota não foi "
                                                                                   "assinada. ")
                              + motivo);
    const CK_RV rv = Entrar(f, s, digitado.b);
    if (rv != CKR_OK)
        throw EKvDFeException(MensagemDoToken(rv, FlagsAgora(f, t.slot, flags), true));
    PinsDigitados()[t.proprio].Definir(digitado.b);
    usado.b = digitado.b;
}

struct Achado {
    Token token;
    std::vector<CertificadoNoSlot> certificados;
    std::size_t indice = 0;
};

} // namespace

TLigacoesToken& LigacoesToken()
{
    static TLigacoesToken l;
    return l;
}

QString TentativasDoToken(unsigned long flagsDoToken)
{
    if (flagsDoToken & CKF_USER_PIN_FINAL_TRY)
        return QStringLiteral("Resta uma só tentativa antes de o token bloquear o PIN.");
    if (flagsDoToken & CKF_USER_PIN_COUNT_LOW)
        return QStringLiteral("O token avisa que restam poucas tentativas antes de bloquear o PIN.");
    return {};
}

void CarregarCertificadoDoToken(const QString& modulo, const QString& numeroSerie, const QString& emissor,
                                const QByteArray& pinSalvo, TCredencialOpenSSL& credencial, bool& pinRecusado)
{
    pinRecusado = false;
    const auto m = AbrirModuloPKCS11(modulo);
    std::lock_guard<std::recursive_mutex> l(m->Interno().trava);
    CK_FUNCTION_LIST* f = m->Interno().f;
    const QString serie = QStringLiteral("Certificado Série: ") + Aspas(numeroSerie);

    const std::vector<Token> presentes = TokensPresentes(*m, f);
    if (presentes.empty())
        throw EKvDFeException(QStringLiteral("Nenhum token ou cartão de certificado está conectado a este computador: "
                                             "conecte o token do ")
                              + serie + QStringLiteral(" e tente de novo."));
    // Every certificate of that serial (and issuer) on the tokens present: serial numbers are
    // unique only within one authority.
    std::vector<Achado> achados;
    for (const Token& t : presentes) {
        Sessao s(f);
        if (f->C_OpenSession(t.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s.h) != CKR_OK)
            continue;
        std::vector<CertificadoNoSlot> certificados = CertificadosDoSlot(f, s.h);
        for (std::size_t i = 0; i < certificados.size(); ++i) {
            X509* c = certificados[i].cert.get();
            if (!EhAC(c) && NumeroSerieDoX509(c) == numeroSerie && (emissor.isEmpty() || EmissorDoX509(c) == emissor)) {
                achados.push_back({t, certificados, i});
                break;
            }
        }
    }
    if (achados.empty())
        throw EKvDFeException(serie + QStringLiteral(", não encontrado!"));
    for (const Achado& a : achados)
        if (EmissorDoX509(a.certificados[a.indice].cert.get())
            != EmissorDoX509(achados.front().certificados[achados.front().indice].cert.get()))
            throw EKvDFeException(QStringLiteral("Há mais de um ") + serie
                                  + QStringLiteral(" nos tokens deste computador, de certificadoras diferentes: escolha o "
                                                   "certificado no cartão \"Certificado digital neste computador\" da "
                                                   "Central."));
    const Achado& a = achados.front();
    const Token& t = a.token;
    const CertificadoNoSlot& achado = a.certificados[a.indice];
    X509* cert = achado.cert.get();
    if (EVP_PKEY_get_base_id(X509_get0_pubkey(cert)) != EVP_PKEY_RSA)
        throw EKvDFeException(QStringLiteral("O ") + serie
                              + QStringLiteral(" não tem chave RSA: as notas se assinam só com chaves RSA."));
    const QString token = QStringLiteral("token ") + Aspas(t.rotulo);
    Sessao s(f);
    const CK_RV aberta = f->C_OpenSession(t.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s.h);
    if (aberta != CKR_OK)
        throw EKvDFeException(MensagemDoToken(aberta, 0, true));

    // The login: whenever the token's session is not logged in (after a pull the count of our
    // keys says nothing about the token); the count only decides the logout.
    PinLimpo usado;
    {
        TDadosCertificado dados;
        LerDadosDoX509(cert, dados);
        Logar(f, t, s.h, pinSalvo, dados.RazaoSocial() + QStringLiteral(" (série ") + numeroSerie + u')', pinRecusado,
              usado);
    }
    {
        std::lock_guard<std::mutex> trava(TravaDosLogins());
        Login& login = Logins()[t.identidade];
        ++login.usos;
        login.nosso = login.nosso || !usado.b.isEmpty() || (t.info.flags & CKF_PROTECTED_AUTHENTICATION_PATH);
    }

    bool idDeOutra = false;
    const CK_OBJECT_HANDLE chave = AcharChave(f, s.h, cert, achado.id, idDeOutra);
    if (chave == CK_INVALID_HANDLE) {
        SoltarLogin(f, s.h, t.identidade);
        throw EKvDFeException(QStringLiteral("A chave privada do ") + serie + QStringLiteral(" não foi encontrada no ")
                              + token
                              + (idDeOutra ? QStringLiteral(": a chave com o ID do certificado é de outro certificado.")
                                           : QStringLiteral(": o certificado está no token sem a sua chave.")));
    }

    auto* estado = new EstadoDaChave;
    estado->modulo = m;
    estado->slot = t.slot;
    estado->chave = chave;
    estado->identidade = t.identidade;
    estado->proprio = t.proprio;
    estado->cert = achado.cert;
    estado->id = achado.id;
    estado->cru = AssinaCru(f, t.slot);
    if (!usado.b.isEmpty())
        estado->pin.Definir(usado.b);
    estado->sessao = s.Soltar();
    EVP_PKEY* chaveEvp = ChaveDoToken(cert, estado);
    if (!chaveEvp)
        throw EKvDFeException(QStringLiteral("A chave do ") + token + QStringLiteral(" não pôde ser preparada: ")
                              + ErrosOpenSSL());
    credencial.Liberar();
    credencial.chave = chaveEvp;
    X509_up_ref(cert);
    credencial.cert = cert;
    credencial.cadeia = CadeiaNoToken(cert, a.certificados);
}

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

QString MensagemDoToken(unsigned long resultado, unsigned long flagsDoToken, bool login)
{
    const QString bloqueado = QStringLiteral("O cartão não pode ser acessado porque o número máximo de tentativas de "
                                             "entrada de PIN foi atingido");
    switch (resultado) {
    case CKR_PIN_INCORRECT:
    case CKR_PIN_INVALID:
    case CKR_PIN_LEN_RANGE: {
        if (flagsDoToken & CKF_USER_PIN_LOCKED)
            return bloqueado + QStringLiteral(": desbloqueie o PIN com o PUK no programa do fabricante do token.");
        QString r = QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
        return r + u' ' + TextoDasTentativas(flagsDoToken);
    }
    case CKR_PIN_LOCKED:
        return bloqueado + QStringLiteral(": desbloqueie o PIN com o PUK no programa do fabricante do token.");
    case CKR_PIN_EXPIRED:
        return QStringLiteral("O PIN do token expirou: troque-o no programa do fabricante do token.");
    case CKR_USER_NOT_LOGGED_IN:
        return QStringLiteral("O token recusou a assinatura sem o PIN: informe o PIN como senha do certificado.");
    default:
        break;
    }
    if (Removido(resultado))
        return QStringLiteral("O token do certificado foi retirado deste computador: conecte-o de novo e repita a "
                              "operação.");
    return login ? QStringLiteral("Falha ao Definir PIN do Certificado. Erro: ") + Hexa8(resultado)
                 : QStringLiteral("Falha ao assinar com a chave do token. Erro: ") + Hexa8(resultado);
}

} // namespace kalvo
