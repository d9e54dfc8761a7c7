/*
 * Checks the Mercado Pago PIX records in both directions: some tests fill a record and compare the
 * exact JSON text it writes, others read a literal and look at the fields it filled. Since whole
 * strings are compared, key order, number format and the leaving out of empty values are all part
 * of what is pinned. The enumeration converters are tested on their own and again through the
 * records that use them. Each test builds its own records, so the order in which they run does not
 * matter.
 */
#include "payments/pix/providers/KvPIXSchemasMercadoPago.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

// Goes through the text parser, so amounts are written with a comma as decimal separator, as in
// "10,50".
Currency Reais(const char* texto)
{
    return Currency::FromString(QString::fromLatin1(texto));
}

TEST(MercadoPagoRegistros, PedidoSemMetodoEscrevePixEValorComoNumero)
{
    TMercadoPagoPaymentRequest r;
    r.transactionAmount = Reais("10,50");
    r.dateExpiration = QStringLiteral("2026-01-10T11:00:00.000-03:00");
    // The method was not set, yet the text carries "pix". The amount 10,50 comes out as the JSON
    // number 10.5, without quotes or a trailing zero.
    EXPECT_EQ(r.AsJSON(), QStringLiteral(R"({"transaction_amount":10.5,"payment_method_id":"pix",)"
                                         R"("date_of_expiration":"2026-01-10T11:00:00.000-03:00"})"));
    // The copy takes the method as read, so an empty one arrives as "pix".
    TMercadoPagoPaymentRequest c;
    c.Assign(r);
    // From here the copy holds the value explicitly, so the comparison shows that a method set to
    // "pix" and one left unset are written alike.
    c.SetpaymentMethodID(QStringLiteral("pix"));
    EXPECT_EQ(c.AsJSON(), r.AsJSON());
    r.SetpaymentMethodID(QStringLiteral("bolbradesco"));
    EXPECT_TRUE(r.AsJSON().contains(QLatin1String(R"("payment_method_id":"bolbradesco")")));
}

TEST(MercadoPagoRegistros, PagadorSoComEmailOuComIdentificacao)
{
    struct Caso {
        const char* tipo;
        const char* numero;
        const char* json;
    };
    // With both parts empty the whole "identification" object is dropped. A type without a number
    // keeps an empty "number", while a number without a type drops the "type" key.
    const Caso casos[] = {
        {"", "", R"({"payer":{"email":"a@b.com"}})"},
        {"CPF", "", R"({"payer":{"email":"a@b.com","identification":{"type":"CPF","number":""}}})"},
        {"", "123", R"({"payer":{"email":"a@b.com","identification":{"number":"123"}}})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.json);
        TMercadoPagoPaymentRequest r;
        // Gives the method a known text that can be cut out below. The cut includes the trailing
        // comma, which works because the method is written ahead of the payer.
        r.SetpaymentMethodID(QStringLiteral("x"));
        r.payer().email = QStringLiteral("a@b.com");
        r.payer().identification().type_ = TextoParaMercadoPagoPayerIdentificationType(QString::fromLatin1(c.tipo));
        r.payer().identification().number = QString::fromLatin1(c.numero);
        QString json = r.AsJSON();
        json.remove(QStringLiteral(R"("payment_method_id":"x",)"));
        EXPECT_EQ(json, QString::fromLatin1(c.json));
    }
    // A payer with nothing but the always-written e-mail cleared is not written at all.
    TMercadoPagoPaymentRequest vazio;
    // The amount gives the record something to write, so a missing payer is not just the effect of
    // a blank record.
    vazio.transactionAmount = Reais("1");
    EXPECT_FALSE(vazio.AsJSON().contains(QLatin1String("payer")));
}

TEST(MercadoPagoRegistros, TextosDasEnumeracoes)
{
    struct Caso {
        const char* texto;
        TMercadoPagoPaymentStatus pagamento;
        TMercadoPagoRefundStatus reembolso;
    };
    // Each text goes through both converters, which trim blanks and tabs and ignore case.
    // "Charged_Back" is a payment status but not a refund one, hence mrsNone on that side. Unknown
    // or empty text gives the none value instead of an exception.
    const Caso casos[] = {
        {" APPROVED ", mpsApproved, mrsApproved},
        {"In_Process\t", mpsInProcess, mrsInProcess},
        {"Charged_Back", mpsChargedBack, mrsNone},
        {"aprovado", mpsNone, mrsNone},
        {"", mpsNone, mrsNone},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoParaMercadoPagoPaymentStatus(QString::fromLatin1(c.texto)), c.pagamento);
        EXPECT_EQ(TextoParaMercadoPagoRefundStatus(QString::fromLatin1(c.texto)), c.reembolso);
    }
    EXPECT_EQ(TextoParaMercadoPagoPayerIdentificationType(QStringLiteral(" cnpj")), mitCNPJ);
    EXPECT_EQ(MercadoPagoPayerIdentificationTypeParaTexto(mitCPF), QStringLiteral("CPF"));
    EXPECT_EQ(TextoParaMercadoPagoPayerEntityType(QStringLiteral("ASSOCIATION ")), metAssociation);
    EXPECT_EQ(TextoParaMercadoPagoPayerType(QStringLiteral("Guest")), mptGuest);
    EXPECT_EQ(TextoParaMercadoPagoRefundSourceType(QStringLiteral("BPP")), mrtBPP);
    // A null QString equals an empty one, so this pins that there is no text, not which of the two
    // it is.
    EXPECT_EQ(MercadoPagoPaymentStatusParaTexto(mpsNone), QString());
    EXPECT_EQ(MercadoPagoRefundSourceTypeParaTexto(mrtMarketplace), QStringLiteral("marketplace"));
}

TEST(MercadoPagoRegistros, PagamentoLidoComStatusDesconhecido)
{
    TMercadoPagoPayment p;
    // "on_hold" is not a status the enumeration knows. Reading must go on regardless and fill
    // everything after it, nested objects and list included.
    p.SetAsJSON(QStringLiteral(R"({"id":"123","status":"on_hold","transaction_amount":10.5,)"
                               R"("date_created":"2026-01-10T10:00:00.000-04:00",)"
                               R"("point_of_interaction":{"type":"PIX","transaction_data":{"qr_code":"000201"}},)"
                               R"("refunds":[{"id":7,"amount":2.25,"status":"approved"}]})"));
    EXPECT_EQ(p.status, mpsNone);
    EXPECT_EQ(p.id, QStringLiteral("123"));
    EXPECT_EQ(p.transactionAmount, Reais("10,50"));
    // The bias is in minutes with the sign turned round: an offset of -04:00 gives 4 * 60 = 240.
    EXPECT_EQ(p.dateCreated.Bias(), 240);
    EXPECT_EQ(p.pointOfInteraction().transactionData().qrcode, QStringLiteral("000201"));
    // ASSERT ends the test here on a wrong count, so Items(0) is not asked of an empty list.
    ASSERT_EQ(p.refunds().Count(), 1);
    EXPECT_EQ(p.refunds().Items(0)->id, 7);
    EXPECT_EQ(p.refunds().Items(0)->amount, Reais("2,25"));
    TMercadoPagoPayment c;
    c.Assign(p);
    // Comparing the texts covers nested objects and the refund list in one go, but a field that is
    // not written would go unnoticed.
    EXPECT_EQ(c.AsJSON(), p.AsJSON());
}

TEST(MercadoPagoRegistros, ReembolsoSemOrigemEPedidoDeZero)
{
    TMercadoPagoRefund r;
    r.SetAsJSON(QStringLiteral(R"({"id":99,"payment_id":5,"amount":3,"status":"in_process"})"));
    // source() can be used even though the JSON had no such key: it gives an object with type
    // mrtNone that reports itself empty and is not written back.
    EXPECT_EQ(r.source().type_, mrtNone);
    EXPECT_TRUE(r.source().IsEmpty());
    EXPECT_EQ(r.status, mrsInProcess);
    EXPECT_FALSE(r.AsJSON().contains(QLatin1String("source")));
    // A whole amount still gets one decimal place: 3 is read and 3.0 is written.
    EXPECT_TRUE(r.AsJSON().contains(QLatin1String(R"("amount":3.0)")));

    TMercadoPagoRefundRequest pedido;
    // An amount that was not set is left out, not written as 0.0.
    EXPECT_EQ(pedido.AsJSON(), QStringLiteral("{}"));
    pedido.amount = Reais("10,50");
    EXPECT_EQ(pedido.AsJSON(), QStringLiteral(R"({"amount":10.5})"));
}

TEST(MercadoPagoRegistros, ErroLidoMasNuncaEscrito)
{
    TMercadoPagoError e;
    e.SetAsJSON(QStringLiteral(R"({"message":"invalid","error":"bad_request","status":400,)"
                               R"("cause":[{"code":4020,"description":"d","data":"x"}]})"));
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.error, QStringLiteral("bad_request"));
    ASSERT_EQ(e.cause().Count(), 1);
    EXPECT_EQ(e.cause().Items(0)->code, 4020);
    // The fields hold values at this point, so "{}" shows that the record writes none of them even
    // when filled.
    EXPECT_EQ(e.AsJSON(), QStringLiteral("{}"));
}

TEST(MercadoPagoRegistros, BuscaComPaginaEResultados)
{
    TMercadoPagoConsultedPayments b;
    b.SetAsJSON(QStringLiteral(R"({"paging":{"total":2,"limit":30,"offset":0},)"
                               R"("results":[{"id":"1","status":"approved"},{"id":"2","status":"pending"}]})"));
    EXPECT_EQ(b.paging().total, 2);
    ASSERT_EQ(b.results().Count(), 2);
    EXPECT_EQ(b.results().Items(1)->status, mpsPending);
    TMercadoPagoPaymentUpdate u;
    u.status = mpsCancelled;
    u.transactionAmount = Reais("7");
    // Only the two fields that were set appear, the status as its lower-case text and 7 as 7.0.
    EXPECT_EQ(u.AsJSON(), QStringLiteral(R"({"status":"cancelled","transaction_amount":7.0})"));
}

} // namespace
