#pragma once

// The HTTP client of a PSP: the request being prepared, the client certificate, proxy and
// time-out of the transfer, and the last answer. One exchange per call, over the fiscal
// transport's single exchange: no redirects followed and no body decoded here (the PSP does
// both by its own rules).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace kalvo::pix {

class TKvPixHttp {
public:
    TKvPixHttp();
    ~TKvPixHttp();
    TKvPixHttp(const TKvPixHttp&) = delete;
    TKvPixHttp& operator=(const TKvPixHttp&) = delete;

    // The request: whole header lines ("Nome: valor"), the body and its content type.
    QStringList Headers;
    QByteArray Document;
    QString MimeType;
    // The transfer's own user and password, sent as a Basic Authorization header.
    QString UserName;
    QString Password;
    // "1.1" asks for HTTP/1.1; anything else leaves libcurl's choice.
    QString Protocol;

    QString ProxyHost;
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;
    // Connect and silence, in milliseconds; 0 leaves libcurl's own.
    int Timeout = 0;
    // Trusted besides the system's roots.
    QString ArquivoCA;
    bool TLS13 = false;

    // The client certificate: a PFX (content or file) with its password, or a certificate and a
    // key, each content or file, PEM or DER; KeyPassword opens an encrypted key.
    QByteArray PFX;
    QString PFXFile;
    QByteArray Certificate;
    QString CertificateFile;
    QByteArray PrivateKey;
    QString PrivateKeyFile;
    QByteArray KeyPassword;
    void LimparCertificado();
    // Leaves the certificate out of the next exchanges (a redirect to another host).
    bool SemCertificado = false;

    // Empties headers, body, content type and the transfer's user and password.
    void Clear();

    // One exchange; false when it did not complete (ResultCode then the transport's, maybe 0,
    // and ResultString its text).
    bool HTTPMethod(const QString& Method, const QString& URL);

    int ResultCode = 0;
    QString ResultString;
    QStringList ResponseHeaders;
    QByteArray ResponseBody;
    // The transport's failure of the last exchange; empty when it completed.
    QString LastError;
    int LastErrorCode = 0;

    // The first value of an answer header (name in any case), trimmed.
    QString RespostaCabecalho(const QString& nome) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A body as it came when it is not compressed; inflated (gzip, zlib or the first entry of a zip)
// when it starts with one of their signatures. A body that fails to inflate stays as it came.
QByteArray InflarCorpo(const QByteArray& corpo, bool* inflou = nullptr);

} // namespace kalvo::pix
