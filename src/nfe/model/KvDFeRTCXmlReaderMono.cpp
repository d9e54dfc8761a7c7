// The single-phase fuel groups: the sub-group decides the class of the repeated names.

#include "nfe/model/KvDFeRTCXmlReaderInterno.h"

namespace kalvo::nfe {

// Has its own null check because its rows are read last, so there is no earlier LerLinhas result
// to stop on.
void TDFeRTCXmlReader::Ler_gIBSCBSMono(TNo ANode, TgIBSCBSMono& grupo)
{
    if (!ANode)
        return;
    Ler_gIBSMonoAdRem(No(ANode, "gIBSMonoAdRem"), grupo.gIBSMonoAdRem);
    Ler_gIBSMonoAdValorem(No(ANode, "gIBSMonoAdValorem"), grupo.gIBSMonoAdValorem);
    Ler_gCBSMonoAdRem(No(ANode, "gCBSMonoAdRem"), grupo.gCBSMonoAdRem);
    Ler_gCBSMonoAdValorem(No(ANode, "gCBSMonoAdValorem"), grupo.gCBSMonoAdValorem);
    // Reads only the rows that belong directly to this group; the four sub-groups above fill their
    // own structs and share nothing with it.
    LerLinhas(ANode, campos::gIBSCBSMono(), grupo);
}

// This level has no rows of its own, so no table is read here and it only routes children. The
// quantity (Qtde) readers are used on this side; the groups on value use the Aliq ones for the
// same gMonoPadrao and gMonoReten tags.
void TDFeRTCXmlReader::Ler_gIBSMonoAdRem(TNo ANode, TgIBSMonoAdRem& grupo)
{
    Ler_gMonoPadraoIBSQtde(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenIBSQtde(No(ANode, "gMonoReten"), grupo.gMonoReten);
    // The same reader serves the group on value, since gMonoRet has one struct for IBS in both
    // forms.
    Ler_gMonoRetIBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
    Ler_gpBioDiferencaIBS(No(ANode, "gpBioDiferenca"), grupo.gpBioDiferenca);
}

// The groups on value read no biofuel difference.
void TDFeRTCXmlReader::Ler_gIBSMonoAdValorem(TNo ANode, TgIBSMonoAdValorem& grupo)
{
    Ler_gMonoPadraoIBSAliq(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenIBSAliq(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetIBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
}

// Mirrors Ler_gIBSMonoAdRem with the CBS structs. Passing a child to the IBS reader would not
// compile, because the struct types differ.
void TDFeRTCXmlReader::Ler_gCBSMonoAdRem(TNo ANode, TgCBSMonoAdRem& grupo)
{
    Ler_gMonoPadraoCBSQtde(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenCBSQtde(No(ANode, "gMonoReten"), grupo.gMonoReten);
    Ler_gMonoRetCBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
    Ler_gpBioDiferencaCBS(No(ANode, "gpBioDiferenca"), grupo.gpBioDiferenca);
}

void TDFeRTCXmlReader::Ler_gCBSMonoAdValorem(TNo ANode, TgCBSMonoAdValorem& grupo)
{
    Ler_gMonoPadraoCBSAliq(No(ANode, "gMonoPadrao"), grupo.gMonoPadrao);
    Ler_gMonoRetenCBSAliq(No(ANode, "gMonoReten"), grupo.gMonoReten);
    // Shared with Ler_gCBSMonoAdRem, as its IBS counterpart is between the two IBS groups.
    Ler_gMonoRetCBS(No(ANode, "gMonoRet"), grupo.gMonoRet);
}

// From here on the readers are leaves: one table each, and a missing sub-group leaves its struct
// unchanged because LerLinhas returns before touching it.
void TDFeRTCXmlReader::Ler_gMonoPadraoIBSQtde(TNo ANode, TgMonoPadraoIBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoIBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSQtde(TNo ANode, TgMonoRetenIBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenIBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetIBS(TNo ANode, TgMonoRetIBS& grupo)
{
    LerLinhas(ANode, campos::gMonoRetIBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaIBS(TNo ANode, TgpBioDiferencaIBS& grupo)
{
    LerLinhas(ANode, campos::gpBioDiferencaIBS(), grupo);
}

// Reads the same tag as the quantity version but through another table, so a field added to one
// form must be added to the other separately.
void TDFeRTCXmlReader::Ler_gMonoPadraoIBSAliq(TNo ANode, TgMonoPadraoIBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoIBSAliq(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSAliq(TNo ANode, TgMonoRetenIBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenIBSAliq(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoPadraoCBSQtde(TNo ANode, TgMonoPadraoCBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoCBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSQtde(TNo ANode, TgMonoRetenCBSQtde& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenCBSQtde(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetCBS(TNo ANode, TgMonoRetCBS& grupo)
{
    LerLinhas(ANode, campos::gMonoRetCBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaCBS(TNo ANode, TgpBioDiferencaCBS& grupo)
{
    LerLinhas(ANode, campos::gpBioDiferencaCBS(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoPadraoCBSAliq(TNo ANode, TgMonoPadraoCBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoPadraoCBSAliq(), grupo);
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSAliq(TNo ANode, TgMonoRetenCBSAliq& grupo)
{
    LerLinhas(ANode, campos::gMonoRetenCBSAliq(), grupo);
}

} // namespace kalvo::nfe
