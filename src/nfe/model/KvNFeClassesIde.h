#pragma once

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"
#include "nfe/model/KvDFeRTCClasses.h"
#include "nfe/model/KvNFeColecao.h"
#include "nfe/model/KvNFeTipos.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// NF-e model: identity, identification and parties.
namespace kalvo::nfe {

struct TinfNFe : TGrupo<TinfNFe> {
    QString ID;        // "NFe" followed by the 44-digit access key
    double Versao = 0; // layout version (4.00)
};

// Paper note of model 1 or 1A.
struct TRefNF : TGrupo<TRefNF> {
    int cUF = 0;
    QString AAMM; // year and month of issue, four digits
    QString CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
};

// Rural producer's note.
struct TRefNFP : TGrupo<TRefNFP> {
    int cUF = 0;
    QString AAMM;
    QString CNPJCPF;
    QString IE;
    QString modelo;
    int serie = 0;
    int nNF = 0;
};

// Fiscal-printer coupon.
struct TRefECF : TGrupo<TRefECF> {
    TECFModRef modelo = TECFModRef::ECFModRefVazio;
    QString nECF; // number of the fiscal printer
    QString nCOO; // coupon counter
};

struct TNFrefCollectionItem : TGrupo<TNFrefCollectionItem> {
    QString refNFe;
    QString refNFeSig;
    QString refCTe;
    TRefNF RefNF;
    TRefECF RefECF;
    TRefNFP RefNFP;
};
using TNFrefCollection = TColecao<TNFrefCollectionItem>;

struct TIde : TGrupo<TIde> {
    int cUF = 0;
    int cNF = 0; // 0 or -1: drawn by the writer; below -1: a code that really is zero
    QString natOp;
    TIndicadorPagamento indPag = TIndicadorPagamento::ipVista;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    QDateTime dEmi;
    QDateTime dSaiEnt;
    QTime hSaiEnt; // layouts before 3.10
    TTipoNFe tpNF = TTipoNFe::tnEntrada;
    TDestinoOperacao idDest = TDestinoOperacao::doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TKvTipoImpressao tpImp = TKvTipoImpressao::tiSemGeracao;
    TKvTipoEmissao tpEmis = TKvTipoEmissao::teNormal;
    int cDV = 0;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taProducao;
    TFinalidadeNFe finNFe = TFinalidadeNFe::fnNormal;
    TConsumidorFinal indFinal = TConsumidorFinal::cfNao;
    TPresencaComprador indPres = TPresencaComprador::pcNao;
    TindIntermed indIntermed = TindIntermed::iiSemOperacao;
    QString cIndOp;
    TKvProcessoEmissao procEmi = TKvProcessoEmissao::peAplicativoContribuinte;
    QString verProc;
    QDateTime dhCont;
    QString xJust;
    QDate dPrevEntrega;
    int cMunFGIBS = 0;
    TtpNFDebito tpNFDebito = TtpNFDebito::tdNenhum;
    TtpNFCredito tpNFCredito = TtpNFCredito::tcNenhum;
    TgCompraGov gCompraGov;
    TgPagAntecipado gPagAntecipado;
};

// An address. The root puts the issuer and the recipient in Brazil; places keep no country
// until a caller gives one.
struct TEndereco {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF; // "EX" abroad
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
};
struct TenderEmit : TEndereco, TGrupo<TenderEmit> {};
struct TEnderDest : TEndereco, TGrupo<TEnderDest> {};

struct TEmit : TGrupo<TEmit> {
    QString CNPJCPF;
    QString xNome;
    QString xFant;
    TenderEmit EnderEmit;
    QString IE; // or "ISENTO"
    QString IEST;
    QString IM;
    QString CNAE;
    TCRT CRT = TCRT::crtRegimeNormal;
    QString ISUFEmit;
};

// Document issued by the tax office.
struct TAvulsa : TGrupo<TAvulsa> {
    QString CNPJ;
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    QDate dEmi;
    Currency vDAR;
    QString repEmi;
    QDate dPag;
};

struct TDest : TGrupo<TDest> {
    QString CNPJCPF;
    QString idEstrangeiro;
    QString xNome;
    TEnderDest EnderDest;
    TindIEDest indIEDest = TindIEDest::inContribuinte;
    QString IE;
    QString ISUF;
    QString IM;
    QString Email;
};

// Pick-up or delivery place, each with its own address.
struct TLocal : TEndereco {
    QString CNPJCPF;
    QString xNome;
    QString Email;
    QString IE;
};
struct TRetirada : TLocal, TGrupo<TRetirada> {};
struct TEntrega : TLocal, TGrupo<TEntrega> {};

// A CNPJ or CPF allowed to fetch the document from the tax authority.
struct TautXMLCollectionItem : TGrupo<TautXMLCollectionItem> {
    QString CNPJCPF;
};
using TautXMLCollection = TColecao<TautXMLCollectionItem>;

} // namespace kalvo::nfe
