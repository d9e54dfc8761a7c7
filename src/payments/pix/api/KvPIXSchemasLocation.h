/*
 * Keeps all location data in one base class and lets the derived classes expose parts of it.
 * Because the table and Assign live in the base, a field is carried and copied even where the
 * class has no accessor for it.
 */
#pragma once

// The location of a charge: the provider's number for it and the address of its payload.

#include "payments/pix/api/KvPIXBase.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXTipos.h"

namespace kalvo::pix {

class TKvPIXLocationBase : public TKvPIXSchema {
public:
    explicit TKvPIXLocationBase(const QString& ObjectName = QStringLiteral("loc"));

    qint64 id = 0;
    TKvPIXTipoCobranca tipoCob = tcoNenhuma;

    // Accepts any location class, so a full location can be copied into the one a request sends.
    void Assign(const TKvPIXLocationBase& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;

    // Protected, not private, so that derived classes can publish accessors for the ones they
    // need.
    TKvPIXDataHora criacao_;
    QString txId_;
    QString location_;
    QString idRec_;
};

// Exposes just id and tipoCob, the public members of the base.
class TKvPIXLocationCobSolicitada : public TKvPIXLocationBase {
public:
    using TKvPIXLocationBase::TKvPIXLocationBase;
};

class TKvPIXLocationCompleta : public TKvPIXLocationBase {
public:
    using TKvPIXLocationBase::TKvPIXLocationBase;
    const QString& txId() const { return txId_; }
    // Trimmed; under IsBacen checked with 26 to 35 characters.
    void SettxId(const QString& valor);
    const QString& location() const { return location_; }
    void Setlocation(const QString& valor) { location_ = valor; }
    // There is no setter: the creation time is filled through the field table or by Assign.
    const TKvPIXDataHora& criacao() const { return criacao_; }
};

class TKvPIXRecLocationGerada : public TKvPIXLocationBase {
public:
    using TKvPIXLocationBase::TKvPIXLocationBase;
    const QString& location() const { return location_; }
    void Setlocation(const QString& valor) { location_ = valor; }
    const TKvPIXDataHora& criacao() const { return criacao_; }
};

// Adds the recurrence identifier to the generated location; txId_ stays without an accessor here.
class TKvPIXRecLocation : public TKvPIXRecLocationGerada {
public:
    using TKvPIXRecLocationGerada::TKvPIXRecLocationGerada;
    const QString& idRec() const { return idRec_; }
    // Trimmed; under IsBacen checked as a recurrence identifier.
    void SetidRec(const QString& valor);
    void AssignSchema(const TKvPIXSchema& Source) override;
};

} // namespace kalvo::pix
