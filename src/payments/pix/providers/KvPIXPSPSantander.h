#pragma once

// Santander (code 2): three environments, the client id echoed by its token server, and a
// sandbox that takes creations as POST and answers them as lists.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPSantander : public TKvPSPBanco {
public:
    TKvPSPSantander();

    // The provider's names for the client credentials.
    QString ConsumerKey() const { return ClientID(); }
    void SetConsumerKey(const QString& valor) { SetClientID(valor); }
    QString ConsumerSecret() const { return ClientSecret(); }
    void SetConsumerSecret(const QString& valor) { SetClientSecret(valor); }
    const QString& RefreshToken() const { return fpRefreshToken; }

protected:
    void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint) override;
    bool UsaPFX(const QString& Method, const QString& URL) override;
    void ConferirRespostaDoToken(const QByteArray& resposta) override;

private:
    void QuandoAcessarEndPoint(const QString& EndPoint, QString& URL, QString& Method);
    void QuandoReceberResposta(const QString& EndPoint, const QString& URL, const QString& Method, int& ResultCode,
                               QByteArray& RespostaHttp);
};

} // namespace kalvo::pix
