/*
 * Maps Mercado Pago payment, refund, search and error records to and from JSON. A record with
 * fields of its own returns from Campos() a table tying JSON keys to those fields, and the
 * inherited code works through it; enumerations pass through text tables indexed by ordinal.
 * Records with both fields and child records extend Clear, Assign, DoWriteToJSon and
 * DoReadFromJSon: the inherited step runs first, then each child gets the same call. Children are
 * created in the constructor and never replaced, so they are used without a null check. A new
 * field needs its Campos() row, and a new child a call in those overrides.
 */
#include "payments/pix/providers/KvPIXSchemasMercadoPago.h"

#include <iterator>
#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

// The index is the ordinal of TMercadoPagoPaymentStatus, so both lists must change together:
// mpsApproved is 2 and so is "approved". Entry 0 stands for none; the lookups neither compare
// against it nor return it.
const char* const StatusPagamento[] = {"",         "pending",   "approved", "authorized",  "in_process", "in_mediation",
                                       "rejected", "cancelled", "refunded", "charged_back"};
// Follows the order of TMercadoPagoRefundStatus, not that of the payment table: "authorized" is 5
// here and 3 there, so the two cannot share one table.
const char* const StatusReembolso[] = {"", "approved", "in_process", "rejected", "cancelled", "authorized"};
// Held in upper case because this table is searched with maiusculas set; a lower-case entry would
// never match the upper-cased input.
const char* const TiposIdentificacao[] = {"", "CPF", "CNPJ", "CUIT", "CUIL", "DNI", "CURP", "RFC", "CC", "RUT", "CI"};
const char* const TiposEntidade[] = {"", "individual", "association"};
const char* const TiposPagador[] = {"", "customer", "guest"};
const char* const TiposOrigem[] = {"", "admin", "collector", "bpp", "marketplace"};

// N comes from the array itself, so the bounds check follows the table when a text is added. An
// ordinal of 0, or one outside the table, gives an empty text.
template <class E, std::size_t N>
QString ParaTexto(const char* const (&tabela)[N], E valor)
{
    return TextoDaTabelaPIX(tabela, int(N), int(valor));
}

// E appears only in the return type, so callers must name it. The cast receives 0 to N - 1, which
// stays inside the enumeration while both have the same length: " Approved " is trimmed and
// lower-cased, found at 2 and returned as mpsApproved.
template <class E, std::size_t N>
E DeTexto(const char* const (&tabela)[N], const QString& texto, bool maiusculas = false)
{
    return E(ValorDaTabelaPIX(tabela, int(N), texto, maiusculas));
}

// Marks a field whose key is written even when the field is empty. The payment request relies on
// this to find payment_method_id already in its place.
constexpr auto Sempre = TKvPIXCampo::escSempre;

} // namespace

// Campos() hands this function and its inverse to CampoEnumPIX as template arguments, so a status
// field is written and read through this pair.
QString MercadoPagoPaymentStatusParaTexto(TMercadoPagoPaymentStatus valor)
{
    return ParaTexto(StatusPagamento, valor);
}
// A text missing from the table gives mpsNone, the same as a blank one, so the result alone does
// not tell the two apart.
TMercadoPagoPaymentStatus TextoParaMercadoPagoPaymentStatus(const QString& texto)
{
    return DeTexto<TMercadoPagoPaymentStatus>(StatusPagamento, texto);
}
QString MercadoPagoRefundStatusParaTexto(TMercadoPagoRefundStatus valor)
{
    return ParaTexto(StatusReembolso, valor);
}
TMercadoPagoRefundStatus TextoParaMercadoPagoRefundStatus(const QString& texto)
{
    return DeTexto<TMercadoPagoRefundStatus>(StatusReembolso, texto);
}
QString MercadoPagoPayerIdentificationTypeParaTexto(TMercadoPagoPayerIdentificationType valor)
{
    return ParaTexto(TiposIdentificacao, valor);
}
// The true asks for upper-casing: "cpf" becomes "CPF" and gives mitCPF (1). Without it the input
// would be lower-cased and no entry would match.
TMercadoPagoPayerIdentificationType TextoParaMercadoPagoPayerIdentificationType(const QString& texto)
{
    return DeTexto<TMercadoPagoPayerIdentificationType>(TiposIdentificacao, texto, true);
}
QString MercadoPagoPayerEntityTypeParaTexto(TMercadoPagoPayerEntityType valor)
{
    return ParaTexto(TiposEntidade, valor);
}
TMercadoPagoPayerEntityType TextoParaMercadoPagoPayerEntityType(const QString& texto)
{
    return DeTexto<TMercadoPagoPayerEntityType>(TiposEntidade, texto);
}
QString MercadoPagoPayerTypeParaTexto(TMercadoPagoPayerType valor)
{
    return ParaTexto(TiposPagador, valor);
}
TMercadoPagoPayerType TextoParaMercadoPagoPayerType(const QString& texto)
{
    return DeTexto<TMercadoPagoPayerType>(TiposPagador, texto);
}
QString MercadoPagoRefundSourceTypeParaTexto(TMercadoPagoRefundSourceType valor)
{
    return ParaTexto(TiposOrigem, valor);
}
TMercadoPagoRefundSourceType TextoParaMercadoPagoRefundSourceType(const QString& texto)
{
    return DeTexto<TMercadoPagoRefundSourceType>(TiposOrigem, texto);
}

TMercadoPagoPaymentPayerIdentification::TMercadoPagoPaymentPayerIdentification(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName)
{
    // Runs here rather than in the base constructor, because the virtual Campos() resolves to this
    // class only once the base part is built.
    Clear();
}

// The base can reach the fields only through this table, so a field without a row is neither
// written nor read. The rows point into this object, so the table must not outlive it.
TKvPIXCampos TMercadoPagoPaymentPayerIdentification::Campos()
{
    return {
        {"type",
         CampoEnumPIX<MercadoPagoPayerIdentificationTypeParaTexto, TextoParaMercadoPagoPayerIdentificationType>(type_)},
        {"number", &number, Sempre}};
}

// The identification is created in the initializer list because the Clear() in the body already
// uses it. The qualified name spells out which override runs during construction.
TMercadoPagoPaymentPayer::TMercadoPagoPaymentPayer(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName), identification_(std::make_unique<TMercadoPagoPaymentPayerIdentification>())
{
    TMercadoPagoPaymentPayer::Clear();
}

TMercadoPagoPaymentPayer::~TMercadoPagoPaymentPayer() = default;

// The identification has no row: it is a record of its own, handled by the overrides below. Of the
// rows here, email alone is forced out when blank.
TKvPIXCampos TMercadoPagoPaymentPayer::Campos()
{
    return {{"email", &email, Sempre},
            {"entity_type",
             CampoEnumPIX<MercadoPagoPayerEntityTypeParaTexto, TextoParaMercadoPagoPayerEntityType>(entity_type)},
            {"type", CampoEnumPIX<MercadoPagoPayerTypeParaTexto, TextoParaMercadoPagoPayerType>(type_)},
            {"id", &id},
            {"first_name", &firstName},
            {"last_name", &lastName}};
}

void TMercadoPagoPaymentPayer::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    identification_->Clear();
}

// A payer holding nothing but a document number is not empty, so the child has to be asked too.
bool TMercadoPagoPaymentPayer::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && identification_->IsEmpty();
}

// CopiarCampos covers the rows of Campos(), so the identification is copied separately, into the
// child this record already owns. The two payers never share one.
void TMercadoPagoPaymentPayer::Assign(const TMercadoPagoPaymentPayer& Source)
{
    CopiarCampos(Source);
    identification_->Assign(*Source.identification_);
}

// The child gets the payer's whole object, not a sub-object, and places itself in it. Being
// written after the table's keys fixes its position in the ordered output.
void TMercadoPagoPaymentPayer::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    identification_->WriteToJSon(AJSon);
}

// Mirrors the writing: the child receives the payer's object and looks for its own part there.
void TMercadoPagoPaymentPayer::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    identification_->ReadFromJSon(AJSon);
}

TMercadoPagoPaymentRequest::TMercadoPagoPaymentRequest(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName), payer_(std::make_unique<TMercadoPagoPaymentPayer>())
{
    TMercadoPagoPaymentRequest::Clear();
}

TMercadoPagoPaymentRequest::~TMercadoPagoPaymentRequest() = default;

// The default is applied when the value is asked for and is not stored here, so the field itself
// stays blank.
QString TMercadoPagoPaymentRequest::paymentMethodID() const
{
    return paymentMethodID_.isEmpty() ? QStringLiteral("pix") : paymentMethodID_;
}

// The payment_method_id row points at the raw field, which may be blank. Sempre gets the key
// written anyway, ahead of the expiration, and DoWriteToJSon then sets the value.
TKvPIXCampos TMercadoPagoPaymentRequest::Campos()
{
    return {{"transaction_amount", &transactionAmount},
            {"description", &description},
            {"payment_method_id", &paymentMethodID_, Sempre},
            {"date_of_expiration", &dateExpiration},
            {"authorization_code", &authorizationCode}};
}

// With the stored method blank again, paymentMethodID() goes back to "pix".
void TMercadoPagoPaymentRequest::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    payer_->Clear();
}

// Looks at the stored method, not at paymentMethodID(), so the "pix" default alone does not make a
// request count as filled.
bool TMercadoPagoPaymentRequest::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && payer_->IsEmpty();
}

void TMercadoPagoPaymentRequest::Assign(const TMercadoPagoPaymentRequest& Source)
{
    CopiarCampos(Source);
    // Must follow CopiarCampos, which brings over the raw field. The getter is used, so a source
    // with a blank method leaves "pix" stored in the copy.
    paymentMethodID_ = Source.paymentMethodID();
    payer_->Assign(*Source.payer_);
}

void TMercadoPagoPaymentRequest::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    AJSon["payment_method_id"] = paymentMethodID().toStdString(); // in place: the key was written
    payer_->WriteToJSon(AJSon);
}

void TMercadoPagoPaymentRequest::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    payer_->ReadFromJSon(AJSon);
}

TMercadoPagoPaymentUpdate::TMercadoPagoPaymentUpdate(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

// No row is marked Sempre, so an update that sets just the status does not force a date or an
// amount into the body.
TKvPIXCampos TMercadoPagoPaymentUpdate::Campos()
{
    return {{"date_of_expiration", &dateExpiration},
            {"status", CampoEnumPIX<MercadoPagoPaymentStatusParaTexto, TextoParaMercadoPagoPaymentStatus>(status)},
            {"transaction_amount", &transactionAmount}};
}

TMercadoPagoRefundRequest::TMercadoPagoRefundRequest(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

// The amount is a Currency, so the base's text "5.00" goes out as the number 5.0.
TKvPIXCampos TMercadoPagoRefundRequest::Campos()
{
    return {{"amount", &amount}};
}

TMercadoPagoRefundSource::TMercadoPagoRefundSource(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

// The type key is forced out even for mrtNone, while id and name are not.
TKvPIXCampos TMercadoPagoRefundSource::Campos()
{
    return {{"id", &id},
            {"name", &name},
            {"type", CampoEnumPIX<MercadoPagoRefundSourceTypeParaTexto, TextoParaMercadoPagoRefundSourceType>(type_),
             Sempre}};
}

TMercadoPagoRefund::TMercadoPagoRefund(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName), source_(std::make_unique<TMercadoPagoRefundSource>())
{
    TMercadoPagoRefund::Clear();
}

TMercadoPagoRefund::~TMercadoPagoRefund() = default;

// Every row is marked Sempre, so a refund is written with its full set of keys. The two Currency
// rows, amount and adjustment_amount, are the ones turned from text into numbers.
TKvPIXCampos TMercadoPagoRefund::Campos()
{
    return {
        {"id", &id, Sempre},
        {"payment_id", &paymentId, Sempre},
        {"amount", &amount, Sempre},
        {"date_created", &dataCreated, Sempre},
        {"unique_sequence_number", &uniqueSequenceNumber, Sempre},
        {"refund_mode", &refundMode, Sempre},
        {"adjustment_amount", &adjustmentAmount, Sempre},
        {"status", CampoEnumPIX<MercadoPagoRefundStatusParaTexto, TextoParaMercadoPagoRefundStatus>(status), Sempre},
        {"reason", &reason, Sempre}};
}

void TMercadoPagoRefund::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    source_->Clear();
}

bool TMercadoPagoRefund::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && source_->IsEmpty();
}

void TMercadoPagoRefund::Assign(const TMercadoPagoRefund& Source)
{
    CopiarCampos(Source);
    source_->Assign(*Source.source_);
}

// The source arrives as the base type, so the cast checks its real class first. A source of
// another class is ignored: this refund keeps its contents and no error is raised.
void TMercadoPagoRefund::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* r = dynamic_cast<const TMercadoPagoRefund*>(&Source))
        Assign(*r);
}

void TMercadoPagoRefund::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    source_->WriteToJSon(AJSon);
}

void TMercadoPagoRefund::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    source_->ReadFromJSon(AJSon);
}

TMercadoPagoPaymentTransactionData::TMercadoPagoPaymentTransactionData(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

TKvPIXCampos TMercadoPagoPaymentTransactionData::Campos()
{
    return {{"qr_code", &qrcode}, {"qr_code_base64", &qrcodeBase64}, {"ticket_url", &ticketURL}};
}

TMercadoPagoPointOfInteraction::TMercadoPagoPointOfInteraction(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName), transactionData_(std::make_unique<TMercadoPagoPaymentTransactionData>())
{
    TMercadoPagoPointOfInteraction::Clear();
}

TMercadoPagoPointOfInteraction::~TMercadoPagoPointOfInteraction() = default;

// Only the type belongs to this level; the QR code texts sit one level deeper and are reached
// through transactionData_.
TKvPIXCampos TMercadoPagoPointOfInteraction::Campos()
{
    return {{"type", &type_, Sempre}};
}

void TMercadoPagoPointOfInteraction::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    transactionData_->Clear();
}

// A record with a QR code but no type is not empty, hence the question to the child.
bool TMercadoPagoPointOfInteraction::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && transactionData_->IsEmpty();
}

void TMercadoPagoPointOfInteraction::Assign(const TMercadoPagoPointOfInteraction& Source)
{
    CopiarCampos(Source);
    transactionData_->Assign(*Source.transactionData_);
}

void TMercadoPagoPointOfInteraction::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    transactionData_->WriteToJSon(AJSon);
}

void TMercadoPagoPointOfInteraction::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    transactionData_->ReadFromJSon(AJSon);
}

// All three children must exist before the body runs, since Clear() empties each of them.
TMercadoPagoPayment::TMercadoPagoPayment(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName),
      payer_(std::make_unique<TMercadoPagoPaymentPayer>()),
      pointOfInteraction_(std::make_unique<TMercadoPagoPointOfInteraction>()),
      refunds_(std::make_unique<TMercadoPagoRefundArray>())
{
    TMercadoPagoPayment::Clear();
}

TMercadoPagoPayment::~TMercadoPagoPayment() = default;

// The refunded amount is the one row marked Sempre, so it is written even when nothing was
// refunded. The status goes through the text table, while status_detail is plain text with no
// table behind it.
TKvPIXCampos TMercadoPagoPayment::Campos()
{
    return {{"id", &id},
            {"date_created", &dateCreated},
            {"date_approved", &dateApproved},
            {"date_last_update", &dateLastUpdate},
            {"date_of_expiration", &dateExpiration},
            {"status", CampoEnumPIX<MercadoPagoPaymentStatusParaTexto, TextoParaMercadoPagoPaymentStatus>(status)},
            {"status_detail", &statusDetail},
            {"currency_id", &currencyId},
            {"payment_method_id", &paymentMethodID},
            {"transaction_amount", &transactionAmount},
            {"transaction_amount_refunded", &transactionAmountRefunded, Sempre}};
}

void TMercadoPagoPayment::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    payer_->Clear();
    pointOfInteraction_->Clear();
    refunds_->Clear();
}

bool TMercadoPagoPayment::IsEmpty() const
{
    return TKvPIXSchemaValorNumerico::IsEmpty() && payer_->IsEmpty() && pointOfInteraction_->IsEmpty()
           && refunds_->IsEmpty();
}

// Each child is copied into the one already owned here, so references taken earlier from payer(),
// pointOfInteraction() or refunds() stay valid.
void TMercadoPagoPayment::Assign(const TMercadoPagoPayment& Source)
{
    CopiarCampos(Source);
    payer_->Assign(*Source.payer_);
    pointOfInteraction_->Assign(*Source.pointOfInteraction_);
    refunds_->Assign(*Source.refunds_);
}

void TMercadoPagoPayment::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* p = dynamic_cast<const TMercadoPagoPayment*>(&Source))
        Assign(*p);
}

// The base step turns just this level's two amounts into numbers; the refunds convert their own
// when they write themselves. The order of the calls sets the order of the keys.
void TMercadoPagoPayment::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    payer_->WriteToJSon(AJSon);
    pointOfInteraction_->WriteToJSon(AJSon);
    refunds_->WriteToJSon(AJSon);
}

void TMercadoPagoPayment::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    payer_->ReadFromJSon(AJSon);
    pointOfInteraction_->ReadFromJSon(AJSon);
    refunds_->ReadFromJSon(AJSon);
}

TMercadoPagoConsultedPaymentsPaging::TMercadoPagoConsultedPaymentsPaging(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

TKvPIXCampos TMercadoPagoConsultedPaymentsPaging::Campos()
{
    return {{"total", &total}, {"limit", &limit}, {"offset", &offset}};
}

TMercadoPagoConsultedPayments::TMercadoPagoConsultedPayments(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      paging_(std::make_unique<TMercadoPagoConsultedPaymentsPaging>()),
      results_(std::make_unique<TMercadoPagoPaymentArray>())
{
    TMercadoPagoConsultedPayments::Clear();
}

TMercadoPagoConsultedPayments::~TMercadoPagoConsultedPayments() = default;

// Makes no inherited call, unlike the other records with children: there is no Campos() and no
// field besides the two children. A plain field added here would need handling in each of the
// overrides below.
void TMercadoPagoConsultedPayments::Clear()
{
    paging_->Clear();
    results_->Clear();
}

bool TMercadoPagoConsultedPayments::IsEmpty() const
{
    return paging_->IsEmpty() && results_->IsEmpty();
}

void TMercadoPagoConsultedPayments::Assign(const TMercadoPagoConsultedPayments& Source)
{
    paging_->Assign(*Source.paging_);
    results_->Assign(*Source.results_);
}

// No money step is needed at this level, as each payment in the results converts its own amounts.
void TMercadoPagoConsultedPayments::DoWriteToJSon(ordered_json& AJSon) const
{
    paging_->WriteToJSon(AJSon);
    results_->WriteToJSon(AJSon);
}

void TMercadoPagoConsultedPayments::DoReadFromJSon(const ordered_json& AJSon)
{
    paging_->ReadFromJSon(AJSon);
    results_->ReadFromJSon(AJSon);
}

TMercadoPagoErrorCause::TMercadoPagoErrorCause(const QString& ObjectName) : TKvPIXSchemaValorNumerico(ObjectName)
{
    Clear();
}

TKvPIXCampos TMercadoPagoErrorCause::Campos()
{
    return {{"code", &code, Sempre}, {"description", &description, Sempre}, {"data", &data, Sempre}};
}

// Lets a cause be copied through a reference to the base type; a source of another class changes
// nothing.
void TMercadoPagoErrorCause::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* c = dynamic_cast<const TMercadoPagoErrorCause*>(&Source))
        Assign(*c);
}

TMercadoPagoError::TMercadoPagoError(const QString& ObjectName)
    : TKvPIXSchemaValorNumerico(ObjectName), cause_(std::make_unique<TMercadoPagoErrorCauseArray>())
{
    TMercadoPagoError::Clear();
}

TMercadoPagoError::~TMercadoPagoError() = default;

// The status is an integer here, not one of the payment status texts, so its row needs no
// CampoEnumPIX.
TKvPIXCampos TMercadoPagoError::Campos()
{
    return {{"message", &message, Sempre}, {"error", &error, Sempre}, {"status", &status, Sempre}};
}

void TMercadoPagoError::Clear()
{
    TKvPIXSchemaValorNumerico::Clear();
    cause_->Clear();
}

// Copies without asking IsEmpty(), which is true for a filled error as well.
void TMercadoPagoError::Assign(const TMercadoPagoError& Source)
{
    CopiarCampos(Source);
    cause_->Assign(*Source.cause_);
}

void TMercadoPagoError::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchemaValorNumerico::DoWriteToJSon(AJSon);
    cause_->WriteToJSon(AJSon);
}

// The causes are read from the same object as the message, so one call fills the whole record.
void TMercadoPagoError::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchemaValorNumerico::DoReadFromJSon(AJSon);
    cause_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
