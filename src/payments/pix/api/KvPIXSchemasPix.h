#pragma once

// A received PIX payment as the PIX API returns it: its value components, its refunds, and the
// list of payments a charge or a query answer holds.

#include "base/Currency.h"
#include "payments/pix/api/KvPIXBase.h"
#include "payments/pix/api/KvPIXDataHora.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXTipos.h"

namespace kalvo::pix {

// One value component, under the key of its role.
class TKvPIXValor : public TKvPIXSchema {
public:
    explicit TKvPIXValor(const QString& ObjectName = {});
    Currency valor;

    void Assign(const TKvPIXValor& Source) { CopiarCampos(Source); }

protected:
    TKvPIXCampos Campos() override;
};

// The withdrawal or change part of a payment or charge. Its provider lives under a key that
// depends on the owner ("prestadorDeServicoDeSaque" in a payment, "prestadorDoServicoDeSaque"
// in a charge). Written only once the agent modality is set.
class TKvPIXSaqueTroco : public TKvPIXSchema {
public:
    TKvPIXSaqueTroco(const QString& ObjectName, const QString& ChavePrestador);

    Currency valor; // -1 is "not given"
    bool modalidadeAlteracao = false;
    TKvPIXModalidadeAgente modalidadeAgente = maNENHUM;
    int prestadorDoServicoDeSaque() const { return prestador_; }
    // -1 is "not given"; from 100000000 up refused.
    void SetprestadorDoServicoDeSaque(int valor);
    const QString& ChavePrestador() const { return chavePrestador_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXSaqueTroco& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    QString chavePrestador_;
    int prestador_ = -1;
};

class TKvPIXComponentesValor : public TKvPIXSchema {
public:
    explicit TKvPIXComponentesValor(const QString& ObjectName = QStringLiteral("componentesValor"));
    ~TKvPIXComponentesValor() override;

    TKvPIXValor& original() const { return *original_; }
    TKvPIXSaqueTroco& saque() const { return *saque_; }
    TKvPIXSaqueTroco& troco() const { return *troco_; }
    TKvPIXValor& juros() const { return *juros_; }
    TKvPIXValor& multa() const { return *multa_; }
    TKvPIXValor& abatimento() const { return *abatimento_; }
    TKvPIXValor& desconto() const { return *desconto_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXComponentesValor& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXValor> original_;
    std::unique_ptr<TKvPIXSaqueTroco> saque_;
    std::unique_ptr<TKvPIXSaqueTroco> troco_;
    std::unique_ptr<TKvPIXValor> juros_;
    std::unique_ptr<TKvPIXValor> multa_;
    std::unique_ptr<TKvPIXValor> abatimento_;
    std::unique_ptr<TKvPIXValor> desconto_;
};

class TKvPIX : public TKvPIXSchema {
public:
    explicit TKvPIX(const QString& ObjectName = {});
    ~TKvPIX() override;

    const QString& endToEndId() const { return endToEndId_; }
    // Stored as given; under IsBacen checked as an end-to-end identifier.
    void SetendToEndId(const QString& valor);
    const QString& txid() const { return txid_; }
    // "***" clears; otherwise trimmed and, under IsBacen, checked with 26 to 35 characters.
    void Settxid(const QString& valor);
    Currency valor;
    TKvPIXComponentesValor& componentesValor() const { return *componentes_; }
    const QString& chave() const { return chave_; }
    void Setchave(const QString& valor); // a key of no known kind is refused
    TKvPIXDataHora horario;
    const QString& infoPagador() const { return infoPagador_; }
    void SetinfoPagador(const QString& valor); // first 140 characters
    TKvPIXDevolucoes& devolucoes() const { return *devolucoes_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIX& Source);
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    QString endToEndId_;
    QString txid_;
    QString chave_;
    QString infoPagador_;
    std::unique_ptr<TKvPIXComponentesValor> componentes_;
    std::unique_ptr<TKvPIXDevolucoes> devolucoes_;
};

class TKvPIXArray : public TKvPIXSchemaLista<TKvPIX> {
public:
    using TKvPIXSchemaLista::TKvPIXSchemaLista;
};

// Raises the check's message when it has one.
void LevantarSeErroPIX(const QString& erro);

} // namespace kalvo::pix
