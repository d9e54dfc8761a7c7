// The Mercado Pago and Shipay records read from their answers (the first byte chooses the
// record, as each call does by what it asked), written and read again.

#include "RegistroPix.h"

#include "payments/pix/providers/KvPIXSchemasMercadoPago.h"
#include "payments/pix/providers/KvShipaySchemas.h"

#include <memory>

using namespace kalvo;
using namespace kalvo::pix;

namespace {

std::unique_ptr<TKvPIXSchema> Registro(std::uint8_t seletor)
{
    switch (seletor % 8) {
    case 0:
        return std::make_unique<TMercadoPagoPayment>();
    case 1:
        return std::make_unique<TMercadoPagoConsultedPayments>();
    case 2:
        return std::make_unique<TMercadoPagoRefund>();
    case 3:
        return std::make_unique<TMercadoPagoError>();
    case 4:
        return std::make_unique<TShipayOrderCreated>();
    case 5:
        return std::make_unique<TShipayOrderInfo>();
    case 6:
        return std::make_unique<TShipayOrdersList>();
    default:
        return std::make_unique<TShipayOrderError>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    fuzz::LerEscreverELerDeNovo([&] { return Registro(e.seletor); }, e.texto());
    return 0;
}
