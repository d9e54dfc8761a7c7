/*
 * Splits each calendar into a base that holds all the data and thin role classes that add only
 * accessors. Since the roles add no members, one field table and one Assign in each base serve
 * them all. A new field therefore goes into the base and its table, and gets accessors only in the
 * roles that should publish it.
 */
#pragma once

// The calendars of an immediate charge and of a recurrence. Every class of a kind writes and
// reads the same fields and publishes the ones its role sets.

#include "payments/pix/api/KvPIXBase.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXTipos.h"

#include <QDate>
#include <QDateTime>

namespace kalvo::pix {

// The members are protected, so code outside reaches them only through a role class.
class TKvPIXCalendarioCobBase : public TKvPIXSchema {
public:
    explicit TKvPIXCalendarioCobBase(const QString& ObjectName = QStringLiteral("calendario"));

    // Takes the base type, so calendars of different roles can be copied into one another,
    // unpublished fields included.
    void Assign(const TKvPIXCalendarioCobBase& Source) { CopiarCampos(Source); }

protected:
    // Not const, because the table hands out pointers through which the members can be changed.
    TKvPIXCampos Campos() override;

    TKvPIXDataHora criacao_;
    TKvPIXDataHora apresentacao_;
    QDate dataDeVencimento_;
    // The INI loader of a requested charge puts 3600 here when its key is absent.
    int expiracao_ = 0;
};

// The role used in a charge request: expiry only.
class TKvPIXCalendarioCobSolicitada : public TKvPIXCalendarioCobBase {
public:
    using TKvPIXCalendarioCobBase::TKvPIXCalendarioCobBase;
    int expiracao() const { return expiracao_; }
    void Setexpiracao(int valor) { expiracao_ = valor; }
};

// Built on the request role, so it publishes the expiry together with the creation time.
class TKvPIXCalendarioCobGerada : public TKvPIXCalendarioCobSolicitada {
public:
    using TKvPIXCalendarioCobSolicitada::TKvPIXCalendarioCobSolicitada;
    const TKvPIXDataHora& criacao() const { return criacao_; }
    void Setcriacao(const TKvPIXDataHora& valor) { criacao_ = valor; }
};

// Derives straight from the base and so has a due date but no expiry accessor.
class TKvPIXCalendarioCobR : public TKvPIXCalendarioCobBase {
public:
    using TKvPIXCalendarioCobBase::TKvPIXCalendarioCobBase;
    const TKvPIXDataHora& criacao() const { return criacao_; }
    void Setcriacao(const TKvPIXDataHora& valor) { criacao_ = valor; }
    const QDate& dataDeVencimento() const { return dataDeVencimento_; }
    void SetdataDeVencimento(const QDate& valor) { dataDeVencimento_ = valor; }
};

// The calendar of a PIX recurrence.
class TKvPIXCalendarioRecBase : public TKvPIXSchema {
public:
    explicit TKvPIXCalendarioRecBase(const QString& ObjectName = QStringLiteral("calendario"));

    void Assign(const TKvPIXCalendarioRecBase& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;

    // perNENHUM is the state before a period is set.
    TKvPIXPeriodicidade periodicidade_ = perNENHUM;
    QDate dataInicial_;
    QDate dataFinal_;
    // Unlike criacao_, it keeps no bias beside the clock.
    QDateTime dataExpiracaoSolicitacao_; // no zone: written as UTC
};

// Publishes the period and its limits; the expiry of the request is held but has no accessor here.
class TKvPIXCalendarioRec : public TKvPIXCalendarioRecBase {
public:
    using TKvPIXCalendarioRecBase::TKvPIXCalendarioRecBase;
    const QDate& dataInicial() const { return dataInicial_; }
    void SetdataInicial(const QDate& valor) { dataInicial_ = valor; }
    const QDate& dataFinal() const { return dataFinal_; }
    void SetdataFinal(const QDate& valor) { dataFinal_ = valor; }
    TKvPIXPeriodicidade periodicidade() const { return periodicidade_; }
    void Setperiodicidade(TKvPIXPeriodicidade valor) { periodicidade_ = valor; }
};

// The counterpart of TKvPIXCalendarioRec: only the expiry of the request is published.
class TKvPIXCalendarioRecSolic : public TKvPIXCalendarioRecBase {
public:
    using TKvPIXCalendarioRecBase::TKvPIXCalendarioRecBase;
    const QDateTime& dataExpiracaoSolicitacao() const { return dataExpiracaoSolicitacao_; }
    void SetdataExpiracaoSolicitacao(const QDateTime& valor) { dataExpiracaoSolicitacao_ = valor; }
};

} // namespace kalvo::pix
