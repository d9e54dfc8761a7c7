/*
 * Implements the refund request, the refund built on top of it, and the refund's times. Plain
 * fields travel through the Campos tables, which the refund extends with its own entries, while
 * the times are a separately owned sub-record. Each refund method that clears, tests, copies,
 * writes or reads therefore handles the inherited fields first and then the times. A request can
 * also be filled from an INI section.
 */
#include "payments/pix/api/KvPIXSchemasDevolucao.h"

#include "base/IniFile.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXHorario::TKvPIXHorario(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    // Runs in this constructor because a virtual call made during the base constructor would not
    // reach this class's Campos.
    Clear();
}

TKvPIXCampos TKvPIXHorario::Campos()
{
    return {{"solicitacao", &solicitacao, TKvPIXCampo::escSempre}, {"liquidacao", &liquidacao, TKvPIXCampo::escSempre}};
}

TKvPIXDevolucaoSolicitada::TKvPIXDevolucaoSolicitada(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

void TKvPIXDevolucaoSolicitada::Setdescricao(const QString& valor)
{
    descricao_ = valor.left(140);
}

TKvPIXCampos TKvPIXDevolucaoSolicitada::Campos()
{
    return {{"descricao", &descricao_},
            {"natureza", CampoEnumPIX<NaturezaDevolucaoParaTexto, TextoParaNaturezaDevolucao>(natureza)},
            {"valor", &valor}};
}

void TKvPIXDevolucaoSolicitada::DoLoadFromIni(const TIniFile& ini)
{
    const QString secao = QStringLiteral("DevolucaoSolicitada");
    descricao_ = ini.ReadString(secao, QStringLiteral("descricao"), {});
    // The INI key differs from the JSON key, which is "natureza". A missing entry yields 0.
    const int n = ini.ReadInteger(secao, QStringLiteral("naturezaDevolucao"), 0);
    // The range is tested before the cast, so a number outside the enumeration becomes ndNENHUMA
    // instead of an enumerator that does not exist.
    natureza = n >= ndNENHUMA && n <= ndRETIRADA ? TKvPIXNaturezaDevolucao(n) : ndNENHUMA;
    valor = TextoParaValorPIX(ini.ReadString(secao, QStringLiteral("valor"), {}));
}

TKvPIXDevolucao::TKvPIXDevolucao(const QString& ObjectName)
    : TKvPIXDevolucaoSolicitada(ObjectName), horario_(std::make_unique<TKvPIXHorario>())
{
    // The request's constructor has already called Clear, but at that stage the call resolves to
    // the base version, so it does not touch horario_ before it exists. This call comes after
    // horario_ is built and clears it as well.
    TKvPIXDevolucao::Clear();
}

TKvPIXDevolucao::~TKvPIXDevolucao() = default;

void TKvPIXDevolucao::Setid(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    // The length rule of 1 to 35 applies under IsBacen; otherwise any trimmed text is taken. The
    // throw precedes the assignment, so a refused identifier leaves id_ unchanged.
    if (IsBacen() && !t.isEmpty())
        if (const QString erro = ConferirTxId(t, 35, 1); !erro.isEmpty())
            throw EKvPixException(erro);
    id_ = t;
}

void TKvPIXDevolucao::Setmotivo(const QString& valor)
{
    motivo_ = valor.left(140);
}

TKvPIXCampos TKvPIXDevolucao::Campos()
{
    // Starting from the request's table keeps its entries ahead of the refund's own.
    TKvPIXCampos campos = TKvPIXDevolucaoSolicitada::Campos();
    campos.insert(campos.end(), {{"id", &id_},
                                 {"motivo", &motivo_},
                                 {"rtrId", &rtrId},
                                 {"status", CampoEnumPIX<StatusDevolucaoParaTexto, TextoParaStatusDevolucao>(status)}});
    return campos;
}

void TKvPIXDevolucao::Clear()
{
    TKvPIXDevolucaoSolicitada::Clear();
    horario_->Clear();
}

bool TKvPIXDevolucao::IsEmpty() const
{
    return TKvPIXDevolucaoSolicitada::IsEmpty() && horario_->IsEmpty();
}

void TKvPIXDevolucao::Assign(const TKvPIXDevolucao& Source)
{
    // The times are not in the Campos table, so they need their own copy.
    CopiarCampos(Source);
    horario_->Assign(*Source.horario_);
}

void TKvPIXDevolucao::AssignSchema(const TKvPIXSchema& Source)
{
    // A source of another type is ignored without an error, leaving this refund as it was.
    if (const auto* d = dynamic_cast<const TKvPIXDevolucao*>(&Source))
        Assign(*d);
}

void TKvPIXDevolucao::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXDevolucaoSolicitada::DoWriteToJSon(AJSon);
    horario_->WriteToJSon(AJSon);
}

void TKvPIXDevolucao::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXDevolucaoSolicitada::DoReadFromJSon(AJSon);
    horario_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
