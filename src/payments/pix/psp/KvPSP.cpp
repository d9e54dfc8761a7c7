/*
 * Carries one PIX API call from an endpoint object to the provider and back, and keeps the login
 * state those calls depend on. ExecutarEndPoint authenticates if needed, empties the shared Http()
 * object, stores parameters and body, and hands over to AcessarEndPoint, which builds the address
 * and calls TransmitirHttp; that one sends through Tentar and repeats it for redirects. The answer
 * comes back as text on the expected code, otherwise as a TKvPIXProblema. Http(), pathParams_ and
 * queryParams_ are shared by successive calls, so they have to be cleared before a new call fills
 * them. A component must be linked before a request, since it supplies environment, proxy, timeout
 * and log.
 */
#include "payments/pix/psp/KvPSP.h"

#include "base/Cp1252.h"
#include "base/Excecoes.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/api/KvPIXUtil.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"
#include "payments/pix/psp/KvPixEndPointsRecorrencia.h"
#include "payments/pix/psp/KvPixEndPointsWebhook.h"
#include "payments/pix/psp/KvPixHttp.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <vector>

namespace kalvo::pix {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Counts the redirects followed, not the attempts: with 11, one TransmitirHttp makes at most 12
// requests.
constexpr int MaximoRedirecionamentos = 11;

// Host and port, the port filled in from the scheme when the address leaves it out.
bool MesmoServidor(const QUrl& a, const QUrl& b)
{
    auto porta = [](const QUrl& u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && porta(a) == porta(b);
}

// Looks only at the name before the first colon, ignoring case and blanks, so it matches the
// "Authorization:Bearer ..." line that ConfigurarAutenticacao writes without a space.
bool EhAutorizacao(const QString& cabecalho)
{
    return cabecalho.section(QLatin1Char(':'), 0, 0).trimmed().compare(QLatin1String("Authorization"),
                                                                        Qt::CaseInsensitive) == 0;
}

// An invalid date, which is how an unknown validity is held, is logged as "0".
QString DataHoraLog(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QStringLiteral("0");
}

bool EhRedirecionamento(int codigo)
{
    return codigo == 301 || codigo == 302 || codigo == 303 || codigo == 307;
}

// The address a Location value points to; empty when it is not followed (not https).
QString DestinoDoRedirecionamento(const QString& urlAtual, const QString& local)
{
    // Matches any scheme followed by "://". It is tested after the https case, so what it still
    // catches is a scheme that is not followed.
    static const QRegularExpression esquema(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    // The lower-case copy serves the prefix tests only; the address returned keeps its case,
    // because paths can be case sensitive.
    const QString minusculo = local.toLower();
    if (minusculo.startsWith(QLatin1String("//")))
        return QStringLiteral("https:") + local;
    if (minusculo.startsWith(QLatin1String("www.")))
        return QStringLiteral("https://") + local;
    if (minusculo.startsWith(QLatin1String("https://")))
        return local;
    if (esquema.match(local).hasMatch())
        return {}; // http, ftp and the rest: the answer could be swapped on the way
    return QUrl(urlAtual).resolved(QUrl(local)).toString(QUrl::FullyEncoded);
}

} // namespace


// XOR is its own inverse, so this repeats the steps of Definir on a copy and leaves the held bytes
// scrambled. Both loops must use the same formula, or the text cannot be recovered.
QString TKvTextoEmbaralhado::Texto() const
{
    QByteArray r = dados_;
    // Each byte is mixed with a key byte, the key repeating, and with a number from its position:
    // 7, 38, 69 and so on, cut to one byte (position 9 gives 286, kept as 30). With no data the
    // loop does not run, so the still empty key of a new object is not used as a divisor.
    for (qsizetype i = 0; i < r.size(); ++i)
        r[i] = char(r[i] ^ chave_[i % chave_.size()] ^ char(i * 31 + 7));
    return QString::fromUtf8(r);
}

bool TKvTextoEmbaralhado::Definir(const QString& valor, const QDateTime& agora)
{
    if (valor == Texto())
        return false;
    // The key is the time of day as nine digits, down to the millisecond, so setting a new value
    // normally changes the key too.
    chave_ = agora.toString(QStringLiteral("hhmmsszzz")).toLatin1();
    // An invalid time formats to an empty string, and a key of length zero would make the modulo
    // below divide by zero.
    if (chave_.isEmpty())
        chave_ = "000000000";
    dados_ = valor.toUtf8();
    for (qsizetype i = 0; i < dados_.size(); ++i)
        dados_[i] = char(dados_[i] ^ chave_[i % chave_.size()] ^ char(i * 31 + 7));
    return true;
}

// Owns the endpoint objects. It is defined here and only declared in the header, so users of the
// header do not need the endpoint classes.
struct TKvPSP::EndPoints {
    std::unique_ptr<TKvPixEndPointPix> pix;
    std::unique_ptr<TKvPixEndPointCob> cob;
    std::unique_ptr<TKvPixEndPointCobV> cobV;
    std::unique_ptr<TKvPixEndPointRec> rec;
    std::unique_ptr<TKvPixEndPointSolicRec> solicRec;
    std::unique_ptr<TKvPixEndPointLocRec> locRec;
    std::unique_ptr<TKvPixEndPointCobR> cobR;
    std::unique_ptr<TKvPixEndPointWebhook> webhook;
    std::unique_ptr<TKvPixEndPointWebhookRec> webhookRec;
    std::unique_ptr<TKvPixEndPointWebhookCobR> webhookCobR;

    // Makes the object on first request and returns the same one afterwards, so a reference handed
    // out stays valid as long as the PSP lives.
    template <class T>
    static T& Obter(std::unique_ptr<T>& p, TKvPSP* psp)
    {
        if (!p)
            p = std::make_unique<T>(psp);
        return *p;
    }
    // The ones made so far.
    std::vector<TKvPixEndPoint*> Feitos() const
    {
        std::vector<TKvPixEndPoint*> r;
        // Pointers not yet filled are skipped rather than created. An endpoint added to the struct
        // has to be listed here as well, or Clear will not reach its records.
        for (TKvPixEndPoint* e : std::initializer_list<TKvPixEndPoint*>{
                 pix.get(), cob.get(), cobV.get(), rec.get(), solicRec.get(), locRec.get(), cobR.get(),
                 webhook.get(), webhookRec.get(), webhookCobR.get()})
            if (e)
                r.push_back(e);
        return r;
    }
};

TKvPSP::TKvPSP() : http_(std::make_unique<TKvPixHttp>()), endPoints_(std::make_unique<EndPoints>()) {}

// The component is told while all members still exist, so it can drop its pointer to this object.
// The destructor has to be in this file because the unique_ptr members need the complete types of
// TKvPixHttp and EndPoints to delete them.
TKvPSP::~TKvPSP()
{
    if (pixCD_)
        pixCD_->PSPDestruido(this);
}

TKvPSP::EndPoints& TKvPSP::Eps() const
{
    return *endPoints_;
}

// The getters are const but may create the object, which keeps a non-const pointer to its PSP;
// hence the const_cast here and in the getters below.
TKvPixEndPointPix& TKvPSP::epPix() const { return EndPoints::Obter(Eps().pix, const_cast<TKvPSP*>(this)); }
TKvPixEndPointCob& TKvPSP::epCob() const { return EndPoints::Obter(Eps().cob, const_cast<TKvPSP*>(this)); }
TKvPixEndPointCobV& TKvPSP::epCobV() const { return EndPoints::Obter(Eps().cobV, const_cast<TKvPSP*>(this)); }
TKvPixEndPointRec& TKvPSP::epRec() const { return EndPoints::Obter(Eps().rec, const_cast<TKvPSP*>(this)); }
TKvPixEndPointSolicRec& TKvPSP::epSolicRec() const
{
    return EndPoints::Obter(Eps().solicRec, const_cast<TKvPSP*>(this));
}
TKvPixEndPointLocRec& TKvPSP::epLocRec() const { return EndPoints::Obter(Eps().locRec, const_cast<TKvPSP*>(this)); }
TKvPixEndPointCobR& TKvPSP::epCobR() const { return EndPoints::Obter(Eps().cobR, const_cast<TKvPSP*>(this)); }
TKvPixEndPointWebhook& TKvPSP::epWebhook() const
{
    return EndPoints::Obter(Eps().webhook, const_cast<TKvPSP*>(this));
}
TKvPixEndPointWebhookRec& TKvPSP::epWebhookRec() const
{
    return EndPoints::Obter(Eps().webhookRec, const_cast<TKvPSP*>(this));
}
TKvPixEndPointWebhookCobR& TKvPSP::epWebhookCobR() const
{
    return EndPoints::Obter(Eps().webhookCobR, const_cast<TKvPSP*>(this));
}

// Changes the link through the component's SetPSP instead of writing pixCD_ here, so that both
// sides are updated together; LigarPixCD is what stores the pointer on this side.
void TKvPSP::SetKvPixCD(TKvPixCD* valor)
{
    if (valor == pixCD_)
        return;
    // A null valor reaching this point means pixCD_ is not null, as two nulls were equal and
    // returned above. That makes the dereference in the else branch valid.
    if (valor)
        valor->SetPSP(this);
    else
        pixCD_->SetPSP(nullptr);
}

void TKvPSP::LigarPixCD(TKvPixCD* cd)
{
    pixCD_ = cd;
}

void TKvPSP::SetChavePIX(const QString& valor)
{
    if (valor == chavePIX_)
        return;
    // The kind is worked out on the trimmed text, and both fields are written only after the
    // check, so key and kind always belong together. The error message shows the value as it was
    // given.
    const QString chave = valor.trimmed();
    const TKvPIXTipoChave tipo = TipoDaChavePix(chave);
    if (tipo == tchNenhuma)
        LevantarExcecao(EKvPixException(QStringLiteral("Chave Inválida: %1").arg(valor)));
    chavePIX_ = chave;
    tipoChave_ = tipo;
}

// A changed credential drops the authenticated state, so the next PrepararHTTP logs in again;
// setting the same value again keeps the current login. SetClientSecret works the same way.
void TKvPSP::SetClientID(const QString& valor)
{
    if (clientID_.Definir(valor, Agora()))
        fpAutenticado = false;
}

void TKvPSP::SetClientSecret(const QString& valor)
{
    if (clientSecret_.Definir(valor, Agora()))
        fpAutenticado = false;
}

// Token validity and the scrambling keys take their time from here, so a clock set on the
// component governs them too.
QDateTime TKvPSP::Agora() const
{
    return pixCD_ && pixCD_->Agora ? pixCD_->Agora() : QDateTime::currentDateTime();
}

void TKvPSP::RegistrarLog(const QString& ALinha, int aNivelLog) const
{
    if (pixCD_)
        pixCD_->RegistrarLog(ALinha, aNivelLog);
}

// Callers use this to avoid building long log texts that would not be written. Without a component
// it answers 1.
int TKvPSP::NivelLogAtual() const
{
    return pixCD_ ? pixCD_->NivelLog : 1;
}

// The values are read afresh at each call, because tokens and passwords change over time. Unset
// ones stay in the list as empty strings.
QStringList TKvPSP::Segredos() const
{
    QStringList r{fpToken, fpRefreshToken, ClientSecret(), Http().Password, Http().ProxyPass,
                  QString::fromUtf8(Http().KeyPassword)};
    if (pixCD_)
        r << pixCD_->Proxy().Pass;
    return r;
}

void TKvPSP::RegistrarExcecao(const std::exception& e) const
{
    RegistrarLog(DetalheDaExcecao(e), 1);
}

void TKvPSP::VerificarPixCDAtribuido() const
{
    if (!pixCD_)
        throw EKvPixException(QStringLiteral("Componente KvPSP não atribuido"));
}

QString TKvPSP::TextoDaResposta(const QByteArray& resposta)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call. For example, "Cobran" followed by byte E7 and "a" is not valid UTF-8 and is read
    // as CP1252, giving "Cobrança".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError has an answer only after it.
    const QString texto = utf8(resposta);
    return utf8.hasError() ? DeCp1252(resposta) : texto;
}

void TKvPSP::DefinirCorpoJSON(const QString& Body)
{
    Http().Document = Body.toUtf8();
    Http().MimeType = QStringLiteral("application/json");
}


// A custom address wins over the client's default. Any environment other than ambProducao uses
// URLSandbox, and a blank custom address counts as not set.
QString TKvPSP::ObterURLAmbiente(TKvPixCDAmbiente Ambiente)
{
    if (Ambiente == ambProducao) {
        if (!URLProducao.trimmed().isEmpty()) {
            RegistrarLog(QStringLiteral("ObterURLAmbiente: usando URLProducao customizada -> ") + URLProducao, 2);
            return URLProducao;
        }
    } else if (!URLSandbox.trimmed().isEmpty()) {
        RegistrarLog(QStringLiteral("ObterURLAmbiente: usando URLSandbox customizada -> ") + URLSandbox, 2);
        return URLSandbox;
    }
    return ObterURLAmbientePadrao(Ambiente);
}

// The base class knows no provider, so a client overrides this or has a custom address set for the
// environment in use. LevantarExcecao does not return, which is why no value follows.
QString TKvPSP::ObterURLAmbientePadrao(TKvPixCDAmbiente)
{
    LevantarExcecao(EKvPixHttpException(
        QStringLiteral("Método %1 não implementado na Classe %2").arg(QStringLiteral("ObterURLAmbientePadrao"), NomeDaClasse())));
}

// A client overrides this when its provider uses another path for the resource; the result is
// joined to the base address as it stands.
QString TKvPSP::CaminhoDoEndPoint(const QString&, const QString& EndPoint)
{
    return EndPoint.trimmed();
}

QString TKvPSP::CalcularURLEndPoint(const QString& Method, const QString& EndPoint)
{
    RegistrarLog(QStringLiteral("CalcularURLEndPoint( ") + Method + QStringLiteral(", ") + EndPoint + QStringLiteral(" )"), 4);
    VerificarPixCDAtribuido();
    const QString caminho = CaminhoDoEndPoint(Method, EndPoint);
    QString url = ObterURLAmbiente(pixCD_->Ambiente).trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    url += caminho;
    // The hooks run before the lists are read, so parameters they add end up in the address along
    // with those of the caller.
    PrepararParametrosCaminho(Method, EndPoint);
    PrepararParametrosConsulta(Method, EndPoint);
    for (const QString& parametro : std::as_const(pathParams_)) {
        // Each parameter is encoded by itself and joined with exactly one slash: "/cob" with "abc"
        // and "2" ends as "/cob/abc/2".
        QString p = CodificarURLPIX(parametro).trimmed();
        while (p.endsWith(QLatin1Char('/')))
            p.chop(1);
        url = url.trimmed();
        if (!url.endsWith(QLatin1Char('/')))
            url += QLatin1Char('/');
        url += p;
    }
    const QString consulta = queryParams_.AsURL();
    if (!consulta.isEmpty())
        url += QLatin1Char('?') + consulta;
    RegistrarLog(QStringLiteral("  ") + url, 4);
    return url;
}


// Runs for every attempt, because TransmitirHttp clears the HTTP object between redirects. The
// proxy and timeout steps check that a component is linked, which the direct use of pixCD_ below
// relies on.
void TKvPSP::ConfigurarHTTP()
{
    RegistrarLog(QStringLiteral("ConfigurarHTTP"), 3);
    ConfigurarProxy();
    ConfigurarTimeOut();
    Http().ArquivoCA = pixCD_->ArquivoCA.trimmed();
}

void TKvPSP::ConfigurarProxy()
{
    RegistrarLog(QStringLiteral("ConfigurarProxy"), 4);
    VerificarPixCDAtribuido();
    const TKvHttpProxy& p = pixCD_->Proxy();
    Http().ProxyHost = p.Host;
    Http().ProxyPort = p.Port;
    Http().ProxyUser = p.User;
    Http().ProxyPass = p.Pass;
}

void TKvPSP::ConfigurarTimeOut()
{
    RegistrarLog(QStringLiteral("ConfigurarTimeOut"), 4);
    VerificarPixCDAtribuido();
    // Zero means not configured and leaves the timeout the HTTP object already has.
    if (pixCD_->TimeOut != 0)
        Http().Timeout = pixCD_->TimeOut;
}

void TKvPSP::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    RegistrarLog(QStringLiteral("ConfigurarHeaders( ") + Method + QStringLiteral(", ") + URL + QStringLiteral(" )"), 3);
    // Offers the encodings that TransmitirHttp knows how to undo. An override that names another
    // encoding would get a body that is not decompressed there.
    Http().Headers << QStringLiteral("Accept-Encoding: gzip, compress, deflate");
}

void TKvPSP::ConfigurarAutenticacao(const QString& Method, const QString& EndPoint)
{
    RegistrarLog(QStringLiteral("ConfigurarAutenticacao( ") + Method + QStringLiteral(", ") + EndPoint + QStringLiteral(" )"), 3);
    // Without a token no header is sent. The line is added once per call, before TransmitirHttp
    // copies the headers, so redirects to the same server carry it again.
    if (!fpToken.isEmpty())
        Http().Headers.insert(0, QStringLiteral("Authorization:Bearer ") + fpToken);
}

void TKvPSP::PrepararParametrosCaminho(const QString&, const QString&) {}

void TKvPSP::PrepararParametrosConsulta(const QString&, const QString&) {}

// Body is passed by reference: what a client writes to it is what gets sent, while the caller's
// TKvChamadaEndPoint stays as it was.
void TKvPSP::PrepararCorpo(const QString&, const QString&, QString&) {}

void TKvPSP::LimparHTTP()
{
    RegistrarLog(QStringLiteral("LimparHTTP"), 3);
    Http().Clear();
    pathParams_.clear();
    queryParams_.Clear();
}

void TKvPSP::PrepararHTTP()
{
    RegistrarLog(QStringLiteral("PrepararHTTP"), 3);
    VerificarPixCDAtribuido();
    // Authentication comes before the cleaning because a client may log in through the same HTTP
    // object; its headers and body would otherwise be left in the request that follows.
    VerificarAutenticacao();
    LimparHTTP();
}

void TKvPSP::Clear()
{
    Http().Clear();
    queryParams_.Clear();
    // Visits only the endpoints already made, so clearing does not create the others.
    for (TKvPixEndPoint* e : Eps().Feitos())
        e->Clear();
}


// Returns whether the transmission completed, not whether the provider accepted the call; an
// answer with code 400 can still give true. The caller has to look at ResultCode too.
bool TKvPSP::AcessarEndPoint(const QString& Method, const QString& EndPoint, int& ResultCode, QByteArray& RespostaHttp)
{
    RegistrarLog(QStringLiteral("AcessarEndPoint( ") + Method + QStringLiteral(", ") + EndPoint + QStringLiteral(" )"), 2);
    ConfigurarAutenticacao(Method, EndPoint);
    QString url = CalcularURLEndPoint(Method, EndPoint);
    QString metodo = Method;
    // The handler sees the finished address and may replace it or the method; the values it leaves
    // are the ones transmitted.
    ChamarEventoQuandoAcessarEndPoint(EndPoint, url, metodo);
    const bool ok = TransmitirHttp(metodo, url, ResultCode, RespostaHttp);
    ChamarEventoQuandoReceberRespostaEndPoint(EndPoint, url, metodo, ResultCode, RespostaHttp);
    RegistrarLog(QStringLiteral("  ResultCode:") + QString::number(ResultCode), 2);
    RegistrarLog(QStringLiteral("  RespostaHttp: ") + TextoDaResposta(RespostaHttp), 3);
    return ok;
}

void TKvPSP::ChamarEventoQuandoAcessarEndPoint(const QString& EndPoint, QString& URL, QString& Method)
{
    if (!fpQuandoAcessarEndPoint)
        return;
    const int nivel = NivelLogAtual();
    if (nivel >= 3)
        RegistrarLog(QStringLiteral("ChamarEventoQuandoAcessarEndPoint( ") + EndPoint + QStringLiteral(", ") + URL
                         + QStringLiteral(", ") + Method + QStringLiteral(" )"),
                     3);
    // The body is not an argument of this event, so a handler changes it on the HTTP object
    // itself. The copy taken beforehand is how such a change is noticed and logged.
    const QByteArray corpoAntes = Http().Document;
    QString url = URL, metodo = Method;
    fpQuandoAcessarEndPoint(EndPoint, url, metodo);
    if (url != URL) {
        RegistrarLog(QStringLiteral("  URL modificada: ") + URL + QStringLiteral(" -> ") + url, 3);
        URL = url;
    }
    if (metodo != Method) {
        RegistrarLog(QStringLiteral("  Method modificado: ") + Method + QStringLiteral(" -> ") + metodo, 3);
        Method = metodo;
    }
    if (Http().Document != corpoAntes) {
        if (nivel >= 4)
            RegistrarLog(QStringLiteral("  Body Original:") + CRLF + TextoDaResposta(corpoAntes), 4);
        else
            RegistrarLog(QStringLiteral("  Body Modificado"), 3);
    }
}

void TKvPSP::ChamarEventoQuandoReceberRespostaEndPoint(const QString& EndPoint, const QString& URL,
                                                       const QString& Method, int& ResultCode, QByteArray& RespostaHttp)
{
    if (!fpQuandoReceberRespostaEndPoint)
        return;
    // The handler works on copies so that old and new values can be compared and logged. A changed
    // code counts afterwards: turning 201 into 200 makes ExecutarEndPoint succeed when it expects
    // 200, provided the transmission completed.
    int codigo = ResultCode;
    QByteArray resposta = RespostaHttp;
    fpQuandoReceberRespostaEndPoint(EndPoint, URL, Method, codigo, resposta);
    if (codigo != ResultCode) {
        RegistrarLog(QStringLiteral("  ResultCode modificado: ") + QString::number(ResultCode) + QStringLiteral(" -> ")
                         + QString::number(codigo),
                     3);
        ResultCode = codigo;
    }
    if (resposta != RespostaHttp) {
        if (NivelLogAtual() >= 4)
            RegistrarLog(QStringLiteral("  RespostaHttp Original:") + CRLF + TextoDaResposta(RespostaHttp), 4);
        else
            RegistrarLog(QStringLiteral("  RespostaHTTP Modificada:"), 3);
        RespostaHttp = resposta;
    }
}

void TKvPSP::ChamarEventoQuandoTransmitirHttp(QString& URL, QString& Method)
{
    if (!QuandoTransmitirHttp)
        return;
    RegistrarLog(QStringLiteral("ChamarEventoQuandoTransmitirHttp( ") + URL + QStringLiteral(", ") + Method
                     + QStringLiteral(" )"),
                 3);
    QString url = URL, metodo = Method;
    // Headers are passed by reference and changed in place, while the body is a copy for reading
    // only. The event fires on every attempt, redirects included, and headers added by it are not
    // carried over to the next one.
    QuandoTransmitirHttp(url, metodo, Http().Headers, QByteArray(Http().Document));
    if (url != URL) {
        RegistrarLog(QStringLiteral("  URL modificada: ") + URL + QStringLiteral(" -> ") + url, 3);
        URL = url;
    }
    if (metodo != Method) {
        RegistrarLog(QStringLiteral("  Method modificado: ") + Method + QStringLiteral(" -> ") + metodo, 3);
        Method = metodo;
    }
}

// Fires once per TransmitirHttp, after the last redirect and after decompression, with the address
// and method that were really used.
void TKvPSP::ChamarEventoQuandoReceberRespostaHttp(const QString& URL, const QString& Method, int& ResultCode,
                                                   QByteArray& RespostaHttp)
{
    if (!QuandoReceberRespostaHttp)
        return;
    RegistrarLog(QStringLiteral("ChamarEventoQuandoReceberRespostaHttp( ") + URL + QStringLiteral(", ") + Method
                     + QStringLiteral(" )"),
                 3);
    int codigo = ResultCode;
    QByteArray resposta = RespostaHttp;
    QuandoReceberRespostaHttp(URL, Method, Http().ResponseHeaders, codigo, resposta);
    if (codigo != ResultCode) {
        RegistrarLog(QStringLiteral("  ResultCode modificado: ") + QString::number(ResultCode) + QStringLiteral(" -> ")
                         + QString::number(codigo),
                     3);
        ResultCode = codigo;
    }
    if (resposta != RespostaHttp) {
        if (NivelLogAtual() >= 4)
            RegistrarLog(QStringLiteral("  RespostaHttp Original:") + CRLF + TextoDaResposta(RespostaHttp), 4);
        RegistrarLog(QStringLiteral("  RespostaHttp Modificada:"), 3);
        RespostaHttp = resposta;
    }
}

// Configuration comes first so that the event handler sees, and can still change, the headers
// about to be sent. Method and URL are references, so its changes also become the starting point
// for a following redirect.
bool TKvPSP::Tentar(QString& Method, QString& URL, int& ResultCode)
{
    ConfigurarHTTP();
    ConfigurarHeaders(Method, URL);
    ChamarEventoQuandoTransmitirHttp(URL, Method);
    const int nivel = NivelLogAtual();
    TKvPixHttp& h = Http();
    if (nivel >= 3) {
        RegistrarLog(QStringLiteral("  Req.Headers:") + CRLF + h.Headers.join(CRLF), 3);
        RegistrarLog(QStringLiteral("  Req.Body:") + CRLF + TextoDaResposta(h.Document), 3);
    }
    if (nivel >= 4) {
        // The contents are only said to be there.
        auto presente = [](bool tem) { return tem ? QStringLiteral("(informado)") : QString(); };
        RegistrarLog(QStringLiteral("Http.Sock.SSL.PFX: ") + presente(!h.PFX.isEmpty())
                         + QStringLiteral(", Http.Sock.SSL.PrivateKey: ") + presente(!h.PrivateKey.isEmpty())
                         + QStringLiteral(", Http.Sock.SSL.Certificate: ") + presente(!h.Certificate.isEmpty())
                         + QStringLiteral(", Http.Sock.SSL.PrivateKeyFile: ") + h.PrivateKeyFile
                         + QStringLiteral(", Http.Sock.SSL.CertificateFile: ") + h.CertificateFile,
                     4);
    }
    const bool ok = h.HTTPMethod(Method, URL);
    // The code is copied even when the request did not complete, so the caller gets whatever the
    // HTTP object reports.
    ResultCode = h.ResultCode;
    RegistrarLog(QStringLiteral("  ResultCode: ") + QString::number(ResultCode) + QStringLiteral(" - ") + h.ResultString, 2);
    if (nivel >= 4) {
        RegistrarLog(QStringLiteral("  Sock.LastError: ") + h.LastError, 4);
        RegistrarLog(QStringLiteral("  Resp.Headers:") + CRLF + h.ResponseHeaders.join(CRLF), 4);
    }
    return ok;
}

bool TKvPSP::TransmitirHttp(const QString& Method, const QString& URL, int& ResultCode, QByteArray& RespostaHttp)
{
    VerificarPixCDAtribuido();
    RegistrarLog(QStringLiteral("TransmitirHttp( ") + Method + QStringLiteral(", ") + URL + QStringLiteral(" )"), 2);
    TKvPixHttp& h = Http();
    // Copies of the request as it was before the first attempt. Each redirect clears the HTTP
    // object and rebuilds it from these, so lines added by ConfigurarHeaders or a handler do not
    // pile up.
    const QStringList cabecalhos = h.Headers;
    QByteArray corpo = h.Document;
    const QString tipo = h.MimeType, usuario = h.UserName, senha = h.Password;
    // Redirects are compared with this first address, not with the previous one. Going from A to B
    // and back to A therefore sends the authorisation to A again, but not to B.
    const QUrl original(URL);

    QString metodo = Method, url = URL;
    ResultCode = 0;
    h.SemCertificado = false;
    bool ok = Tentar(metodo, url, ResultCode);
    for (int redirecionamentos = 0;
         ok && redirecionamentos < MaximoRedirecionamentos && EhRedirecionamento(ResultCode);) {
        // Only the part of Location before the first semicolon is used. With no Location there is
        // nowhere to go, and the redirect answer itself becomes the result.
        const QString local = h.RespostaCabecalho(QStringLiteral("Location")).section(QLatin1Char(';'), 0, 0).trimmed();
        if (local.isEmpty())
            break;
        const QString destino = DestinoDoRedirecionamento(url, local);
        if (destino.isEmpty()) {
            RegistrarLog(QStringLiteral("  Redirect não seguido (só https): ") + local, 2);
            break;
        }
        QString novoMetodo = metodo;
        // A 303 always turns into GET, a 301 or 302 only when the method was POST. A PUT answered
        // with 302, or a POST answered with 307, is repeated with its method and body.
        if (ResultCode == 303 || ((ResultCode == 301 || ResultCode == 302) && metodo == QLatin1String("POST")))
            novoMetodo = QStringLiteral("GET");
        // The copy itself is emptied, so a later redirect in the same chain does not bring the
        // body back.
        if (novoMetodo == QLatin1String("GET"))
            corpo.clear(); // a GET made by a redirect carries no body
        // The authorisation, the certificate and the request's content go only to the host the
        // caller chose.
        const bool outro = !MesmoServidor(QUrl(destino), original);
        if (outro && !corpo.isEmpty()) {
            RegistrarLog(QStringLiteral("  Redirect não seguido (o corpo não vai a outro servidor): ") + destino, 2);
            // Leaving here keeps ok true and the redirect's own code, such as 307, so
            // ExecutarEndPoint reports it as a problem unless that code was expected.
            break;
        }
        // The counter is advanced inside this log call and nowhere else. Removing the line would
        // take away the limit that ends an endless chain of redirects.
        RegistrarLog(QStringLiteral("  Redirect: ") + QString::number(++redirecionamentos), 3);
        h.Clear();
        for (const QString& c : cabecalhos)
            if (!outro || !EhAutorizacao(c))
                h.Headers << c;
        h.Document = corpo;
        if (!corpo.isEmpty())
            h.MimeType = tipo;
        if (!outro) {
            h.UserName = usuario;
            h.Password = senha;
        }
        // Set after Clear and before the attempt, as it concerns this destination only. It is put
        // back to false after the loop so that the next request starts with the certificate
        // enabled.
        h.SemCertificado = outro;
        metodo = novoMetodo;
        url = destino;
        ok = Tentar(metodo, url, ResultCode);
    }
    h.SemCertificado = false;

    const QString codificacao = h.RespostaCabecalho(QStringLiteral("Content-Encoding")).toLower();
    // The raw body is the default, replaced only when the server declares a known encoding.
    // Everything after this point, log and event included, works on the readable content.
    RespostaHttp = h.ResponseBody;
    if (codificacao.contains(QLatin1String("gzip")) || codificacao.contains(QLatin1String("compress"))
        || codificacao.contains(QLatin1String("deflate"))) {
        RegistrarLog(QStringLiteral("    Decompress Content"), 3);
        RespostaHttp = InflarCorpo(h.ResponseBody);
    }
    RegistrarLog(QStringLiteral("Resp.Body:") + CRLF + TextoDaResposta(RespostaHttp), 3);
    ChamarEventoQuandoReceberRespostaHttp(url, metodo, ResultCode, RespostaHttp);
    return ok;
}


void TKvPSP::TratarRetornoComErro(int ResultCode, const QByteArray& RespostaHttp, TKvPIXProblema& Problema)
{
    RegistrarLog(QStringLiteral("TratarRetornoComErro( ") + QString::number(ResultCode) + QStringLiteral(" )"), 3);
    // The refused call is not repeated. Dropping the state makes the next PrepararHTTP
    // authenticate first.
    if (ResultCode == 401)
        fpAutenticado = false;
    Problema.Clear();
    const QString texto = TextoDaResposta(RespostaHttp);
    if (!texto.trimmed().isEmpty()) {
        try {
            Problema.SetAsJSON(texto);
        } catch (const std::exception&) {
            // Parsing may have filled some fields before failing; clearing them keeps a half-read
            // record from mixing with the HTTP data.
            Problema.Clear(); // not a problem record: the HTTP status tells
        }
    }
    if (Problema.detail.isEmpty())
        PreencherProblemaComHttp(Problema);
}

// Fills only what is still empty or zero, so whatever the provider's own record said is kept.
void TKvPSP::PreencherProblemaComHttp(TKvPIXProblema& Problema)
{
    if (Problema.status == 0)
        Problema.status = Http().ResultCode;
    if (Problema.title.isEmpty())
        Problema.title = Http().ResultString;
    if (Problema.detail.isEmpty())
        Problema.detail = TextoDaResposta(Http().ResponseBody);
}

bool TKvPSP::ExecutarEndPoint(const TKvChamadaEndPoint& Chamada, QString& Resposta, TKvPIXProblema& Problema)
{
    // Has to come first: it empties the parameter lists and the body that the next lines fill. If
    // it throws, Resposta and Problema are still untouched.
    PrepararHTTP();
    pathParams_ << Chamada.PathParams;
    for (const auto& p : Chamada.QueryParams)
        queryParams_.Add(p.first, p.second);
    if (Chamada.ComCorpo) {
        QString corpo = Chamada.Body;
        PrepararCorpo(Chamada.Method, Chamada.EndPoint, corpo);
        DefinirCorpoJSON(corpo);
    }
    // Old records are dropped before the request, so a failed call does not leave the data of an
    // earlier one looking like its answer.
    if (Chamada.LimparRegistros)
        Chamada.LimparRegistros();
    Problema.Clear();
    Resposta.clear();
    int codigo = 0;
    QByteArray resposta;
    const bool ok = AcessarEndPoint(Chamada.Method, Chamada.EndPoint, codigo, resposta);
    // Exactly one code counts as success. A 201 where CodigoSucesso is 200 goes down the problem
    // path, even if the body is good.
    if (ok && codigo == Chamada.CodigoSucesso) {
        Resposta = TextoDaResposta(resposta);
        return true;
    }
    TratarRetornoComErro(codigo, resposta, Problema);
    return false;
}


// The base only sets the flag and obtains no token, so requests then go out without an
// Authorization header. Clients that need a login override it.
void TKvPSP::Autenticar()
{
    fpAutenticado = true;
}

void TKvPSP::VerificarValidadeToken()
{
    // A token is still used at the exact moment of its validity and renewed after it: valid until
    // 10:00:00, it is renewed from the first later instant on.
    if (fpValidadeToken.isValid() && Agora() > fpValidadeToken) {
        RegistrarLog(QStringLiteral("RenovarToken"), 3);
        RenovarToken();
    }
}

// Unlike VerificarAutenticacao, this does not ask OnAntesAutenticar. OnDepoisAutenticar is told
// the resulting token in either case, which lets a handler store it.
void TKvPSP::RenovarToken()
{
    if (OnPrecisaAutenticar) {
        OnPrecisaAutenticar(fpToken, fpValidadeToken);
        fpAutenticado = !fpToken.isEmpty();
    } else {
        Autenticar();
    }
    if (OnDepoisAutenticar)
        OnDepoisAutenticar(fpToken, fpValidadeToken);
}

void TKvPSP::VerificarAutenticacao()
{
    // OnAntesAutenticar is asked only while not authenticated, and a token it supplies skips the
    // login and the OnDepoisAutenticar event.
    if (!fpAutenticado && !AutenticarManualmente()) {
        RegistrarLog(QStringLiteral("Autenticar"), 3);
        if (OnPrecisaAutenticar) {
            OnPrecisaAutenticar(fpToken, fpValidadeToken);
            // The handler stands in for Autenticar: a token it gave counts as authenticated.
            fpAutenticado = !fpToken.isEmpty();
        } else {
            Autenticar();
        }
        if (OnDepoisAutenticar)
            OnDepoisAutenticar(fpToken, fpValidadeToken);
    }
    // Runs for every call, even right after a login, so a manual token that has already expired is
    // renewed before it is used.
    VerificarValidadeToken();
}

bool TKvPSP::AutenticarManualmente()
{
    if (!OnAntesAutenticar)
        return false;
    // The handler fills local variables, so an incomplete answer does not overwrite the token
    // held. Both a token and a valid date are required; with one missing the normal login follows.
    QString token;
    QDateTime validade;
    OnAntesAutenticar(token, validade);
    if (token.isEmpty() || !validade.isValid()) {
        fpAutenticado = false;
        return false;
    }
    fpToken = token;
    fpValidadeToken = validade;
    fpAutenticado = true;
    RegistrarLog(QStringLiteral("Efetuada autenticação manual - Validade: ") + DataHoraLog(validade), 2);
    return true;
}

bool TKvPSP::GerarToken(QString& aToken, QDateTime& aValidadeToken)
{
    RegistrarLog(QStringLiteral("GerarToken"), 1);
    // Logs in directly, without looking at the current state or calling the authentication events.
    Autenticar();
    aToken = fpToken;
    aValidadeToken = fpValidadeToken;
    const bool ok = !aToken.isEmpty();
    // Token and validity were copied out above, before the state is wiped here. The result depends
    // on the token alone, so a token with unknown validity still returns true.
    Clear();
    fpToken.clear();
    fpValidadeToken = {};
    fpAutenticado = false;
    RegistrarLog(QStringLiteral("  Validade: ") + DataHoraLog(aValidadeToken), 3);
    return ok;
}

} // namespace kalvo::pix
