/*
 * Exercises the Shipay Pix provider against a fake HTTP server that answers with canned JSON and
 * records each request. A test builds the fixture, registers replies by method and path, and then
 * calls either the generic endpoints (epCob, epPix) or the provider's own order operations.
 * Afterwards it checks both sides: the path, headers and body that were sent, and the objects or
 * exceptions that the reply produced. Replies have to be registered before the call that needs
 * them, and the token, wallet list and order objects live in the provider, so the sequence of
 * calls inside one test matters.
 */
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/providers/KvPIXPSPShipay.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"

#include <gtest/gtest.h>

#include "ProvedorDeTeste.h"
#include "TextoDaFalha.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <functional>

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::ProvedorDeTeste;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::TextoDaFalha;

namespace {

// Path prefix of the test environment; EnderecosPorAmbiente covers the production prefix. The
// other tests build their routes on this one, so they depend on the fixture starting in the test
// environment.
const QByteArray Base = "/shipay-api-homologacao";
const QByteArray Pedido = Base + "/order";
// Id and TxId are the same identifier with and without hyphens. The order paths need the
// 36-character form, while a Pix txid accepts only letters and digits, so the provider has to
// convert in both directions. Changing one constant means changing the other.
const QString Id = QStringLiteral("8a1b2c3d-1111-2222-3333-444455556666");
const QString TxId = QStringLiteral("8a1b2c3d111122223333444455556666");

// Takes the amount as text with a decimal comma, so "10,50" is the value that the JSON bodies show
// as 10.5.
Currency Reais(const char* texto)
{
    return Currency::FromString(QString::fromLatin1(texto));
}

// Returns the percent-decoded query string of a recorded request, without the question mark, or an
// empty array when the path has none. The parameter order is kept, so comparisons against it also
// fix that order.
QByteArray Consultar(const PedidoRecebido& p)
{
    const qsizetype q = p.caminho.indexOf('?');
    return q < 0 ? QByteArray() : QByteArray::fromPercentEncoding(p.caminho.mid(q + 1));
}

// A body that is not a JSON object gives an empty object, so a later value() lookup yields an
// empty string and the expectation fails instead of crashing.
QJsonObject Objeto(const QByteArray& corpo)
{
    return QJsonDocument::fromJson(corpo).object();
}

struct Shipay {
    // Declared before sp because sp receives the address of t.cd: members are destroyed in reverse
    // order, so the provider goes away before the component it points to.
    ProvedorDeTeste t;
    TKvPSPShipay sp;
    // With tokenPronto the event hands over a ready token, so no authentication request is
    // recorded and request counts cover just the operation under test. Pass false to exercise the
    // real token exchange.
    explicit Shipay(bool tokenPronto = true)
    {
        // Receiver name and city are mandatory fields of a Pix QR code, and Dinamico() needs them
        // to generate one.
        t.cd.Recebedor().SetNome(QStringLiteral("Mercearia Sao Joao"));
        t.cd.Recebedor().SetCidade(QStringLiteral("Sao Paulo"));
        sp.SetKvPixCD(&t.cd);
        sp.SetClientID(QStringLiteral("cli-1"));
        sp.SetSecretKey(QStringLiteral("seg-1"));
        sp.AccessKey = QStringLiteral("ace-1");
        if (tokenPronto)
            sp.OnAntesAutenticar = [](QString& token, QDateTime& validade) {
                token = QStringLiteral("tk");
                // The expiry lies years after the January 2026 dates used in these tests, so the
                // token is not renewed halfway through.
                validade = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
            };
    }
    // Produces a real dynamic QR code text, since the provider decodes qr_code_text from the
    // reply. The address given here is the one CobrancaCriada expects back as the location.
    QString Dinamico() { return t.cd.GerarQRCodeDinamico(QStringLiteral("pix.example.com/qr/v2/9f1c")); }
    // Body of a successful order creation. The extra text is pasted in before the closing brace,
    // so it must be empty or start with a comma. Passing all three values in one arg() call
    // replaces the markers in a single pass, so a percent sign inside the QR text is not taken for
    // a marker.
    QByteArray Criado(const char* extra = R"(,"expiration_date":"2026-01-10T10:30:00")")
    {
        return QStringLiteral(R"({"order_id":"%1","status":"pending","qr_code_text":"%2","wallet":"pix",)"
                              R"("pix_psp":"Banco X","pix_dict_key":"loja@example.com"%3})")
            .arg(Id, Dinamico(), QLatin1String(extra))
            .toUtf8();
    }
    // Body of an order query, with amounts of 10.5 and payment id E123, which several tests expect
    // back. It carries no expiration date, so a charge read from it gets the default duration. The
    // extra text follows the same comma rule as in Criado.
    static QByteArray Info(const char* status, const char* extra = "")
    {
        return QStringLiteral(R"({"order_id":"%1","status":"%2","total_order":10.5,"paid_amount":10.5,)"
                              R"("wallet":"pix","wallet_payment_id":"E123","created_at":"2026-01-10T10:00:00",)"
                              R"("payment_date":"2026-01-10T10:05:00","message":"ok"%3})")
            .arg(Id, QLatin1String(status), QLatin1String(extra))
            .toUtf8();
    }
    // In the default list pix comes second, so a test that gets pix shows a preference and not
    // simply the first entry.
    void Carteiras(const QByteArray& lista = R"([{"wallet":"picpay"},{"wallet":"pix"}])")
    {
        t.psp.Rota("GET", Base + "/v1/wallets", PspFalso::Json(200, lista));
    }
    // A charge request with a reference; extra additional information by name.
    void Cobranca(const QString& ref = QStringLiteral("Venda 123"), QList<QPair<QString, QString>> infos = {})
    {
        TKvPIXCobSolicitada& c = sp.epCob().CobSolicitada();
        // The 1800 seconds differ from the provider's default of 3600, which lets CobrancaCriada
        // tell the requested duration from the default.
        c.calendario().Setexpiracao(1800);
        c.valor().original = Reais("10,50");
        c.devedor().Setnome(QStringLiteral("Ana Souza"));
        c.devedor().Setcpf(QStringLiteral("12345678909"));
        // An empty reference adds no order_ref entry at all, which is how SemReferenciaNadaSai
        // creates a charge without one.
        if (!ref.isEmpty())
            infos.prepend({QStringLiteral("order_ref"), ref});
        for (const auto& [nome, valor] : infos) {
            TKvPIXInfoAdicional* i = c.infoAdicionais().New();
            i->Setnome(nome);
            i->Setvalor(valor);
        }
    }
    QList<PedidoRecebido> Pedidos() const { return t.psp.Pedidos(); }
    // Valid only after at least one request was recorded, because last() must not be called on an
    // empty list.
    PedidoRecebido Ultimo() const { return t.psp.Pedidos().last(); }
    // Requests other than the wallet list.
    QList<PedidoRecebido> PedidosDeOrdem() const
    {
        QList<PedidoRecebido> r;
        for (const auto& p : t.psp.Pedidos())
            if (!p.caminho.contains("/v1/wallets"))
                r << p;
        return r;
    }
};

TEST(Shipay, Autenticacao)
{
    Shipay s(false);
    s.t.psp.Rota("POST", Base + "/kalvoauth",
                 PspFalso::Json(200, R"({"access_token":"tok-1","refresh_token":"ref-1"})"));
    s.t.psp.Rota("POST", Base + "/v2/refresh-token",
                 PspFalso::Json(200, R"({"access_token":"tok-2","refresh_token":"ref-2"})"));
    s.t.psp.Rota("GET", Pedido + "/" + Id.toUtf8(), PspFalso::Json(200, Shipay::Info("pending")));
    // The query is made with the txid without hyphens, while the route above is registered under
    // the hyphenated id, so the provider has to put the hyphens back.
    ASSERT_TRUE(s.sp.epCob().ConsultarCobrancaImediata(TxId)) << s.t.Log().toStdString();
    auto pedidos = s.Pedidos();
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(PspFalso::CaminhoSemConsulta(pedidos[0]), Base + "/kalvoauth");
    // The comparison is on the exact text, so the order of the three keys is part of the
    // expectation.
    EXPECT_EQ(pedidos[0].corpo, R"({"access_key":"ace-1","secret_key":"seg-1","client_id":"cli-1"})");
    EXPECT_EQ(pedidos[1].Cabecalho("Authorization"), "Bearer tok-1");
    // The reply gives no lifetime, so the provider counts four hours, 14400 seconds, from the test
    // clock.
    EXPECT_EQ(s.sp.ValidadeToken(), s.t.agora.addSecs(4 * 3600));

    // Four hours later the refresh token renews it.
    s.t.agora = s.t.agora.addSecs(4 * 3600 + 1);
    // The clock now stands 14401 seconds after the first token, one second past its validity, so
    // this query triggers the renewal first and adds two requests, not one.
    ASSERT_TRUE(s.sp.epCob().ConsultarCobrancaImediata(TxId));
    pedidos = s.Pedidos();
    ASSERT_EQ(pedidos.size(), 4);
    EXPECT_EQ(PspFalso::CaminhoSemConsulta(pedidos[2]), Base + "/v2/refresh-token");
    // The renewal sends the refresh token itself as the bearer value and has no body; the expired
    // access token is not used.
    EXPECT_EQ(pedidos[2].Cabecalho("Authorization"), "Bearer ref-1");
    EXPECT_TRUE(pedidos[2].corpo.isEmpty());
    EXPECT_EQ(pedidos[3].Cabecalho("Authorization"), "Bearer tok-2");
    // The secret key and the access key travel in the authentication body, so this guards against
    // the log writing that body out as it is.
    EXPECT_FALSE(s.t.Log().contains(QLatin1String("seg-1")));
    EXPECT_FALSE(s.t.Log().contains(QLatin1String("ace-1")));
}

// When the first reply brings no refresh token, an expired token leads to the full authentication
// again. The four requests are authentication, query, authentication, query, and the event after
// authentication fires once for each token.
TEST(Shipay, SemRefreshTokenAutenticaDeNovo)
{
    Shipay s(false);
    s.t.psp.Rota("POST", Base + "/kalvoauth", PspFalso::Json(200, R"({"access_token":"tok-1"})"));
    s.t.psp.Rota("GET", Pedido + "/" + Id.toUtf8(), PspFalso::Json(200, Shipay::Info("pending")));
    int depois = 0;
    s.sp.OnDepoisAutenticar = [&](const QString&, const QDateTime&) { ++depois; };
    ASSERT_TRUE(s.sp.epCob().ConsultarCobrancaImediata(TxId));
    s.t.agora = s.t.agora.addSecs(5 * 3600);
    ASSERT_TRUE(s.sp.epCob().ConsultarCobrancaImediata(TxId));
    const auto pedidos = s.Pedidos();
    ASSERT_EQ(pedidos.size(), 4);
    EXPECT_EQ(PspFalso::CaminhoSemConsulta(pedidos[2]), Base + "/kalvoauth");
    EXPECT_EQ(depois, 2);
}

TEST(Shipay, TokenRecusado)
{
    struct Caso {
        int status;
        QByteArray corpo;
        const char* mensagem;
    };
    // A token made of blanks and a body that is not JSON both count as failed authentication
    // despite status 200. A refused status gives the HTTP message instead.
    const Caso casos[] = {
        {200, R"({"access_token":"  "})", "Erro de Autenticação"},
        {200, "nada", "Erro de Autenticação"},
        {401, R"({"message":"no"})", "Erro HTTP: 401, Metodo: POST, URL: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Shipay s(false);
        s.t.psp.Rota("POST", Base + "/kalvoauth", PspFalso::Json(c.status, c.corpo));
        try {
            s.sp.epCob().ConsultarCobrancaImediata(TxId);
            ADD_FAILURE() << "sem exceção";
        } catch (const EKvPixHttpException& e) {
            // Only the start is compared, because the HTTP message goes on with the URL of the
            // fake server.
            EXPECT_TRUE(e.mensagem().startsWith(QString::fromUtf8(c.mensagem))) << e.mensagem().toStdString();
        }
        // The single request is the authentication: after a failure the order query must not go
        // out.
        EXPECT_EQ(s.Pedidos().size(), 1);
    }
}

// A charge without a reference is refused before any traffic. The wallet route is registered on
// purpose, so the empty request list also shows that the reference is checked before the wallets
// are fetched.
TEST(Shipay, SemReferenciaNadaSai)
{
    Shipay s;
    s.Carteiras();
    s.Cobranca(QString());
    try {
        s.sp.epCob().CriarCobrancaImediata();
        ADD_FAILURE() << "sem exceção";
    } catch (const EKvPixException& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("\"order_ref\" ou \"txid\" não informado"));
    }
    EXPECT_TRUE(s.Pedidos().isEmpty());
    // The event may set it.
    s.t.psp.Rota("POST", Pedido, PspFalso::Json(201, s.Criado()));
    // The event runs before the reference check, so it can supply the missing value. The suffix is
    // added after it, which turns "Pedido 9" into "Pedido 9-kv".
    s.sp.QuandoEnviarOrder = [](TShipayOrder& o) { o.order_ref = QStringLiteral("Pedido 9"); };
    s.Cobranca(QString());
    ASSERT_TRUE(s.sp.epCob().CriarCobrancaImediata());
    EXPECT_EQ(Objeto(s.Ultimo().corpo).value("order_ref").toString(), QStringLiteral("Pedido 9-kv"));
}

TEST(Shipay, ReferenciaComKv)
{
    struct Caso {
        const char* ref;
        const char* enviada;
    };
    // The suffix is left out when "-kv" already occurs anywhere in the reference, in upper or
    // lower case: "x-Kv 5" stays as it is. The hyphen counts, so a plain "kv" becomes "kv-kv".
    const Caso casos[] = {
        {"Venda 123", "Venda 123-kv"},
        {"Venda 123-KV", "Venda 123-KV"},
        {"x-Kv 5", "x-Kv 5"},
        {"kv", "kv-kv"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ref);
        Shipay s;
        s.Carteiras();
        s.t.psp.Rota("POST", Pedido, PspFalso::Json(201, s.Criado()));
        s.Cobranca(QString::fromUtf8(c.ref));
        ASSERT_TRUE(s.sp.epCob().CriarCobrancaImediata());
        EXPECT_EQ(Objeto(s.Ultimo().corpo).value("order_ref").toString(), QString::fromUtf8(c.enviada));
    }
}

TEST(Shipay, EscolhaDaCarteira)
{
    struct Caso {
        QByteArray carteiras;
        const char* informada; // nullptr: none
        const char* enviada;
    };
    // Without a wallet in the charge, pix wins wherever it stands in the list; if it is absent,
    // the first entry is taken. A wallet given in the charge is trimmed and put in lower case, and
    // the list is not fetched at all.
    const Caso casos[] = {
        {R"([{"wallet":"picpay"},{"wallet":"pix"}])", nullptr, "pix"},
        {R"([{"wallet":"mercadopago"}])", nullptr, "mercadopago"},
        {R"([{"wallet":"picpay"},{"wallet":"ame"}])", nullptr, "picpay"},
        {R"([{"wallet":"picpay"}])", " PicPay ", "picpay"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.carteiras.constData());
        Shipay s;
        s.Carteiras(c.carteiras);
        s.t.psp.Rota("POST", Pedido, PspFalso::Json(201, s.Criado()));
        QList<QPair<QString, QString>> infos;
        if (c.informada)
            infos << qMakePair(QStringLiteral("wallet"), QString::fromUtf8(c.informada));
        s.Cobranca(QStringLiteral("V1"), infos);
        ASSERT_TRUE(s.sp.epCob().CriarCobrancaImediata());
        // The second charge on the same provider shows that the wallet list is kept: two charges
        // still cause a single fetch.
        s.Cobranca(QStringLiteral("V2"), infos);
        ASSERT_TRUE(s.sp.epCob().CriarCobrancaImediata());
        int listas = 0;
        for (const auto& p : s.Pedidos())
            listas += p.caminho.contains("/v1/wallets");
        EXPECT_EQ(listas, c.informada ? 0 : 1); // fetched only while the list is empty
        EXPECT_EQ(Objeto(s.Ultimo().corpo).value("wallet").toString(), QString::fromUtf8(c.enviada));
    }
}

TEST(Shipay, ItensDaCobrancaOuOPadrao)
{
    Shipay s;
    s.Carteiras();
    s.t.psp.Rota("POST", Pedido, PspFalso::Json(201, s.Criado()));
    s.Cobranca();
    ASSERT_TRUE(s.sp.epCob().CriarCobrancaImediata());
    const QJsonObject o = Objeto(s.Ultimo().corpo);
    // A charge without items gets one default item with quantity 1 and the whole total as unit
    // price, so the items add up to the order total. The full text is compared, which also fixes
    // the key order and the way numbers are written.
    EXPECT_EQ(s.Ultimo().corpo,
              R"({"buyer":{"cpf_cnpj":"12345678909","name":"Ana Souza"},"items":[{"ean":"2000010000005",)"
              R"("item_title":"Item Vendido","quantity":1.0,"sku":"00001","unit_price":10.5}],)"
              R"("order_ref":"Venda 123-kv","total":10.5,"wallet":"pix"})");
    // Digits are weighted 1 and 3 in turn: 9+21+8+0+2+0+1+9+7+27+6+6 = 96, and 4 is missing to
    // reach 100. The default ean above follows the same rule: 2 + 3 = 5, so its check digit is 5.
    EXPECT_EQ(DigitoEAN13(QStringLiteral("978020137962")), 4);

    // Items come as additional information named item_1, item_2 and so on, with one field per
    // line. The reading stops at the first missing number, so item_4 is ignored because there is
    // no item_3. A quantity that is not a number becomes 1, and a missing price stays zero.
    s.Cobranca(QStringLiteral("V2"), {{QStringLiteral("item_1"),
                                       QStringLiteral("ean=789\nitem_title=Cafe\nquantity=x\nsku=7\nunit_price=5,25")},
                                      {QStringLiteral("item_2"), QStringLiteral("item_title=Pao\nquantity=3")},
                                      {QStringLiteral("item_4"), QStringLiteral("item_title=Nunca")}});
    ASSERT_TRUE(s.sp.epCob().CriarCobrancaImediata());
    ASSERT_EQ(s.sp.Order().items().Count(), 2);
    EXPECT_EQ(s.sp.Order().items().Items(0)->quantity, 1);
    EXPECT_EQ(s.sp.Order().items().Items(0)->unit_price, Reais("5,25"));
    EXPECT_EQ(s.sp.Order().items().Items(1)->quantity, 3);
    EXPECT_EQ(s.sp.Order().items().Items(1)->unit_price, Currency());
}

TEST(Shipay, CobrancaCriada)
{
    struct Caso {
        const char* extra;
        int expiracao;
    };
    // A missing or empty expiration date gives 3600 seconds even though the charge asked for 1800,
    // so the duration follows the reply and not the request.
    const Caso casos[] = {
        {R"(,"expiration_date":"2026-01-10T10:30:00")", 1800},
        {"", 3600},
        {R"(,"expiration_date":"")", 3600},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.extra);
        Shipay s;
        s.Carteiras();
        // The server answers 200 here, while other tests answer 201 on the same route; creating
        // the charge has to succeed with either.
        s.t.psp.Rota("POST", Pedido, PspFalso::Json(200, s.Criado(c.extra)));
        s.Cobranca();
        ASSERT_TRUE(s.sp.epCob().CriarCobrancaImediata()); // the endpoint waits for 201
        const TKvPIXCobGerada& g = s.sp.epCob().CobGerada();
        EXPECT_EQ(g.calendario().expiracao(), c.expiracao);
        EXPECT_EQ(g.txId(), TxId);
        EXPECT_EQ(g.status, stcATIVA);
        // The reply has no location field; the value comes out of the decoded QR code text.
        EXPECT_EQ(g.location, QStringLiteral("pix.example.com/qr/v2/9f1c"));
        EXPECT_EQ(g.loc().tipoCob, tcoCob);
        EXPECT_EQ(g.chave(), QStringLiteral("loja@example.com"));
        EXPECT_EQ(g.valor().original, Reais("10,50"));
        // The reply does not mention the payer, so this value has to be carried over from the
        // request.
        EXPECT_EQ(g.devedor().cpf(), QStringLiteral("12345678909"));
        const TKvPIXInfoAdicionalArray& i = g.infoAdicionais();
        // Stops the test when the entry is missing, before the returned pointer is dereferenced.
        ASSERT_TRUE(i.Find(QStringLiteral("order_id")));
        EXPECT_EQ(i.Find(QStringLiteral("order_id"))->valor(), Id);
        EXPECT_EQ(i.Find(QStringLiteral("pix_psp"))->valor(), QStringLiteral("Banco X"));
        // The reply does not echo the reference either, so this is the one that was sent, suffix
        // included.
        EXPECT_EQ(i.Find(QStringLiteral("order_ref"))->valor(), QStringLiteral("Venda 123-kv"));
    }
}

// An order query answered with 400 is repeated once under /orderv with the same id and the same
// token. Whatever the second reply says becomes the result, whether success or error.
TEST(Shipay, ConsultaComIdComHifensERepeticaoEmOrderv)
{
    struct Caso {
        const char* nome;
        int primeira;
        int segunda; // 0: no second request
        bool ok;
    };
    const Caso casos[] = {
        {"achada", 200, 0, true},
        {"400 e achada em /orderv", 400, 200, true},
        {"400 duas vezes", 400, 400, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Shipay s;
        const QByteArray caminho = "/" + Id.toUtf8();
        s.t.psp.Rota("GET", Pedido + caminho,
                     c.primeira == 200 ? PspFalso::Json(200, Shipay::Info("approved"))
                                       : PspFalso::Json(400, R"({"code":40,"message":"order not found"})"));
        // Registered in every case, even when no second request is expected; the request count
        // below proves whether it was used.
        s.t.psp.Rota("GET", Base + "/orderv" + caminho,
                     c.segunda == 200 ? PspFalso::Json(200, Shipay::Info("approved"))
                                      : PspFalso::Json(400, R"({"code":41,"message":"orderv not found"})"));
        EXPECT_EQ(s.sp.epCob().ConsultarCobrancaImediata(TxId), c.ok);
        const auto pedidos = s.Pedidos();
        ASSERT_EQ(pedidos.size(), c.segunda ? 2 : 1);
        EXPECT_EQ(PspFalso::CaminhoSemConsulta(pedidos[0]), Pedido + caminho);
        if (c.segunda) {
            EXPECT_EQ(PspFalso::CaminhoSemConsulta(pedidos[1]), Base + "/orderv" + caminho);
            EXPECT_EQ(pedidos[1].Cabecalho("Authorization"), pedidos[0].Cabecalho("Authorization"));
        }
        if (c.ok) {
            const TKvPIXCobCompleta& cob = s.sp.epCob().CobCompleta();
            EXPECT_EQ(cob.status, stcCONCLUIDA);
            EXPECT_EQ(cob.txId(), TxId);
            EXPECT_EQ(cob.valor().original, Reais("10,50"));
            ASSERT_EQ(cob.pix().Count(), 1);
            EXPECT_EQ(cob.pix().Items(0)->endToEndId(), QStringLiteral("E123"));
            // The payment inside the charge keeps the hyphenated id, unlike the txid of the charge
            // itself. ConsultarPix, in the next test, gives the form without hyphens.
            EXPECT_EQ(cob.pix().Items(0)->txid(), Id);
            EXPECT_EQ(cob.calendario().expiracao(), 3600);
        } else {
            // Code 41 belongs to the second reply and code 40 to the first, so the problem
            // reported is that of the last attempt. The code ends up in status and the message in
            // detail.
            EXPECT_EQ(s.sp.epCob().Problema().status, 41);
            EXPECT_EQ(s.sp.epCob().Problema().detail, QStringLiteral("orderv not found"));
        }
    }
}

TEST(Shipay, StatusDosPedidos)
{
    struct Caso {
        const char* status;
        TKvPIXStatusCobranca cobranca;
        int devolucoes;
        TKvPIXStatusDevolucao devolucao;
    };
    // One order status feeds two results: the state of the charge and, for refunds, one entry in
    // the payment's refund list. A partial refund has no matching charge state and gives
    // stcNENHUM, while its refund entry counts as still in process.
    const Caso casos[] = {
        {"approved", stcCONCLUIDA, 0, stdNENHUM},
        {"refunded", stcCONCLUIDA, 1, stdDEVOLVIDO},
        {"partial_refunded", stcNENHUM, 1, stdEM_PROCESSAMENTO},
        {"expired", stcREMOVIDA_PELO_PSP, 0, stdNENHUM},
        {"pendingv", stcATIVA, 0, stdNENHUM},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        Shipay s;
        s.t.psp.Rota("GET", Pedido + "/" + Id.toUtf8(), PspFalso::Json(200, Shipay::Info(c.status)));
        ASSERT_TRUE(s.sp.epCob().ConsultarCobrancaImediata(TxId));
        EXPECT_EQ(s.sp.epCob().CobCompleta().status, c.cobranca);
        // The payment is looked up by the order id, on the same route as the charge; the
        // endToEndId comes from wallet_payment_id in the reply.
        ASSERT_TRUE(s.sp.epPix().ConsultarPix(Id));
        const TKvPIX& pix = s.sp.epPix().Pix();
        EXPECT_EQ(pix.endToEndId(), QStringLiteral("E123"));
        EXPECT_EQ(pix.txid(), TxId);
        ASSERT_EQ(pix.devolucoes().Count(), c.devolucoes);
        if (c.devolucoes)
            EXPECT_EQ(pix.devolucoes().Items(0)->status, c.devolucao);
    }
    // Calls the conversion functions directly for pairs the table cannot show: an approved order
    // has no refund entry above, yet its status alone converts to a refund not carried out.
    EXPECT_EQ(ShipayStatusParaStatusDevolucao(spsApproved), stdNAO_REALIZADO);
    EXPECT_EQ(ShipayStatusParaStatusCobranca(spsRefundPending), stcCONCLUIDA);
}

TEST(Shipay, Devolucao)
{
    struct Caso {
        const char* nome;
        QString idDaResposta;
        bool ok;
    };
    const Caso casos[] = {
        {"o mesmo pedido", Id, true},
        {"outro pedido", QStringLiteral("ffffffff-1111-2222-3333-444455556666"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Shipay s;
        // The refund goes out as a DELETE on the order with the amount in the body. The reply has
        // to name the same order; a different order_id raises an exception.
        s.t.psp.Rota("DELETE", Pedido + "/" + Id.toUtf8() + "/refund",
                     PspFalso::Json(200, QStringLiteral(R"({"order_id":"%1","status":"refunded","message":"feito"})")
                                             .arg(c.idDaResposta)
                                             .toUtf8()));
        s.sp.epPix().DevolucaoSolicitada().valor = Reais("10,50");
        if (c.ok) {
            ASSERT_TRUE(s.sp.epPix().SolicitarDevolucaoPix(Id, {})); // 201 at the endpoint
            // The refund takes the order id without hyphens as its own id.
            EXPECT_EQ(s.sp.epPix().Devolucao().id(), TxId);
            EXPECT_EQ(s.sp.epPix().Devolucao().status, stdDEVOLVIDO);
            EXPECT_EQ(s.sp.epPix().Devolucao().motivo(), QStringLiteral("feito"));
        } else {
            try {
                s.sp.epPix().SolicitarDevolucaoPix(Id, {});
                ADD_FAILURE() << "sem exceção";
            } catch (const EKvPixException& e) {
                EXPECT_EQ(e.mensagem(), QStringLiteral("order_id diferente do informado"));
            }
        }
        // Holds for both cases: a wrong id can only be noticed once the reply is in, so the
        // request has already been sent.
        ASSERT_EQ(s.Pedidos().size(), 1);
        EXPECT_EQ(s.Ultimo().metodo, "DELETE");
        EXPECT_EQ(s.Ultimo().corpo, R"({"amount":10.5})");
    }
}

TEST(Shipay, RevisaoDaCobranca)
{
    struct Caso {
        TKvPIXStatusCobranca status;
        bool comCorpo;
    };
    // The status decides how the revision is sent. Removal by the receiver cancels the order with
    // a DELETE without body, while another status sends a body. The amount is set in both cases,
    // so it does not make the difference.
    const Caso casos[] = {{stcREMOVIDA_PELO_USUARIO_RECEBEDOR, false}, {stcNENHUM, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.status));
        Shipay s;
        s.t.psp.Rota("DELETE", Pedido + "/" + Id.toUtf8(),
                     PspFalso::Json(200, QStringLiteral(R"({"order_id":"%1","status":"cancelled"})").arg(Id).toUtf8()));
        TKvPIXCobRevisada& r = s.sp.epCob().CobRevisada();
        r.status = c.status;
        r.valor().original = Reais("9");
        ASSERT_TRUE(s.sp.epCob().RevisarCobrancaImediata(TxId));
        EXPECT_EQ(s.Ultimo().metodo, "DELETE");
        EXPECT_EQ(PspFalso::CaminhoSemConsulta(s.Ultimo()), Pedido + "/" + Id.toUtf8());
        EXPECT_EQ(s.Ultimo().corpo.isEmpty(), !c.comCorpo) << s.Ultimo().corpo.constData();
        // The reply says cancelled, and that reads as removed by the PSP even when the receiver
        // asked for the removal.
        EXPECT_EQ(s.sp.epCob().CobGerada().status, stcREMOVIDA_PELO_PSP);
    }
}

TEST(Shipay, ListagensPelaListaDePedidos)
{
    Shipay s;
    // The data array holds two orders while count says 1, so the second, incomplete entry has to
    // be left unread.
    const QByteArray lista = QStringLiteral(R"({"count":1,"offset":0,"total":2,"data":[)"
                                            R"({"order_id":"%1","status":"approved","total_order":10.5,)"
                                            R"("customer_name":"Ana","wallet_payment_id":"E9",)"
                                            R"("order_created_at":"2026-01-10T10:00:00"},{"order_id":"x"}]})")
                                 .arg(Id)
                                 .toUtf8();
    s.t.psp.Rota("GET", Base + "/orders/list", PspFalso::Json(200, lista));
    const QDateTime inicio(QDate(2026, 1, 10), QTime(8, 0)), fim(QDate(2026, 1, 10), QTime(18, 0));
    ASSERT_TRUE(s.sp.epCob().ConsultarCobrancas(inicio, fim, QStringLiteral("12345678909"), true, stcATIVA, 2, 20));
    // QUrlQuery splits the part after the question mark, and FullyDecoded turns encoded colons in
    // the times back into plain ones for the comparison.
    const QUrlQuery q(QString::fromUtf8(s.Ultimo().caminho.mid(s.Ultimo().caminho.indexOf('?') + 1)));
    EXPECT_EQ(q.toString(QUrl::FullyDecoded),
              QStringLiteral("start_date=2026-01-10T08:00:00&end_date=2026-01-10T18:00:00&offset=2&limit=20"));
    ASSERT_EQ(s.sp.epCob().CobsConsultadas().cobs().Count(), 1); // "count" says how many
    EXPECT_EQ(s.sp.epCob().CobsConsultadas().cobs().Items(0)->status, stcCONCLUIDA);

    // Received payments are read from the same order list: wallet_payment_id becomes the
    // endToEndId and customer_name the payer information.
    ASSERT_TRUE(s.sp.epPix().ConsultarPixRecebidos(inicio, fim));
    ASSERT_EQ(s.sp.epPix().PixConsultados().pix().Count(), 1);
    EXPECT_EQ(s.sp.epPix().PixConsultados().pix().Items(0)->endToEndId(), QStringLiteral("E9"));
    EXPECT_EQ(s.sp.epPix().PixConsultados().pix().Items(0)->infoPagador(), QStringLiteral("Ana"));

    // The operation's own names pass unchanged; zero values are left out.
    s.sp.GetOrdersList(inicio);
    EXPECT_EQ(Consultar(s.Ultimo()), "start_date=2026-01-10T08:00:00");
    s.sp.GetOrdersList(inicio, fim, 5, 10);
    // Here limit comes before offset, the reverse of the charge listing above; the comparison is
    // on text, so the order counts.
    EXPECT_EQ(Consultar(s.Ultimo()), "start_date=2026-01-10T08:00:00&end_date=2026-01-10T18:00:00&limit=10&offset=5");
}

TEST(Shipay, OperacoesPropriasConferemAntesDeEnviar)
{
    struct Caso {
        const char* mensagem;
        std::function<void(TKvPSPShipay&)> chamar;
    };
    // Blank and empty ids are refused alike, and so are a zero refund amount and an order object
    // that was never filled.
    const Caso casos[] = {
        {"Parâmetros order_id inválido ou não informado",
         [](TKvPSPShipay& p) { p.GetOrderInfo(QStringLiteral("  ")); }},
        {"Parâmetros order_id inválido ou não informado", [](TKvPSPShipay& p) { p.GetOrderVInfo({}); }},
        {"Parâmetros order_id inválido ou não informado", [](TKvPSPShipay& p) { p.DeleteOrder({}); }},
        {"Parâmetros order_id inválido ou não informado",
         [](TKvPSPShipay& p) { p.RefundOrder({}, Currency::FromInt(1)); }},
        {"Parâmetros ValorReembolso inválido ou não informado",
         [](TKvPSPShipay& p) { p.RefundOrder(QStringLiteral("o"), Currency()); }},
        {"Objeto /order não preenchido", [](TKvPSPShipay& p) { p.PostOrder(); }},
        {"Objeto /orderv não preenchido", [](TKvPSPShipay& p) { p.PostOrderV(); }},
        {"Parâmetros order_id inválido ou não informado", [](TKvPSPShipay& p) { p.PatchOrderDueDate({}); }},
        {"Parâmetros order_id inválido ou não informado",
         [](TKvPSPShipay& p) { p.DeleteOrderDueDate(QStringLiteral(" ")); }},
        {"Objeto OrderDueDate não preenchido", [](TKvPSPShipay& p) { p.PostOrderDueDate(); }},
        {"Propriedade expiration não atribuida",
         [](TKvPSPShipay& p) {
             // With the reference set the order no longer counts as empty, so the call gets as far
             // as the next check, the expiration that PostOrderV requires.
             p.Order().order_ref = QStringLiteral("r");
             p.PostOrderV();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Shipay s;
        try {
            c.chamar(s.sp);
            ADD_FAILURE() << "sem exceção";
        } catch (const EKvPixException& e) {
            EXPECT_EQ(e.mensagem(), QString::fromUtf8(c.mensagem));
        }
        // The checks run before any network access, and the message goes to the log as well as
        // into the exception.
        EXPECT_TRUE(s.Pedidos().isEmpty());
        EXPECT_TRUE(s.t.Log().contains(QString::fromUtf8(c.mensagem)));
    }
}

TEST(Shipay, OperacoesPropriasNaRede)
{
    Shipay s;
    // An empty list is an error even with status 200, because an order needs a wallet.
    s.Carteiras("[]");
    try {
        s.sp.GetWallets();
        ADD_FAILURE() << "sem exceção";
    } catch (const EKvPixHttpException& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Nenhuma Carteira associada a essa conta"));
    }
    s.t.psp.Rota("GET", Pedido + "/o1", PspFalso::Json(500, R"({"code":77,"message":"falhou"})"));
    try {
        s.sp.GetOrderInfo(QStringLiteral("o1"));
        ADD_FAILURE() << "sem exceção";
    } catch (const EKvPixHttpException& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Erro HTTP: 500, Metodo: GET, URL: ")
                                    + s.t.psp.url(QStringLiteral("/shipay-api-homologacao/order/o1")));
    }
    // The error body is still parsed when the call throws, so the caller can read the server's
    // code and message afterwards.
    EXPECT_EQ(s.sp.OrderError().code, 77);
    EXPECT_EQ(s.sp.OrderError().message, QStringLiteral("falhou"));

    s.t.psp.Rota("DELETE", Pedido + "/o2/refund",
                 PspFalso::Json(200, R"({"order_id":"o2","status":"refund_pending"})"));
    // The id is trimmed before it enters the path, so " o2 " reaches the route of o2. A refund
    // still pending already counts as success.
    EXPECT_TRUE(s.sp.RefundOrder(QStringLiteral(" o2 "), Reais("10,50")));
    EXPECT_EQ(s.Ultimo().corpo, R"({"amount":10.5})");
    s.t.psp.Rota("DELETE", Pedido + "/o3", PspFalso::Json(200, R"({"order_id":"o3","status":"approved"})"));
    // The request itself succeeds, but the order is still approved, so the cancellation reports
    // false.
    EXPECT_FALSE(s.sp.DeleteOrder(QStringLiteral("o3")));
    // Two points in one reply: balance arrives in cents, so 1050 becomes 10.50, and the id o5 does
    // not match the requested o4. OrderInfo is filled before the ids are compared, which is why
    // the balance can be read after the exception.
    s.t.psp.Rota("GET", Pedido + "/o4", PspFalso::Json(200, R"({"order_id":"o5","status":"approved","balance":1050})"));
    EXPECT_THROW(s.sp.GetOrderInfo(QStringLiteral("o4")), EKvPixException);
    EXPECT_EQ(s.sp.OrderInfo().balance, Reais("10,50"));

    s.sp.Order().order_ref = QStringLiteral("r");
    s.sp.Order().expiration = 600;
    s.t.psp.Rota("POST", Base + "/orderv", PspFalso::Json(201, s.Criado()));
    // The argument true adds the order type header to the request.
    s.sp.PostOrderV(true);
    EXPECT_EQ(s.Ultimo().Cabecalho("x-shipay-order-type"), "e-order");
    EXPECT_EQ(s.sp.OrderCreated().order_id, Id);

    // The due-date order: created with 201 only, changed and removed by its id.
    const QByteArray vencimento = Base + "/v1/bacen/order-due-date";
    s.sp.OrderDueDate().order_ref = QStringLiteral("r");
    // Both creation replies carry an equivalent body, so it is the status 200 alone that makes the
    // first call throw.
    s.t.psp.Uma("POST", vencimento, PspFalso::Json(200, s.Criado()));
    EXPECT_THROW(s.sp.PostOrderDueDate(), EKvPixHttpException);
    s.t.psp.Rota("POST", vencimento, PspFalso::Json(201, s.Criado()));
    s.sp.PostOrderDueDate();
    EXPECT_TRUE(s.Ultimo().corpo.contains(R"("order_ref":"r")"));
    s.t.psp.Rota("PATCH", vencimento + "/o6", PspFalso::Json(200, R"({"order_id":"o6","status":"cancelled"})"));
    // Changing by id sends no body and reports true for a cancelled order; the removal below also
    // accepts a pending refund.
    EXPECT_TRUE(s.sp.PatchOrderDueDate(QStringLiteral("o6")));
    EXPECT_TRUE(s.Ultimo().corpo.isEmpty());
    s.t.psp.Rota("DELETE", vencimento + "/o7", PspFalso::Json(200, R"({"order_id":"o7","status":"refund_pending"})"));
    EXPECT_TRUE(s.sp.DeleteOrderDueDate(QStringLiteral("o7")));
}

TEST(Shipay, RespostaDeSucessoIlegivelSaiComAExcecao)
{
    struct Caso {
        const char* nome;
        std::function<QByteArray(Shipay&)> corpo;
    };
    // Both replies arrive with status 201. The first body is cut off; the second is valid JSON
    // whose qr_code_text is not a Pix code. Either way the caller gets an exception and not a
    // charge that is only partly filled.
    const Caso casos[] = {
        {"JSON quebrado", [](Shipay&) { return QByteArray(R"({"order_id":)"); }},
        {"codigo recusado",
         [](Shipay&) { return QByteArray(R"({"order_id":"o","wallet":"pix","qr_code_text":"abc"})"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Shipay s;
        s.Carteiras();
        s.t.psp.Rota("POST", Pedido, PspFalso::Json(201, c.corpo(s)));
        s.Cobranca();
        EXPECT_THROW(s.sp.epCob().CriarCobrancaImediata(), EKvPixException);
    }
}

TEST(Shipay, EnderecosPorAmbiente)
{
    for (TKvPixCDAmbiente ambiente : {ambTeste, ambProducao}) {
        Shipay s;
        s.t.cd.Ambiente = ambiente;
        // Both environments reach the same fake server, so the path prefix is what tells them
        // apart.
        const QByteArray base = ambiente == ambProducao ? "/shipay-api-producao" : "/shipay-api-homologacao";
        s.t.psp.Rota("GET", base + "/order/o1", PspFalso::Json(200, R"({"order_id":"o1"})"));
        s.sp.GetOrderInfo(QStringLiteral("o1"));
        // A custom address wins.
        s.sp.URLProducao = s.sp.URLSandbox = s.t.psp.url(QStringLiteral("/proprio"));
        // The custom address replaces host and prefix, while the operation's own path is still
        // appended to it. Both properties are set, so the result does not depend on the
        // environment in use.
        s.t.psp.Rota("GET", "/proprio/order/o1", PspFalso::Json(200, R"({"order_id":"o1"})"));
        s.sp.GetOrderInfo(QStringLiteral("o1"));
        const auto pedidos = s.Pedidos();
        ASSERT_EQ(pedidos.size(), 2);
        EXPECT_EQ(PspFalso::CaminhoSemConsulta(pedidos[1]), "/proprio/order/o1");
    }
}

} // namespace
