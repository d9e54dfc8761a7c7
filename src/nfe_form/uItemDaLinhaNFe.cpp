/*
 * Turns the current row of an NF-e item query into the input struct of the fiscal item builder. A
 * thin reader looks up columns by name and gives null a neutral value: empty text, zero or an
 * empty amount. The mapping function builds on it column by column, and asks about null separately
 * where an absent value must not pass for zero. The query stays with the caller, who moves from
 * row to row and must select the joined product columns too.
 */
#include "nfe_form/uItemDaLinhaNFe.h"

#include "base/Currency.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "platform/db/Consulta.h"

namespace kalvo {

namespace {

QString T(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

QString TColunasNFe::tx(const char* c) const
{
    return q_.campo(T(c)).nulo() ? QString() : q_.campo(T(c)).comoTexto();
}

// Zero stands for both null and a stored 0; a caller that has to tell them apart asks nulo()
// first. The value is narrowed to int.
int TColunasNFe::nu(const char* c) const
{
    return q_.campo(T(c)).nulo() ? 0 : int(q_.campo(T(c)).comoInteiro());
}

double TColunasNFe::re(const char* c) const
{
    return q_.campo(T(c)).nulo() ? 0.0 : q_.campo(T(c)).comoReal();
}

Currency TColunasNFe::mo(const char* c) const
{
    return q_.campo(T(c)).nulo() ? Currency() : q_.campo(T(c)).comoMoeda();
}

bool TColunasNFe::nulo(const char* c) const
{
    return q_.campo(T(c)).nulo();
}

TItemFiscalEntrada ItemFiscalDaLinhaNFe(const TColunasNFe& c)
{
    TItemFiscalEntrada e;
    // Reset first: a field skipped below, such as ModBCST on a null column, keeps the value this
    // reset gives it.
    LimparItemFiscalEntrada(e);
    e.Item = c.nu("ITEM");
    e.IdProduto = c.nu("ID_PRODUTO");
    e.Descricao = c.tx("P_DESCRICAO");
    e.FkGrade = c.nu("FK_GRADE");
    e.FkLote = c.nu("FK_LOTE");
    e.CodBarra = c.tx("COD_BARRA");
    e.NCM = c.tx("NCM");
    e.CEST = c.tx("P_CEST");
    e.CFOP = c.tx("CFOP");
    e.Unidade = c.tx("UNIDADE");
    e.Qtd = c.re("QTD");
    e.Preco = c.mo("PRECO");
    e.ValorItem = c.mo("TOTAL");
    e.Desconto = c.mo("DESCONTO");
    e.Outros = c.mo("OUTROS");
    e.Frete = c.mo("FRETE");
    e.Seguro = c.mo("SEGURO");
    e.CST = c.tx("CST");
    e.CSOSN = c.tx("CSOSN");
    e.BaseICMS = c.mo("BASE_ICMS");
    e.AliqICMS = c.re("ALIQ_ICMS");
    e.ValorICMS = c.mo("VALOR_ICMS");
    e.BaseICMSST = c.mo("BASE_ICMS_ST");
    e.ValorICMSST = c.mo("VALOR_ICMS_ST");
    e.PstRet = c.re("PST_RET");
    e.VIcmsSubstituto = c.mo("VICMS_SUBSTITUTO");
    // re() returns 0.0 for null as well as for a stored zero, so this flag is what tells an item
    // without MVA from an item with MVA 0. The product's own MVA travels apart, in MVAVirtual.
    e.MVAInformado = !c.nulo("MVA");
    e.MVA = c.re("MVA");
    e.MVAVirtual = c.re("P_MVA");
    e.ReducaoBase = c.re("P_REDUCAO_BASE");
    e.PIcmsDeferido = c.re("PICMSDEFERIDO");
    if (!c.nulo("MODBCST"))
        e.ModBCST = c.nu("MODBCST");
    e.PRedBCST = c.re("P_RED_BC_ST");
    e.VBCFCP = c.mo("VBCFCP");
    e.PFCP = c.re("P_FCP");
    e.VFCPProprio = c.mo("VALOR_FCP");
    e.VBCFCPST = c.mo("VBCFCPST");
    e.PFCPST = c.re("P_FCP_ST");
    e.VFCPST = c.mo("VALOR_FCP_ST");
    e.VBCFCPSTRet = c.mo("VBCFCPSTRET");
    e.PFCPSTRet = c.re("P_FCP_ST_RET");
    e.VFCPSTRet = c.mo("VALOR_FCP_ST_RET");
    e.VBCUFDest = c.mo("VBCUFDEST");
    e.VFCP = c.re("VFCP");
    e.PIcmsUFDest = c.re("PICMSUFDEST");
    e.PIcmsInter = c.re("PICMSINTER");
    e.PIcmsInterPart = c.re("PICMSINTERPART");
    e.VFCPUFDest = c.mo("VFCPUFDEST");
    e.VIcmsUFDest = c.mo("VICMSUFDEST");
    e.VIcmsUFRemet = c.mo("VICMSUFREMET");
    e.CST_IPI = c.tx("CST_IPI");
    e.AliqIPI = c.re("ALIQ_IPI");
    e.BaseIPI = c.mo("BASE_IPI");
    e.ValorIPI = c.mo("VALOR_IPI");
    e.CST_PIS = c.tx("CST_PIS");
    e.CST_COFINS = c.tx("CST_COFINS");
    e.BasePIS = c.mo("BASE_PIS_ICMS");
    e.AliqPIS = c.re("ALIQ_PIS_ICMS");
    e.ValorPIS = c.mo("VALOR_PIS_ICMS");
    e.BaseCOFINS = c.mo("BASE_COFINS_ICMS");
    e.AliqCOFINS = c.re("ALIQ_COFINS_ICMS");
    e.ValorCOFINS = c.mo("VALOR_COFINS_ICMS");
    e.TribFed = c.mo("TRIB_FED");
    e.TribImp = c.mo("TRIB_IMP");
    e.TribEst = c.mo("TRIB_EST");
    e.TribMun = c.mo("TRIB_MUN");
    e.NItemPed = c.tx("NPEDIDO");
    e.PDevol = c.re("PDEVOL");
    e.VIPIDevol = c.mo("VIPIDEVOL");
    e.InfoAdicionais = c.tx("INFO_ADICIONAIS");
    e.NumeroSerie = c.tx("NUMERO_SERIE");
    e.VICMSDeson = c.mo("VICMSDESON");
    // Null becomes -1 because 0 is itself a possible stored ordinal.
    e.MotDesOrdinal = c.nulo("MOTDESICMS") ? -1 : c.nu("MOTDESICMS");
    // Trimmed so that padding blanks do not hide the "S"; null, blank or other text gives false.
    e.DeduzDeson = c.tx("DEDUZ_DESON").trimmed() == QLatin1String("S");
    return e;
}

} // namespace kalvo
