// The JWT a dynamic code's location answers: its payload's key.

#include "AlvoDeFuzz.h"

#include "payments/pix/psp/KvPSPValidacaoCobranca.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QByteArray token = fuzz::Bytes(dados, tamanho);
    fuzz::Ler([&] {
        bool temPontos = false;
        const QString chave = pix::ChaveDoTokenPIX(token, temPontos);
        KALVO_FUZZ_CONFERIR(temPontos || chave.isEmpty());
    });
    return 0;
}
