// The item taxes of the NF-e editor, each routine under its own name, in money exact to the cent.

#include "nfe_form/uImpostosItemNFe.h"

#include "fiscal/rules/uRegrasFiscais.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kalvo {

namespace {

// Amounts can carry more than two decimals between steps. Both overloads bring them to the cent,
// and the double one converts first.
Currency Cents(Currency v) { return v.Arredondado(2); }
Currency Cents(double v) { return Currency::FromDouble(v).Arredondado(2); }

// rate x base / 100 in one exact step, to the cent
Currency Pct(double aliq, Currency base)
{
    // A rate of 18 on 250.55 gives 45.099, stored as 45.10. The rounding happens once, at the end
    // of the division.
    return Currency::Proporcao(base, Currency::FromDouble(aliq), Currency::FromInt(100), 2);
}

Currency VezesQtd(double qtd, Currency v) { return Currency::Produto(Currency::FromDouble(qtd), v, 2); }

bool Em(const QString& v, std::initializer_list<const char*> lista)
{
    for (const char* s : lista)
        if (v == QLatin1String(s))
            return true;
    return false;
}

// Only the last two digits are compared in these routines, so an origin digit in front, as in
// "060", does not change the case chosen.
QString Cst2(const TItemImpostosNFe& i) { return DigitosFinais(i.CST, 2); }
QString Csosn(const TItemImpostosNFe& i) { return DigitosFinais(i.CSOSN, 3); }

// TOTAL + SEGURO + FRETE + OUTROS - DESCONTO, and the IPI for a final consumer
Currency BaseDaOperacao(const TItemImpostosNFe& i, const TContextoImpostosNFe& c)
{
    // With total 100.00, freight 10.00, discount 5.00 and IPI 8.00 the base is 105.00, or 113.00
    // for a final consumer.
    Currency b = i.Total + i.Seguro + i.Frete + i.Outros - i.Desconto;
    if (c.ConsumidorFinal)
        b += i.ValorIpi;
    return b;
}

// A blank text counts as a rate of zero, which the callers' "> 0" tests then skip.
double Taxa(const QString& texto) { return texto.trimmed().isEmpty() ? 0 : TextoParaFloatPonto(texto); }

// Amounts compared as doubles count as equal below this difference, so binary noise is not taken
// for an edit.
constexpr double kMeioCentavo = 0.005;

} // namespace

bool CSOSNComAliquota(const QString& csosn)
{
    return Em(QString(csosn).remove(u'.').trimmed(), {"101", "201", "900"});
}

bool BaseDeveSerTotal(const TContextoImpostosNFe& c, Currency base, Currency baseAnterior, Currency total)
{
    // A new item, or one without a positive base, has no typed base to preserve.
    if (c.Inserindo || base <= Currency())
        return true;
    // The base follows only when the total moved and the base did not. If the total goes from
    // 100.00 to 120.00 and the base is still 100.00, it becomes 120.00; if the base was changed to
    // 80.00 in the same edit, it stays. With the total unchanged, a base typed earlier stays too.
    return std::abs((total - c.TotalAnterior).ToDouble()) >= kMeioCentavo
        && std::abs((base - baseAnterior).ToDouble()) < kMeioCentavo;
}

void CalculaDesoneracaoDoItem(TItemImpostosNFe& i, const TContextoImpostosNFe& c, double reducao)
{
    // The item stores a position in the motive list, not the motive's code. With none chosen, -1
    // goes to the conversion.
    const int motivo = CodigoMotivoDesoneracao(i.MotDesIcms.value_or(-1));
    if (DesoneracaoPermitida(c.CRT, Cst2(i), motivo)) {
        // Unlike the base of the own ICMS, this one leaves the IPI out even for a final consumer.
        i.BaseDesoneracao = i.Total + i.Seguro + i.Frete + i.Outros - i.Desconto;
        i.AliqDesoneracao = c.AliqInternaEmpresa;
        i.VIcmsDeson = ValorICMSDesonerado(Cst2(i), i.DeduzDeson.trimmed() == QLatin1String("S"), reducao,
                                           i.AliqDesoneracao, i.BaseDesoneracao);
    } else {
        // Clearing here removes the relief of an earlier post once the CST, the regime or the
        // motive no longer allows it.
        i.BaseDesoneracao = Currency();
        i.AliqDesoneracao = 0;
        i.VIcmsDeson = Currency();
    }
}

// Runs before the other taxes, so an amount whose rate was removed does not survive in a routine
// that skips the item. The relief is computed here as well, whatever the rates are.
void ZeraImpostos(TItemImpostosNFe& i, const TContextoImpostosNFe& c, double reducao)
{
    CalculaDesoneracaoDoItem(i, c, reducao);
    // On a return the ICMS base and value stay even with a zero rate, because they may be typed.
    // PIS, COFINS and IPI have no such exception here.
    if (i.AliqIcms == 0 && !c.Devolucao())
        i.BaseIcms = i.ValorIcms = Currency();
    if (i.AliqPis == 0)
        i.BasePis = i.ValorPis = Currency();
    if (i.AliqCofins == 0)
        i.BaseCofins = i.ValorCofins = Currency();
    if (i.AliqIpi == 0)
        i.BaseIpi = i.ValorIpi = Currency();
}

void Calcula_Icms_Proprio(TItemImpostosNFe& i, const TContextoImpostosNFe& c)
{
    // CST 20 is absent because its base exists only reduced. CST 51, 70 and 90 get the full base
    // here, and the reduction routine that runs next may replace it.
    if (c.Devolucao() || !Em(Cst2(i), {"00", "10", "51", "70", "90"}))
        return;
    i.BaseIcms = BaseDaOperacao(i, c);
    i.ValorIcms = Pct(i.AliqIcms, i.BaseIcms);
}

void Calcula_ICMS_Proprio_Reducao(TItemImpostosNFe& i, const TContextoImpostosNFe& c, double reducao)
{
    const bool csosn900 = i.CSOSN.contains(QLatin1String("900"));
    if (c.Devolucao() && i.CSOSN.trimmed() == QLatin1String("900"))
        return;
    const QString cst = Cst2(i);
    // CST 51 is left out on a return, while 20, 70 and 90 are computed there too. A CSOSN
    // containing 900 qualifies whatever the CST is.
    const bool aplica = Em(cst, {"20", "70", "90"}) || (cst == QLatin1String("51") && !c.Devolucao()) || csosn900;
    if (!aplica)
        return;
    // full precision first, cents only when stored
    const double base = (1 - reducao / 100) * BaseDaOperacao(i, c).ToDouble();
    // Total 11.14 with a reduction of 10 gives a base of 10.026, stored as 10.03. At 18% the ICMS
    // is 1.80468, stored as 1.80; taken from the rounded base it would be 1.8054, or 1.81.
    i.BaseIcms = Cents(base);
    i.ValorIcms = Cents(base * i.AliqIcms / 100);
}

void CalcularIpiPisCofins(TItemImpostosNFe& i, const TContextoImpostosNFe& c, TAvisosImpostosNFe& avisos)
{
    if (c.Devolucao())
        return; // the typed values stay
    if (i.AliqIpi > 0) {
        // The IPI base is always the item total, so a typed one is replaced. The PIS and COFINS
        // bases below can keep a typed value.
        i.BaseIpi = i.Total;
        i.ValorIpi = Pct(i.AliqIpi, i.Total);
    } else {
        i.BaseIpi = i.ValorIpi = Currency();
    }
    if (i.AliqPis > 0) {
        if (BaseDeveSerTotal(c, i.BasePis, c.BasePisAnterior, i.Total))
            i.BasePis = i.Total;
        i.ValorPis = Pct(i.AliqPis, i.BasePis);
    } else {
        i.BasePis = i.ValorPis = Currency();
    }
    if (i.AliqCofins > 0) {
        if (BaseDeveSerTotal(c, i.BaseCofins, c.BaseCofinsAnterior, i.Total))
            i.BaseCofins = i.Total;
        i.ValorCofins = Pct(i.AliqCofins, i.BaseCofins);
    } else {
        i.BaseCofins = i.ValorCofins = Currency();
    }
    // Compares the final bases with those from when the edit began. A new item has nothing to
    // compare, and a return leaves the flag as the caller set it.
    avisos.BasePisCofinsMudou = !c.Inserindo
        && (std::abs((i.BasePis - c.BasePisAnterior).ToDouble()) >= kMeioCentavo
            || std::abs((i.BaseCofins - c.BaseCofinsAnterior).ToDouble()) >= kMeioCentavo);
}

// Has to run after the own ICMS is computed, since it clears that result. CSOSN 102 loses base,
// value and rate; 101 and 201 lose base and value but keep the rate.
void AplicarRegraSimples(TItemImpostosNFe& i, const TContextoImpostosNFe& c)
{
    if (!c.Simples() || c.Finalidade.trimmed() != QLatin1String("0"))
        return;
    const QString s = QString(i.CSOSN).remove(u'.').trimmed();
    if (s == QLatin1String("202") || s == QLatin1String("900"))
        return;
    i.BaseIcms = i.ValorIcms = Currency();
    if (!CSOSNComAliquota(s))
        i.AliqIcms = 0;
}

void Aplica_Diferimento_ICMS(TItemImpostosNFe& i, const TContextoImpostosNFe& c)
{
    // An item changed from CST 51 to another must not carry its old deferral along.
    if (Cst2(i) != QLatin1String("51")) {
        i.PIcmsDeferido = 0;
        i.VIcmsDeferido = Currency();
        return;
    }
    if (c.Devolucao())
        return;
    const double p = std::clamp(i.PIcmsDeferido, 0.0, 100.0);
    // The full ICMS is taken again from base and rate, not from ValorIcms, so posting twice does
    // not defer twice. Base 1000.00 at 18% gives 180.00; deferring 33.33% takes 59.99 and leaves
    // 120.01.
    const Currency v = Pct(i.AliqIcms, i.BaseIcms);
    const Currency d = Pct(p, v);
    i.PIcmsDeferido = p;
    i.VIcmsDeferido = d;
    i.ValorIcms = Cents(v - d);
}

void CalcularSTeFCP(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p,
                    TAvisosImpostosNFe& avisos)
{
    const bool retido = CSTSTRetido(Cst2(i), i.CSOSN);
    // A return that already carries retained ST values keeps them. The exit comes before any
    // clearing, so the FCP and single-phase fields stay as well.
    if (c.Devolucao() && retido && (i.BaseIcmsST > Currency() || i.ValorIcmsST > Currency()))
        return;
    // Everything is cleared before the product is looked at, so an item without one ends with
    // zeros instead of the amounts of an earlier post.
    i.BaseIcmsST = i.ValorIcmsST = i.VIcmsSubstituto = Currency();
    i.PSTRet = i.PRedBCST = i.PFCP = i.PFCPST = i.PFCPSTRet = 0;
    i.VBCFCP = i.ValorFCP = i.VBCFCPST = i.ValorFCPST = i.VBCFCPSTRet = i.ValorFCPSTRet = Currency();
    if (!p.Existe)
        return;
    // Margin and base mode come from the product only while the item has none, so a value set on
    // the item wins. The base reduction below is always the product's.
    if (!i.Mva)
        i.Mva = p.Mva;
    if (!i.ModBCST)
        i.ModBCST = p.ModBCST ? ModalidadeBCSTValida(*p.ModBCST) : 4;
    i.PRedBCST = p.RedBCST;

    const int m = ModalidadeBCSTValida(*i.ModBCST);
    const double mva = i.Mva.value_or(0);
    avisos.FCPIgnorado = !c.RecolheFCP && (p.FCP > 0 || p.FCPST > 0);

    if (CSTComST(Cst2(i), i.CSOSN, mva > 0 || p.PautaST > Currency())) {
        // The IPI enters the ST base for every client, so CalcularIpiPisCofins must have run
        // before. The own ICMS must be final too, as it goes into the ST value.
        const Currency o = i.Total + i.ValorIpi + i.Seguro + i.Frete + i.Outros - i.Desconto;
        i.BaseIcmsST = BaseCalculoST(m, i.Qtd, p.PautaST, i.PRedBCST, mva, o);
        i.ValorIcmsST = ValorICMSST(i.ValorIcms, c.AliqInternaDestino, i.BaseIcmsST);
        if (c.RecolheFCP && p.FCPST > 0) {
            i.VBCFCPST = i.BaseIcmsST;
            i.PFCPST = p.FCPST;
            i.ValorFCPST = ValorPorPercentual(p.FCPST, i.BaseIcmsST);
        }
    }
    if (retido) {
        i.PSTRet = p.PSTRet;
        // The product keeps retained amounts per unit: 12 units with a retained base of 5.50 give
        // 66.00. These assignments replace whatever the ST calculation above stored.
        i.VIcmsSubstituto = VezesQtd(i.Qtd, p.VIcmsSubstituto);
        i.BaseIcmsST = VezesQtd(i.Qtd, p.VBCSTRet);
        i.ValorIcmsST = VezesQtd(i.Qtd, p.VIcmsSTRet);
        if (p.VFCPSTRet > Currency()) {
            i.PFCPSTRet = p.PFCPSTRet;
            i.VBCFCPSTRet = VezesQtd(i.Qtd, p.VBCFCPSTRet);
            i.ValorFCPSTRet = VezesQtd(i.Qtd, p.VFCPSTRet);
        }
    }
    // When DIFAL applies, CalcularDIFAL computes the fund for the client's state, so it is not
    // charged here as well.
    if (CSTComICMSProprio(Cst2(i)) && p.FCP > 0 && c.RecolheFCP && !DIFALSeAplica(c) && i.BaseIcms > Currency()) {
        i.VBCFCP = i.BaseIcms;
        i.PFCP = p.FCP;
        i.ValorFCP = ValorPorPercentual(p.FCP, i.BaseIcms);
    }
    CalcularICMSMonofasico(i, p);
}

void CalcularICMSMonofasico(TItemImpostosNFe& i, const TProdutoImpostosNFe& p)
{
    i.ValorIcmsMonoReten = Currency();
    // The product's own CST decides here, not the item's, so changing the CST on the item does not
    // switch this tax on or off.
    if (!p.Combustivel || DigitosFinais(p.CSTIcms, 2) != QLatin1String("15"))
        return;
    const double q = QtdBaseMonofasica(p.FatorConvTributavel, i.Qtd);
    const double a = AliquotaAdRem(p.ANP.trimmed().toInt(), p.AdRemIcmsRet);
    i.ValorIcmsMonoReten = ValorICMSMonofasico(a, q);
}

bool DIFALSeAplica(const TContextoImpostosNFe& c)
{
    // Two blank states count as equal, so without them there is no DIFAL.
    return c.UFCliente.trimmed() != c.UFEmpresa.trimmed() && c.ConsumidorFinal
        && c.IsentoCliente.trimmed() == QLatin1String("2");
}

void CalcularDIFAL(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p)
{
    // Cleared first, so an item that stops qualifying keeps nothing.
    i.VBCUFDest = i.VFCPUFDest = i.VIcmsUFDest = i.VIcmsUFRemet = Currency();
    i.VFCP = i.PIcmsUFDest = i.PIcmsInter = i.PIcmsInterPart = 0;
    if (!DIFALSeAplica(c))
        return;
    i.PIcmsUFDest = c.AliqInternaDestino;
    i.PIcmsInter = c.AliqInterestadual;
    i.PIcmsInterPart = c.DifalDestino;
    const QString cst = Cst2(i), csosn = Csosn(i);
    Currency b;
    // Reads BaseIcms, so the own ICMS must be computed before. The total stands in when that base
    // is zero; a code in neither list leaves the base, and so the amounts, at zero.
    if (Em(cst, {"00", "10", "20", "70", "51", "90"}) || Em(csosn, {"201", "202", "203", "900"}))
        b = i.BaseIcms > Currency() ? i.BaseIcms : i.Total;
    else if (cst == QLatin1String("60") || csosn == QLatin1String("500"))
        b = i.Total;
    i.VBCUFDest = b;
    if (b > Currency() && i.PIcmsInter < i.PIcmsUFDest) {
        // On a base of 1000.00 with 18% inside and 12% between the states, the difference is
        // 60.00. The two shares are percentages of that amount, not of the base.
        const Currency f = Pct(i.PIcmsUFDest - i.PIcmsInter, b);
        i.VIcmsUFDest = Pct(c.DifalDestino, f);
        i.VIcmsUFRemet = Pct(c.DifalOrigem, f);
    }
    if (c.RecolheFCP) {
        i.VFCP = p.FCP;
        if (i.VFCP > 0)
            i.VFCPUFDest = Pct(i.VFCP, b);
    }
}

void CalcularTributosAproximados(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p)
{
    double imp = 0, nac = 0, est = 0, mun = 0;
    // On a return or without an NCM the rates stay zero, so the clearing below is the whole
    // result.
    if (!c.Devolucao() && p.TemNCM) {
        imp = Taxa(p.IbptImportado);
        nac = Taxa(p.IbptNacional);
        est = Taxa(p.IbptEstadual);
        mun = Taxa(p.IbptMunicipal);
    }
    i.TribImp = i.TribEst = i.TribFed = i.TribMun = Currency();
    // The origin is the first digit of a three-digit CST. A shorter CST has none, so the product's
    // is used. The origin picks the imported or the national rate, never both.
    const QString origem = PrimeiroDigitoCFOP(i.CST.trimmed().size() < 3 ? p.CSTIcms : i.CST);
    if (Em(origem, {"1", "2", "6", "7"})) {
        if (imp > 0)
            i.TribImp = Pct(imp, i.Total);
    } else if (nac > 0) {
        i.TribFed = Pct(nac, i.Total);
    }
    if (est > 0)
        i.TribEst = Pct(est, i.Total);
    if (mun > 0)
        i.TribMun = Pct(mun, i.Total);
}

void RecalcularImpostosDoItem(TItemImpostosNFe& i, const TContextoImpostosNFe& c, const TProdutoImpostosNFe& p,
                              TAvisosImpostosNFe& avisos)
{
    // The order matters: the reduction replaces the full base, the Simples rule clears what both
    // stored, the deferral needs the final base, and ST comes last because it reads IPI and ICMS.
    // DIFAL and the approximate taxes are separate calls.
    ZeraImpostos(i, c, p.ReducaoBase);
    Calcula_Icms_Proprio(i, c);
    Calcula_ICMS_Proprio_Reducao(i, c, p.ReducaoBase);
    CalcularIpiPisCofins(i, c, avisos);
    AplicarRegraSimples(i, c);
    Aplica_Diferimento_ICMS(i, c);
    CalcularSTeFCP(i, c, p, avisos);
}

} // namespace kalvo
