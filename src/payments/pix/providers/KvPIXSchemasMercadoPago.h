/*
 * Data holders with public fields, filled by a caller before writing or by reading an answer. A
 * record lists its fields in Campos() for the base class, which does the JSON work; records with
 * children also override the read, write, clear and copy steps. Children are held by unique_ptr
 * and handed out by reference, so a caller changes them in place and never owns them. A default
 * ObjectName or ArrayName is the key a record has inside its parent, such as payer or refunds.
 * Enumerations start with a none value at 0, the result for an unlisted text.
 */
#pragma once

// The records of the Mercado Pago payments API: the payment, change and refund bodies the
// client sends, and the payment, search, refund and error answers it reads. Money is a JSON
// number in reais; the records never apply the central bank's identifier rules.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/providers/KvPIXSchemaValorNumerico.h"

namespace kalvo::pix {

// Ordinals index the text table in the .cpp, so a value inserted in the middle shifts all later
// ones and needs its text at the same place there. mpsNone must stay 0, the result of a failed
// lookup.
enum TMercadoPagoPaymentStatus {
    mpsNone,
    mpsPending,
    mpsApproved,
    mpsAuthorized,
    mpsInProcess,
    mpsInMediation,
    mpsRejected,
    mpsCancelled,
    mpsRefunded,
    mpsChargedBack
};
// Numbered on its own: casting mrsRejected (3) to the payment enumeration would give
// mpsAuthorized.
enum TMercadoPagoRefundStatus { mrsNone, mrsApproved, mrsInProcess, mrsRejected, mrsCancelled, mrsAuthorized };
// Runs from 0 to mitCI at 10, matching a table of 11 texts whose first is the blank one.
enum TMercadoPagoPayerIdentificationType {
    mitNone,
    mitCPF,
    mitCNPJ,
    mitCUIT,
    mitCUIL,
    mitDNI,
    mitCURP,
    mitRFC,
    mitCC,
    mitRUT,
    mitCI
};
enum TMercadoPagoPayerEntityType { metNone, metIndividual, metAssociation };
enum TMercadoPagoPayerType { mptNone, mptCustomer, mptGuest };
enum TMercadoPagoRefundSourceType { mrtNone, mrtAdmin, mrtCollector, mrtBPP, mrtMarketplace };

// Texts in lower case (the identification type in upper case); reading trims and ignores case,
// and an unknown text is none.
QString MercadoPagoPaymentStatusParaTexto(TMercadoPagoPaymentStatus valor);
// " APPROVED " gives mpsApproved, but "approved now" gives mpsNone, because the whole text has to
// match.
TMercadoPagoPaymentStatus TextoParaMercadoPagoPaymentStatus(const QString& texto);
QString MercadoPagoRefundStatusParaTexto(TMercadoPagoRefundStatus valor);
TMercadoPagoRefundStatus TextoParaMercadoPagoRefundStatus(const QString& texto);
QString MercadoPagoPayerIdentificationTypeParaTexto(TMercadoPagoPayerIdentificationType valor);
TMercadoPagoPayerIdentificationType TextoParaMercadoPagoPayerIdentificationType(const QString& texto);
QString MercadoPagoPayerEntityTypeParaTexto(TMercadoPagoPayerEntityType valor);
TMercadoPagoPayerEntityType TextoParaMercadoPagoPayerEntityType(const QString& texto);
QString MercadoPagoPayerTypeParaTexto(TMercadoPagoPayerType valor);
TMercadoPagoPayerType TextoParaMercadoPagoPayerType(const QString& texto);
QString MercadoPagoRefundSourceTypeParaTexto(TMercadoPagoRefundSourceType valor);
TMercadoPagoRefundSourceType TextoParaMercadoPagoRefundSourceType(const QString& texto);

// The payer's document. The number is written even when blank; the type is not forced out.
class TMercadoPagoPaymentPayerIdentification : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoPaymentPayerIdentification(const QString& ObjectName = QStringLiteral("identification"));
    TMercadoPagoPayerIdentificationType type_ = mitNone;
    QString number;
    // Copying the rows of Campos() is enough here, because the record has no children.
    void Assign(const TMercadoPagoPaymentPayerIdentification& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// The JSON key "type" occurs at two levels with different texts: here it is customer or guest,
// inside the identification it is the kind of document. entity_type is a third, separate
// enumeration.
class TMercadoPagoPaymentPayer : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoPaymentPayer(const QString& ObjectName = QStringLiteral("payer"));
    ~TMercadoPagoPaymentPayer() override;
    QString email;
    TMercadoPagoPayerEntityType entity_type = metNone;
    TMercadoPagoPayerType type_ = mptNone;
    QString id;
    QString firstName;
    QString lastName;
    // The const covers the pointer, not the record behind it, so even a const payer gives write
    // access to its identification. The reference is valid as long as the payer lives.
    TMercadoPagoPaymentPayerIdentification& identification() const { return *identification_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TMercadoPagoPaymentPayer& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TMercadoPagoPaymentPayerIdentification> identification_;
};

// Most fields are plain public members, but the payment method sits behind a getter and a setter,
// so code reading it gets the "pix" fallback instead of a blank.
class TMercadoPagoPaymentRequest : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoPaymentRequest(const QString& ObjectName = {});
    ~TMercadoPagoPaymentRequest() override;
    Currency transactionAmount;
    QString description;
    // "pix" while the field is empty, so "pix" is always written.
    QString paymentMethodID() const;
    // Setting an empty text brings the "pix" fallback back.
    void SetpaymentMethodID(const QString& valor) { paymentMethodID_ = valor; }
    QString dateExpiration; // written as the client formatted it
    QString authorizationCode;
    TMercadoPagoPaymentPayer& payer() const { return *payer_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TMercadoPagoPaymentRequest& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    // The raw text, possibly blank. The field table works on this member, callers on
    // paymentMethodID().
    QString paymentMethodID_;
    std::unique_ptr<TMercadoPagoPaymentPayer> payer_;
};

// Unlike the payment request, the expiration is a TKvPIXDataHora here, not a text formatted
// beforehand.
class TMercadoPagoPaymentUpdate : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoPaymentUpdate(const QString& ObjectName = {});
    TKvPIXDataHora dateExpiration;
    TMercadoPagoPaymentStatus status = mpsNone;
    Currency transactionAmount;
    void Assign(const TMercadoPagoPaymentUpdate& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// Carries the amount alone; which payment it refunds is not part of the body, so the caller has to
// convey that separately.
class TMercadoPagoRefundRequest : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoRefundRequest(const QString& ObjectName = {});
    Currency amount;
    void Assign(const TMercadoPagoRefundRequest& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// An unlisted type text reads as mrtNone, which leaves id and name as the remaining clues to the
// source.
class TMercadoPagoRefundSource : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoRefundSource(const QString& ObjectName = QStringLiteral("source"));
    QString id;
    QString name;
    TMercadoPagoRefundSourceType type_ = mrtNone;
    void Assign(const TMercadoPagoRefundSource& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// Used on its own and as an element of a payment's refunds. Its paymentId is a 64-bit integer,
// whereas TMercadoPagoPayment keeps its id as text, so comparing the two needs a conversion.
class TMercadoPagoRefund : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoRefund(const QString& ObjectName = {});
    ~TMercadoPagoRefund() override;
    qint64 id = 0;
    qint64 paymentId = 0;
    Currency amount;
    TKvPIXDataHora dataCreated;
    QString uniqueSequenceNumber;
    QString refundMode;
    Currency adjustmentAmount;
    TMercadoPagoRefundStatus status = mrsNone;
    QString reason;
    TMercadoPagoRefundSource& source() const { return *source_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TMercadoPagoRefund& Source);
    // Takes any schema by its base type but copies only from another refund.
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TMercadoPagoRefundSource> source_;
};

// Adds nothing but the default key name; the handling of the elements comes from
// TKvPIXSchemaLista.
class TMercadoPagoRefundArray : public TKvPIXSchemaLista<TMercadoPagoRefund> {
public:
    explicit TMercadoPagoRefundArray(const QString& ArrayName = QStringLiteral("refunds"))
        : TKvPIXSchemaLista(ArrayName)
    {
    }
};

// The image stays Base64 text: nothing in the record decodes it, so a caller that wants the
// picture has to.
class TMercadoPagoPaymentTransactionData : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoPaymentTransactionData(const QString& ObjectName = QStringLiteral("transaction_data"));
    QString qrcode;       // the BR Code
    QString qrcodeBase64; // the QR image
    QString ticketURL;
    void Assign(const TMercadoPagoPaymentTransactionData& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// One wrapping level of the JSON. From a payment, the code to show is reached as
// pointOfInteraction().transactionData().qrcode.
class TMercadoPagoPointOfInteraction : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoPointOfInteraction(const QString& ObjectName = QStringLiteral("point_of_interaction"));
    ~TMercadoPagoPointOfInteraction() override;
    QString type_;
    TMercadoPagoPaymentTransactionData& transactionData() const { return *transactionData_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TMercadoPagoPointOfInteraction& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TMercadoPagoPaymentTransactionData> transactionData_;
};

// Also the element type of a search's results. It owns a whole tree: the payer with its
// identification, the point of interaction with its transaction data, and the refunds, each with a
// source.
class TMercadoPagoPayment : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoPayment(const QString& ObjectName = {});
    ~TMercadoPagoPayment() override;
    QString id;
    TKvPIXDataHora dateCreated;
    TKvPIXDataHora dateApproved;
    TKvPIXDataHora dateLastUpdate;
    TKvPIXDataHora dateExpiration;
    // mpsNone is the value before reading and also after a text the table lacks, so it does not
    // mean pending.
    TMercadoPagoPaymentStatus status = mpsNone;
    QString statusDetail;
    QString currencyId;
    QString paymentMethodID;
    Currency transactionAmount;
    Currency transactionAmountRefunded;
    TMercadoPagoPaymentPayer& payer() const { return *payer_; }
    TMercadoPagoPointOfInteraction& pointOfInteraction() const { return *pointOfInteraction_; }
    TMercadoPagoRefundArray& refunds() const { return *refunds_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TMercadoPagoPayment& Source);
    // Ignores a source that is not a TMercadoPagoPayment and leaves this payment as it was.
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TMercadoPagoPaymentPayer> payer_;
    std::unique_ptr<TMercadoPagoPointOfInteraction> pointOfInteraction_;
    std::unique_ptr<TMercadoPagoRefundArray> refunds_;
};

// The default name fits the search answer; a payment list under another key needs its name passed
// in.
class TMercadoPagoPaymentArray : public TKvPIXSchemaLista<TMercadoPagoPayment> {
public:
    explicit TMercadoPagoPaymentArray(const QString& ArrayName = QStringLiteral("results"))
        : TKvPIXSchemaLista(ArrayName)
    {
    }
};

// The counters are only stored here; working out the next page is up to the caller.
class TMercadoPagoConsultedPaymentsPaging : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoConsultedPaymentsPaging(const QString& ObjectName = QStringLiteral("paging"));
    qint64 total = 0;
    qint64 limit = 0;
    qint64 offset = 0;
    void Assign(const TMercadoPagoConsultedPaymentsPaging& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// Derives from TKvPIXSchema directly, having no money or other field of its own; it just joins
// paging and results. Without a Campos() table it has to override each step itself.
class TMercadoPagoConsultedPayments : public TKvPIXSchema {
public:
    explicit TMercadoPagoConsultedPayments(const QString& ObjectName = {});
    ~TMercadoPagoConsultedPayments() override;
    TMercadoPagoConsultedPaymentsPaging& paging() const { return *paging_; }
    TMercadoPagoPaymentArray& results() const { return *results_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TMercadoPagoConsultedPayments& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TMercadoPagoConsultedPaymentsPaging> paging_;
    std::unique_ptr<TMercadoPagoPaymentArray> results_;
};

// One entry of an error's cause list. Its three keys are written even when blank.
class TMercadoPagoErrorCause : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoErrorCause(const QString& ObjectName = {});
    qint64 code = 0;
    QString description;
    QString data;
    void Assign(const TMercadoPagoErrorCause& Source) { CopiarCampos(Source); }
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
};

class TMercadoPagoErrorCauseArray : public TKvPIXSchemaLista<TMercadoPagoErrorCause> {
public:
    explicit TMercadoPagoErrorCauseArray(const QString& ArrayName = QStringLiteral("cause"))
        : TKvPIXSchemaLista(ArrayName)
    {
    }
};

// Counts as empty whatever it holds, so it is never written inside another record.
class TMercadoPagoError : public TKvPIXSchemaValorNumerico {
public:
    explicit TMercadoPagoError(const QString& ObjectName = {});
    ~TMercadoPagoError() override;
    QString message;
    QString error;
    // An integer, unlike the status of a payment or a refund, which is an enumeration.
    qint64 status = 0;
    TMercadoPagoErrorCauseArray& cause() const { return *cause_; }

    // Empties the causes too, so entries of an earlier answer do not linger when the record is
    // reused.
    void Clear() override;
    // Says nothing about whether an error was read; look at message, error, status or cause() for
    // that.
    bool IsEmpty() const override { return true; }
    void Assign(const TMercadoPagoError& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    // Built in the constructor and emptied, not replaced, by Clear(), so cause() can dereference
    // it unchecked.
    std::unique_ptr<TMercadoPagoErrorCauseArray> cause_;
};

} // namespace kalvo::pix
