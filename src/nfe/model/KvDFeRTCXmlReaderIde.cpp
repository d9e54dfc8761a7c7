/*
 * Reads the government purchase, advance payment and linked payment groups, whose repeated
 * children become collection items. Each child node adds one item through New, in the order Nos
 * returns them.
 */
#include "nfe/model/KvDFeRTCXmlReaderInterno.h"

namespace kalvo::nfe {

void TDFeRTCXmlReader::Ler_gCompraGov(TNo ANode, TgCompraGov& grupo)
{
    if (!LerLinhas(ANode, campos::gCompraGov(), grupo))
        return;
    // Cleared only once the node is known to exist, so an absent group keeps the references
    // already held.
    grupo.refDFeAnt.Clear();
    for (TNo ref : Nos(ANode, "refDFeAnt"))
        grupo.refDFeAnt.New().refDFeChave = ObterConteudo(ref, TC::tcStr).toString();
}

void TDFeRTCXmlReader::Ler_gPagAntecipado(TNo ANode, TgPagAntecipado& grupo)
{
    if (!ANode)
        return;
    for (TNo ref : Nos(ANode, "refNFe"))
        grupo.refNFe.New().refDFEChave = ObterConteudo(ref, TC::tcStr).toString();
}

void TDFeRTCXmlReader::Ler_pgtoVinc(TNo ANode, TpgtoVinc& grupo)
{
    if (!ANode)
        return;
    std::vector<TKvXmlNode*> pagamentos = Nos(ANode, "pgto");
    // The second tag is tried only when there is no pgto at all; the two are never mixed.
    if (pagamentos.empty())
        pagamentos = Nos(ANode, "gPgto");
    for (TNo p : pagamentos)
        Ler_pgto(p, grupo.pgto.New());
}

// The number and the transaction are attributes of the payment.
void TDFeRTCXmlReader::Ler_pgto(TNo ANode, TpgtoCollectionItem& item)
{
    if (!ANode)
        return;
    item.nPag = InteiroEstrito(Atributo(ANode, "nPag"));
    item.idTransacao = Atributo(ANode, "idTransacao");
    LerLinhas(ANode, campos::pgto(), item);
}

} // namespace kalvo::nfe
