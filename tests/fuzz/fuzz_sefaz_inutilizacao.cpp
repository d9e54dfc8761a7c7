// The voiding answer (retInutNFe), also read back from a processed voiding.

#include "RespostaSefaz.h"

#include "nfe/model/KvInutDFe.h"

using namespace kalvo;

// Reads one text as an envelope, as the service's answer and as a stored processed voiding, each
// on its own object and in its own call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("nfeInutilizacaoNF2Result"), QStringLiteral("nfeResultMsg")});
    nfe::TRetInutDFe r(QStringLiteral("NFe"), QStringLiteral("nNFIni"), QStringLiteral("nNFFin"));
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXml(); });
    // The document name comes last here but first in TRetInutDFe; all are strings, so a swap would
    // still compile.
    nfe::TinutDFe processada(QStringLiteral("http://www.portalfiscal.inf.br/nfe"), QStringLiteral("nNFIni"),
                             QStringLiteral("nNFFin"), QStringLiteral("NFe"));
    fuzz::Ler([&] { processada.LerXMLFromString(texto); });
    return 0;
}
