/*
 * Carries one HTTP exchange with a PSP, presenting a client certificate when one is configured,
 * and separately unpacks compressed answers. HTTPMethod resets the result fields, copies the
 * settings into a TKvPedidoHttp, has Impl load the credential, calls TrocarHttp and copies the
 * outcome back. The credential is loaded for each call and released right after it. InflarCorpo is
 * not part of that path: ResponseBody holds the bytes as TrocarHttp gave them.
 */
#include "payments/pix/psp/KvPixHttp.h"

#include "dfe/crypto/KvCredencialOpenSSL.h"
#include "dfe/crypto/KvDFeOpenSSL.h"
#include "dfe/transport/KvHttpTroca.h"
#include "payments/pix/api/EKvPixException.h"

#include "base/JsonDeFora.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>

namespace kalvo::pix {

namespace {

struct LiberarBIO {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, LiberarBIO>;

// The BIO reads straight from the caller's bytes without copying them, so dados must outlive it.
Bio BioDe(const QByteArray& dados)
{
    return Bio(BIO_new_mem_buf(dados.constData(), int(dados.size())));
}

// A file that cannot be opened gives the same empty result as an empty file; the readers then fail
// to parse it, and that is how the error surfaces.
QByteArray LerArquivo(const QString& nome)
{
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Wants both markers in order. Text before the BEGIN line is allowed, as some tools write
// attributes there.
bool EhPem(const QByteArray& dados)
{
    const qsizetype inicio = dados.indexOf("-----BEGIN");
    return inicio >= 0 && dados.indexOf("-----END", inicio) > inicio;
}

// Reads a single certificate, the first one when a PEM text holds several. The caller owns the
// result; null means unreadable.
X509* LerCertificado(const QByteArray& dados)
{
    if (EhPem(dados)) {
        Bio b = BioDe(dados);
        return PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr);
    }
    // d2i_X509 moves the pointer it is given, hence a local one.
    const auto* p = reinterpret_cast<const unsigned char*>(dados.constData());
    return d2i_X509(nullptr, &p, long(dados.size()));
}

// PEM (plain or encrypted) or DER (plain or encrypted PKCS#8).
EVP_PKEY* LerChave(const QByteArray& dados, const QByteArray& senha)
{
    QByteArray s = senha; // OpenSSL wants a writable, terminated text
    // With no callback set, OpenSSL takes this argument as the password text itself.
    void* u = s.isEmpty() ? nullptr : s.data();
    if (EhPem(dados)) {
        Bio b = BioDe(dados);
        return PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, u);
    }
    {
        Bio b = BioDe(dados);
        if (EVP_PKEY* k = d2i_PKCS8PrivateKey_bio(b.get(), nullptr, nullptr, u))
            return k;
    }
    // The failed PKCS#8 attempt leaves errors queued and its BIO partly read, so the plain DER
    // attempt starts with a clean queue and a new BIO.
    ERR_clear_error();
    Bio b = BioDe(dados);
    return d2i_PrivateKey_bio(b.get(), nullptr);
}

bool ComecaCom(const QByteArray& corpo, const char* assinatura, int n)
{
    return corpo.size() >= n && memcmp(corpo.constData(), assinatura, size_t(n)) == 0;
}

// Checks the two-byte zlib header: the low four bits of the first byte must be 8 (deflate) and the
// pair, read as one number, a multiple of 31. Bytes 78 9C give 30876, which is 31 * 996. JSON
// opening with a brace (7B) or bracket (5B) fails the first test.
bool EhZlib(const QByteArray& corpo)
{
    if (corpo.size() < 2)
        return false;
    const auto a = static_cast<unsigned char>(corpo[0]), b = static_cast<unsigned char>(corpo[1]);
    return (a & 0x0F) == 8 && (a * 256 + b) % 31 == 0;
}

[[noreturn]] void GrandeDemais()
{
    // The shift turns bytes into MiB for the message: 4194304 >> 20 is 4.
    throw EKvPixException(QStringLiteral("Resposta do PSP recusada: descomprimida passa de %1 MiB")
                              .arg(kTamanhoJSON >> 20));
}

// gzip or zlib, told by their headers; at most kTamanhoJSON bytes out.
bool Inflar(const QByteArray& entrada, QByteArray& saida)
{
    z_stream z{};
    // 15 is the largest window and adding 32 makes zlib detect a gzip or zlib header by itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
    z.avail_in = uInt(entrada.size());
    QByteArray r;
    char buf[16384];
    int st = Z_OK;
    // Goes on while input is left or the last round filled the buffer, since more output may then
    // be pending. Input that stops early leaves st short of Z_STREAM_END, and the result is thrown
    // away below.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        st = inflate(&z, Z_NO_FLUSH);
        if (st != Z_OK && st != Z_STREAM_END)
            break;
        r.append(buf, qsizetype(sizeof buf - z.avail_out));
        if (std::size_t(r.size()) > kTamanhoJSON) {
            // GrandeDemais throws and z has no destructor to release it, so it is ended first.
            inflateEnd(&z);
            GrandeDemais();
        }
    } while (st != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    if (st != Z_STREAM_END)
        return false;
    saida = r;
    return true;
}

// The first entry of a zip, read by the zip library from memory; at most kTamanhoJSON bytes.
bool PrimeiraEntradaDoZip(const QByteArray& corpo, QByteArray& saida)
{
    zip_error_t erro;
    zip_error_init(&erro);
    // The 0 keeps ownership of the bytes with corpo, which must stay alive while the archive is
    // open.
    zip_source_t* fonte = zip_source_buffer_create(corpo.constData(), zip_uint64_t(corpo.size()), 0, &erro);
    zip_error_fini(&erro);
    if (!fonte)
        return false;
    zip_error_init(&erro);
    std::unique_ptr<zip_t, decltype(&zip_discard)> z(zip_open_from_source(fonte, ZIP_RDONLY, &erro), &zip_discard);
    zip_error_fini(&erro);
    if (!z) {
        // Opening takes over the source only when it succeeds; after a failure it still belongs to
        // this function.
        zip_source_free(fonte);
        return false;
    }
    if (zip_get_num_entries(z.get(), 0) < 1)
        return false;
    // Declared after z so that it is destroyed first: the entry must be closed before its archive.
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(z.get(), 0, 0), &zip_fclose);
    if (!f)
        return false;
    QByteArray r;
    char buf[16384];
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        r.append(buf, qsizetype(n));
        if (std::size_t(r.size()) > kTamanhoJSON)
            GrandeDemais();
    }
    saida = r;
    return true;
}

} // namespace

// Unpacks by the leading bytes, not by any header. A body that is not compressed, or is damaged,
// comes back unchanged with inflou false; one that unpacks beyond kTamanhoJSON raises instead.
QByteArray InflarCorpo(const QByteArray& corpo, bool* inflou)
{
    QByteArray r;
    bool ok = false;
    if (ComecaCom(corpo, "\x1f\x8b", 2) || EhZlib(corpo))
        ok = Inflar(corpo, r);
    else if (ComecaCom(corpo, "PK\x03\x04", 4))
        ok = PrimeiraEntradaDoZip(corpo, r);
    if (inflou)
        *inflou = ok;
    return ok ? r : corpo;
}

struct TKvPixHttp::Impl : TCredencialOpenSSL {
    // Empty when there is nothing to present or it was read; else what went wrong.
    QString Carregar(const TKvPixHttp& h)
    {
        // Drops the credential of an earlier call first, so a change of certificate never mixes
        // old and new parts.
        Liberar();
        CarregarProvedoresOpenSSL();
        ERR_clear_error();
        // Bytes in memory win over a file name. Once either PFX field is set, the separate
        // certificate and key are not tried, even if the PFX fails to read.
        const QByteArray pfx = !h.PFX.isEmpty() ? h.PFX : h.PFXFile.isEmpty() ? QByteArray() : LerArquivo(h.PFXFile);
        if (!h.PFX.isEmpty() || !h.PFXFile.isEmpty()) {
            if (!LerPKCS12(pfx, h.KeyPassword))
                return QStringLiteral("PFX do cliente não pôde ser lido (senha errada?)");
            return {};
        }
        const bool temCert = !h.Certificate.isEmpty() || !h.CertificateFile.isEmpty();
        const bool temChave = !h.PrivateKey.isEmpty() || !h.PrivateKeyFile.isEmpty();
        // Half a pair is treated as no credential: the call goes ahead without a client
        // certificate and reports no error.
        if (!temCert || !temChave)
            return {};
        cert = LerCertificado(!h.Certificate.isEmpty() ? h.Certificate : LerArquivo(h.CertificateFile));
        chave = LerChave(!h.PrivateKey.isEmpty() ? h.PrivateKey : LerArquivo(h.PrivateKeyFile), h.KeyPassword);
        if (!cert || !chave) {
            Liberar();
            return cert ? QStringLiteral("Chave privada do cliente não pôde ser lida (senha errada?)")
                        : QStringLiteral("Certificado do cliente não pôde ser lido");
        }
        return {};
    }
};

TKvPixHttp::TKvPixHttp() : d(std::make_unique<Impl>()) {}

TKvPixHttp::~TKvPixHttp() = default;

// Empties the credential settings only; Clear leaves them alone, so requests can be reset without
// losing the certificate.
void TKvPixHttp::LimparCertificado()
{
    PFX.clear();
    PFXFile.clear();
    Certificate.clear();
    CertificateFile.clear();
    PrivateKey.clear();
    PrivateKeyFile.clear();
    KeyPassword.clear();
}

void TKvPixHttp::Clear()
{
    Headers.clear();
    Document.clear();
    MimeType.clear();
    UserName.clear();
    Password.clear();
}

// Returns the first match, ignoring case. Splitting at the first colon keeps later ones in the
// value, as in a URL. An absent header and one without a value both give empty text.
QString TKvPixHttp::RespostaCabecalho(const QString& nome) const
{
    for (const QString& h : ResponseHeaders) {
        const qsizetype p = h.indexOf(QLatin1Char(':'));
        if (p > 0 && h.left(p).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return h.mid(p + 1).trimmed();
    }
    return {};
}

// True means that the exchange completed. The status is not judged here, so the caller must still
// look at ResultCode.
bool TKvPixHttp::HTTPMethod(const QString& Method, const QString& URL)
{
    // Reset before anything can fail, so no result of an earlier call survives an early return.
    ResultCode = 0;
    ResultString.clear();
    ResponseHeaders.clear();
    ResponseBody.clear();
    LastError.clear();
    LastErrorCode = 0;

    TKvPedidoHttp p;
    p.url = URL;
    p.metodo = Method.trimmed().toUpper();
    p.corpo = Document;
    // These three verbs send a body even when Document is empty; other verbs do so only when it
    // has content.
    p.enviarCorpo = !Document.isEmpty() || p.metodo == QLatin1String("POST") || p.metodo == QLatin1String("PUT")
                 || p.metodo == QLatin1String("PATCH");
    p.tempoLimiteMs = Timeout;
    p.arquivoCA = ArquivoCA;
    p.caSomaSistema = true;
    p.tls13 = TLS13;
    p.http11 = Protocol.trimmed() == QLatin1String("1.1");
    p.agente = QStringLiteral("Kalvo PIX/1.0");
    p.proxyHost = ProxyHost;
    p.proxyPorta = ProxyPort;
    p.proxyUsuario = ProxyUser;
    p.proxySenha = ProxyPass;
    p.usuario = UserName;
    p.senha = Password;

    if (!SemCertificado) {
        const QString falha = d->Carregar(*this);
        if (!falha.isEmpty()) {
            // An unreadable credential ends the call before any request goes out; ResultCode stays
            // 0 and the reason follows the error text in brackets.
            LastErrorCode = 12185;
            LastError = GetWinInetError(LastErrorCode) + QStringLiteral(" (") + falha + QLatin1Char(')');
            ResultString = LastError;
            return false;
        }
        p.chave = d->chave;
        p.certificado = d->cert;
        p.cadeia = d->cadeia;
    }

    if (p.enviarCorpo && !MimeType.isEmpty())
        p.cabecalhos << QStringLiteral("Content-Type: ") + MimeType;
    p.cabecalhos << Headers;
    p.cabecalhos << QStringLiteral("Expect:");

    const TKvRespostaHttp r = TrocarHttp(p);
    // Must come after TrocarHttp, because p was given the key, certificate and chain held by d.
    d->Liberar();
    ResultCode = r.status;
    // The server's status text if the exchange completed, otherwise the transport error.
    ResultString = r.completou ? r.textoStatus : r.erro;
    ResponseHeaders = r.cabecalhos;
    ResponseBody = r.corpo;
    LastError = r.erro;
    LastErrorCode = r.codigoInterno;
    return r.completou;
}

} // namespace kalvo::pix
