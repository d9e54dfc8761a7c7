/*
 * Holds one OpenSSL private key and signs certificate requests with it. Loading from a file goes
 * through loading from bytes, which drops the earlier key first, so a failed load leaves none
 * held. The object owns the key and frees it on Clear, on the next load and on destruction.
 */
#include "payments/pix/providers/KvOpenSSLUtils.h"

#include "payments/pix/api/EKvPixException.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace kalvo::pix {

struct TKvOpenSSLUtils::Impl {
    EVP_PKEY* chave = nullptr;
    ~Impl() { EVP_PKEY_free(chave); }
};

TKvOpenSSLUtils::TKvOpenSSLUtils() : d(std::make_unique<Impl>()) {}

TKvOpenSSLUtils::~TKvOpenSSLUtils() = default;

void TKvOpenSSLUtils::Clear()
{
    EVP_PKEY_free(d->chave);
    // Without the null, the destructor or the next Clear would free the same key twice; freeing
    // null does nothing.
    d->chave = nullptr;
}

bool TKvOpenSSLUtils::LoadPrivateKeyFromString(const QByteArray& chave, const QByteArray& senha)
{
    Clear();
    if (chave.trimmed().isEmpty())
        return false;
    // The BIO reads chave in place without copying it, so chave must stay alive until BIO_free.
    BIO* bio = BIO_new_mem_buf(chave.constData(), int(chave.size()));
    QByteArray s = senha;
    EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, s.isEmpty() ? nullptr : s.data());
    BIO_free(bio);
    if (!k) {
        // What did not read as PEM is tried as DER, where senha plays no part. The call advances
        // p, hence a separate pointer.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(chave.constData());
        k = d2i_AutoPrivateKey(nullptr, &p, long(chave.size()));
    }
    d->chave = k;
    return k != nullptr;
}

bool TKvOpenSSLUtils::LoadPrivateKeyFromFile(const QString& arquivo, const QByteArray& senha)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        Clear();
        return false;
    }
    return LoadPrivateKeyFromString(f.readAll(), senha);
}

QByteArray TKvOpenSSLUtils::CreateCertificateSignRequest(const TKvSujeitoCSR& sujeito) const
{
    if (!d->chave)
        throw EKvPixException(QStringLiteral("Chave Privada não carregada"));
    X509_REQ* req = X509_REQ_new();
    X509_NAME* nome = X509_NAME_new();
    const std::pair<const char*, const QString*> campos[] = {
        {"CN", &sujeito.CN}, {"O", &sujeito.O}, {"OU", &sujeito.OU}, {"L", &sujeito.L},
        {"ST", &sujeito.ST}, {"C", &sujeito.C}, {"emailAddress", &sujeito.emailAddress},
    };
    for (const auto& [campo, valor] : campos) {
        if (valor->isEmpty())
            continue;
        const QByteArray v = valor->toUtf8();
        X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(v.constData()),
                                   int(v.size()), -1, 0);
    }
    QByteArray pem;
    // The signature covers version, subject and public key, so signing comes last. X509_REQ_sign
    // returns the signature's length, hence "> 0".
    const bool ok = X509_REQ_set_version(req, 0) == 1 && X509_REQ_set_subject_name(req, nome) == 1
                 && X509_REQ_set_pubkey(req, d->chave) == 1 && X509_REQ_sign(req, d->chave, EVP_sha512()) > 0;
    if (ok) {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509_REQ(bio, req);
        char* dados = nullptr;
        const long n = BIO_get_mem_data(bio, &dados);
        // Copied because dados points into the BIO's own memory, freed on the next line.
        pem = QByteArray(dados, n);
        BIO_free(bio);
    }
    X509_NAME_free(nome);
    X509_REQ_free(req);
    if (!ok)
        throw EKvPixException(QStringLiteral("Erro ao gerar o CSR"));
    return pem;
}

} // namespace kalvo::pix
