#pragma once

// Sicoob (code 3): a token server only in production (the sandbox takes a fixed token), the
// client id header, and "brcode" where the standard says "pixCopiaECola".

#include "payments/pix/providers/KvOpenSSLUtils.h"
#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPSicoob : public TKvPSPBanco {
public:
    TKvPSPSicoob();

    QString SandboxStatusCode;
    QString TokenSandbox;
    QString xCorrelationID;
    TKvQuandoNecessitarCredencial QuandoNecessitarCredenciais;

    void Clear() override;
    void Autenticar() override;

protected:
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint) override;
    QStringList SegredosProprios() const override { return {TokenSandbox}; }

private:
    QString arquivoCertificadoGerado_;
    QString arquivoChaveGerada_;
};

} // namespace kalvo::pix
