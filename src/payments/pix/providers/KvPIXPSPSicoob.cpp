/*
 * Fits the shared bank client to this bank by extending some of its steps and correcting its
 * answers. Clearing, headers and query parameters run the base step first and then add to it.
 * Authentication hands over to the base only in production; elsewhere it stores the fixed token
 * without a request.
 */
#include "payments/pix/providers/KvPIXPSPSicoob.h"

#include "payments/pix/psp/KvPixHttp.h"

namespace kalvo::pix {

namespace {
constexpr int ValidadeTokenSandbox = 86400; // seconds
}

TKvPSPSicoob::TKvPSPSicoob() : TKvPSPBanco(3)
{
    Clear();
    fpQuandoReceberRespostaEndPoint = [](const QString& EndPoint, const QString&, const QString& Method,
                                         int& ResultCode, QByteArray& RespostaHttp) {
        const bool put = Method == QLatin1String("PUT");
        if (ResultCode == 200 && put && Recurso(EndPoint) == QLatin1String("/pix"))
            ResultCode = 201;
        // A POST to "/cob" answered with 201 is renamed, while a GET answered with 200 keeps
        // "brcode". A refund just raised to 201 passes unchanged, as its resource is "/pix".
        if (ResultCode == 201
            && ((put && Recurso(EndPoint) == QLatin1String("/cobv"))
                || ((put || Method == QLatin1String("POST")) && Recurso(EndPoint) == QLatin1String("/cob"))))
            RespostaHttp.replace("brcode", "pixCopiaECola");
    };
}

// TokenSandbox is kept, so the client can authenticate again after a Clear.
void TKvPSPSicoob::Clear()
{
    TKvPSPBanco::Clear();
    xCorrelationID.clear();
    SandboxStatusCode.clear();
    QuandoNecessitarCredenciais = nullptr;
    arquivoCertificadoGerado_.clear();
    arquivoChaveGerada_.clear();
}

void TKvPSPSicoob::Autenticar()
{
    if (Ambiente() == ambProducao) {
        TKvPSPBanco::Autenticar();
        return;
    }
    const QString token = TokenSandbox.trimmed();
    // The trim comes first, so a token of blanks counts as missing.
    if (token.isEmpty())
        LevantarExcecao(EKvPixHttpException(QStringLiteral("Access Token para o ambiente Sandbox não foi informado!")));
    fpToken = token;
    // The fixed token brings no lifetime of its own, so a day is counted from now.
    fpValidadeToken = Agora().addSecs(ValidadeTokenSandbox);
    fpAutenticado = true;
}

void TKvPSPSicoob::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    TKvPSPBanco::ConfigurarHeaders(Method, URL);
    if (!ClientID().isEmpty())
        Http().Headers << QStringLiteral("client_id: ") + ClientID();
}

void TKvPSPSicoob::PrepararParametrosConsulta(const QString& Method, const QString& EndPoint)
{
    TKvPSPBanco::PrepararParametrosConsulta(Method, EndPoint);
    if (!SandboxStatusCode.isEmpty())
        URLQueryParams().SetValue(QStringLiteral("status_code"), SandboxStatusCode);
}

} // namespace kalvo::pix
