// The NFC-e security code administration's answer (retAdmCscNFCe).

#include "RespostaSefaz.h"

#include "nfe/services/KvAdmCscNFCe.h"

using namespace kalvo;

// Tries the text first as a SOAP envelope, then as the bare answer; the second reading does not
// depend on the first one's outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("admCscNFCeResult")});
    nfe::TRetAdmCscNFCe r;
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXml(); });
    return 0;
}
