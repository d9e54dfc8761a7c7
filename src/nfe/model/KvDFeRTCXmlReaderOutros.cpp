// Groups of the other document models that share the reader.

#include "nfe/model/KvDFeRTCXmlReaderInterno.h"

namespace kalvo::nfe {

void TDFeRTCXmlReader::Ler_gCompraGovReduzido(TNo ANode, TgCompraGovReduzido& grupo)
{
    if (!LerLinhas(ANode, campos::gCompraGovReduzido(), grupo))
        return;
    // Emptied before reading, so a second read replaces the references instead of adding to them.
    grupo.refDFe.Clear();
    for (TNo ref : Nos(ANode, "refDFeAnt"))
        grupo.refDFe.New().refDFeAnt = ObterConteudo(ref, TC::tcStr).toString();
}

// Fills the same struct as Ler_gPagAntecipado, but takes the keys from chDFePagAnt elements
// instead of refNFe.
void TDFeRTCXmlReader::Ler_gPagAntecipadoIde(TNo ANode, TgPagAntecipado& grupo)
{
    if (!ANode)
        return;
    for (TNo ref : Nos(ANode, "chDFePagAnt"))
        grupo.refNFe.New().refDFEChave = ObterConteudo(ref, TC::tcStr).toString();
}

// Here the key is a plain row of the table, not a collection.
void TDFeRTCXmlReader::Ler_gPagAntecipadoProd(TNo ANode, TgPagAntecipadoProd& grupo)
{
    LerLinhas(ANode, campos::gPagAntecipadoProd(), grupo);
}

void TDFeRTCXmlReader::Ler_gIBSCBSSemProcJur(TNo ANode, TgIBSCBSSemProcJud& grupo)
{
    LerLinhas(ANode, campos::gIBSCBSSemProcJud(), grupo);
}

} // namespace kalvo::nfe
