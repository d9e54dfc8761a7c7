// The PIX provider's JSON answers read into their records (the first byte chooses the record,
// as each endpoint does by what it asked), written and read again.

#include "RegistroPix.h"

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

// Picks one of eleven record types from the input's first byte and puts the rest of the input, as
// text, through a read, a write and a second read. The entry point hands over a factory instead of
// a record, so every record the round trip asks for starts empty and has the same type.
std::unique_ptr<TKvPIXSchema> Registro(std::uint8_t seletor)
{
    // The remainder decides: byte 14 gives 14 % 11 = 3, a TKvPIXCobVGerada. Reordering the cases
    // or changing the modulus makes inputs already saved reach other records.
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
    fuzz::LerEscreverELerDeNovo([&] { return Registro(e.seletor); }, e.texto());
    return 0;
}
