// The receipt query's answer (retConsReciNFe) with its protocols.

#include "RespostaSefaz.h"

#include "nfe/services/KvNFeRetRecepcao.h"

using namespace kalvo;

// Gives the text to the envelope search and then, unchanged, to the receipt record; the search's
// result is not passed on to the record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("nfeRetAutorizacaoLoteResult"), QStringLiteral("nfeResultMsg")});
    nfe::TRetConsReciDFe r;
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXML(); });
    return 0;
}
