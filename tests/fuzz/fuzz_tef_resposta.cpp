// The TEF answer files kept in the back end's folder: an answer read is written and read again
// to the same text, so nothing an approval carries is lost on the way to the disk and back.

#include "AlvoDeFuzz.h"

#include "payments/tef/KvTEFResposta.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    TKvTEFResp r;
    bool lida = false;
    fuzz::Ler([&] { lida = r.DeTexto(fuzz::Bytes(dados, tamanho)); });
    if (!lida)
        return 0;
    const QByteArray uma = r.ParaTexto();
    TKvTEFResp outra;
    KALVO_FUZZ_CONFERIR(outra.DeTexto(uma));
    KALVO_FUZZ_CONFERIR(outra.ParaTexto() == uma);
    return 0;
}
