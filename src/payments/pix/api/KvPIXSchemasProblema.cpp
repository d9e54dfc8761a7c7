/*
 * Handles a problem body in two halves: the plain fields go through the Campos() table and the
 * base class, the violations through their own list. Each of Clear, IsEmpty, Assign, write and
 * read therefore pairs one step for the table with one for the list, and dropping either would
 * lose half the record.
 */
#include "payments/pix/api/KvPIXSchemasProblema.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXViolacao::TKvPIXViolacao(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

TKvPIXCampos TKvPIXViolacao::Campos()
{
    return {{"razao", &razao}, {"propriedade", &propriedade}, {"valor", &valor}};
}

void TKvPIXViolacao::AssignSchema(const TKvPIXSchema& Source)
{
    // A source of another type is ignored and this violation stays as it was.
    if (const auto* v = dynamic_cast<const TKvPIXViolacao*>(&Source))
        Assign(*v);
}

TKvPIXProblema::TKvPIXProblema(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), violacoes_(std::make_unique<TKvPIXViolacoes>())
{
    Clear();
}

TKvPIXProblema::~TKvPIXProblema() = default;

TKvPIXCampos TKvPIXProblema::Campos()
{
    // The JSON key is "type", although the member is called type_uri.
    return {{"type", &type_uri, TKvPIXCampo::escSempre},
            {"title", &title, TKvPIXCampo::escSempre},
            {"status", &status, TKvPIXCampo::escSempre},
            {"detail", &detail},
            {"correlationId", &correlationId}};
}

void TKvPIXProblema::Clear()
{
    TKvPIXSchema::Clear();
    violacoes_->Clear();
}

bool TKvPIXProblema::IsEmpty() const
{
    return TKvPIXSchema::IsEmpty() && violacoes_->IsEmpty();
}

void TKvPIXProblema::Assign(const TKvPIXProblema& Source)
{
    CopiarCampos(Source);
    violacoes_->Assign(*Source.violacoes_);
}

void TKvPIXProblema::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXSchema::DoWriteToJSon(AJSon);
    violacoes_->WriteToJSon(AJSon);
}

void TKvPIXProblema::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXSchema::DoReadFromJSon(AJSon);
    violacoes_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
