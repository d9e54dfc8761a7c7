/*
 * Adapts the bank client to PagSeguro and adds account tools that work outside the charge
 * endpoints. Charge creation passes through the hook set in the constructor, while the header and
 * authentication overrides decide which certificate fields and which token a call carries. The
 * tools share one path: check the token, reset the HTTP object with PrepararFerramenta, post,
 * compare the status code and read fields from the JSON answer. Getting a certificate takes two
 * calls in order, the challenge and then the issue. Secrets received on the way are kept in
 * recebidos_, which SegredosProprios adds to its list.
 */
#include "payments/pix/providers/KvPIXPSPPagSeguro.h"

#include "payments/pix/api/KvPIXUtil.h"
#include "payments/pix/providers/KvPIXPSPTabela.h"
#include "payments/pix/psp/KvPixHttp.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

namespace {

const QString SemToken = QStringLiteral("Token para simular pagamento não informado");

} // namespace

TKvPSPPagSeguro::TKvPSPPagSeguro() : TKvPSPBanco(13)
{
    // A charge posted without a txid is turned into the PUT form, with a random txid appended to
    // the URL: /cob becomes /cob/ plus the new txid. A PUT already names its txid and passes
    // unchanged.
    fpQuandoAcessarEndPoint = [](const QString& EndPoint, QString& URL, QString& Method) {
        if (Method == QLatin1String("POST") && Recurso(EndPoint) == QLatin1String("/cob")) {
            Method = QStringLiteral("PUT");
            URL += QLatin1Char('/') + NovoTxIdAleatorio();
        }
    };
}

QStringList TKvPSPPagSeguro::SegredosProprios() const
{
    return QStringList{TokenPay} << recebidos_;
}

void TKvPSPPagSeguro::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    // The base has to run before the clearing below, or certificate fields it sets would survive
    // on a host that must not get them.
    TKvPSPBanco::ConfigurarHeaders(Method, URL);
    if (URL.contains(QLatin1String("secure")))
        return;
    // Only the secure hosts take the client certificate; a PFX stays.
    TKvPixHttp& h = Http();
    h.Certificate.clear();
    h.CertificateFile.clear();
    h.PrivateKey.clear();
    h.PrivateKeyFile.clear();
}

void TKvPSPPagSeguro::ConfigurarAutenticacao(const QString& Method, const QString& EndPoint)
{
    if (Recurso(EndPoint) != QLatin1String("/pay")) {
        TKvPSPBanco::ConfigurarAutenticacao(Method, EndPoint);
        return;
    }
    // The test payment is authorised by the account token instead of the bank login; with an empty
    // TokenPay no header is added.
    if (!TokenPay.isEmpty())
        Http().Headers.insert(0, QStringLiteral("Authorization:Bearer ") + TokenPay);
}

QString TKvPSPPagSeguro::EnderecoGeral(bool sandbox, const char* caminho) const
{
    return EnderecoPSP({sandbox ? "PagSeguro/Geral.Homologacao" : "PagSeguro/Geral.Producao", caminho});
}

void TKvPSPPagSeguro::PrepararFerramenta(const QString& bearer)
{
    VerificarPixCDAtribuido();
    // Cleaning comes before the header is inserted, since it resets the request that the header
    // belongs to. An empty bearer leaves authentication to the caller, as SimularPagamentoPIX does
    // through ConfigurarAutenticacao.
    LimparHTTP();
    Http().Protocol = QStringLiteral("1.1");
    if (!bearer.isEmpty())
        Http().Headers.insert(0, QStringLiteral("Authorization:Bearer ") + bearer);
}

int TKvPSPPagSeguro::Postar(const QString& url, QByteArray& resposta)
{
    int codigo = 0;
    TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
    return codigo;
}

bool TKvPSPPagSeguro::SimularPagamentoPIX(const QString& aTxID)
{
    if (aTxID.trimmed().isEmpty())
        LevantarExcecao(EKvPSPException(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("txID"))));
    if (TokenPay.trimmed().isEmpty())
        LevantarExcecao(EKvPSPException(SemToken));
    PrepararFerramenta({});
    DefinirCorpoJSON(QString::fromStdString(
        nlohmann::ordered_json{{"status", "PAID"}, {"tx_id", aTxID.toStdString()}}.dump()));
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/pay"));
    // The sandbox address is fixed here, whatever Ambiente() says, because this call marks a
    // charge as paid without any money moving.
    const QString url = EnderecoGeral(true, "/pix/pay/") + aTxID.trimmed();
    QByteArray resposta;
    const int codigo = Postar(url, resposta);
    if (codigo != 200)
        LevantarErroHttp(codigo, QStringLiteral("POST"), url);
    return true;
}

bool TKvPSPPagSeguro::SolicitarCredenciais(const QString& aNomeAplicacao, QString& aClientID, QString& aClientSecret)
{
    if (TokenPay.trimmed().isEmpty())
        LevantarExcecao(EKvPSPException(SemToken));
    PrepararFerramenta(TokenPay);
    DefinirCorpoJSON(QString::fromStdString(nlohmann::ordered_json{{"name", aNomeAplicacao.toStdString()}}.dump()));
    const QString url = EnderecoGeral(Ambiente() != ambProducao, "/oauth2/application");
    QByteArray resposta;
    const int codigo = Postar(url, resposta);
    if (codigo != 201)
        LevantarErroHttp(codigo, QStringLiteral("POST"), url);
    aClientID = TextoDoJSON(resposta, "client_id");
    aClientSecret = TextoDoJSON(resposta, "client_secret");
    recebidos_ << aClientSecret;
    return true;
}

bool TKvPSPPagSeguro::SolicitarDesafioCertificado(QString& Challenge, QString& TokenChallenge)
{
    if (TokenPay.trimmed().isEmpty())
        LevantarExcecao(EKvPSPException(SemToken));
    PrepararFerramenta(TokenPay);
    DefinirCorpoJSON(QString::fromStdString(
        nlohmann::ordered_json{{"grant_type", "challenge"}, {"scope", "certificate.create"}}.dump()));
    const QString url = EnderecoGeral(Ambiente() != ambProducao, "/oauth2/token");
    QByteArray resposta;
    const int codigo = Postar(url, resposta);
    if (codigo != 200)
        LevantarErroHttp(codigo, QStringLiteral("POST"), url);
    Challenge = TextoDoJSON(resposta, "challenge");
    // This token, not TokenPay, is the bearer for SolicitarCertificado, which also sends the
    // challenge back in a header.
    TokenChallenge = TextoDoJSON(resposta, "access_token");
    recebidos_ << TokenChallenge;
    return true;
}

bool TKvPSPPagSeguro::SolicitarCertificado(const QString& aToken, const QString& aChallenge, QString& idCertificado,
                                          QByteArray& Certificado, QByteArray& ChavePrivada)
{
    if (aToken.trimmed().isEmpty())
        LevantarExcecao(EKvPSPException(SemToken));
    PrepararFerramenta(aToken);
    Http().Headers << QStringLiteral("X_CHALLENGE: ") + aChallenge;
    const QString url = EnderecoGeral(Ambiente() != ambProducao, "/certificates");
    QByteArray resposta;
    int codigo = 0;
    // The answer carries the private key, so this call goes through the variant that keeps the
    // body out of the log instead of through Postar.
    TransmitirSemCorpoNoLog(QStringLiteral("POST"), url, codigo, resposta);
    if (codigo != 200 && codigo != 201)
        LevantarErroHttp(codigo, QStringLiteral("POST"), url);
    idCertificado = TextoDoJSON(resposta, "id");
    // Both fields arrive in base64 and are handed to the caller decoded.
    Certificado = QByteArray::fromBase64(TextoDoJSON(resposta, "pem").toLatin1());
    ChavePrivada = QByteArray::fromBase64(TextoDoJSON(resposta, "key").toLatin1());
    // The key is remembered in both its decoded and its base64 form, since a text could contain
    // either.
    recebidos_ << QString::fromLatin1(ChavePrivada) << TextoDoJSON(resposta, "key");
    return true;
}

} // namespace kalvo::pix
