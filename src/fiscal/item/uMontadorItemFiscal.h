#pragma once

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"

#include <QString>

namespace kalvo::db {
class ConjuntoDados;
class Transacao;
} // namespace kalvo::db
namespace kalvo::nfe {
struct TDetCollectionItem;
}
namespace kalvo::cfe {
struct TDetCollectionItem;
}

// One sale or invoice item, with its tax data, into one item of an NF-e or NFC-e: the item
// taxes of those documents are decided here and nowhere else. Fills the document model; never
// writes XML.
namespace kalvo {

enum class TModeloItem : std::uint8_t { miNFe55, miNFCe65, miCFe59 };

struct TItemFiscalEntrada {
    int Item = 0;
    int IdProduto = 0;
    QString Descricao;
    int FkGrade = 0;
    QString CodBarra, NCM, CEST, CFOP, Unidade;
    double Qtd = 0;
    Currency Preco, ValorItem, Desconto, Outros, Frete, Seguro;
    int FkLote = 0;
    Currency TotalItem; // base of the relieved ICMS of the NFC-e
    QString CST;        // origin digit + CST ("000"); dots allowed
    QString CSOSN;
    Currency BaseICMS;
    double AliqICMS = 0;
    Currency ValorICMS;
    Currency BaseICMSST;  // vBCSTRet for CST 60 / CSOSN 500, else vBCST
    Currency ValorICMSST; // vICMSSTRet for CST 60 / CSOSN 500, else vICMSST
    double PstRet = 0;
    Currency VIcmsSubstituto;
    bool MVAInformado = false;
    double MVA = 0, MVAVirtual = 0;
    double ReducaoBase = 0;
    double PIcmsDeferido = 0;
    int ModBCST = 4;
    double PRedBCST = 0;
    Currency VBCFCP;
    double PFCP = 0;
    Currency VFCPProprio, VBCFCPST;
    double PFCPST = 0;
    Currency VFCPST, VBCFCPSTRet;
    double PFCPSTRet = 0;
    Currency VFCPSTRet;
    Currency VBCUFDest;
    double VFCP = 0; // pFCPUFDest, a percentage
    double PIcmsUFDest = 0, PIcmsInter = 0, PIcmsInterPart = 0;
    Currency VFCPUFDest, VIcmsUFDest, VIcmsUFRemet;
    QString CST_IPI; // empty: no IPI group
    double AliqIPI = 0;
    Currency BaseIPI, ValorIPI;
    QString CST_PIS, CST_COFINS;
    Currency BasePIS;
    double AliqPIS = 0;
    Currency ValorPIS, BaseCOFINS;
    double AliqCOFINS = 0;
    Currency ValorCOFINS;
    Currency TribFed, TribImp, TribEst, TribMun;
    QString NItemPed;
    double PDevol = 0;
    Currency VIPIDevol;
    QString InfoAdicionais;
    QString NumeroSerie;
    Currency VICMSDeson;
    int MotDesOrdinal = 0;
    bool DeduzDeson = false;
};

struct TContextoEmissao {
    TModeloItem Modelo = TModeloItem::miNFe55;
    // The reads of products, batches and classes; null: the central connection's read-only
    // transaction.
    db::Transacao* Conexao = nullptr;
    int CRT = 0; // 1 Simples, 2 Simples over the sub-limit, 3 normal, 4 MEI
    bool InformarGTIN = false;
    QString UFEmitente, UFDestino, UFClienteST;
    bool DestNaoContribuinte = false;
    bool AtivarReforma = false;
    QString AliqIBSTexto, AliqCBSTexto;
    QString Finalidade; // "3": devolution
    QString XPed;
    bool InfAdProdAtivo = false;
    bool CompraGovernamental = false;
    int TipoEnteGov = 0; // ordinal of TtpEnteGov
    double RedutorGov = 0;
    int AnoEmissao = 0; // below 1: the current year
    TRegTrib RegTribSAT = TRegTrib::RTRegimeNormal;
};

struct TItemFiscalSaida {
    bool Combustivel = false;
    bool CombMono = false;
    TCSTIcms CSTComb = TCSTIcms::cstVazio;
    double QBaseMono = 0;
    double AdRemICMSRet = 0;
    QString MsgCST20;
};

// Running sums of one document; quantities and reform values are doubles as the model keeps them.
struct TTotaisFiscais {
    double QBCMono = 0;
    Currency VICMSMono;
    double QBCMonoReten = 0;
    Currency VICMSMonoReten;
    double QBCMonoRet = 0;
    Currency VICMSMonoRet;
    double QTribMono = 0;
    Currency VICMSDeson, VICMSDesonDeduzido, VTotTrib;
    double VBCIBSCBS = 0, VIBS = 0, VIBSUF = 0, VIBSMun = 0, VCBS = 0, VIBSMono = 0, VCBSMono = 0,
           VIBSMonoRet = 0, VCBSMonoRet = 0, VDifIBS = 0, VDifCBS = 0;
    Currency VIPIDevol, VFCPSTRet;
};

struct TProdutoFiscalInfo {
    bool Achou = false;
    QString CodBeneficio;
    int Origem = 0;
    int MotivoDesoneracao = 0;
    bool Combustivel = false;
    int ANP = 0;
    double PBio = 0, GLP = 0, GNN = 0, GNI = 0, PesoLiq = 0;
    QString Descricao;
    double AdRemICMSRet = 0; // a rate per unit
    QString CSTICMS;
    bool Servico = false;
    double FatorConvTributavel = 0;
    QString UnidadeTributavel;
    double PercDifMono = 0;
};

struct TReformaInfo {
    QString cClassTrib;
    TCSTIBSCBS CST = TCSTIBSCBS::cst000;
    double RedIBS = 0, RedCBS = 0;
    bool ExigeTribRegular = false;
};

void LimparItemFiscalEntrada(TItemFiscalEntrada& item);
void ZerarTotaisFiscais(TTotaisFiscais& totais);

// From the current row of an NFC-e item query (NFCE_DETALHE with the product's DESCRICAO);
// without a dataset, the data module's QRYNFCE_D.
void CarregarItemFiscalDaNFCe(TItemFiscalEntrada& item, const db::ConjuntoDados& linha);
void CarregarItemFiscalDaNFCe(TItemFiscalEntrada& item);

TProdutoFiscalInfo LerProdutoFiscalInfo(db::Transacao* conexao, int idProduto);
TReformaInfo LerReformaInfo(db::Transacao* conexao, int idProduto, bool nfce);

// The negative-value guard: returns the value, or logs and raises the NEGATIVO text.
Currency ValorNaoNegativo(const QString& campo, int idProduto, Currency valor);

// The company's typed IBS and CBS rates, read with a decimal point whatever the locale.
struct TAliquotasReforma {
    double IBS = 0.1, CBS = 0.9;
};
TAliquotasReforma AliquotasReforma(const QString& aliqIBSTexto, const QString& aliqCBSTexto);

QString GTINDoItem(TModeloItem modelo, const QString& codBarra, bool informarGTIN);

struct TValoresDoItem {
    Currency vProd;
    double vUnCom = 0;
};
// vProd is the item's value in cents; vUnCom is vProd / qtd in `casas` decimals, except that the
// price itself stands when qtd x price gives vProd within `tolerancia` (a scale label's total is
// rounded from quantity x price: the document then holds the price the receipt and the shelf
// show). Without a quantity, the price.
TValoresDoItem ValoresDoItem(int casas, Currency valorItem, Currency preco, double qtd, double tolerancia = 0);
// What the authority accepts between vProd and qCom x vUnCom of an NF-e or NFC-e item.
inline constexpr double kToleranciaValorDoItem = 0.01;

void MontarItemNFe(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item,
                   const TContextoEmissao& contexto, TItemFiscalSaida& saida, TTotaisFiscais& totais);

// One item of a CF-e: of the context only the regime (RegTribSAT) and the reads' connection;
// no totals are kept. Raises the operator's text on a bad GTIN, origin or tax code.
void MontarItemCFe(cfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& contexto);

} // namespace kalvo
