/*
 * Builds throwaway SoftHSM tokens for the tests through the PKCS#11 C interface. The constructor
 * writes a configuration into a temporary folder and points SOFTHSM2_CONF at it before the module
 * is opened, then NovoToken initialises a free slot and sets the user PIN. Adicionar logs in as
 * the user, generates a key pair on the token, has the test CA certify its public half and stores
 * the certificate under an ID. Sessions go through Acesso, which finds the token by label and logs
 * out when it leaves scope. The first error is kept in FFalha, after which NovoToken and Adicionar
 * do nothing.
 */
#include "TokenDeTeste.h"

#include "CertificadosDeTeste.h"

#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <p11-kit/pkcs11.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/x509.h>

#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

// C_InitToken sets this security officer PIN, and the CKU_SO login in NovoToken must present the
// same one before C_InitPIN may set the user's PIN.
constexpr const char* kPinSO = "87654321";

QString T(const char* s) { return QString::fromUtf8(s); }

// The module and a read-write session on the token of that label, logged in as `usuario`.
struct Acesso {
    // Keeps the module alive while f is in use: members are destroyed only after the destructor's
    // body has logged out and closed the session.
    std::shared_ptr<kalvo::TModuloPKCS11> modulo;
    CK_FUNCTION_LIST* f = nullptr;
    CK_SESSION_HANDLE s = CK_INVALID_HANDLE;
    // Empty means that s is open and logged in; callers test it before they use s.
    QString falha;

    Acesso(const QByteArray& rotulo, CK_USER_TYPE usuario, const char* pin)
    {
        modulo = kalvo::AbrirModuloPKCS11(TokenDeTeste::Modulo());
        f = static_cast<CK_FUNCTION_LIST*>(modulo->Funcoes());
        CK_ULONG n = 0;
        // PKCS#11's two-step query: a null list yields the count, the second call fills the
        // vector. CK_TRUE limits the list to slots with a token present.
        f->C_GetSlotList(CK_TRUE, nullptr, &n);
        std::vector<CK_SLOT_ID> vagas(n);
        f->C_GetSlotList(CK_TRUE, vagas.data(), &n);
        for (CK_ULONG i = 0; i < n; ++i) {
            CK_TOKEN_INFO info{};
            if (f->C_GetTokenInfo(vagas[i], &info) != CKR_OK || !(info.flags & CKF_TOKEN_INITIALIZED))
                continue;
            // The label field is 32 bytes, padded with blanks and without a terminator, so "TOKEN
            // LOJA" arrives as 10 letters and 22 blanks. Trimming makes it comparable; rotulo must
            // therefore fit in 32 bytes.
            if (QByteArray(reinterpret_cast<const char*>(info.label), 32).trimmed() != rotulo)
                continue;
            if (f->C_OpenSession(vagas[i], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &s) != CKR_OK)
                break;
            // After a refused login s is still open, and the destructor closes it.
            if (f->C_Login(s, usuario, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin)), std::strlen(pin))
                != CKR_OK)
                falha = T("login no token de teste");
            return;
        }
        falha = T("token de teste não encontrado");
    }
    ~Acesso()
    {
        // Without a matching token s keeps its invalid value and there is no session to end.
        if (s != CK_INVALID_HANDLE) {
            f->C_Logout(s);
            f->C_CloseSession(s);
        }
    }
};

// Asks twice: with a null pValue the token reports only the length, then the sized buffer receives
// the bytes. It is used here for the public key's numbers, which a token gives out.
QByteArray Atributo(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE tipo)
{
    CK_ATTRIBUTE a{tipo, nullptr, 0};
    f->C_GetAttributeValue(s, o, &a, 1);
    QByteArray v(qsizetype(a.ulValueLen), '\0');
    a.pValue = v.data();
    f->C_GetAttributeValue(s, o, &a, 1);
    return v;
}

// Rebuilds an RSA public key from its modulus and exponent. Both PKCS#11 and BN_bin2bn take the
// most significant byte first, so nothing is reversed. The caller owns the result, which is null
// on failure.
EVP_PKEY* ChavePublica(const QByteArray& modulo, const QByteArray& expoente)
{
    BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(modulo.constData()), int(modulo.size()), nullptr);
    BIGNUM* e = BN_bin2bn(reinterpret_cast<const unsigned char*>(expoente.constData()), int(expoente.size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e);
    // The builder holds n and e by reference until this call, so they must not be freed earlier.
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* chave = nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &chave, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(n);
    BN_free(e);
    return chave;
}

// Stores a DER certificate as a permanent token object. An empty id leaves out both the ID and the
// label, as for the CA certificate.
bool CriarCertificado(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, const QByteArray& der, const QByteArray& id,
                      const char* rotulo)
{
    // d2i_X509 advances the pointer it is given, hence a separate variable.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &p, long(der.size()));
    if (!x)
        return false;
    unsigned char* sujeito = nullptr;
    // With a null target, i2d_X509_NAME allocates the buffer itself. It does not depend on x, but
    // must live until C_CreateObject has read it through modelo.
    const int ns = i2d_X509_NAME(X509_get_subject_name(x), &sujeito);
    X509_free(x);
    CK_OBJECT_CLASS classe = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE tipo = CKC_X_509;
    CK_BBOOL sim = CK_TRUE;
    CK_ATTRIBUTE modelo[] = {
        {CKA_CLASS, &classe, sizeof classe},
        {CKA_CERTIFICATE_TYPE, &tipo, sizeof tipo},
        {CKA_TOKEN, &sim, sizeof sim},
        {CKA_VALUE, const_cast<char*>(der.constData()), CK_ULONG(der.size())},
        {CKA_SUBJECT, sujeito, CK_ULONG(ns)},
        {CKA_ID, const_cast<char*>(id.constData()), CK_ULONG(id.size())},
        {CKA_LABEL, const_cast<char*>(rotulo), CK_ULONG(std::strlen(rotulo))},
    };
    CK_OBJECT_HANDLE o = CK_INVALID_HANDLE;
    // The count cuts the template from the end: 5 stops before CKA_ID and CKA_LABEL, 7 takes all.
    // Those two entries must stay last.
    const bool ok = f->C_CreateObject(s, modelo, id.isEmpty() ? 5 : 7, &o) == CKR_OK;
    OPENSSL_free(sujeito);
    return ok;
}

} // namespace

QString TokenDeTeste::Modulo()
{
    for (const char* c : {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"})
        if (QFileInfo::exists(T(c)))
            return T(c);
    return T("libsofthsm2.so");
}

TokenDeTeste::TokenDeTeste(const char* rotulo) : FRotulo(rotulo)
{
    // An unset variable and an empty one both read as empty, so the flag tells the destructor
    // whether to restore a value or unset it.
    FTinhaConf = qEnvironmentVariableIsSet("SOFTHSM2_CONF");
    FConfAnterior = qgetenv("SOFTHSM2_CONF");
    const QString tokens = FPasta.filePath(T("tokens"));
    const QString conf = FPasta.filePath(T("softhsm2.conf"));
    QFile arquivo(conf);
    if (!QDir().mkpath(tokens) || !arquivo.open(QIODevice::WriteOnly)) {
        FFalha = T("pasta do token de teste");
        return;
    }
    arquivo.write(T("directories.tokendir = %1\nobjectstore.backend = file\nlog.level = ERROR\n")
                      .arg(tokens)
                      .toUtf8());
    arquivo.close();
    // Has to be set, with the file already closed, before NovoToken opens the module.
    qputenv("SOFTHSM2_CONF", QFile::encodeName(conf));
    NovoToken(rotulo);
}

QString TokenDeTeste::ModuloFalho() { return qEnvironmentVariable("KALVO_P11_FALHO"); }

void TokenDeTeste::NovoToken(const char* rotulo)
{
    if (!FFalha.isEmpty())
        return;
    FRotulo = rotulo;
    // Restarts the numbering, so the first certificate on the new token gets ID 1 and the CA
    // certificate is stored again.
    FProximoId = 1;
    // The inner block releases its module reference before Acesso asks for the module again; only
    // then is the initialised token looked for by its label.
    try {
        {
            // A fresh module reads this configuration: the free slot takes the new token.
            auto m = kalvo::AbrirModuloPKCS11(Modulo());
            auto* f = static_cast<CK_FUNCTION_LIST*>(m->Funcoes());
            CK_ULONG n = 0;
            // CK_FALSE lists slots without a token too. The loop takes the first one that is not
            // initialised and goes on to the next if C_InitToken refuses.
            f->C_GetSlotList(CK_FALSE, nullptr, &n);
            std::vector<CK_SLOT_ID> vagas(n);
            f->C_GetSlotList(CK_FALSE, vagas.data(), &n);
            bool feito = false;
            for (CK_ULONG i = 0; i < n && !feito; ++i) {
                CK_TOKEN_INFO info{};
                if (f->C_GetTokenInfo(vagas[i], &info) != CKR_OK || (info.flags & CKF_TOKEN_INITIALIZED))
                    continue;
                CK_UTF8CHAR rot[32];
                // C_InitToken expects exactly 32 blank-padded bytes with no terminator; longer
                // labels are cut.
                std::memset(rot, ' ', sizeof rot);
                std::memcpy(rot, FRotulo.constData(), std::min<std::size_t>(32, std::size_t(FRotulo.size())));
                feito = f->C_InitToken(vagas[i], reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(kPinSO)),
                                       std::strlen(kPinSO), rot)
                     == CKR_OK;
            }
            if (!feito) {
                FFalha = T("o token de teste não foi iniciado");
                return;
            }
        }
        // The token moves to a slot of its own once the module reads it again.
        Acesso so(FRotulo, CKU_SO, kPinSO);
        // C_InitPIN needs a read-write session of the security officer. The || skips it when the
        // login failed and so.s is of no use.
        if (!so.falha.isEmpty()
            || so.f->C_InitPIN(so.s, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(Pin)), std::strlen(Pin))
                   != CKR_OK) {
            FFalha = so.falha.isEmpty() ? T("PIN do token de teste") : so.falha;
            return;
        }
    } catch (const std::exception& e) {
        // Exceptions become a text too, so the constructor completes and the test reads the reason
        // from Falha().
        FFalha = QString::fromUtf8(e.what());
    }
}

TokenDeTeste::~TokenDeTeste()
{
    if (FTinhaConf)
        qputenv("SOFTHSM2_CONF", FConfAnterior);
    else
        qunsetenv("SOFTHSM2_CONF");
}

QString TokenDeTeste::Adicionar(const char* cn, const QByteArray& cnpj, long serie, long inicioDias, long fimDias,
                                bool comChave, const QByteArray& idDoCertificado, bool outraAC)
{
    if (!FFalha.isEmpty())
        return {};
    Acesso a(FRotulo, CKU_USER, Pin);
    if (!a.falha.isEmpty()) {
        FFalha = a.falha;
        return {};
    }
    // One byte shared by both keys and, by default, the certificate; it is how they are matched.
    // The increment also makes FProximoId 2 during the first call on a token, which the CA step
    // below tests.
    const QByteArray id = QByteArray(1, char(FProximoId++));
    CK_ULONG bits = 2048;
    // Most significant byte first: 1 * 65536 + 0 * 256 + 1 = 65537.
    CK_BYTE expoente[] = {0x01, 0x00, 0x01};
    CK_BBOOL sim = CK_TRUE;
    CK_MECHANISM geracao{CKM_RSA_PKCS_KEY_PAIR_GEN, nullptr, 0};
    CK_ATTRIBUTE publica[] = {
        {CKA_TOKEN, &sim, sizeof sim},
        {CKA_VERIFY, &sim, sizeof sim},
        {CKA_MODULUS_BITS, &bits, sizeof bits},
        {CKA_PUBLIC_EXPONENT, expoente, sizeof expoente},
        {CKA_ID, const_cast<char*>(id.constData()), CK_ULONG(id.size())},
    };
    CK_ATTRIBUTE privada[] = {
        {CKA_TOKEN, &sim, sizeof sim},
        {CKA_PRIVATE, &sim, sizeof sim},
        {CKA_SENSITIVE, &sim, sizeof sim},
        {CKA_SIGN, &sim, sizeof sim},
        {CKA_ID, const_cast<char*>(id.constData()), CK_ULONG(id.size())},
    };
    CK_OBJECT_HANDLE hPublica = CK_INVALID_HANDLE, hPrivada = CK_INVALID_HANDLE;
    // The two 5s are the entry counts of publica and privada and must follow any change to them.
    if (a.f->C_GenerateKeyPair(a.s, &geracao, publica, 5, privada, 5, &hPublica, &hPrivada) != CKR_OK) {
        FFalha = T("chaves no token de teste");
        return {};
    }
    // The private key is sensitive and stays on the token, so the certificate is issued for a
    // public key rebuilt from the token's own numbers.
    EVP_PKEY* chave = ChavePublica(Atributo(a.f, a.s, hPublica, CKA_MODULUS),
                                   Atributo(a.f, a.s, hPublica, CKA_PUBLIC_EXPONENT));
    if (!chave) {
        FFalha = T("chave pública do token de teste");
        return {};
    }
    FUltimo = CertificadosDeTeste::Instancia().Emitir(chave, cn, cnpj, serie, inicioDias, fimDias, outraAC);
    EVP_PKEY_free(chave);
    // The CA beside it, once, as the tokens of the certifiers carry it.
    if (FProximoId == 2 && !CriarCertificado(a.f, a.s, CertificadosDeTeste::Instancia().caDer, {}, "AC TESTE")) {
        FFalha = T("AC no token de teste");
        return {};
    }
    // A given idDoCertificado breaks the usual link: the certificate then carries another CKA_ID
    // than its key.
    if (!CriarCertificado(a.f, a.s, FUltimo, idDoCertificado.isEmpty() ? id : idDoCertificado, cn)) {
        FFalha = T("certificado no token de teste");
        return {};
    }
    // Only the private key goes; the public key object remains beside the certificate.
    if (!comChave)
        a.f->C_DestroyObject(a.s, hPrivada);
    // The serial is read back from the issued DER, so the test gets the library's own spelling of
    // it rather than the number passed in.
    const auto* p = reinterpret_cast<const unsigned char*>(FUltimo.constData());
    X509* x = d2i_X509(nullptr, &p, long(FUltimo.size()));
    const QString numero = kalvo::NumeroSerieDoX509(x);
    X509_free(x);
    return numero;
}

void TokenDeTeste::Remover()
{
    // Recreates the folder empty, since the configuration still names it. Label, numbering and
    // FFalha are left as they were.
    QDir tokens(FPasta.filePath(T("tokens")));
    tokens.removeRecursively();
    QDir().mkpath(tokens.path());
}

ModuloFalhoDeTeste::ModuloFalhoDeTeste()
{
    // The same handle the module's users get: dlopen counts, the library stays.
    void* h = dlopen(QFile::encodeName(TokenDeTeste::ModuloFalho()).constData(), RTLD_NOW | RTLD_LOCAL);
    // Both pointers stay null and Pronto() answers false; callers check it before Configurar or
    // Contador, which call straight through them.
    if (!h)
        return;
    FConfigurar = reinterpret_cast<void (*)(const char*, long)>(dlsym(h, "kvp11_configurar"));
    FContador = reinterpret_cast<long (*)(const char*)>(dlsym(h, "kvp11_contador"));
    if (Pronto())
        for (const char* c : {"bloquearApos", "flags", "semX509", "zerar"})
            Configurar(c, 0);
}
