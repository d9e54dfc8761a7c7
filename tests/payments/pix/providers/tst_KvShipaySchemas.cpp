/*
 * Checks the Shipay records against literal JSON, together with the converters for status and date
 * texts. Data goes both ways: literals are parsed into fields, and filled records are compared
 * with the exact text they write, with the due-date test doing both on the same record type. The
 * buyer and order setters clean or refuse their input before it is stored, so those tests look at
 * the field first and the JSON afterwards. The date test depends on the local time zone and
 * therefore sets one up before anything else.
 */
#include "payments/pix/providers/KvShipaySchemas.h"

#include <gtest/gtest.h>

#include "FusoDeTeste.h"

using namespace kalvo;
using namespace kalvo::pix;

namespace {

TEST(ShipayRegistros, SaldoEmCentavos)
{
    TShipayOrderInfo i;
    i.SetAsJSON(QStringLiteral(R"({"order_id":"o1","status":"approved","balance":1050,"paid_amount":10.5})"));
    // The same sum arrives in two units. "balance" counts cents, so 1050 / 100 = 10,50, while
    // "paid_amount" is already 10.5 in reais.
    EXPECT_EQ(i.balance, Currency::FromString(QStringLiteral("10,50")));
    EXPECT_EQ(i.paid_amount, Currency::FromString(QStringLiteral("10,50")));
    // Writing turns the balance back into cents. The comma in the searched text makes sure the
    // number ends there, so neither 1050.0 nor 10500 would pass.
    EXPECT_TRUE(i.AsJSON().contains(QLatin1String(R"("balance":1050,)"))) << i.AsJSON().toStdString();
}

TEST(ShipayRegistros, TextosDoStatus)
{
    struct Caso {
        const char* texto;
        TShipayOrderStatus status;
    };
    // Blanks around the text and its case are ignored. "pendingv" is a status of its own, and
    // "paid" is not known, so it gives spsNone just as the empty text does.
    const Caso casos[] = {
        {" APPROVED ", spsApproved}, {"Partial_Refunded", spsPartial_Refunded},
        {"pendingv", spsPendingV},   {"refund_pending", spsRefundPending},
        {"paid", spsNone},           {"", spsNone},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TextoParaShipayOrderStatus(QString::fromLatin1(c.texto)), c.status) << c.texto;
    EXPECT_EQ(ShipayOrderStatusParaTexto(spsPartial_Refunded), QStringLiteral("partial_refunded"));
    EXPECT_EQ(ShipayOrderStatusParaTexto(spsNone), QString());
}

TEST(ShipayRegistros, CompradorConfereDocumentoEEmail)
{
    TShipayBuyer b;
    // The punctuation is taken out before storing, leaving the 11 digits of a CPF or, further
    // down, the 14 of a CNPJ.
    b.Setcpf_cnpj(QStringLiteral("123.456.789-09"));
    EXPECT_EQ(b.cpf_cnpj(), QStringLiteral("12345678909"));
    b.Setcpf_cnpj(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(b.cpf_cnpj(), QStringLiteral("11222333000181"));
    // The check digits do not fit: for 111.111.111 the weighted sums 54 and 65 both leave 10
    // modulo 11, so both digits come to 1 and the final 2 is wrong.
    EXPECT_THROW(b.Setcpf_cnpj(QStringLiteral("111.111.111-12")), EKvPixException);
    EXPECT_EQ(b.cpf_cnpj(), QStringLiteral("11222333000181")); // the old value stays
    b.Setemail(QStringLiteral("  ana@example.com "));
    EXPECT_EQ(b.email(), QStringLiteral("ana@example.com"));
    // Nothing follows the "@", so the address is refused, and the one stored before it must
    // survive.
    EXPECT_THROW(b.Setemail(QStringLiteral("ana@")), EKvPixException);
    EXPECT_EQ(b.email(), QStringLiteral("ana@example.com"));
    // Empty input is accepted and clears the field instead of raising, and the cleared fields then
    // vanish from the JSON below.
    b.Setcpf_cnpj({});
    b.Setemail({});
    b.name = QStringLiteral("Ana");
    EXPECT_EQ(b.AsJSON(), QStringLiteral(R"({"buyer":{"name":"Ana"}})"));
}

TEST(ShipayRegistros, PedidoEmOrdemComCarteiraMinuscula)
{
    TShipayOrder o;
    o.Setwallet(QStringLiteral("  PIX "));
    EXPECT_EQ(o.wallet(), QStringLiteral("pix"));
    o.order_ref = QStringLiteral("Venda 1-kv");
    o.total = Currency::FromString(QStringLiteral("10,5"));
    // New() adds the entry to the order's own list and returns it for filling; the test does not
    // free it.
    TShipayItem* i = o.items().New();
    i->item_title = QStringLiteral("Cafe");
    i->quantity = 2;
    i->unit_price = Currency::FromString(QStringLiteral("5,25"));
    o.buyer().name = QStringLiteral("Ana");
    // The keys come out in alphabetical order here, not in the order they were set. The item's
    // empty "ean" and "sku" are still written, and the quantity 2 becomes 2.0.
    EXPECT_EQ(o.AsJSON(), QStringLiteral(R"({"buyer":{"name":"Ana"},"items":[{"ean":"","item_title":"Cafe",)"
                                         R"("quantity":2.0,"sku":"","unit_price":5.25}],"order_ref":"Venda 1-kv",)"
                                         R"("total":10.5,"wallet":"pix"})"));
}

TEST(ShipayRegistros, DatasDasRespostas)
{
    // Built before the table and kept until the test ends. São Paulo is three hours behind UTC on
    // this date, so 14:00 GMT and 12:00 at -0200 both read as 11:00 on the local clock.
    kalvo::pix::teste::FusoDeTeste fuso("America/Sao_Paulo");
    struct Caso {
        const char* texto;
        QDateTime esperado;
    };
    // The expected values are marked Qt::UTC although they hold the clock reading: text without a
    // zone keeps its digits, and the RFC 2822 rows carry the local time under the same mark. Empty
    // or unreadable text gives an invalid date.
    const Caso casos[] = {
        {"2026-01-10T11:00:00", QDateTime(QDate(2026, 1, 10), QTime(11, 0), Qt::UTC)},
        {"2026-01-10 11:00:00.250", QDateTime(QDate(2026, 1, 10), QTime(11, 0, 0, 250), Qt::UTC)},
        // RFC 2822 carries its zone: the clock is the local one.
        {"Sat, 10 Jan 2026 14:00:00 GMT", QDateTime(QDate(2026, 1, 10), QTime(11, 0), Qt::UTC)},
        {"10 Jan 2026 12:00:00 -0200", QDateTime(QDate(2026, 1, 10), QTime(11, 0), Qt::UTC)},
        {"", QDateTime()},
        {"amanha", QDateTime()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoShipayParaDataHora(QString::fromLatin1(c.texto)), c.esperado);
        TShipayOrderCreated o;
        // Reads the same text through a record, so the field has to agree with the bare converter
        // in every row.
        o.SetAsJSON(QStringLiteral(R"({"order_id":"o1","expiration_date":"%1"})").arg(QLatin1String(c.texto)));
        EXPECT_EQ(o.expiration_date, c.esperado);
    }
    TShipayOrderCreated vazio;
    vazio.order_id = QStringLiteral("o1");
    // An unset date keeps its key with an empty string, unlike the buyer's fields, which disappear
    // when empty.
    EXPECT_TRUE(vazio.AsJSON().contains(QLatin1String(R"("expiration_date":"")")));
}

TEST(ShipayRegistros, CarteirasELista)
{
    TShipayWalletArray w;
    // The array record takes the enclosing object and finds its entries under "wallets". The
    // second entry has no "Active" key and must be read all the same.
    w.SetAsJSON(
        QStringLiteral(R"({"wallets":[{"Active":true,"wallet":"pix","minimum_payment":1},{"wallet":"picpay"}]})"));
    ASSERT_EQ(w.Count(), 2);
    EXPECT_TRUE(w.Items(0)->Active);
    EXPECT_EQ(w.Items(1)->wallet, QStringLiteral("picpay"));
    TShipayWallet so;
    so.Active = true;
    EXPECT_TRUE(so.IsEmpty()); // the flag alone does not fill it

    TShipayOrdersList l;
    l.SetAsJSON(QStringLiteral(R"({"count":1,"total":1,"data":[{"order_id":"o1","status":"approved",)"
                               R"("order_created_at":"2026-01-10T10:00:00.000Z","total_order":3}]})"));
    ASSERT_EQ(l.data().Count(), 1);
    // The trailing Z and the milliseconds are accepted, and the 10:00 stays 10:00 in UTC.
    EXPECT_EQ(l.data().Items(0)->order_created_at, QDateTime(QDate(2026, 1, 10), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(l.data().Items(0)->total_order, Currency::FromInt(3));
}

TEST(ShipayRegistros, PedidoComVencimento)
{
    struct Caso {
        TKvPIXDescontoModalidade modalidade;
        const char* desconto; // nullptr: no "discount"
    };
    // The modality decides what the discount holds: 1 writes the list of fixed dates, 3 writes the
    // single value, and pdmNenhum leaves the whole object out.
    const Caso casos[] = {
        {pdmNenhum, nullptr},
        {TKvPIXDescontoModalidade(1), R"({"modality":1,"fixed_date":[{"date":"2026-02-01","value":2.5}]})"},
        {TKvPIXDescontoModalidade(3), R"({"modality":3,"value":1.5})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.modalidade));
        TShipayOrderDueDate o;
        o.order_ref = QStringLiteral("r");
        o.calendar().SetdataDeVencimento(QDate(2026, 2, 10));
        o.calendar().SetvalidadeAposVencimento(5);
        o.amount_details().fine().modalidade = pvmPercentual;
        o.amount_details().fine().valorPerc = Currency::FromInt(2);
        // The single value and the fixed date are both filled in every case, so the modality alone
        // makes the difference. Modality 1 ignores the 1,5 and modality 3 ignores the dated 2,5.
        TShipayAmountDetailsDiscount& d = o.amount_details().discount();
        d.modalidade = c.modalidade;
        d.valorPerc = Currency::FromString(QStringLiteral("1,5"));
        TKvPIXDescontoDataFixa* f = d.descontosDataFixa().New();
        f->data = QDate(2026, 2, 1);
        f->valorPerc = Currency::FromString(QStringLiteral("2,5"));
        const QString json = o.AsJSON();
        // The discount text brings its own trailing comma into %1, so without a discount "fine"
        // follows the opening brace directly. The zero total and the empty wallet are written even
        // though they were not set.
        const QString esperado =
            QStringLiteral(
                R"({"order_ref":"r","total":0.0,"wallet":"","amount_details":{%1"fine":{"modality":2,"value":2.0}},)"
                R"("calendar":{"due_date":"2026-02-10","days_valid_after_due":5}})")
                .arg(c.desconto ? QStringLiteral(R"("discount":%1,)").arg(QLatin1String(c.desconto)) : QString());
        EXPECT_EQ(json, esperado);
        TShipayOrderDueDate lido;
        lido.SetAsJSON(json);
        // Writing what was read must give the same text again. The discount part that the modality
        // left out cannot come back, and the comparison does not need it.
        EXPECT_EQ(lido.AsJSON(), json);
    }
}

} // namespace
