/*
 * Builds the certificates of the crypto tests in memory with OpenSSL. NovoCertificado turns a
 * Pedido into a signed X509, and Montar packs that with its key and issuer into the PKCS#12, PEM
 * and DER forms. Instancia runs this once and keeps only bytes, freeing the OpenSSL objects it
 * made. Emitir can therefore issue further certificates later, by reading the key and certificate
 * of an authority back from the stored PEM.
 */
#include "CertificadosDeTeste.h"

#include "dfe/crypto/KvDFeOpenSSL.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

// Takes ownership of the BIO. dados points into its buffer, so the bytes are copied before it is
// freed.
QByteArray Bio(BIO* bio)
{
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    QByteArray r(dados, int(n));
    BIO_free(bio);
    return r;
}

void Exigir(bool ok, const char* passo)
{
    if (!ok)
        throw std::runtime_error(std::string("certificado de teste: ") + passo);
}

void AdicionarNome(X509_NAME* nome, const char* campo, const char* valor)
{
    // Length -1 measures the text up to its terminator, position -1 appends, and set 0 starts a
    // new name component.
    X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(valor), -1, -1, 0);
}

// The string goes to the ASN1_TYPE, that and the OID to the GENERAL_NAME, and this to the list.
// Nothing is freed here; GENERAL_NAMES_free on the list releases it all.
void AdicionarOtherName(GENERAL_NAMES* nomes, const char* oid, const QByteArray& valor)
{
    GENERAL_NAME* g = GENERAL_NAME_new();
    ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(s, reinterpret_cast<const unsigned char*>(valor.constData()), int(valor.size()));
    ASN1_TYPE* tipo = ASN1_TYPE_new();
    ASN1_TYPE_set(tipo, V_ASN1_OCTET_STRING, s);
    GENERAL_NAME_set0_othername(g, OBJ_txt2obj(oid, 1), tipo);
    sk_GENERAL_NAME_push(nomes, g);
}

// Filled by position in the calls below, so the order of the fields matters. The days count from
// the moment of creation: -1 to 365 means valid since yesterday and for a year.
struct Pedido {
    const char* cn;
    QByteArray cnpjOther; // 2.16.76.1.3.3
    QByteArray cpfOther;  // 2.16.76.1.3.1
    long inicioDias = -1;
    long fimDias = 365;
    long serie = 2;
    bool servidor = false; // subjectAltName DNS:localhost, IP:127.0.0.1
};

// A null emissor makes a self-signed authority, with chaveEmissor then being its own key. The
// caller frees the result.
X509* NovoCertificado(EVP_PKEY* chave, EVP_PKEY* chaveEmissor, X509* emissor, const Pedido& p)
{
    X509* c = X509_new();
    // The version field counts from zero: 2 means X.509 v3, which the extensions below require.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), p.serie);
    // Days become seconds, so 3650 days are 315360000, still within a 32-bit long.
    X509_gmtime_adj(X509_getm_notBefore(c), p.inicioDias * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(c), p.fimDias * 86400L);
    X509_set_pubkey(c, chave);
    X509_NAME* nome = X509_get_subject_name(c);
    AdicionarNome(nome, "C", "BR");
    AdicionarNome(nome, "O", "ICP-Brasil");
    AdicionarNome(nome, "OU", "Certificado PJ A1");
    AdicionarNome(nome, "CN", p.cn);
    // The issuer name is copied, so for a self-signed certificate this must follow the subject
    // entries above.
    X509_set_issuer_name(c, emissor ? X509_get_subject_name(emissor) : nome);
    if (!p.cnpjOther.isEmpty() || !p.cpfOther.isEmpty()) {
        GENERAL_NAMES* nomes = sk_GENERAL_NAME_new_null();
        if (!p.cpfOther.isEmpty())
            AdicionarOtherName(nomes, "2.16.76.1.3.1", p.cpfOther);
        if (!p.cnpjOther.isEmpty())
            AdicionarOtherName(nomes, "2.16.76.1.3.3", p.cnpjOther);
        // The extension stores an encoding of the list, so the list still belongs to this function
        // and is freed next.
        X509_add1_ext_i2d(c, NID_subject_alt_name, nomes, 0, 0);
        GENERAL_NAMES_free(nomes);
    }
    if (p.servidor) {
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, emissor, c, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        // This appends without looking for an existing subjectAltName, so a request should use
        // either servidor or the otherName fields, not both.
        X509_add_ext(c, ext, -1);
        X509_EXTENSION_free(ext);
    }
    if (!emissor) {
        BASIC_CONSTRAINTS* bc = BASIC_CONSTRAINTS_new();
        // Marks a self-signed certificate as an authority, in a critical extension; chain checks
        // need this to accept it as an issuer.
        bc->ca = 1;
        X509_add1_ext_i2d(c, NID_basic_constraints, bc, 1, 0);
        BASIC_CONSTRAINTS_free(bc);
    }
    // The signature covers all the fields set above, so it has to be the last change. X509_sign
    // returns 0 on failure.
    Exigir(X509_sign(c, chaveEmissor, EVP_sha256()) > 0, "assinatura");
    return c;
}

QByteArray Pem(X509* c)
{
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    return Bio(b);
}

CertificadoDeTeste Montar(EVP_PKEY* chave, X509* cert, X509* ca, bool legado)
{
    CertificadoDeTeste r;
    STACK_OF(X509)* cadeia = sk_X509_new_null();
    sk_X509_push(cadeia, ca);
    const int nidChave = legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
    // Zero leaves the choice of encryption to OpenSSL; only the legacy variant names its
    // algorithms.
    const int nidCert = legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
    PKCS12* p12 = PKCS12_create(CertificadosDeTeste::Senha, "kalvo", chave, cert, cadeia, nidChave, nidCert,
                                0, legado ? 1 : 0, 0);
    // Frees the stack but not the certificate in it, which the caller goes on using.
    sk_X509_free(cadeia);
    Exigir(p12 != nullptr, "pkcs12");
    BIO* b = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(b, p12);
    PKCS12_free(p12);
    r.pfx = Bio(b);
    r.certPem = Pem(cert);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, chave, nullptr, nullptr, 0, nullptr, nullptr);
    r.chavePem = Bio(b);
    // A null pointer makes i2d_X509 allocate the buffer, which is released with OPENSSL_free after
    // the copy.
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    r.der = QByteArray(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    return r;
}

} // namespace

const CertificadosDeTeste& CertificadosDeTeste::Instancia()
{
    // Initialised once, even with several threads calling. If a step throws, nothing is stored and
    // the next call tries again.
    static const CertificadosDeTeste certificados = [] {
        // Must precede the PKCS#12 work: OpenSSL 3 keeps RC2-40, used by the legado certificate,
        // in its legacy provider.
        kalvo::CarregarProvedoresOpenSSL();
        CertificadosDeTeste r;
        EVP_PKEY* chaveCa = EVP_RSA_gen(2048);
        EVP_PKEY* chave = EVP_RSA_gen(2048);
        Exigir(chaveCa && chave, "chaves");
        Pedido pedidoCa{"AC TESTE KALVO RFB v1", {}, {}, -10, 3650, 1};
        X509* ca = NovoCertificado(chaveCa, chaveCa, nullptr, pedidoCa);
        r.caPem = Pem(ca);
        {
            unsigned char* der = nullptr;
            const int n = i2d_X509(ca, &der);
            r.caDer = QByteArray(reinterpret_cast<const char*>(der), n);
            OPENSSL_free(der);
            BIO* b = BIO_new(BIO_s_mem());
            PEM_write_bio_PrivateKey(b, chaveCa, nullptr, nullptr, 0, nullptr, nullptr);
            r.caChavePem = Bio(b);
        }

        // Signs with the first authority and reuses one key pair for the certificates it makes.
        // The X509 can be freed at once because Montar returns copies.
        auto fazer = [&](const Pedido& p, bool legado = false) {
            X509* c = NovoCertificado(chave, chaveCa, ca, p);
            CertificadoDeTeste t = Montar(chave, c, ca, legado);
            X509_free(c);
            return t;
        };
        r.empresa = fazer({"LOJA EXEMPLO LTDA:11222333000181", "11222333000181", {}, -1, 365, 10});
        r.filial = fazer({"LOJA EXEMPLO LTDA:11222333000262", {}, {}, -1, 365, 11});
        r.outraEmpresa = fazer({"OUTRA LOJA:45723174000110", {}, {}, -1, 365, 12});
        r.semCnpjNoCN = fazer({"LOJA SEM NUMERO", "11222333000181", {}, -1, 365, 13});
        // The first 8 digits are the birth date and the following 11 the CPF.
        r.ecpf = fazer({"FULANO DE TAL", {}, "0101198012345678909", -1, 365, 14});
        r.vencido = fazer({"LOJA EXEMPLO LTDA:11222333000181", {}, {}, -60, -1, 15});
        r.legado = fazer({"LOJA EXEMPLO LTDA:11222333000181", {}, {}, -1, 365, 16}, true);
        Pedido pedidoServidor{"localhost", {}, {}, -1, 365, 20};
        pedidoServidor.servidor = true;
        r.servidor = fazer(pedidoServidor);
        EVP_PKEY* chaveOutraCa = EVP_RSA_gen(2048);
        Pedido pedidoOutraCa{"AC DESCONHECIDA", {}, {}, -10, 3650, 1};
        X509* outraCa = NovoCertificado(chaveOutraCa, chaveOutraCa, nullptr, pedidoOutraCa);
        // Same request and key as r.servidor, so the two differ by their authority and a test of
        // trust isolates that.
        X509* falso = NovoCertificado(chave, chaveOutraCa, outraCa, pedidoServidor);
        r.servidorOutraCA = Montar(chave, falso, outraCa, false);
        X509_free(falso);
        X509_free(outraCa);
        EVP_PKEY_free(chaveOutraCa);
        EVP_PKEY* chaveSegunda = EVP_RSA_gen(2048);
        Exigir(chaveSegunda, "chaves");
        Pedido pedidoSegunda{"AC SEGUNDA KALVO", {}, {}, -10, 3650, 1};
        X509* segunda = NovoCertificado(chaveSegunda, chaveSegunda, nullptr, pedidoSegunda);
        r.outraCaPem = Pem(segunda);
        {
            BIO* b = BIO_new(BIO_s_mem());
            PEM_write_bio_PrivateKey(b, chaveSegunda, nullptr, nullptr, 0, nullptr, nullptr);
            r.outraCaChavePem = Bio(b);
        }
        X509_free(segunda);
        EVP_PKEY_free(chaveSegunda);
        // The lambda above uses ca and both keys by reference, so they are released only after its
        // last call.
        X509_free(ca);
        EVP_PKEY_free(chave);
        EVP_PKEY_free(chaveCa);
        return r;
    }();
    return certificados;
}

// Needs only the public part of chavePublica, which stays with the caller; the signature is made
// with the key of the authority.
QByteArray CertificadosDeTeste::Emitir(EVP_PKEY* chavePublica, const char* cn, const QByteArray& cnpj, long serie,
                                       long inicioDias, long fimDias, bool outraAC) const
{
    // Key and certificate must come from the same authority, or the signature would not match the
    // issuer named in the certificate.
    const QByteArray& chavePem = outraAC ? outraCaChavePem : caChavePem;
    const QByteArray& certPem = outraAC ? outraCaPem : caPem;
    // The BIO reads the PEM bytes in place without copying, so they must stay alive until it is
    // freed.
    BIO* b = BIO_new_mem_buf(chavePem.constData(), int(chavePem.size()));
    EVP_PKEY* chaveCa = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    b = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
    X509* ca = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    Exigir(chaveCa && ca, "AC");
    // Pedido takes the serial number last, after the days, unlike the parameters of this method.
    X509* c = NovoCertificado(chavePublica, chaveCa, ca, {cn, cnpj, {}, inicioDias, fimDias, serie});
    unsigned char* der = nullptr;
    const int n = i2d_X509(c, &der);
    QByteArray r(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    X509_free(c);
    X509_free(ca);
    EVP_PKEY_free(chaveCa);
    return r;
}
