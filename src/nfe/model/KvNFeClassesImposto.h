#pragma once

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeColecao.h"
#include "nfe/model/KvNFeTipos.h"

#include <QString>

// NF-e model: the taxes of an item. The item builder sets one of CST and CSOSN and only the
// values its rule uses; the writers choose what to write from the codes and from values above
// zero.
namespace kalvo::nfe {

// One group for every ICMS situation.
struct TICMS : TGrupo<TICMS> {
    TOrigemMercadoria orig = TOrigemMercadoria::oeNacional;
    TCSTIcms CST = TCSTIcms::cstVazio;       // normal regime
    TCSOSNIcms CSOSN = TCSOSNIcms::csosnVazio; // simplified regime
    TDeterminacaoBaseIcms modBC = TDeterminacaoBaseIcms::dbiMargemValorAgregado;
    TDeterminacaoBaseIcmsST modBCST = TDeterminacaoBaseIcmsST::dbisPrecoTabelado;
    TMotivoDesoneracaoICMS motDesICMS = TMotivoDesoneracaoICMS::mdiTaxi;
    TMotivoDesoneracaoICMS motDesICMSST = TMotivoDesoneracaoICMS::mdiTaxi;
    TmotRedAdRem motRedAdRem = TmotRedAdRem::motTranspColetivo;
    TIndicadorEx indDeduzDeson = TIndicadorEx::tieNenhum;
    QString UFST;
    QString cBenefRBC;

    // own operation
    Currency pRedBC, vBC, pICMS, vICMS;
    // substitution
    Currency pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    // own operation share and retained substitution
    Currency pBCOp, vBCSTRet, vICMSSTRet;
    // simplified-regime credit
    Currency pCredSN, vCredICMSSN;
    // substitution of the destination state
    Currency vBCSTDest, vICMSSTDest;
    // relief, deferral
    Currency vICMSDeson, vICMSOp, pDif, vICMSDif;
    // poverty fund
    Currency vBCFCP, pFCP, vFCP, vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet, vFCPSTRet;
    // consumer-end values
    Currency pST, pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet, vICMSSubstituto;
    // relief of the substitution
    Currency vICMSSTDeson;
    // deferred poverty fund
    Currency pFCPDif, vFCPDif, vFCPEfet;
    // single-phase fuel ICMS
    Currency adRemICMS, vICMSMono, qBCMono, adRemICMSReten, vICMSMonoReten, qBCMonoReten,
        pRedAdRem, vICMSMonoOp, qBCMonoDif, adRemICMSDif, vICMSMonoDif, adRemICMSRet,
        vICMSMonoRet, qBCMonoRet;
};

struct TIPI : TGrupo<TIPI> {
    QString clEnq;
    QString CNPJProd; // producer
    QString cSelo;    // control stamp
    int qSelo = 0;
    QString cEnq; // legal framework code
    TCstIpi CST = TCstIpi::ipi00;
    Currency vBC, qUnid, vUnid, pIPI, vIPI;
};

// Import tax.
struct TII : TGrupo<TII> {
    Currency vBc, vDespAdu, vII, vIOF;
};

struct TPIS : TGrupo<TPIS> {
    TCSTPis CST = TCSTPis::pis01;
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST : TGrupo<TPISST> {
    Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
    TIndSomaPISST indSomaPISST = TIndSomaPISST::ispNenhum;
};

struct TCOFINS : TGrupo<TCOFINS> {
    TCSTCofins CST = TCSTCofins::cof01;
    Currency vBC, pCOFINS, vCOFINS, vBCProd, vAliqProd, qBCProd;
};

struct TCOFINSST : TGrupo<TCOFINSST> {
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST = TIndSomaCOFINSST::iscNenhum;
};

// Service tax.
struct TISSQN : TGrupo<TISSQN> {
    Currency vBC, vAliq, vISSQN;
    int cMunFG = 0;
    QString cListServ;
    TISSQNcSitTrib cSitTrib = TISSQNcSitTrib::ISSQNcSitTribVazio;
    Currency vDeducao, vOutro, vDescIncond, vDescCond;
    TindISSRet indISSRet = TindISSRet::iirSim;
    Currency vISSRet;
    TindISS indISS = TindISS::iiExigivel;
    QString cServico;
    int cMun = 0;
    int cPais = 0;
    QString nProcesso;
    TindIncentivo indIncentivo = TindIncentivo::iiSim;
};

// ICMS due to the state of destination.
struct TICMSUFDest : TGrupo<TICMSUFDest> {
    Currency vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart,
        vFCPUFDest, vICMSUFDest, vICMSUFRemet;
};

// The taxes of an item. Its copy leaves IBSCBS as it is.
struct TImposto : TGrupo<TImposto> {
    Currency vTotTrib; // approximate total of taxes
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    TgIS ISel;
    TNaoCopiado<TIBSCBS> IBSCBS;
};

} // namespace kalvo::nfe
