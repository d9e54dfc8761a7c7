#pragma once

// The calendar of an immediate charge: every class writes and reads the same four fields and
// publishes the ones its role sets.

#include "payments/pix/api/KvPIXBase.h"
#include "payments/pix/api/KvPIXDataHora.h"

#include <QDate>

namespace kalvo::pix {

class TKvPIXCalendarioCobBase : public TKvPIXSchema {
public:
    explicit TKvPIXCalendarioCobBase(const QString& ObjectName = QStringLiteral("calendario"));

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCalendarioCobBase& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

    TKvPIXDataHora criacao_;
    TKvPIXDataHora apresentacao_;
    QDate dataDeVencimento_;
    int expiracao_ = 0;
};

class TKvPIXCalendarioCobSolicitada : public TKvPIXCalendarioCobBase {
public:
    using TKvPIXCalendarioCobBase::TKvPIXCalendarioCobBase;
    int expiracao() const { return expiracao_; }
    void Setexpiracao(int valor) { expiracao_ = valor; }
};

class TKvPIXCalendarioCobGerada : public TKvPIXCalendarioCobSolicitada {
public:
    using TKvPIXCalendarioCobSolicitada::TKvPIXCalendarioCobSolicitada;
    const TKvPIXDataHora& criacao() const { return criacao_; }
    void Setcriacao(const TKvPIXDataHora& valor) { criacao_ = valor; }
};

class TKvPIXCalendarioCobR : public TKvPIXCalendarioCobBase {
public:
    using TKvPIXCalendarioCobBase::TKvPIXCalendarioCobBase;
    const TKvPIXDataHora& criacao() const { return criacao_; }
    void Setcriacao(const TKvPIXDataHora& valor) { criacao_ = valor; }
    const QDate& dataDeVencimento() const { return dataDeVencimento_; }
    void SetdataDeVencimento(const QDate& valor) { dataDeVencimento_ = valor; }
};

} // namespace kalvo::pix
