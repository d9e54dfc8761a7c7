#include "payments/pix/api/KvPIXSchemasProblema.h"

#include "payments/pix/api/KvPIXJson.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXViolacao::TKvPIXViolacao(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

void TKvPIXViolacao::Clear()
{
    razao.clear();
    propriedade.clear();
    valor.clear();
}

bool TKvPIXViolacao::IsEmpty() const
{
    return razao.isEmpty() && propriedade.isEmpty() && valor.isEmpty();
}

void TKvPIXViolacao::Assign(const TKvPIXViolacao& Source)
{
    razao = Source.razao;
    propriedade = Source.propriedade;
    valor = Source.valor;
}

void TKvPIXViolacao::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* v = dynamic_cast<const TKvPIXViolacao*>(&Source))
        Assign(*v);
}

void TKvPIXViolacao::DoWriteToJSon(ordered_json& AJSon) const
{
    if (!razao.isEmpty())
        EscreverTextoPIX(AJSon, "razao", razao);
    if (!propriedade.isEmpty())
        EscreverTextoPIX(AJSon, "propriedade", propriedade);
    if (!valor.isEmpty())
        EscreverTextoPIX(AJSon, "valor", valor);
}

void TKvPIXViolacao::DoReadFromJSon(const ordered_json& AJSon)
{
    razao = LerTextoPIX(AJSon, "razao");
    propriedade = LerTextoPIX(AJSon, "propriedade");
    valor = LerTextoPIX(AJSon, "valor");
}

TKvPIXProblema::TKvPIXProblema(const QString& ObjectName)
    : TKvPIXSchema(ObjectName), violacoes_(std::make_unique<TKvPIXViolacoes>())
{
    Clear();
}

TKvPIXProblema::~TKvPIXProblema() = default;

void TKvPIXProblema::Clear()
{
    type_uri.clear();
    title.clear();
    status = 0;
    detail.clear();
    correlationId.clear();
    violacoes_->Clear();
}

bool TKvPIXProblema::IsEmpty() const
{
    return type_uri.isEmpty() && title.isEmpty() && status == 0 && detail.isEmpty() && correlationId.isEmpty()
        && violacoes_->IsEmpty();
}

void TKvPIXProblema::Assign(const TKvPIXProblema& Source)
{
    type_uri = Source.type_uri;
    title = Source.title;
    status = Source.status;
    detail = Source.detail;
    correlationId = Source.correlationId;
    violacoes_->Assign(*Source.violacoes_);
}

void TKvPIXProblema::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverTextoPIX(AJSon, "type", type_uri);
    EscreverTextoPIX(AJSon, "title", title);
    AJSon["status"] = status;
    if (!detail.isEmpty())
        EscreverTextoPIX(AJSon, "detail", detail);
    if (!correlationId.isEmpty())
        EscreverTextoPIX(AJSon, "correlationId", correlationId);
    violacoes_->WriteToJSon(AJSon);
}

void TKvPIXProblema::DoReadFromJSon(const ordered_json& AJSon)
{
    type_uri = LerTextoPIX(AJSon, "type");
    title = LerTextoPIX(AJSon, "title");
    status = int(LerInteiroPIX(AJSon, "status"));
    detail = LerTextoPIX(AJSon, "detail");
    correlationId = LerTextoPIX(AJSon, "correlationId");
    violacoes_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
