/*
 * Carries a received payment and its parts between members and JSON. TKvPIX hands the JSON object
 * it is given on to its value components and its refund list, and the components hand it on to
 * their seven parts. Setters that check a value do so before storing it, raising through
 * LevantarSeErroPIX. Reading assigns the members directly, so text from an answer does not pass
 * through the setters' checks. Clear, IsEmpty, Assign, write and read each go through the members
 * by hand, so a new member has to be added to all of them.
 */
#include "payments/pix/api/KvPIXSchemasPix.h"

#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

// An empty text means the check passed. Callers run this before they assign, so when it throws the
// member still has its old value.
void LevantarSeErroPIX(const QString& erro)
{
    if (!erro.isEmpty())
        throw EKvPixException(erro);
}

TKvPIXValor::TKvPIXValor(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

TKvPIXCampos TKvPIXValor::Campos()
{
    // The row holds the address of this object's valor, so the table must not outlive the object.
    return {{"valor", TKvPIXCampo::TTolerante{&valor}, TKvPIXCampo::escSempre}};
}

TKvPIXSaqueTroco::TKvPIXSaqueTroco(const QString& ObjectName, const QString& ChavePrestador)
    : TKvPIXSchema(ObjectName), chavePrestador_(ChavePrestador)
{
    // The class gives valor no initial value, so this call is what sets it to -1. Without it a new
    // record's valor would equal Currency() and be written as if given.
    Clear();
}

void TKvPIXSaqueTroco::SetprestadorDoServicoDeSaque(int valor)
{
    // A value that passes is below 100000000 and so fits the eight digits DoWriteToJSon pads to.
    LevantarSeErroPIX(ConferirISPB(valor));
    prestador_ = valor;
}

void TKvPIXSaqueTroco::Clear()
{
    // Zero is a legitimate amount and a legitimate provider number, so "not given" needs a
    // negative mark in both.
    valor = -Currency::FromInt(1);
    modalidadeAlteracao = false;
    modalidadeAgente = maNENHUM;
    prestador_ = -1;
}

bool TKvPIXSaqueTroco::IsEmpty() const
{
    // The modality alone decides: a record with an amount and a provider but no modality still
    // counts as empty.
    return modalidadeAgente == maNENHUM;
}

// Leaves chavePrestador_ alone, as Clear does. A payment's record filled from a charge's therefore
// keeps writing the payment's key.
void TKvPIXSaqueTroco::Assign(const TKvPIXSaqueTroco& Source)
{
    valor = Source.valor;
    modalidadeAlteracao = Source.modalidadeAlteracao;
    modalidadeAgente = Source.modalidadeAgente;
    prestador_ = Source.prestador_;
}

void TKvPIXSaqueTroco::DoWriteToJSon(ordered_json& AJSon) const
{
    // The mark -1 fails this test, while an amount of zero passes and is written.
    if (valor >= Currency())
        EscreverValorPIX(AJSon, "valor", valor);
    AJSon["modalidadeAlteracao"] = modalidadeAlteracao ? 1 : 0;
    if (modalidadeAgente != maNENHUM)
        EscreverTextoPIX(AJSon, "modalidadeAgente", ModalidadeAgenteParaTexto(modalidadeAgente));
    // Pads with zeros to eight digits: 1234 becomes "00001234" and 0 becomes "00000000". The
    // temporary behind constData() lives until the call ends, so the pointer stays valid for it.
    if (prestador_ >= 0)
        EscreverTextoPIX(AJSon, chavePrestador_.toUtf8().constData(),
                         QStringLiteral("%1").arg(prestador_, 8, 10, QLatin1Char('0')));
}

void TKvPIXSaqueTroco::DoReadFromJSon(const ordered_json& AJSon)
{
    // An absent amount leaves the member as it was, which is -1 after Clear().
    if (TemValorPIX(AJSon, "valor"))
        valor = LerValorTolerantePIX(AJSon, "valor");
    modalidadeAlteracao = LerInteiroPIX(AJSon, "modalidadeAlteracao") == 1;
    modalidadeAgente = TextoParaModalidadeAgente(LerTextoPIX(AJSon, "modalidadeAgente"));
    bool ok = false;
    // Parsed in base 10, so leading zeros do no harm: "00001234" gives 1234. An absent or
    // non-numeric text falls back to -1.
    const int p = AparadoPIX(LerTextoPIX(AJSon, chavePrestador_.toUtf8().constData())).toInt(&ok);
    prestador_ = ok ? p : -1;
}

// Needs no Clear() of its own, because each part clears itself in its constructor.
TKvPIXComponentesValor::TKvPIXComponentesValor(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      original_(std::make_unique<TKvPIXValor>(QStringLiteral("original"))),
      saque_(std::make_unique<TKvPIXSaqueTroco>(QStringLiteral("saque"), QStringLiteral("prestadorDeServicoDeSaque"))),
      troco_(std::make_unique<TKvPIXSaqueTroco>(QStringLiteral("troco"), QStringLiteral("prestadorDeServicoDeSaque"))),
      juros_(std::make_unique<TKvPIXValor>(QStringLiteral("juros"))),
      multa_(std::make_unique<TKvPIXValor>(QStringLiteral("multa"))),
      abatimento_(std::make_unique<TKvPIXValor>(QStringLiteral("abatimento"))),
      desconto_(std::make_unique<TKvPIXValor>(QStringLiteral("desconto")))
{
}

TKvPIXComponentesValor::~TKvPIXComponentesValor() = default;

void TKvPIXComponentesValor::Clear()
{
    original_->Clear();
    saque_->Clear();
    troco_->Clear();
    juros_->Clear();
    multa_->Clear();
    abatimento_->Clear();
    desconto_->Clear();
}

bool TKvPIXComponentesValor::IsEmpty() const
{
    return original_->IsEmpty() && saque_->IsEmpty() && troco_->IsEmpty() && juros_->IsEmpty()
        && multa_->IsEmpty() && abatimento_->IsEmpty() && desconto_->IsEmpty();
}

void TKvPIXComponentesValor::Assign(const TKvPIXComponentesValor& Source)
{
    original_->Assign(*Source.original_);
    saque_->Assign(*Source.saque_);
    troco_->Assign(*Source.troco_);
    juros_->Assign(*Source.juros_);
    multa_->Assign(*Source.multa_);
    abatimento_->Assign(*Source.abatimento_);
    desconto_->Assign(*Source.desconto_);
}

void TKvPIXComponentesValor::DoWriteToJSon(ordered_json& AJSon) const
{
    // ordered_json keeps insertion order, so the order of these calls sets the order of the keys.
    original_->WriteToJSon(AJSon);
    saque_->WriteToJSon(AJSon);
    troco_->WriteToJSon(AJSon);
    juros_->WriteToJSon(AJSon);
    multa_->WriteToJSon(AJSon);
    abatimento_->WriteToJSon(AJSon);
    desconto_->WriteToJSon(AJSon);
}

void TKvPIXComponentesValor::DoReadFromJSon(const ordered_json& AJSon)
{
    // Some providers send the original value bare instead of as an object.
    const auto it = AJSon.find("original");
    // "original": "10.00" is read here straight into the amount, while "original": {"valor":
    // "10.00"} goes to the record's own reader, as do a null and a missing key.
    if (it != AJSon.end() && !it->is_null() && !it->is_object())
        original_->valor = LerValorPIX(AJSon, "original");
    else
        original_->ReadFromJSon(AJSon);
    saque_->ReadFromJSon(AJSon);
    troco_->ReadFromJSon(AJSon);
    juros_->ReadFromJSon(AJSon);
    multa_->ReadFromJSon(AJSon);
    abatimento_->ReadFromJSon(AJSon);
    desconto_->ReadFromJSon(AJSon);
}

TKvPIX::TKvPIX(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      componentes_(std::make_unique<TKvPIXComponentesValor>()),
      devolucoes_(std::make_unique<TKvPIXDevolucoes>(QStringLiteral("devolucoes")))
{
    // Clear() dereferences both owned records, so it can only run once the initializer list has
    // made them.
    Clear();
}

TKvPIX::~TKvPIX() = default;

void TKvPIX::SetendToEndId(const QString& valor)
{
    if (IsBacen())
        LevantarSeErroPIX(ConferirEndToEndId(valor));
    endToEndId_ = valor;
}

void TKvPIX::Settxid(const QString& valor)
{
    if (valor == QLatin1String("***")) {
        txid_.clear();
        return;
    }
    const QString t = AparadoPIX(valor);
    // An empty txid skips the check, so the field can be emptied under IsBacen too.
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirTxId(t, 35, 26));
    txid_ = t;
}

void TKvPIX::Setchave(const QString& valor)
{
    if (valor == chave_)
        return; // the same key again, an empty one included, is no change
    // Runs whether or not IsBacen() holds. Emptying a key that is set also goes through this
    // check; Clear() empties it without one.
    LevantarSeErroPIX(ConferirChavePix(valor));
    chave_ = valor;
}

void TKvPIX::SetinfoPagador(const QString& valor)
{
    // Cuts silently instead of raising: of 150 characters the first 140 stay, and a shorter text
    // is kept whole.
    infoPagador_ = valor.left(140);
}

void TKvPIX::Clear()
{
    endToEndId_.clear();
    txid_.clear();
    valor = {};
    chave_.clear();
    horario = {};
    infoPagador_.clear();
    componentes_->Clear();
    devolucoes_->Clear();
}

bool TKvPIX::IsEmpty() const
{
    // A null time with a bias other than zero still counts as content, so the bias is tested as
    // well.
    return endToEndId_.isEmpty() && txid_.isEmpty() && valor.EhZero() && chave_.isEmpty() && horario.EhNulo()
        && horario.Bias() == 0 && infoPagador_.isEmpty() && componentes_->IsEmpty() && devolucoes_->IsEmpty();
}

void TKvPIX::Assign(const TKvPIX& Source)
{
    endToEndId_ = Source.endToEndId_;
    txid_ = Source.txid_;
    valor = Source.valor;
    chave_ = Source.chave_;
    horario = Source.horario;
    infoPagador_ = Source.infoPagador_;
    componentes_->Assign(*Source.componentes_);
    devolucoes_->Assign(*Source.devolucoes_);
}

void TKvPIX::AssignSchema(const TKvPIXSchema& Source)
{
    // A record of another kind is ignored without an error and leaves this payment unchanged.
    if (const auto* p = dynamic_cast<const TKvPIX*>(&Source))
        Assign(*p);
}

void TKvPIX::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverTextoPIX(AJSon, "endToEndId", endToEndId_);
    // The txid and the key are left out when empty; the other plain fields are handed to their
    // writers without a test.
    if (!txid_.isEmpty())
        EscreverTextoPIX(AJSon, "txid", txid_);
    EscreverValorPIX(AJSon, "valor", valor);
    componentes_->WriteToJSon(AJSon);
    if (!chave_.isEmpty())
        EscreverTextoPIX(AJSon, "chave", chave_);
    EscreverDataHoraPIX(AJSon, "horario", horario);
    EscreverTextoPIX(AJSon, "infoPagador", infoPagador_);
    devolucoes_->WriteToJSon(AJSon);
}

void TKvPIX::DoReadFromJSon(const ordered_json& AJSon)
{
    endToEndId_ = LerTextoPIX(AJSon, "endToEndId");
    txid_ = LerTextoPIX(AJSon, "txid");
    valor = LerValorPIX(AJSon, "valor");
    chave_ = LerTextoPIX(AJSon, "chave");
    horario = LerDataHoraPIX(AJSon, "horario");
    infoPagador_ = LerTextoPIX(AJSon, "infoPagador");
    devolucoes_->ReadFromJSon(AJSon);
    componentes_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
