/*
 * Declares records of two kinds that work differently. The small ones (calendar, fine, interest,
 * rebate, dated discount) describe their members in Campos and copy through CopiarCampos, while
 * the larger ones own nested records and override Clear, IsEmpty, Assign and the JSON hooks
 * themselves. The request and its revision form one branch, the created and the complete charge
 * another, both below TKvPIXCobBaseCopiaCola. Mode numbers carry meaning: they travel as integers,
 * and TKvPIXDesconto picks its form by comparing them.
 */
#pragma once

// The charge with a due date: its calendar, the value block of fine, interest, rebate and
// discount, and the request, revision, created and complete records.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXSchemasCob.h"

#include <QDate>

namespace kalvo::pix {

// Written and read as their ordinal numbers.
enum TKvPIXValoresModalidade { pvmNenhum, pvmValorFixo, pvmPercentual };
// The position is the value sent, so pjmValorDiasUteis is 5 and the last one is 8. Inserting or
// reordering would change the meaning of numbers already exchanged; the INI reader also names
// pjmPercentualAnoDiasUteis as its upper limit.
enum TKvPIXJurosModalidade {
    pjmNenhum,
    pjmValorDiasCorridos,
    pjmPercentualDiaDiasCorridos,
    pjmPercentualMesDiasCorridos,
    pjmPercentualAnoDiasCorridos,
    pjmValorDiasUteis,
    pjmPercentualDiaDiasUteis,
    pjmPercentualMesDiasUteis,
    pjmPercentualAnoDiasUteis
};
// Order matters beyond the numbers: TKvPIXDesconto treats values above pdmPercentual as the
// single-value form, so a new dated mode cannot simply be appended at the end.
enum TKvPIXDescontoModalidade {
    pdmNenhum,
    pdmValorFixo,
    pdmPercentual,
    pdmValorDiaCorrido,
    pdmValorDiaUtil,
    pdmPercentualDiaCorrido,
    pdmPercentualDiaUtil
};

// Holds the fields of both calendars but has no public access to them; the derived classes open
// them step by step, the request's the due date and the validity, the created charge's also the
// creation. The same three keys are therefore listed for both.
class TKvPIXCalendarioCobVBase : public TKvPIXSchema {
public:
    explicit TKvPIXCalendarioCobVBase(const QString& ObjectName = QStringLiteral("calendario"));

    void Assign(const TKvPIXCalendarioCobVBase& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
    // The request's INI sets the creation its calendar does not publish.
    friend class TKvPIXCobVSolicitada;

    TKvPIXDataHora criacao_;
    QDate dataDeVencimento_;
    int validadeAposVencimento_ = 0;
};

class TKvPIXCalendarioCobVSolicitada : public TKvPIXCalendarioCobVBase {
public:
    using TKvPIXCalendarioCobVBase::TKvPIXCalendarioCobVBase;
    const QDate& dataDeVencimento() const { return dataDeVencimento_; }
    // Takes an invalid QDate as well, which is how a due date is removed.
    void SetdataDeVencimento(const QDate& valor) { dataDeVencimento_ = valor; }
    int validadeAposVencimento() const { return validadeAposVencimento_; }
    void SetvalidadeAposVencimento(int valor) { validadeAposVencimento_ = valor; }
};

class TKvPIXCalendarioCobVGerada : public TKvPIXCalendarioCobVSolicitada {
public:
    using TKvPIXCalendarioCobVSolicitada::TKvPIXCalendarioCobVSolicitada;
    const TKvPIXDataHora& criacao() const { return criacao_; }
    // The date only, at the bias already held; reading keeps the time.
    void Setcriacao(const QDate& valor);
    int criacao_Bias() const { return criacao_.Bias(); }
    void Setcriacao_Bias(int valor);
};

// Fine and rebate ("multa", "abatimento"); the interest has the same form with its own modes.
template <class TModalidade>
class TKvPIXModalidadeValorBase : public TKvPIXSchema {
public:
    explicit TKvPIXModalidadeValorBase(const QString& ObjectName) : TKvPIXSchema(ObjectName) { Clear(); }
    // Zero has to be the no-mode value in an enum used here; pvmNenhum and pjmNenhum both are.
    TModalidade modalidade = TModalidade(0);
    Currency valorPerc;

    void Assign(const TKvPIXModalidadeValorBase& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override
    {
        return {{"modalidade", CampoOrdinalPIX(modalidade)}, {"valorPerc", &valorPerc, TKvPIXCampo::escSePositivo}};
    }
};

// Has no default name since the same type serves two keys: TKvPIXCobVValor builds one as
// "abatimento" and one as "multa".
class TKvPIXModalidadeValor : public TKvPIXModalidadeValorBase<TKvPIXValoresModalidade> {
public:
    using TKvPIXModalidadeValorBase::TKvPIXModalidadeValorBase;
};

class TKvPIXJuros : public TKvPIXModalidadeValorBase<TKvPIXJurosModalidade> {
public:
    explicit TKvPIXJuros(const QString& ObjectName = QStringLiteral("juros")) : TKvPIXModalidadeValorBase(ObjectName) {}
};

// Written only with both a date and a value.
class TKvPIXDescontoDataFixa : public TKvPIXSchema {
public:
    explicit TKvPIXDescontoDataFixa(const QString& ObjectName = {});
    // A default QDate is invalid, so a new entry counts as empty until both members are set.
    QDate data;
    Currency valorPerc;

    bool IsEmpty() const override;
    void Assign(const TKvPIXDescontoDataFixa& Source) { CopiarCampos(Source); }
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
};

// At most 3 through Add, New and reading; Insert places one without the limit.
class TKvPIXDescontosDataFixa : public TKvPIXSchemaLista<TKvPIXDescontoDataFixa> {
public:
    explicit TKvPIXDescontosDataFixa(const QString& ArrayName = QStringLiteral("descontoDataFixa"))
        : TKvPIXSchemaLista(ArrayName)
    {
        LimitarA(3, QStringLiteral("Limite de descontoDataFixa atingido (3)"));
    }
};

// The dated modes (1 and 2) carry the list; the daily ones (above 2) a single value.
class TKvPIXDesconto : public TKvPIXSchema {
public:
    explicit TKvPIXDesconto(const QString& ObjectName = QStringLiteral("desconto"));
    ~TKvPIXDesconto() override;
    // Decides which member reaches the JSON. With pdmPercentual the list is written and valorPerc
    // is not; with pdmValorDiaCorrido it is the reverse; with pdmNenhum neither is.
    TKvPIXDescontoModalidade modalidade = pdmNenhum;
    Currency valorPerc;
    TKvPIXDescontosDataFixa& descontosDataFixa() const { return *descontos_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXDesconto& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    // Created in the constructor and kept for the object's life, so descontosDataFixa() can
    // dereference it without a test.
    std::unique_ptr<TKvPIXDescontosDataFixa> descontos_;
};

class TKvPIXCobVValor : public TKvPIXSchema {
public:
    explicit TKvPIXCobVValor(const QString& ObjectName = QStringLiteral("valor"));
    ~TKvPIXCobVValor() override;
    Currency original;
    TKvPIXModalidadeValor& abatimento() const { return *abatimento_; }
    TKvPIXDesconto& desconto() const { return *desconto_; }
    TKvPIXJuros& juros() const { return *juros_; }
    TKvPIXModalidadeValor& multa() const { return *multa_; }

    void Clear() override;
    bool IsEmpty() const override;
    // Copies into the nested blocks already held, so references taken earlier from the getters
    // stay valid. The unique_ptr members leave no implicit copy constructor, which makes this the
    // way to duplicate a value.
    void Assign(const TKvPIXCobVValor& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXModalidadeValor> abatimento_;
    std::unique_ptr<TKvPIXDesconto> desconto_;
    std::unique_ptr<TKvPIXJuros> juros_;
    std::unique_ptr<TKvPIXModalidadeValor> multa_;
};

// Unlike the immediate request it derives from TKvPIXCobBaseCopiaCola, so it also has
// pixCopiaECola, and its debtor is a TKvPIXDadosDevedor, whose e-mail and address DoLoadFromIni
// fills in.
class TKvPIXCobVSolicitada : public TKvPIXCobBaseCopiaCola {
public:
    explicit TKvPIXCobVSolicitada(const QString& ObjectName = {});
    ~TKvPIXCobVSolicitada() override;
    TKvPIXCalendarioCobVSolicitada& calendario() const { return *calendario_; }
    TKvPIXDadosDevedor& devedor() const { return *devedor_; }
    TKvPIXLocationCobSolicitada& loc() const { return *loc_; }
    TKvPIXCobVValor& valor() const { return *valor_; }

    void Clear() override;
    bool IsEmpty() const override;
    // Not virtual: called on a TKvPIXCobVRevisada through a reference to this type, it leaves the
    // status uncopied.
    void Assign(const TKvPIXCobVSolicitada& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
    void DoLoadFromIni(const TIniFile& ini) override;
    // The keys both INI sections share, up to the debtor's name.
    void LerIniComum(const TIniFile& ini, const QString& secao);

private:
    std::unique_ptr<TKvPIXCalendarioCobVSolicitada> calendario_;
    std::unique_ptr<TKvPIXDadosDevedor> devedor_;
    std::unique_ptr<TKvPIXLocationCobSolicitada> loc_;
    std::unique_ptr<TKvPIXCobVValor> valor_;
};

class TKvPIXCobVRevisada : public TKvPIXCobVSolicitada {
public:
    explicit TKvPIXCobVRevisada(const QString& ObjectName = {});
    TKvPIXStatusCobranca status = stcNENHUM;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobVRevisada& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;
    // Replaces the request's loader instead of extending it: it reads the CobVRevisada section,
    // adds the status and does not read e-mail or address.
    void DoLoadFromIni(const TIniFile& ini) override;
};

// Stands apart from the request branch: it has a recebedor that the request lacks, and its
// calendar and location are of other types, so a request cannot be assigned to it.
class TKvPIXCobVGerada : public TKvPIXCobBaseCopiaCola {
public:
    explicit TKvPIXCobVGerada(const QString& ObjectName = {});
    ~TKvPIXCobVGerada() override;
    TKvPIXCalendarioCobVGerada& calendario() const { return *calendario_; }
    TKvPIXDadosDevedor& devedor() const { return *devedor_; }
    TKvPIXDadosRecebedor& recebedor() const { return *recebedor_; }
    TKvPIXLocationCompleta& loc() const { return *loc_; }
    TKvPIXCobVValor& valor() const { return *valor_; }
    const QString& txId() const { return txId_; }
    void SettxId(const QString& valor); // trimmed; under IsBacen 26 to 35 characters
    int revisao() const { return revisao_; }
    // A floor, not an error: -1 is stored as 0.
    void Setrevisao(int valor) { revisao_ = qMax(0, valor); }
    TKvPIXStatusCobranca status = stcNENHUM;

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobVGerada& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXCalendarioCobVGerada> calendario_;
    std::unique_ptr<TKvPIXDadosDevedor> devedor_;
    std::unique_ptr<TKvPIXDadosRecebedor> recebedor_;
    std::unique_ptr<TKvPIXLocationCompleta> loc_;
    std::unique_ptr<TKvPIXCobVValor> valor_;
    QString txId_;
    int revisao_ = 0;
};

class TKvPIXCobVCompleta : public TKvPIXCobVGerada {
public:
    explicit TKvPIXCobVCompleta(const QString& ObjectName = {});
    ~TKvPIXCobVCompleta() override;
    TKvPIXArray& pix() const { return *pix_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobVCompleta& Source);
    // Serves code that knows the charge only as a TKvPIXSchema; a source of another type leaves
    // this charge as it was.
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXArray> pix_;
};

// Sets no limit of its own, unlike TKvPIXDescontosDataFixa.
class TKvPIXCobVCompletaArray : public TKvPIXSchemaLista<TKvPIXCobVCompleta> {
public:
    using TKvPIXSchemaLista::TKvPIXSchemaLista;
};

} // namespace kalvo::pix
