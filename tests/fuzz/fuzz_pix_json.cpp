// The PIX provider's JSON answers read into their records (the first byte chooses the record,
// as each endpoint does by what it asked). A record read is written and read again, and its
// writing then stays the same.

#include "AlvoDeFuzz.h"

#include "payments/pix/api/KvPIXSchemaLivre.h"
#include "payments/pix/api/KvPIXSchemasCob.h"
#include "payments/pix/api/KvPIXSchemasCobV.h"
#include "payments/pix/api/KvPIXSchemasCobsVConsultadas.h"
#include "payments/pix/api/KvPIXSchemasDevolucao.h"
#include "payments/pix/api/KvPIXSchemasPaginacao.h"
#include "payments/pix/api/KvPIXSchemasPix.h"
#include "payments/pix/api/KvPIXSchemasProblema.h"

#include <memory>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

std::unique_ptr<TKvPIXSchema> Registro(std::uint8_t seletor)
{
    switch (seletor % 11) {
    case 0:
        return std::make_unique<TKvPIXCobGerada>();
    case 1:
        return std::make_unique<TKvPIXCobCompleta>();
    case 2:
        return std::make_unique<TKvPIXCobsConsultadas>();
    case 3:
        return std::make_unique<TKvPIXCobVGerada>();
    case 4:
        return std::make_unique<TKvPIXCobVCompleta>();
    case 5:
        return std::make_unique<TKvPIXCobsVConsultadas>();
    case 6:
        return std::make_unique<TKvPIX>();
    case 7:
        return std::make_unique<TKvPIXConsultados>();
    case 8:
        return std::make_unique<TKvPIXDevolucao>();
    case 9:
        return std::make_unique<TKvPIXProblema>();
    default:
        return std::make_unique<TKvPIXSchemaLivre>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    auto r = Registro(e.seletor);
    if (!fuzz::Ler([&] { r->SetAsJSON(e.texto()); }))
        return 0;
    QString uma;
    if (!fuzz::Ler([&] { uma = r->AsJSON(); }))
        return 0;
    // From the second writing on the text stays as it is (the first rounds money to cents: a
    // value of 0.001 read is written "0.00", which reads as none and is then left out).
    auto outro = Registro(e.seletor);
    QString duas;
    KALVO_FUZZ_CONFERIR(fuzz::Ler([&] {
        outro->SetAsJSON(uma);
        duas = outro->AsJSON();
    }));
    auto terceiro = Registro(e.seletor);
    KALVO_FUZZ_CONFERIR(fuzz::Ler([&] { terceiro->SetAsJSON(duas); }));
    KALVO_FUZZ_CONFERIR(terceiro->AsJSON() == duas);
    return 0;
}
