#pragma once

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"

#include <QString>

// Small fiscal rules shared by the item builder, the NF-e form and the product validator:
// code normalisation, the code lists, the single-phase fuel table, tax substitution, relief,
// the IBS/CBS year rules and the item base. No database, no state.
namespace kalvo {

// Code normalisation.
QString DigitosFinais(const QString& codigo, int n); // dots out, trimmed, the last n
QString CSTDoisDigitos(const QString& codigo);
QString PrimeiroDigitoCFOP(const QString& cfop);     // empty below three characters
// Point or comma as the decimal separator, no grouping, whatever the machine locale; an
// unreadable text raises.
double TextoParaFloatPonto(const QString& texto);
bool CSTICMSValido(const QString& codigo);
bool CSOSNValido(const QString& codigo);
bool CSTPisCofinsSemTributacao(const QString& codigo);
TCSTIcms CSTIcmsDoTexto(const QString& cst, bool estendido);
TCSOSNIcms CSOSNDoTexto(const QString& csosn); // unknown: 102
TOrigemMercadoria OrigemDoCodigo(int n);       // 1..8, else national
bool OrigemImportada(int n);
// Operations that are not sales: their NF-e items carry no approximate tax total.
bool CFOPSemTotalTributos(const QString& cfop);
QString TextoNumeroSerie(const QString& numeroSerie, const QString& texto);

// Single-phase fuel.
struct TCombustivelMonofasico {
    int ANP = 0;
    bool PBio = false;
    bool OrigComb = false;
    QString UTrib;
};
bool BuscarCombustivelMonofasico(int anp, TCombustivelMonofasico& linha);
QString UnidadeTributavelANP(int anp);
bool CombustivelExigeOrigComb(int anp);
double QtdBaseMonofasica(double fator, double qtd); // 4 decimals, ties to even
double AliquotaAdRem(int anp, double adRem);        // GLP without a rate: 1.2571
Currency ValorICMSMonofasico(double adRem, double qtd);
bool CSTMonofasicoVedadoNFCe(const QString& cst);
bool CClassTribDeCombustivel(const QString& cClassTrib);

// Tax substitution.
bool CSTComST(const QString& cst, const QString& csosn, bool incluir90);
bool CSTSTRetido(const QString& cst, const QString& csosn);
bool CSTEnvolveST(const QString& cst, const QString& csosn, bool incluir90);
bool CSTComICMSProprio(const QString& cst);
int ModalidadeBCSTValida(int m);
Currency BaseCalculoST(int modalidade, double qtd, Currency pauta, double redBCST, double mva,
                       Currency valor);
Currency ValorICMSST(Currency vICMS, double aliqST, Currency baseST);
Currency ValorPorPercentual(double perc, Currency base);

// Relief.
int CodigoMotivoDesoneracao(int indice); // motDesICMS code of the list index, 0 outside it
bool DesoneracaoPermitidaCST(const QString& cst, int codigo);
bool DesoneracaoPermitida(int crt, const QString& cst, int codigo);
Currency ValorICMSDesonerado(const QString& cst, bool deduzido, double reducao, double aliq,
                             Currency valor);

// IBS/CBS year rules.
bool AnoTesteReforma(int ano, double& valor);
struct TFormaMono {
    bool IBSAdValorem = false;
    bool CBSAdValorem = false;
};
TFormaMono FormaMonoReformaNoAno(int ano);
struct TAliquotasMono {
    double UF = 0, Mun = 0, CBS = 0;
};
TAliquotasMono AliquotasMonoIBSNoAno(int ano);
bool GrupoMonoReformaNoAno(int ano);
// Which IBS part a government buyer zeroes that year.
struct TRegraCompraGov {
    bool ZeraIBSMun = false;
    bool ZeraIBSUF = false;
};
TRegraCompraGov RegraCompraGovNoAno(int ano, TtpEnteGov tipoEnte);
double AliquotaEfetivaCompraGov(double redutor, double reducao, double aliq);
double ValorPorAliquota(double aliq, double base); // 2 decimals, ties to even

// Item values.
struct TParcelasBaseIBSCBS {
    Currency vProd, vFrete, vSeg, vOutro, vII, vIS, vDesc, vPIS, vCOFINS, vICMS, vICMSUFDest, vFCP,
        vFCPUFDest, vICMSMono, vISSQN;
};
Currency BaseIBSCBS(const TParcelasBaseIBSCBS& p);

} // namespace kalvo
