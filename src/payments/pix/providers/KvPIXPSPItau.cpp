/*
 * Adapts the base client in two ways: overrides adjust the URL, headers, query and certificate use
 * of ordinary requests, and public methods obtain a client certificate. SolicitarCertificado and
 * RenovarCertificado both build a signing request with GerarCertificadoCSR, reset the HTTP client,
 * set the authorization and send through PedirCertificado. endPoint_ passes the resource to
 * ObterURLAmbiente while a URL is built; chaveDoEvento_ keeps a key received from the event so
 * that SegredosProprios can report it.
 */
#include "payments/pix/providers/KvPIXPSPItau.h"

#include "payments/pix/providers/KvPIXPSPTabela.h"
#include "payments/pix/psp/KvPixHttp.h"

#include <QFile>
#include <QUuid>

namespace kalvo::pix {

TKvPSPItau::TKvPSPItau() : TKvPSPBanco(7) {}

TKvPSPItau::~TKvPSPItau() = default;

QStringList TKvPSPItau::SegredosProprios() const
{
    return {chaveDoEvento_};
}

QString TKvPSPItau::CalcularURLEndPoint(const QString& Method, const QString& EndPoint)
{
    endPoint_ = EndPoint;
    const QString url = TKvPSPBanco::CalcularURLEndPoint(Method, EndPoint);
    // Cleared so that a later call of ObterURLAmbiente from elsewhere is not sent to the automatic
    // PIX host by the previous end point.
    endPoint_.clear();
    return url;
}

QString TKvPSPItau::ObterURLAmbiente(TKvPixCDAmbiente Ambiente)
{
    // Automatic PIX lives elsewhere, whatever URLProducao and URLSandbox say; "/cobr" only in
    // production, also for homologation.
    if (Recurso(endPoint_) == QLatin1String("/cobr"))
        return EnderecoPSP({"Itau/PixAutomatico.Producao", "/pixautomatico/v1"});
    if (EhRecurso(endPoint_, {"/rec", "/locrec", "/solicrec", "/webhookrec"}))
        return EnderecoPSP({Ambiente == ambProducao ? "Itau/PixAutomatico.Producao" : "Itau/PixAutomatico.Homologacao",
                            "/pixautomatico/v1"});
    return TKvPSPBanco::ObterURLAmbiente(Ambiente);
}

void TKvPSPItau::ConfigurarHeaders(const QString& Method, const QString& URL)
{
    TKvPSPBanco::ConfigurarHeaders(Method, URL);
    QString id = xCorrelationID.trimmed();
    // A blank xCorrelationID gives each transmission a UUID of its own; a set one is repeated on
    // all of them.
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithBraces);
    TKvPixHttp& h = Http();
    h.Headers << QStringLiteral("x-itau-correlationID: ") + id << QStringLiteral("x-itau-apikey: ") + ClientID();
    if (Ambiente() == ambTeste && !fpToken.isEmpty())
        h.Headers << QStringLiteral("x-sandbox-token: ") + fpToken;
}

void TKvPSPItau::PrepararParametrosConsulta(const QString& Method, const QString& EndPoint)
{
    TKvPSPBanco::PrepararParametrosConsulta(Method, EndPoint);
    if (!SandboxStatusCode.isEmpty())
        URLQueryParams().SetValue(QStringLiteral("status_code"), SandboxStatusCode);
}

bool TKvPSPItau::ApresentaCertificado(const QString& URL) const
{
    // The issuing request, whose path has /solicitacao, goes without a certificate because it is
    // the one that obtains it; the renewal's /renovacao passes this test in production and can
    // present the current one.
    return Ambiente() == ambProducao && !URL.contains(QLatin1String("/solicitacao"));
}

bool TKvPSPItau::UsaCertificado(const QString& Method, const QString& URL)
{
    // ApresentaCertificado can only withhold: when it allows, the base class still decides.
    return ApresentaCertificado(URL) && TKvPSPBanco::UsaCertificado(Method, URL);
}

bool TKvPSPItau::UsaChavePrivada(const QString& Method, const QString& URL)
{
    return ApresentaCertificado(URL) && TKvPSPBanco::UsaChavePrivada(Method, URL);
}

// The key comes from the first source available: an existing file, then ChavePrivada, then the
// event. A file that exists but fails to load does not fall through to the next source; it ends in
// the ChavePrivada exception. The variable subject fields are checked before the request is built,
// so a blank one stops with the property's name.
QByteArray TKvPSPItau::GerarCertificadoCSR()
{
    const QByteArray senha = SenhaPFX().toUtf8();
    bool carregada = false;
    if (!ArquivoChavePrivada().isEmpty() && QFile::exists(ArquivoChavePrivada()))
        carregada = openSSL_.LoadPrivateKeyFromFile(ArquivoChavePrivada(), senha);
    else if (!ChavePrivada().isEmpty())
        carregada = openSSL_.LoadPrivateKeyFromString(ChavePrivada(), senha);
    else if (QuandoNecessitarCredenciais) {
        QString resposta;
        QuandoNecessitarCredenciais(crePrivKey, resposta);
        if (!resposta.trimmed().isEmpty()) {
            // Recorded before loading, so SegredosProprios reports it even if the key turns out to
            // be unusable.
            chaveDoEvento_ = resposta;
            carregada = openSSL_.LoadPrivateKeyFromString(resposta.toUtf8(), senha);
        }
    }
    auto exigir = [](const QString& valor, const char* nome) {
        if (valor.trimmed().isEmpty())
            throw EKvPSPException(QStringLiteral("Propriedade %1 não atribuida").arg(QLatin1String(nome)));
    };
    // The empty value makes exigir throw for certain, naming the missing key.
    if (!carregada)
        exigir({}, "ChavePrivada");
    VerificarPixCDAtribuido();
    TKvPixCD& cd = *KvPixCD();
    exigir(ClientID(), "ClientID");
    exigir(cd.Recebedor().Nome(), "KvPixCD.Recebedor.Nome");
    exigir(cd.Recebedor().Cidade(), "KvPixCD.Recebedor.Cidade");
    exigir(cd.Recebedor().UF(), "KvPixCD.Recebedor.UF");
    exigir(cd.DadosAutomacao().NomeAplicacao, "KvPixCD.DadosAutomacao.NomeAplicacao");

    TKvSujeitoCSR s;
    s.CN = ClientID();
    s.O = cd.Recebedor().Nome();
    s.OU = cd.DadosAutomacao().NomeAplicacao;
    s.L = cd.Recebedor().Cidade();
    s.ST = cd.Recebedor().UF();
    s.C = QStringLiteral("BR");
    return openSSL_.CreateCertificateSignRequest(s);
}

QByteArray TKvPSPItau::PedirCertificado(const QString& url, const QByteArray& csr)
{
    TKvPixHttp& h = Http();
    h.Document = csr;
    h.MimeType = QStringLiteral("text/plain");
    int codigo = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
    if (codigo != 200)
        LevantarErroHttp(codigo, QStringLiteral("POST"), url);
    return resposta;
}

QByteArray TKvPSPItau::SolicitarCertificado(const QString& TokenTemporario)
{
    VerificarPixCDAtribuido();
    QString url;
    if (Ambiente() == ambProducao)
        url = EnderecoPSP({"Itau/Token.Producao", "/seguranca/v1/certificado/solicitacao"});
    else {
        // Only the test branch authenticates here; in production a blank TokenTemporario falls
        // back on whatever fpToken already holds.
        VerificarAutenticacao();
        url = EnderecoPSP({"Itau/PortalDesenvolvedor", "/sandboxapi/seguranca/v1/certificado/solicitacao"});
    }
    const QByteArray csr = GerarCertificadoCSR();
    LimparHTTP();
    const QString token = TokenTemporario.trimmed().isEmpty() ? fpToken : TokenTemporario;
    Http().Headers.insert(0, QStringLiteral("Authorization:Bearer ") + token);
    return PedirCertificado(url, csr);
}

QByteArray TKvPSPItau::RenovarCertificado()
{
    VerificarPixCDAtribuido();
    const QString url = Ambiente() == ambProducao
                            ? EnderecoPSP({"Itau/Token.Producao", "/seguranca/v2/certificado/renovacao"})
                            : EnderecoPSP({"Itau/PortalDesenvolvedor", "/sandboxapi/seguranca/v2/certificado/renovacao"});
    const QByteArray csr = GerarCertificadoCSR();
    LimparHTTP();
    PrepararHTTP();
    // Unlike the first issue, renewal takes no temporary token and uses the client's usual
    // authentication.
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/renovacao"));
    return PedirCertificado(url, csr);
}

} // namespace kalvo::pix
