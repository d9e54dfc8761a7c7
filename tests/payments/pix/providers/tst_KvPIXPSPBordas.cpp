/*
 * Checks where the bank clients depart from the common PIX calls: addresses, verbs, headers,
 * certificates, tokens and rewritten answers. A typical test links a client to a ProvedorDeTeste,
 * makes one call through an endpoint such as epCob, then reads the request the fake server
 * recorded or the result the endpoint kept. Expected paths begin with the address table's section
 * and key in lower case, so a wrong path shows which row was used. Environment, version and
 * certificates are set before the call that depends on them.
 */
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"
#include "payments/pix/psp/KvPixEndPointsRecorrencia.h"
#include "payments/pix/providers/KvPIXPSPTabela.h"
#include "payments/pix/psp/KvPixHttp.h"

#include <gtest/gtest.h>

#include "Provedores.h"
#include "ProvedorDeTeste.h"
#include "TextoDaFalha.h"

#include <QRegularExpression>

#include <cstdlib>
#include <ctime>

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ProvedorDeTeste;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::TextoDaFalha;

namespace {

const QString Cobranca = QStringLiteral(R"({"calendario":{"expiracao":3600},"valor":{"original":"10.00"}})");
// Has 26 characters, the shortest txid the PIX standard allows for a charge.
const QString TxId = QStringLiteral("KVTXID0123456789ABCDEFGHIJ");
const QDateTime Inicio(QDate(2024, 3, 10), QTime(8, 0));
// The seconds and the 250 milliseconds are there to tell date formats apart: one client sends
// .250Z and another ends at the seconds.
const QDateTime Fim(QDate(2024, 3, 10), QTime(18, 30, 15, 250));

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// A token given by the caller: no token request reaches the fake.
void TokenPronto(TKvPSP& p)
{
    // The expiry lies well after the test clock's January 2026, so the token stays valid through
    // the test and the recorded requests hold only the call under test.
    p.OnAntesAutenticar = [](QString& token, QDateTime& validade) {
        token = QStringLiteral("tk");
        validade = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    };
}

QByteArray Caminho(const PedidoRecebido& p)
{
    return PspFalso::CaminhoSemConsulta(p);
}

// Returns the query as sent, still percent-encoded, which is why the expected dates contain %3A. A
// request without a question mark gives an empty result.
QByteArray Consulta(const PedidoRecebido& p)
{
    const qsizetype q = p.caminho.indexOf('?');
    return q < 0 ? QByteArray() : p.caminho.mid(q + 1);
}

// A charge as a provider answers its creation.
QByteArray Gerada(const char* chaveDoCodigo, const QByteArray& txid = "T1")
{
    return R"({"calendario":{"criacao":"2026-01-10T10:00:00Z","expiracao":3600},"txid":")" + txid
         + R"(","revisao":0,"status":"ATIVA","valor":{"original":"10.00"},"chave":"loja@example.com",)"
           R"("location":"pix.example.com/qr/v2/1",")"
         + chaveDoCodigo + R"(":"00020101021226")"
         + "}";
}

// The machine's zone for one test.
class Fuso {
public:
    // The old value is copied before setenv runs, since that call may invalidate the pointer
    // getenv returned.
    explicit Fuso(const char* tz)
    {
        if (const char* v = std::getenv("TZ"))
            antes_ = v;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~Fuso()
    {
        if (antes_.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", antes_.c_str(), 1);
        ::tzset();
    }

private:
    std::string antes_;
};

} // namespace

// Version 1 creates with PUT whether or not a txid is given; without one the path simply ends in a
// slash. The environment changes both the host and the resource, cobqrcode in homologation and cob
// in production.
TEST(BancoDoBrasil, CriacaoNaVersao1)
{
    struct Caso {
        TKvPixCDAmbiente ambiente;
        const char* txid;
        const char* caminho;
    };
    const Caso casos[] = {
        {ambTeste, "", "/bancodobrasil-api-homologacao/pix/v1/cobqrcode/"},
        {ambTeste, "KVTXID0123456789ABCDEFGHIJ", "/bancodobrasil-api-homologacao/pix/v1/cobqrcode/KVTXID0123456789ABCDEFGHIJ"},
        {ambProducao, "", "/bancodobrasil-apigeral-producao/pix/v1/cob/"},
        {ambProducao, "KVTXID0123456789ABCDEFGHIJ", "/bancodobrasil-apigeral-producao/pix/v1/cob/KVTXID0123456789ABCDEFGHIJ"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        ProvedorDeTeste t;
        t.cd.Ambiente = c.ambiente;
        TKvPSPBancoDoBrasil bb;
        t.Ligar(bb);
        TokenPronto(bb);
        bb.DeveloperApplicationKey = QStringLiteral("chave-dev");
        bb.epCob().CobSolicitada().SetAsJSON(Cobranca);
        // The call is expected to fail because the fake has no route for it; the request is
        // recorded all the same, and that is what the test reads.
        EXPECT_FALSE(*c.txid ? bb.epCob().CriarCobrancaImediata(QString::fromLatin1(c.txid))
                             : bb.epCob().CriarCobrancaImediata());
        ASSERT_EQ(t.psp.Pedidos().size(), 1);
        const PedidoRecebido p = t.psp.Pedidos().last();
        EXPECT_EQ(p.metodo, QByteArray("PUT"));
        EXPECT_EQ(Caminho(p), QByteArray(c.caminho));
        // The whole query is compared, so no other parameter may be added beside the application
        // key.
        EXPECT_EQ(Consulta(p), QByteArray("gw-dev-app-key=chave-dev"));
        EXPECT_EQ(p.Cabecalho("x-bb-portal-devx-cnpj-parceiro"), QByteArray("12345678000195"));
    }
}

TEST(BancoDoBrasil, Versao2EmProducaoPedeCertificadoInteiro)
{
    ProvedorDeTeste t(true);
    // The server also takes clients without a certificate, so the refusal below has to come from
    // the bank client and not from a failed handshake.
    t.psp.Servidor().AceitarSemCertificadoCliente();
    t.cd.Ambiente = ambProducao;
    t.cd.ValidarCopiaECola = false;
    t.psp.Token("/bancodobrasil-oauth-producao/oauth/token", ProvedorDeTeste::Credenciais());
    kalvo::teste::LojaPix loja;
    loja.prefixo = "/bancodobrasil-api-producao/pix/v2";
    t.psp.AbrirLoja(loja);
    TKvPSPBancoDoBrasil bb;
    bb.BBAPIVersao = apiVersao2;
    t.Ligar(bb);
    // A certificate without its private key, so only half of what is required is present.
    bb.SetArquivoCertificado(t.Gravar(QStringLiteral("cert.pem"), Certs().empresa.certPem));
    bb.epCob().CobSolicitada().SetAsJSON(Cobranca);
    EXPECT_EQ(TextoDaFalha([&] { bb.epCob().CriarCobrancaImediata(); }),
              QStringLiteral("Certificado e/ou Chave Privada não informados"));
    // The check comes before any traffic: not even the token request goes out.
    EXPECT_TRUE(t.psp.Pedidos().isEmpty());
    // Raised as it stands, not through the component's log.
    EXPECT_FALSE(t.Log().contains(QStringLiteral("EKvPixHttpException: Certificado")));
    // The same without a token request on the way.
    TokenPronto(bb);
    EXPECT_EQ(TextoDaFalha([&] { bb.epCob().CriarCobrancaImediata(); }),
              QStringLiteral("Certificado e/ou Chave Privada não informados"));
    EXPECT_TRUE(t.psp.Pedidos().isEmpty());

    // With a PFX, the token request and the charge.
    TKvPSPBancoDoBrasil comPFX;
    comPFX.BBAPIVersao = apiVersao2;
    t.Ligar(comPFX);
    // A PFX holds certificate and key together, so this single file meets the requirement.
    comPFX.SetArquivoPFX(t.Gravar(QStringLiteral("cliente.pfx"), Certs().empresa.pfx));
    comPFX.SetSenhaPFX(QString::fromLatin1(CertificadosDeTeste::Senha));
    comPFX.epCob().CobSolicitada().SetAsJSON(Cobranca);
    ASSERT_TRUE(comPFX.epCob().CriarCobrancaImediata()) << comPFX.epCob().Problema().detail.toStdString();
    const auto pedidos = t.psp.Pedidos();
    // The token request comes first and the charge second. Version 2 creates with POST when the
    // caller gives no txid, unlike version 1.
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[1].metodo, QByteArray("POST"));
    EXPECT_EQ(Caminho(pedidos[1]), QByteArray("/bancodobrasil-api-producao/pix/v2/cob"));
    for (const PedidoRecebido& p : pedidos)
        EXPECT_TRUE(p.sujeitoCertificadoCliente.contains(QStringLiteral("LOJA EXEMPLO"))) << p.caminho.constData();
}

TEST(BancoDoBrasil, RespostasReescritas)
{
    ProvedorDeTeste t;
    t.cd.Ambiente = ambProducao;
    t.cd.ValidarCopiaECola = false;
    TKvPSPBancoDoBrasil bb;
    t.Ligar(bb);
    TokenPronto(bb);
    // 200 to a creation, and the code under the provider's old name.
    t.psp.Uma("PUT", "/bancodobrasil-apigeral-producao/pix/v1/cob/", PspFalso::Json(200, Gerada("textoImagemQRcode")));
    bb.epCob().CobSolicitada().SetAsJSON(Cobranca);
    // The standard answers a creation with 201, so the client has to accept this 200 as a created
    // charge and move the code into pixCopiaECola.
    ASSERT_TRUE(bb.epCob().CriarCobrancaImediata()) << bb.epCob().Problema().detail.toStdString();
    EXPECT_EQ(bb.epCob().CobGerada().txId(), QStringLiteral("T1"));
    EXPECT_EQ(bb.epCob().CobGerada().pixCopiaECola, QStringLiteral("00020101021226"));

    // A charge list the provider refuses.
    EXPECT_EQ(TextoDaFalha([&] { bb.epCob().ConsultarCobrancas(Inicio, Fim); }),
              QStringLiteral("Endpoint não implementado pelo PSP"));
    EXPECT_FALSE(t.Log().contains(QStringLiteral("EKvPixException: Endpoint")));
}

// The bank's own error shapes are turned into one TKvPIXProblema. In the first case ocorrencia
// becomes the title, codigo "4769515" the numeric status and mensagem the detail; a codigo such as
// "abc" gives -1. When the body has nothing usable, as with an empty erros list, the HTTP reason,
// the HTTP code and the raw body take their places.
TEST(BancoDoBrasil, FormatosDeErro)
{
    struct Caso {
        const char* nome;
        int http;
        QByteArray corpo;
        const char* title; // nullptr: the HTTP reason text
        int status;        // 0: the HTTP code
        const char* detail; // nullptr: the answer
    };
    const Caso casos[] = {
        {"ocorrência", 400, R"({"erros":[{"codigo":"4769515","versao":"1","mensagem":"Txid inválido","ocorrencia":"CHPI00000001"}]})",
         "CHPI00000001", 4769515, "Txid inválido"},
        {"código que não é número", 400, R"({"erros":[{"codigo":"abc","mensagem":"m","ocorrencia":"O1"}]})", "O1", -1, "m"},
        {"código numérico", 422, R"({"erros":[{"codigo":12,"mensagem":"m","ocorrencia":"O2"}]})", "O2", 12, "m"},
        {"lista de erros vazia", 400, R"({"ocorrencia":"","erros":[]})", nullptr, 0, nullptr},
        {"statusCode", 403, R"({"statusCode":403,"error":"Forbidden","message":"sem acesso"})", "Forbidden", 403, "sem acesso"},
        {"statusCode sem error", 403, R"({"statusCode":403,"message":"sem acesso"})", nullptr, 403, "sem acesso"},
        {"problema padrão", 404, R"({"title":"Não encontrada","status":404,"detail":"cobrança"})", "Não encontrada", 404,
         "cobrança"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ProvedorDeTeste t;
        t.cd.Ambiente = ambProducao;
        TKvPSPBancoDoBrasil bb;
        t.Ligar(bb);
        TokenPronto(bb);
        t.psp.Rota("GET", "/bancodobrasil-apigeral-producao/pix/v1/cob/TX", PspFalso::Json(c.http, c.corpo));
        EXPECT_FALSE(bb.epCob().ConsultarCobrancaImediata(QStringLiteral("TX")));
        const TKvPIXProblema& p = bb.epCob().Problema();
        // Without this, a title and a ResultString that were both empty would pass the next
        // comparison.
        EXPECT_FALSE(p.title.isEmpty());
        EXPECT_EQ(p.title, c.title ? QString::fromUtf8(c.title) : bb.Http().ResultString);
        EXPECT_EQ(p.status, c.status ? c.status : c.http);
        EXPECT_EQ(p.detail, c.detail ? QString::fromUtf8(c.detail) : QString::fromUtf8(c.corpo));
    }
}

TEST(BancoDoBrasil, PixRecebidosEmUTC)
{
    // In this notation the sign runs west of Greenwich, so the zone is three hours behind UTC. The
    // local 08:00 must be sent as 11:00Z, and 18:30:15.250 as 21:30:15.250Z.
    Fuso fuso("<-03>3");
    ProvedorDeTeste t;
    TKvPSPBancoDoBrasil bb;
    t.Ligar(bb);
    TokenPronto(bb);
    bb.DeveloperApplicationKey = QStringLiteral("k1");
    bb.epPix().ConsultarPixRecebidos(Inicio, Fim);
    const QByteArray q = Consulta(t.psp.Pedidos().last());
    EXPECT_TRUE(q.startsWith("inicio=2024-03-10T11%3A00%3A00.000Z&fim=2024-03-10T21%3A30%3A15.250Z")) << q.constData();
    // The application key is added after the endpoint's own parameters.
    EXPECT_TRUE(q.endsWith("&gw-dev-app-key=k1")) << q.constData();
    // The charge list keeps its times as given.
    TextoDaFalha([&] { bb.epCob().ConsultarCobrancas(Inicio, Fim); });
    EXPECT_TRUE(Consulta(t.psp.Pedidos().last()).startsWith("inicio=2024-03-10T08%3A00%3A00.000Z"));
}

// The sandbox wants a POST under a txid even though the caller gives none, so the client makes
// one. The answer wraps the charges in a "cobs" list, and the first element is taken as the
// created charge.
TEST(Santander, SandboxCriaComPostERespondeEmLista)
{
    ProvedorDeTeste t;
    t.cd.ValidarCopiaECola = false;
    TKvPSPSantander s;
    t.Ligar(s);
    TokenPronto(s);
    // Matched by prefix, because the txid at the end of the path is generated during the call and
    // cannot be known here.
    t.psp.RotaComPrefixo("POST", "/santander-sandbox/api/v1/sandbox/cob/",
                         PspFalso::Json(200, "{\"cobs\":[" + Gerada("pixCopiaECola", "PRIMEIRA") + ","
                                                 + Gerada("pixCopiaECola", "SEGUNDA") + "]}"));
    s.epCob().CobSolicitada().SetAsJSON(Cobranca);
    ASSERT_TRUE(s.epCob().CriarCobrancaImediata()) << s.epCob().Problema().detail.toStdString();
    const PedidoRecebido p = t.psp.Pedidos().last();
    EXPECT_EQ(p.metodo, QByteArray("POST"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/santander-sandbox/api/v1/sandbox/cob/[0-9A-F]{32}$"))
                    .match(QString::fromUtf8(Caminho(p)))
                    .hasMatch())
        << p.caminho.constData();
    EXPECT_EQ(s.epCob().CobGerada().txId(), QStringLiteral("PRIMEIRA"));

    // A received PIX asked by its id comes as a list too; an empty list goes on as it came.
    const QByteArray e1 = "E1234567820260110100000000000001", e2 = "E1234567820260110100000000000002";
    t.psp.Rota("GET", "/santander-sandbox/api/v1/sandbox/pix/" + e1,
               PspFalso::Json(200, R"({"pix":[{"endToEndId":")" + e1 + R"(","valor":"10.00","horario":"2026-01-10T10:00:00Z"}]})"));
    ASSERT_TRUE(s.epPix().ConsultarPix(QString::fromLatin1(e1)));
    EXPECT_EQ(s.epPix().Pix().endToEndId(), QString::fromLatin1(e1));
    // Clears the trace left by the previous answer, which was rewritten. The marker searched for
    // below would then show that the empty list had been rewritten too.
    t.log.clear();
    t.psp.Rota("GET", "/santander-sandbox/api/v1/sandbox/pix/" + e2, PspFalso::Json(200, R"({"pix":[]})"));
    TextoDaFalha([&] { s.epPix().ConsultarPix(QString::fromLatin1(e2)); });
    EXPECT_FALSE(t.Log().contains(QStringLiteral("RespostaHttp Original"))) << t.Log().toStdString();
}

// The client compares the client_id in the token answer with its own, after trimming. A mismatch
// raises an error and discards the token already held, so a later call cannot go on with the old
// one.
TEST(Santander, ClienteIdDaRespostaDoToken)
{
    ProvedorDeTeste t;
    t.cd.Ambiente = ambProducao;
    TKvPSPSantander s;
    t.Ligar(s);
    auto rota = ProvedorDeTeste::Credenciais();
    rota.ecoarClientId = true;
    rota.refreshToken = "rf-1";
    t.psp.Token("/santander-trust-producao/oauth/token", rota);
    s.SetConsumerKey(QStringLiteral("id-1"));
    s.Autenticar();
    EXPECT_TRUE(s.Autenticado());
    EXPECT_EQ(s.RefreshToken(), QStringLiteral("rf-1"));
    EXPECT_EQ(Consulta(t.psp.Pedidos().last()), QByteArray("grant_type=client_credentials"));

    // Another client's token: refused, and the earlier one is gone too.
    t.psp.Uma("POST", "/santander-trust-producao/oauth/token",
              PspFalso::Json(200, R"({"access_token":"tk-outro","expires_in":900,"client_id":" outro "})"));
    EXPECT_EQ(TextoDaFalha([&] { s.Autenticar(); }), QStringLiteral("Cliente_Id diferente do Informado"));
    EXPECT_FALSE(s.Autenticado());
    // The expiry is cleared together with the token; this is what makes the next call authenticate
    // again.
    EXPECT_FALSE(s.ValidadeToken().isValid());
    EXPECT_FALSE(t.Log().contains(QStringLiteral("EKvPixHttpException: Cliente_Id")));
    // The next call asks for a token again, and the id trimmed from the answer matches.
    t.psp.Uma("POST", "/santander-trust-producao/oauth/token",
              PspFalso::Json(200, R"({"access_token":"tk-2","expires_in":900,"client_id":" id-1 "})"));
    s.epCob().ConsultarCobrancaImediata(TxId);
    // The bearer value proves that a new token was fetched, not one kept from before the refusal.
    EXPECT_EQ(t.psp.Pedidos().last().Cabecalho("Authorization"), QByteArray("Bearer tk-2"));
}

// In the test environment the PFX is held back and only a separate certificate and key are
// presented. In pre-production and production the PFX is presented, even when a pair is set beside
// it.
TEST(Santander, CertificadoPorAmbiente)
{
    struct Caso {
        TKvPixCDAmbiente ambiente;
        bool par; // a certificate and key beside the PFX
        const char* sujeito;
    };
    const Caso casos[] = {
        {ambTeste, false, ""},
        {ambTeste, true, "OUTRA LOJA"},
        {ambPreProducao, false, "LOJA EXEMPLO"},
        {ambProducao, true, "LOJA EXEMPLO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.ambiente)).arg(c.par).toStdString());
        ProvedorDeTeste t(true);
        // Lets a connection without a certificate through, so the first case can be seen as a
        // recorded request with an empty subject.
        t.psp.Servidor().AceitarSemCertificadoCliente();
        t.cd.Ambiente = c.ambiente;
        TKvPSPSantander s;
        t.Ligar(s);
        TokenPronto(s);
        s.SetPFX(Certs().empresa.pfx);
        s.SetSenhaPFX(QString::fromLatin1(CertificadosDeTeste::Senha));
        if (c.par) {
            // The pair belongs to a different company from the PFX, so the subject the server sees
            // tells which of the two was sent.
            s.SetCertificado(Certs().outraEmpresa.certPem);
            s.SetChavePrivada(Certs().outraEmpresa.chavePem);
        }
        s.epCob().ConsultarCobrancaImediata(TxId);
        ASSERT_EQ(t.psp.Pedidos().size(), 1);
        const QString sujeito = t.psp.Pedidos().last().sujeitoCertificadoCliente;
        if (*c.sujeito)
            EXPECT_TRUE(sujeito.contains(QLatin1String(c.sujeito))) << sujeito.toStdString();
        else
            EXPECT_TRUE(sujeito.isEmpty()) << sujeito.toStdString();
    }
}

TEST(Santander, RevisaoNaV2EDatasSemMilissegundos)
{
    ProvedorDeTeste t;
    t.cd.Ambiente = ambProducao;
    TKvPSPSantander s;
    t.Ligar(s);
    TokenPronto(s);
    s.epCob().CobRevisada().SetAsJSON(QStringLiteral(R"({"solicitacaoPagador":"revista"})"));
    s.epCob().RevisarCobrancaImediata(TxId);
    const PedidoRecebido p = t.psp.Pedidos().last();
    EXPECT_EQ(p.metodo, QByteArray("PATCH"));
    // Charges in production go under api/v2, while the sandbox calls of this client use v1.
    EXPECT_EQ(Caminho(p), "/santander-trust-producao/api/v2/cob/" + TxId.toUtf8());

    s.epPix().ConsultarPixRecebidos(Inicio, Fim);
    // The end time's 250 milliseconds are left out: 18:30:15.250 is sent as 18:30:15Z.
    EXPECT_TRUE(Consulta(t.psp.Pedidos().last()).startsWith("inicio=2024-03-10T08%3A00%3A00Z&fim=2024-03-10T18%3A30%3A15Z"))
        << t.psp.Pedidos().last().caminho.constData();
    // A production creation is a PUT under a txid of the client's.
    s.epCob().CobSolicitada().SetAsJSON(Cobranca);
    s.epCob().CriarCobrancaImediata();
    EXPECT_EQ(t.psp.Pedidos().last().metodo, QByteArray("PUT"));
}

TEST(Sicoob, SandboxComTokenFixo)
{
    ProvedorDeTeste t;
    TKvPSPSicoob s;
    t.Ligar(s);
    // A token made only of blanks counts as missing. The call raises before sending anything, and
    // the client stays unauthenticated.
    s.TokenSandbox = QStringLiteral("   ");
    const QString msg = QStringLiteral("Access Token para o ambiente Sandbox não foi informado!");
    EXPECT_EQ(TextoDaFalha([&] { s.epCob().ConsultarCobrancaImediata(TxId); }), msg);
    EXPECT_TRUE(t.psp.Pedidos().isEmpty());
    EXPECT_FALSE(s.Autenticado());

    s.TokenSandbox = QStringLiteral(" tk-sb ");
    // Sent as the status_code query parameter with the sandbox call.
    s.SandboxStatusCode = QStringLiteral("422");
    t.cd.ValidarCopiaECola = false;
    t.psp.Rota("POST", "/sicoob-sandbox/sicoob/sandbox/pix/api/v2/cob", PspFalso::Json(201, Gerada("brcode")));
    s.epCob().CobSolicitada().SetAsJSON(Cobranca);
    ASSERT_TRUE(s.epCob().CriarCobrancaImediata()) << s.epCob().Problema().detail.toStdString();
    EXPECT_EQ(s.epCob().CobGerada().pixCopiaECola, QStringLiteral("00020101021226"));
    const PedidoRecebido p = t.psp.Pedidos().last();
    EXPECT_EQ(p.Cabecalho("Authorization"), QByteArray("Bearer tk-sb"));
    EXPECT_EQ(Consulta(p), QByteArray("status_code=422"));
    // The fixed token is given a life of 86400 seconds, one day, counted from the component's
    // clock. Using the component's clock is what lets the test compare an exact time.
    EXPECT_EQ(s.ValidadeToken(), t.agora.addSecs(86400));
    // The token is supplied by the caller, so the sandbox never reaches a token route.
    EXPECT_EQ(t.psp.TokensEmitidos(), 0);
    // Clear forgets the sandbox's status code.
    s.Clear();
    EXPECT_TRUE(s.SandboxStatusCode.isEmpty());
}

TEST(GerenciaNet, TokenDeParceiroVazioTambemVai)
{
    ProvedorDeTeste t;
    t.psp.Token("/gerencianet-api-homologacao/oauth/token", ProvedorDeTeste::Credenciais());
    TKvPSPGerenciaNet g;
    t.Ligar(g);
    g.epCob().ConsultarCobrancaImediata(TxId);
    // One token request and one query; the partner header must be on both.
    ASSERT_EQ(t.psp.Pedidos().size(), 2);
    for (const PedidoRecebido& p : t.psp.Pedidos())
        EXPECT_TRUE(p.bruto.contains("\r\nx-partner-token:")) << p.bruto.constData();
    g.PartinerToken = QStringLiteral("parceiro-1");
    g.epCob().ConsultarCobrancaImediata(TxId);
    EXPECT_EQ(t.psp.Pedidos().last().Cabecalho("x-partner-token"), QByteArray("parceiro-1"));
    // The partner token goes out in a header but must not appear in the log.
    EXPECT_FALSE(t.Log().contains(QStringLiteral("parceiro-1")));
}

// Without a fixed id, each request carries a new correlation id, the token request included. The
// two queries share one token, so three requests must show three different ids.
TEST(Itau, IdDeCorrelacaoTokenDeSandboxECertificado)
{
    ProvedorDeTeste t(true);
    t.psp.Servidor().AceitarSemCertificadoCliente();
    t.psp.Token("/itau-portaldesenvolvedor/api/jwt", ProvedorDeTeste::Credenciais());
    t.psp.Token("/itau-token-producao/as/token.oauth2", ProvedorDeTeste::Credenciais());
    TKvPSPItau i;
    t.Ligar(i);
    i.SetCertificado(Certs().empresa.certPem);
    i.SetChavePrivada(Certs().empresa.chavePem);
    i.epCob().ConsultarCobrancaImediata(TxId);
    i.epCob().ConsultarCobrancaImediata(TxId);
    auto pedidos = t.psp.Pedidos();
    ASSERT_EQ(pedidos.size(), 3);
    QSet<QByteArray> ids;
    for (const PedidoRecebido& p : pedidos) {
        const QByteArray id = p.Cabecalho("x-itau-correlationID");
        // An identifier in braces: 36 characters plus the two braces make 38.
        EXPECT_TRUE(id.startsWith('{') && id.endsWith('}') && id.size() == 38) << id.constData();
        ids << id;
        // Certificate and key are set, but the test environment must not present them.
        EXPECT_TRUE(p.sujeitoCertificadoCliente.isEmpty());
    }
    EXPECT_EQ(ids.size(), 3);
    // The token request cannot carry a token that does not exist yet; the queries after it repeat
    // the issued one in the sandbox header.
    EXPECT_TRUE(pedidos[0].Cabecalho("x-sandbox-token").isEmpty());
    EXPECT_EQ(pedidos[1].Cabecalho("x-sandbox-token"), QByteArray("tok-1"));

    // In production: the certificate, no sandbox token, a fixed id when one is given.
    t.cd.Ambiente = ambProducao;
    i.xCorrelationID = QStringLiteral(" fixo ");
    // Going through another id and back discards the held token while ending on the id the fake
    // accepts. Setting "id-1" alone would change nothing.
    i.SetClientID(QStringLiteral("outro"));
    i.SetClientID(QStringLiteral("id-1")); // a changed id asks for a token again
    i.epCob().ConsultarCobrancaImediata(TxId);
    pedidos = t.psp.Pedidos();
    // Three from the test environment plus a new token request and a query; the loop below looks
    // at indexes 3 and 4.
    ASSERT_EQ(pedidos.size(), 5);
    for (int k = 3; k < 5; ++k) {
        EXPECT_EQ(pedidos[k].Cabecalho("x-itau-correlationID"), QByteArray("fixo"));
        EXPECT_TRUE(pedidos[k].Cabecalho("x-sandbox-token").isEmpty());
        EXPECT_TRUE(pedidos[k].sujeitoCertificadoCliente.contains(QStringLiteral("LOJA EXEMPLO")));
    }
}

// Recurrences and their charges use addresses of their own, so the URLSandbox and URLProducao set
// by the caller affect only the ordinary charge. The recurring charge at /cobr goes to the same
// address in both environments, while /rec follows the environment.
TEST(Itau, PixAutomaticoEmEnderecosProprios)
{
    struct Caso {
        TKvPixCDAmbiente ambiente;
        int operacao; // 0 /rec, 1 /cobr, 2 /cob
        const char* caminho;
    };
    const Caso casos[] = {
        {ambTeste, 0, "/itau-pixautomatico-homologacao/pixautomatico/v1/rec/R1"},
        {ambProducao, 0, "/itau-pixautomatico-producao/pixautomatico/v1/rec/R1"},
        {ambTeste, 1, "/itau-pixautomatico-producao/pixautomatico/v1/cobr/T1"},
        {ambProducao, 1, "/itau-pixautomatico-producao/pixautomatico/v1/cobr/T1"},
        {ambTeste, 2, "/outro-sandbox/cob/T1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        ProvedorDeTeste t;
        t.cd.Ambiente = c.ambiente;
        TKvPSPItau i;
        t.Ligar(i);
        TokenPronto(i);
        i.URLSandbox = t.psp.url(QStringLiteral("/outro-sandbox"));
        i.URLProducao = t.psp.url(QStringLiteral("/outro-producao"));
        if (c.operacao == 0)
            i.epRec().ConsultarRecorrencia(QStringLiteral("R1"));
        else if (c.operacao == 1)
            i.epCobR().ConsultarCobranca(QStringLiteral("T1"));
        else
            i.epCob().ConsultarCobrancaImediata(QStringLiteral("T1"));
        EXPECT_EQ(Caminho(t.psp.Pedidos().last()), QByteArray(c.caminho));
    }
}

// A separate certificate and key are presented only when the address is one of the secure ones. A
// PFX is presented whatever the address.
TEST(PagSeguro, CertificadoSoNosEnderecosSecure)
{
    struct Caso {
        bool secure;
        bool pfx; // else a certificate and key
        const char* sujeito;
    };
    const Caso casos[] = {
        {true, false, "LOJA EXEMPLO"},
        {false, false, ""},
        {false, true, "LOJA EXEMPLO"},
        {true, true, "LOJA EXEMPLO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.secure).arg(c.pfx).toStdString());
        ProvedorDeTeste t(true);
        t.psp.Servidor().AceitarSemCertificadoCliente();
        t.cd.Ambiente = ambProducao;
        TKvPSPPagSeguro g;
        t.Ligar(g);
        TokenPronto(g);
        if (!c.secure)
            g.URLProducao = t.psp.url(QStringLiteral("/pagseguro-api"));
        if (c.pfx) {
            g.SetPFX(Certs().empresa.pfx);
            g.SetSenhaPFX(QString::fromLatin1(CertificadosDeTeste::Senha));
        } else {
            g.SetCertificado(Certs().empresa.certPem);
            g.SetChavePrivada(Certs().empresa.chavePem);
        }
        g.epCob().ConsultarCobrancaImediata(TxId);
        const QString sujeito = t.psp.Pedidos().last().sujeitoCertificadoCliente;
        if (*c.sujeito)
            EXPECT_TRUE(sujeito.contains(QLatin1String(c.sujeito))) << sujeito.toStdString();
        else
            EXPECT_TRUE(sujeito.isEmpty()) << sujeito.toStdString();
    }
}

// The caller gives no txid, but this bank is sent a PUT, which needs one in the path. The client
// makes 32 hexadecimal characters, and the same value must be in the path and in the charge that
// comes back.
TEST(PagSeguro, CriacaoComTxIdDoCliente)
{
    ProvedorDeTeste t;
    t.cd.Ambiente = ambProducao;
    t.cd.ValidarCopiaECola = false;
    kalvo::teste::LojaPix loja;
    loja.prefixo = "/pagseguro-secure-producao/instant-payments";
    t.psp.AbrirLoja(loja);
    TKvPSPPagSeguro g;
    t.Ligar(g);
    TokenPronto(g);
    g.epCob().CobSolicitada().SetAsJSON(Cobranca);
    ASSERT_TRUE(g.epCob().CriarCobrancaImediata());
    const PedidoRecebido p = t.psp.Pedidos().last();
    EXPECT_EQ(p.metodo, QByteArray("PUT"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(g.epCob().CobGerada().txId()).hasMatch());
    EXPECT_EQ(Caminho(p), "/pagseguro-secure-producao/instant-payments/cob/" + g.epCob().CobGerada().txId().toUtf8());
    // The next creation gets a txid of its own.
    g.epCob().CobSolicitada().SetAsJSON(Cobranca);
    // Kept before the second creation, which overwrites CobGerada.
    const QString primeiro = g.epCob().CobGerada().txId();
    ASSERT_TRUE(g.epCob().CriarCobrancaImediata());
    EXPECT_NE(g.epCob().CobGerada().txId(), primeiro);
}

// Both the component's ArquivoCA and the client's RootCrt can vouch for the server, and one
// matching root is enough even beside a wrong one. With no root, or only a wrong one, the
// connection fails before a request is received.
TEST(Ailos, CamposDoTokenERaizPropria)
{
    struct Caso {
        const char* nome;
        bool caDoComponente; // the test CA as ArquivoCA, else another certificate there or none
        bool outroNoComponente;
        const char* raiz;    // "ca", "outro", ""
        bool conecta;
    };
    const Caso casos[] = {
        {"só RootCrt", false, false, "ca", true},
        {"nenhuma raiz", false, false, "", false},
        {"RootCrt ao lado de outra raiz", false, true, "ca", true},
        {"ArquivoCA ao lado de outra RootCrt", true, false, "outro", true},
        {"RootCrt que não é a do servidor", false, false, "outro", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ProvedorDeTeste t;
        t.cd.Ambiente = ambProducao;
        const QString ca = t.cd.ArquivoCA;
        // A company certificate serves as the wrong root, since it did not sign the server's
        // certificate.
        const QString outro = t.Gravar(QStringLiteral("outro.pem"), Certs().empresa.certPem);
        // The three outcomes are the right root, a wrong one, or an empty path that leaves RootCrt
        // as the sole root.
        t.cd.ArquivoCA = c.caDoComponente ? ca : c.outroNoComponente ? outro : QString();
        t.psp.Token("/ailos-api-producao/ailos/pix-cobranca/api/v1/client/connect/token", ProvedorDeTeste::Credenciais());
        TKvPSPAilos a;
        t.Ligar(a);
        a.RootCrt = QByteArray(c.raiz) == "ca" ? ca : QByteArray(c.raiz) == "outro" ? outro : QString();
        const QString cert = t.Gravar(QStringLiteral("cert.pem"), Certs().empresa.certPem);
        const QString chave = t.Gravar(QStringLiteral("chave.pem"), Certs().empresa.chavePem);
        a.SetArquivoCertificado(cert);
        a.SetArquivoChavePrivada(chave);
        const QString falha = TextoDaFalha([&] { a.Autenticar(); });
        if (!c.conecta) {
            // Status 0 means that no HTTP answer arrived, as the handshake ended first.
            EXPECT_TRUE(falha.startsWith(QStringLiteral("Erro HTTP: 0, Metodo: POST"))) << falha.toStdString();
            EXPECT_TRUE(t.psp.Pedidos().isEmpty());
            continue;
        }
        ASSERT_EQ(falha, QString()) << t.Log().toStdString();
        const auto campos = pix::teste::Formulario(t.psp.Pedidos().last().corpo);
        // Compared as an ordered list. The last three fields carry the file paths as configured,
        // not the files' contents, so cacert is the RootCrt path even when ArquivoCA was the root
        // that matched.
        const QList<QPair<QString, QString>> esperados{
            {QStringLiteral("client_id"), QStringLiteral("id-1")},
            {QStringLiteral("client_secret"), QStringLiteral("segredo-1")},
            {QStringLiteral("scope"), QStringLiteral("cob.write cob.read pix.write pix.read")},
            {QStringLiteral("cacert"), a.RootCrt},
            {QStringLiteral("key"), chave},
            {QStringLiteral("cert"), cert}};
        EXPECT_EQ(campos, esperados);
    }
    TKvPSPAilos a;
    a.RootCrt = QStringLiteral("/x.pem");
    a.Clear();
    EXPECT_TRUE(a.RootCrt.isEmpty());
}

// Version and environment together choose both addresses. Version 2 in the test environment uses
// one sandbox host for everything; in production it sends charges to the v2 address but
// recurrences to the v1 one, with the same token path for both.
TEST(Bradesco, EnderecosPorVersao)
{
    struct Caso {
        TKvBradescoAPIVersao versao;
        TKvPixCDAmbiente ambiente;
        bool recorrencia;
        const char* token;
        const char* caminho;
    };
    const Caso casos[] = {
        {braVersao1, ambProducao, true, "/bradesco-qrpix-producao/oauth/token", "/bradesco-pixapi-producao/v1/rec/R1"},
        {braVersao1, ambTeste, true, "/bradesco-qrpix-homologacao/oauth/token", "/bradesco-pixapi-homologacao/v1/rec/R1"},
        {braVersao2, ambTeste, true, "/bradesco-openapisandbox/auth/server/oauth/token", "/bradesco-openapisandbox/v2/rec/R1"},
        {braVersao2, ambProducao, true, "/bradesco-qrpix-producao/auth/server/oauth/token", "/bradesco-pixapi-producao/v1/rec/R1"},
        {braVersao2, ambTeste, false, "/bradesco-openapisandbox/auth/server/oauth/token", "/bradesco-openapisandbox/v2/cob/R1"},
        {braVersao2, ambProducao, false, "/bradesco-qrpix-producao/auth/server/oauth/token", "/bradesco-qrpix-producao/v2/cob/R1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        ProvedorDeTeste t;
        t.cd.Ambiente = c.ambiente;
        t.psp.Token(c.token, ProvedorDeTeste::Credenciais());
        TKvPSPBradesco b;
        // Set before the first call, because the version also decides where the token is
        // requested.
        b.APIVersao = c.versao;
        t.Ligar(b);
        if (c.recorrencia)
            b.epRec().ConsultarRecorrencia(QStringLiteral("R1"));
        else
            b.epCob().ConsultarCobrancaImediata(QStringLiteral("R1"));
        const auto pedidos = t.psp.Pedidos();
        // The token request and then the query, which lets the indexes below stand for the two
        // columns of the table.
        ASSERT_EQ(pedidos.size(), 2);
        EXPECT_EQ(Caminho(pedidos[0]), QByteArray(c.token));
        EXPECT_EQ(Caminho(pedidos[1]), QByteArray(c.caminho));
    }
}

TEST(EnderecosPSP, ArquivoAoLadoDoProgramaSubstituiATabela)
{
    {
        QTemporaryDir vazia;
        // An empty folder has no address file, so the lookups fall back on the built-in table.
        DefinirPastaDoPrograma(vazia.path());
        EXPECT_EQ(ValorDaTabelaPSP(QStringLiteral("PagSeguro/Secure.Producao")),
                  QStringLiteral("https://secure.api.pagseguro.com"));
        // This key has no built-in value; it can come only from the file beside the program.
        EXPECT_TRUE(ValorDaTabelaPSP(QStringLiteral("BancoDoBrasil/ChaveAplicacaoPortalTestes")).isEmpty());
        // Every host a row names is in the built-in table.
        for (const int codigo : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14}) {
            // Checked for null before use, since ProvedorPIX gives null for a code without a row,
            // as 5 and 15 do further down.
            const TKvProvedorPIX* p = ProvedorPIX(codigo);
            ASSERT_NE(p, nullptr) << codigo;
            for (const TKvEnderecosPorAmbiente* e : {&p->token, &p->api})
                for (const TKvEnderecoPSP& a : *e)
                    if (a.host) {
                        EXPECT_TRUE(ValorDaTabelaPSP(QString::fromLatin1(a.host)).startsWith(QLatin1String("https://")))
                            << codigo << " " << a.host;
                    }
        }
        EXPECT_EQ(ProvedorPIX(5), nullptr);
        EXPECT_EQ(ProvedorPIX(15), nullptr);
        // The program folder is cleared before the temporary directory goes out of scope and is
        // deleted.
        DefinirPastaDoPrograma({});
    }
    // Its constructor writes an address file and points the program folder at it. The built-in
    // table has already been read in this process, so this also shows that a later change of
    // folder takes effect.
    ProvedorDeTeste t;
    EXPECT_EQ(ValorDaTabelaPSP(QStringLiteral("Cielo/API")), t.psp.url(QStringLiteral("/cielo-api")));
}
