/*
 * Turns an X.509 certificate and its private key into digests, signatures, verifications and
 * readable certificate data through OpenSSL. The key and certificate live in d, filled from PFX
 * bytes, from a token or from Base64 DER text, and the fields read from them go to the base
 * class's certificate data. CalcHash and ValidarHash fetch their digest after the providers are
 * loaded and, when a signature is involved, ask the facade to load the certificate if d lacks what
 * they need. Failures become EKvDFeException, mostly with OpenSSL's error queue drained into the
 * text.
 */
#include "dfe/crypto/KvDFeOpenSSL.h"

#include "dfe/crypto/KvCredencialOpenSSL.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeToken.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <mutex>

namespace kalvo {

namespace {

// Input goes to OpenSSL in pieces of this size: 70000 bytes are passed as 32768, 32768 and 4464.
constexpr qsizetype kBloco = 32768;
const QString CRLF = QStringLiteral("\r\n");

QString HexMaiusculo(const unsigned char* p, std::size_t n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)).toHex().toUpper());
}

[[noreturn]] void FalhaAoLerCertificado()
{
    // The message takes the queued OpenSSL errors with it, so callers must not clear the queue
    // before calling this.
    throw EKvDFeException(QStringLiteral("Erro ao ler informações do Certificado.") + CRLF + ErrosOpenSSL());
}

// The X.500 name as the Windows back ends show it: "CN=..., OU=..., O=..., C=BR".
QString TextoDoNome(const X509_NAME* nome)
{
    // DN_REV lists the name's parts last to first and FN_SN gives short labels. Without
    // XN_FLAG_SPC_EQ there are no blanks around "=", so the text holds the exact "CN=" that
    // SetSubjectName and SetIssuerName search for. UTF8_CONVERT makes the bytes fit the fromUtf8
    // below.
    constexpr unsigned long formato = XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT;
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio || X509_NAME_print_ex(bio, nome, 0, formato) < 0) {
        BIO_free(bio);
        FalhaAoLerCertificado();
    }
    // dados points into the BIO's own buffer, so the text has to be copied into r before BIO_free.
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    QString r = QString::fromUtf8(dados, qsizetype(std::max(n, 0L))).left(1024);
    BIO_free(bio);
    return r;
}

QDateTime DataLocal(const ASN1_TIME* tempo)
{
    struct tm t = {};
    // The null test comes first because ASN1_TIME_to_tm takes a null time as the current time,
    // which would pass for a real date. An unreadable time gives a null QDateTime.
    if (!tempo || ASN1_TIME_to_tm(tempo, &t) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January
    // 2024. The fields are in UTC, hence the conversion to local time at the end.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                     Qt::UTC)
        .toLocalTime();
}

// The content of an ICP-Brasil otherName: the octet string's bytes, or the text of a string type.
QString ValorOtherName(const OTHERNAME* on)
{
    const ASN1_TYPE* v = on->value;
    if (!v)
        return {};
    const ASN1_STRING* s = nullptr;
    // Each type listed is stored as an ASN1_STRING inside the union, so one member reads them all;
    // another type gives an empty text.
    switch (v->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_VISIBLESTRING:
        s = v->value.asn1_string;
        break;
    default:
        return {};
    }
    // Latin-1 maps each byte to one character, so the fixed positions CNPJDoNomeAlternativo cuts
    // at are byte offsets. The length is passed because the bytes may hold zeros.
    return QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
}

// CNPJ from otherName 2.16.76.1.3.3 (first 14 characters), else the CPF of 2.16.76.1.3.1
// (characters 9 to 19, after the birth date).
QString CNPJDoNomeAlternativo(X509* cert)
{
    // The decoded list is a new object owned here and freed below; an extension that is absent or
    // can't be decoded gives null and so an empty result.
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!nomes)
        return {};
    QString cnpj, cpf;
    // The whole list is walked, since either entry may come first; if an OID occurs twice, the
    // later value replaces the earlier one.
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        if (g->type != GEN_OTHERNAME)
            continue;
        char oid[64] = {};
        // The last argument, 1, asks for the dotted number even when OpenSSL knows a name for the
        // OID, which the comparisons below depend on.
        OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
        const QString valor = ValorOtherName(g->d.otherName);
        if (qstrcmp(oid, "2.16.76.1.3.3") == 0)
            cnpj = valor.left(14);
        else if (qstrcmp(oid, "2.16.76.1.3.1") == 0)
            cpf = valor.mid(8, 11);
    }
    GENERAL_NAMES_free(nomes);
    return !cnpj.isEmpty() ? cnpj : cpf;
}

// These deleters let the unique_ptrs release contexts and digests on the paths that throw as well.
struct LiberarMDCtx { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct LiberarMD { void operator()(EVP_MD* m) const { EVP_MD_free(m); } };

// Fetches the digest by name from the loaded providers, so the providers must come first: MD4, for
// one, lives in the legacy provider. The fetched object is owned by the caller through the
// unique_ptr.
std::unique_ptr<EVP_MD, LiberarMD> BuscarDigest(TSSLDgst digest)
{
    CarregarProvedoresOpenSSL();
    const char* nome = NomeDigestOpenSSL(digest);
    EVP_MD* md = EVP_MD_fetch(nullptr, nome, nullptr);
    if (!md)
        throw EKvDFeException(QStringLiteral("Erro ao carregar Digest: ") + QLatin1String(nome) + CRLF + ErrosOpenSSL());
    return std::unique_ptr<EVP_MD, LiberarMD>(md);
}

} // namespace

const char* NomeDigestOpenSSL(TSSLDgst digest)
{
    switch (digest) {
    case TSSLDgst::dgstMD2: return "md2";
    case TSSLDgst::dgstMD4: return "md4";
    case TSSLDgst::dgstMD5: return "md5";
    case TSSLDgst::dgstRMD160: return "rmd160";
    case TSSLDgst::dgstSHA: return "sha";
    case TSSLDgst::dgstSHA1: return "sha1";
    case TSSLDgst::dgstSHA256: return "sha256";
    case TSSLDgst::dgstSHA512: return "sha512";
    }
    // Reached only by a value that matches none of the cases above.
    return "sha1";
}

QString ErrosOpenSSL()
{
    QStringList linhas;
    // ERR_get_error removes the oldest entry each time, so the lines come in the order the errors
    // were raised. The queue belongs to the calling thread; when it is empty the result is an
    // empty text.
    while (const unsigned long e = ERR_get_error()) {
        char texto[256] = {};
        ERR_error_string_n(e, texto, sizeof texto);
        linhas << QString::fromLatin1(texto);
    }
    return linhas.join(QLatin1Char('\n'));
}

void CarregarProvedoresOpenSSL()
{
    static std::once_flag feito;
    // call_once makes concurrent first calls wait until loading has finished. The default provider
    // is loaded by name because OpenSSL stops loading it by itself once another provider, here the
    // legacy one, is loaded explicitly.
    std::call_once(feito, [] {
        // Loaded for the program's life: the handles are held so that it stays in use to the end.
        static OSSL_PROVIDER* const padrao = OSSL_PROVIDER_load(nullptr, "default");
        static OSSL_PROVIDER* const legado = OSSL_PROVIDER_load(nullptr, "legacy");
        (void)padrao;
        if (!legado)
            ERR_clear_error(); // without it only modern PKCS#12 files open
    });
}

// Inheriting the credential lets *d be handed straight to CarregarCertificadoDoToken, which fills
// it.
struct TDFeOpenSSL::Impl : TCredencialOpenSSL {};

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& ADFeSSL) : TDFeSSLCryptClass(ADFeSSL), d(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, because the unique_ptr in the header can't delete an
// incomplete type.
TDFeOpenSSL::~TDFeOpenSSL() = default;

// These three hand out what d holds without taking a reference, so the caller must not free it.
EVP_PKEY* TDFeOpenSSL::ChavePrivada() const { return d->chave; }
X509* TDFeOpenSSL::Certificado() const { return d->cert; }
const std::vector<X509*>& TDFeOpenSSL::Cadeia() const { return d->cadeia; }

void TDFeOpenSSL::DescarregarCertificado()
{
    d->Liberar();
    TDFeSSLCryptClass::DescarregarCertificado();
}

void TDFeOpenSSL::Clear()
{
    TDFeSSLCryptClass::Clear();
}

QString TDFeOpenSSL::Versao() const
{
    const QString hexa = QString::number(OpenSSL_version_num(), 16).rightJustified(9, QLatin1Char('0'));
    return hexa.mid(0, 2) + QLatin1Char('.') + hexa.mid(2, 2) + QLatin1Char('.') + hexa.mid(4, 2) + QLatin1Char('.')
         + hexa.mid(6);
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX()
{
    CarregarProvedoresOpenSSL();
    // Errors left by earlier calls would otherwise show up in the message below.
    ERR_clear_error();
    if (!d->LerPKCS12(DadosPFXParaCarregar(), FpDFeSSL.Senha()))
        throw EKvDFeException(QStringLiteral("Erro ao ler informações do Certificado.") + CRLF
                              + QStringLiteral("Provavelmente a senha está errada") + CRLF + ErrosOpenSSL());
}

// The number is rendered from its magnitude bytes, two digits each, so 0x0A1B gives "0A1B" and a
// DER padding byte is not shown. Zero has no bytes in a BIGNUM and is given as "00". Token
// certificates are looked up by serial number, so this format matters beyond display.
QString NumeroSerieDoX509(const X509* cert)
{
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    if (!bn)
        FalhaAoLerCertificado();
    QByteArray serie(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(serie.data()));
    BN_free(bn);
    return serie.isEmpty() ? QStringLiteral("00") : QString::fromLatin1(serie.toHex().toUpper());
}

QString EmissorDoX509(const X509* cert) { return TextoDoNome(X509_get_issuer_name(cert)); }

void LerDadosDoX509(X509* cert, TDadosCertificado& dc)
{
    dc.NumeroSerie = NumeroSerieDoX509(cert);

    unsigned char sha1[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert, EVP_sha1(), sha1, &n) != 1)
        FalhaAoLerCertificado();
    dc.ThumbPrint = HexMaiusculo(sha1, n);

    // The subject must be set before the CNPJ test below, because SetSubjectName may fill the
    // CNPJ; the alternative name is consulted only when it did not.
    dc.SetSubjectName(TextoDoNome(X509_get_subject_name(cert)));
    dc.SetIssuerName(TextoDoNome(X509_get_issuer_name(cert)));
    if (dc.CNPJ().isEmpty())
        dc.SetCNPJ(CNPJDoNomeAlternativo(cert));
    dc.DataInicioValidade = DataLocal(X509_get0_notBefore(cert));
    dc.DataVenc = DataLocal(X509_get0_notAfter(cert));

    // With a null pointer i2d_X509 allocates the buffer itself, which is why it is released with
    // OPENSSL_free after the Base64 copy.
    unsigned char* der = nullptr;
    const int tamanho = i2d_X509(cert, &der);
    if (tamanho <= 0)
        FalhaAoLerCertificado();
    dc.DERBase64 = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(der), tamanho).toBase64());
    OPENSSL_free(der);
}

void TDFeOpenSSL::LerDadosCertificadoCarregado()
{
    X509* cert = d->cert;
    if (!cert)
        throw EKvDFeException(QStringLiteral("Certificado Digital não Carregado!"));
    TDadosCertificado& dc = FpDadosCertificado;
    LerDadosDoX509(cert, dc);
    // The type follows from the key: none, as with a certificate loaded by
    // CarregarCertificadoPublico, leaves it unknown; a key on a token is A3 and one in memory is
    // A1.
    dc.Tipo = !d->chave                ? TSSLTipoCertificado::tpcDesconhecido
            : ChaveNoToken(d->chave) ? TSSLTipoCertificado::tpcA3
                                     : TSSLTipoCertificado::tpcA1;
}

void TDFeOpenSSL::CarregarCertificadoDeNumeroSerie()
{
    // Declared outside the try because the handler reads it after the loader has thrown.
    bool pinRecusado = false;
    QByteArray pin = FpDFeSSL.Senha();
    // The non-const data() detaches the array if it is shared, so the wipe can't overwrite a
    // buffer someone else still uses.
    const auto apagar = [&pin] {
        if (!pin.isEmpty())
            OPENSSL_cleanse(pin.data(), std::size_t(pin.size()));
    };
    try {
        CarregarCertificadoDoToken(FpDFeSSL.ModuloPKCS11(), FpDFeSSL.NumeroSerie(), FpDFeSSL.EmissorDoToken(), pin, *d,
                                   pinRecusado);
    } catch (const EKvDFeException&) {
        // The local PIN is wiped before rethrowing too. Forgetting a refused PIN matters because
        // tokens commonly lock after a few wrong attempts.
        apagar();
        // A refused PIN is not offered again.
        if (pinRecusado)
            FpDFeSSL.SetSenha({});
        throw;
    }
    apagar();
}

void TDFeOpenSSL::LerCertificadosStore()
{
    // Cleared first so that a second read doesn't list each certificate twice; if reading the
    // tokens fails, the list stays empty.
    FpListaCertificados.Clear();
    for (const TCertificadoDoToken& c : CertificadosDosTokens(FpDFeSSL.ModuloPKCS11())) {
        TDadosCertificado& dc = FpListaCertificados.New();
        LerDadosDoX509(c.certificado.get(), dc);
        // LerDadosDoX509 leaves Tipo alone, so it is set here.
        dc.Tipo = TSSLTipoCertificado::tpcA3;
    }
}

QString TDFeOpenSSL::SelecionarCertificado()
{
    LerCertificadosStore();
    const TListaCertificados& lista = FpListaCertificados;
    if (FpDFeSSL.EscolherCertificado) {
        const int i = FpDFeSSL.EscolherCertificado(lista);
        // Any index outside the list, such as -1 for a cancelled choice, gives an empty text.
        return i >= 0 && i < lista.Count() ? lista.Objects(i).NumeroSerie : QString();
    }
    // Without a chooser only a single certificate still in force is an answer.
    const QDateTime agora = QDateTime::currentDateTime();
    // Holds the last match, which counts only if it was the sole one: with two unexpired
    // certificates validos ends at 2 and the result is empty.
    QString escolhido;
    int validos = 0;
    for (int i = 0; i < lista.Count(); ++i)
        if (agora < lista.Objects(i).DataVenc) {
            ++validos;
            escolhido = lista.Objects(i).NumeroSerie;
        }
    return validos == 1 ? escolhido : QString();
}

QByteArray TDFeOpenSSL::CalcHash(const QByteArray& dados, TSSLDgst digest, bool assina)
{
    auto md = BuscarDigest(digest);
    if (assina && !d->chave)
        FpDFeSSL.CarregarCertificado();
    // Tested again so that a load that left no key ends here instead of passing null to OpenSSL.
    if (assina && !d->chave)
        throw EKvDFeException(QStringLiteral("Certificado Digital não Carregado!"));
    std::unique_ptr<EVP_MD_CTX, LiberarMDCtx> ctx(EVP_MD_CTX_new());
    // No padding is set, so an RSA key signs with OpenSSL's default, PKCS#1 v1.5.
    const bool iniciou = ctx && (assina ? EVP_DigestSignInit(ctx.get(), nullptr, md.get(), nullptr, d->chave) == 1
                                        : EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) == 1);
    if (!iniciou)
        throw EKvDFeException(QStringLiteral("Erro ao calcular Hash: ") + ErrosOpenSSL());
    for (qsizetype p = 0; p < dados.size(); p += kBloco) {
        const qsizetype n = std::min(kBloco, dados.size() - p);
        const int ok = assina ? EVP_DigestSignUpdate(ctx.get(), dados.constData() + p, std::size_t(n))
                              : EVP_DigestUpdate(ctx.get(), dados.constData() + p, std::size_t(n));
        if (ok != 1)
            throw EKvDFeException(QStringLiteral("Erro ao calcular Hash: ") + ErrosOpenSSL());
    }
    QByteArray r;
    if (assina) {
        // The first call, without a buffer, only gives the largest size the signature can have.
        // The second signs and stores the real length, which can be smaller for some key types,
        // hence the second resize.
        std::size_t tamanho = 0;
        if (EVP_DigestSignFinal(ctx.get(), nullptr, &tamanho) != 1)
            throw EKvDFeException(QStringLiteral("Erro ao assinar Hash: ") + ErrosOpenSSL());
        r.resize(qsizetype(tamanho));
        // The private key does its work in this call, so a token's failure is sorted out by
        // FalhaAoAssinar.
        if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &tamanho) != 1)
            FalhaAoAssinar();
        r.resize(qsizetype(tamanho));
    } else {
        unsigned int tamanho = 0;
        // Room for the largest digest, cut afterwards to the real length, for instance 32 bytes
        // for SHA-256.
        r.resize(EVP_MAX_MD_SIZE);
        if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &tamanho) != 1)
            throw EKvDFeException(QStringLiteral("Erro ao calcular Hash: ") + ErrosOpenSSL());
        r.resize(qsizetype(tamanho));
    }
    return r;
}

void TDFeOpenSSL::FalhaAoAssinar()
{
    // The key is questioned before anything is unloaded, since DescarregarCertificado gives it up.
    // An empty text means the token has no failure to report, and OpenSSL's own errors are used
    // instead.
    const QString falha = FalhaDaChaveNoToken(d->chave);
    if (falha.isEmpty())
        throw EKvDFeException(QStringLiteral("Erro ao assinar Hash: ") + ErrosOpenSSL());
    ERR_clear_error();
    // A token that went away leaves nothing to sign with: the next signature loads it anew.
    if (TokenDaChaveRemovido(d->chave))
        FpDFeSSL.DescarregarCertificado();
    throw EKvDFeException(falha);
}

bool TDFeOpenSSL::ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado)
{
    if (!assinado) {
        const QByteArray calculado = CalcHash(dados, digest, false);
        // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from
        // both sides.
        return calculado.size() == hash.size()
            && CRYPTO_memcmp(calculado.constData(), hash.constData(), std::size_t(hash.size())) == 0;
    }
    if (!d->cert)
        FpDFeSSL.CarregarCertificado();
    auto md = BuscarDigest(digest);
    // Borrowed from the certificate, so it is not freed here.
    EVP_PKEY* publica = d->cert ? X509_get0_pubkey(d->cert) : nullptr;
    if (!publica)
        throw EKvDFeException(QStringLiteral("Certificado Digital não Carregado!"));
    std::unique_ptr<EVP_MD_CTX, LiberarMDCtx> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md.get(), nullptr, publica) != 1)
        throw EKvDFeException(QStringLiteral("Erro ao verificar Hash: ") + ErrosOpenSSL());
    for (qsizetype p = 0; p < dados.size(); p += kBloco) {
        const std::size_t n = std::size_t(std::min(kBloco, dados.size() - p));
        if (EVP_DigestVerifyUpdate(ctx.get(), dados.constData() + p, n) != 1)
            throw EKvDFeException(QStringLiteral("Erro ao verificar Hash: ") + ErrosOpenSSL());
    }
    // The result is 1 for a match, 0 for a mismatch and may be negative for other errors; only 1
    // counts as valid. The queue is cleared so that a failed check leaves nothing for a later
    // message.
    const int ok = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(hash.constData()),
                                         std::size_t(hash.size()));
    ERR_clear_error();
    return ok == 1;
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const QString& DadosX509Base64)
{
    // Unloading comes first because d->cert is overwritten below; a text that can't be decoded
    // therefore leaves no certificate loaded.
    DescarregarCertificado();
    const QByteArray der = QByteArray::fromBase64(DadosX509Base64.trimmed().toLatin1());
    // d2i_X509 advances the pointer it is given, so it gets p and not the array's own pointer.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    if (!cert) {
        ERR_clear_error();
        return false;
    }
    d->cert = cert;
    LerDadosCertificadoCarregado();
    // Marked as read only after the data was extracted without an exception.
    FpCertificadoLido = true;
    return !FpDadosCertificado.SubjectName().isEmpty();
}

} // namespace kalvo
