#pragma once

#include "dfe/crypto/KvDFeSSLClasses.h"
#include "dfe/transport/KvHttpTroca.h" // GetWinInetError, for the callers that read the codes

namespace kalvo {

// The HTTPS back end of this platform, over libcurl with OpenSSL. It also stands for the
// Windows transports that older installations chose, which cannot run here. The client
// certificate is the key and certificate the OpenSSL crypto back end parsed (so old PKCS#12
// files that need the legacy provider still work); the server's chain and host name are
// checked against the facade's ArquivoCA (or the system bundle); TLS 1.2 or newer only.
// Redirects follow our own rules: only to https; 303, and 301/302 after POST, become a GET
// without body; 307 keeps method, body and SOAPAction; at most 10 in a row. A redirect to
// another host (or port) goes there without the client certificate, the Authorization and
// Cookie headers, and is refused when it would carry the body.
// Failures carry the WinINet codes the callers read (10060 for a time-out).
class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
    using TDFeSSLHttpClass::TDFeSSLHttpClass;
    QString NomeDaClasse() const override { return QStringLiteral("TDFeHttpOpenSSL"); }

    void Execute() override;
    QString LastErrorDesc() const override;

    static constexpr int MaximoRedirecionamentos = 10;

private:
    // One request without redirects; false on a transport failure (codes and text kept).
    // Without credentials, neither the client certificate nor the Authorization and Cookie
    // headers go out.
    bool Trocar(const QString& url, const QString& metodo, const QByteArray& corpo, bool comSoapAction,
                bool comCredenciais);

    QString FLastErrorMsg;
};

} // namespace kalvo
