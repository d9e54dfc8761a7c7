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

TKvPIXCalendarioRecBase::TKvPIXCalendarioRecBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    TKvPIXCalendarioRecBase::Clear();
}

void TKvPIXCalendarioRecBase::Clear()
{
    periodicidade_ = perNENHUM;
    dataInicial_ = {};
    dataFinal_ = {};
    dataExpiracaoSolicitacao_ = {};
}

bool TKvPIXCalendarioRecBase::IsEmpty() const
{
    return periodicidade_ == perNENHUM && !dataInicial_.isValid() && !dataFinal_.isValid()
        && !dataExpiracaoSolicitacao_.isValid();
}

void TKvPIXCalendarioRecBase::Assign(const TKvPIXCalendarioRecBase& Source)
{
    Clear();
    periodicidade_ = Source.periodicidade_;
    dataInicial_ = Source.dataInicial_;
    dataFinal_ = Source.dataFinal_;
    dataExpiracaoSolicitacao_ = Source.dataExpiracaoSolicitacao_;
}

void TKvPIXCalendarioRecBase::DoWriteToJSon(ordered_json& AJSon) const
{
    if (periodicidade_ != perNENHUM)
        EscreverTextoPIX(AJSon, "periodicidade", PeriodicidadeParaTexto(periodicidade_));
    if (dataInicial_.isValid())
        EscreverDataPIX(AJSon, "dataInicial", dataInicial_);
    if (dataFinal_.isValid())
        EscreverDataPIX(AJSon, "dataFinal", dataFinal_);
    if (dataExpiracaoSolicitacao_.isValid())
        EscreverTextoPIX(AJSon, "dataExpiracaoSolicitacao", DataHoraParaTextoPIX(dataExpiracaoSolicitacao_));
}

void TKvPIXCalendarioRecBase::DoReadFromJSon(const ordered_json& AJSon)
{
    periodicidade_ = TextoParaPeriodicidade(LerTextoPIX(AJSon, "periodicidade"));
    dataInicial_ = LerDataPIX(AJSon, "dataInicial");
    dataFinal_ = LerDataPIX(AJSon, "dataFinal");
    dataExpiracaoSolicitacao_ = LerDataHoraPIX(AJSon, "dataExpiracaoSolicitacao").Relogio();
}

} // namespace kalvo::pix
