/*
 * Implements the records of an immediate charge: the request, its revision, the generated charge
 * and the complete one that adds its PIX payments. Each level builds on its parent, so Clear,
 * IsEmpty, Assign and the two JSON methods call the parent's version and then handle their own
 * members; a member added to a class has to appear in all five. Sub-records are owned through
 * unique_ptr and copied by content. Setters trim, cut or check what the program supplies, while
 * reading JSON stores the charge's own texts directly. INI loading exists for the request and the
 * revision, which share one routine.
 */
#include "payments/pix/api/KvPIXSchemasCob.h"

#include "base/IniFile.h"
#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXInfoAdicional::TKvPIXInfoAdicional(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

// Trimmed before the cut, so leading blanks do not use up the 50 characters.
void TKvPIXInfoAdicional::Setnome(const QString& valor)
{
    nome_ = valor.trimmed().left(50);
}

// Cut to 200 characters but not trimmed: blanks at the ends are kept.
void TKvPIXInfoAdicional::Setvalor(const QString& valor)
{
    valor_ = valor.left(200);
}

TKvPIXCampos TKvPIXInfoAdicional::Campos()
{
    return {{"nome", &nome_, TKvPIXCampo::escSempre}, {"valor", &valor_, TKvPIXCampo::escSempre}};
}

void TKvPIXInfoAdicional::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* i = dynamic_cast<const TKvPIXInfoAdicional*>(&Source))
        Assign(*i);
}

// Gives the first match, ignoring case, or nullptr. ANome is compared as given, so blanks around
// it prevent a match. The item still belongs to the array.
TKvPIXInfoAdicional* TKvPIXInfoAdicionalArray::Find(const QString& ANome) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->nome().compare(ANome, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

// Both parts use the same key for the provider and differ only in their own object name.
TKvPIXRetirada::TKvPIXRetirada(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      saque_(std::make_unique<TKvPIXSaqueTroco>(QStringLiteral("saque"), QStringLiteral("prestadorDoServicoDeSaque"))),
      troco_(std::make_unique<TKvPIXSaqueTroco>(QStringLiteral("troco"), QStringLiteral("prestadorDoServicoDeSaque")))
{
}

TKvPIXRetirada::~TKvPIXRetirada() = default;

void TKvPIXRetirada::Clear()
{
    saque_->Clear();
    troco_->Clear();
}

bool TKvPIXRetirada::IsEmpty() const
{
    return saque_->IsEmpty() && troco_->IsEmpty();
}

void TKvPIXRetirada::Assign(const TKvPIXRetirada& Source)
{
    saque_->Assign(*Source.saque_);
    troco_->Assign(*Source.troco_);
}

// At most one of the two is written: when both are filled, saque wins and troco is left out.
void TKvPIXRetirada::DoWriteToJSon(ordered_json& AJSon) const
{
    if (!saque_->IsEmpty())
        saque_->WriteToJSon(AJSon);
    else
        troco_->WriteToJSon(AJSon);
}

// Both parts read from the same parent object, so both can end up filled even though writing picks
// one.
void TKvPIXRetirada::DoReadFromJSon(const ordered_json& AJSon)
{
    saque_->ReadFromJSon(AJSon);
    troco_->ReadFromJSon(AJSon);
}

TKvPIXCobValor::TKvPIXCobValor(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), retirada_(std::make_unique<TKvPIXRetirada>())
{
    // Clear uses retirada_, which the initializer list has already created.
    Clear();
}

TKvPIXCobValor::~TKvPIXCobValor() = default;

void TKvPIXCobValor::Clear()
{
    original = {};
    modalidadeAlteracao = false;
    retirada_->Clear();
}

// The modalidadeAlteracao flag does not count: a record with only the flag set is still empty.
bool TKvPIXCobValor::IsEmpty() const
{
    return original.EhZero() && retirada_->IsEmpty();
}

void TKvPIXCobValor::Assign(const TKvPIXCobValor& Source)
{
    original = Source.original;
    modalidadeAlteracao = Source.modalidadeAlteracao;
    retirada_->Assign(*Source.retirada_);
}

void TKvPIXCobValor::DoWriteToJSon(ordered_json& AJSon) const
{
    // Written even when zero, unlike the optional fields around it.
    EscreverValorPIX(AJSon, "original", original);
    // The flag travels as the number 1, and false is expressed by leaving the key out.
    if (modalidadeAlteracao)
        AJSon["modalidadeAlteracao"] = 1;
    retirada_->WriteToJSon(AJSon);
}

void TKvPIXCobValor::DoReadFromJSon(const ordered_json& AJSon)
{
    original = LerValorPIX(AJSon, "original");
    // Only exactly 1 turns the flag on; an absent key reads as 0 and so gives false.
    modalidadeAlteracao = LerInteiroPIX(AJSon, "modalidadeAlteracao") == 1;
    retirada_->ReadFromJSon(AJSon);
}

TKvPIXCobBase::TKvPIXCobBase(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), infoAdicionais_(std::make_unique<TKvPIXInfoAdicionalArray>())
{
    // Named with its class to show that only this level is cleared: the sub-records of derived
    // classes do not exist yet at this point.
    TKvPIXCobBase::Clear();
}

TKvPIXCobBase::~TKvPIXCobBase() = default;

void TKvPIXCobBase::Setchave(const QString& valor)
{
    if (valor == chave_)
        return; // the same key again, an empty one included, is no change
    LevantarSeErroPIX(ConferirChavePix(valor));
    // Stored only after the check, so a check that raises leaves the previous key in place.
    chave_ = valor;
}

// The 140-character cut applies only here; the JSON and INI readers set the member directly.
void TKvPIXCobBase::SetsolicitacaoPagador(const QString& valor)
{
    solicitacaoPagador_ = valor.left(140);
}

void TKvPIXCobBase::Clear()
{
    chave_.clear();
    solicitacaoPagador_.clear();
    infoAdicionais_->Clear();
}

bool TKvPIXCobBase::IsEmpty() const
{
    return chave_.isEmpty() && solicitacaoPagador_.isEmpty() && infoAdicionais_->IsEmpty();
}

void TKvPIXCobBase::Assign(const TKvPIXCobBase& Source)
{
    chave_ = Source.chave_;
    solicitacaoPagador_ = Source.solicitacaoPagador_;
    infoAdicionais_->Assign(*Source.infoAdicionais_);
}

void TKvPIXCobBase::DoWriteToJSon(ordered_json& AJSon) const
{
    // Empty means not set, so the key is left out rather than written as "".
    if (!chave_.isEmpty())
        EscreverTextoPIX(AJSon, "chave", chave_);
    if (!solicitacaoPagador_.isEmpty())
        EscreverTextoPIX(AJSon, "solicitacaoPagador", solicitacaoPagador_);
    infoAdicionais_->WriteToJSon(AJSon);
}

void TKvPIXCobBase::DoReadFromJSon(const ordered_json& AJSon)
{
    // Bypasses Setchave, so a key that arrives in JSON is kept without a check. An absent key
    // empties the member instead of leaving its old value.
    chave_ = LerTextoPIX(AJSon, "chave");
    solicitacaoPagador_ = LerTextoPIX(AJSon, "solicitacaoPagador");
    infoAdicionais_->ReadFromJSon(AJSon);
}

void TKvPIXCobBase::LerIniBase(const TIniFile& ini, const QString& secao)
{
    // Stored as written: the INI is the operator's own text, checked by the provider.
    chave_ = ini.ReadString(secao, QStringLiteral("chave"), {});
    solicitacaoPagador_ = ini.ReadString(secao, QStringLiteral("solicitacaoPagador"), {});
}

// Reads numbered sections from 001 up and stops at the first gap: with 001, 002 and 004 present,
// only two are loaded. The items are added to those already in the array.
void TKvPIXCobBase::LerIniInfoAdicionais(const TIniFile& ini)
{
    for (int n = 1;; ++n) {
        // Padded to three digits: 7 gives "infoAdicionais007".
        const QString s = QStringLiteral("infoAdicionais%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!ini.SectionExists(s))
            break;
        TKvPIXInfoAdicional* info = infoAdicionais_->New();
        // Goes through the setters, so the trim and the length limits hold for INI text here,
        // unlike in LerIniBase.
        info->Setnome(ini.ReadString(s, QStringLiteral("nome"), {}));
        info->Setvalor(ini.ReadString(s, QStringLiteral("valor"), {}));
    }
}

TKvPIXCobSolicitada::TKvPIXCobSolicitada(const QString& ObjectName)
    : TKvPIXCobBase(ObjectName),
      calendario_(std::make_unique<TKvPIXCalendarioCobSolicitada>()),
      devedor_(std::make_unique<TKvPIXDevedor>()),
      loc_(std::make_unique<TKvPIXLocationCobSolicitada>()),
      valor_(std::make_unique<TKvPIXCobValor>())
{
}

TKvPIXCobSolicitada::~TKvPIXCobSolicitada() = default;

void TKvPIXCobSolicitada::Clear()
{
    TKvPIXCobBase::Clear();
    calendario_->Clear();
    devedor_->Clear();
    loc_->Clear();
    valor_->Clear();
}

bool TKvPIXCobSolicitada::IsEmpty() const
{
    return TKvPIXCobBase::IsEmpty() && calendario_->IsEmpty() && devedor_->IsEmpty() && loc_->IsEmpty()
        && valor_->IsEmpty();
}

// Copies into the existing sub-records; no pointer changes hands, so the two charges stay
// independent.
void TKvPIXCobSolicitada::Assign(const TKvPIXCobSolicitada& Source)
{
    TKvPIXCobBase::Assign(Source);
    calendario_->Assign(*Source.calendario_);
    devedor_->Assign(*Source.devedor_);
    loc_->Assign(*Source.loc_);
    valor_->Assign(*Source.valor_);
}

void TKvPIXCobSolicitada::DoWriteToJSon(ordered_json& AJSon) const
{
    // ordered_json keeps the order of insertion, so the sub-records come first in the text and the
    // common fields last. TKvPIXCobGerada writes them the other way round.
    calendario_->WriteToJSon(AJSon);
    devedor_->WriteToJSon(AJSon);
    loc_->WriteToJSon(AJSon);
    valor_->WriteToJSon(AJSon);
    TKvPIXCobBase::DoWriteToJSon(AJSon);
}

void TKvPIXCobSolicitada::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobBase::DoReadFromJSon(AJSon);
    calendario_->ReadFromJSon(AJSon);
    devedor_->ReadFromJSon(AJSon);
    loc_->ReadFromJSon(AJSon);
    valor_->ReadFromJSon(AJSon);
}

// The section name is a parameter so that request and revision can share this code. Additional
// info is the exception: its sections have fixed names, whichever charge is loaded.
void TKvPIXCobSolicitada::LerIniSolicitada(const TIniFile& ini, const QString& secao)
{
    LerIniBase(ini, secao);
    // An absent key gives 3600, not the 0 of a fresh calendar.
    calendario_->Setexpiracao(ini.ReadInteger(secao, QStringLiteral("expiracao"), 3600));
    // The tolerant reader takes both "1.234,56" and "1234.56"; text it cannot read becomes zero
    // without an error.
    valor_->original = TextoParaValorPIX(ini.ReadString(secao, QStringLiteral("valorOriginal"), {}));
    // Any number but 0 turns the flag on, which is wider than the JSON rule of exactly 1.
    valor_->modalidadeAlteracao = ini.ReadInteger(secao, QStringLiteral("modalidadeAlteracao"), 0) != 0;
    devedor_->Setcpf(ini.ReadString(secao, QStringLiteral("devedorCPF"), {}));
    devedor_->Setcnpj(ini.ReadString(secao, QStringLiteral("devedorCNPJ"), {}));
    devedor_->Setnome(ini.ReadString(secao, QStringLiteral("devedorNome"), {}));
    LerIniInfoAdicionais(ini);
}

void TKvPIXCobSolicitada::DoLoadFromIni(const TIniFile& ini)
{
    LerIniSolicitada(ini, QStringLiteral("CobSolicitada"));
}

TKvPIXCobRevisada::TKvPIXCobRevisada(const QString& ObjectName) : TKvPIXCobSolicitada(ObjectName) {}

void TKvPIXCobRevisada::Clear()
{
    TKvPIXCobSolicitada::Clear();
    status = stcNENHUM;
}

// A status alone makes the revision non-empty, so a change of status with no other field still
// counts as content.
bool TKvPIXCobRevisada::IsEmpty() const
{
    return TKvPIXCobSolicitada::IsEmpty() && status == stcNENHUM;
}

void TKvPIXCobRevisada::Assign(const TKvPIXCobRevisada& Source)
{
    TKvPIXCobSolicitada::Assign(Source);
    status = Source.status;
}

void TKvPIXCobRevisada::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXCobSolicitada::DoWriteToJSon(AJSon);
    // stcNENHUM means no status was chosen, so the key is left out.
    if (status != stcNENHUM)
        EscreverTextoPIX(AJSon, "status", StatusCobrancaParaTexto(status));
}

void TKvPIXCobRevisada::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobSolicitada::DoReadFromJSon(AJSon);
    status = TextoParaStatusCobranca(LerTextoPIX(AJSon, "status"));
}

void TKvPIXCobRevisada::DoLoadFromIni(const TIniFile& ini)
{
    const QString secao = QStringLiteral("CobRevisada");
    // Fills all the fields shared with the request from this section; only the status is left to
    // read here.
    LerIniSolicitada(ini, secao);
    const int s = ini.ReadInteger(secao, QStringLiteral("status"), 0);
    // The range is tested on the plain int before the cast, so a number outside the enum, such as
    // -1, becomes stcNENHUM instead of a status with no name.
    status = s >= stcNENHUM && s <= stcREMOVIDA_PELO_PSP ? TKvPIXStatusCobranca(s) : stcNENHUM;
}

void TKvPIXCobBaseCopiaCola::Clear()
{
    TKvPIXCobBase::Clear();
    pixCopiaECola.clear();
}

// The copy-and-paste text counts as content even when the common fields are empty.
bool TKvPIXCobBaseCopiaCola::IsEmpty() const
{
    return TKvPIXCobBase::IsEmpty() && pixCopiaECola.isEmpty();
}

void TKvPIXCobBaseCopiaCola::Assign(const TKvPIXCobBaseCopiaCola& Source)
{
    TKvPIXCobBase::Assign(Source);
    pixCopiaECola = Source.pixCopiaECola;
}

void TKvPIXCobBaseCopiaCola::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXCobBase::DoWriteToJSon(AJSon);
    if (!pixCopiaECola.isEmpty())
        EscreverTextoPIX(AJSon, "pixCopiaECola", pixCopiaECola);
}

void TKvPIXCobBaseCopiaCola::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobBase::DoReadFromJSon(AJSon);
    pixCopiaECola = LerTextoPIX(AJSon, "pixCopiaECola");
}

TKvPIXCobGerada::TKvPIXCobGerada(const QString& ObjectName)
    : TKvPIXCobBaseCopiaCola(ObjectName),
      calendario_(std::make_unique<TKvPIXCalendarioCobGerada>()),
      devedor_(std::make_unique<TKvPIXDevedor>()),
      loc_(std::make_unique<TKvPIXLocationCompleta>()),
      valor_(std::make_unique<TKvPIXCobValor>())
{
}

TKvPIXCobGerada::~TKvPIXCobGerada() = default;

// The text is trimmed first, and the check runs only when IsBacen() holds and something is left.
// Blank text therefore clears the identifier without a check, and a check that raises leaves the
// old one unchanged.
void TKvPIXCobGerada::SettxId(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirTxId(t, 35, 26));
    txId_ = t;
}

void TKvPIXCobGerada::Clear()
{
    TKvPIXCobBaseCopiaCola::Clear();
    calendario_->Clear();
    devedor_->Clear();
    loc_->Clear();
    valor_->Clear();
    txId_.clear();
    revisao_ = 0;
    location.clear();
    status = stcNENHUM;
}

// The marks for "not set" used here, 0 for revisao_ and stcNENHUM for status, are the same ones
// DoWriteToJSon tests; change them together.
bool TKvPIXCobGerada::IsEmpty() const
{
    return TKvPIXCobBaseCopiaCola::IsEmpty() && calendario_->IsEmpty() && devedor_->IsEmpty() && loc_->IsEmpty()
        && valor_->IsEmpty() && txId_.isEmpty() && revisao_ == 0 && location.isEmpty() && status == stcNENHUM;
}

void TKvPIXCobGerada::Assign(const TKvPIXCobGerada& Source)
{
    TKvPIXCobBaseCopiaCola::Assign(Source);
    calendario_->Assign(*Source.calendario_);
    devedor_->Assign(*Source.devedor_);
    loc_->Assign(*Source.loc_);
    valor_->Assign(*Source.valor_);
    txId_ = Source.txId_;
    revisao_ = Source.revisao_;
    location = Source.location;
    status = Source.status;
}

void TKvPIXCobGerada::DoWriteToJSon(ordered_json& AJSon) const
{
    // The common fields and the copy-and-paste text come before the sub-records in the output.
    TKvPIXCobBaseCopiaCola::DoWriteToJSon(AJSon);
    calendario_->WriteToJSon(AJSon);
    devedor_->WriteToJSon(AJSon);
    loc_->WriteToJSon(AJSon);
    valor_->WriteToJSon(AJSon);
    if (!txId_.isEmpty())
        EscreverTextoPIX(AJSon, "txid", txId_);
    // 0 counts as not set, so a revisao of 0 read from JSON is not written again.
    if (revisao_ != 0)
        AJSon["revisao"] = revisao_;
    if (!location.isEmpty())
        EscreverTextoPIX(AJSon, "location", location);
    if (status != stcNENHUM)
        EscreverTextoPIX(AJSon, "status", StatusCobrancaParaTexto(status));
}

// Fields are replaced one after another: if a value of the wrong kind raises midway, those read
// before it already hold the new content.
void TKvPIXCobGerada::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobBaseCopiaCola::DoReadFromJSon(AJSon);
    calendario_->ReadFromJSon(AJSon);
    devedor_->ReadFromJSon(AJSon);
    loc_->ReadFromJSon(AJSon);
    valor_->ReadFromJSon(AJSon);
    // Stored directly, so the check and the trim of SettxId do not apply to an identifier that
    // comes in JSON.
    txId_ = LerTextoPIX(AJSon, "txid");
    // An absent key gives 0, and a number too large for an int raises rather than wrapping.
    revisao_ = LerInteiro32PIX(AJSon, "revisao");
    location = LerTextoPIX(AJSon, "location");
    status = TextoParaStatusCobranca(LerTextoPIX(AJSon, "status"));
}

// The array gets the name "pix" here, while the parent builds the other sub-records.
TKvPIXCobCompleta::TKvPIXCobCompleta(const QString& ObjectName)
    : TKvPIXCobGerada(ObjectName), pix_(std::make_unique<TKvPIXArray>(QStringLiteral("pix")))
{
}

TKvPIXCobCompleta::~TKvPIXCobCompleta() = default;

void TKvPIXCobCompleta::Clear()
{
    TKvPIXCobGerada::Clear();
    pix_->Clear();
}

bool TKvPIXCobCompleta::IsEmpty() const
{
    return TKvPIXCobGerada::IsEmpty() && pix_->IsEmpty();
}

// The payments are copied along with the charge, through the array's own Assign.
void TKvPIXCobCompleta::Assign(const TKvPIXCobCompleta& Source)
{
    TKvPIXCobGerada::Assign(Source);
    pix_->Assign(*Source.pix_);
}

void TKvPIXCobCompleta::AssignSchema(const TKvPIXSchema& Source)
{
    // A plain TKvPIXCobGerada does not pass this cast, so it is ignored and the present content
    // stays.
    if (const auto* c = dynamic_cast<const TKvPIXCobCompleta*>(&Source))
        Assign(*c);
}

void TKvPIXCobCompleta::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXCobGerada::DoWriteToJSon(AJSon);
    // Comes after all the fields of the charge, so the payments close the object.
    pix_->WriteToJSon(AJSon);
}

void TKvPIXCobCompleta::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXCobGerada::DoReadFromJSon(AJSon);
    pix_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
