#include "payments/pix/providers/KvPIXPSPGerenciaNet.h"

#include "payments/pix/psp/KvPixHttp.h"

namespace kalvo::pix {

void TKvPSPGerenciaNet::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    TKvPSPBanco::ConfigurarHeaders(Method, URL);
    // Sent also when empty; libcurl drops a header with nothing after its colon, and sends
    // "Name;" as the empty header.
    Http().Headers << (PartinerToken.isEmpty() ? QStringLiteral("x-partner-token;")
                                                : QStringLiteral("x-partner-token: ") + PartinerToken);
}

} // namespace kalvo::pix
