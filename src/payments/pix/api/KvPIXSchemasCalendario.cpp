#include "payments/pix/api/KvPIXSchemasCalendario.h"

#include "payments/pix/api/KvPIXJson.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXCalendarioCobBase::TKvPIXCalendarioCobBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    TKvPIXCalendarioCobBase::Clear();
}

void TKvPIXCalendarioCobBase::Clear()
{
    criacao_ = {};
    apresentacao_ = {};
    dataDeVencimento_ = {};
    expiracao_ = 0;
}

bool TKvPIXCalendarioCobBase::IsEmpty() const
{
    return criacao_ == TKvPIXDataHora() && apresentacao_ == TKvPIXDataHora() && !dataDeVencimento_.isValid()
        && expiracao_ == 0;
}

void TKvPIXCalendarioCobBase::Assign(const TKvPIXCalendarioCobBase& Source)
{
    criacao_ = Source.criacao_;
    apresentacao_ = Source.apresentacao_;
    dataDeVencimento_ = Source.dataDeVencimento_;
    expiracao_ = Source.expiracao_;
}

void TKvPIXCalendarioCobBase::DoWriteToJSon(ordered_json& AJSon) const
{
    if (!criacao_.EhNulo())
        EscreverDataHoraPIX(AJSon, "criacao", criacao_);
    if (!apresentacao_.EhNulo())
        EscreverDataHoraPIX(AJSon, "apresentacao", apresentacao_);
    if (dataDeVencimento_.isValid())
        EscreverDataPIX(AJSon, "dataDeVencimento", dataDeVencimento_);
    if (expiracao_ != 0)
        AJSon["expiracao"] = expiracao_;
}

void TKvPIXCalendarioCobBase::DoReadFromJSon(const ordered_json& AJSon)
{
    criacao_ = LerDataHoraPIX(AJSon, "criacao");
    apresentacao_ = LerDataHoraPIX(AJSon, "apresentacao");
    dataDeVencimento_ = LerDataPIX(AJSon, "dataDeVencimento");
    expiracao_ = int(LerInteiroPIX(AJSon, "expiracao"));
}

} // namespace kalvo::pix
