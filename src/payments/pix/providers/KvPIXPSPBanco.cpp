/*
 * Gives the bank clients one token request driven by the provider's table row, which sets the
 * address, fields, body format, credentials and accepted codes. Autenticar drops the old token,
 * builds and sends the request, and keeps the new token only after the checks on the answer;
 * virtual hooks let a client add fields or refuse along the way. The JSON helpers give empty text
 * or zero for a missing key instead of raising.
 */
#include "payments/pix/providers/KvPIXPSPBanco.h"

#include "payments/pix/providers/KvPIXPSPTabela.h"
#include "payments/pix/psp/KvPixHttp.h"

#include "base/JsonDeFora.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kalvo::pix {

namespace {

// A code without a row raises when the client is constructed, so provedor_ can be a reference that
// is never null.
const TKvProvedorPIX& Linha(int codigo)
{
    const TKvProvedorPIX* p = ProvedorPIX(codigo);
    if (!p)
        throw std::logic_error("PSP sem linha na tabela de provedores");
    return *p;
}

// Seconds of "expires_in", a number or a numeric text; 0 when absent or past any range.
qint64 Segundos(const nlohmann::ordered_json& j)
{
    // The number 3600 and the text "3600" both give 3600; a text that is no integer gives 0, the
    // same as absent.
    const auto it = j.find("expires_in");
    if (it == j.end())
        return 0;
    if (it->is_number())
        return InteiroJson(*it).value_or(0);
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).trimmed().toLongLong();
    return 0;
}

nlohmann::ordered_json LerJSON(const QByteArray& resposta, const QString& classe)
{
    return ObjetoJsonDeFora<nlohmann::ordered_json, EKvPixHttpException>(resposta, QStringLiteral("do PSP ") + classe);
}

QString Texto(const nlohmann::ordered_json& j, const char* chave)
{
    // Missing and null both give empty text. Other values that are no string come back as their
    // JSON text: 42 gives "42".
    const auto it = j.find(chave);
    if (it == j.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

} // namespace

TKvRespostaToken LerRespostaDoToken(const QByteArray& resposta, const QString& classe)
{
    const nlohmann::ordered_json j = LerJSON(resposta, classe);
    return {Texto(j, "access_token"), Texto(j, "refresh_token"), Segundos(j)};
}

TKvPSPBanco::TKvPSPBanco(int codigo) : provedor_(Linha(codigo)) {}

TKvPSPBanco::~TKvPSPBanco() = default;

QString TKvPSPBanco::NomeDaClasse() const
{
    return QString::fromLatin1(provedor_.classe);
}

TKvPixCDAmbiente TKvPSPBanco::Ambiente() const
{
    // Without a component attached the environment is test, never production.
    return KvPixCD() ? KvPixCD()->Ambiente : ambTeste;
}

QString TKvPSPBanco::ObterURLAmbientePadrao(TKvPixCDAmbiente Ambiente)
{
    return EnderecoDoProvedor(provedor_.api, Ambiente);
}

QString TKvPSPBanco::URLDoToken(TKvPixCDAmbiente Ambiente)
{
    return EnderecoDoProvedor(provedor_.token, Ambiente);
}

QStringList TKvPSPBanco::Segredos() const
{
    return TKvPSPCertificate::Segredos() << SegredosProprios();
}

void TKvPSPBanco::LevantarErroHttp(int codigo, const QString& metodo, const QString& url) const
{
    LevantarExcecao(EKvPixHttpException(
        QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(codigo).arg(metodo, url)));
}

QString TKvPSPBanco::TextoDoJSON(const QByteArray& resposta, const char* chave) const
{
    return Texto(LerJSON(resposta, NomeDaClasse()), chave);
}

bool TKvPSPBanco::EhRecurso(const QString& EndPoint, std::initializer_list<const char*> nomes)
{
    // Whole names are compared, so "/cob/123" does not match "/cob".
    const QString r = Recurso(EndPoint);
    for (const char* n : nomes)
        if (r == QLatin1String(n))
            return true;
    return false;
}

void TKvPSPBanco::Autenticar()
{
    VerificarPixCDAtribuido();
    // A refused request keeps nothing of an earlier token.
    fpAutenticado = false;
    fpToken.clear();
    fpValidadeToken = {};
    LimparHTTP();
    const QString url = URLDoToken(Ambiente());
    TKvPixHttp& h = Http();

    QList<QPair<QString, QString>> campos;
    // Each bit switches one field on, in this fixed order; the client's own fields follow.
    const unsigned c = provedor_.campos;
    if (c & cmpGrantType)
        campos.append({QStringLiteral("grant_type"), QStringLiteral("client_credentials")});
    if (c & cmpClientId)
        campos.append({QStringLiteral("client_id"), ClientID()});
    if (c & cmpClientSecret)
        campos.append({QStringLiteral("client_secret"), ClientSecret()});
    if (c & cmpScope)
        campos.append({QStringLiteral("scope"), EscoposComoTexto()});
    CamposExtrasDoToken(campos);

    // In JSON a field name given twice keeps only the later value, while the form body below would
    // carry both pairs.
    if (provedor_.corpo == ctJSON) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (const auto& p : std::as_const(campos))
            j[p.first.toStdString()] = p.second.toStdString();
        DefinirCorpoJSON(QString::fromStdString(j.dump()));
    } else {
        QStringList pares;
        for (const auto& p : std::as_const(campos))
            pares << p.first + QLatin1Char('=') + CodificarURLPIX(p.second);
        h.Document = pares.join(QLatin1Char('&')).toUtf8();
        h.MimeType = QStringLiteral("application/x-www-form-urlencoded");
    }
    // The header carries "id:secret" in Base64: "a" and "b" give "a:b", sent as "YTpi".
    if (provedor_.credencial == crCabecalhoBasic)
        h.Headers << QStringLiteral("Authorization: Basic ")
                         + QString::fromLatin1((ClientID() + QLatin1Char(':') + ClientSecret()).toUtf8().toBase64());
    else if (provedor_.credencial == crUsuarioHttp) {
        h.UserName = ClientID();
        h.Password = ClientSecret();
    }
    if (provedor_.http11)
        h.Protocol = QStringLiteral("1.1");
    // Last stop before sending: a client that raises here keeps the request from leaving.
    AntesDoPedidoDeToken();

    int codigo = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
    // A row with 0 accepts 200 alone; one with 201 accepts 200 and 201. The test for 0 keeps such
    // a row from accepting codigo 0, its starting value.
    if (codigo != 200 && (provedor_.outroCodigoAceito == 0 || codigo != provedor_.outroCodigoAceito))
        LevantarErroHttp(codigo, QStringLiteral("POST"), url);

    const TKvRespostaToken lido = LerRespostaDoToken(resposta, NomeDaClasse());
    const QString token = lido.token.trimmed();
    if (token.isEmpty())
        LevantarExcecao(EKvPixHttpException(QStringLiteral("Erro de Autenticação")));
    // Runs before anything is stored, so a refusal leaves the client with no token and not
    // authenticated.
    ConferirRespostaDoToken(resposta);
    fpToken = token;
    // 3600 seconds expire one hour from Agora(); a life of 0 or less leaves an invalid date,
    // meaning no known expiry.
    fpValidadeToken = lido.segundos > 0 ? Agora().addSecs(lido.segundos) : QDateTime();
    // A row with neither value leaves fpRefreshToken as it was.
    if (provedor_.refresh == rtGuardado)
        fpRefreshToken = lido.refresh;
    else if (provedor_.refresh == rtLimpo)
        fpRefreshToken.clear();
    // Set last, so whatever raises above leaves it false.
    fpAutenticado = true;
}

bool TKvPSPBanco::TransmitirSemCorpoNoLog(const QString& Method, const QString& URL, int& ResultCode,
                                          QByteArray& RespostaHttp)
{
    VerificarPixCDAtribuido();
    RegistrarLog(QStringLiteral("TransmitirHttp( ") + Method + QStringLiteral(", ") + URL + QStringLiteral(" )"), 2);
    // The transfer is configured before the headers, because a client's ConfigurarHeaders may read
    // and change its settings, as the CA file.
    ConfigurarHTTP();
    ConfigurarHeaders(Method, URL);
    TKvPixHttp& h = Http();
    const bool ok = h.HTTPMethod(Method, URL);
    ResultCode = h.ResultCode;
    // The inflated body goes to the caller only; the line logged next has just the code and the
    // result text.
    RespostaHttp = InflarCorpo(h.ResponseBody);
    RegistrarLog(QStringLiteral("  ResultCode: ") + QString::number(ResultCode) + QStringLiteral(" - ") + h.ResultString, 2);
    return ok;
}

} // namespace kalvo::pix
