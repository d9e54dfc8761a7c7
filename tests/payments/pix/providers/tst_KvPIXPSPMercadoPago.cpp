/*
 * Drives the payment client against a fake server that runs inside the test. The tests that go
 * over the wire script an answer for a route, call an endpoint of the client, then compare both
 * the request the fake recorded and the Pix objects filled from the answer. The MercadoPago
 * fixture holds the fake, the component and the client together, and the table-driven tests build
 * a new one for each case so that recorded requests and problem data cannot leak from one to the
 * next. A route has to be registered before the call that needs it. The status maps are checked
 * directly, without a server.
 */
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"
#include "payments/pix/providers/KvPIXPSPMercadoPago.h"
#include "payments/pix/psp/KvPixEndPointsCobranca.h"

#include <gtest/gtest.h>

#include "FusoDeTeste.h"
#include "ProvedorDeTeste.h"
#include "TextoDaFalha.h"

#include <QUrlQuery>
#include <functional>

using namespace kalvo;
using namespace kalvo::pix;
using kalvo::pix::teste::FusoDeTeste;
using kalvo::pix::teste::ProvedorDeTeste;
using kalvo::teste::PedidoRecebido;
using kalvo::teste::PspFalso;
using kalvo::teste::TextoDaFalha;

namespace {

// The fixed address of the client leads to this path on the fake, whatever the environment or the
// URL properties say; EnderecoFixoDeProducao depends on that. The expected paths below are built
// from it and carry neither host nor query.
const QByteArray Base = "/mercadopago-api-producao";
const QByteArray Pagamentos = Base + "/v1/payments";
// Both are local times with no zone given. The search row checks begin_date only as far as the
// day, so the time and offset that follow it are left open.
const QDateTime Inicio(QDate(2024, 3, 10), QTime(8, 0));
const QDateTime Fim(QDate(2024, 3, 10), QTime(18, 30));

// Expected amounts are written with a decimal comma while the provider's JSON has a point, so
// "10,50" here is what 10.5 in a body has to become.
Currency Reais(const char* texto)
{
    return Currency::FromString(QString::fromLatin1(texto));
}

// A component and the client the charge service uses, its fixed address pointed at the fake.
struct MercadoPago {
    // Declared before mp because mp keeps a pointer to t.cd: members are destroyed in reverse
    // order, so the client goes first and the component is still there while it does.
    ProvedorDeTeste t;
    TKvPSPMercadoPagoFix mp;
    MercadoPago()
    {
        t.cd.Ambiente = ambProducao;
        // A Pix code has mandatory fields for the receiver's name and city, so both are set before
        // Dinamico() or a static code is asked for.
        t.cd.Recebedor().SetNome(QStringLiteral("Mercearia Sao Joao"));
        t.cd.Recebedor().SetCidade(QStringLiteral("Sao Paulo"));
        mp.SetKvPixCD(&t.cd);
        // This token is sent as it stands in the Authorization header. No token request comes
        // first, which is why the tests can count a single request per call.
        mp.SetAccessToken(QStringLiteral("APP_USR-1"));
    }
    // The component builds the code with the location inside, and the client has to take that
    // location out again when the code comes back as qr_code. The default is therefore also the
    // value expected in CobGerada().location.
    QString Dinamico(const QString& location = QStringLiteral("pix.example.com/qr/v2/9f1c"))
    {
        return t.cd.GerarQRCodeDinamico(location);
    }
    // A payment as the provider answers it; refunds and the code as given.
    QByteArray Pagamento(const char* status, const QString& qr = {}, const char* refunds = "[]")
    {
        // The two dates lie one hour apart, which is where the expiracao of 3600 expected from a
        // created charge comes from: 11:00 less 10:00. The three values go into one arg() call,
        // which replaces the markers in a single pass; with chained calls, a percent sign followed
        // by a digit inside qr would be taken for a marker.
        return QStringLiteral(R"({"id":"1325","status":"%1","transaction_amount":10.5,)"
                              R"("date_created":"2026-01-10T10:00:00.000-03:00",)"
                              R"("date_of_expiration":"2026-01-10T11:00:00.000-03:00",)"
                              R"("point_of_interaction":{"type":"PIX","transaction_data":{"qr_code":"%2"}},)"
                              R"("refunds":%3})")
            .arg(QLatin1String(status), qr, QLatin1String(refunds))
            .toUtf8();
    }
    void Cobranca()
    {
        // The expiry is relative, in seconds. The client has to send an absolute time, so the
        // expected body adds these 3600 seconds to the test clock t.agora.
        TKvPIXCobSolicitada& c = mp.epCob().CobSolicitada();
        c.calendario().Setexpiracao(3600);
        c.valor().original = Reais("10,50");
        c.devedor().Setnome(QStringLiteral("Ana Souza"));
        c.devedor().Setcpf(QStringLiteral("12345678909"));
    }
    // Needs at least one recorded request, since last() on an empty Qt list is not allowed. The
    // tests call it after an endpoint call has gone out.
    PedidoRecebido Ultimo() const { return t.psp.Pedidos().last(); }
};

QByteArray Consulta(const PedidoRecebido& p)
{
    // Keeps the text after the first question mark, still percent-encoded: "/a?x=1" gives "x=1",
    // and a path without a question mark gives an empty array.
    const qsizetype q = p.caminho.indexOf('?');
    return q < 0 ? QByteArray() : p.caminho.mid(q + 1);
}

QStringList NomesDaConsulta(const PedidoRecebido& p)
{
    QStringList r;
    // queryItems() keeps the order of the query string and any repeated name, so comparing the
    // result with a list checks order and number as well as presence.
    for (const auto& [nome, valor] : QUrlQuery(QString::fromUtf8(Consulta(p))).queryItems())
        r << nome;
    return r;
}

// One operation with its scripted answer and what must be seen on the wire. The three functions
// take the fixture as an argument instead of capturing it, because it does not exist until the
// loop reaches the row.
struct Linha {
    const char* operacao;
    const char* metodo; // as the fake received it
    QByteArray caminho; // without the query
    const char* corpo;  // nullptr: none
    // When false, the header has to be absent. Of the operations here, those that create
    // something, a payment or a refund, carry a key; the queries and the PUT do not.
    bool idempotencia;
    int status;
    std::function<QByteArray(MercadoPago&)> resposta;
    std::function<bool(MercadoPago&)> chamar;
    std::function<void(MercadoPago&)> conferir;
};

TEST(MercadoPago, UmaLinhaPorOperacaoPadrao)
{
    const Linha linhas[] = {
        {"criar sem txid", "POST", Pagamentos, "cobranca", true, 201,
         [](MercadoPago& m) { return m.Pagamento("pending", m.Dinamico()); },
         [](MercadoPago& m) {
             m.Cobranca();
             return m.mp.epCob().CriarCobrancaImediata();
         },
         [](MercadoPago& m) {
             const TKvPIXCobGerada& g = m.mp.epCob().CobGerada();
             EXPECT_EQ(g.txId(), QStringLiteral("1325"));
             EXPECT_EQ(g.status, stcATIVA);
             EXPECT_EQ(g.calendario().expiracao(), 3600);
             EXPECT_EQ(g.valor().original, Reais("10,50"));
             // The answer has no location field of its own. This value is read out of the qr_code
             // text, which is also passed on unchanged as pixCopiaECola.
             EXPECT_EQ(g.location, QStringLiteral("pix.example.com/qr/v2/9f1c"));
             EXPECT_EQ(g.loc().location(), g.location);
             EXPECT_EQ(g.loc().tipoCob, tcoCob);
             EXPECT_EQ(g.pixCopiaECola, m.Dinamico());
         }},
        // The provider answers 200 too; the endpoint still sees its 201.
        {"criar com txid", "POST", Pagamentos, "cobranca", true, 200,
         [](MercadoPago& m) { return m.Pagamento("pending", m.Dinamico()); },
         [](MercadoPago& m) {
             m.Cobranca();
             // The txid given here leaves no trace in the request: the row expects the same POST
             // path and the same body as the row without one. What comes back as txId() is the
             // payment id, 1325, and later queries use that.
             return m.mp.epCob().CriarCobrancaImediata(QStringLiteral("KVTXID0123456789ABCDEFGHIJ"));
         },
         [](MercadoPago& m) { EXPECT_EQ(m.mp.epCob().CobGerada().txId(), QStringLiteral("1325")); }},
        {"consultar uma", "GET", Pagamentos + "/1325", nullptr, false, 200,
         [](MercadoPago& m) { return m.Pagamento("approved", m.Dinamico()); },
         [](MercadoPago& m) { return m.mp.epCob().ConsultarCobrancaImediata(QStringLiteral("1325")); },
         [](MercadoPago& m) {
             const TKvPIXCobCompleta& c = m.mp.epCob().CobCompleta();
             EXPECT_EQ(c.status, stcCONCLUIDA);
             // An approved payment is shown as a charge with one Pix built from the payment
             // itself, so txid and value repeat those of the charge. The answer holds no
             // end-to-end id, hence the empty field. ASSERT_EQ works here because the lambda
             // returns nothing; on failure it leaves only the lambda.
             ASSERT_EQ(c.pix().Count(), 1);
             EXPECT_EQ(c.pix().Items(0)->txid(), QStringLiteral("1325"));
             EXPECT_EQ(c.pix().Items(0)->valor, Reais("10,50"));
             EXPECT_TRUE(c.pix().Items(0)->endToEndId().isEmpty());
         }},
        {"consultar periodo", "GET", Pagamentos + "/search", nullptr, false, 200,
         [](MercadoPago& m) {
             return "{\"paging\":{\"total\":2},\"results\":[" + m.Pagamento("pending") + "," + m.Pagamento("cancelled")
                    + "]}";
         },
         [](MercadoPago& m) {
             // The CPF, the flag, the status and the two paging numbers do not reach the provider:
             // the check below expects just the sort, criteria and date parameters in the query.
             return m.mp.epCob().ConsultarCobrancas(Inicio, Fim, QStringLiteral("12345678909"), true, stcATIVA, 1, 10);
         },
         [](MercadoPago& m) {
             const TKvPIXCobsConsultadas& l = m.mp.epCob().CobsConsultadas();
             ASSERT_EQ(l.cobs().Count(), 2);
             EXPECT_EQ(l.cobs().Items(1)->status, stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
             EXPECT_EQ(NomesDaConsulta(m.Ultimo()), (QStringList{"sort", "criteria", "begin_date", "end_date"}));
             EXPECT_TRUE(Consulta(m.Ultimo()).startsWith("sort=date_created&criteria=asc&begin_date=2024-03-10"));
         }},
        {"revisar", "PUT", Pagamentos + "/1325", R"({"status":"cancelled"})", false, 200,
         [](MercadoPago& m) { return m.Pagamento("cancelled"); },
         [](MercadoPago& m) {
             // The new status passes through the status map on its way out, so this value is sent
             // as "cancelled". The answer is then read into CobGerada(), the object that a
             // creation fills too.
             m.mp.epCob().CobRevisada().status = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
             return m.mp.epCob().RevisarCobrancaImediata(QStringLiteral("1325"));
         },
         [](MercadoPago& m) {
             EXPECT_EQ(m.mp.epCob().CobGerada().status, stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
             EXPECT_EQ(m.mp.epCob().CobGerada().valor().original, Reais("10,50"));
         }},
        {"consultar pix", "GET", Pagamentos + "/1325", nullptr, false, 200,
         [](MercadoPago& m) { return m.Pagamento("approved"); },
         [](MercadoPago& m) { return m.mp.epPix().ConsultarPix(QStringLiteral("1325")); },
         [](MercadoPago& m) {
             // The payment id takes the place of the end-to-end id in this call, so it asks for
             // the same address as the charge query and reads the Pix from the same kind of
             // answer.
             EXPECT_EQ(m.mp.epPix().Pix().txid(), QStringLiteral("1325"));
             EXPECT_EQ(m.mp.epPix().Pix().valor, Reais("10,50"));
         }},
        {"devolver", "POST", Pagamentos + "/1325/refunds", R"({"amount":2.5})", true, 201,
         [](MercadoPago&) {
             return QByteArray(R"({"id":77,"payment_id":1325,"amount":2.5,"status":"approved",)"
                               R"("date_created":"2026-01-10T10:30:00.000-03:00"})");
         },
         [](MercadoPago& m) {
             m.mp.epPix().DevolucaoSolicitada().valor = Reais("2,50");
             return m.mp.epPix().SolicitarDevolucaoPix(QStringLiteral("1325"), QStringLiteral("D1"));
         },
         [](MercadoPago& m) {
             const TKvPIXDevolucao& d = m.mp.epPix().Devolucao();
             // The provider numbers the refund itself. The D1 of the call appears neither in the
             // path nor in the body, and the id to keep for a later query is 77, as the next row
             // uses it.
             EXPECT_EQ(d.id(), QStringLiteral("77"));
             EXPECT_EQ(d.valor, Reais("2,50"));
             EXPECT_EQ(d.status, stdDEVOLVIDO);
             // The bias is in minutes and has the opposite sign of the written offset: -03:00
             // gives 180.
             EXPECT_EQ(d.horario().solicitacao.Bias(), 180);
         }},
        {"consultar devolucao", "GET", Pagamentos + "/1325/refunds/77", nullptr, false, 200,
         [](MercadoPago&) { return QByteArray(R"({"id":77,"payment_id":1325,"amount":2.5,"status":"in_process"})"); },
         [](MercadoPago& m) {
             return m.mp.epPix().ConsultarDevolucaoPix(QStringLiteral("1325"), QStringLiteral("77"));
         },
         [](MercadoPago& m) {
             EXPECT_EQ(m.mp.epPix().Devolucao().id(), QStringLiteral("77"));
             EXPECT_EQ(m.mp.epPix().Devolucao().valor, Reais("2,50"));
             EXPECT_EQ(m.mp.epPix().Devolucao().status, stdEM_PROCESSAMENTO);
         }},
        {"listar pix", "GET", Pagamentos + "/search", nullptr, false, 200,
         [](MercadoPago& m) { return m.Pagamento("approved"); },
         [](MercadoPago& m) { return m.mp.epPix().ConsultarPixRecebidos(Inicio, Fim); },
         [](MercadoPago& m) {
             EXPECT_EQ(NomesDaConsulta(m.Ultimo()), (QStringList{"inicio", "fim"}));
         }},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.operacao);
        // Built anew for each row, so the count of one request below holds for this row alone.
        MercadoPago m;
        // resposta runs here, before the call, because the fake needs the finished answer when the
        // request arrives.
        m.t.psp.Rota(l.metodo, l.caminho, PspFalso::Json(l.status, l.resposta(m)));
        ASSERT_TRUE(l.chamar(m)) << m.mp.epCob().Problema().detail.toStdString();
        ASSERT_EQ(m.t.psp.Pedidos().size(), 1);
        const PedidoRecebido p = m.Ultimo();
        EXPECT_EQ(p.metodo, QByteArray(l.metodo));
        EXPECT_EQ(PspFalso::CaminhoSemConsulta(p), l.caminho);
        EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer APP_USR-1");
        // Only the length is compared, as the key differs from one creation to the next. A row
        // without a key expects length 0, so a header sent where none belongs fails as well.
        const QByteArray chave = p.Cabecalho("X-Idempotency-Key");
        EXPECT_EQ(chave.size(), l.idempotencia ? 36 : 0) << chave.constData();
        // "cobranca" is a marker and not a body: the real text holds the expiry taken from this
        // fixture's clock and cannot be written in the table. The bodies are compared byte for
        // byte, so the order of the fields counts.
        if (!l.corpo)
            EXPECT_TRUE(p.corpo.isEmpty()) << p.corpo.constData();
        else if (QByteArray(l.corpo) == "cobranca")
            EXPECT_EQ(p.corpo, QStringLiteral(R"({"transaction_amount":10.5,"payment_method_id":"pix",)"
                                              R"("date_of_expiration":"%1","payer":{"email":"pagador@kalvo.com.br",)"
                                              R"("first_name":"Ana Souza","identification":{"type":"CPF",)"
                                              R"("number":"12345678909"}}})")
                                   .arg(DataHoraComFusoLocal(m.t.agora.addSecs(3600)))
                                   .toUtf8());
        else
            EXPECT_EQ(p.corpo, QByteArray(l.corpo));
        l.conferir(m);
    }
}

TEST(MercadoPago, DevedorComCnpjEDevolucaoSemValor)
{
    MercadoPago m;
    m.t.psp.Rota("POST", Pagamentos, PspFalso::Json(201, m.Pagamento("pending", m.Dinamico())));
    m.t.psp.Rota("POST", Pagamentos + "/1325/refunds", PspFalso::Json(201, R"({"id":1,"status":"in_process"})"));
    TKvPIXCobSolicitada& c = m.mp.epCob().CobSolicitada();
    c.valor().original = Reais("1");
    c.devedor().Setcnpj(QStringLiteral("11222333000181"));
    ASSERT_TRUE(m.mp.epCob().CriarCobrancaImediata());
    EXPECT_TRUE(m.Ultimo().corpo.contains(R"("identification":{"type":"CNPJ","number":"11222333000181"})"));
    // No value is a full refund.
    m.mp.epPix().DevolucaoSolicitada().Setdescricao(QStringLiteral("Venda cancelada"));
    ASSERT_TRUE(m.mp.epPix().SolicitarDevolucaoPix(QStringLiteral("1325"), QStringLiteral("D1")));
    // Neither the description nor the id D1 is sent. What remains is an empty JSON object, which
    // is not the same as an empty body.
    EXPECT_EQ(m.Ultimo().corpo, "{}");
    EXPECT_EQ(m.mp.epPix().Devolucao().status, stdEM_PROCESSAMENTO);
}

TEST(MercadoPago, DuasCriacoesNuncaDividemAChave)
{
    MercadoPago m;
    m.t.psp.Rota("POST", Pagamentos, PspFalso::Json(201, m.Pagamento("pending", m.Dinamico())));
    m.Cobranca();
    ASSERT_TRUE(m.mp.epCob().CriarCobrancaImediata());
    // Filled again with the same data, so the two requests describe equal charges. Their keys must
    // still differ: with a shared idempotency key, a second sale of the same amount could be
    // answered as a repeat of the first.
    m.Cobranca();
    ASSERT_TRUE(m.mp.epCob().CriarCobrancaImediata());
    const auto pedidos = m.t.psp.Pedidos();
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_NE(pedidos[0].Cabecalho("X-Idempotency-Key"), pedidos[1].Cabecalho("X-Idempotency-Key"));
}

TEST(MercadoPago, CodigoSemUrlDaLocationVazia)
{
    MercadoPago m;
    // A static code holds a Pix key where a dynamic one holds a URL. There is no location to
    // extract, and the creation has to succeed all the same and hand the code on as it came.
    const QString estatico = m.t.cd.GerarQRCodeEstatico(QStringLiteral("loja@example.com"), Reais("10,50"));
    m.t.psp.Rota("POST", Pagamentos, PspFalso::Json(201, m.Pagamento("pending", estatico)));
    m.Cobranca();
    ASSERT_TRUE(m.mp.epCob().CriarCobrancaImediata());
    EXPECT_TRUE(m.mp.epCob().CobGerada().location.isEmpty());
    EXPECT_TRUE(m.mp.epCob().CobGerada().loc().location().isEmpty());
    EXPECT_EQ(m.mp.epCob().CobGerada().pixCopiaECola, estatico);
}

TEST(MercadoPago, ReembolsadoEhCobrancaRemovidaQueAindaListaPixEDevolucoes)
{
    MercadoPago m;
    // The qr_code is empty here and must be accepted, unlike the "abc" of
    // RespostaDeSucessoIlegivelSaiComAExcecao. The refunds of 4 and 6.5 add up to the 10.5 paid.
    m.t.psp.Rota("GET", Pagamentos + "/1325",
                 PspFalso::Json(200, m.Pagamento("refunded", {},
                                                 R"([{"id":5,"amount":4,"status":"approved"},)"
                                                 R"({"id":6,"amount":6.5,"status":"rejected"}])")));
    ASSERT_TRUE(m.mp.epCob().ConsultarCobrancaImediata(QStringLiteral("1325")));
    const TKvPIXCobCompleta& c = m.mp.epCob().CobCompleta();
    EXPECT_EQ(c.status, stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    ASSERT_EQ(c.pix().Count(), 1);
    const TKvPIXDevolucoes& d = c.pix().Items(0)->devolucoes();
    ASSERT_EQ(d.Count(), 2);
    // The refunds keep the order of the answer. Each one's status is mapped on its own, so the
    // rejected refund stays in the list as not carried out.
    EXPECT_EQ(d.Items(0)->id(), QStringLiteral("5"));
    EXPECT_EQ(d.Items(0)->valor, Reais("4"));
    EXPECT_EQ(d.Items(0)->status, stdDEVOLVIDO);
    EXPECT_EQ(d.Items(1)->status, stdNAO_REALIZADO);
}

TEST(MercadoPago, MapasDeStatus)
{
    struct Caso {
        TMercadoPagoPaymentStatus pagamento;
        TKvPIXStatusCobranca cobranca;
    };
    // Several payment states fall on one charge status: four of them count as active, and
    // cancelled and refunded both count as removed by the receiver. A charged-back payment has no
    // counterpart and gives stcNENHUM.
    const Caso casos[] = {
        {mpsNone, stcNENHUM},
        {mpsPending, stcATIVA},
        {mpsAuthorized, stcATIVA},
        {mpsInProcess, stcATIVA},
        {mpsInMediation, stcATIVA},
        {mpsApproved, stcCONCLUIDA},
        {mpsRejected, stcREMOVIDA_PELO_PSP},
        {mpsCancelled, stcREMOVIDA_PELO_USUARIO_RECEBEDOR},
        {mpsRefunded, stcREMOVIDA_PELO_USUARIO_RECEBEDOR},
        {mpsChargedBack, stcNENHUM},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(StatusPagamentoParaStatusCobranca(c.pagamento), c.cobranca) << int(c.pagamento);
    // The way back is not the inverse of the table above. A rejected payment becomes
    // stcREMOVIDA_PELO_PSP, but that status goes out as mpsCancelled, and mpsRefunded is not
    // reached from any of these.
    EXPECT_EQ(StatusCobrancaParaStatusPagamento(stcATIVA), mpsPending);
    EXPECT_EQ(StatusCobrancaParaStatusPagamento(stcCONCLUIDA), mpsApproved);
    EXPECT_EQ(StatusCobrancaParaStatusPagamento(stcREMOVIDA_PELO_PSP), mpsCancelled);
    EXPECT_EQ(StatusCobrancaParaStatusPagamento(stcREMOVIDA_PELO_USUARIO_RECEBEDOR), mpsCancelled);
    EXPECT_EQ(StatusCobrancaParaStatusPagamento(stcNENHUM), mpsNone);
    EXPECT_EQ(StatusReembolsoParaStatusDevolucao(mrsInProcess), stdEM_PROCESSAMENTO);
    EXPECT_EQ(StatusReembolsoParaStatusDevolucao(mrsCancelled), stdNAO_REALIZADO);
    EXPECT_EQ(StatusReembolsoParaStatusDevolucao(mrsAuthorized), stdNENHUM);
}

TEST(MercadoPago, RespostaDeErroEncheOProblema)
{
    struct Caso {
        int status;
        QByteArray corpo;
        const char* title;
        int problema;
        const char* detail;
    };
    const Caso casos[] = {
        {400, R"({"message":"invalid expiration","error":"bad_request","status":400,"cause":[]})", "bad_request", 400,
         "invalid expiration"},
        {401, R"({"message":"invalid token","error":"unauthorized","status":401})", "unauthorized", 401,
         "invalid token"},
        {500, "", nullptr, 500, ""}, // empty: the HTTP status tells
        {502, "<html>", "", 0, ""},  // not JSON: left empty
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        MercadoPago m;
        m.t.psp.Rota("GET", Pagamentos + "/1325", PspFalso::Json(c.status, c.corpo));
        ASSERT_TRUE(m.mp.epCob().ConsultarCobrancaImediata(QStringLiteral("1325")) == false);
        const TKvPIXProblema& p = m.mp.epCob().Problema();
        // A null title means that it is not checked; the "" of the 502 row does demand an empty
        // one. The detail of the 500 row is likewise left out below.
        if (c.title)
            EXPECT_EQ(p.title, QString::fromLatin1(c.title));
        EXPECT_EQ(p.status, c.problema);
        if (c.status != 500)
            EXPECT_EQ(p.detail, QString::fromLatin1(c.detail));
        // Only the 401 makes the client count as no longer authenticated; the other errors leave
        // the access token in force.
        EXPECT_EQ(m.mp.Autenticado(), c.status != 401);
    }
}

TEST(MercadoPago, ValidadeComOFusoRealDaMaquina)
{
    struct Caso {
        const char* tz;
        QDateTime agora;
        const char* esperado;
    };
    const Caso casos[] = {
        {"America/Sao_Paulo", QDateTime(QDate(2026, 1, 10), QTime(10, 0)), "2026-01-10T11:00:00.000-03:00"},
        {"America/Manaus", QDateTime(QDate(2026, 1, 10), QTime(10, 0)), "2026-01-10T11:00:00.000-04:00"},
        {"Asia/Kolkata", QDateTime(QDate(2026, 1, 10), QTime(23, 30)), "2026-01-11T00:30:00.000+05:30"},
        {"UTC", QDateTime(QDate(2026, 1, 10), QTime(10, 0)), "2026-01-10T11:00:00.000+00:00"},
        // The offset of the expiry itself: summer time begins within the hour.
        {"America/New_York", QDateTime(QDate(2026, 3, 8), QTime(1, 30)), "2026-03-08T03:30:00.000-04:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tz);
        // The zone is switched before the clock is set. The times in the table were created under
        // the machine's own zone, so agora is put together again from date and time to mean that
        // wall time in the new zone.
        FusoDeTeste fuso(c.tz);
        MercadoPago m;
        m.t.agora = QDateTime(c.agora.date(), c.agora.time());
        m.t.psp.Rota("POST", Pagamentos, PspFalso::Json(201, m.Pagamento("pending", m.Dinamico())));
        m.Cobranca();
        ASSERT_TRUE(m.mp.epCob().CriarCobrancaImediata());
        const QByteArray corpo = m.Ultimo().corpo;
        // In New York the clock jumps from 02:00 to 03:00 that night: 01:30 at -05:00 plus 3600
        // seconds is 03:30 at -04:00. Using the offset of the moment of creation would give -05:00
        // and fail.
        EXPECT_TRUE(corpo.contains(QByteArray(R"("date_of_expiration":")") + c.esperado + '"')) << corpo.constData();
    }
}

TEST(MercadoPago, RespostaDeSucessoIlegivelSaiComAExcecao)
{
    struct Caso {
        const char* nome;
        QByteArray corpo;
    };
    const Caso casos[] = {
        {"JSON quebrado", R"({"id":"1325",)"},
        {"codigo recusado", R"({"id":"1325","point_of_interaction":{"transaction_data":{"qr_code":"abc"}}})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MercadoPago m;
        m.t.psp.Rota("POST", Pagamentos, PspFalso::Json(201, c.corpo));
        m.Cobranca();
        // With an error status the call returns false and fills Problema(). A success status with
        // a body that cannot be read throws instead, so a caller has to deal with both ways.
        EXPECT_THROW(m.mp.epCob().CriarCobrancaImediata(), EKvPixException);
    }
}

TEST(MercadoPago, EnderecoFixoDeProducao)
{
    for (TKvPixCDAmbiente ambiente : {ambTeste, ambProducao, ambPreProducao}) {
        MercadoPago m;
        m.t.cd.Ambiente = ambiente;
        // Both properties point away from the fake. The query can only succeed if the client
        // ignores them and the environment and goes to its fixed address.
        m.mp.URLProducao = QStringLiteral("https://localhost:1/outro");
        m.mp.URLSandbox = QStringLiteral("https://localhost:1/outro");
        m.t.psp.Rota("GET", Pagamentos + "/1", PspFalso::Json(200, m.Pagamento("pending")));
        EXPECT_TRUE(m.mp.epCob().ConsultarCobrancaImediata(QStringLiteral("1"))) << int(ambiente);
    }
    // The client without the fix has no address of its own.
    ProvedorDeTeste t;
    TKvPSPMercadoPago sem;
    sem.SetKvPixCD(&t.cd);
    // Here the property does decide: the client appends /v1/payments/1 to /proprio, and that is
    // the route registered below.
    sem.URLProducao = t.psp.url(QStringLiteral("/proprio"));
    t.cd.Ambiente = ambProducao;
    t.psp.Rota("GET", "/proprio/v1/payments/1", PspFalso::Json(200, R"({"id":"1"})"));
    EXPECT_TRUE(sem.epCob().ConsultarCobrancaImediata(QStringLiteral("1")));
}

TEST(MercadoPago, OutrosEndpointsSemCaminho)
{
    MercadoPago m;
    m.t.psp.Rota("GET", Base + "/1", PspFalso::Json(200, "{}"));
    m.t.psp.Rota("GET", Base + "/", PspFalso::Json(200, "{}"));
    // The result is not looked at, only the address. This endpoint has no path of its own for the
    // provider, so the id follows the base address directly.
    m.mp.epCobV().ConsultarCobranca(QStringLiteral("1"));
    ASSERT_EQ(m.t.psp.Pedidos().size(), 1);
    EXPECT_EQ(PspFalso::CaminhoSemConsulta(m.Ultimo()), Base + "/1");
}

} // namespace
