// The service status answer (retConsStatServ).

#include "RespostaSefaz.h"

#include "nfe/services/KvNFeStatusServico.h"

using namespace kalvo;

// Checks the envelope search and the status record on the same text; this record takes the text as
// an argument, not through XmlRetorno.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("nfeStatusServicoNF2Result"), QStringLiteral("nfeResultMsg")});
    nfe::TRetConsStatServ r;
    fuzz::Ler([&] { r.LerXml(texto); });
    return 0;
}
