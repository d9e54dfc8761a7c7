/*
 * Adapts the shared bank client with one hook on the answer and one extra query parameter, leaving
 * the token request and headers to the base.
 */
#include "payments/pix/providers/KvPIXPSPSicredi.h"

namespace kalvo::pix {

TKvPSPSicredi::TKvPSPSicredi() : TKvPSPBanco(8)
{
    Clear();
    fpQuandoReceberRespostaEndPoint = [](const QString& EndPoint, const QString&, const QString& Method,
                                         int& ResultCode, QByteArray&) {
        // Other methods keep their 200, so reading a refund with GET is unaffected.
        if (ResultCode == 200 && Method == QLatin1String("PUT") && Recurso(EndPoint) == QLatin1String("/pix"))
            ResultCode = 201;
    };
}

void TKvPSPSicredi::Clear()
{
    TKvPSPBanco::Clear();
    xCorrelationID.clear();
    SandboxStatusCode.clear();
    QuandoNecessitarCredenciais = nullptr;
}

void TKvPSPSicredi::PrepararParametrosConsulta(const QString& Method, const QString& EndPoint)
{
    TKvPSPBanco::PrepararParametrosConsulta(Method, EndPoint);
    // The environment is not tested: the parameter goes out until Clear empties the field.
    if (!SandboxStatusCode.isEmpty())
        URLQueryParams().SetValue(QStringLiteral("status_code"), SandboxStatusCode);
}

} // namespace kalvo::pix
