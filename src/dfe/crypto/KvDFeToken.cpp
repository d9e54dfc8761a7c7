// The bridge keeps the private key on the token through an RSA method of our own: OpenSSL 3
// still routes a key with a non-default RSA method through it, for EVP signing and for the
// client side of TLS alike, with no engine or provider to install.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "dfe/crypto/KvDFeToken.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvCredencialOpenSSL.h"
#include "dfe/crypto/KvDFeOpenSSL.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <p11-kit/pkcs11.h>

#include <openssl/bn.h>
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
// PINs a token refused in this process, as digests: offering one again would only bring the
// token nearer to locking it.
bool PinRecusado(const QByteArray& digesto, bool anotar)
{
    static QSet<QByteArray> recusados;
    std::lock_guard<std::mutex> l(TravaDosLogins());
    if (anotar)
        recusados.insert(digesto);
    return recusados.contains(digesto);
}

QByteArray DigestoDoPin(const QString& token, const QByteArray& pin)
{
    const QByteArray dados = token.toUtf8() + '\0' + pin;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(dados.constData(), std::size_t(dados.size()), md, &n, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(md), int(n));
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
    CK_ULONG n = CK_ULONG(RSA_size(rsa));
    CK_RV rv = f->C_SignInit(e->sessao, &mecanismo, e->chave);
    if (rv == CKR_OK)
        rv = f->C_Sign(e->sessao, const_cast<CK_BYTE*>(de), CK_ULONG(tamanho), para, &n);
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

void CarregarCertificadoDoToken(const QString& modulo, const QString& numeroSerie, const QByteArray& pin,
                                TCredencialOpenSSL& credencial, bool& pinRecusado)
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
    for (const Token& t : presentes) {
        Sessao s(f);
        if (f->C_OpenSession(t.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s.h) != CKR_OK)
            continue;
        const std::vector<CertificadoNoSlot> certificados = CertificadosDoSlot(f, s.h);
        const CertificadoNoSlot* achado = nullptr;
        for (const auto& c : certificados)
            if (!EhAC(c.cert.get()) && NumeroSerieDoX509(c.cert.get()) == numeroSerie) {
                achado = &c;
                break;
            }
        if (!achado)
            continue;
        X509* cert = achado->cert.get();
        if (EVP_PKEY_get_base_id(X509_get0_pubkey(cert)) != EVP_PKEY_RSA)
            throw EKvDFeException(QStringLiteral("O ") + serie
                                  + QStringLiteral(" não tem chave RSA: as notas se assinam só com chaves RSA."));
        const QString token = QStringLiteral("token ") + Aspas(t.rotulo);

        // The login: once per token while any of its keys is loaded in this process.
        bool logado = false;
        {
            std::lock_guard<std::mutex> trava(TravaDosLogins());
            if (auto it = Logins().find(t.identidade); it != Logins().end()) {
                ++it->usos;
                logado = true;
            }
        }
        if (!logado && (t.info.flags & CKF_LOGIN_REQUIRED)) {
            if (t.info.flags & CKF_USER_PIN_LOCKED)
                throw EKvDFeException(MensagemDoToken(CKR_PIN_LOCKED, t.info.flags, true));
            const bool teclado = t.info.flags & CKF_PROTECTED_AUTHENTICATION_PATH;
            if (pin.isEmpty() && !teclado)
                throw EKvDFeException(QStringLiteral("O ") + token
                                      + QStringLiteral(" pede o PIN do certificado: informe-o como senha do certificado."));
            const QByteArray digesto = DigestoDoPin(t.identidade, pin);
            if (!pin.isEmpty() && PinRecusado(digesto, false)) {
                pinRecusado = true;
                throw EKvDFeException(QStringLiteral("O PIN informado já foi recusado pelo ") + token
                                      + QStringLiteral(": corrija a senha do certificado (cada PIN errado aproxima o "
                                                       "bloqueio do token)."));
            }
            CK_UTF8CHAR_PTR p = pin.isEmpty() ? nullptr : reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.constData()));
            const CK_RV rv = f->C_Login(s.h, CKU_USER, p, CK_ULONG(pin.size()));
            if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) {
                CK_TOKEN_INFO depois{};
                const CK_FLAGS flags = f->C_GetTokenInfo(t.slot, &depois) == CKR_OK ? depois.flags : 0;
                if (rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE) {
                    pinRecusado = true;
                    PinRecusado(digesto, true);
                }
                throw EKvDFeException(MensagemDoToken(rv, flags, true));
            }
            std::lock_guard<std::mutex> trava(TravaDosLogins());
            Login& login = Logins()[t.identidade];
            ++login.usos;
            login.nosso = login.nosso || rv == CKR_OK;
        } else if (!logado) {
            std::lock_guard<std::mutex> trava(TravaDosLogins());
            ++Logins()[t.identidade].usos;
        }

        // The private key: the certificate's CKA_ID, else the same modulus.
        CK_OBJECT_CLASS classe = CKO_PRIVATE_KEY;
        std::vector<CK_OBJECT_HANDLE> chaves;
        if (!achado->id.isEmpty()) {
            CK_ATTRIBUTE modelo[] = {{CKA_CLASS, &classe, sizeof classe},
                                     {CKA_ID, const_cast<char*>(achado->id.constData()), CK_ULONG(achado->id.size())}};
            chaves = Buscar(f, s.h, modelo, 2);
        }
        if (chaves.empty()) {
            BIGNUM* n = nullptr;
            EVP_PKEY_get_bn_param(X509_get0_pubkey(cert), "n", &n);
            QByteArray modulus(n ? BN_num_bytes(n) : 0, '\0');
            if (n)
                BN_bn2bin(n, reinterpret_cast<unsigned char*>(modulus.data()));
            BN_free(n);
            CK_KEY_TYPE tipo = CKK_RSA;
            CK_ATTRIBUTE modelo[] = {{CKA_CLASS, &classe, sizeof classe},
                                     {CKA_KEY_TYPE, &tipo, sizeof tipo},
                                     {CKA_MODULUS, modulus.data(), CK_ULONG(modulus.size())}};
            if (!modulus.isEmpty())
                chaves = Buscar(f, s.h, modelo, 3);
        }
        if (chaves.empty()) {
            SoltarLogin(f, s.h, t.identidade);
            throw EKvDFeException(QStringLiteral("A chave privada do ") + serie + QStringLiteral(" não foi encontrada no ")
                                  + token + QStringLiteral(": o certificado está no token sem a sua chave."));
        }

        auto* estado = new EstadoDaChave;
        estado->modulo = m;
        estado->slot = t.slot;
        estado->chave = chaves.front();
        estado->identidade = t.identidade;
        estado->sessao = s.Soltar();
        EVP_PKEY* chave = ChaveDoToken(cert, estado);
        if (!chave)
            throw EKvDFeException(QStringLiteral("A chave do ") + token + QStringLiteral(" não pôde ser preparada: ")
                                  + ErrosOpenSSL());
        credencial.Liberar();
        credencial.chave = chave;
        X509_up_ref(cert);
        credencial.cert = cert;
        credencial.cadeia = CadeiaNoToken(cert, certificados);
        return;
    }
    throw EKvDFeException(serie + QStringLiteral(", não encontrado!"));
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
        if (flagsDoToken & CKF_USER_PIN_FINAL_TRY)
            r += QStringLiteral(" Resta uma só tentativa antes de o token bloquear o PIN.");
        else if (flagsDoToken & CKF_USER_PIN_COUNT_LOW)
            r += QStringLiteral(" O token avisa que restam poucas tentativas antes de bloquear o PIN.");
        else
            r += QStringLiteral(" O token não informa quantas tentativas restam.");
        return r;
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
