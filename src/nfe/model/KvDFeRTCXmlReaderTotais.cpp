/*
 * Reads the document totals, with IBSCBSTot as the root that hands each child to its reader and a
 * separate entry for the selective tax total. Each parent copies its own rows before its children
 * and stops on a null node.
 */
#include "nfe/model/KvDFeRTCXmlReaderInterno.h"

namespace kalvo::nfe {

void TDFeRTCXmlReader::Ler_IBSCBSTot(TNo ANode, TIBSCBSTot& grupo)
{
    if (!LerLinhas(ANode, campos::IBSCBSTot(), grupo))
        return;
    // The tag is gIBS here, while its children reuse the item tags gIBSUF and gIBSMun with total
    // structs.
    Ler_gIBSTot(No(ANode, "gIBS"), grupo.gIBS);
    Ler_gCBSTot(No(ANode, "gCBS"), grupo.gCBS);
    Ler_gMonoTot(No(ANode, "gMono"), grupo.gMono);
    Ler_gEstornoCredTot(No(ANode, "gEstornoCred"), grupo.gEstornoCred);
}

void TDFeRTCXmlReader::Ler_gIBSTot(TNo ANode, TgIBS& grupo)
{
    if (!LerLinhas(ANode, campos::gIBSTot(), grupo))
        return;
    Ler_gIBSUFTot(No(ANode, "gIBSUF"), grupo.gIBSUFTot);
    Ler_gIBSMunTot(No(ANode, "gIBSMun"), grupo.gIBSMunTot);
}

void TDFeRTCXmlReader::Ler_gIBSUFTot(TNo ANode, TgIBSUFTot& grupo)
{
    LerLinhas(ANode, campos::gIBSUFTot(), grupo);
}
void TDFeRTCXmlReader::Ler_gIBSMunTot(TNo ANode, TgIBSMunTot& grupo)
{
    LerLinhas(ANode, campos::gIBSMunTot(), grupo);
}
void TDFeRTCXmlReader::Ler_gCBSTot(TNo ANode, TgCBS& grupo)
{
    LerLinhas(ANode, campos::gCBSTot(), grupo);
}
void TDFeRTCXmlReader::Ler_gMonoTot(TNo ANode, TgMono& grupo)
{
    LerLinhas(ANode, campos::gMonoTot(), grupo);
}

// Totals reuse the item's struct and table, so a change to campos::gEstornoCred affects both.
void TDFeRTCXmlReader::Ler_gEstornoCredTot(TNo ANode, TgEstornoCred& grupo)
{
    LerLinhas(ANode, campos::gEstornoCred(), grupo);
}

void TDFeRTCXmlReader::Ler_ISTot(TNo ANode, TISTot& grupo)
{
    LerLinhas(ANode, campos::ISTot(), grupo);
}

} // namespace kalvo::nfe
