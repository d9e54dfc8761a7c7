#pragma once

#include "base/Currency.h"

#include <QString>
#include <optional>

// The taxes of one NF-e item, computed again at every post of the item from its values, its
// CST or CSOSN, the note and the product's tax settings. No database: the editor reads what
// these need and writes the result back to the item.
namespace kalvo {

struct TItemImpostosNFe {
    int Item = 0;
    qint64 Produto = 0;
    QString CST, CSOSN;
    double Qtd = 0;
    Currency Total, Frete, Seguro, Outros, Desconto;

    Currency BaseIcms, ValorIcms;
    double AliqIcms = 0;

    std::optional<double> Mva;
    std::optional<int> ModBCST;
    double PRedBCST = 0;
    Currency BaseIcmsST, ValorIcmsST, VIcmsSubstituto;
    double PSTRet = 0;
    Currency VBCFCP, ValorFCP, VBCFCPST, ValorFCPST, VBCFCPSTRet, ValorFCPSTRet;
    double PFCP = 0, PFCPST = 0, PFCPSTRet = 0;

    Currency VBCUFDest, VFCPUFDest, VIcmsUFDest, VIcmsUFRemet;
    double VFCP = 0, PIcmsUFDest = 0, PIcmsInter = 0, PIcmsInterPart = 0;

    Currency BasePis, ValorPis, BaseCofins, ValorCofins, BaseIpi, ValorIpi;
    double AliqPis = 0, AliqCofins = 0, AliqIpi = 0;

    Currency VIcmsDeson, BaseDesoneracao;
    std::optional<int> MotDesIcms; // position in the motive list
    QString DeduzDeson;            // "S" or "N"
    double AliqDesoneracao = 0;

    double PIcmsDeferido = 0;
    Currency VIcmsDeferido, ValorIcmsMonoReten;
    Currency TribFed, TribImp, TribEst, TribMun;
};

// What the product gives the taxes (PRODUTO and its IBPT rates).
struct TProdutoImpostosNFe {
    bool Existe = true;
    double ReducaoBase = 0;
    std::optional<double> Mva;
    std::optional<int> ModBCST;
    double RedBCST = 0, FCP = 0, FCPST = 0, PSTRet = 0, PFCPSTRet = 0;
    Currency PautaST;
    // per unit
    Currency VIcmsSubstituto, VBCSTRet, VIcmsSTRet, VBCFCPSTRet, VFCPSTRet;
    bool Combustivel = false;
    QString ANP, CSTIcms;
    double AdRemIcmsRet = 0, FatorConvTributavel = 0;
    bool TemNCM = false;
    // IBPT texts: decimal point or comma, empty for none
    QString IbptNacional, IbptImportado, IbptEstadual, IbptMunicipal;
};

// The note, the company and the client as the taxes see them; rates come from TABELA_ICMS.
struct TContextoImpostosNFe {
    int CRT = 3;
    bool RecolheFCP = false;
    double DifalOrigem = 0, DifalDestino = 0;
    QString Finalidade = QStringLiteral("0");
    bool ConsumidorFinal = false;
    QString UFEmpresa, UFCliente, IsentoCliente;
    double AliqInternaEmpresa = 0; // company's state to itself
    double AliqInternaDestino = 0; // client's state to itself
    double AliqInterestadual = 0;  // company's state to the client's
    // The item when its edit began.
    bool Inserindo = true;
    Currency TotalAnterior, BasePisAnterior, BaseCofinsAnterior;

    bool Devolucao() const { return Finalidade.trimmed() == QLatin1String("3"); }
    bool Simples() const { return CRT == 1 || CRT == 4; }
};

// Lines the computation asks the editor to log (the routines stay free of the log).
struct TAvisosImpostosNFe {
    bool FCPIgnorado = false;     // the company does not collect FCP but the product has rates
    bool BasePisCofinsMudou = false;
};

// CSOSN 101, 201 and 900 keep the ICMS rate.
bool CSOSNComAliquota(const QString& csosn);
// The typed PIS/COFINS base follows the total only when it was not typed.
bool BaseDeveSerTotal(const TContextoImpostosNFe& c, Currency base, Currency baseAnterior, Currency total);

void CalculaDesoneracaoDoItem(TItemImpostosNFe& i, const TContextoImpostosNFe& c, double reducao);
void ZeraImpostos(TItemImpostosNFe& i, const TContextoImpostosNFe& c, double reducao);
void Calcula_Icms_Proprio(TItemImpostosNFe& i, const TContextoImpostosNFe& c);
void Calcula_ICMS_Proprio_Reducao(TItemImpostosNFe& i, const TContextoImpostosNFe& c, double reducao);
void CalcularIpiPisCofins(TItemImpostosNFe& i, const TContextoImpostosNFe& c, TAvisosImpostosNFe& avisos);
void AplicarRegraSimples(TItemImpostosNFe& i, const TContextoImpostosNFe& c);
void Aplica_Diferimento_ICMS(TItemImpostosNFe& i, const TContextoImpostosNFe& c);
void CalcularSTeFCP(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p,
                    TAvisosImpostosNFe& avisos);
void CalcularICMSMonofasico(TItemImpostosNFe& i, const TProdutoImpostosNFe& p);
bool DIFALSeAplica(const TContextoImpostosNFe& c);
void CalcularDIFAL(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p);
void CalcularTributosAproximados(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p);

// The whole recomputation of an item post, in its order (the stock step sits between the
// federal taxes and the Simples rule and changes no tax).
void RecalcularImpostosDoItem(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p,
                              TAvisosImpostosNFe& avisos);

} // namespace kalvo
