/*
 * Declares the records as a family: a simple record keeps its members and describes them in
 * Campos, and one that needs more overrides the two protected JSON hooks. Records with parts own
 * them through unique_ptr and hand out references, which makes those records non-copyable;
 * contents pass from one object to another through Assign. Assign isn't virtual and takes the
 * record's own type, so the record types that also have to be assigned through a TKvPIXSchema
 * reference override AssignSchema. The due-date order builds on the plain order and adds its parts
 * in the same way.
 */
#pragma once

// The records of Shipay's order API, field by field as its JSON: wallets, orders with their
// items and buyer, the answers of creation, query and listing, and its error answer. Money is a
// JSON number ("balance" in cents); dates are texts without a zone.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXSchemasCobV.h"
#include "payments/pix/providers/KvPIXSchemaValorNumerico.h"

#include <QDateTime>

namespace kalvo::pix {

enum TShipayOrderStatus {
    spsNone,
    spsPending,
    spsPendingV,
    spsApproved,
    spsCancelled,
    spsExpired,
    spsRefunded,
    spsRefundPending,
    spsPartial_Refunded
};
QString ShipayOrderStatusParaTexto(TShipayOrderStatus valor);
// Trimmed, letter case ignored; an unknown text is none.
TShipayOrderStatus TextoParaShipayOrderStatus(const QString& texto);

// A date of Shipay's answers: a text that starts with four digits as a PIX date-time, any
// other as an RFC 2822 date (taken in local time); null when empty or not a date.
QDateTime TextoShipayParaDataHora(const QString& texto);

class TShipayWallet : public TKvPIXSchemaValorNumerico {
public:
    explicit TShipayWallet(const QString& ObjectName = {});
    bool Active = false; // does not make the wallet filled
    QString friendly_name, logo;
    Currency minimum_payment;
    QString pix_dict_key, pix_psp, wallet, wallet_setting_id, wallet_setting_name;

    void Clear() override;
    void Assign(const TShipayWallet& Source);
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

class TShipayWalletArray : public TKvPIXSchemaLista<TShipayWallet> {
public:
    explicit TShipayWalletArray(const QString& ArrayName = QStringLiteral("wallets")) : TKvPIXSchemaLista(ArrayName) {}
};

class TShipayItem : public TKvPIXSchemaValorNumerico {
public:
    explicit TShipayItem(const QString& ObjectName = {});
    QString ean, item_title;
    // A double, so 1.5 of an item can be held. Being outside the Campos table, it needs its own
    // line in Clear, IsEmpty, Assign and both JSON hooks.
    double quantity = 0;
    QString sku;
    Currency unit_price;
    QString name;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TShipayItem& Source);
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

class TShipayItemArray : public TKvPIXSchemaLista<TShipayItem> {
public:
    explicit TShipayItemArray(const QString& ArrayName = QStringLiteral("items")) : TKvPIXSchemaLista(ArrayName) {}
};

// The document number and the e-mail are private and set through setters that check them, while
// name and phone are plain members taken as given.
class TShipayBuyer : public TKvPIXSchemaValorNumerico {
public:
    explicit TShipayBuyer(const QString& ObjectName = QStringLiteral("buyer"));
    const QString& cpf_cnpj() const { return cpf_cnpj_; }
    // Letters and digits in upper case, checked as a CNPJ above 11 characters, else as a CPF;
    // a refused value raises the validator's message and keeps the old one.
    void Setcpf_cnpj(const QString& valor);
    const QString& email() const { return email_; }
    void Setemail(const QString& valor); // trimmed, checked when not empty
    QString name;
    QString phone;
    // Every field is in the Campos table, so copying the table's fields is the whole copy; a field
    // kept outside it would need a line here.
    void Assign(const TShipayBuyer& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;

private:
    QString cpf_cnpj_, email_;
};

// An error answer as a number and a text. Both are table fields, so the class needs no JSON hooks,
// Clear or IsEmpty of its own.
class TShipayOrderError : public TKvPIXSchemaValorNumerico {
public:
    explicit TShipayOrderError(const QString& ObjectName = {});
    qint64 code = 0;
    QString message;
    void Assign(const TShipayOrderError& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// An order with one buyer and a list of items as owned parts. Its unique_ptr members rule out
// copying, and the declared destructor means there is no implicit move, so Assign is the way to
// duplicate one.
class TShipayOrder : public TKvPIXSchemaValorNumerico {
public:
    explicit TShipayOrder(const QString& ObjectName = {});
    ~TShipayOrder() override;
    // The method is const, yet the reference isn't: a caller holding a const order can still
    // change its buyer, and the same goes for items(). The references last as long as the order.
    TShipayBuyer& buyer() const { return *buyer_; }
    TShipayItemArray& items() const { return *items_; }
    QString callback_url;
    qint64 expiration = 0; // seconds
    QString order_ref;
    QString pix_dict_key;
    Currency total;
    const QString& wallet() const { return wallet_; }
    // Gives the wallet name one spelling: " Pix " is stored as "pix".
    void Setwallet(const QString& valor) { wallet_ = valor.trimmed().toLower(); }

    void Clear() override;
    bool IsEmpty() const override;
    // Not virtual: on a TShipayOrderDueDate reached through a TShipayOrder reference it copies
    // only the order part and leaves amount_details and calendar as they were.
    void Assign(const TShipayOrder& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TShipayBuyer> buyer_;
    std::unique_ptr<TShipayItemArray> items_;
    QString wallet_;
};

// What the created, queried and listed order records have in common. Derived classes append their
// fields to this table, which is why order_id and status come first in each.
class TShipayOrderBase : public TKvPIXSchemaValorNumerico {
public:
    explicit TShipayOrderBase(const QString& ObjectName = {});
    QString order_id;
    TShipayOrderStatus status = spsNone;

protected:
    TKvPIXCampos Campos() override;
};

class TShipayOrderCreated : public TShipayOrderBase {
public:
    explicit TShipayOrderCreated(const QString& ObjectName = {});
    QString deep_link;
    QDateTime expiration_date; // clock time; null when the answer has none
    QString pix_dict_key, pix_psp, qr_code, qr_code_text, wallet;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TShipayOrderCreated& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

// The queried order. The balance and the dates sit outside the field table, as their form in JSON
// differs from the member's: cents for the one, texts without a zone for the others.
class TShipayOrderInfo : public TShipayOrderBase {
public:
    explicit TShipayOrderInfo(const QString& ObjectName = {});
    ~TShipayOrderInfo() override;
    TShipayItemArray& items() const { return *items_; }
    Currency balance; // in cents on the wire
    QString external_id;
    Currency paid_amount;
    QString pix_psp;
    Currency total_order;
    QString wallet, wallet_payment_id, message;
    // Null stands for a date the answer didn't give, and a null date writes no key.
    QDateTime created_at, expiration_date, payment_date, updated_at;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TShipayOrderInfo& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TShipayItemArray> items_;
};

class TShipayOrderData : public TShipayOrderBase {
public:
    explicit TShipayOrderData(const QString& ObjectName = {});
    QString customer_id, customer_name;
    QDateTime order_created_at, order_expiration_date, order_payment_date, order_updated_at;
    QString store_id, store_name, store_pos_id, store_pos_name;
    Currency total_order;
    QString wallet_payment_id;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TShipayOrderData& Source);
    // Lets an entry be copied when the caller has only a TKvPIXSchema reference; a source of
    // another type changes nothing.
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

class TShipayOrderDataArray : public TKvPIXSchemaLista<TShipayOrderData> {
public:
    explicit TShipayOrderDataArray(const QString& ArrayName = QStringLiteral("data")) : TKvPIXSchemaLista(ArrayName) {}
};

class TShipayOrdersList : public TKvPIXSchemaValorNumerico {
public:
    explicit TShipayOrdersList(const QString& ObjectName = {});
    ~TShipayOrdersList() override;
    // Taken as the answer gives them and not derived from data(), so changing the list doesn't
    // update them.
    qint64 count = 0, offset = 0, total = 0;
    TShipayOrderDataArray& data() const { return *data_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TShipayOrdersList& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TShipayOrderDataArray> data_;
};

// The due-date order: the PIX due-date charge's value modes and calendar under Shipay's names.
// A mode of 0 writes nothing.
class TShipayAmountDetailsValue : public TKvPIXModalidadeValor {
public:
    explicit TShipayAmountDetailsValue(const QString& ObjectName) : TKvPIXModalidadeValor(ObjectName) {}
    // Only the mode decides: a valorPerc set while the mode is 0 counts as empty and isn't
    // written.
    bool IsEmpty() const override { return int(modalidade) == 0; }

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

// Same JSON shape as the fine and the rebate, but on another base class with its own mode enum, so
// they share code through templates rather than inheritance.
class TShipayAmountDetailsInterest : public TKvPIXJuros {
public:
    explicit TShipayAmountDetailsInterest(const QString& ObjectName = QStringLiteral("interest"))
        : TKvPIXJuros(ObjectName)
    {
    }
    bool IsEmpty() const override { return int(modalidade) == 0; }

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

// Modes 1 and 2 carry the dated discounts as "fixed_date" ({"date", "value"}); the others one
// "value".
class TShipayAmountDetailsDiscount : public TKvPIXDesconto {
public:
    explicit TShipayAmountDetailsDiscount(const QString& ObjectName = QStringLiteral("discount"))
        : TKvPIXDesconto(ObjectName)
    {
    }
    // Dated discounts in the list don't count either: while the mode is 0 they are neither noticed
    // here nor written.
    bool IsEmpty() const override { return int(modalidade) == 0; }

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

// Groups the four adjustments to the amount of a due-date order. It has no plain fields, so it
// derives from TKvPIXSchema directly and has no Campos table; every operation passes through to
// the parts.
class TShipayAmountDetails : public TKvPIXSchema {
public:
    explicit TShipayAmountDetails(const QString& ObjectName = QStringLiteral("amount_details"));
    ~TShipayAmountDetails() override;
    TShipayAmountDetailsDiscount& discount() const { return *discount_; }
    TShipayAmountDetailsValue& fine() const { return *fine_; }
    TShipayAmountDetailsInterest& interest() const { return *interest_; }
    TShipayAmountDetailsValue& rebate() const { return *rebate_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TShipayAmountDetails& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TShipayAmountDetailsDiscount> discount_;
    std::unique_ptr<TShipayAmountDetailsValue> fine_;
    std::unique_ptr<TShipayAmountDetailsInterest> interest_;
    std::unique_ptr<TShipayAmountDetailsValue> rebate_;
};

// Keeps the due date and the validity in the inherited PIX calendar and replaces just the JSON
// hooks, so the inherited accessors serve Shipay's key names as well.
class TShipayCalendar : public TKvPIXCalendarioCobVSolicitada {
public:
    explicit TShipayCalendar(const QString& ObjectName = QStringLiteral("calendar"))
        : TKvPIXCalendarioCobVSolicitada(ObjectName)
    {
    }

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

// A plain order plus amount details and calendar. Each override calls the TShipayOrder version
// first and then both parts, and a new part has to join all of them.
class TShipayOrderDueDate : public TShipayOrder {
public:
    explicit TShipayOrderDueDate(const QString& ObjectName = {});
    ~TShipayOrderDueDate() override;
    TShipayAmountDetails& amount_details() const { return *amountDetails_; }
    TShipayCalendar& calendar() const { return *calendar_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TShipayOrderDueDate& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TShipayAmountDetails> amountDetails_;
    std::unique_ptr<TShipayCalendar> calendar_;
};

} // namespace kalvo::pix
