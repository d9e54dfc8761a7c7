/*
 * Pairs the list a query returns (payments, charges or locations) with the query parameters echoed
 * beside it, as records that go to and from JSON. Each answer type owns one parameters record and
 * one list, and each parameters record owns a page record in turn. In the payment and charge
 * answers the accessors are const and dereference their pointers directly. In the location answer
 * they are not const, because access creates the member. Holding the parts in unique_ptr makes the
 * answers and parameters non-copyable, so Assign is the way to copy one.
 */
#pragma once

// The paged list answers of the PIX API and the query parameters the provider echoes in them.

#include "payments/pix/api/KvPIXBase.h"
#include "payments/pix/api/KvPIXSchemaLivre.h"
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasLocation.h"
#include "payments/pix/api/KvPIXSchemasPix.h"

#include <QDateTime>

namespace kalvo::pix {

// Once not empty, all four numbers are written, zeros too.
class TKvPIXPaginacao : public TKvPIXSchema {
public:
    explicit TKvPIXPaginacao(const QString& ObjectName = QStringLiteral("paginacao"));
    int itensPorPagina = 0;
    int paginaAtual = 0;
    int quantidadeDePaginas = 0;
    int quantidadeTotalDeItens = 0;

    void Assign(const TKvPIXPaginacao& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// Dates without zone, written as UTC ("Z"); an empty text while unset. Never empty.
class TKvPIXParametrosConsultaPix : public TKvPIXSchema {
public:
    explicit TKvPIXParametrosConsultaPix(const QString& ObjectName = QStringLiteral("parametros"));
    ~TKvPIXParametrosConsultaPix() override;
    // A default-constructed QDateTime is invalid, and that is the unset state for both ends of the
    // period.
    QDateTime inicio;
    QDateTime fim;
    const QString& txid() const { return txid_; }
    void Settxid(const QString& valor); // trimmed; under IsBacen 1 to 35 characters
    // A bool has no third state, so a false that was given and one that was never given look
    // alike.
    bool txIdPresente = false;
    bool devolucaoPresente = false;
    const QString& cpf() const { return cpf_; }
    void Setcpf(const QString& valor);
    const QString& cnpj() const { return cnpj_; }
    void Setcnpj(const QString& valor);
    // Const covers the pointer and not the record behind it: even through a const parameters
    // object the caller gets a page record it can change.
    TKvPIXPaginacao& paginacao() const { return *paginacao_; }

    void Clear() override;
    void Assign(const TKvPIXParametrosConsultaPix& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    QString txid_, cpf_, cnpj_;
    std::unique_ptr<TKvPIXPaginacao> paginacao_;
};

// The charge query has its own IsEmpty, so unlike the payment query's parameters it can count as
// empty.
class TKvPIXParametrosConsultaCob : public TKvPIXSchema {
public:
    explicit TKvPIXParametrosConsultaCob(const QString& ObjectName = QStringLiteral("parametros"));
    ~TKvPIXParametrosConsultaCob() override;
    QDateTime inicio;
    QDateTime fim;
    const QString& cpf() const { return cpf_; }
    void Setcpf(const QString& valor);
    const QString& cnpj() const { return cnpj_; }
    void Setcnpj(const QString& valor);
    bool locationPresente = false;
    // Kept as text and not as TKvPIXStatusCobranca, so a word the status table does not know can
    // still be held.
    QString status;
    TKvPIXPaginacao& paginacao() const { return *paginacao_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXParametrosConsultaCob& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    QString cpf_, cnpj_;
    std::unique_ptr<TKvPIXPaginacao> paginacao_;
};

// Its two sub-records are made on first access; Clear and IsEmpty skip those not made yet.
class TKvPIXLocRecConsultaParametros : public TKvPIXSchema {
public:
    explicit TKvPIXLocRecConsultaParametros(const QString& ObjectName = QStringLiteral("parametros"));
    ~TKvPIXLocRecConsultaParametros() override;
    QDateTime inicio;
    QDateTime fim;
    bool idRecPresente = false;
    // Not const, because the call may create the record. From then on TemRecebedor() gives true,
    // so ask that one first when only looking.
    TKvPIXRecSolicRecebedor& recebedor();
    TKvPIXPaginacao& paginacao();
    // Tests that the sub-record exists, not that it holds data: one made by recebedor() and left
    // unfilled gives true.
    bool TemRecebedor() const { return bool(recebedor_); }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXLocRecConsultaParametros& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    // Either pointer may be null, independently of the other, so a method that uses one must test
    // it first.
    std::unique_ptr<TKvPIXRecSolicRecebedor> recebedor_;
    std::unique_ptr<TKvPIXPaginacao> paginacao_;
};

// Has a constructor of its own, where TKvPIXArray inherits its constructors, so that the list can
// default to the name "loc".
class TKvPIXRecLocationArray : public TKvPIXSchemaLista<TKvPIXRecLocation> {
public:
    explicit TKvPIXRecLocationArray(const QString& ArrayName = QStringLiteral("loc")) : TKvPIXSchemaLista(ArrayName) {}
};

// Never empty: its parameters always are written.
class TKvPIXConsultados : public TKvPIXSchema {
public:
    explicit TKvPIXConsultados(const QString& ObjectName = {});
    ~TKvPIXConsultados() override;
    TKvPIXParametrosConsultaPix& parametros() const { return *parametros_; }
    TKvPIXArray& pix() const { return *pix_; }

    void Clear() override;
    void Assign(const TKvPIXConsultados& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXParametrosConsultaPix> parametros_;
    std::unique_ptr<TKvPIXArray> pix_;
};

class TKvPIXCobsConsultadas : public TKvPIXSchema {
public:
    explicit TKvPIXCobsConsultadas(const QString& ObjectName = {});
    ~TKvPIXCobsConsultadas() override;
    // Dereferenced without a test, so both members must exist before the first call.
    TKvPIXParametrosConsultaCob& parametros() const { return *parametros_; }
    TKvPIXCobCompletaArray& cobs() const { return *cobs_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXCobsConsultadas& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXParametrosConsultaCob> parametros_;
    std::unique_ptr<TKvPIXCobCompletaArray> cobs_;
};

// Its members are made on first access.
class TKvPIXRecLocConsultadas : public TKvPIXSchema {
public:
    explicit TKvPIXRecLocConsultadas(const QString& ObjectName = {});
    ~TKvPIXRecLocConsultadas() override;
    TKvPIXLocRecConsultaParametros& parametros();
    TKvPIXRecLocationArray& loc();

    void Clear() override;
    bool IsEmpty() const override;
    // Source is const and its accessors are not, so the copy has to go through Source's pointers,
    // which are null for parts nobody has accessed.
    void Assign(const TKvPIXRecLocConsultadas& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXLocRecConsultaParametros> parametros_;
    std::unique_ptr<TKvPIXRecLocationArray> loc_;
};

} // namespace kalvo::pix
