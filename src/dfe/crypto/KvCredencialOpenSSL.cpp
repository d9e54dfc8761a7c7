/*
 * Loads a private key, its certificate and the accompanying chain from PKCS#12 bytes and releases
 * them again. New objects are parsed into locals first and replace the held ones only once
 * complete.
 */
#include "dfe/crypto/KvCredencialOpenSSL.h"

#include "dfe/crypto/KvDFeOpenSSL.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace kalvo {

void TCredencialOpenSSL::Liberar()
{
    EVP_PKEY_free(chave);
    chave = nullptr;
    X509_free(cert);
    cert = nullptr;
    for (X509* c : cadeia)
        X509_free(c);
    cadeia.clear();
}

bool TCredencialOpenSSL::LerPKCS12(const QByteArray& dados, const QByteArray& senha)
{
    CarregarProvedoresOpenSSL();
    BIO* bio = BIO_new_mem_buf(dados.constData(), int(dados.size()));
    PKCS12* p12 = bio ? d2i_PKCS12_bio(bio, nullptr) : nullptr;
    BIO_free(bio);
    EVP_PKEY* k = nullptr;
    X509* c = nullptr;
    STACK_OF(X509)* ca = nullptr;
    // A file that parses but lacks the key or the certificate counts as a failure too.
    const bool ok = p12 && PKCS12_parse(p12, senha.constData(), &k, &c, &ca) == 1 && k && c;
    PKCS12_free(p12);
    if (!ok) {
        // Parsing may have delivered only some of these; the free functions accept null.
        EVP_PKEY_free(k);
        X509_free(c);
        sk_X509_pop_free(ca, X509_free);
        return false;
    }
    Liberar();
    chave = k;
    cert = c;
    // Without extra certificates the stack is null and its count is -1, so the loop does not run.
    for (int i = 0; i < sk_X509_num(ca); ++i)
        cadeia.push_back(sk_X509_value(ca, i));
    sk_X509_free(ca); // the certificates now belong to the chain
    return true;
}

} // namespace kalvo
