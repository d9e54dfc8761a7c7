#pragma once

// The CF-e of one sale in memory: a tree of plain groups the payment screen fills, the SAT
// component writes as XML and loads back once authorised.

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"
#include "dfe/xml/KvXmlBase.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <deque>

namespace kalvo::cfe {

// Raises on an index outside 0 .. Count - 1, as a list does.
[[noreturn]] void ErroIndiceLista(int indice);

// A collection owning its items; references stay valid while items are appended.
template <typename T>
class TColecao {
public:
    T& New() { return itens_.emplace_back(); }
    T& Add() { return New(); }
    T& Items(int i)
    {
        Conferir(i);
        return itens_[std::size_t(i)];
    }
    const T& Items(int i) const
    {
        Conferir(i);
        return itens_[std::size_t(i)];
    }
    void SetItems(int i, const T& valor)
    {
        Conferir(i);
        itens_[std::size_t(i)] = valor;
    }
    T& operator[](int i) { return Items(i); }
    const T& operator[](int i) const { return Items(i); }
    int Count() const { return int(itens_.size()); }
    void Clear() { itens_.clear(); }

private:
    void Conferir(int i) const
    {
        if (i < 0 || i >= Count())
            ErroIndiceLista(i);
    }
    std::deque<T> itens_;
};

struct TInfCFe {
    Currency versao;         // layout of the authorised CF-e
    Currency versaoDadosEnt; // layout of the sale data
    int versaoSB = 0;
    QString ID; // the access key's 44 digits once read
};

class Tide {
public:
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString CNPJ; // the software house
    QString signAC;
    QString assinaturaQRCODE;
    int numeroCaixa = 0;

    // Two views of one emission instant: writing the day keeps the time and the reverse.
    QDate dEmi() const { return dhEmi_.date(); }
    QTime hEmi() const { return dhEmi_.isValid() ? dhEmi_.time() : horaSemDia_; }
    void SetdEmi(const QDate& dia);
    void SetdEmi(const QDateTime& valor) { SetdEmi(valor.date()); }
    void SethEmi(const QTime& hora);
    void SethEmi(const QDateTime& valor) { SethEmi(valor.time()); }
    QDateTime dhEmi() const { return dhEmi_; }
    void LimparEmissao()
    {
        dhEmi_ = {};
        horaSemDia_ = {};
    }

private:
    QDateTime dhEmi_;
    QTime horaSemDia_; // a time written before any day
};

struct TenderEmit {
    QString xLgr, nro, xCpl, xBairro, xMun;
    int CEP = 0;
};

struct TEmit {
    QString CNPJ, xNome, xFant;
    TenderEmit EnderEmit;
    QString IE, IM;
    TRegTrib cRegTrib = TRegTrib::RTSimplesNacional;
    TRegTribISSQN cRegTribISSQN = TRegTribISSQN::RTISSNenhum;
    TindRatISSQN indRatISSQN = TindRatISSQN::irSim;
};

struct TDest {
    QString CNPJCPF; // digits of the consumer's CNPJ or CPF
    QString xNome;
};

struct TEntrega {
    QString xLgr, nro, xCpl, xBairro, xMun, UF;
    bool Vazia() const;
};

struct TobsFiscoDetCollectionItem {
    QString xCampoDet, xTextoDet;
};
using TobsFiscoDetCollection = TColecao<TobsFiscoDetCollectionItem>;

struct TProd {
    QString cProd, cEAN, xProd, NCM, CEST, CFOP, uCom;
    bool EhCombustivel = false;
    double qCom = 0;
    double vUnCom = 0;
    Currency vProd;
    TindRegra indRegra = TindRegra::irArredondamento;
    Currency vDesc, vOutro, vItem, vRatDesc, vRatAcr;
    TobsFiscoDetCollection obsFiscoDet;
    int cANP = 0;
};

struct TICMS {
    TOrigemMercadoria orig = TOrigemMercadoria::oeNacional;
    TCSTIcms CST = TCSTIcms::cst00;
    TCSOSNIcms CSOSN = TCSOSNIcms::csosnVazio;
    Currency pICMS, vICMS;
};

struct TPIS {
    TCSTPis CST = TCSTPis::pis01;
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

struct TPISST {
    Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
};

struct TCOFINS {
    TCSTCofins CST = TCSTCofins::cof01;
    Currency vBC, pCOFINS, vCOFINS, vAliqProd, qBCProd;
};

struct TCOFINSST {
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
};

struct TISSQN {
    Currency vDeducISSQN, vBC, vAliq, vISSQN;
    int cMunFG = 0;
    QString cListServ, cServTribMun;
    int cNatOp = 0; // above 0: a service item
    TindIncentivo indIncFisc = TindIncentivo::iiNao;
};

struct TImposto {
    Currency vItem12741;
    TICMS ICMS;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
};

struct TDetCollectionItem {
    int nItem = 0;
    TProd Prod;
    TImposto Imposto;
    QString infAdProd;
};
using TDetCollection = TColecao<TDetCollectionItem>;

struct TICMSTot {
    Currency vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;
};

struct TISSQNtot {
    Currency vBC, vISS, vPIS, vCOFINS, vPISST, vCOFINSST;
};

struct TDescAcrEntr {
    Currency vDescSubtot, vAcresSubtot;
};

struct TTotal {
    TICMSTot ICMSTot;
    Currency vCFe;
    TISSQNtot ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    Currency vCFeLei12741;
};

struct TMPCollectionItem {
    TCodigoMP cMP = TCodigoMP::mpDinheiro;
    Currency vMP;
    int cAdmC = 0;
    QString cAut;
};

class TMPCollection : public TColecao<TMPCollectionItem> {
public:
    Currency vTroco;
    void Clear()
    {
        TColecao::Clear();
        vTroco = {};
    }
};

struct TobsFiscoCollectionItem {
    QString xCampo, xTexto;
};
using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

struct TInfAdic {
    QString infCpl;
    TobsFiscoCollection obsFisco; // layouts up to 0.07
};

class TCFe {
public:
    TCFe();

    QString NomeArquivo;
    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TEntrega Entrega;
    TDetCollection Det;
    TTotal Total;
    TMPCollection Pagto;
    TInfAdic InfAdic;
    TobsFiscoCollection obsFisco; // the document's, layout 0.08 on
    TSignature signature;

    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    bool AjustarTagNro = true;

    void Clear();
    void ClearSessao();

    // The full form (false) or the sale data the SAT receives (true), as UTF-8 with its
    // declaration; kept as XMLOriginal.
    QByteArray GerarXML(bool ApenasTagsAplicacao = false);
    // XMLOriginal, or the full form generated when there is none.
    QByteArray AsXMLString();
    void SetAsXMLString(const QByteArray& valor) { SetXMLString(valor); }
    // Reads the text into the document; XMLOriginal then holds it as given.
    void SetXMLString(const QByteArray& AValue);
    const QByteArray& XMLOriginal() const { return xmlOriginal_; }

    bool SaveToFile(const QString& AFileName);
    bool LoadFromFile(const QString& AFileName);
    // An INI file or INI text read into the document without clearing it (items and payments
    // are appended). A missing file or an argument that is neither raises; a failure while the
    // sections are read is logged, clears the document and answers false.
    bool LoadFromIni(const QString& IniArquivoOuString);

private:
    QByteArray xmlOriginal_;
};

using TLoteCFeCollection = TColecao<TCFe>;

// The text declares UTF-8 within its first 50 characters.
bool DeclaraUtf8(const QByteArray& texto);
// The text without its XML declaration.
QString SemDeclaracaoXml(const QString& texto);
// The text of a CF-e as its bytes say: a byte-order mark, else the encoding its declaration
// names (windows-1252 and ISO-8859-1 too), else UTF-8, which XML without a declaration is and
// the SAT writes. Bytes that cannot be UTF-8 and declare nothing are read as Windows-1252.
// Without its declaration.
QString DecodificarXmlCFe(const QByteArray& bytes);
// Raises "O CF-e está incompleto: o texto acaba antes de </raiz>." when the text opens the
// document's root but never closes it: a coupon cut on the way is not read as a whole one.
void ConferirFimDoCFe(const QString& texto, const QString& raiz);

} // namespace kalvo::cfe
