// The protocol query's answer (retConsSitNFe): the protocol, an old cancellation, the events.

#include "RespostaSefaz.h"

#include "nfe/services/KvNFeRetConsSit.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("NfeConsultaNF2Result"), QStringLiteral("NfeConsultaNFResult"),
                                    QStringLiteral("nfeResultMsg")});
    nfe::TRetConsSitNFe r(QStringLiteral("4.00"));
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXml(); });
    return 0;
}
