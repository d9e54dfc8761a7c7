/*
 * Resets the state carried between groups at each new document, leaving the NrOcorrg settings
 * alone, and decides on total sub-groups.
 */
#include "nfe/model/KvDFeRTCXmlWriter.h"

namespace kalvo::nfe {

void TDFeRTCXmlWriter::IniciarDocumento(TModelosDFe modelo, TtpNFDebito debito)
{
    ModelosDFe = modelo;
    tpNFDebito = debito;
    FGerarIBSCBSTot = false;
    FpRedutor = 0;
    FtpEnteGov = TtpEnteGov::tcgNenhum;
}

bool TDFeRTCXmlWriter::GerarGrupoTotal(int controle, bool algumValor)
{
    return controle == 1 || (controle == 0 && algumValor);
}

} // namespace kalvo::nfe
