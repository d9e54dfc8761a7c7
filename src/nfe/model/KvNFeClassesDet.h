#pragma once

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeClassesImposto.h"
#include "nfe/model/KvNFeColecao.h"
#include "nfe/model/KvNFeTipos.h"

#include <QDate>
#include <QString>

// NF-e model: items and product groups. Money and quantities are Currency (four decimals);
// the two unit prices are doubles, which keep ten decimals.
namespace kalvo::nfe {

// Observation of the taxpayer or for the tax authority.
struct TobsItem : TGrupo<TobsItem> {
    QString xCampo;
    QString xTexto;
};

// Nomenclature of customs values.
struct TNVECollectionItem : TGrupo<TNVECollectionItem> {
    QString NVE;
};
using TNVECollection = TColecao<TNVECollectionItem>;

struct TAdiCollectionItem : TGrupo<TAdiCollectionItem> {
    int nAdicao = 0;
    int nSeqAdi = 0;
    QString cFabricante;
    Currency vDescDI;
    QString nDraw; // drawback act
};
using TAdiCollection = TColecao<TAdiCollectionItem>;

// Import declaration.
struct TDICollectionItem : TGrupo<TDICollectionItem> {
    QString nDi;
    QDate dDi;
    QString xLocDesemb; // place of clearance
    QString UFDesemb;
    QDate dDesemb;
    TTipoViaTransp tpViaTransp = TTipoViaTransp::tvMaritima;
    Currency vAFRMM; // merchant-navy fee
    TTipoIntermedio tpIntermedio = TTipoIntermedio::tiContaPropria;
    QString CNPJ; // acquirer or orderer
    QString UFTerceiro;
    QString cExportador;
    TAdiCollection adi;
};
using TDICollection = TColecao<TDICollectionItem>;

struct TdetExportCollectionItem : TGrupo<TdetExportCollectionItem> {
    QString nDraw;
    QString nRE;  // export registry
    QString chNFe; // key of the export NF-e
    Currency qExport;
};
using TdetExportCollection = TColecao<TdetExportCollectionItem>;

// Batch traceability.
struct TRastroCollectionItem : TGrupo<TRastroCollectionItem> {
    QString nLote;
    Currency qLote;
    QDate dFab; // manufacture
    QDate dVal; // expiry
    QString cAgreg;
};
using TRastroCollection = TColecao<TRastroCollectionItem>;

struct TMedCollectionItem : TGrupo<TMedCollectionItem> {
    QString cProdANVISA;
    QString xMotivoIsencao;
    QString nLote;
    Currency qLote;
    QDate dFab;
    QDate dVal;
    Currency vPMC; // maximum consumer price
};
using TMedCollection = TColecao<TMedCollectionItem>;

struct TArmaCollectionItem : TGrupo<TArmaCollectionItem> {
    TTipoArma tpArma = TTipoArma::taUsoPermitido;
    QString nSerie;
    QString nCano;
    QString descr;
};
using TArmaCollection = TColecao<TArmaCollectionItem>;

// State presumed credit.
struct TCredPresumidoCollectionItem : TGrupo<TCredPresumidoCollectionItem> {
    QString cCredPresumido;
    double pCredPresumido = 0;
    double vCredPresumido = 0;
};
using TCredPresumidoCollection = TColecao<TCredPresumidoCollectionItem>;

// New vehicle.
struct TveicProd : TGrupo<TveicProd> {
    TTipoOperacao tpOP = TTipoOperacao::toVendaConcessionaria;
    QString chassi, cCor, xCor, pot, Cilin, pesoL, pesoB, nSerie;
    QString tpComb; // fuel code
    QString nMotor, CMT, dist;
    int anoMod = 0;
    int anoFab = 0;
    QString tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    QString VIN;
    TCondicaoVeiculo condVeic = TCondicaoVeiculo::cvAcabado;
    QString cMod, cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // The printed description of tpComb; an unknown code gives tpComb itself.
    QString CombDescricao() const;
};

struct TCIDE : TGrupo<TCIDE> {
    Currency qBCProd, vAliqProd, vCIDE;
};

struct TICMSComb : TGrupo<TICMSComb> {
    Currency vBCICMS, vICMS, vBCICMSST, vICMSST;
};

struct TICMSInter : TGrupo<TICMSInter> {
    Currency vBCICMSSTDest, vICMSSTDest;
};

struct TICMSCons : TGrupo<TICMSCons> {
    Currency vBCICMSSTCons, vICMSSTCons;
    QString UFcons;
};

// Pump counter.
struct Tencerrante : TGrupo<Tencerrante> {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni, vEncFin;
};

struct TorigCombCollectionItem : TGrupo<TorigCombCollectionItem> {
    TindImport indImport = TindImport::iiNacional;
    int cUFOrig = 0;
    Currency pOrig;
};
using TorigCombCollection = TColecao<TorigCombCollectionItem>;

// Fuel.
struct TComb : TGrupo<TComb> {
    int cProdANP = 0;
    Currency pMixGN;
    QString descANP;
    Currency pGLP, pGNn, pGNi, vPart;
    QString CODIF;
    Currency qTemp; // billed at ambient temperature
    QString UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
};

struct TProd : TGrupo<TProd> {
    QString cProd;
    int nItem = 0; // 1 for the first item
    QString cEAN;  // or "SEM GTIN"
    QString cBarra;
    QString xProd;
    QString NCM;
    TNVECollection NVE;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    Currency qCom;
    double vUnCom = 0;
    Currency vProd;
    QString cEANTrib;
    QString cBarraTrib;
    QString uTrib;
    Currency qTrib;
    double vUnTrib = 0;
    Currency vFrete, vSeg, vDesc, vOutro;
    TIndicadorTotal IndTot = TIndicadorTotal::itSomaTotalNFe;
    TDICollection DI;
    QString xPed;
    QString nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TMedCollection med;
    TArmaCollection arma;
    TComb comb;
    QString nRECOPI;
    QString nFCI;
    QString CEST;
    TIndEscala indEscala = TIndEscala::ieNenhum;
    QString CNPJFab;
    QString cBenef;
    TCredPresumidoCollection CredPresumido;
    TIndicadorEx indBemMovelUsado = TIndicadorEx::tieNenhum;
    TTpCredPresIBSZFM tpCredPresIBSZFM = TTpCredPresIBSZFM::tcpNenhum;
};

// One item of the document. Its copy leaves the IBS/CBS group of its taxes as it is.
struct TDetCollectionItem : TGrupo<TDetCollectionItem> {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;    // percentage of the goods returned
    Currency vIPIDevol; // IPI of the returned goods
    QString infAdProd;
    TobsItem obsCont;
    TobsItem obsFisco;
    Currency vItem;
    TDFeReferenciado DFeReferenciado;
};
using TDetCollection = TColecao<TDetCollectionItem>;

} // namespace kalvo::nfe
