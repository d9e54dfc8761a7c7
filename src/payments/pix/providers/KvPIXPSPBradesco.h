#pragma once

// Bradesco (code 4): two API versions with their own token and sandbox hosts, and the
// recurrence end points on another host.

#include "payments/pix/providers/KvPIXPSPBanco.h"

namespace kalvo::pix {

enum TKvBradescoAPIVersao { braVersao1, braVersao2 };

class TKvPSPBradesco : public TKvPSPBanco {
public:
    TKvPSPBradesco();

    TKvBradescoAPIVersao APIVersao = braVersao1;

protected:
    QString ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente) override;
    QString CalcularURLEndPoint(const QString& Method, const QString& EndPoint) override;
    QString URLDoToken(TKvPixCDAmbiente Ambiente) override;

private:
    QString endPoint_; // of the URL being built
};

} // namespace kalvo::pix
