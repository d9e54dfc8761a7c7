/*
 * Ties the JSON keys of the two calendars to the members that hold them. The tables point into the
 * object itself, so they must not outlive it.
 */
#include "payments/pix/api/KvPIXSchemasCalendario.h"

namespace kalvo::pix {

TKvPIXCalendarioCobBase::TKvPIXCalendarioCobBase(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    // Called here because a base constructor could not yet reach this class's Campos.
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
    Clear();
}

TKvPIXCampos TKvPIXCalendarioRecBase::Campos()
{
    return {{"periodicidade", CampoEnumPIX<PeriodicidadeParaTexto, TextoParaPeriodicidade>(periodicidade_)},
            {"dataInicial", &dataInicial_},
            {"dataFinal", &dataFinal_},
            {"dataExpiracaoSolicitacao", &dataExpiracaoSolicitacao_}};
}

} // namespace kalvo::pix
