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
    bool ok = false;
    p.cProd = Texto(ANode, "cProd");
    p.cEAN = Texto(ANode, "cEAN");
    p.cBarra = Texto(ANode, "cBarra");
    p.xProd = Texto(ANode, "xProd");
    p.NCM = Texto(ANode, "NCM");
    p.CEST = Texto(ANode, "CEST");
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
    for (TNo nve : Nos(ANode, "NVE"))
        p.NVE.New().NVE = ObterConteudo(nve, TKvTipoCampo::tcStr).toString();
    for (TNo di : Nos(ANode, "DI"))
        LerDI(p, di);
    for (TNo ex : Nos(ANode, "detExport"))
        LerDetExport(p, ex);
    for (TNo r : Nos(ANode, "rastro"))
        LerRastro(p, r);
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
    bool ok = false;
    di.nDi = Texto(ANode, "nDI");
    di.dDi = Data(ANode, "dDI");
    di.xLocDesemb = Texto(ANode, "xLocDesemb");
    di.UFDesemb = Texto(ANode, "UFDesemb");
    di.dDesemb = Data(ANode, "dDesemb");
    // Both codes pass through the integer reading: an absent one converts "0".
    di.tpViaTransp = CodigoParaTipoViaTransp(ok, QString::number(Inteiro(ANode, "tpViaTransp")));
    di.vAFRMM = Valor(ANode, "vAFRMM");
    di.tpIntermedio = CodigoParaTipoIntermedio(ok, QString::number(Inteiro(ANode, "tpIntermedio")));
    di.CNPJ = ObterCNPJCPF(ANode);
    di.UFTerceiro = Texto(ANode, "UFTerceiro");
    di.cExportador = Texto(ANode, "cExportador");
    di.adi.Clear();
    for (TNo a : Nos(ANode, "adi")) {
        TAdiCollectionItem& adi = di.adi.New();
        adi.nAdicao = Inteiro(a, "nAdicao");
        adi.nSeqAdi = Inteiro(a, "nSeqAdic");
        adi.cFabricante = Texto(a, "cFabricante");
        adi.vDescDI = Valor(a, "vDescDI");
        adi.nDraw = Texto(a, "nDraw");
    }
}

void TNFeXmlReader::LerDetExport(TProd& prod, TNo ANode)
{
    TdetExportCollectionItem& ex = prod.detExport.New();
    ex.nDraw = Texto(ANode, "nDraw");
    if (TNo ind = No(ANode, "exportInd")) {
        ex.nRE = Texto(ind, "nRE");
        ex.chNFe = Texto(ind, "chNFe");
        ex.qExport = Valor(ind, "qExport");
    }
}

void TNFeXmlReader::LerRastro(TProd& prod, TNo ANode)
{
    TRastroCollectionItem& r = prod.rastro.New();
    r.nLote = Texto(ANode, "nLote");
    r.qLote = Valor(ANode, "qLote");
    r.dFab = Data(ANode, "dFab");
    r.dVal = Data(ANode, "dVal");
    r.cAgreg = Texto(ANode, "cAgreg");
}

void TNFeXmlReader::LerVeicProd(TProd& prod, TNo ANode)
{
    if (!ANode)
        return;
    TveicProd& v = prod.veicProd;
    bool ok = false;
    v.tpOP = CodigoParaTipoOperacao(ok, Texto(ANode, "tpOp"));
    v.chassi = Texto(ANode, "chassi");
    v.cCor = Texto(ANode, "cCor");
    v.xCor = Texto(ANode, "xCor");
    v.pot = Texto(ANode, "pot");
    v.Cilin = Texto(ANode, "cilin");
    v.pesoL = Texto(ANode, "pesoL");
    v.pesoB = Texto(ANode, "pesoB");
    v.nSerie = Texto(ANode, "nSerie");
    v.tpComb = Texto(ANode, "tpComb");
    v.nMotor = Texto(ANode, "nMotor");
    v.CMT = Texto(ANode, "CMT");
    v.dist = Texto(ANode, "dist");
    v.anoMod = Inteiro(ANode, "anoMod");
    v.anoFab = Inteiro(ANode, "anoFab");
    v.tpPint = Texto(ANode, "tpPint");
    v.tpVeic = Inteiro(ANode, "tpVeic");
    v.espVeic = Inteiro(ANode, "espVeic");
    v.VIN = Texto(ANode, "VIN");
    v.condVeic = CodigoParaCondicaoVeiculo(ok, Texto(ANode, "condVeic"));
    v.cMod = Texto(ANode, "cMod");
    v.cCorDENATRAN = Texto(ANode, "cCorDENATRAN");
    v.lota = Inteiro(ANode, "lota");
    v.tpRest = Inteiro(ANode, "tpRest");
}

void TNFeXmlReader::LerMed(TProd& prod, TNo ANode)
{
    TMedCollectionItem& m = prod.med.New();
    m.cProdANVISA = Texto(ANode, "cProdANVISA");
    m.xMotivoIsencao = Texto(ANode, "xMotivoIsencao");
    m.nLote = Texto(ANode, "nLote");
    m.qLote = Valor(ANode, "qLote");
    m.dFab = Data(ANode, "dFab");
    m.dVal = Data(ANode, "dVal");
    m.vPMC = Valor(ANode, "vPMC");
}

void TNFeXmlReader::LerArma(TProd& prod, TNo ANode)
{
    TArmaCollectionItem& a = prod.arma.New();
    bool ok = false;
    a.tpArma = CodigoParaTipoArma(ok, Texto(ANode, "tpArma"));
    a.nSerie = Texto(ANode, "nSerie");
    a.nCano = Texto(ANode, "nCano");
    a.descr = Texto(ANode, "descr");
}

void TNFeXmlReader::LerComb(TProd& prod, TNo ANode)
{
    if (!ANode)
        return;
    TComb& c = prod.comb;
    c.cProdANP = Inteiro(ANode, "cProdANP");
    c.pMixGN = Valor(ANode, "pMixGN");
    c.descANP = Texto(ANode, "descANP");
    c.pGLP = Valor(ANode, "pGLP");
    c.pGNn = Valor(ANode, "pGNn");
    c.pGNi = Valor(ANode, "pGNi");
    c.vPart = Valor(ANode, "vPart");
    c.CODIF = Texto(ANode, "CODIF");
    c.qTemp = Valor(ANode, "qTemp");
    c.UFcons = Texto(ANode, "UFCons");
    // The lower-case element of old documents carries the state of consumption.
    c.ICMSCons.UFcons = Texto(ANode, "UFcons");
    if (TNo cide = No(ANode, "CIDE")) {
        c.CIDE.qBCProd = Valor(cide, "qBCProd");
        c.CIDE.vAliqProd = Valor(cide, "vAliqProd");
        c.CIDE.vCIDE = Valor(cide, "vCIDE");
    }
    if (TNo enc = No(ANode, "encerrante")) {
        c.encerrante.nBico = Inteiro(enc, "nBico");
        c.encerrante.nBomba = Inteiro(enc, "nBomba");
        c.encerrante.nTanque = Inteiro(enc, "nTanque");
        c.encerrante.vEncIni = Valor(enc, "vEncIni");
        c.encerrante.vEncFin = Valor(enc, "vEncFin");
    }
    c.pBio = Valor(ANode, "pBio");
    for (TNo o : Nos(ANode, "origComb")) {
        TorigCombCollectionItem& orig = c.origComb.New();
        bool ok = false;
        orig.indImport = CodigoParaIndImport(ok, Texto(o, "indImport"));
        orig.cUFOrig = Inteiro(o, "cUFOrig");
        orig.pOrig = Valor(o, "pOrig");
    }
    if (TNo icms = No(ANode, "ICMSComb")) {
        c.ICMS.vBCICMS = Valor(icms, "vBCICMS");
        c.ICMS.vICMS = Valor(icms, "vICMS");
        c.ICMS.vBCICMSST = Valor(icms, "vBCICMSST");
        c.ICMS.vICMSST = Valor(icms, "vICMSST");
    }
    if (TNo inter = No(ANode, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Valor(inter, "vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = Valor(inter, "vICMSSTDest");
    }
    if (TNo cons = No(ANode, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Valor(cons, "vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = Valor(cons, "vICMSSTCons");
        c.ICMSCons.UFcons = Texto(cons, "UFCons");
    }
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
    const auto ler = [this](TNo g, const auto& tabela, auto& grupo) { campos::Ler(tabela, grupo, Leitura(g)); };
    if (TNo uf = No(ANode, "ICMSUFDest"))
        ler(uf, campos::ICMSUFDest(), imp.ICMSUFDest);
    LerIPI(imp, No(ANode, "IPI"));
    if (TNo ii = No(ANode, "II"))
        ler(ii, campos::II(), imp.II);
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
    campos::Ler(campos::IPI(), ipi, Leitura(ANode));
    // A group without a CST of its own is untaxed: 53 for an inbound document, 03 outbound.
    ipi.CST = FNFe->Ide.tpNF == TTipoNFe::tnEntrada ? TCstIpi::ipi53 : TCstIpi::ipi03;
    if (TNo trib = No(ANode, "IPITrib"))
        campos::Ler(campos::IPITrib(), ipi, Leitura(trib));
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
    const std::span<const TLinhaContribuicao> linhas[] = {aliquota, quantidade, {}, outras};
    for (std::size_t f = 0; f < 4; ++f) {
        TNo no = No(ANode, formas[f]);
        if (!no)
            continue;
        const auto leitura = Leitura(no);
        LerLinha(tabela[0], grupo, leitura);
        for (const TLinhaContribuicao l : linhas[f])
            LerLinha(tabela[1 + l], grupo, leitura);
    }
}

void TNFeXmlReader::LerISSQN(TImposto& imposto, TNo ANode)
{
    if (!ANode)
        return;
    campos::Ler(campos::ISSQN(), imposto.ISSQN, Leitura(ANode));
}

} // namespace kalvo::nfe
