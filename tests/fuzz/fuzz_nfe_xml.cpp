// The NF-e and NFC-e reader over a file's text; a document it takes is written back, so the
// writer meets every value the reader lets through.

#include "AlvoDeFuzz.h"

#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "nfe/model/KvNFeXmlWriter.h"

using namespace kalvo;
using namespace kalvo::nfe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    TNFe nfe;
    TNFeXmlReader r(&nfe);
    r.Arquivo = DecodificarUtf8OuCp1252(fuzz::Bytes(dados, tamanho));
    if (!fuzz::Ler([&] { r.LerXml(); }))
        return 0;
    TNFeXmlWriter w(nfe);
    w.ModeloDF = nfe.Ide.modelo == 65 ? TModeloDF::moNFCe : TModeloDF::moNFe;
    w.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    w.TimeZoneConf.SetTimeZoneStr(QStringLiteral("-03:00"));
    fuzz::Ler([&] { w.GerarXml(); });
    return 0;
}
