#pragma once

// A record that keeps its JSON object as read and writes it back: it stands for the layouts of
// the PIX API that no operation of the program fills or reads.

#include "payments/pix/api/KvPIXBase.h"

namespace kalvo::pix {

class TKvPIXSchemaLivre : public TKvPIXSchema {
public:
    explicit TKvPIXSchemaLivre(const QString& ObjectName = {});
    ~TKvPIXSchemaLivre() override;

    void Clear() override;
    bool IsEmpty() const override; // no key
    void Assign(const TKvPIXSchemaLivre& Source);
    void AssignSchema(const TKvPIXSchema& Source) override;

protected:
    void DoWriteToJSon(nlohmann::ordered_json& AJSon) const override;
    void DoReadFromJSon(const nlohmann::ordered_json& AJSon) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The receiver of a recurrence request.
class TKvPIXRecSolicRecebedor : public TKvPIXSchemaLivre {
public:
    explicit TKvPIXRecSolicRecebedor(const QString& ObjectName = QStringLiteral("recebedor"))
        : TKvPIXSchemaLivre(ObjectName)
    {
    }
};

} // namespace kalvo::pix
