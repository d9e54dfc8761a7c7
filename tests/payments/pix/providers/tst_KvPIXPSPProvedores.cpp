/*
 * Puts the provider clients through the same Pix scenarios from one table, Casos: the token
 * request, the addresses of each environment, the extra headers, the HTTP codes accepted and a
 * charge from creation to refund. A case first sets the environment and the token route on
 * ProvedorDeTeste, then gets its client wired to it from Preparado(). Where a test does not call
 * Autenticar() itself, the first endpoint call fetches the token and then sends the API request,
 * which fixes the order of the recorded requests. The codes 2, 3 and 7 also stand for special
 * rules that the columns do not express.
 */
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"

#include <gtest/gtest.h>

#include "Provedores.h"
#include "ProvedorDeTeste.h"
#include "TextoDaFalha.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ProvedorDeTeste;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::TextoDaFalha;

namespace {

// Compared as one string, so the order of the scopes and the single spaces between them are part
// of the expectation.
const QString Escopo = QStringLiteral("cob.write cob.read pix.write pix.read");
// The refunds further down ask for the same 10.00, that is, for the whole charge.
const QString Cobranca = QStringLiteral(R"({"calendario":{"expiracao":3600},"valor":{"original":"10.00"}})");

struct Caso {
    // Selects the client in NovoProvedor() and links the row to the table of
    // Respostas200QueContamComoSucesso, where each code has to appear too.
    int codigo;
    const char* tokenTeste;    // path at the fake; nullptr: no request
    const char* tokenProducao;
    const char* tipo;          // content type of the token body
    const char* campos;        // its field names, in order
    bool basic;                // credentials in a Basic header (else in the body)
    // Whether a 201 from the token server counts as success. When false, the client treats it as
    // an HTTP error even if the body holds a usable token.
    bool aceita201;
    const char* apiTeste;
    const char* apiProducao;
    // When set, valor is the exact content expected, and an empty valor still means that the
    // header is sent. Null means that the client has no such header.
    const char* cabecalho;     // name of a header of the provider's own on API calls
    const char* valor;
};

// The first path segment tells a provider's hosts apart on the single fake server. Row 0, for
// example, takes its production token under bancodobrasil-oauth-producao but calls the API under
// bancodobrasil-apigeral-producao, so mixing up the two shows as a wrong path.
const Caso Casos[] = {
    {0, "/bancodobrasil-oauth-homologacao/oauth/token", "/bancodobrasil-oauth-producao/oauth/token",
     "application/x-www-form-urlencoded", "grant_type scope", true, false,
     "/bancodobrasil-api-homologacao/pix/v1", "/bancodobrasil-apigeral-producao/pix/v1",
     "x-bb-portal-devx-cnpj-parceiro", "12345678000195"},
    {1, "/gerencianet-api-homologacao/oauth/token", "/gerencianet-api-producao/oauth/token", "application/json",
     "grant_type", true, false, "/gerencianet-api-homologacao/v2", "/gerencianet-api-producao/v2", "x-partner-token", ""},
    {2, "/santander-sandbox/sandbox/oauth/token", "/santander-trust-producao/oauth/token",
     "application/x-www-form-urlencoded", "client_id client_secret", false, false, "/santander-sandbox/api/v1/sandbox",
     "/santander-trust-producao/api/v1", nullptr, nullptr},
    {3, nullptr, "/sicoob-auth-producao/auth/realms/cooperado/protocol/openid-connect/token",
     "application/x-www-form-urlencoded", "grant_type client_id scope", false, false,
     "/sicoob-sandbox/sicoob/sandbox/pix/api/v2", "/sicoob-api-producao/pix/api/v2", "client_id", "id-1"},
    {4, "/bradesco-qrpix-homologacao/oauth/token", "/bradesco-qrpix-producao/oauth/token",
     "application/x-www-form-urlencoded", "grant_type", true, false, "/bradesco-qrpix-homologacao/v2",
     "/bradesco-qrpix-producao/v2", nullptr, nullptr},
    {7, "/itau-portaldesenvolvedor/api/jwt", "/itau-token-producao/as/token.oauth2", "application/x-www-form-urlencoded",
     "grant_type client_id client_secret", false, false, "/itau-portaldesenvolvedor/sandboxapi/pix_recebimentos_ext_v2/v2",
     "/itau-gateway-producao/pix_recebimentos/v2", "x-itau-apikey", "id-1"},
    {8, "/sicredi-api-homologacao/oauth/token", "/sicredi-api-producao/oauth/token", "application/x-www-form-urlencoded",
     "grant_type scope", true, false, "/sicredi-api-homologacao/api/v2", "/sicredi-api-producao/api/v2", nullptr, nullptr},
    {9, "/inter-parceiros-homologacao/oauth/v2/token", "/inter-parceiros-producao/oauth/v2/token",
     "application/x-www-form-urlencoded", "grant_type client_id client_secret scope", false, false,
     "/inter-parceiros-homologacao/pix/v2", "/inter-parceiros-producao/pix/v2", nullptr, nullptr},
    {10, "/c6bank-baas-homologacao/v1/auth", "/c6bank-baas-producao/v1/auth", "application/x-www-form-urlencoded",
     "grant_type", true, false, "/c6bank-baas-homologacao/v2/pix", "/c6bank-baas-producao/v2/pix", nullptr, nullptr},
    {11, "/banrisul-mtls-homologacao/auth/oauth/v2/token", "/banrisul-mtls-producao/auth/oauth/v2/token",
     "application/x-www-form-urlencoded", "grant_type client_id client_secret scope", false, false,
     "/banrisul-mtls-homologacao/pix/api-mtls", "/banrisul-mtls-producao/pix/api-mtls", nullptr, nullptr},
    {12, "/ailos-api-homologacao/qa/ailos/pix-cobranca/api/v1/client/connect/token",
     "/ailos-api-producao/ailos/pix-cobranca/api/v1/client/connect/token", "application/x-www-form-urlencoded",
     "client_id client_secret scope cacert key cert", false, false, "/ailos-api-homologacao/qa/ailos/pix-cobranca/api/v1",
     "/ailos-api-producao/ailos/pix-cobranca/api/v1", nullptr, nullptr},
    {13, "/pagseguro-secure-homologacao/pix/oauth2", "/pagseguro-secure-producao/pix/oauth2", "application/json",
     "grant_type scope", true, false, "/pagseguro-secure-homologacao/instant-payments",
     "/pagseguro-secure-producao/instant-payments", nullptr, nullptr},
    {14, "/cielo-api/sandbox/v2/oauth/access-token", "/cielo-api/v2/oauth/access-token", "application/json",
     "grant_type scope", true, true, "/cielo-api/sandbox/cielo-pix/v1", "/cielo-mtls-producao/cielo-pix/v1", nullptr,
     nullptr},
};

// Headers of the providers' own; a client sends only its own.
const char* const Proprios[] = {"x-bb-portal-devx-cnpj-parceiro", "x-partner-token", "client_id", "x-itau-apikey",
                                "x-itau-correlationID", "x-sandbox-token"};

QByteArray Caminho(const PedidoRecebido& p)
{
    return PspFalso::CaminhoSemConsulta(p);
}

// The token route of the row, the fake's answer naming the client id for Santander.
void RotaDeToken(ProvedorDeTeste& t, const Caso& c, const char* caminho, int expiresIn = 1800)
{
    // Client 3 identifies itself by client_id alone: its row has neither a client_secret field nor
    // a Basic header, so the fake is told to expect no secret.
    auto rota = ProvedorDeTeste::Credenciais("id-1", c.codigo == 3 ? "" : "segredo-1");
    rota.expiresIn = expiresIn;
    rota.ecoarClientId = c.codigo == 2;
    t.psp.Token(caminho, rota);
}

// The client is wired to t, and the callers declare t first so that the client is destroyed before
// it.
std::unique_ptr<TKvPSPBanco> Preparado(ProvedorDeTeste& t, const Caso& c)
{
    auto p = pix::teste::NovoProvedor(c.codigo);
    t.Ligar(*p);
    // The cast gives null for the other clients and leaves them as they are. In the test
    // environment this one sends the fixed token as its bearer and asks no server for one, which
    // is why its tokenTeste is null.
    if (auto* s = dynamic_cast<TKvPSPSicoob*>(p.get()))
        s->TokenSandbox = QStringLiteral("tok-sandbox");
    return p;
}

// The field values the clients send.
QString ValorEsperado(const QString& campo)
{
    if (campo == QLatin1String("grant_type"))
        return QStringLiteral("client_credentials");
    if (campo == QLatin1String("client_id"))
        return QStringLiteral("id-1");
    if (campo == QLatin1String("client_secret"))
        return QStringLiteral("segredo-1");
    if (campo == QLatin1String("scope"))
        return Escopo;
    return {}; // Ailos's file names, none configured here
}

void ConferirPedidoDeToken(const PedidoRecebido& p, const Caso& c, const char* caminho)
{
    EXPECT_EQ(p.metodo, QByteArray("POST"));
    EXPECT_EQ(Caminho(p), QByteArray(caminho));
    // Compares only the start, so a parameter such as a charset may follow the type.
    EXPECT_TRUE(p.Cabecalho("Content-Type").startsWith(c.tipo)) << p.Cabecalho("Content-Type").constData();
    // Checks both directions: a client that puts its credentials in the body must not send an
    // Authorization header as well.
    EXPECT_TRUE(p.Cabecalho("Authorization").isEmpty() == !c.basic);
    if (c.basic) {
        // Skips the six characters of "Basic " and decodes the rest, which has to give the id and
        // the secret joined by a colon.
        EXPECT_EQ(QByteArray::fromBase64(p.Cabecalho("Authorization").mid(6)), QByteArray("id-1:segredo-1"));
    }
    QStringList nomes;
    if (QByteArray(c.tipo).contains("json")) {
        const QJsonObject o = QJsonDocument::fromJson(p.corpo).object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            nomes << it.key();
            EXPECT_EQ(it.value().toString(), ValorEsperado(it.key())) << it.key().toStdString();
        }
        // QJsonObject sorts its keys: compare as sets.
        nomes.sort();
        QStringList esperados = QString::fromLatin1(c.campos).split(QLatin1Char(' '));
        esperados.sort();
        EXPECT_EQ(nomes, esperados);
    } else {
        for (const auto& [nome, valor] : pix::teste::Formulario(p.corpo)) {
            nomes << nome;
            EXPECT_EQ(valor, ValorEsperado(nome)) << nome.toStdString();
        }
        // A form keeps its order, so the names are compared as one joined text; a missing, extra,
        // repeated or moved field fails.
        EXPECT_EQ(nomes.join(QLatin1Char(' ')), QString::fromLatin1(c.campos));
    }
}

} // namespace

TEST(ProvedoresPIX, PedidoDeTokenEnderecosECabecalhos)
{
    for (const Caso& c : Casos) {
        for (const TKvPixCDAmbiente amb : {ambTeste, ambProducao}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.codigo).arg(amb == ambProducao ? "producao" : "teste").toStdString());
            ProvedorDeTeste t;
            t.cd.Ambiente = amb;
            const char* token = amb == ambProducao ? c.tokenProducao : c.tokenTeste;
            // Without a token path no route is registered.
            if (token)
                RotaDeToken(t, c, token);
            auto p = Preparado(t, c);
            EXPECT_FALSE(p->epCob().ConsultarCobrancaImediata(QStringLiteral("TX1"))); // the fake has no charges
            const auto pedidos = t.psp.Pedidos();
            // The token request comes first and the API call second. A client with a fixed token
            // sends the API call alone, so the indexes below depend on this count.
            ASSERT_EQ(pedidos.size(), token ? 2 : 1);
            if (token) {
                ConferirPedidoDeToken(pedidos[0], c, token);
                // The validity runs from the test clock and not from the real one: the 1800
                // seconds are the expires_in that RotaDeToken() gives by default.
                EXPECT_EQ(p->ValidadeToken(), t.agora.addSecs(1800));
            } else {
                // No server names a lifetime for the fixed token, and the client counts it as
                // valid for one day, 86400 seconds.
                EXPECT_EQ(p->ValidadeToken(), t.agora.addSecs(86400));
            }
            const PedidoRecebido& api = pedidos.last();
            EXPECT_EQ(api.metodo, QByteArray("GET"));
            EXPECT_EQ(Caminho(api), QByteArray(amb == ambProducao ? c.apiProducao : c.apiTeste) + "/cob/TX1");
            EXPECT_EQ(api.Cabecalho("Authorization"), token ? QByteArray("Bearer tok-1") : QByteArray("Bearer tok-sandbox"));
            for (const char* h : Proprios) {
                const bool dele = c.cabecalho && QByteArray(h) == c.cabecalho;
                // Client 7 sends both of its x-itau headers in either environment, though the
                // table can hold only one of them. For the correlation id just the presence is
                // checked.
                const bool itau = c.codigo == 7 && QByteArray(h).startsWith("x-itau");
                // The sandbox header belongs to the test environment alone, so in production its
                // absence is checked.
                const bool sandboxItau = c.codigo == 7 && amb == ambTeste && QByteArray(h) == "x-sandbox-token";
                if (dele) {
                    EXPECT_EQ(api.Cabecalho(h), QByteArray(c.valor)) << h;
                }
                // Searches the raw request because an empty value cannot be told from a missing
                // header by content, and row 1 expects just such an empty header. The line break
                // before the name and the colon after it keep a longer name from matching, and the
                // lower case is there because header names ignore case.
                EXPECT_EQ(api.bruto.toLower().contains("\r\n" + QByteArray(h).toLower() + ':'), dele || itau || sandboxItau)
                    << h;
            }
        }
    }
}

TEST(ProvedoresPIX, CodigosAceitosDoServidorDeToken)
{
    for (const Caso& c : Casos) {
        SCOPED_TRACE(c.codigo);
        ProvedorDeTeste t;
        t.cd.Ambiente = ambProducao;
        // The body is a good token answer, so the status 201 is the only thing that can make the
        // client refuse it.
        QByteArray corpo = R"({"access_token":"tok-201","expires_in":60)";
        corpo += c.codigo == 2 ? R"(,"client_id":"id-1"})" : "}";
        t.psp.Uma("POST", c.tokenProducao, PspFalso::Json(201, corpo));
        auto p = Preparado(t, c);
        // The error text names the full address, and client 2 sends grant_type in the query
        // instead of the body, so its expected address is longer.
        const QString url = t.psp.url(QString::fromLatin1(c.tokenProducao))
                          + (c.codigo == 2 ? QStringLiteral("?grant_type=client_credentials") : QString());
        // TextoDaFalha gives an empty text when nothing is thrown, which is what the accepting
        // client has to show below.
        const QString falha = TextoDaFalha([&] { p->Autenticar(); });
        if (c.aceita201) {
            EXPECT_EQ(falha, QString());
            EXPECT_TRUE(p->Autenticado());
        } else {
            EXPECT_EQ(falha, QStringLiteral("Erro HTTP: 201, Metodo: POST, URL: ") + url);
            EXPECT_FALSE(p->Autenticado());
        }
    }
}

TEST(ProvedoresPIX, TokenEmBrancoOuErroDoServidor)
{
    struct Resposta {
        const char* nome;
        int status;
        QByteArray corpo;
        const char* falha; // "" : the HTTP error with the token address
    };
    // The 200 answers that are JSON carry the client_id, so that client 2, whose token answers
    // name it, fails over the token and not over a missing id.
    const Resposta respostas[] = {
        {"access_token em branco", 200, R"({"access_token":"   ","expires_in":60,"client_id":"id-1"})", "Erro de Autenticação"},
        {"sem access_token", 200, R"({"expires_in":60,"client_id":"id-1"})", "Erro de Autenticação"},
        {"resposta que não é JSON", 200, "<html/>", "Erro de Autenticação"},
        {"erro do servidor", 500, R"({"erro":"x"})", ""},
    };
    for (const Caso& c : Casos) {
        for (const Resposta& r : respostas) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.codigo).arg(QString::fromUtf8(r.nome)).toStdString());
            ProvedorDeTeste t;
            t.cd.Ambiente = ambProducao; // Sicoob asks only there
            t.psp.Uma("POST", c.tokenProducao, PspFalso::Json(r.status, r.corpo));
            auto p = Preparado(t, c);
            const QString url = t.psp.url(QString::fromLatin1(c.tokenProducao))
                              + (c.codigo == 2 ? QStringLiteral("?grant_type=client_credentials") : QString());
            // Tests the first character: an empty falha selects the HTTP error text with the
            // address, and any other text is expected as written.
            const QString esperado = *r.falha ? QString::fromUtf8(r.falha)
                                              : QStringLiteral("Erro HTTP: 500, Metodo: POST, URL: ") + url;
            EXPECT_EQ(TextoDaFalha([&] { p->Autenticar(); }), esperado);
            EXPECT_FALSE(p->Autenticado());
            // The failure has to reach the log as well as the caller, under the same exception
            // class for a blank token and for an HTTP error.
            EXPECT_TRUE(t.Log().contains(QStringLiteral("EKvPixHttpException: ") + esperado)) << t.Log().toStdString();
        }
    }
}

TEST(ProvedoresPIX, CobrancaCriadaConsultadaEDevolvida)
{
    for (const Caso& c : Casos) {
        SCOPED_TRACE(c.codigo);
        ProvedorDeTeste t;
        t.cd.Ambiente = ambProducao;
        t.cd.ValidarCopiaECola = false;
        RotaDeToken(t, c, c.tokenProducao);
        kalvo::teste::LojaPix loja;
        // The shop answers below the API path of this row, so a client that builds another address
        // finds no charge there.
        loja.prefixo = c.apiProducao;
        t.psp.AbrirLoja(loja);
        auto p = Preparado(t, c);

        TKvPixEndPointCob& cob = p->epCob();
        cob.CobSolicitada().SetAsJSON(Cobranca);
        ASSERT_TRUE(cob.CriarCobrancaImediata()) << cob.Problema().detail.toStdString();
        const QString txid = cob.CobGerada().txId();
        // The charge is created without a txid from the caller, so the one to use from here on is
        // read from the answer and compared with what the fake recorded.
        EXPECT_EQ(txid, t.psp.UltimoTxId());
        EXPECT_FALSE(cob.CobGerada().pixCopiaECola.isEmpty());

        // The payment has to come before the query and the refund: it completes the charge, and
        // the refund needs the end-to-end id of a payment.
        t.psp.PagarCobranca(txid);
        ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid)) << cob.Problema().detail.toStdString();
        EXPECT_EQ(cob.CobCompleta().status, stcCONCLUIDA);
        const QString e2e = t.psp.E2eDaCobranca(txid);

        TKvPixEndPointPix& pix = p->epPix();
        pix.DevolucaoSolicitada().SetAsJSON(QStringLiteral(R"({"valor":"10.00"})"));
        ASSERT_TRUE(pix.SolicitarDevolucaoPix(e2e, QStringLiteral("D1"))) << pix.Problema().detail.toStdString();
        EXPECT_EQ(pix.Devolucao().id(), QStringLiteral("D1"));
        // Creation, query and refund are three API calls, yet they share one token; a client that
        // asked again for each call would show 3 here.
        EXPECT_EQ(t.psp.TokensEmitidos(), 1);
        // Level 4 logs every request and answer: the credentials and the token stay out.
        for (const QString& segredo : {QStringLiteral("segredo-1"), QStringLiteral("tok-1"),
                                       QString::fromLatin1(QByteArray("id-1:segredo-1").toBase64())})
            EXPECT_FALSE(t.Log().contains(segredo)) << segredo.toStdString();
    }
}

// Where a provider answers 200 for what the standard answers 201: only its own rewrites make the
// endpoint accept it.
TEST(ProvedoresPIX, Respostas200QueContamComoSucesso)
{
    struct Aceita {
        int codigo;
        bool criarSemTxId; // POST on /cob, as each client sends it
        bool criarComTxId; // PUT on /cob/<txid>
        bool devolver;     // PUT on /pix/<e2e>/devolucao/<id>
    };
    // The three flags are independent of each other: client 10 accepts a 200 for both creations
    // but not for the refund, while clients 3 and 8 accept it for the refund alone.
    const Aceita aceitas[] = {
        {0, true, true, true},     {1, false, false, false}, {2, false, false, false}, {3, false, false, true},
        {4, true, false, true},    {7, false, false, false}, {8, false, false, true},  {9, false, false, false},
        {10, true, true, false},   {11, false, false, false}, {12, true, false, true}, {13, false, false, false},
        {14, false, false, false},
    };
    const QByteArray e2e = "E1234567820260110100000000000001";
    const QByteArray devolucao = R"({"id":"D1","rtrId":"D1234567820260110100000000000001","valor":"10.00",)"
                                 R"("horario":{"solicitacao":"2026-01-10T10:00:00Z"},"status":"EM_PROCESSAMENTO"})";
    const QByteArray gerada = R"({"calendario":{"criacao":"2026-01-10T10:00:00Z","expiracao":3600},"txid":"T1",)"
                              R"("revisao":0,"status":"ATIVA","valor":{"original":"10.00"},"chave":"loja@example.com",)"
                              R"("location":"pix.example.com/qr/v2/1","pixCopiaECola":"000201"})";
    for (const Caso& c : Casos) {
        const Aceita* a = nullptr;
        for (const Aceita& x : aceitas)
            if (x.codigo == c.codigo)
                a = &x;
        // Stops the test when a client is added to Casos without a row in aceitas; without this
        // the null pointer would be read below.
        ASSERT_NE(a, nullptr) << c.codigo;
        SCOPED_TRACE(c.codigo);
        ProvedorDeTeste t;
        t.cd.Ambiente = ambProducao;
        // The pixCopiaECola in gerada is only the first few characters of a code, so the check of
        // the code is switched off and the HTTP status alone decides the result.
        t.cd.ValidarCopiaECola = false;
        RotaDeToken(t, c, c.tokenProducao);
        const QByteArray api = c.apiProducao;
        // Registered by prefix and for both methods, so the same answer serves /cob and
        // /cob/<txid> whichever method the client uses.
        for (const char* metodo : {"POST", "PUT"})
            t.psp.RotaComPrefixo(metodo, api + "/cob", PspFalso::Json(200, gerada));
        t.psp.RotaComPrefixo("PUT", api + "/pix/", PspFalso::Json(200, devolucao));
        auto p = Preparado(t, c);
        TKvPixEndPointCob& cob = p->epCob();
        cob.CobSolicitada().SetAsJSON(Cobranca);
        // A 200 that the client does not accept makes the call return false and does not throw, so
        // all three operations can be tried in turn on one client.
        EXPECT_EQ(cob.CriarCobrancaImediata(), a->criarSemTxId) << "sem txid";
        cob.CobSolicitada().SetAsJSON(Cobranca);
        EXPECT_EQ(cob.CriarCobrancaImediata(QStringLiteral("KVTXID0123456789ABCDEFGHIJ")), a->criarComTxId) << "com txid";
        p->epPix().DevolucaoSolicitada().SetAsJSON(QStringLiteral(R"({"valor":"10.00"})"));
        EXPECT_EQ(p->epPix().SolicitarDevolucaoPix(QString::fromLatin1(e2e), QStringLiteral("D1")), a->devolver)
            << "devolução";
    }
}

TEST(ProvedoresPIX, SantanderEmPreProducao)
{
    ProvedorDeTeste t;
    // Casos has columns for test and production only, so this third environment, with its own
    // token and API addresses, is checked apart.
    t.cd.Ambiente = ambPreProducao;
    auto rota = ProvedorDeTeste::Credenciais();
    rota.ecoarClientId = true;
    t.psp.Token("/santander-trust-preproducao/oauth/token", rota);
    TKvPSPSantander s;
    t.Ligar(s);
    s.epCob().ConsultarCobrancaImediata(QStringLiteral("TX1"));
    const auto pedidos = t.psp.Pedidos();
    ASSERT_EQ(pedidos.size(), 2);
    // Compares the whole path with its query, because this client passes grant_type there; the
    // form fields of its row in Casos do not include it.
    EXPECT_EQ(pedidos[0].caminho, QByteArray("/santander-trust-preproducao/oauth/token?grant_type=client_credentials"));
    EXPECT_EQ(Caminho(pedidos[1]), QByteArray("/santander-trust-preproducao/api/v1/cob/TX1"));
}
