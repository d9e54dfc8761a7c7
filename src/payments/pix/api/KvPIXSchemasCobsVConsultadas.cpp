/*
 * Joins the query parameters and the charges found into one record and passes each operation on to
 * both, parameters first. The two parts are created in the constructor and are not replaced here,
 * so the methods dereference them without a null test.
 */
#include "payments/pix/api/KvPIXSchemasCobsVConsultadas.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXCobsVConsultadas::TKvPIXCobsVConsultadas(const QString& ObjectName)
    : TKvPIXSchema(ObjectName),
      parametros_(std::make_unique<TKvPIXParametrosConsultaCob>()),
      cobs_(std::make_unique<TKvPIXCobVCompletaArray>(QStringLiteral("cobs")))
{
}

TKvPIXCobsVConsultadas::~TKvPIXCobsVConsultadas() = default;

void TKvPIXCobsVConsultadas::Clear()
{
    parametros_->Clear();
    cobs_->Clear();
}

bool TKvPIXCobsVConsultadas::IsEmpty() const
{
    // Both parts must be empty: an answer with no charges that still carries its parameters does
    // not count as empty.
    return parametros_->IsEmpty() && cobs_->IsEmpty();
}

void TKvPIXCobsVConsultadas::Assign(const TKvPIXCobsVConsultadas& Source)
{
    parametros_->Assign(*Source.parametros_);
    cobs_->Assign(*Source.cobs_);
}

void TKvPIXCobsVConsultadas::DoWriteToJSon(ordered_json& AJSon) const
{
    parametros_->WriteToJSon(AJSon);
    cobs_->WriteToJSon(AJSon);
}

void TKvPIXCobsVConsultadas::DoReadFromJSon(const ordered_json& AJSon)
{
    parametros_->ReadFromJSon(AJSon);
    cobs_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
