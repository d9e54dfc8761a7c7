/*
 * Reads the tax groups of one item, from IBSCBS down to the state, municipal and CBS values, plus
 * the selective tax and the referenced document. Each method with children first copies its own
 * rows with LerLinhas, then looks up each child by tag and hands it to that child's reader. A null
 * node stops the descent at that level and leaves the struct as it was, so a target reused for
 * another item keeps its old values.
 */
#include "nfe/model/KvDFeRTCXmlReaderInterno.h"

namespace kalvo::nfe {

void TDFeRTCXmlReader::Ler_IBSCBS(TNo ANode, TIBSCBS& grupo)
{
    if (!LerLinhas(ANode, campos::IBSCBS(), grupo))
        return;
    // Whatever sub-groups the document holds are read, whatever the CST says.
    Ler_gIBSCBS(No(ANode, "gIBSCBS"), grupo.gIBSCBS);
    // Independent of gIBSCBS: a document holding both groups fills both structs, whereas the
    // writer picks at most one of them by CST.
    Ler_gIBSCBSMono(No(ANode, "gIBSCBSMono"), grupo.gIBSCBSMono);
    Ler_gTransfCred(No(ANode, "gTransfCred"), grupo.gTransfCred);
    Ler_gAjusteCompet(No(ANode, "gAjusteCompet"), grupo.gAjusteCompet);
    Ler_gEstornoCred(No(ANode, "gEstornoCred"), grupo.gEstornoCred);
    Ler_gCredPresOper(No(ANode, "gCredPresOper"), grupo.gCredPresOper);
    Ler_gCredPresIBSZFM(No(ANode, "gCredPresIBSZFM"), grupo.gCredPresIBSZFM);
}

void TDFeRTCXmlReader::Ler_gIBSCBS(TNo ANode, TgIBSCBS& grupo)
{
    if (!LerLinhas(ANode, campos::gIBSCBS(), grupo))
        return;
    // These tags also occur in the totals, where other readers and structs take them.
    Ler_gIBSUF(No(ANode, "gIBSUF"), grupo.gIBSUF);
    Ler_gIBSMun(No(ANode, "gIBSMun"), grupo.gIBSMun);
    Ler_gCBS(No(ANode, "gCBS"), grupo.gCBS);
    Ler_gTribRegular(No(ANode, "gTribRegular"), grupo.gTribRegular);
    Ler_gTribCompraGov(No(ANode, "gTribCompraGov"), grupo.gTribCompraGov);
}

void TDFeRTCXmlReader::Ler_gIBSUF(TNo ANode, TgIBSUFValores& grupo)
{
    if (!LerLinhas(ANode, campos::gIBSUF(), grupo))
        return;
    // The deferral, refund and reduction readers are shared with gIBSMun and gCBS; the parent node
    // passed to the lookup keeps the three sets apart.
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
}

void TDFeRTCXmlReader::Ler_gIBSMun(TNo ANode, TgIBSMunValores& grupo)
{
    if (!LerLinhas(ANode, campos::gIBSMun(), grupo))
        return;
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
}

void TDFeRTCXmlReader::Ler_gCBS(TNo ANode, TgCBSValores& grupo)
{
    if (!LerLinhas(ANode, campos::gCBS(), grupo))
        return;
    Ler_gDif(No(ANode, "gDif"), grupo.gDif);
    Ler_gDevTrib(No(ANode, "gDevTrib"), grupo.gDevTrib);
    Ler_gRed(No(ANode, "gRed"), grupo.gRed);
    // Only the CBS values carry this fourth child.
    Ler_gALCZFMCBS(No(ANode, "gALCZFMCBS"), grupo.gALCZFMCBS);
}

void TDFeRTCXmlReader::Ler_gDif(TNo ANode, TgDif& grupo)
{
    LerLinhas(ANode, campos::gDif(), grupo);
}
void TDFeRTCXmlReader::Ler_gDevTrib(TNo ANode, TgDevTrib& grupo)
{
    LerLinhas(ANode, campos::gDevTrib(), grupo);
}
void TDFeRTCXmlReader::Ler_gRed(TNo ANode, TgRed& grupo)
{
    LerLinhas(ANode, campos::gRed(), grupo);
}

void TDFeRTCXmlReader::Ler_gALCZFMCBS(TNo ANode, TgALCZFMCBS& grupo)
{
    LerLinhas(ANode, campos::gALCZFMCBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gTribRegular(TNo ANode, TgTribRegular& grupo)
{
    LerLinhas(ANode, campos::gTribRegular(), grupo);
}

void TDFeRTCXmlReader::Ler_gTribCompraGov(TNo ANode, TgTribCompraGov& grupo)
{
    LerLinhas(ANode, campos::gTribCompraGov(), grupo);
}

// The selective tax and the referenced document of an item.

void TDFeRTCXmlReader::Ler_ISel(TNo ANode, TgIS& grupo)
{
    LerLinhas(ANode, campos::IS(), grupo);
}

void TDFeRTCXmlReader::Ler_DFeReferenciado(TNo ANode, TDFeReferenciado& grupo)
{
    LerLinhas(ANode, campos::DFeReferenciado(), grupo);
}

} // namespace kalvo::nfe
