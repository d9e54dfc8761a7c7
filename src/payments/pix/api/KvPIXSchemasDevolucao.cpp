#include "payments/pix/api/KvPIXSchemasDevolucao.h"

#include "base/IniFile.h"
#include "payments/pix/api/KvPIXJson.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

TKvPIXHorario::TKvPIXHorario(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    Clear();
}

void TKvPIXHorario::Clear()
{
    solicitacao = {};
    liquidacao = {};
}

bool TKvPIXHorario::IsEmpty() const
{
    return solicitacao.EhNulo() && solicitacao.Bias() == 0 && liquidacao.EhNulo() && liquidacao.Bias() == 0;
}

void TKvPIXHorario::Assign(const TKvPIXHorario& Source)
{
    solicitacao = Source.solicitacao;
    liquidacao = Source.liquidacao;
}

void TKvPIXHorario::DoWriteToJSon(ordered_json& AJSon) const
{
    EscreverDataHoraPIX(AJSon, "solicitacao", solicitacao);
    EscreverDataHoraPIX(AJSon, "liquidacao", liquidacao);
}

void TKvPIXHorario::DoReadFromJSon(const ordered_json& AJSon)
{
    solicitacao = LerDataHoraPIX(AJSon, "solicitacao");
    liquidacao = LerDataHoraPIX(AJSon, "liquidacao");
}

TKvPIXDevolucaoSolicitada::TKvPIXDevolucaoSolicitada(const QString& ObjectName) : TKvPIXSchema(ObjectName)
{
    TKvPIXDevolucaoSolicitada::Clear();
}

void TKvPIXDevolucaoSolicitada::Setdescricao(const QString& valor)
{
    descricao_ = valor.left(140);
}

void TKvPIXDevolucaoSolicitada::Clear()
{
    descricao_.clear();
    natureza = ndNENHUMA;
    valor = {};
}

bool TKvPIXDevolucaoSolicitada::IsEmpty() const
{
    return descricao_.isEmpty() && natureza == ndNENHUMA && valor.EhZero();
}

void TKvPIXDevolucaoSolicitada::Assign(const TKvPIXDevolucaoSolicitada& Source)
{
    descricao_ = Source.descricao_;
    natureza = Source.natureza;
    valor = Source.valor;
}

void TKvPIXDevolucaoSolicitada::DoWriteToJSon(ordered_json& AJSon) const
{
    if (!descricao_.isEmpty())
        EscreverTextoPIX(AJSon, "descricao", descricao_);
    if (natureza != ndNENHUMA)
        EscreverTextoPIX(AJSon, "natureza", NaturezaDevolucaoParaTexto(natureza));
    if (!valor.EhZero())
        EscreverValorPIX(AJSon, "valor", valor);
}

void TKvPIXDevolucaoSolicitada::DoReadFromJSon(const ordered_json& AJSon)
{
    descricao_ = LerTextoPIX(AJSon, "descricao");
    natureza = TextoParaNaturezaDevolucao(LerTextoPIX(AJSon, "natureza"));
    valor = LerValorPIX(AJSon, "valor");
}

void TKvPIXDevolucaoSolicitada::DoLoadFromIni(const TIniFile& ini)
{
    const QString secao = QStringLiteral("DevolucaoSolicitada");
    descricao_ = ini.ReadString(secao, QStringLiteral("descricao"), {});
    const int n = ini.ReadInteger(secao, QStringLiteral("naturezaDevolucao"), 0);
    natureza = n >= ndNENHUMA && n <= ndRETIRADA ? TKvPIXNaturezaDevolucao(n) : ndNENHUMA;
    valor = TextoParaValorPIX(ini.ReadString(secao, QStringLiteral("valor"), {}));
}

TKvPIXDevolucao::TKvPIXDevolucao(const QString& ObjectName)
    : TKvPIXDevolucaoSolicitada(ObjectName), horario_(std::make_unique<TKvPIXHorario>())
{
    TKvPIXDevolucao::Clear();
}

TKvPIXDevolucao::~TKvPIXDevolucao() = default;

void TKvPIXDevolucao::Setid(const QString& valor)
{
    const QString t = AparadoPIX(valor);
    if (IsBacen() && !t.isEmpty())
        if (const QString erro = ConferirTxId(t, 35, 1); !erro.isEmpty())
            throw EKvPixException(erro);
    id_ = t;
}

void TKvPIXDevolucao::Setmotivo(const QString& valor)
{
    motivo_ = valor.left(140);
}

void TKvPIXDevolucao::Clear()
{
    TKvPIXDevolucaoSolicitada::Clear();
    id_.clear();
    motivo_.clear();
    rtrId.clear();
    status = stdNENHUM;
    horario_->Clear();
}

bool TKvPIXDevolucao::IsEmpty() const
{
    return TKvPIXDevolucaoSolicitada::IsEmpty() && id_.isEmpty() && motivo_.isEmpty() && rtrId.isEmpty()
        && status == stdNENHUM && horario_->IsEmpty();
}

void TKvPIXDevolucao::Assign(const TKvPIXDevolucao& Source)
{
    TKvPIXDevolucaoSolicitada::Assign(Source);
    id_ = Source.id_;
    motivo_ = Source.motivo_;
    rtrId = Source.rtrId;
    status = Source.status;
    horario_->Assign(*Source.horario_);
}

void TKvPIXDevolucao::AssignSchema(const TKvPIXSchema& Source)
{
    if (const auto* d = dynamic_cast<const TKvPIXDevolucao*>(&Source))
        Assign(*d);
}

void TKvPIXDevolucao::DoWriteToJSon(ordered_json& AJSon) const
{
    TKvPIXDevolucaoSolicitada::DoWriteToJSon(AJSon);
    if (!id_.isEmpty())
        EscreverTextoPIX(AJSon, "id", id_);
    if (!motivo_.isEmpty())
        EscreverTextoPIX(AJSon, "motivo", motivo_);
    if (!rtrId.isEmpty())
        EscreverTextoPIX(AJSon, "rtrId", rtrId);
    if (status != stdNENHUM)
        EscreverTextoPIX(AJSon, "status", StatusDevolucaoParaTexto(status));
    horario_->WriteToJSon(AJSon);
}

void TKvPIXDevolucao::DoReadFromJSon(const ordered_json& AJSon)
{
    TKvPIXDevolucaoSolicitada::DoReadFromJSon(AJSon);
    id_ = LerTextoPIX(AJSon, "id");
    motivo_ = LerTextoPIX(AJSon, "motivo");
    rtrId = LerTextoPIX(AJSon, "rtrId");
    status = TextoParaStatusDevolucao(LerTextoPIX(AJSon, "status"));
    horario_->ReadFromJSon(AJSon);
}

} // namespace kalvo::pix
