/*
 * Reads the groups of infNFe that follow the items, from totals and transport to billing,
 * payments, additional information and the technical contact. Each reader takes its own element
 * and does nothing when it is null, except LerCobrPag, which gets infNFe itself because the place
 * of the payments depends on the layout version. Wide groups are read through tables from campos,
 * small ones tag by tag. Lists are appended to, apart from the instalments and payments, which are
 * cleared first. The layout version must be in the model before totals and payments are read.
 */
#include "nfe/model/KvNFeXmlReader.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/xml/KvXmlDocument.h"
#include "dfe/xml/dfeLeitor.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeCamposReforma.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeConversao.h"

namespace kalvo::nfe {

void TNFeXmlReader::LerTotal(TNo ANode)
{
    if (!ANode)
        return;
    TTotal& t = FNFe->Total;
    if (TNo g = No(ANode, "ICMSTot")) {
        campos::Ler(campos::ICMSTot(), t.ICMSTot, Leitura(g));
    }
    if (TNo g = No(ANode, "ISSQNtot")) {
        // The rows that came with 3.10 are read from 3.00 on.
        const auto leitura = Leitura(g);
        // A desde of 0 marks a row that belongs to every layout. For a 2.00 document the other
        // rows are skipped and their fields keep what the model held.
        for (const campos::TCampo<TISSQNtot>& c : campos::ISSQNtot())
            if (c.desde == 0 || Versao(3.00))
                campos::LerLinha(c, t.ISSQNtot, leitura);
    }
    if (TNo g = No(ANode, "retTrib")) {
        campos::Ler(campos::retTrib(), t.retTrib, Leitura(g));
    }
    Ler_ISTot(No(ANode, "ISTot"), t.ISTot);
    Ler_IBSCBSTot(No(ANode, "IBSCBSTot"), t.IBSCBSTot);
    // These rows are direct children of the total element, so the table runs on ANode and not on a
    // subgroup.
    LerLinhas(ANode, campos::TotalRTC(), t);
}

void TNFeXmlReader::LerTransp(TNo ANode)
{
    if (!ANode)
        return;
    TTransp& t = FNFe->Transp;
    campos::Ler(campos::transp(), t, Leitura(ANode));
    if (TNo g = No(ANode, "transporta")) {
        campos::Ler(campos::transporta(), t.Transporta, Leitura(g));
        // CNPJCPF is one field for two possible elements, so it is taken from the whole node
        // instead of from one tag.
        t.Transporta.CNPJCPF = ObterCNPJCPF(g);
        // Has to follow the table, which fills xNome. Entities left in the text become plain
        // characters here.
        t.Transporta.xNome = DecodificarEntidadesXml(t.Transporta.xNome);
    }
    if (TNo g = No(ANode, "retTransp"))
        campos::Ler(campos::retTransp(), t.retTransp, Leitura(g));
    // The explicit TPlaca lets the vehicle, and below it each trailer, be filled as the same plate
    // type, though each has its own table.
    if (TNo g = No(ANode, "veicTransp"))
        campos::Ler<TPlaca>(campos::veicTransp(), t.veicTransp, Leitura(g));
    for (TNo g : Nos(ANode, "reboque"))
        campos::Ler<TPlaca>(campos::reboque(), t.Reboque.New(), Leitura(g));
    for (TNo g : Nos(ANode, "vol")) {
        TVolCollectionItem& v = t.Vol.New();
        campos::Ler(campos::vol(), v, Leitura(g));
        // Searched under this volume and not under transp, so the lacres stay with the volume they
        // belong to.
        for (TNo l : Nos(g, "lacres"))
            campos::Ler(campos::lacres(), v.Lacres.New(), Leitura(l));
    }
}

void TNFeXmlReader::LerCobrPag(TNo AInfNFe)
{
    if (TNo cobr = No(AInfNFe, "cobr")) {
        if (TNo fat = No(cobr, "fat")) {
            TFat& f = FNFe->Cobr.Fat;
            f.nFat = Texto(fat, "nFat");
            f.vOrig = Valor(fat, "vOrig");
            f.vDesc = Valor(fat, "vDesc");
            f.vLiq = Valor(fat, "vLiq");
        }
        // Happens only when cobr is present: a document with billing replaces the instalments of
        // the model, one without it leaves them alone.
        FNFe->Cobr.Dup.Clear();
        for (TNo d : Nos(cobr, "dup")) {
            TDupCollectionItem& dup = FNFe->Cobr.Dup.New();
            dup.nDup = Texto(d, "nDup");
            dup.dVenc = Data(d, "dVenc");
            dup.vDup = Valor(d, "vDup");
        }
    }

    // Layouts before 3.00 carry no payments.
    if (!Versao(3.00))
        return;
    // Comes after the version test, so a 2.00 document leaves the payments in the model untouched.
    FNFe->pag.Clear();
    std::vector<TKvXmlNode*> pagamentos;
    // From 4.00 on, a single pag holds the change and repeats detPag; in 3.x, pag itself repeats.
    // Two detPag in 4.00 and two pag in 3.10 both give two rows, and LerPagamento need not know
    // which layout it reads.
    if (Versao(4.00)) {
        if (TNo pag = No(AInfNFe, "pag")) {
            FNFe->pag.vTroco = Valor(pag, "vTroco");
            pagamentos = Nos(pag, "detPag");
        }
    } else {
        pagamentos = Nos(AInfNFe, "pag");
    }
    for (TNo p : pagamentos)
        LerPagamento(p, FNFe->pag.New());
}

// Fills the row that LerCobrPag has just appended. The node comes from a list of found elements,
// so it is not tested for null.
void TNFeXmlReader::LerPagamento(TNo ANode, TpagCollectionItem& pag)
{
    bool ok = false;
    pag.indPag = CodigoParaIndicadorPagamento(Texto(ANode, "indPag"));
    pag.tPag = CodigoParaTipoPagamento(ok, Texto(ANode, "tPag"));
    pag.xPag = Texto(ANode, "xPag");
    pag.vPag = Valor(ANode, "vPag");
    pag.dPag = Data(ANode, "dPag");
    pag.CNPJPag = Texto(ANode, "CNPJPag");
    pag.UFPag = Texto(ANode, "UFPag");
    // Without a card element these fields keep the values of the new row. The CNPJ here is the one
    // inside card, apart from CNPJPag, which belongs to the payment itself.
    if (TNo card = No(ANode, "card")) {
        pag.tpIntegra = CodigoParaTpIntegra(Texto(card, "tpIntegra"));
        pag.CNPJ = Texto(card, "CNPJ");
        pag.tBand = CodigoParaBandeiraCartao(ok, Texto(card, "tBand"));
        pag.cAut = Texto(card, "cAut");
        pag.CNPJReceb = Texto(card, "CNPJReceb");
        pag.idTermPag = Texto(card, "idTermPag");
    }
}

void TNFeXmlReader::LerInfIntermed(TNo ANode)
{
    if (!ANode)
        return;
    FNFe->infIntermed.CNPJ = Texto(ANode, "CNPJ");
    FNFe->infIntermed.idCadIntTran = Texto(ANode, "idCadIntTran");
}

void TNFeXmlReader::LerInfAdic(TNo ANode)
{
    if (!ANode)
        return;
    TInfAdic& a = FNFe->InfAdic;
    a.infAdFisco = Texto(ANode, "infAdFisco");
    a.infCpl = Texto(ANode, "infCpl");
    // An observation without xCampo keeps an empty field name.
    for (TNo o : Nos(ANode, "obsCont")) {
        // Each element appends, so reading a second document into the same model adds its
        // observations to those already there.
        TobsContCollectionItem& obs = a.obsCont.New();
        obs.xCampo = Atributo(o, "xCampo");
        obs.xTexto = Texto(o, "xTexto");
    }
    for (TNo o : Nos(ANode, "obsFisco")) {
        TobsFiscoCollectionItem& obs = a.obsFisco.New();
        obs.xCampo = Atributo(o, "xCampo");
        obs.xTexto = Texto(o, "xTexto");
    }
    for (TNo p : Nos(ANode, "procRef")) {
        bool ok = false;
        TprocRefCollectionItem& ref = a.procRef.New();
        ref.nProc = Texto(p, "nProc");
        ref.indProc = CodigoParaIndicadorProcesso(ok, Texto(p, "indProc"));
        ref.tpAto = CodigoParaTpAto(ok, Texto(p, "tpAto"));
    }
}

void TNFeXmlReader::LerExporta(TNo ANode)
{
    if (!ANode)
        return;
    TExporta& e = FNFe->exporta;
    // The element is spelled with a capital E, the field without. XML names are case-sensitive, so
    // the tag must keep its own spelling.
    e.UFembarq = Texto(ANode, "UFEmbarq");
    e.xLocEmbarq = Texto(ANode, "xLocEmbarq");
    e.UFSaidaPais = Texto(ANode, "UFSaidaPais");
    e.xLocExporta = Texto(ANode, "xLocExporta");
    e.xLocDespacho = Texto(ANode, "xLocDespacho");
}

void TNFeXmlReader::LerCompra(TNo ANode)
{
    if (!ANode)
        return;
    FNFe->compra.xNEmp = Texto(ANode, "xNEmp");
    FNFe->compra.xPed = Texto(ANode, "xPed");
    FNFe->compra.xCont = Texto(ANode, "xCont");
}

void TNFeXmlReader::LerCana(TNo ANode)
{
    if (!ANode)
        return;
    Tcana& c = FNFe->cana;
    c.safra = Texto(ANode, "safra");
    c.ref = Texto(ANode, "ref");
    c.qTotMes = Decimal(ANode, "qTotMes");
    c.qTotAnt = Decimal(ANode, "qTotAnt");
    c.qTotGer = Decimal(ANode, "qTotGer");
    c.vFor = Valor(ANode, "vFor");
    c.vTotDed = Valor(ANode, "vTotDed");
    c.vLiqFor = Valor(ANode, "vLiqFor");
    // A day that is not a whole number, a missing attribute included, stops the read.
    for (TNo d : Nos(ANode, "forDia")) {
        TForDiaCollectionItem& dia = c.fordia.New();
        // The row is appended before the day is converted. A day that fails to convert therefore
        // leaves this last row in the list, in line with the reader keeping what it read before a
        // failure.
        dia.dia = InteiroEstrito(Atributo(d, "dia"));
        dia.qtde = Valor(d, "qtde");
    }
    for (TNo d : Nos(ANode, "deduc")) {
        TDeducCollectionItem& ded = c.deduc.New();
        ded.xDed = Texto(d, "xDed");
        ded.vDed = Valor(d, "vDed");
    }
}

void TNFeXmlReader::LerInfRespTec(TNo ANode)
{
    if (!ANode)
        return;
    TinfRespTec& r = FNFe->infRespTec;
    r.CNPJ = Texto(ANode, "CNPJ");
    r.xContato = Texto(ANode, "xContato");
    r.email = Texto(ANode, "email");
    r.fone = Texto(ANode, "fone");
    r.idCSRT = Inteiro(ANode, "idCSRT");
    r.hashCSRT = Texto(ANode, "hashCSRT");
    // Records that the group came from a document. It is set whenever infRespTec is present, even
    // if its CSRT elements are empty.
    r.CSRTDoDocumento = true;
}

} // namespace kalvo::nfe
