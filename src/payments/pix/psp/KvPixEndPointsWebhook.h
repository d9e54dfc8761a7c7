#pragma once

// The webhook endpoints: of the charges, of the recurrences and of the recurring charges. The
// program polls rather than listens, so these are offered with the same contract only.

#include "payments/pix/api/KvPIXSchemasLivres.h"
#include "payments/pix/psp/KvPixEndPoint.h"

namespace kalvo::pix {


// Accepts any owner, none included.
class TKvPixEndPointWebhook : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointWebhook(TKvPSP* AOwner);
    ~TKvPixEndPointWebhook() override;

    TKvPIXWebhookRequest& WebhookSolicitado();
    TKvPIXWebhookCobResponse& WebhookConsultado();
    TKvPIXWebhookConsultados& WebhooksConsultados();

    void Clear() override;

    bool ConfigurarWebhook(const QString& aChave);
    bool ConsultarWebhook(const QString& aChave);
    // Only 204 counts.
    bool CancelarWebhook(const QString& aChave);
    bool ConsultarWebhooks(const QDateTime& aInicio, const QDateTime& aFim, int aPagAtual = 0, int aItensPorPagina = 0);

private:
    std::unique_ptr<TKvPIXSchemaLivre> solicitado_, consultado_, consultados_;
};

// Accepts any owner, none included.
class TKvPixEndPointWebhookRec : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointWebhookRec(TKvPSP* AOwner);
    ~TKvPixEndPointWebhookRec() override;

    TKvPIXWebhookRequest& WebhookRecSolicitado();
    TKvPIXWebhookResponse& WebhookRecConsultado();

    void Clear() override;

    bool ConfigurarWebhookRec();
    bool ConsultarWebhookRec();
    bool CancelarWebhookRec();

private:
    std::unique_ptr<TKvPIXSchemaLivre> solicitado_, consultado_;
};

// On the PSP's ChavePIX: an empty one raises "Chave Pix não informada".
class TKvPixEndPointWebhookCobR : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointWebhookCobR(TKvPSP* AOwner);
    ~TKvPixEndPointWebhookCobR() override;

    TKvPIXWebhookRequest& WebhookCobRSolicitado();
    TKvPIXWebhookResponse& WebhookCobRConsultado();

    void Clear() override;

    bool ConfigurarWebhookCobR();
    bool ConsultarWebhookCobR();
    bool CancelarWebhookCobR();

private:
    QString Chave() const;
    std::unique_ptr<TKvPIXSchemaLivre> solicitado_, consultado_;
};

} // namespace kalvo::pix
