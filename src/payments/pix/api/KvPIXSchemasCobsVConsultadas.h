/*
 * Declares a record that owns its query parameters and its charge list and hands out references to
 * edit both in place.
 */
#pragma once

// The paged list of charges with a due date, as the immediate charges' list.

#include "payments/pix/api/KvPIXSchemasCobV.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"

namespace kalvo::pix {

class TKvPIXCobsVConsultadas : public TKvPIXSchema {
public:
    explicit TKvPIXCobsVConsultadas(const QString& ObjectName = {});
    ~TKvPIXCobsVConsultadas() override;
    // A const record still gives out modifiable parts, because const covers the pointer and not
    // the object behind it.
    TKvPIXParametrosConsultaCob& parametros() const { return *parametros_; }
    TKvPIXCobVCompletaArray& cobs() const { return *cobs_; }

    void Clear() override;
    bool IsEmpty() const override;
    // Copies the contents part by part; the unique_ptr members rule out the implicit copy.
    void Assign(const TKvPIXCobsVConsultadas& Source);

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    std::unique_ptr<TKvPIXParametrosConsultaCob> parametros_;
    std::unique_ptr<TKvPIXCobVCompletaArray> cobs_;
};

} // namespace kalvo::pix
