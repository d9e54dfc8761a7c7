/*
 * Lets a test choose through public members how the client logs in, then drive single operations
 * and look at the token state afterwards. Chamar fills a call description and hands it to the
 * base's ExecutarEndPoint, while Autenticar posts to the token route and fills the inherited token
 * fields. DefinirToken sets those same fields directly, which skips the login. Set base before the
 * first request, since the token address and the default environment addresses are built from it.
 */
#pragma once

// A PSP client written for the tests: the fake's address as its own, and an Autenticar that
// asks the fake's token route with the credentials placed as a provider would.

#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/psp/KvPSPCertificate.h"
#include "payments/pix/psp/KvPixHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace kalvo::pix::teste {

class ClientePspDeTeste : public TKvPSPCertificate {
public:
    // BasicExplicito and UsuarioHttp send the same form body. The first builds the Authorization
    // header by hand, the second leaves the name and password to the HTTP object.
    enum Credenciais { BasicExplicito, Formulario, Json, UsuarioHttp };

    QString base;                                  // the fake's address
    QString caminhoToken = QStringLiteral("/oauth/token");
    Credenciais credenciais = BasicExplicito;
    // Counted on entry to Autenticar, so a login that fails counts as well.
    int autenticacoes = 0;
    // Filled through Chamar, and read by the tests after a call that returned false.
    TKvPIXProblema problema;

    QString NomeDaClasse() const override { return QStringLiteral("TKvPSPTeste"); }

    QString ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente) override
    {
        // Test and pre-production both end up under /sandbox.
        return base + (Ambiente == ambProducao ? QStringLiteral("/producao") : QStringLiteral("/sandbox"));
    }

    void Autenticar() override
    {
        ++autenticacoes;
        // The HTTP object is shared with the other calls, so it is cleared before the credentials
        // go in; clearing it later would take them out again.
        LimparHTTP();
        const QString url = base + caminhoToken;
        TKvPixHttp& h = Http();
        switch (credenciais) {
        case BasicExplicito:
        case UsuarioHttp:
            h.Document = "grant_type=client_credentials&scope=" + CodificarURLPIX(EscoposComoTexto()).toUtf8();
            h.MimeType = QStringLiteral("application/x-www-form-urlencoded");
            if (credenciais == UsuarioHttp) {
                h.UserName = ClientID();
                h.Password = ClientSecret();
            } else {
                // Basic credentials are split at the first colon, so an id that contains one would
                // be cut short on the other side.
                h.Headers << QStringLiteral("Authorization: Basic ")
                                 + QString::fromLatin1((ClientID() + QLatin1Char(':') + ClientSecret()).toUtf8().toBase64());
            }
            break;
        case Formulario:
            // Both values are percent-encoded, otherwise an "&" or "=" in the secret would split
            // the form in the wrong place.
            h.Document = "grant_type=client_credentials&client_id=" + CodificarURLPIX(ClientID()).toUtf8()
                       + "&client_secret=" + CodificarURLPIX(ClientSecret()).toUtf8();
            h.MimeType = QStringLiteral("application/x-www-form-urlencoded");
            break;
        case Json:
            h.Document = QJsonDocument(QJsonObject{{QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
                                                   {QStringLiteral("client_id"), ClientID()},
                                                   {QStringLiteral("client_secret"), ClientSecret()}})
                             .toJson(QJsonDocument::Compact);
            h.MimeType = QStringLiteral("application/json");
            break;
        }
        int codigo = 0;
        QByteArray resposta;
        TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
        // Only 200 counts as success here. The code starts at 0, so it is also refused if no
        // status was filled in.
        if (codigo != 200)
            LevantarExcecao(EKvPixHttpException(
                QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(codigo).arg(QStringLiteral("POST"), url)));
        // An answer that is not a JSON object gives an empty one, which leaves the token empty and
        // ends in the exception below.
        const QJsonObject o = QJsonDocument::fromJson(resposta).object();
        fpToken = o.value(QStringLiteral("access_token")).toString().trimmed();
        fpRefreshToken = o.value(QStringLiteral("refresh_token")).toString();
        const int segundos = o.value(QStringLiteral("expires_in")).toInt(0);
        // A missing, zero or negative lifetime gives an invalid date, which stands for an unknown
        // validity. Otherwise it counts from Agora(), so a clock moved by the test applies: 3600
        // gives one hour from that time.
        fpValidadeToken = segundos > 0 ? Agora().addSecs(segundos) : QDateTime();
        if (fpToken.isEmpty())
            LevantarExcecao(EKvPixHttpException(QStringLiteral("Erro de Autenticação")));
        // Set last, so that a refused login or an answer without a token does not leave the client
        // marked as authenticated.
        fpAutenticado = true;
    }

    // The calls the tests drive, opened up.
    using TKvPSP::AcessarEndPoint;
    using TKvPSP::CalcularURLEndPoint;
    using TKvPSP::ObterURLAmbiente;
    using TKvPSP::PrepararHTTP;
    using TKvPSP::TransmitirHttp;
    using TKvPSP::fpQuandoAcessarEndPoint;
    using TKvPSP::fpQuandoReceberRespostaEndPoint;

    // One endpoint operation through the base's calling order; the answer's text in resposta.
    bool Chamar(const QString& metodo, const QString& endPoint, QString* resposta = nullptr,
                const QString* corpo = nullptr, int sucesso = 200, const QStringList& caminho = {})
    {
        TKvChamadaEndPoint c;
        c.Method = metodo;
        c.EndPoint = endPoint;
        c.PathParams = caminho;
        c.CodigoSucesso = sucesso;
        // A null pointer means no body at all, while a pointer to an empty string still sends the
        // call as one with a body.
        if (corpo) {
            c.ComCorpo = true;
            c.Body = *corpo;
        }
        QString texto;
        // The text goes into a local first because the caller may pass no resposta.
        const bool ok = ExecutarEndPoint(c, texto, problema);
        if (resposta)
            *resposta = texto;
        return ok;
    }

    void DefinirToken(const QString& token, const QDateTime& validade)
    {
        // An empty token is allowed: with the flag set below, it stands for a provider that needs
        // no login.
        fpToken = token;
        fpValidadeToken = validade;
        fpAutenticado = true;
    }
    const QString& Token() const { return fpToken; }
    // A client of an API of its own says so in its constructor.
    void DefinirIsBacen(bool valor) { fpIsBacen = valor; }
};

} // namespace kalvo::pix::teste
