// The event answers: SEFAZ's answer to a batch and the stored processed events.

#include "RespostaSefaz.h"

#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"

using namespace kalvo;

// One text goes through three independent readings: the envelope search, the batch answer's
// record, and the stored event's reader. Each runs in its own guarded call, so a refusal by one
// does not keep the next from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("nfeRecepcaoEventoResult"),
                                    QStringLiteral("nfeRecepcaoEventoNFResult"), QStringLiteral("nfeResultMsg")});
    nfe::TRetEventoNFe r;
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXml(); });
    nfe::TEventoNFe guardado;
    fuzz::Ler([&] { guardado.LerXMLFromString(texto); });
    return 0;
}
