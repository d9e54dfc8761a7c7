#pragma once

// Itaú (code 7): a correlation id on every transmission, the sandbox token header, the client
// certificate only in production, automatic PIX on hosts of its own, and the issuing and
// renewal of the client certificate from a signing request.

#include "payments/pix/providers/KvOpenSSLUtils.h"
#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPItau : public TKvPSPBanco {
public:
    TKvPSPItau();
    ~TKvPSPItau() override;

    QString SandboxStatusCode;
    QString xCorrelationID;
    TKvQuandoNecessitarCredencial QuandoNecessitarCredenciais;
    const QString& RefreshToken() const { return fpRefreshToken; }

    // PEM of a new signing request (SHA-512) for the client's private key.
    QByteArray GerarCertificadoCSR();
    // The certificate the provider issues for a new request; a blank TokenTemporario uses the
    // client's token.
    QByteArray SolicitarCertificado(const QString& TokenTemporario);
    QByteArray RenovarCertificado();

protected:
    QString ObterURLAmbiente(TKvPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint) override;
    QString CalcularURLEndPoint(const QString& Method, const QString& EndPoint) override;
    bool UsaCertificado(const QString& Method, const QString& URL) override;
    bool UsaChavePrivada(const QString& Method, const QString& URL) override;
    QStringList SegredosProprios() const override;

private:
    bool ApresentaCertificado(const QString& URL) const;
    QByteArray PedirCertificado(const QString& url, const QByteArray& csr);

    TKvOpenSSLUtils openSSL_;
    QString endPoint_;      // of the URL being built
    QString chaveDoEvento_; // a key QuandoNecessitarCredenciais gave
};

} // namespace kalvo::pix
