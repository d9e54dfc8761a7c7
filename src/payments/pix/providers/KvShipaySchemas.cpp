/*
 * Turns Shipay's order records into JSON and back. Each record with plain fields lists them in a
 * table from Campos, which pairs a JSON key with a pointer to the member, and leaves those fields
 * to the shared base class. What the table doesn't hold (timestamps, the item quantity, a cent
 * amount, child records) is handled by hand, so a new member of that kind needs a line in Clear,
 * Assign and both JSON methods, and in IsEmpty if it should count. Records with children pass
 * their own JSON object down to them. Order timestamps share one pair of helpers, while the
 * due-date parts write their modes and calendar keys themselves.
 */
#include "payments/pix/providers/KvShipaySchemas.h"

#include "dfe/codes/KvValidador.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXSchemasDevedor.h"
#include "payments/pix/api/KvPIXSchemasPix.h"

#include <QRegularExpression>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

// The position is the enum's number: spsApproved is 3 and StatusDosPedidos[3] is "approved". A new
// status must take the same place here and in TShipayOrderStatus, or the later ones would be
// written and read as their neighbours. The empty text at 0 stands for spsNone.
const char* const StatusDosPedidos[] = {"",        "pending",  "pendingv",       "approved",        "cancelled",
                                        "expired", "refunded", "refund_pending", "partial_refunded"};

constexpr auto Sempre = TKvPIXCampo::escSempre;

// Dates go out as the clock time, without a zone.
void EscreverDataShipay(ordered_json& AJSon, const char* chave, const QDateTime& valor, bool sempre)
{
    // A null date leaves the key out unless sempre asks for it; then the key goes out with an
    // empty text, which LerDataShipay reads back as null.
    if (valor.isValid())
        AJSon[chave] = DataHoraParaTextoPIX(valor, QString()).toStdString();
    else if (sempre)
        AJSon[chave] = "";
}

QDateTime LerDataShipay(const ordered_json& AJSon, const char* chave)
{
    return TextoShipayParaDataHora(LerTextoPIX(AJSon, chave));
}

void EscreverNumero(ordered_json& AJSon, const char* chave, Currency valor)
{
    AJSon[chave] = valor.ToDouble();
}

} // namespace

QString ShipayOrderStatusParaTexto(TShipayOrderStatus valor)
{
    return TextoDaTabelaPIX(StatusDosPedidos, int(std::size(StatusDosPedidos)), int(valor));
}

TShipayOrderStatus TextoParaShipayOrderStatus(const QString& texto)
{
    return TShipayOrderStatus(ValorDaTabelaPIX(StatusDosPedidos, int(std::size(StatusDosPedidos)), texto));
}

QDateTime TextoShipayParaDataHora(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    // The first four characters choose the format: "2022-07-05 14:30:00" starts with digits and
    // takes the PIX path, "Tue, 05 Jul 2022 14:30:00 GMT" starts with a weekday and falls through
    // to RFC 2822. Being static, the pattern is built once and shared by later calls.
    static const QRegularExpression ano(QStringLiteral("^\\d{4}"));
    if (ano.match(t).hasMatch()) {
        try {
            return TextoPIXParaDataHora(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')));
        } catch (const EKvPixException&) {
            // A malformed date counts as no date, so one bad text doesn't stop the reading of the
            // whole answer. Other exception types still pass through.
            return {};
        }
    }
    QDateTime d = QDateTime::fromString(t, Qt::RFC2822Date);
    if (!d.isValid()) {
        // Qt reads only numeric zones; HTTP dates name theirs.
        static const QRegularExpression nome(QStringLiteral("\\s(GMT|UTC|UT)$"));
        // The zone name is swapped for its numeric equal before the second try: "14:30:00 GMT"
        // becomes "14:30:00 +0000". The pattern is tied to the end of the text, so only a trailing
        // name is touched.
        d = QDateTime::fromString(QString(t).replace(nome, QStringLiteral(" +0000")), Qt::RFC2822Date);
    }
    if (!d.isValid())
        return {};
    // On a machine at UTC-3, 14:30 GMT becomes 11:30 local. The result is then rebuilt with those
    // same digits and a UTC label. That is a relabelling, not a conversion, so converting the
    // value to another zone later would shift a time that is already local.
    const QDateTime local = d.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC); // the clock, as the other dates keep it
}

TShipayWallet::TShipayWallet(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    TShipayWallet::Clear();
}

TKvPIXCampos TShipayWallet::Campos()
{
    // The pointers refer to members of this very object, so a table is good only for the object
    // that built it. Active isn't listed and is handled separately by Clear, Assign and the two
    // JSON methods.
    return {{"friendly_name", &friendly_name, Sempre},
            {"logo", &logo, Sempre},
            {"minimum_payment", &minimum_payment, Sempre},
            {"pix_dict_key", &pix_dict_key, Sempre},
            {"pix_psp", &pix_psp, Sempre},
            {"wallet", &wallet, Sempre},
            {"wallet_setting_id", &wallet_setting_id, Sempre},
            {"wallet_setting_name", &wallet_setting_name, Sempre}};
}

void TShipayWallet::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    Active = false;
}

void TShipayWallet::Assign(const TShipayWallet& Source)
{
    CopiarCampos(Source);
    Active = Source.Active;
}

void TShipayWallet::AssignSchema(const TKvPIXSchema& Source)
{
    // A source of another type fails the cast and leaves this wallet unchanged, without an error.
    if (const auto* w = dynamic_cast<const TShipayWallet*>(&Source))
        Assign(*w);
}

void TShipayWallet::DoWriteToJSon(ordered_json& AJSon) const
{
    AJSon["Active"] = Active;
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
}

void TShipayWallet::DoReadFromJSon(const ordered_json& AJSon)
{
    Active = LerBooleanoPIX(AJSon, "Active");
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
}

TShipayItem::TShipayItem(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    TShipayItem::Clear();
}

TKvPIXCampos TShipayItem::Campos()
{
    return {{"ean", &ean, Sempre},
            {"item_title", &item_title, Sempre},
            {"sku", &sku, Sempre},
            {"unit_price", &unit_price, Sempre},
            {"name", &name}};
}

void TShipayItem::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    quantity = 0;
}

bool TShipayItem::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && quantity == 0;
}

void TShipayItem::Assign(const TShipayItem& Source)
{
    CopiarCampos(Source);
    quantity = Source.quantity;
}

void TShipayItem::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* i = dynamic_cast<const TShipayItem*>(&Source))
        Assign(*i);
}

void TShipayItem::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    // The quantity isn't in the table, so it lands after the table's keys; the reordering then
    // moves it between item_title and sku.
    AJSon["quantity"] = quantity;
    OrdenarChavesPIX(AJSon, {"ean", "item_title", "quantity", "sku", "unit_price", "name"});
}

void TShipayItem::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    const auto it = AJSon.find("quantity");
    // Only a JSON number is taken: 1.5 and 2 are read, while a missing key, null or the text "2"
    // gives 0. The type check comes first because get<double> throws on a text.
    quantity = it != AJSon.end() && it->is_number() ? it->get<double>() : 0;
}

TShipayBuyer::TShipayBuyer(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

void TShipayBuyer::Setcpf_cnpj(const QString& valor)
{
    if (valor == cpf_cnpj_)
        return;
    QString d;
    // Punctuation falls away before the length decides the check: a number in the form
    // 00.000.000/0000-00 leaves 14 characters and goes as a CNPJ, one in the form 000.000.000-00
    // leaves 11 and goes as a CPF. The limit of 128 drops letters and digits outside ASCII, which
    // isLetterOrNumber alone would let in.
    for (QChar c : valor)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            d += c.toUpper();
    cpf_cnpj_ = DocumentoConferidoPIX(d, d.size() > 11);
}

void TShipayBuyer::Setemail(const QString& valor)
{
    if (valor == email_)
        return;
    const QString t = valor.trimmed();
    // An empty text skips the check, which is how an address is removed. The assignment stands
    // after the check, so an exception leaves the old address in place.
    if (!t.isEmpty())
        LevantarSeErroPIX(TKvValidador::ValidarEmail(t));
    email_ = t;
}

TKvPIXCampos TShipayBuyer::Campos()
{
    // The table points at the private strings themselves, not at the setters, so the setters'
    // normalizing and checks don't run for values stored through it.
    return {{"cpf_cnpj", &cpf_cnpj_}, {"email", &email_}, {"name", &name, Sempre}, {"phone", &phone}};
}

TShipayOrderError::TShipayOrderError(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

TKvPIXCampos TShipayOrderError::Campos()
{
    return {{"code", &code, Sempre}, {"message", &message, Sempre}};
}

TShipayOrder::TShipayOrder(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName),
      buyer_(std::make_unique<TShipayBuyer>()),
      items_(std::make_unique<TShipayItemArray>())
{
    TShipayOrder::Clear();
}

TShipayOrder::~TShipayOrder() = default;

TKvPIXCampos TShipayOrder::Campos()
{
    return {{"callback_url", &callback_url}, {"expiration", &expiration}, {"order_ref", &order_ref, Sempre},
            {"pix_dict_key", &pix_dict_key}, {"total", &total, Sempre},   {"wallet", &wallet_, Sempre}};
}

void TShipayOrder::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    buyer_->Clear();
    items_->Clear();
}

bool TShipayOrder::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && buyer_->IsEmpty() && items_->IsEmpty();
}

void TShipayOrder::Assign(const TShipayOrder& Source)
{
    CopiarCampos(Source);
    buyer_->Assign(*Source.buyer_);
    items_->Assign(*Source.items_);
}

void TShipayOrder::DoWriteToJSon(ordered_json& AJSon) const
{
    // The children receive the order's own JSON object and bring their key names, "buyer" and
    // "items", from their constructors. Going first puts those keys ahead of the order's plain
    // fields.
    buyer_->WriteToJSon(AJSon);
    items_->WriteToJSon(AJSon);
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
}

void TShipayOrder::DoReadFromJSon(const ordered_json& AJSon)
{
    buyer_->ReadFromJSon(AJSon);
    items_->ReadFromJSon(AJSon);
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
}

TShipayOrderBase::TShipayOrderBase(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName) {}

TKvPIXCampos TShipayOrderBase::Campos()
{
    // The status is bound together with its two conversion functions, so JSON carries the text,
    // such as "refund_pending", while the member holds the enum.
    return {{"order_id", &order_id, Sempre},
            {"status", CampoEnumPIX<ShipayOrderStatusParaTexto, TextoParaShipayOrderStatus>(status), Sempre}};
}

TShipayOrderCreated::TShipayOrderCreated(const QString& ObjectName) : TShipayOrderBase(ObjectName)
{
    TShipayOrderCreated::Clear();
}

TKvPIXCampos TShipayOrderCreated::Campos()
{
    // The base table comes first and the record's own fields are appended. Naming the base class
    // is essential: an unqualified Campos() would call this method again without end.
    TKvPIXCampos c = TShipayOrderBase::Campos();
    c.insert(c.end(), {{"deep_link", &deep_link},
                       {"pix_dict_key", &pix_dict_key},
                       {"pix_psp", &pix_psp},
                       {"qr_code", &qr_code, Sempre},
                       {"qr_code_text", &qr_code_text, Sempre},
                       {"wallet", &wallet, Sempre}});
    return c;
}

void TShipayOrderCreated::Clear()
{
    TShipayOrderBase::Clear();
    expiration_date = {};
}

bool TShipayOrderCreated::IsEmpty() const
{
    return TShipayOrderBase::IsEmpty() && !expiration_date.isValid();
}

void TShipayOrderCreated::Assign(const TShipayOrderCreated& Source)
{
    CopiarCampos(Source);
    expiration_date = Source.expiration_date;
}

void TShipayOrderCreated::DoWriteToJSon(ordered_json& AJSon) const
{
    TShipayOrderBase::DoWriteToJSon(AJSon);
    // Unlike the dates of the other order records, this one goes out even when null, as an empty
    // text. It is added after the table's keys, and the reordering below puts it in its place
    // after deep_link.
    EscreverDataShipay(AJSon, "expiration_date", expiration_date, true);
    OrdenarChavesPIX(AJSon, {"order_id", "status", "deep_link", "expiration_date", "pix_dict_key", "pix_psp", "qr_code",
                             "qr_code_text", "wallet"});
}

void TShipayOrderCreated::DoReadFromJSon(const ordered_json& AJSon)
{
    TShipayOrderBase::DoReadFromJSon(AJSon);
    expiration_date = LerDataShipay(AJSon, "expiration_date");
}

TShipayOrderInfo::TShipayOrderInfo(const QString& ObjectName)
    : TShipayOrderBase(ObjectName), items_(std::make_unique<TShipayItemArray>())
{
    TShipayOrderInfo::Clear();
}

TShipayOrderInfo::~TShipayOrderInfo() = default;

TKvPIXCampos TShipayOrderInfo::Campos()
{
    TKvPIXCampos c = TShipayOrderBase::Campos();
    c.insert(c.end(), {{"external_id", &external_id},
                       {"paid_amount", &paid_amount},
                       {"pix_psp", &pix_psp},
                       {"total_order", &total_order},
                       {"wallet", &wallet, Sempre},
                       {"wallet_payment_id", &wallet_payment_id},
                       {"message", &message}});
    return c;
}

void TShipayOrderInfo::Clear()
{
    TShipayOrderBase::Clear();
    items_->Clear();
    balance = {};
    created_at = expiration_date = payment_date = updated_at = {};
}

bool TShipayOrderInfo::IsEmpty() const
{
    return TShipayOrderBase::IsEmpty() && items_->IsEmpty() && balance.EhZero() && !created_at.isValid()
           && !expiration_date.isValid() && !payment_date.isValid() && !updated_at.isValid();
}

void TShipayOrderInfo::Assign(const TShipayOrderInfo& Source)
{
    CopiarCampos(Source);
    items_->Assign(*Source.items_);
    balance = Source.balance;
    created_at = Source.created_at;
    expiration_date = Source.expiration_date;
    payment_date = Source.payment_date;
    updated_at = Source.updated_at;
}

void TShipayOrderInfo::DoWriteToJSon(ordered_json& AJSon) const
{
    TShipayOrderBase::DoWriteToJSon(AJSon);
    items_->WriteToJSon(AJSon);
    // A zero balance leaves the key out. Rounding matters because the product is a double: 19.99
    // times 100 gives 1998.9999999999998, which a plain cast would cut to 1998, while llround
    // gives 1999.
    if (!balance.EhZero())
        AJSon["balance"] = std::llround(balance.ToDouble() * 100);
    EscreverDataShipay(AJSon, "created_at", created_at, false);
    EscreverDataShipay(AJSon, "expiration_date", expiration_date, false);
    EscreverDataShipay(AJSon, "payment_date", payment_date, false);
    EscreverDataShipay(AJSon, "updated_at", updated_at, false);
    OrdenarChavesPIX(AJSon, {"order_id", "status", "items", "balance", "external_id", "paid_amount", "pix_psp",
                             "total_order", "wallet", "wallet_payment_id", "message", "created_at", "expiration_date",
                             "payment_date", "updated_at"});
}

void TShipayOrderInfo::DoReadFromJSon(const ordered_json& AJSon)
{
    TShipayOrderBase::DoReadFromJSon(AJSon);
    items_->ReadFromJSon(AJSon);
    // Undoes the factor of 100 applied when writing: 1999 becomes 19.99.
    balance = Currency::Quociente(LerValorPIX(AJSon, "balance"), 100, 4);
    created_at = LerDataShipay(AJSon, "created_at");
    expiration_date = LerDataShipay(AJSon, "expiration_date");
    payment_date = LerDataShipay(AJSon, "payment_date");
    updated_at = LerDataShipay(AJSon, "updated_at");
}

TShipayOrderData::TShipayOrderData(const QString& ObjectName) : TShipayOrderBase(ObjectName)
{
    TShipayOrderData::Clear();
}

TKvPIXCampos TShipayOrderData::Campos()
{
    TKvPIXCampos c = TShipayOrderBase::Campos();
    c.insert(c.end(), {{"customer_id", &customer_id, Sempre},
                       {"customer_name", &customer_name, Sempre},
                       {"store_id", &store_id, Sempre},
                       {"store_name", &store_name, Sempre},
                       {"store_pos_id", &store_pos_id, Sempre},
                       {"store_pos_name", &store_pos_name, Sempre},
                       {"total_order", &total_order, Sempre},
                       {"wallet_payment_id", &wallet_payment_id, Sempre}});
    return c;
}

void TShipayOrderData::Clear()
{
    TShipayOrderBase::Clear();
    order_created_at = order_expiration_date = order_payment_date = order_updated_at = {};
}

bool TShipayOrderData::IsEmpty() const
{
    return TShipayOrderBase::IsEmpty() && !order_created_at.isValid() && !order_expiration_date.isValid()
           && !order_payment_date.isValid() && !order_updated_at.isValid();
}

void TShipayOrderData::Assign(const TShipayOrderData& Source)
{
    // The table starts with the base class's entries, so order_id and status are copied here as
    // well; only the four dates need lines of their own.
    CopiarCampos(Source);
    order_created_at = Source.order_created_at;
    order_expiration_date = Source.order_expiration_date;
    order_payment_date = Source.order_payment_date;
    order_updated_at = Source.order_updated_at;
}

void TShipayOrderData::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* d = dynamic_cast<const TShipayOrderData*>(&Source))
        Assign(*d);
}

void TShipayOrderData::DoWriteToJSon(ordered_json& AJSon) const
{
    TShipayOrderBase::DoWriteToJSon(AJSon);
    EscreverDataShipay(AJSon, "order_created_at", order_created_at, false);
    EscreverDataShipay(AJSon, "order_expiration_date", order_expiration_date, false);
    EscreverDataShipay(AJSon, "order_payment_date", order_payment_date, false);
    EscreverDataShipay(AJSon, "order_updated_at", order_updated_at, false);
    OrdenarChavesPIX(AJSon, {"order_id", "status", "customer_id", "customer_name", "order_created_at",
                             "order_expiration_date", "order_payment_date", "order_updated_at", "store_id",
                             "store_name", "store_pos_id", "store_pos_name", "total_order", "wallet_payment_id"});
}

void TShipayOrderData::DoReadFromJSon(const ordered_json& AJSon)
{
    TShipayOrderBase::DoReadFromJSon(AJSon);
    order_created_at = LerDataShipay(AJSon, "order_created_at");
    order_expiration_date = LerDataShipay(AJSon, "order_expiration_date");
    order_payment_date = LerDataShipay(AJSon, "order_payment_date");
    order_updated_at = LerDataShipay(AJSon, "order_updated_at");
}

TShipayOrdersList::TShipayOrdersList(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName), data_(std::make_unique<TShipayOrderDataArray>())
{
    TShipayOrdersList::Clear();
}

TShipayOrdersList::~TShipayOrdersList() = default;

TKvPIXCampos TShipayOrdersList::Campos()
{
    return {{"count", &count, Sempre}, {"offset", &offset, Sempre}, {"total", &total, Sempre}};
}

void TShipayOrdersList::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    data_->Clear();
}

bool TShipayOrdersList::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && data_->IsEmpty();
}

void TShipayOrdersList::Assign(const TShipayOrdersList& Source)
{
    CopiarCampos(Source);
    data_->Assign(*Source.data_);
}

void TShipayOrdersList::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    data_->WriteToJSon(AJSon);
}

void TShipayOrdersList::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    data_->ReadFromJSon(AJSon);
}

namespace {

// Serves the record types whose mode enums differ but whose members share the names modalidade and
// valorPerc. The discount has its own writer because it may carry dated entries instead of one
// value.
template <class T>
void EscreverModalidade(ordered_json& AJSon, const T& r)
{
    if (int(r.modalidade) == 0)
        return;
    AJSon["modality"] = int(r.modalidade);
    AJSon["value"] = r.valorPerc.ToDouble();
}

// M is the mode's enum and can't be deduced from the arguments, so callers name it; T stands
// before it and must then be named too.
template <class T, class M>
void LerModalidade(const ordered_json& AJSon, T& r)
{
    r.modalidade = M(LerInteiroPIX(AJSon, "modality"));
    r.valorPerc = LerValorPIX(AJSon, "value");
}

QDate LerDataDoCalendario(const QString& texto)
{
    return TextoShipayParaDataHora(texto).date();
}

} // namespace

void TShipayAmountDetailsValue::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverModalidade(AJSon, *this);
}

void TShipayAmountDetailsValue::DoReadFromJSon(const ordered_json& AJSon)
{
    LerModalidade<TShipayAmountDetailsValue, TKvPIXValoresModalidade>(AJSon, *this);
}

void TShipayAmountDetailsInterest::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverModalidade(AJSon, *this);
}

void TShipayAmountDetailsInterest::DoReadFromJSon(const ordered_json& AJSon)
{
    LerModalidade<TShipayAmountDetailsInterest, TKvPIXJurosModalidade>(AJSon, *this);
}

void TShipayAmountDetailsDiscount::DoWriteToJSon(ordered_json& AJSon) const
{
    const int m = int(modalidade);
    if (m == 0)
        return;
    AJSon["modality"] = m;
    // Mode 3 with 2.5 gives {"modality": 3, "value": 2.5}. Modes 1 and 2 go on to the list below,
    // and the record's own valorPerc isn't written for them.
    if (m > 2) {
        AJSon["value"] = valorPerc.ToDouble();
        return;
    }
    ordered_json datas = ordered_json::array();
    for (int i = 0; i < descontosDataFixa().Count(); ++i) {
        const TKvPIXDescontoDataFixa& d = *descontosDataFixa().Items(i);
        ordered_json o = ordered_json::object();
        EscreverDataPIX(o, "date", d.data);
        // A dated entry of value 0 keeps its date but has no value key.
        if (!d.valorPerc.EhZero())
            o["value"] = d.valorPerc.ToDouble();
        datas.push_back(std::move(o));
    }
    AJSon["fixed_date"] = std::move(datas);
}

void TShipayAmountDetailsDiscount::DoReadFromJSon(const ordered_json& AJSon)
{
    modalidade = TKvPIXDescontoModalidade(LerInteiroPIX(AJSon, "modality"));
    valorPerc = LerValorPIX(AJSon, "value");
    const auto it = AJSon.find("fixed_date");
    // A missing fixed_date, or one that isn't an array, just ends the reading; mode and value are
    // already set by then, whichever mode it is.
    if (it == AJSon.end() || !it->is_array())
        return;
    for (const ordered_json& o : *it) {
        // New adds the entry to the list and returns it for filling. The loop doesn't empty the
        // list first, so it counts on one that is empty at entry.
        TKvPIXDescontoDataFixa* d = descontosDataFixa().New();
        d->data = LerDataPIX(o, "date");
        d->valorPerc = LerValorPIX(o, "value");
    }
}

// The fine and the rebate share one class, so only the names passed here keep their JSON keys
// apart. All four parts are built before Clear runs, since Clear dereferences them.
TShipayAmountDetails::TShipayAmountDetails(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      discount_(std::make_unique<TShipayAmountDetailsDiscount>()),
      fine_(std::make_unique<TShipayAmountDetailsValue>(QStringLiteral("fine"))),
      interest_(std::make_unique<TShipayAmountDetailsInterest>()),
      rebate_(std::make_unique<TShipayAmountDetailsValue>(QStringLiteral("rebate")))
{
    TShipayAmountDetails::Clear();
}

TShipayAmountDetails::~TShipayAmountDetails() = default;

void TShipayAmountDetails::Clear()
{
    discount_->Clear();
    fine_->Clear();
    interest_->Clear();
    rebate_->Clear();
}

bool TShipayAmountDetails::IsEmpty() const
{
    return discount_->IsEmpty() && fine_->IsEmpty() && interest_->IsEmpty() && rebate_->IsEmpty();
}

void TShipayAmountDetails::Assign(const TShipayAmountDetails& Source)
{
    discount_->Assign(*Source.discount_);
    fine_->Assign(*Source.fine_);
    interest_->Assign(*Source.interest_);
    rebate_->Assign(*Source.rebate_);
}

void TShipayAmountDetails::DoWriteToJSon(ordered_json& AJSon) const
{
    discount_->WriteToJSon(AJSon);
    fine_->WriteToJSon(AJSon);
    interest_->WriteToJSon(AJSon);
    rebate_->WriteToJSon(AJSon);
}

void TShipayAmountDetails::DoReadFromJSon(const ordered_json& AJSon)
{
    discount_->ReadFromJSon(AJSon);
    fine_->ReadFromJSon(AJSon);
    interest_->ReadFromJSon(AJSon);
    rebate_->ReadFromJSon(AJSon);
}

void TShipayCalendar::DoWriteToJSon(ordered_json& AJSon) const
{
    // The base class's writer isn't called, so the PIX key names stay out and these two take their
    // place. The number of days goes out even when it is 0.
    EscreverDataPIX(AJSon, "due_date", dataDeVencimento());
    AJSon["days_valid_after_due"] = validadeAposVencimento();
}

void TShipayCalendar::DoReadFromJSon(const ordered_json& AJSon)
{
    // The due date is read with the same parser as the order timestamps, so a text with a time
    // part is accepted and only its day kept. An unreadable text gives a null date.
    SetdataDeVencimento(LerDataDoCalendario(LerTextoPIX(AJSon, "due_date")));
    SetvalidadeAposVencimento(int(LerInteiroPIX(AJSon, "days_valid_after_due")));
}

TShipayOrderDueDate::TShipayOrderDueDate(const QString& ObjectName)
    : TShipayOrder(ObjectName),
      amountDetails_(std::make_unique<TShipayAmountDetails>()),
      calendar_(std::make_unique<TShipayCalendar>())
{
    TShipayOrderDueDate::Clear();
}

TShipayOrderDueDate::~TShipayOrderDueDate() = default;

void TShipayOrderDueDate::Clear()
{
    TShipayOrder::Clear();
    amountDetails_->Clear();
    calendar_->Clear();
}

bool TShipayOrderDueDate::IsEmpty() const
{
    return TShipayOrder::IsEmpty() && amountDetails_->IsEmpty() && calendar_->IsEmpty();
}

void TShipayOrderDueDate::Assign(const TShipayOrderDueDate& Source)
{
    // Copies buyer, items and the plain fields. The class name is needed, since an unqualified
    // call would come back to this method.
    TShipayOrder::Assign(Source);
    amountDetails_->Assign(*Source.amountDetails_);
    calendar_->Assign(*Source.calendar_);
}

void TShipayOrderDueDate::DoWriteToJSon(ordered_json& AJSon) const
{
    // The order of the calls is the order of the keys: buyer, items, the order's plain fields,
    // then amount_details and calendar.
    TShipayOrder::DoWriteToJSon(AJSon);
    amountDetails_->WriteToJSon(AJSon);
    calendar_->WriteToJSon(AJSon);
}

void TShipayOrderDueDate::DoReadFromJSon(const ordered_json& AJSon)
{
    TShipayOrder::DoReadFromJSon(AJSon);
    amountDetails_->ReadFromJSon(AJSon);
    calendar_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
