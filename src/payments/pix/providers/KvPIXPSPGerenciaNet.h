#pragma once

// GerenciaNet (code 1): the partner token header on every transmission.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

class TKvPSPGerenciaNet : public TKvPSPBanco {
public:
    TKvPSPGerenciaNet() : TKvPSPBanco(1) {}
    QString PartinerToken;

protected:
    void ConfigurarHeaders(const QString& Method, const QString& URL) override;
    QStringList SegredosProprios() const override { return {PartinerToken}; }
};

} // namespace kalvo::pix
