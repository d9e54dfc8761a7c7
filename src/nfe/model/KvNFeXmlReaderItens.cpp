/*
 * Turns one det element into one item of the model: product, taxes, returned IPI and item
 * observations. LerDet appends the item and passes it down to LerProd and LerImposto, which split
 * the element into its groups. Some groups are assigned tag by tag; others run a table from campos
 * over the readings that Leitura binds to a node. Readers of optional single groups return at once
 * on a null node, so their callers pass the result of No unchecked, while readers of repeated
 * groups are called from loops. The layout version and Ide.tpNF must already be in the model,
 * because Versao and LerIPI depend on them.
 */
#include "nfe/model/KvNFeXmlReader.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

void TNFeXmlReader::LerDet(TNo ANode)
{
    TDetCollectionItem& item = FNFe->Det.New();
    // Items are numbered by their position, whatever the document's nItem says.
    item.Prod.nItem = FNFe->Det.Count();
    item.infAdProd = Texto(ANode, "infAdProd");
    LerProd(item, No(ANode, "prod"));
    LerImposto(item, No(ANode, "imposto"));
    // Both values keep what the new item holds when impostoDevol is missing. The IPI amount sits
    // one level deeper than the percentage, so it is tested on its own.
    if (TNo devol = No(ANode, "impostoDevol")) {
        item.pDevol = Valor(devol, "pDevol");
        if (TNo ipi = No(devol, "IPI"))
            item.vIPIDevol = Valor(ipi, "vIPIDevol");
    }
    LerObsItem(item, No(ANode, "obsItem"));
    item.vItem = Valor(ANode, "vItem");
    Ler_DFeReferenciado(No(ANode, "DFeReferenciado"), item.DFeReferenciado);
}

void TNFeXmlReader::LerObsItem(TDetCollectionItem& item, TNo ANode)
{
    if (!ANode)
        return;
    // One reading serves both groups, since both targets are TobsItem. Without the xCampo
    // attribute the field name keeps its value, while xTexto is still assigned.
    const auto ler = [this](TNo no, TobsItem& obs) {
        if (!no)
            return;
        // The field name is taken as written.
        if (const TKvXmlAttribute* campo = no->Attributes().Items(QStringLiteral("xCampo")))
            obs.xCampo = campo->Content();
        obs.xTexto = Texto(no, "xTexto");
    };
    ler(No(ANode, "obsCont"), item.obsCont);
    ler(No(ANode, "obsFisco"), item.obsFisco);
}

void TNFeXmlReader::LerProd(TDetCollectionItem& item, TNo ANode)
{
    if (!ANode)
        return;
    TProd& p = item.Prod;
    // Takes the success flag of the converters. The value they return is stored whatever the flag
    // says.
    bool ok = false;
    p.cProd = Texto(ANode, "cProd");
    p.cEAN = Texto(ANode, "cEAN");
    p.cBarra = Texto(ANode, "cBarra");
    p.xProd = Texto(ANode, "xProd");
    p.NCM = Texto(ANode, "NCM");
    p.CEST = Texto(ANode, "CEST");
    // A 3.10 document skips this block, so these fields stay as the new item has them. Each gCred
    // element appends a row of its own.
    if (Versao(4.00)) {
        p.indEscala = CodigoParaIndEscala(ok, Texto(ANode, "indEscala"));
        p.CNPJFab = Texto(ANode, "CNPJFab");
        p.cBenef = Texto(ANode, "cBenef");
        for (TNo cred : Nos(ANode, "gCred")) {
            TCredPresumidoCollectionItem& c = p.CredPresumido.New();
            c.cCredPresumido = Texto(cred, "cCredPresumido");
            c.pCredPresumido = Decimal(cred, "pCredPresumido");
            c.vCredPresumido = Decimal(cred, "vCredPresumido");
        }
    }
    p.tpCredPresIBSZFM = CodigoParaTpCredPresIBSZFM(Texto(ANode, "tpCredPresIBSZFM"));
    p.EXTIPI = Texto(ANode, "EXTIPI");
    p.CFOP = Texto(ANode, "CFOP");
    p.uCom = Texto(ANode, "uCom");
    p.qCom = Valor(ANode, "qCom");
    p.vUnCom = Decimal(ANode, "vUnCom");
    p.vProd = Valor(ANode, "vProd");
    p.cEANTrib = Texto(ANode, "cEANTrib");
    p.cBarraTrib = Texto(ANode, "cBarraTrib");
    p.uTrib = Texto(ANode, "uTrib");
    p.qTrib = Valor(ANode, "qTrib");
    p.vUnTrib = Decimal(ANode, "vUnTrib");
    p.vFrete = Valor(ANode, "vFrete");
    p.vSeg = Valor(ANode, "vSeg");
    p.vDesc = Valor(ANode, "vDesc");
    p.vOutro = Valor(ANode, "vOutro");
    p.IndTot = CodigoParaIndicadorTotal(ok, Texto(ANode, "indTot"));
    p.xPed = Texto(ANode, "xPed");
    p.nItemPed = Texto(ANode, "nItemPed");
    p.nRECOPI = Texto(ANode, "nRECOPI");
    p.nFCI = Texto(ANode, "nFCI");
    p.indBemMovelUsado = CodigoParaIndicadorEx(Texto(ANode, "indBemMovelUsado"));
    // NVE is a repeated element that carries its text directly, so the content of the node itself
    // is read instead of a child found by tag.
    for (TNo nve : Nos(ANode, "NVE"))
        p.NVE.New().NVE = ObterConteudo(nve, TKvTipoCampo::tcStr).toString();
    for (TNo di : Nos(ANode, "DI"))
        LerDI(p, di);
    for (TNo ex : Nos(ANode, "detExport"))
        LerDetExport(p, ex);
    for (TNo r : Nos(ANode, "rastro"))
        LerRastro(p, r);
    // A product has one vehicle group, filled in place, whereas rastro, med and arma append a row
    // for each element.
    LerVeicProd(p, No(ANode, "veicProd"));
    for (TNo m : Nos(ANode, "med"))
        LerMed(p, m);
    for (TNo a : Nos(ANode, "arma"))
        LerArma(p, a);
    LerComb(p, No(ANode, "comb"));
}

void TNFeXmlReader::LerDI(TProd& prod, TNo ANode)
{
    TDICollectionItem& di = prod.DI.New();
    campos::Ler(campos::DI(), di, Leitura(ANode));
    // Set after the table, so this result is the one that stays if both write the field.
    di.CNPJ = ObterCNPJCPF(ANode);
    // Starting from an empty list leaves exactly one row for each adi element of this DI.
    di.adi.Clear();
    for (TNo a : Nos(ANode, "adi"))
        campos::Ler(campos::adi(), di.adi.New(), Leitura(a));
}

void TNFeXmlReader::LerDetExport(TProd& prod, TNo ANode)
{
    TdetExportCollectionItem& ex = prod.detExport.New();
    campos::Ler(campos::detExport(), ex, Leitura(ANode));
    // The nested element has no struct of its own: its table writes to the same row as detExport,
    // and the row keeps its values when exportInd is missing.
    if (TNo ind = No(ANode, "exportInd"))
        campos::Ler(campos::exportInd(), ex, Leitura(ind));
}

void TNFeXmlReader::LerRastro(TProd& prod, TNo ANode)
{
    campos::Ler(campos::rastro(), prod.rastro.New(), Leitura(ANode));
}

void TNFeXmlReader::LerVeicProd(TProd& prod, TNo ANode)
{
    if (ANode)
        campos::Ler(campos::veicProd(), prod.veicProd, Leitura(ANode));
}

void TNFeXmlReader::LerMed(TProd& prod, TNo ANode)
{
    campos::Ler(campos::med(), prod.med.New(), Leitura(ANode));
}

void TNFeXmlReader::LerArma(TProd& prod, TNo ANode)
{
    campos::Ler(campos::arma(), prod.arma.New(), Leitura(ANode));
}

void TNFeXmlReader::LerComb(TProd& prod, TNo ANode)
{
    if (!ANode)
        return;
    TComb& c = prod.comb;
    campos::Ler(campos::comb(), c, Leitura(ANode));
    // The lower-case element of old documents carries the state of consumption.
    c.ICMSCons.UFcons = Texto(ANode, "UFcons");
    // Reads a nested group that may be absent; without the element, g stays as it was. Being
    // generic, it pairs each table with its own target type.
    const auto grupo = [this, ANode](const char* nome, const auto& tabela, auto& g) {
        if (TNo no = No(ANode, nome))
            campos::Ler(tabela, g, Leitura(no));
    };
    grupo("CIDE", campos::CIDE(), c.CIDE);
    grupo("encerrante", campos::encerrante(), c.encerrante);
    // This group repeats and needs a new row each time, so it cannot go through grupo, which fills
    // one fixed target.
    for (TNo o : Nos(ANode, "origComb"))
        campos::Ler(campos::origComb(), c.origComb.New(), Leitura(o));
    grupo("ICMSComb", campos::ICMSComb(), c.ICMS);
    grupo("ICMSInter", campos::ICMSInter(), c.ICMSInter);
    // Writes to the struct that already received UFcons above. It runs later, so a field set by
    // both ends with the value of the group.
    grupo("ICMSCons", campos::ICMSCons(), c.ICMSCons);
}

void TNFeXmlReader::LerImposto(TDetCollectionItem& item, TNo ANode)
{
    if (!ANode)
        return;
    TImposto& imp = item.Imposto;
    imp.vTotTrib = Valor(ANode, "vTotTrib");
    if (TNo icms = No(ANode, "ICMS")) {
        // Every inner group is read with the same rows; a later one overwrites an earlier one.
        for (const char* variante : campos::GruposICMS())
            LerGrupoICMS(imp, No(icms, variante));
        // The shared and the retained-substitution groups carry plain CSTs.
        TCSTIcms& cst = imp.ICMS.CST;
        // Must follow the loop, because it rewrites the CST that the groups left. CST 10 inside
        // ICMSPart becomes cstPart10 and CST 41 inside ICMSST becomes cstRep41; a CST not tested
        // here stays plain. ICMSST is looked at only when ICMSPart is absent.
        if (No(icms, "ICMSPart")) {
            if (cst == TCSTIcms::cst10)
                cst = TCSTIcms::cstPart10;
            else if (cst == TCSTIcms::cst90)
                cst = TCSTIcms::cstPart90;
        } else if (No(icms, "ICMSST")) {
            if (cst == TCSTIcms::cst41)
                cst = TCSTIcms::cstRep41;
            else if (cst == TCSTIcms::cst60)
                cst = TCSTIcms::cstRep60;
        }
    }
    // Does not test the node, so each caller does so first.
    const auto ler = [this](TNo g, const auto& tabela, auto& grupo) { campos::Ler(tabela, grupo, Leitura(g)); };
    if (TNo uf = No(ANode, "ICMSUFDest"))
        ler(uf, campos::ICMSUFDest(), imp.ICMSUFDest);
    LerIPI(imp, No(ANode, "IPI"));
    if (TNo ii = No(ANode, "II"))
        ler(ii, campos::II(), imp.II);
    // The order is a contract with LerContribuicao, which matches these names by index with its
    // lists of rows. Both arrays must stay in the order rate, quantity, untaxed, other.
    static const char* const formasPIS[] = {"PISAliq", "PISQtde", "PISNT", "PISOutr"};
    static const char* const formasCOFINS[] = {"COFINSAliq", "COFINSQtde", "COFINSNT", "COFINSOutr"};
    LerContribuicao(No(ANode, "PIS"), formasPIS, campos::PIS(), imp.PIS);
    if (TNo st = No(ANode, "PISST"))
        ler(st, campos::PISST(), imp.PISST);
    LerContribuicao(No(ANode, "COFINS"), formasCOFINS, campos::COFINS(), imp.COFINS);
    if (TNo st = No(ANode, "COFINSST"))
        ler(st, campos::COFINSST(), imp.COFINSST);
    LerISSQN(imp, No(ANode, "ISSQN"));
    Ler_ISel(No(ANode, "IS"), imp.ISel);
    Ler_IBSCBS(No(ANode, "IBSCBS"), imp.IBSCBS);
}

void TNFeXmlReader::LerGrupoICMS(TImposto& imposto, TNo ANode)
{
    if (!ANode)
        return;
    TICMS& i = imposto.ICMS;
    // Kept because the table may overwrite it. If pRedAdRem is still zero after the read, the old
    // reason is put back and the one in the XML has no effect.
    const TmotRedAdRem motivo = i.motRedAdRem;
    campos::Ler(campos::ICMS(), i, Leitura(ANode));
    // The reason of a reduction means nothing without one.
    if (i.pRedAdRem == Currency())
        i.motRedAdRem = motivo;
}

void TNFeXmlReader::LerIPI(TImposto& imposto, TNo ANode)
{
    if (!ANode)
        return;
    TIPI& ipi = imposto.IPI;
    // The fallback CST set after this table depends on tpNF, so the ide group has to be read
    // before the items.
    campos::Ler(campos::IPI(), ipi, Leitura(ANode));
    // A group without a CST of its own is untaxed: 53 for an inbound document, 03 outbound.
    ipi.CST = FNFe->Ide.tpNF == TTipoNFe::tnEntrada ? TCstIpi::ipi53 : TCstIpi::ipi03;
    // IPITrib and IPINT come after the fallback so that their CST replaces it. An outbound note
    // with CST 52 in IPINT ends with the code for 52; one whose IPI holds neither child keeps
    // ipi03.
    if (TNo trib = No(ANode, "IPITrib"))
        campos::Ler(campos::IPITrib(), ipi, Leitura(trib));
    // The untaxed form needs only the CST, so a single row is borrowed from the IPITrib table.
    if (TNo nt = No(ANode, "IPINT"))
        campos::LerLinha(campos::Campo(campos::IPITrib(), "CST"), ipi, Leitura(nt));
}

template <class Tabela, class T>
void TNFeXmlReader::LerContribuicao(TNo ANode, const char* const (&formas)[4], const Tabela& tabela, T& grupo)
{
    if (!ANode)
        return;
    using namespace campos;
    // The rows of the rate, quantity, untaxed and other forms after the CST; a later form
    // overwrites what an earlier one set.
    static constexpr TLinhaContribuicao aliquota[] = {lcBC, lcTaxa, lcValor};
    static constexpr TLinhaContribuicao quantidade[] = {lcQBCProd, lcAliqProd, lcValor};
    static constexpr TLinhaContribuicao outras[] = {lcBC, lcTaxa, lcQBCProd, lcAliqProd, lcValor};
    // Entry f belongs to formas[f]. The empty third entry means that the untaxed form reads
    // nothing beyond its CST.
    const std::span<const TLinhaContribuicao> linhas[] = {aliquota, quantidade, {}, outras};
    for (std::size_t f = 0; f < 4; ++f) {
        TNo no = No(ANode, formas[f]);
        if (!no)
            continue;
        const auto leitura = Leitura(no);
        // Row 0 of the table is the CST, and a TLinhaContribuicao value l stands for row 1 + l.
        // The PIS and COFINS tables must therefore keep the order of that enum, or values land in
        // the wrong fields.
        LerLinha(tabela[0], grupo, leitura);
        for (const TLinhaContribuicao l : linhas[f])
            LerLinha(tabela[1 + l], grupo, leitura);
    }
}

void TNFeXmlReader::LerISSQN(TImposto& imposto, TNo ANode)
{
    if (!ANode)
        return;
    // The incentive indicator, which has no empty code, came with 3.10: the groups of older
    // layouts, written without it, keep the model's value.
    const campos::TCampo<TISSQN>& incentivo = campos::Campo(campos::ISSQN(), "indIncentivo");
    const auto leitura = Leitura(ANode);
    // The rows are compared by address, not by name. This works as long as campos::ISSQN() returns
    // the same table at each call and Campo returns a reference into it. Only the incentive row is
    // tied to its version; the others are read for every layout.
    for (const campos::TCampo<TISSQN>& c : campos::ISSQN())
        if (&c != &incentivo || Versao(incentivo.desde))
            campos::LerLinha(c, imposto.ISSQN, leitura);
}

} // namespace kalvo::nfe
