#pragma once

// Sicredi (code 8): the sandbox's status code query, and 201 for a refund answered with 200.

#include "payments/pix/providers/KvOpenSSLUtils.h"
#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPSicredi : public TKvPSPBanco {
public:
    TKvPSPSicredi();

    QString SandboxStatusCode;
    QString xCorrelationID;
    TKvQuandoNecessitarCredencial QuandoNecessitarCredenciais;

    void Clear() override;

protected:
    void PrepararParametrosConsulta(const QString& Method, const QString& EndPoint) override;
};

} // namespace kalvo::pix
