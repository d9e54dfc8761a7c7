/*
 * Adjusts the base client through two hooks: TLS 1.3 is switched off before a token is requested,
 * and a 200 for a POST or PUT on /cob becomes 201.
 */
#include "payments/pix/providers/KvPIXPSPC6Bank.h"

#include "payments/pix/psp/KvPixHttp.h"

namespace kalvo::pix {

TKvPSPC6Bank::TKvPSPC6Bank() : TKvPSPBanco(10)
{
    fpQuandoReceberRespostaEndPoint = [](const QString& EndPoint, const QString&, const QString& Method,
                                         int& ResultCode, QByteArray&) {
        if (ResultCode == 200 && Recurso(EndPoint) == QLatin1String("/cob")
            && (Method == QLatin1String("POST") || Method == QLatin1String("PUT")))
            ResultCode = 201;
    };
}

void TKvPSPC6Bank::AntesDoPedidoDeToken()
{
    Http().TLS13 = false;
}

} // namespace kalvo::pix
