// The registration query's answer (retConsCad).

#include "RespostaSefaz.h"

#include "nfe/services/KvConsCad.h"

using namespace kalvo;

// The same text goes to two readers in turn: the envelope search, given four result element names
// and its return value dropped, then the record, which takes the whole text and not what the
// search found.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("consultaCadastroResult"), QStringLiteral("consultaCadastro2Result"),
                                    QStringLiteral("nfeResultMsg"), QStringLiteral("consultaCadastro4Result")});
    nfe::TRetConsCad r;
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXML(); });
    return 0;
}
