#pragma once

#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvNFeColecao.h"

#include <QDate>
#include <QString>

// Groups of the consumption-tax reform (IBS, CBS and IS), shared by the fiscal document models.
// Every amount, rate and quantity here is a double; competence months are the first day of
// the month. Groups without `Assign` are those that no copy of their owner touches.
namespace kalvo::nfe {

// Values of the ordinary taxation of an item.

struct TgDif {
    double pDif = 0, vDif = 0;
};

struct TgDevTrib {
    double pDevTrib = 0, vDevTrib = 0;
};

struct TgRed {
    double pRedAliq = 0, pAliqEfet = 0;
};

// Zero CBS rate in the free-trade areas.
struct TgALCZFMCBS {
    TtpALCZFMCBS tpALCZFMCBS = TtpALCZFMCBS::tpALCZFMCBSnOpInd;
    QString nProcSuframa;
    double pAliqEfetRegCBS = 0, vTribRegCBS = 0;
};

struct TgIBSUFValores {
    double pIBSUF = 0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSUF = 0;
};

struct TgIBSMunValores {
    double pIBSMun = 0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vIBSMun = 0;
};

struct TgCBSValores {
    double pCBS = 0;
    TgDif gDif;
    TgDevTrib gDevTrib;
    TgRed gRed;
    double vCBS = 0;
    TgALCZFMCBS gALCZFMCBS;
};

// What the operation would pay without its special treatment.
struct TgTribRegular {
    TCSTIBSCBS CSTReg = TCSTIBSCBS::cstNenhum;
    QString cClassTribReg;
    double pAliqEfetRegIBSUF = 0, vTribRegIBSUF = 0;
    double pAliqEfetRegIBSMun = 0, vTribRegIBSMun = 0;
    double pAliqEfetRegCBS = 0, vTribRegCBS = 0;
};

// What would apply outside a government purchase.
struct TgTribCompraGov {
    double pAliqIBSUF = 0, vTribIBSUF = 0;
    double pAliqIBSMun = 0, vTribIBSMun = 0;
    double pAliqCBS = 0, vTribCBS = 0;
};

struct TgIBSCBS {
    double vBC = 0;
    double vIBS = 0; // state plus municipal
    TgIBSUFValores gIBSUF;
    TgIBSMunValores gIBSMun;
    TgCBSValores gCBS;
    TgTribRegular gTribRegular;
    TgTribCompraGov gTribCompraGov;
    // Written only by the real-estate document variant.
    double vOperacIndiv = 0, vTornaIndiv = 0, vRedAjusteIndiv = 0, vRedSocialIndiv = 0;
};

// Single-phase taxation of fuels.

struct TgMonoPadraoIBSQtde : TGrupo<TgMonoPadraoIBSQtde> {
    double qBCMono = 0, adRemIBS = 0, vIBSMono = 0;
};
struct TgMonoRetenIBSQtde : TGrupo<TgMonoRetenIBSQtde> {
    double qBCMonoReten = 0, adRemIBSReten = 0, vIBSMonoReten = 0;
};
struct TgMonoRetIBS : TGrupo<TgMonoRetIBS> {
    double vIBSMonoRet = 0;
};
struct TgpBioDiferencaIBS : TGrupo<TgpBioDiferencaIBS> {
    double qBCBioComb = 0, vIBSDiferenca = 0;
};
struct TgMonoPadraoIBSAliq : TGrupo<TgMonoPadraoIBSAliq> {
    double vBCMono = 0, pAliqMonoUF = 0, vIBSMonoUF = 0, pAliqMonoMun = 0, vIBSMonoMun = 0,
           vIBSMono = 0;
};
struct TgMonoRetenIBSAliq : TGrupo<TgMonoRetenIBSAliq> {
    double vBCMonoReten = 0, pAliqMonoReten = 0, vIBSMonoReten = 0;
};
struct TgMonoPadraoCBSQtde : TGrupo<TgMonoPadraoCBSQtde> {
    double qBCMono = 0, adRemCBS = 0, vCBSMono = 0;
};
struct TgMonoRetenCBSQtde : TGrupo<TgMonoRetenCBSQtde> {
    double qBCMonoReten = 0, adRemCBSReten = 0, vCBSMonoReten = 0;
};
struct TgMonoRetCBS : TGrupo<TgMonoRetCBS> {
    double vCBSMonoRet = 0;
};
struct TgpBioDiferencaCBS : TGrupo<TgpBioDiferencaCBS> {
    double qBCBioComb = 0, vCBSDiferenca = 0;
};
struct TgMonoPadraoCBSAliq : TGrupo<TgMonoPadraoCBSAliq> {
    double vBCMono = 0, pAliqMonoCBS = 0, vCBSMono = 0;
};
struct TgMonoRetenCBSAliq : TGrupo<TgMonoRetenCBSAliq> {
    double vBCMonoReten = 0, pAliqMonoReten = 0, vCBSMonoReten = 0;
};

// One of the four single-phase groups: standard, subject to withholding, withheld before and
// biofuel blend difference, each of its own class.
template <class Padrao, class Reten, class Ret, class BioDiferenca>
struct TgMonoSubgrupos {
    Padrao gMonoPadrao;
    Reten gMonoReten;
    Ret gMonoRet;
    BioDiferenca gpBioDiferenca;
    void Assign(const TgMonoSubgrupos& origem) { *this = origem; }
};

// IBS charged per quantity and on value; CBS the same.
struct TgIBSMonoAdRem : TgMonoSubgrupos<TgMonoPadraoIBSQtde, TgMonoRetenIBSQtde, TgMonoRetIBS,
                                        TgpBioDiferencaIBS> {};
struct TgIBSMonoAdValorem : TgMonoSubgrupos<TgMonoPadraoIBSAliq, TgMonoRetenIBSAliq,
                                            TgMonoRetIBS, TgpBioDiferencaIBS> {};
struct TgCBSMonoAdRem : TgMonoSubgrupos<TgMonoPadraoCBSQtde, TgMonoRetenCBSQtde, TgMonoRetCBS,
                                        TgpBioDiferencaCBS> {};
struct TgCBSMonoAdValorem : TgMonoSubgrupos<TgMonoPadraoCBSAliq, TgMonoRetenCBSAliq,
                                            TgMonoRetCBS, TgpBioDiferencaCBS> {};

struct TgIBSCBSMono : TGrupo<TgIBSCBSMono> {
    TgIBSMonoAdRem gIBSMonoAdRem;
    TgIBSMonoAdValorem gIBSMonoAdValorem;
    TgCBSMonoAdRem gCBSMonoAdRem;
    TgCBSMonoAdValorem gCBSMonoAdValorem;
    double vTotIBSMonoItem = 0, vTotCBSMonoItem = 0;
};

// Credits, transfers and adjustments of an item.

struct TgTransfCred : TGrupo<TgTransfCred> {
    double vIBS = 0, vCBS = 0;
};

struct TgAjusteCompet : TGrupo<TgAjusteCompet> {
    QDate competApur; // month: the first day of it
    double vIBS = 0, vCBS = 0;
};

struct TgEstornoCred {
    double vIBSEstCred = 0, vCBSEstCred = 0;
};

struct TgIBSCBSCredPres : TGrupo<TgIBSCBSCredPres> {
    double pCredPres = 0, vCredPres = 0, vCredPresCondSus = 0;
};

struct TgCredPresOper : TGrupo<TgCredPresOper> {
    double vBCCredPres = 0;
    TcCredPres cCredPres = TcCredPres::cpNenhum;
    TgIBSCBSCredPres gIBSCredPres;
    TgIBSCBSCredPres gCBSCredPres;
};

// Presumed IBS credit of the Manaus free-trade zone.
struct TCredPresIBSZFM : TGrupo<TCredPresIBSZFM> {
    QDate competApur; // month: the first day of it
    TTpCredPresIBSZFM tpCredPresIBSZFM = TTpCredPresIBSZFM::tcpNenhum;
    double vCredPresIBSZFM = 0;
};

// The IBS/CBS group of an item. The item builder fills only the groups its rule needs; the
// writer leaves out every group left at zero.
struct TIBSCBS {
    TCSTIBSCBS CST = TCSTIBSCBS::cstNenhum;
    QString cClassTrib;
    TIndicadorEx indDoacao = TIndicadorEx::tieNenhum;
    TgIBSCBS gIBSCBS;
    TgIBSCBSMono gIBSCBSMono;
    TgTransfCred gTransfCred;
    TgAjusteCompet gAjusteCompet;
    TgEstornoCred gEstornoCred;
    TgCredPresOper gCredPresOper;
    TCredPresIBSZFM gCredPresIBSZFM;
};

// Selective tax and referenced document of an item.

struct TgIS : TGrupo<TgIS> {
    QString CSTIS;        // 3 digits
    QString cClassTribIS; // 6 digits
    double vBCIS = 0;
    double pIS = 0;     // percent
    double adRemIS = 0; // amount per unit
    QString uTrib;
    double qTrib = 0;
    double vIS = 0;
};

struct TDFeReferenciado : TGrupo<TDFeReferenciado> {
    QString chaveAcesso;
    int nItem = 0;
};

// Totals.

struct TISTot : TGrupo<TISTot> {
    double vIS = 0;
};

struct TgIBSUFTot {
    double vDif = 0, vDevTrib = 0, vIBSUF = 0;
};

struct TgIBSMunTot {
    double vDif = 0, vDevTrib = 0, vIBSMun = 0;
};

struct TgIBS {
    TgIBSUFTot gIBSUFTot;
    TgIBSMunTot gIBSMunTot;
    double vIBS = 0, vCredPres = 0, vCredPresCondSus = 0;
};

struct TgCBS {
    double vDif = 0, vDevTrib = 0, vCBS = 0, vCredPres = 0, vCredPresCondSus = 0;
};

struct TgMono : TGrupo<TgMono> {
    double vIBSMono = 0, vCBSMono = 0;
    double vIBSMonoReten = 0, vCBSMonoReten = 0;
    double vIBSMonoRet = 0, vCBSMonoRet = 0;
};

struct TIBSCBSTot {
    double vBCIBSCBS = 0;
    TgIBS gIBS;
    TgCBS gCBS;
    TgMono gMono;
    TgEstornoCred gEstornoCred;
};

// Identification and root.

struct TDFErefCollectionItem : TGrupo<TDFErefCollectionItem> {
    QString refDFeChave;
};
using TDFErefCollection = TColecao<TDFErefCollectionItem>;

// Purchase by a government body.
struct TgCompraGov : TGrupo<TgCompraGov> {
    TtpEnteGov tpEnteGov = TtpEnteGov::tcgNenhum;
    double pRedutor = 0; // percent
    TtpOperGov tpOperGov = TtpOperGov::togNenhum;
    TDFErefCollection refDFeAnt;
};

struct TrefDFePagAntCollectionItem : TGrupo<TrefDFePagAntCollectionItem> {
    QString refDFEChave;
};
using TrefDFePagAntCollection = TColecao<TrefDFePagAntCollectionItem>;

// Keys of the notes of an advance payment.
struct TgPagAntecipado : TGrupo<TgPagAntecipado> {
    TrefDFePagAntCollection refNFe;
};

struct TpgtoCollectionItem : TGrupo<TpgtoCollectionItem> {
    QString tpMeioPgto;  // 2 characters
    QString CNPJReceb;   // receiver of the payment
    QString CNPJBasePSP; // base CNPJ of the payment institution, 8 digits
    int nPag = 0;
    QString idTransacao;
};
using TpgtoCollection = TColecao<TpgtoCollectionItem>;

// Payments linked to the operation.
struct TpgtoVinc : TGrupo<TpgtoVinc> {
    TpgtoCollection pgto;
};

// Groups of other document models (not owned by the NF-e).

struct TrefDFeAntCollectionItem : TGrupo<TrefDFeAntCollectionItem> {
    QString refDFeAnt;
};
using TrefDFeAntCollection = TColecao<TrefDFeAntCollectionItem>;

struct TgCompraGovReduzido : TGrupo<TgCompraGovReduzido> {
    TtpEnteGov tpEnteGov = TtpEnteGov::tcgNenhum;
    double pRedutor = 0;
    TtpOperGov tpOperGov = TtpOperGov::togNenhum;
    TrefDFeAntCollection refDFe;
};

struct TgPagAntecipadoProd : TGrupo<TgPagAntecipadoProd> {
    QString chDFePagAnt;
    int nItemPagAnt = 0;
};

struct TgIBSCBSSemProcJud : TGrupo<TgIBSCBSSemProcJud> {
    double vBC = 0, vIBSUF = 0, vIBSMun = 0, vCBS = 0;
};

} // namespace kalvo::nfe
