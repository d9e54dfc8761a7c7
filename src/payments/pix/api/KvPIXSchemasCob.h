/*
 * Declares two chains of records over one base that holds the key, the note to the payer and the
 * additional information. The request chain goes from TKvPIXCobSolicitada to TKvPIXCobRevisada and
 * can also be loaded from an INI; the other goes from TKvPIXCobBaseCopiaCola through
 * TKvPIXCobGerada to TKvPIXCobCompleta. A derived level overrides Clear, IsEmpty, Assign and the
 * two JSON hooks of the level above, so a new field has to be taken up in those five places at its
 * own level. Nested records are held by unique_ptr, which rules out implicit copying: Assign is
 * the way to copy.
 */
#pragma once

// The immediate charge through its life at the provider: the request, its revision, the charge
// created and the complete charge with its payments; with the additional information shown to
// the payer and the value block.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXBase.h"
#include "payments/pix/api/KvPIXSchemasCalendario.h"
#include "payments/pix/api/KvPIXSchemasDevedor.h"
#include "payments/pix/api/KvPIXSchemasLocation.h"
#include "payments/pix/api/KvPIXSchemasPix.h"

namespace kalvo::pix {

// A plain two-field record: it declares no Clear, IsEmpty or JSON hooks of its own and describes
// its members through Campos, so a member added here has to be listed there as well.
class TKvPIXInfoAdicional : public TKvPIXSchema {
public:
    explicit TKvPIXInfoAdicional(const QString& ObjectName = {});

    const QString& nome() const { return nome_; }
    void Setnome(const QString& valor); // trimmed, first 50 characters
    const QString& valor() const { return valor_; }
    void Setvalor(const QString& valor); // first 200 characters

    void Assign(const TKvPIXInfoAdicional& Source) { CopiarCampos(Source); }
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;

private:
    QString nome_;
    QString valor_;
};

// At most 50 entries through Add, New and reading; Insert places one without the limit.
class TKvPIXInfoAdicionalArray : public TKvPIXSchemaLista<TKvPIXInfoAdicional> {
public:
    explicit TKvPIXInfoAdicionalArray(const QString& ArrayName = QStringLiteral("infoAdicionais"))
        : TKvPIXSchemaLista(ArrayName)
    {
        // The number and the text repeat the same limit, so they change together. It is set in the
        // constructor and so holds whatever ArrayName is given.
        LimitarA(50, QStringLiteral("Limite de infoAdicionais atingido (50)"));
    }
    // The first entry named ANome, letter case ignored; null when none.
    TKvPIXInfoAdicional* Find(const QString& ANome) const;
};

// The withdrawal block of a charge: at most one of its two parts is written, "saque" first.
class TKvPIXRetirada : public TKvPIXSchema {
public:
    explicit TKvPIXRetirada(const QString& ObjectName = QStringLiteral("retirada"));
    ~TKvPIXRetirada() override;
    // The getter is const but hands out a modifiable part, so a const TKvPIXRetirada still lets
    // its contents be changed.
    TKvPIXSaqueTroco& saque() const { return *saque_; }
    // Filling this part while saque is also filled keeps it in memory but leaves it out of the
    // JSON, so a round trip through JSON loses it.
    TKvPIXSaqueTroco& troco() const { return *troco_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXRetirada& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXSaqueTroco> saque_;
    std::unique_ptr<TKvPIXSaqueTroco> troco_;
};

class TKvPIXCobValor : public TKvPIXSchema {
public:
    explicit TKvPIXCobValor(const QString& ObjectName = QStringLiteral("valor"));
    ~TKvPIXCobValor() override;
    Currency original;
    bool modalidadeAlteracao = false;
    TKvPIXRetirada& retirada() const { return *retirada_; }

    void Clear() override;
    // The change flag alone does not make a value.
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobValor& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXRetirada> retirada_;
};

class TKvPIXCobBase : public TKvPIXSchema {
public:
    explicit TKvPIXCobBase(const QString& ObjectName = {});
    ~TKvPIXCobBase() override;

    const QString& chave() const { return chave_; }
    void Setchave(const QString& valor); // a key of no known kind is refused
    const QString& solicitacaoPagador() const { return solicitacaoPagador_; }
    void SetsolicitacaoPagador(const QString& valor); // first 140 characters
    TKvPIXInfoAdicionalArray& infoAdicionais() const { return *infoAdicionais_; }

    void Clear() override;
    bool IsEmpty() const override;
    // Not virtual: the version is chosen by the static type, so a call through a TKvPIXCobBase
    // reference copies just the key, the note and the additional information, even when both
    // objects are full requests.
    void Assign(const TKvPIXCobBase& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
    // The keys shared by the request records' INI sections.
    void LerIniBase(const TIniFile& ini, const QString& secao);
    // The numbered sections infoAdicionais001, 002 and on, while the next one exists.
    void LerIniInfoAdicionais(const TIniFile& ini);

    // These two are protected, so derived classes can store text directly; doing so bypasses the
    // check in Setchave and the cut in SetsolicitacaoPagador.
    QString chave_;
    QString solicitacaoPagador_;

private:
    std::unique_ptr<TKvPIXInfoAdicionalArray> infoAdicionais_;
};

class TKvPIXCobSolicitada : public TKvPIXCobBase {
public:
    explicit TKvPIXCobSolicitada(const QString& ObjectName = {});
    ~TKvPIXCobSolicitada() override;

    TKvPIXCalendarioCobSolicitada& calendario() const { return *calendario_; }
    TKvPIXDevedor& devedor() const { return *devedor_; }
    TKvPIXLocationCobSolicitada& loc() const { return *loc_; }
    TKvPIXCobValor& valor() const { return *valor_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobSolicitada& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
    void DoLoadFromIni(const TIniFile& ini) override;
    // The section name is a parameter, so a derived record can read the same fields from a section
    // of its own.
    void LerIniSolicitada(const TIniFile& ini, const QString& secao);

private:
    std::unique_ptr<TKvPIXCalendarioCobSolicitada> calendario_;
    std::unique_ptr<TKvPIXDevedor> devedor_;
    std::unique_ptr<TKvPIXLocationCobSolicitada> loc_;
    std::unique_ptr<TKvPIXCobValor> valor_;
};

class TKvPIXCobRevisada : public TKvPIXCobSolicitada {
public:
    explicit TKvPIXCobRevisada(const QString& ObjectName = {});
    TKvPIXStatusCobranca status = stcNENHUM;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobRevisada& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
    void DoLoadFromIni(const TIniFile& ini) override;
};

// The due-date charges derive from this class too, so a change here reaches their request and
// revision as well as the created charges.
class TKvPIXCobBaseCopiaCola : public TKvPIXCobBase {
public:
    using TKvPIXCobBase::TKvPIXCobBase;
    QString pixCopiaECola;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobBaseCopiaCola& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
};

// Offers calendario, devedor, loc and valor like the request but is related to it only through
// TKvPIXCobBase: the calendar and location types differ, and Assign does not accept a
// TKvPIXCobSolicitada.
class TKvPIXCobGerada : public TKvPIXCobBaseCopiaCola {
public:
    explicit TKvPIXCobGerada(const QString& ObjectName = {});
    ~TKvPIXCobGerada() override;

    TKvPIXCalendarioCobGerada& calendario() const { return *calendario_; }
    TKvPIXDevedor& devedor() const { return *devedor_; }
    TKvPIXLocationCompleta& loc() const { return *loc_; }
    TKvPIXCobValor& valor() const { return *valor_; }
    const QString& txId() const { return txId_; }
    // Trimmed; under IsBacen checked with 26 to 35 characters.
    void SettxId(const QString& valor);
    int revisao() const { return revisao_; }
    // Negative numbers are stored as 0: after Setrevisao(-3), revisao() gives 0.
    void Setrevisao(int valor) { revisao_ = qMax(0, valor); }
    QString location;
    TKvPIXStatusCobranca status = stcNENHUM;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobGerada& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXCalendarioCobGerada> calendario_;
    std::unique_ptr<TKvPIXDevedor> devedor_;
    std::unique_ptr<TKvPIXLocationCompleta> loc_;
    std::unique_ptr<TKvPIXCobValor> valor_;
    QString txId_;
    int revisao_ = 0;
};

class TKvPIXCobCompleta : public TKvPIXCobGerada {
public:
    explicit TKvPIXCobCompleta(const QString& ObjectName = {});
    ~TKvPIXCobCompleta() override;
    TKvPIXArray& pix() const { return *pix_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobCompleta& Source);
    // This class is a list element, and like the other element type here, TKvPIXInfoAdicional, it
    // can be copied from a source known only as a TKvPIXSchema.
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXArray> pix_;
};

// Calls no LimitarA, so unlike TKvPIXInfoAdicionalArray it adds no limit of its own to the number
// of charges.
class TKvPIXCobCompletaArray : public TKvPIXSchemaLista<TKvPIXCobCompleta> {
public:
    using TKvPIXSchemaLista::TKvPIXSchemaLista;
};

} // namespace kalvo::pix
