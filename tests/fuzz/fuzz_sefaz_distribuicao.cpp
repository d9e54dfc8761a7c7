// The DF-e distribution answer (retDistDFeInt). With an odd selector byte the rest of the input
// is put, gzipped, into a docZip of a well-formed answer, so the documents inside are fuzzed too.

#include "RespostaSefaz.h"

#include "nfe/services/KvDistDFeInt.h"
#include "nfe/services/KvNFeRecepcao.h"

using namespace kalvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const fuzz::Entrada e(dados, tamanho);
    QString texto;
    if (e.seletor & 1) {
        static const char* const schemas[] = {"resNFe_v1.01.xsd", "resEvento_v1.01.xsd", "procNFe_v4.00.xsd",
                                              "procEventoNFe_v1.00.xsd"};
        texto = QStringLiteral("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                               "<tpAmb>2</tpAmb><verAplic>1.0</verAplic><cStat>138</cStat>"
                               "<xMotivo>Documento localizado</xMotivo><dhResp>2026-12-15T10:00:00-03:00</dhResp>"
                               "<ultNSU>000000000000001</ultNSU><maxNSU>000000000000001</maxNSU><loteDistDFeInt>"
                               "<docZip NSU=\"000000000000001\" schema=\"%1\">%2</docZip></loteDistDFeInt>"
                               "</retDistDFeInt>")
                    .arg(QLatin1String(schemas[(e.seletor >> 1) % 4]),
                         QString::fromLatin1(nfe::CompactarGZipBase64(e.bytes())));
    } else {
        texto = e.texto();
        fuzz::RetornoDoEnvelope(texto, {QStringLiteral("nfeDistDFeInteresseResult"), QStringLiteral("nfeResultMsg")});
    }
    nfe::TRetDistDFeInt r;
    r.XmlRetorno = texto;
    fuzz::Ler([&] { r.LerXml(); });
    return 0;
}
