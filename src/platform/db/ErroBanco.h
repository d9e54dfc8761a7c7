#pragma once

#include "base/Excecoes.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kalvo::db {

// A failure reported by the engine: every gds code of its status vector is kept so
// that callers classify on any of them, not only the first.
class ErroBanco : public kalvo::Exception {
public:
    ErroBanco(QString mensagem, std::vector<intptr_t> codigos, QString sqlState = {})
        : Exception(std::move(mensagem)), codigos_(std::move(codigos)), sqlState_(std::move(sqlState)) {}

    const std::vector<intptr_t>& codigos() const noexcept { return codigos_; }
    bool tem(intptr_t codigo) const noexcept
    {
        for (auto c : codigos_)
            if (c == codigo)
                return true;
        return false;
    }
    intptr_t primeiro() const noexcept { return codigos_.empty() ? 0 : codigos_.front(); }
    const QString& sqlState() const noexcept { return sqlState_; }

private:
    std::vector<intptr_t> codigos_;
    QString sqlState_;
};

// Misuse of the layer itself (unknown parameter, statement without a transaction...).
class ErroUsoBanco : public kalvo::Exception {
public:
    using Exception::Exception;
};

} // namespace kalvo::db
