#include "payments/pix/api/KvPIXSchemasCalendario.h"

#include "payments/pix/api/KvPIXJson.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXCalendarioCobBase::TKvPIXCalendarioCobBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

TKvPIXCampos TKvPIXCalendarioCobBase::Campos()
{
    return {{"criacao", &criacao_},
            {"apresentacao", &apresentacao_},
            {"dataDeVencimento", &dataDeVencimento_},
            {"expiracao", &expiracao_}};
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
