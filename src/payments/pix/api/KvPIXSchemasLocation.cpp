#include "payments/pix/api/KvPIXSchemasLocation.h"

#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXLocationBase::TKvPIXLocationBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    TKvPIXLocationBase::Clear();
}

void TKvPIXLocationBase::Clear()
{
    id = 0;
    tipoCob = tcoNenhuma;
    criacao_ = {};
    txId_.clear();
    location_.clear();
    idRec_.clear();
}

bool TKvPIXLocationBase::IsEmpty() const
{
    return id == 0 && tipoCob == tcoNenhuma && criacao_ == TKvPIXDataHora() && txId_.isEmpty() && location_.isEmpty()
        && idRec_.isEmpty();
}

void TKvPIXLocationBase::Assign(const TKvPIXLocationBase& Source)
{
    id = Source.id;
    tipoCob = Source.tipoCob;
    criacao_ = Source.criacao_;
    txId_ = Source.txId_;
    location_ = Source.location_;
    idRec_ = Source.idRec_;
}

void TKvPIXLocationBase::DoWriteToJSon(ordered_json& AJSon) const
{
    if (id != 0)
        AJSon["id"] = id;
    if (tipoCob != tcoNenhuma)
        EscreverTextoPIX(AJSon, "tipoCob", TipoCobrancaParaTexto(tipoCob));
    if (!criacao_.EhNulo())
        EscreverDataHoraPIX(AJSon, "criacao", criacao_);
    if (!txId_.isEmpty())
        EscreverTextoPIX(AJSon, "txid", txId_);
    if (!location_.isEmpty())
        EscreverTextoPIX(AJSon, "location", location_);
    if (!idRec_.isEmpty())
        EscreverTextoPIX(AJSon, "idRec", idRec_);
}

void TKvPIXLocationBase::DoReadFromJSon(const ordered_json& AJSon)
{
    id = LerInteiroPIX(AJSon, "id");
    txId_ = LerTextoPIX(AJSon, "txid");
    location_ = LerTextoPIX(AJSon, "location");
    tipoCob = TextoParaTipoCobranca(LerTextoPIX(AJSon, "tipoCob"));
    criacao_ = LerDataHoraPIX(AJSon, "criacao");
    idRec_ = LerTextoPIX(AJSon, "idRec");
}

void TKvPIXLocationCompleta::SettxId(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirTxId(t, 35, 26));
    txId_ = t;
}

void TKvPIXRecLocation::SetidRec(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    if (IsBacen() && !t.isEmpty())
        LevantarSeErroPIX(ConferirIdRec(t));
    idRec_ = t;
}

void TKvPIXRecLocation::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* l = dynamic_cast<const TKvPIXRecLocation*>(&Source))
        Assign(*l);
}

} // namespace kalvo::pix
