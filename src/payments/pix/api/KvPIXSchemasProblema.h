/*
 * Models an error answer as one problem record that owns a list of violation records. A violation
 * is described by its field table alone, while the problem adds overrides so that its list is
 * cleared, tested, copied, written and read together with its own fields.
 */
#pragma once

// The problem body of a refused PIX API call, with the rules the request broke.

#include "payments/pix/api/KvPIXBase.h"

namespace kalvo::pix {

class TKvPIXViolacao : public TKvPIXSchema {
public:
    explicit TKvPIXViolacao(const QString& ObjectName = {});
    QString razao;
    QString propriedade;
    QString valor;

    void Assign(const TKvPIXViolacao& Source) { CopiarCampos(Source); }
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    TKvPIXCampos Campos() override;
};

class TKvPIXViolacoes : public TKvPIXSchemaLista<TKvPIXViolacao> {
public:
    explicit TKvPIXViolacoes(const QString& ArrayName = QStringLiteral("violacoes")) : TKvPIXSchemaLista(ArrayName) {}
};

class TKvPIXProblema : public TKvPIXSchema {
public:
    explicit TKvPIXProblema(const QString& ObjectName = {});
    ~TKvPIXProblema() override;
    QString type_uri;
    QString title;
    int status = 0;
    QString detail;
    QString correlationId;
    TKvPIXViolacoes& violacoes() const { return *violacoes_; }

    void Clear() override;
    bool IsEmpty() const override;
    void Assign(const TKvPIXProblema& Source);

protected:
    TKvPIXCampos Campos() override;
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    // Made in the constructor and not replaced afterwards, which is why violacoes() can
    // dereference it without a test.
    std::unique_ptr<TKvPIXViolacoes> violacoes_;
};

} // namespace kalvo::pix
