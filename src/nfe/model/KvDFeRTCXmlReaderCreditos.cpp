/*
 * Fills the credit structs from their XML nodes, each through LerLinhas and the table of that
 * group. A null node makes LerLinhas return false and leaves the struct as it was.
 */
#include "nfe/model/KvDFeRTCXmlReaderInterno.h"

namespace kalvo::nfe {

void TDFeRTCXmlReader::Ler_gTransfCred(TNo ANode, TgTransfCred& grupo)
{
    LerLinhas(ANode, campos::gTransfCred(), grupo);
}

void TDFeRTCXmlReader::Ler_gAjusteCompet(TNo ANode, TgAjusteCompet& grupo)
{
    LerLinhas(ANode, campos::gAjusteCompet(), grupo);
}

void TDFeRTCXmlReader::Ler_gEstornoCred(TNo ANode, TgEstornoCred& grupo)
{
    LerLinhas(ANode, campos::gEstornoCred(), grupo);
}

void TDFeRTCXmlReader::Ler_gCredPresOper(TNo ANode, TgCredPresOper& grupo)
{
    // The early return keeps the child lookups from running on a null node.
    if (!LerLinhas(ANode, campos::gCredPresOper(), grupo))
        return;
    Ler_gIBSCredPres(No(ANode, "gIBSCredPres"), grupo.gIBSCredPres);
    Ler_gCBSCredPres(No(ANode, "gCBSCredPres"), grupo.gCBSCredPres);
}

void TDFeRTCXmlReader::Ler_gIBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo)
{
    LerLinhas(ANode, campos::gIBSCBSCredPres(), grupo);
}

// IBS and CBS share one struct and one table, so only the tag chosen in Ler_gCredPresOper tells
// them apart.
void TDFeRTCXmlReader::Ler_gCBSCredPres(TNo ANode, TgIBSCBSCredPres& grupo)
{
    LerLinhas(ANode, campos::gIBSCBSCredPres(), grupo);
}

void TDFeRTCXmlReader::Ler_gCredPresIBSZFM(TNo ANode, TCredPresIBSZFM& grupo)
{
    LerLinhas(ANode, campos::gCredPresIBSZFM(), grupo);
}

} // namespace kalvo::nfe
