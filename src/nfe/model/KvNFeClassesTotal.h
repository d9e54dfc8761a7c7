#pragma once

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeColecao.h"
#include "nfe/model/KvNFeTipos.h"

#include <QDate>
#include <QString>

// NF-e model: the groups after the items (totals, transport, billing, payment and closing).
namespace kalvo::nfe {

// Totals.

struct TICMSTot : TGrupo<TICMSTot> {
    Currency vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST,
        vFCPST, vFCPSTRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS,
        vOutro;
    Currency vNF;      // total of the document
    Currency vTotTrib; // approximate taxes
    Currency vICMSMono, vICMSMonoReten, vICMSMonoRet, qBCMono, qBCMonoReten, qBCMonoRet;
};

struct TISSQNtot : TGrupo<TISSQNtot> {
    Currency vServ, vBC, vISS, vPIS, vCOFINS;
    QDate dCompet;
    Currency vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    TRegTribISSQN cRegTrib = TRegTribISSQN::RTISSMicroempresaMunicipal;
};

// Withheld taxes.
struct TretTrib : TGrupo<TretTrib> {
    Currency vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
};

// Its copy leaves IBSCBSTot as it is.
struct TTotal : TGrupo<TTotal> {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    TISTot ISTot;
    TNaoCopiado<TIBSCBSTot> IBSCBSTot;
    double vNFTot = 0; // including the IBS, CBS and IS charged on top
};

// Transport.

struct TTransporta : TGrupo<TTransporta> {
    QString CNPJCPF, xNome, IE, xEnder, xMun, UF;
};

// ICMS withheld on transport.
struct TretTransp : TGrupo<TretTransp> {
    Currency vServ, vBCRet, pICMSRet, vICMSRet;
    QString CFOP;
    int cMunFG = 0;
};

// Vehicle or trailer of the transport.
struct TPlaca {
    QString placa, UF, RNTC;
};
struct TveicTransp : TPlaca, TGrupo<TveicTransp> {};
struct TReboqueCollectionItem : TPlaca, TGrupo<TReboqueCollectionItem> {};
using TReboqueCollection = TColecao<TReboqueCollectionItem>;

struct TLacresCollectionItem : TGrupo<TLacresCollectionItem> {
    QString nLacre;
};
using TLacresCollection = TColecao<TLacresCollectionItem>;

struct TVolCollectionItem : TGrupo<TVolCollectionItem> {
    int qVol = 0;
    QString esp; // kind
    QString marca;
    QString nVol; // numbering
    Currency pesoL, pesoB; // kilograms
    TLacresCollection Lacres;
};
using TVolCollection = TColecao<TVolCollectionItem>;

struct TTransp : TGrupo<TTransp> {
    TModalidadeFrete modFrete = TModalidadeFrete::mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TReboqueCollection Reboque;
    QString vagao; // railway wagon
    QString balsa; // ferry
};

// Billing.

struct TFat : TGrupo<TFat> {
    QString nFat;
    Currency vOrig, vDesc, vLiq;
};

struct TDupCollectionItem : TGrupo<TDupCollectionItem> {
    QString nDup;
    QDate dVenc;
    Currency vDup;
};
using TDupCollection = TColecao<TDupCollectionItem>;

struct TCobr : TGrupo<TCobr> {
    TFat Fat;
    TDupCollection Dup;
};

// Payment.

struct TpagCollectionItem : TGrupo<TpagCollectionItem> {
    TIndicadorPagamento indPag = TIndicadorPagamento::ipNenhum;
    TTipoPagamento tPag = TTipoPagamento::fpDinheiro;
    QString xPag;
    Currency vPag;
    TtpIntegra tpIntegra = TtpIntegra::tiNaoInformado;
    QString CNPJ; // card acquirer
    TBandeiraCartao tBand = TBandeiraCartao::bcNenhum; // no brand: no code in the document
    QString cAut;
    QDate dPag;
    QString CNPJPag; // establishment where the payment was made
    QString UFPag;
    QString CNPJReceb; // beneficiary of the payment
    QString idTermPag; // payment terminal
};

// The payments, with the change given to the customer.
class TpagCollection : public TColecao<TpagCollectionItem> {
public:
    Currency vTroco;

    void Assign(const TpagCollection& origem)
    {
        vTroco = origem.vTroco;
        TColecao::Assign(origem);
    }
};

// Intermediary of the sale.
struct TinfIntermed : TGrupo<TinfIntermed> {
    QString CNPJ;
    QString idCadIntTran; // the seller's identifier in the platform
};

// Additional information.

struct TobsContCollectionItem : TGrupo<TobsContCollectionItem> {
    QString xCampo, xTexto;
};
using TobsContCollection = TColecao<TobsContCollectionItem>;

struct TobsFiscoCollectionItem : TGrupo<TobsFiscoCollectionItem> {
    QString xCampo, xTexto;
};
using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem : TGrupo<TprocRefCollectionItem> {
    QString nProc;
    TIndicadorProcesso indProc = TIndicadorProcesso::ipSEFAZ;
    TtpAto tpAto = TtpAto::taNenhum;
};
using TprocRefCollection = TColecao<TprocRefCollectionItem>;

struct TInfAdic : TGrupo<TInfAdic> {
    QString infAdFisco; // for the tax authority
    QString infCpl;     // for the consumer
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

// Export, purchase, sugar cane.

struct TExporta : TGrupo<TExporta> {
    QString UFembarq, xLocEmbarq, UFSaidaPais, xLocExporta, xLocDespacho;
};

struct TCompra : TGrupo<TCompra> {
    QString xNEmp; // commitment note
    QString xPed;  // order
    QString xCont; // contract
};

struct TForDiaCollectionItem : TGrupo<TForDiaCollectionItem> {
    int dia = 0;
    Currency qtde;
};
using TForDiaCollection = TColecao<TForDiaCollectionItem>;

struct TDeducCollectionItem : TGrupo<TDeducCollectionItem> {
    QString xDed;
    Currency vDed;
};
using TDeducCollection = TColecao<TDeducCollectionItem>;

struct Tcana : TGrupo<Tcana> {
    QString safra; // harvest
    QString ref;   // month and year of reference
    TForDiaCollection fordia;
    double qTotMes = 0, qTotAnt = 0, qTotGer = 0;
    TDeducCollection deduc;
    Currency vFor, vTotDed, vLiqFor;
};

// Closing groups.

// NFC-e QR code and key-lookup address.
struct TinfNFeSupl : TGrupo<TinfNFeSupl> {
    QString qrCode;
    QString urlChave;
};

// Technical responsible.
struct TinfRespTec : TGrupo<TinfRespTec> {
    QString CNPJ, xContato, email, fone;
    int idCSRT = 0;
    QString hashCSRT; // hash of the security code for this document
    // Set by the reader: the pair above is the document's own and is written back as it came,
    // not made again from this program's settings.
    bool CSRTDoDocumento = false;
};

struct TdefensivoCollectionItem : TGrupo<TdefensivoCollectionItem> {
    QString nReceituario, CPFRespTec;
};
using TdefensivoCollection = TColecao<TdefensivoCollectionItem>;

// Animal or plant transit guide.
struct TguiaTransito : TGrupo<TguiaTransito> {
    QString UFGuia;
    TtpGuia tpGuia = TtpGuia::tpgNenhum;
    QString serieGuia;
    QString nGuia;
};

struct Tagropecuario : TGrupo<Tagropecuario> {
    TdefensivoCollection defensivo;
    TguiaTransito guiaTransito;
};

// Signature data of the issuing application.
struct TinfPAA : TGrupo<TinfPAA> {
    QString CNPJPAA, SignatureValue, Modulus, Exponent;
};

} // namespace kalvo::nfe
