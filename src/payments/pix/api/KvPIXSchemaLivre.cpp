/*
 * Holds one JSON object whole, with no knowledge of its fields. Reading replaces the stored
 * object, and writing copies its keys into the target in their stored order.
 */
#include "payments/pix/api/KvPIXSchemaLivre.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

struct TKvPIXSchemaLivre::Impl {
    ordered_json objeto = ordered_json::object();
};

TKvPIXSchemaLivre::TKvPIXSchemaLivre(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), d_(std::make_unique<Impl>())
{
}

TKvPIXSchemaLivre::~TKvPIXSchemaLivre() = default;

void TKvPIXSchemaLivre::Clear()
{
    d_->objeto = ordered_json::object();
}

bool TKvPIXSchemaLivre::IsEmpty() const
{
    return d_->objeto.empty();
}

void TKvPIXSchemaLivre::Assign(const TKvPIXSchemaLivre& Source)
{
    d_->objeto = Source.d_->objeto;
}

void TKvPIXSchemaLivre::AssignSchema(const TKvPIXSchema& Source)
{
    // A record of another type is ignored and the present content stays.
    if (const auto* l = dynamic_cast<const TKvPIXSchemaLivre*>(&Source))
        Assign(*l);
}

void TKvPIXSchemaLivre::DoWriteToJSon(ordered_json& AJSon) const
{
    // Merges key by key, so keys already in AJSon survive unless they are repeated here.
    for (auto it = d_->objeto.begin(); it != d_->objeto.end(); ++it)
        AJSon[it.key()] = it.value();
}

void TKvPIXSchemaLivre::DoReadFromJSon(const ordered_json& AJSon)
{
    d_->objeto = AJSon;
}

} // namespace kalvo::pix
