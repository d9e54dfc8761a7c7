#pragma once

// The refund records of the PIX API: the request the system sends and the refund the provider
// answers with, its times, and the list a payment holds.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXBase.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXTipos.h"

namespace kalvo::pix {

class TKvPIXHorario : public TKvPIXSchema {
public:
    explicit TKvPIXHorario(const QString& ObjectName = QStringLiteral("horario"));
    TKvPIXDataHora solicitacao;
    TKvPIXDataHora liquidacao;

    void Assign(const TKvPIXHorario& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

class TKvPIXDevolucaoSolicitada : public TKvPIXSchema {
public:
    explicit TKvPIXDevolucaoSolicitada(const QString& ObjectName = {});

    const QString& descricao() const { return descricao_; }
    void Setdescricao(const QString& valor); // first 140 characters
    TKvPIXNaturezaDevolucao natureza = ndNENHUMA;
    Currency valor;

    void Assign(const TKvPIXDevolucaoSolicitada& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
    // Section "DevolucaoSolicitada": descricao, naturezaDevolucao (ordinal), valor ("1.234,56").
    void DoLoadFromIni(const TIniFile& ini) override;

    QString descricao_;
};

class TKvPIXDevolucao : public TKvPIXDevolucaoSolicitada {
public:
    explicit TKvPIXDevolucao(const QString& ObjectName = {});
    ~TKvPIXDevolucao() override;

    const QString& id() const { return id_; }
    // Trimmed; under IsBacen checked as an identifier of 1 to 35 characters.
    void Setid(const QString& valor);
    const QString& motivo() const { return motivo_; }
    void Setmotivo(const QString& valor); // first 140 characters
    QString rtrId;
    TKvPIXStatusDevolucao status = stdNENHUM;
    TKvPIXHorario& horario() const { return *horario_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXDevolucao& Source);
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    // The request's keys, then its own; the times follow as a sub-record.
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    QString id_;
    QString motivo_;
    std::unique_ptr<TKvPIXHorario> horario_;
};

class TKvPIXDevolucoes : public TKvPIXSchemaLista<TKvPIXDevolucao> {
public:
    using TKvPIXSchemaLista::TKvPIXSchemaLista;
};

} // namespace kalvo::pix
