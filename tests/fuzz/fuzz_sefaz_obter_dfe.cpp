// The NFC-e key listing's and download's answers (Obter DFe).

#include "RespostaSefaz.h"

#include "nfe/services/KvObterDFe.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("nfeResultMsg")});
    nfe::TRetObterDFe r;
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXml(); });
    return 0;
}
