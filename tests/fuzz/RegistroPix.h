#pragma once

// The PIX record targets share their check: a record read is written and read again, and its
// writing then stays the same.

#include "AlvoDeFuzz.h"

#include "payments/pix/api/KvPIXBase.h"

#include <memory>

namespace kalvo::fuzz {

// `criar` makes the record the input is read into, the same kind each call.
template <class F>
void LerEscreverELerDeNovo(F criar, const QString& texto)
{
    std::unique_ptr<pix::TKvPIXSchema> r = criar();
    if (!Ler([&] { r->SetAsJSON(texto); }))
        return;
    QString uma;
    if (!Ler([&] { uma = r->AsJSON(); }))
        return;
    // From the second writing on the text stays as it is (the first rounds money to cents: a
    // value of 0.001 read is written "0.00", which reads as none and is then left out).
    auto outro = criar();
    QString duas;
    KALVO_FUZZ_CONFERIR(Ler([&] {
        outro->SetAsJSON(uma);
        duas = outro->AsJSON();
    }));
    auto terceiro = criar();
    KALVO_FUZZ_CONFERIR(Ler([&] { terceiro->SetAsJSON(duas); }));
    KALVO_FUZZ_CONFERIR(terceiro->AsJSON() == duas);
}

} // namespace kalvo::fuzz
