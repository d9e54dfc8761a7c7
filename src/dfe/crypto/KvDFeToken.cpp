// The token's module loaded and shared, the tokens present and their certificates, and the
// load of one certificate with its key.

#include "dfe/crypto/KvDFeToken.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvCredencialOpenSSL.h"
#include "dfe/crypto/KvDFeDadosCertificado.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/crypto/KvDFeTokenInterno.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <dlfcn.h>

namespace kalvo {

using namespace pkcs11;

namespace {

// PKCS#11 text fields are padded with blanks and have no terminating zero, so the length must come
// from the field's size and the padding is trimmed off.
QString TextoFixo(const CK_UTF8CHAR* p, std::size_t n)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n)).trimmed();
}

} // namespace

namespace pkcs11 {

// Pads to eight upper-case digits: 0xA0 becomes 000000A0.
QString Hexa8(unsigned long codigo) { return QStringLiteral("%1").arg(codigo, 8, 16, QLatin1Char('0')).toUpper(); }

QString Aspas(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Tells the results that mean the token, its session or its objects are gone from ordinary
// failures. AssinarNoToken stores the answer in the key's state, where TokenDaChaveRemovido reads
// it.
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

// Reads the matching handles in batches of 32: 70 matches arrive as 32, 32 and 6, and a further
// call that reports 0 ends the loop. A search that cannot start gives an empty list, and an error
// midway keeps the handles already read.
std::vector<CK_OBJECT_HANDLE> Buscar(CK_FUNCTION_LIST* f, CK_SESSION_HANDLE s, CK_ATTRIBUTE* modelo, CK_ULONG n)
{
    std::vector<CK_OBJECT_HANDLE> r;
    if (f->C_FindObjectsInit(s, modelo, n) != CKR_OK)
        return r;
    CK_OBJECT_HANDLE lote[32];
    CK_ULONG achados = 0;
    while (f->C_FindObjects(s, lote, 32, &achados) == CKR_OK && achados > 0)
        r.insert(r.end(), lote, lote + achados);
    // A session allows one object search at a time, so an unfinished one would make the next
    // Buscar on it fail.
    f->C_FindObjectsFinal(s);
    return r;
}

// Asks twice: with a null buffer to learn the length, then with a buffer of that size. An empty
// result stands alike for an absent, unreadable or zero-length attribute, so callers cannot tell
// these apart.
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

std::vector<Token> TokensPresentes(TModuloPKCS11& m, CK_FUNCTION_LIST* f)
{
    std::vector<Token> r;
    CK_ULONG n = 0;
    if (f->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK || n == 0)
        return r;
    std::vector<CK_SLOT_ID> vagas(n);
    // If tokens were plugged in since the count, the list no longer fits, the call fails and the
    // result is empty; if some were pulled, n comes back smaller and the resize drops the unused
    // entries.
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
        // The identity includes the module and slot and is the key into Logins(). The text in
        // `proprio` leaves both out, so RetomarSessao can recognise the same token after it
        // returns in another slot.
        t.identidade = m.Caminho() + u'|' + QString::number(s) + u'|'
                     + TextoFixo(t.info.serialNumber, sizeof t.info.serialNumber);
        t.proprio = TextoFixo(t.info.manufacturerID, sizeof t.info.manufacturerID) + u'|'
                  + TextoFixo(t.info.model, sizeof t.info.model) + u'|'
                  + TextoFixo(t.info.serialNumber, sizeof t.info.serialNumber) + u'|' + t.rotulo;
        r.push_back(std::move(t));
    }
    return r;
}

} // namespace pkcs11

namespace {

// Modules stay mapped once loaded (several misbehave when unloaded); only their
// initialisation follows their users.
std::mutex& TravaDosModulos()
{
    // Guards the two tables below as well as the modules' initialisation and finalisation.
    static std::mutex m;
    return m;
}
QHash<QString, std::weak_ptr<TModuloPKCS11>>& Modulos()
{
    // Weak entries do not keep a module alive: once its last user is gone, lock() gives null and
    // AbrirModuloPKCS11 initialises it again and replaces the entry.
    static QHash<QString, std::weak_ptr<TModuloPKCS11>> m;
    return m;
}
QHash<QString, void*>& Bibliotecas()
{
    static QHash<QString, void*> b;
    return b;
}

// Bytes that do not parse give an empty pointer, which CertificadosDoSlot skips. d2i_X509 advances
// the pointer it receives, hence the local p.
std::shared_ptr<X509> LerX509(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return std::shared_ptr<X509>(d2i_X509(nullptr, &p, long(der.size())), X509_free);
}

struct CertificadoNoSlot {
    std::shared_ptr<X509> cert;
    // The CKA_ID, by which AcharChave first looks for the private key; it may be empty.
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

// X509_check_ca has several nonzero answers for different kinds of evidence, such as an old
// self-signed version 1 certificate; each counts as a CA here.
bool EhAC(X509* c) { return X509_check_ca(c) != 0; }

// The certificate's CA chain among the token's CA certificates, nearest first.
std::vector<X509*> CadeiaNoToken(X509* cert, const std::vector<CertificadoNoSlot>& certificados)
{
    std::vector<X509*> r;
    X509* atual = cert;
    // The number of certificates bounds the walk, so CAs that certify each other cannot make it
    // endless. With a leaf, an intermediate and a root, the first pass adds the intermediate, the
    // second adds the root and the third finds no issuer and stops.
    for (std::size_t passo = 0; passo < certificados.size(); ++passo) {
        X509* emissor = nullptr;
        for (const auto& c : certificados)
            if (c.cert.get() != atual && EhAC(c.cert.get()) && X509_check_issued(c.cert.get(), atual) == X509_V_OK)
                emissor = c.cert.get();
        if (!emissor || X509_check_issued(atual, atual) == X509_V_OK)
            break;
        // The chain holds raw pointers that outlive the shared ones in `certificados`, so each
        // needs a reference of its own, which passes to the caller.
        X509_up_ref(emissor);
        r.push_back(emissor);
        atual = emissor;
    }
    return r;
}

// A match on one token. It keeps all of that token's certificates, not just the one at `indice`,
// because CadeiaNoToken later builds the chain from them.
struct Achado {
    Token token;
    std::vector<CertificadoNoSlot> certificados;
    std::size_t indice = 0;
};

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
    // The table is keyed by the trimmed path as written, or by the default name when the path is
    // blank.
    if (auto m = Modulos().value(nome).lock())
        return m;
    const QString falha = QStringLiteral("A biblioteca do token (PKCS#11) não pôde ser carregada: ") + nome;
    // A module finalised earlier is still mapped, so its handle is reused and only the
    // initialisation below is repeated.
    void* biblioteca = Bibliotecas().value(nome);
    if (!biblioteca) {
        // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and RTLD_LOCAL
        // keeps the module's symbols from serving libraries loaded later.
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
    // With no mutex callbacks given, this flag lets the module use the system's own locks when
    // several threads call it.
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
    // Only the object whose C_Initialize succeeded finalises the module. When it was already
    // initialised, that duty stays with whoever did it.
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
    // Counted before any session is opened, so a token that refuses one still counts although it
    // adds no certificates.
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

// Searches all tokens, settles on one certificate, logs in, finds the private key and wraps it for
// OpenSSL. `credencial` is touched only after all of that succeeded, so an exception raised on the
// way leaves the previous credential in place.
void CarregarCertificadoDoToken(const QString& modulo, const QString& numeroSerie, const QString& emissor,
                                const QByteArray& pinSalvo, TCredencialOpenSSL& credencial, bool& pinRecusado)
{
    pinRecusado = false;
    const auto m = AbrirModuloPKCS11(modulo);
    // Held for the whole load and declared after `m`, so it is released before the module can go.
    // It must be recursive: when ChaveDoToken fails, LiberarEstado takes the same lock again on
    // this thread.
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
            // An empty `emissor` accepts any issuer; the comparison of issuers after the search
            // then catches an ambiguous serial number.
            if (!EhAC(c) && NumeroSerieDoX509(c) == numeroSerie && (emissor.isEmpty() || EmissorDoX509(c) == emissor)) {
                achados.push_back({t, certificados, i});
                break;
            }
        }
    }
    if (achados.empty())
        throw EKvDFeException(serie + QStringLiteral(", não encontrado!"));
    // Copies of a certificate from the same issuer on two tokens are accepted and the first is
    // used; differing issuers stop the load rather than let slot order choose.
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
    // The bridge to the token is an RSA method, so another kind of key could not be wrapped by
    // ChaveDoToken.
    if (EVP_PKEY_get_base_id(X509_get0_pubkey(cert)) != EVP_PKEY_RSA)
        throw EKvDFeException(QStringLiteral("O ") + serie
                              + QStringLiteral(" não tem chave RSA: as notas se assinam só com chaves RSA."));
    const QString token = QStringLiteral("token ") + Aspas(t.rotulo);
    // The search used a session per token; this new one does the login and then stays with the key
    // for signing.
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
        // From here the login has one more user, so each later failure must give it back through
        // SoltarLogin or LiberarEstado.
        std::lock_guard<std::mutex> trava(TravaDosLogins());
        Login& login = Logins()[t.identidade];
        ++login.usos;
        // The mark is kept once set: if a first key logs in with a PIN and a second finds the
        // session already logged in, `usado` is empty for the second but the login still counts as
        // ours.
        login.nosso = login.nosso || !usado.b.isEmpty() || (t.info.flags & CKF_PROTECTED_AUTHENTICATION_PATH);
    }

    bool idDeOutra = false;
    const CK_OBJECT_HANDLE chave = AcharChave(f, s.h, cert, achado.id, idDeOutra);
    if (chave == CK_INVALID_HANDLE) {
        // No state object exists yet to undo the use counted above, so it is undone here before
        // raising.
        SoltarLogin(f, s.h, t.identidade);
        throw EKvDFeException(QStringLiteral("A chave privada do ") + serie + QStringLiteral(" não foi encontrada no ")
                              + token
                              + (idDeOutra ? QStringLiteral(": a chave com o ID do certificado é de outro certificado.")
                                           : QStringLiteral(": o certificado está no token sem a sua chave.")));
    }

    // ChaveDoToken takes this object over whether it succeeds or fails, so it is not deleted here.
    auto* estado = new EstadoDaChave;
    // This shared pointer keeps the module initialised for as long as the key exists.
    estado->modulo = m;
    estado->slot = t.slot;
    estado->chave = chave;
    estado->identidade = t.identidade;
    estado->proprio = t.proprio;
    estado->cert = achado.cert;
    estado->id = achado.id;
    estado->cru = AssinaCru(f, t.slot);
    // Kept masked so that RetomarSessao can log in again after the token was pulled and put back.
    if (!usado.b.isEmpty())
        estado->pin.Definir(usado.b);
    // The session must be in the state before ChaveDoToken runs, because its failure path closes
    // whatever session the state holds.
    estado->sessao = s.Soltar();
    EVP_PKEY* chaveEvp = ChaveDoToken(cert, estado);
    if (!chaveEvp)
        throw EKvDFeException(QStringLiteral("A chave do ") + token + QStringLiteral(" não pôde ser preparada: ")
                              + ErrosOpenSSL());
    credencial.Liberar();
    credencial.chave = chaveEvp;
    // The credential takes its own reference, since the one behind `cert` goes with `achados` when
    // this function ends.
    X509_up_ref(cert);
    credencial.cert = cert;
    credencial.cadeia = CadeiaNoToken(cert, a.certificados);
}

} // namespace kalvo
