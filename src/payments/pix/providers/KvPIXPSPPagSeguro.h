#pragma once

// PagSeguro (code 13): the client certificate only for its "secure" hosts, charges created
// under a txid of the client's, and the developer tools: test payment, application
// credentials and certificate issuing after a challenge.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPPagSeguro : public TKvPSPBanco {
public:
    TKvPSPPagSeguro();

    QString TokenPay; // the account token of the developer tools
    const QString& RefreshToken() const { return fpRefreshToken; }

    // Marks a sandbox charge paid.
    bool SimularPagamentoPIX(const QString& aTxID);
    bool SolicitarCredenciais(const QString& aNomeAplicacao, QString& aClientID, QString& aClientSecret);
    bool SolicitarDesafioCertificado(QString& Challenge, QString& TokenChallenge);
    bool SolicitarCertificado(const QString& aToken, const QString& aChallenge, QString& idCertificado,
                              QByteArray& Certificado, QByteArray& ChavePrivada);

protected:
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    void ConfigurarAutenticacao(const QString& Method, const QString& EndPoint) override;
    QStringList SegredosProprios() const override;

private:
    // The developer tools' host by environment (sandbox: always) and path.
    QString EnderecoGeral(bool sandbox, const char* caminho) const;
    void PrepararFerramenta(const QString& bearer);
    int Postar(const QString& url, QByteArray& resposta);

    QStringList recebidos_; // secrets the developer tools answered
};

} // namespace kalvo::pix
