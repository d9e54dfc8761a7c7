// The authorisation answer (retEnviNFe): the asynchronous acknowledgement, and the synchronous
// answer read as a protocol query's once its root is renamed, as the service does.

#include "RespostaSefaz.h"

#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetConsSit.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::Texto(dados, tamanho);
    fuzz::RetornoDoEnvelope(texto, {QStringLiteral("nfeAutorizacaoLoteResult"), QStringLiteral("nfeResultMsg")});
    nfe::TretEnvDFe assincrono;
    assincrono.XmlRetorno = texto;
    fuzz::Ler([&] { assincrono.LerXml(); });

    QString sincrono = texto;
    sincrono.replace(QStringLiteral("retEnviNFe"), QStringLiteral("retConsSitNFe"), Qt::CaseInsensitive);
    nfe::TRetConsSitNFe r(QStringLiteral("4.00"));
    r.XmlRetorno = sincrono;
    fuzz::Ler([&] { r.LerXml(); });
    return 0;
}
