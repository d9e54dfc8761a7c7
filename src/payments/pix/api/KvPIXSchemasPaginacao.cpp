/*
 * Implements the query parameters, the paging counters and the records that pair parameters with a
 * page of results. Writing and reading run from a result record to its parameters, from there to
 * the paging, and then to the list. The payment and immediate-charge records build their parts in
 * the constructor and use them without null tests. The recurrence-location ones build theirs on
 * first access, so their methods must test each pointer. Dates go through two shared helpers in
 * which an invalid QDateTime means "not set".
 */
#include "payments/pix/api/KvPIXSchemasPaginacao.h"

#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXSchemasDevedor.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

// The query dates carry no zone: written as UTC, read with their designator ignored.
QString TextoSemFuso(const QDateTime& valor, bool zeroComoData)
{
    // An unset date gives empty text or, with zeroComoData, whatever DataHoraParaTextoPIX makes of
    // a null date. The recurrence-location query asks for the second form, the other two for the
    // first.
    if (!valor.isValid())
        return zeroComoData ? DataHoraParaTextoPIX(QDateTime()) : QString();
    return DataHoraParaTextoPIX(valor);
}

QDateTime LerSemFuso(const ordered_json& AJSon, const char* chave)
{
    const QString t = AparadoPIX(LerTextoPIX(AJSon, chave));
    // Blank text gives an invalid date, which IsEmpty later counts as not set, and is kept away
    // from the parser.
    return t.isEmpty() ? QDateTime() : TextoPIXParaDataHora(t);
}

} // namespace

TKvPIXPaginacao::TKvPIXPaginacao(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

TKvPIXCampos TKvPIXPaginacao::Campos()
{
    // The four counters share the mode escSempre, unlike the optional fields of the location
    // table.
    return {{"itensPorPagina", &itensPorPagina, TKvPIXCampo::escSempre},
            {"paginaAtual", &paginaAtual, TKvPIXCampo::escSempre},
            {"quantidadeDePaginas", &quantidadeDePaginas, TKvPIXCampo::escSempre},
            {"quantidadeTotalDeItens", &quantidadeTotalDeItens, TKvPIXCampo::escSempre}};
}

TKvPIXParametrosConsultaPix::TKvPIXParametrosConsultaPix(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), paginacao_(std::make_unique<TKvPIXPaginacao>())
{
    // Clear dereferences paginacao_, so it has to come after the initializer list that creates it.
    Clear();
}

TKvPIXParametrosConsultaPix::~TKvPIXParametrosConsultaPix() = default;

void TKvPIXParametrosConsultaPix::Settxid(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    // Accepts 1 to 35 characters, a looser minimum than the 26 that a full location asks for, so a
    // shorter identifier can still be used as a filter.
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirTxId(t, 35, 1));
    txid_ = t;
}

void TKvPIXParametrosConsultaPix::Setcpf(const QString& valor)
{
    // The helper raises on a refused document before the assignment, so the previous filter
    // survives. An empty text removes the filter.
    cpf_ = DocumentoConferidoPIX(valor, false);
}

void TKvPIXParametrosConsultaPix::Setcnpj(const QString& valor)
{
    cnpj_ = DocumentoConferidoPIX(valor, true);
}

void TKvPIXParametrosConsultaPix::Clear()
{
    // Both become invalid dates, the state the helpers treat as not set.
    inicio = fim = {};
    txid_.clear();
    txIdPresente = devolucaoPresente = false;
    cpf_.clear();
    cnpj_.clear();
    paginacao_->Clear();
}

// Copies field by field, since the paging is held by unique_ptr; a field added to the class must
// be added here, in Clear and in both JSON methods.
void TKvPIXParametrosConsultaPix::Assign(const TKvPIXParametrosConsultaPix& Source)
{
    inicio = Source.inicio;
    fim = Source.fim;
    txid_ = Source.txid_;
    txIdPresente = Source.txIdPresente;
    devolucaoPresente = Source.devolucaoPresente;
    cpf_ = Source.cpf_;
    cnpj_ = Source.cnpj_;
    paginacao_->Assign(*Source.paginacao_);
}

void TKvPIXParametrosConsultaPix::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverTextoPIX(AJSon, "inicio", TextoSemFuso(inicio, false));
    EscreverTextoPIX(AJSon, "fim", TextoSemFuso(fim, false));
    // The text filters are left out when empty, while the two flags below are written even when
    // false.
    if (!txid_.isEmpty())
        EscreverTextoPIX(AJSon, "txid", txid_);
    AJSon["txIdPresente"] = txIdPresente;
    AJSon["devolucaoPresente"] = devolucaoPresente;
    if (!cpf_.isEmpty())
        EscreverTextoPIX(AJSon, "cpf", cpf_);
    if (!cnpj_.isEmpty())
        EscreverTextoPIX(AJSon, "cnpj", cnpj_);
    paginacao_->WriteToJSon(AJSon);
}

void TKvPIXParametrosConsultaPix::DoReadFromJSon(const ordered_json& AJSon)
{
    inicio = LerSemFuso(AJSon, "inicio");
    fim = LerSemFuso(AJSon, "fim");
    // Stored directly and not through Settxid, so a text that comes back in an answer is neither
    // trimmed nor checked and cannot raise here. The documents below are treated the same way.
    txid_ = LerTextoPIX(AJSon, "txid");
    txIdPresente = LerBooleanoPIX(AJSon, "txIdPresente");
    devolucaoPresente = LerBooleanoPIX(AJSon, "devolucaoPresente");
    cpf_ = LerTextoPIX(AJSon, "cpf");
    cnpj_ = LerTextoPIX(AJSon, "cnpj");
    paginacao_->ReadFromJSon(AJSon);
}

TKvPIXParametrosConsultaCob::TKvPIXParametrosConsultaCob(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), paginacao_(std::make_unique<TKvPIXPaginacao>())
{
    // The paging must already exist here, because Clear passes the call on to it.
    Clear();
}

TKvPIXParametrosConsultaCob::~TKvPIXParametrosConsultaCob() = default;

void TKvPIXParametrosConsultaCob::Setcpf(const QString& valor)
{
    cpf_ = DocumentoConferidoPIX(valor, false);
}

void TKvPIXParametrosConsultaCob::Setcnpj(const QString& valor)
{
    cnpj_ = DocumentoConferidoPIX(valor, true);
}

void TKvPIXParametrosConsultaCob::Clear()
{
    inicio = fim = {};
    cpf_.clear();
    cnpj_.clear();
    locationPresente = false;
    status.clear();
    paginacao_->Clear();
}

bool TKvPIXParametrosConsultaCob::IsEmpty() const
{
    // One set value is enough to make the record non-empty: locationPresente being true counts
    // even with no dates, documents or status.
    return !inicio.isValid() && !fim.isValid() && cpf_.isEmpty() && cnpj_.isEmpty() && !locationPresente
        && status.isEmpty() && paginacao_->IsEmpty();
}

void TKvPIXParametrosConsultaCob::Assign(const TKvPIXParametrosConsultaCob& Source)
{
    inicio = Source.inicio;
    fim = Source.fim;
    cpf_ = Source.cpf_;
    cnpj_ = Source.cnpj_;
    locationPresente = Source.locationPresente;
    status = Source.status;
    paginacao_->Assign(*Source.paginacao_);
}

void TKvPIXParametrosConsultaCob::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverTextoPIX(AJSon, "inicio", TextoSemFuso(inicio, false));
    EscreverTextoPIX(AJSon, "fim", TextoSemFuso(fim, false));
    if (!cpf_.isEmpty())
        EscreverTextoPIX(AJSon, "cpf", cpf_);
    if (!cnpj_.isEmpty())
        EscreverTextoPIX(AJSon, "cnpj", cnpj_);
    AJSon["locationPresente"] = locationPresente;
    // Unlike cpf and cnpj, status is passed on without an emptiness test.
    EscreverTextoPIX(AJSon, "status", status);
    paginacao_->WriteToJSon(AJSon);
}

void TKvPIXParametrosConsultaCob::DoReadFromJSon(const ordered_json& AJSon)
{
    inicio = LerSemFuso(AJSon, "inicio");
    fim = LerSemFuso(AJSon, "fim");
    // Assigned without the setters, so documents in an answer are not validated again.
    cpf_ = LerTextoPIX(AJSon, "cpf");
    cnpj_ = LerTextoPIX(AJSon, "cnpj");
    locationPresente = LerBooleanoPIX(AJSon, "locationPresente");
    status = LerTextoPIX(AJSon, "status");
    paginacao_->ReadFromJSon(AJSon);
}

TKvPIXLocRecConsultaParametros::TKvPIXLocRecConsultaParametros(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    // Both sub-records are still null at this point, which Clear allows for.
    Clear();
}

TKvPIXLocRecConsultaParametros::~TKvPIXLocRecConsultaParametros() = default;

// Creates the receiver on first access, so merely calling this changes what is written later: from
// then on the write method finds a sub-record to pass the call to. Code that just wants to know
// whether one exists must test the pointer.
TKvPIXRecSolicRecebedor& TKvPIXLocRecConsultaParametros::recebedor()
{
    if (!recebedor_)
        recebedor_ = std::make_unique<TKvPIXRecSolicRecebedor>();
    return *recebedor_;
}

// Same rule as recebedor(): created on demand and kept for the life of the record.
TKvPIXPaginacao& TKvPIXLocRecConsultaParametros::paginacao()
{
    if (!paginacao_)
        paginacao_ = std::make_unique<TKvPIXPaginacao>();
    return *paginacao_;
}

void TKvPIXLocRecConsultaParametros::Clear()
{
    inicio = fim = {};
    idRecPresente = false;
    // The sub-record is emptied, not released, so references obtained earlier stay valid.
    if (recebedor_)
        recebedor_->Clear();
    if (paginacao_)
        paginacao_->Clear();
}

bool TKvPIXLocRecConsultaParametros::IsEmpty() const
{
    // A sub-record that was never created counts as empty, so this const test does not need to
    // create one.
    return !inicio.isValid() && !fim.isValid() && !idRecPresente && (!recebedor_ || recebedor_->IsEmpty())
        && (!paginacao_ || paginacao_->IsEmpty());
}

void TKvPIXLocRecConsultaParametros::Assign(const TKvPIXLocRecConsultaParametros& Source)
{
    // Empties parts that Source lacks: if this record holds paging and Source has none, the old
    // counters are gone afterwards instead of surviving the copy. Source must be a different
    // object, since it would be cleared before being read.
    Clear();
    inicio = Source.inicio;
    fim = Source.fim;
    idRecPresente = Source.idRecPresente;
    // Tests the source pointer but copies through the accessor, which creates the target's
    // receiver when needed.
    if (Source.recebedor_)
        recebedor().Assign(*Source.recebedor_);
    if (Source.paginacao_)
        paginacao().Assign(*Source.paginacao_);
}

void TKvPIXLocRecConsultaParametros::DoWriteToJSon(ordered_json& AJSon) const
{
    // With true, an unset date is still turned into a date text, so this query does not pass an
    // empty one.
    EscreverTextoPIX(AJSon, "inicio", TextoSemFuso(inicio, true));
    EscreverTextoPIX(AJSon, "fim", TextoSemFuso(fim, true));
    AJSon["idRecPresente"] = idRecPresente;
    if (recebedor_)
        recebedor_->WriteToJSon(AJSon);
    if (paginacao_)
        paginacao_->WriteToJSon(AJSon);
}

void TKvPIXLocRecConsultaParametros::DoReadFromJSon(const ordered_json& AJSon)
{
    inicio = LerSemFuso(AJSon, "inicio");
    fim = LerSemFuso(AJSon, "fim");
    idRecPresente = LerBooleanoPIX(AJSon, "idRecPresente");
    // Reading goes through the accessors and so creates both sub-records, whatever the JSON holds.
    // A record that has been read will therefore pass on both when written again.
    recebedor().ReadFromJSon(AJSon);
    paginacao().ReadFromJSon(AJSon);
}

// The list receives its name "pix" here, whereas the parameters use the default name of their
// class.
TKvPIXConsultados::TKvPIXConsultados(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      parametros_(std::make_unique<TKvPIXParametrosConsultaPix>()),
      pix_(std::make_unique<TKvPIXArray>(QStringLiteral("pix")))
{
}

TKvPIXConsultados::~TKvPIXConsultados() = default;

void TKvPIXConsultados::Clear()
{
    parametros_->Clear();
    pix_->Clear();
}

void TKvPIXConsultados::Assign(const TKvPIXConsultados& Source)
{
    parametros_->Assign(*Source.parametros_);
    pix_->Assign(*Source.pix_);
}

// Both parts receive the same JSON object, parameters first; the reading method keeps the same
// order.
void TKvPIXConsultados::DoWriteToJSon(ordered_json& AJSon) const
{
    parametros_->WriteToJSon(AJSon);
    pix_->WriteToJSon(AJSon);
}

void TKvPIXConsultados::DoReadFromJSon(const ordered_json& AJSon)
{
    parametros_->ReadFromJSon(AJSon);
    pix_->ReadFromJSon(AJSon);
}

// Same layout as TKvPIXConsultados, but with the charge parameters and a list named "cobs".
TKvPIXCobsConsultadas::TKvPIXCobsConsultadas(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      parametros_(std::make_unique<TKvPIXParametrosConsultaCob>()),
      cobs_(std::make_unique<TKvPIXCobCompletaArray>(QStringLiteral("cobs")))
{
}

TKvPIXCobsConsultadas::~TKvPIXCobsConsultadas() = default;

void TKvPIXCobsConsultadas::Clear()
{
    parametros_->Clear();
    cobs_->Clear();
}

bool TKvPIXCobsConsultadas::IsEmpty() const
{
    // An empty list alone is not enough: parameters echoed by a search without hits keep the
    // record non-empty.
    return parametros_->IsEmpty() && cobs_->IsEmpty();
}

void TKvPIXCobsConsultadas::Assign(const TKvPIXCobsConsultadas& Source)
{
    parametros_->Assign(*Source.parametros_);
    cobs_->Assign(*Source.cobs_);
}

void TKvPIXCobsConsultadas::DoWriteToJSon(ordered_json& AJSon) const
{
    parametros_->WriteToJSon(AJSon);
    cobs_->WriteToJSon(AJSon);
}

void TKvPIXCobsConsultadas::DoReadFromJSon(const ordered_json& AJSon)
{
    parametros_->ReadFromJSon(AJSon);
    cobs_->ReadFromJSon(AJSon);
}

// Both pointers start out null, so there is nothing to clear.
TKvPIXRecLocConsultadas::TKvPIXRecLocConsultadas(const QString& ObjectName) : TKvPIXSchema(ObjectName) {}

TKvPIXRecLocConsultadas::~TKvPIXRecLocConsultadas() = default;

// Creates the parameters on first access. Their own receiver and paging remain null until asked
// for, so creation is lazy at both levels.
TKvPIXLocRecConsultaParametros& TKvPIXRecLocConsultadas::parametros()
{
    if (!parametros_)
        parametros_ = std::make_unique<TKvPIXLocRecConsultaParametros>();
    return *parametros_;
}

TKvPIXRecLocationArray& TKvPIXRecLocConsultadas::loc()
{
    if (!loc_)
        loc_ = std::make_unique<TKvPIXRecLocationArray>();
    return *loc_;
}

void TKvPIXRecLocConsultadas::Clear()
{
    // Parts already created are kept and emptied; missing ones stay missing.
    if (parametros_)
        parametros_->Clear();
    if (loc_)
        loc_->Clear();
}

bool TKvPIXRecLocConsultadas::IsEmpty() const
{
    return (!parametros_ || parametros_->IsEmpty()) && (!loc_ || loc_->IsEmpty());
}

void TKvPIXRecLocConsultadas::Assign(const TKvPIXRecLocConsultadas& Source)
{
    // Needed because a part absent from Source is skipped below and would otherwise keep its old
    // contents. As with the parameters' Assign, Source must be another object.
    Clear();
    if (Source.parametros_)
        parametros().Assign(*Source.parametros_);
    if (Source.loc_)
        loc().Assign(*Source.loc_);
}

void TKvPIXRecLocConsultadas::DoWriteToJSon(ordered_json& AJSon) const
{
    // A part nobody has accessed, copied or read is skipped and contributes nothing to the JSON.
    if (parametros_)
        parametros_->WriteToJSon(AJSon);
    if (loc_)
        loc_->WriteToJSon(AJSon);
}

void TKvPIXRecLocConsultadas::DoReadFromJSon(const ordered_json& AJSon)
{
    // Calls the creating accessors, since either part may still be null when an answer arrives.
    parametros().ReadFromJSon(AJSon);
    loc().ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
