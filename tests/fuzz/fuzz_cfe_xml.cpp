// The CF-e reader (an authorised coupon or sale data) as the SAT component takes a text; a
// coupon it takes is written back in both forms.

#include "AlvoDeFuzz.h"

#include "sat/cfe/dfeCFe.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    cfe::TCFe cfe;
    if (!fuzz::Ler([&] { cfe.SetXMLString(fuzz::Bytes(dados, tamanho)); }))
        return 0;
    fuzz::Ler([&] { cfe.GerarXML(false); });
    fuzz::Ler([&] { cfe.GerarXML(true); });
    return 0;
}
