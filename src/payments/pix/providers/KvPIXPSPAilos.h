#pragma once

// Ailos (code 12): the certificate files named in its token form, and its own root CA trusted
// beside the component's.

#include "payments/pix/providers/KvPIXPSPBanco.h"

#include <memory>

class QTemporaryFile;

namespace kalvo::pix {

class TKvPSPAilos : public TKvPSPBanco {
public:
    TKvPSPAilos();
    ~TKvPSPAilos() override;

    QString RootCrt; // file of the provider's root CA certificate

    void Clear() override;

protected:
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    void CamposExtrasDoToken(QList<QPair<QString, QString>>& campos) override;

private:
    std::unique_ptr<QTemporaryFile> raizes_; // ArquivoCA and RootCrt in one file
};

} // namespace kalvo::pix
