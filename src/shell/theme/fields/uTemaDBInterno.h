#pragma once

#include "platform/db/LigacaoCampo.h"

namespace kalvo {

// RAII for the flag that keeps a control from reading back what it is writing.
class TGravando {
public:
    explicit TGravando(bool& flag) : flag_(flag) { flag_ = true; }
    ~TGravando() { flag_ = false; }
    TGravando(const TGravando&) = delete;
    TGravando& operator=(const TGravando&) = delete;

private:
    bool& flag_;
};

// Edit mode announces itself to the link, which would read the old value back over the one
// about to be written.
inline bool EditarSemLer(db::LigacaoCampo& link, bool& gravando)
{
    TGravando g(gravando);
    return link.editar();
}

} // namespace kalvo
