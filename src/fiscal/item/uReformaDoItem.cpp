// The IBS/CBS group of a fiscal item: by its class's CST, with reduction, deferral,
// single-phase fuel, government purchase and regular taxation.

#include "fiscal/item/uImpostosDoItem.h"

#include "base/Excecoes.h"
#include "fiscal/item/uLeiturasItemFiscal.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "fiscal/rules/uRegrasFiscais.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClassesDet.h"
#include "platform/db/Consulta.h"

#include <QDate>

namespace kalvo {

namespace {

using C = TCSTIBSCBS;
const QString kFiscal = QStringLiteral("Fiscal");

// Rounds to cents. Each amount and each running sum in this file passes through here, so a total
// adds up the printed amounts and gathers no binary residue.
double Par2(double v) { return RoundTo(v, -2); }

// Reads the other taxes from the item already being built, so product, ICMS, PIS, COFINS, ISSQN
// and the rest must be filled before this runs; a group filled later would be missing from the
// base.
Currency BaseIBSCBSDoItem(const nfe::TDetCollectionItem& d)
{
    const auto& p = d.Prod;
    const auto& i = d.Imposto;
    TParcelasBaseIBSCBS b;
    b.vProd = p.vProd;
    b.vFrete = p.vFrete;
    b.vSeg = p.vSeg;
    b.vOutro = p.vOutro;
    b.vII = i.II.vII;
    b.vIS = Currency::FromDouble(i.ISel.vIS);
    b.vDesc = p.vDesc;
    b.vPIS = i.PIS.vPIS;
    b.vCOFINS = i.COFINS.vCOFINS;
    b.vICMS = i.ICMS.vICMS;
    b.vICMSUFDest = i.ICMSUFDest.vICMSUFDest;
    b.vFCP = i.ICMS.vFCP;
    b.vFCPUFDest = i.ICMSUFDest.vFCPUFDest;
    b.vICMSMono = i.ICMS.vICMSMono;
    b.vISSQN = i.ISSQN.vISSQN;
    return BaseIBSCBS(b);
}

// The item's full value, to which IBS and CBS are not added. Product 100.00, discount 10.00,
// freight 5.00 and IPI 4.50 give 99.50.
Currency ValorItemDoDet(const nfe::TDetCollectionItem& d)
{
    const auto& p = d.Prod;
    const auto& i = d.Imposto;
    Currency v = p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro + i.II.vII + i.IPI.vIPI + i.ICMS.vICMSST
                 + i.ICMS.vFCPST + i.ICMS.vICMSMonoReten;
    // Relieved ICMS lowers the value only when the item itself declares the deduction.
    if (i.ICMS.indDeduzDeson == TIndicadorEx::tieSim)
        v -= i.ICMS.vICMSDeson;
    v = v.Arredondado(2);
    return v < Currency() ? Currency() : v;
}

// Rates per unit of quantity. The zeros stand when the product or the class has no row, and IndRet
// 1 marks tax already retained.
struct TMonoDoProduto {
    double QtdBC = 0, AdRemUF = 0, AdRemMun = 0, AdRemCBS = 0;
    int IndRet = 0;
};

// A failed query is not caught here: the exception goes up to MontarIBSCBS, which drops the
// single-phase group.
TMonoDoProduto LerMonoDoProduto(db::Transacao& tr, int produto, const QString& cClass)
{
    TMonoDoProduto m;
    db::Consulta q(tr, QStringLiteral("SELECT QTD_BC_MONO, AD_REM_IBS_UF, AD_REM_IBS_MUN, AD_REM_CBS FROM PRODUTO "
                                      "WHERE CODIGO = :ID"));
    q.param(QStringLiteral("ID"), produto);
    q.executar();
    if (!q.vazia()) {
        m.QtdBC = q.campo(QStringLiteral("QTD_BC_MONO")).comoReal();
        m.AdRemUF = q.campo(QStringLiteral("AD_REM_IBS_UF")).comoReal();
        m.AdRemMun = q.campo(QStringLiteral("AD_REM_IBS_MUN")).comoReal();
        m.AdRemCBS = q.campo(QStringLiteral("AD_REM_CBS")).comoReal();
    }
    db::Consulta c(tr, QStringLiteral("SELECT IND_GMONO_RET FROM CCLASSTRIB_OFICIAL WHERE CCLASSTRIB = :C"));
    c.param(QStringLiteral("C"), cClass);
    c.executar();
    if (!c.vazia())
        m.IndRet = int(c.campo(QStringLiteral("IND_GMONO_RET")).comoInteiro());
    return m;
}

// Both forms of each tax are worked out from the year's rules, then written to the branch of the
// model that matches. The totals are touched only at the end of each path, so a failed read leaves
// them as they were.
void MontarMono(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                double base, TTotaisFiscais& totais)
{
    auto& g = det.Imposto.IBSCBS;
    const TMonoDoProduto m = LerMonoDoProduto(TransacaoDasLeituras(ctx.Conexao), item.IdProduto, g.cClassTrib);
    // QTD_BC_MONO is the taxed quantity in one sold unit: 0.5 with 20 units sold gives 10. At zero
    // or below, the sold quantity is the base.
    const double qBC = m.QtdBC > 0 ? m.QtdBC * item.Qtd : item.Qtd;
    const double adRemIBS = m.AdRemUF + m.AdRemMun, adRemCBS = m.AdRemCBS;
    const int ano = ctx.AnoEmissao >= 1 ? ctx.AnoEmissao : QDate::currentDate().year();
    const TFormaMono forma = FormaMonoReformaNoAno(ano);
    const TAliquotasMono aliq = AliquotasMonoIBSNoAno(ano);
    // State and city shares are rounded before they are added, so vIBSMono equals its printed
    // parts: 0.504 and 0.504 give 0.50 + 0.50 = 1.00, not 1.01.
    const double vUF = Par2(base * aliq.UF / 100), vMun = Par2(base * aliq.Mun / 100);
    const double vIBS = forma.IBSAdValorem ? Par2(vUF + vMun) : Par2(qBC * adRemIBS);
    const double vCBS = forma.CBSAdValorem ? Par2(base * aliq.CBS / 100) : Par2(qBC * adRemCBS);
    const auto nome = [](bool adValorem) { return adValorem ? "ad valorem" : "ad rem"; };
    // One step line per item: the values, or that the year has no group.
    if (!GrupoMonoReformaNoAno(ano)) {
        // The CST and class set by the caller stay on the item; no amount is written and no total
        // moves.
        LogPasso(kFiscal, QStringLiteral("IBS/CBS monofasico do item"), QString::asprintf("ano %d: sem o grupo gIBSCBSMono", ano));
        return;
    }
    LogPasso(kFiscal, QStringLiteral("IBS/CBS monofasico do item"),
             QString::asprintf("ano %d | IBS %s %.2f | CBS %s %.2f | base %.2f", ano, nome(forma.IBSAdValorem), vIBS,
                               nome(forma.CBSAdValorem), vCBS, base));
    auto& mono = g.gIBSCBSMono;
    // Retained tax has its own totals and leaves vTotIBSMonoItem and vTotCBSMonoItem untouched, so
    // it is not counted as tax of this sale.
    if (m.IndRet == 1) {
        (forma.IBSAdValorem ? mono.gIBSMonoAdValorem.gMonoRet : mono.gIBSMonoAdRem.gMonoRet).vIBSMonoRet = vIBS;
        (forma.CBSAdValorem ? mono.gCBSMonoAdValorem.gMonoRet : mono.gCBSMonoAdRem.gMonoRet).vCBSMonoRet = vCBS;
        totais.VIBSMonoRet = Par2(totais.VIBSMonoRet + vIBS);
        totais.VCBSMonoRet = Par2(totais.VCBSMonoRet + vCBS);
        return;
    }
    // IBS and CBS choose their form separately, so in one year an item may carry one by value and
    // the other by quantity.
    if (forma.IBSAdValorem) {
        auto& p = mono.gIBSMonoAdValorem.gMonoPadrao;
        p.vBCMono = base;
        p.pAliqMonoUF = aliq.UF;
        p.vIBSMonoUF = vUF;
        p.pAliqMonoMun = aliq.Mun;
        p.vIBSMonoMun = vMun;
        p.vIBSMono = vIBS;
    } else {
        auto& p = mono.gIBSMonoAdRem.gMonoPadrao;
        p.qBCMono = qBC;
        p.adRemIBS = adRemIBS;
        p.vIBSMono = vIBS;
    }
    if (forma.CBSAdValorem) {
        auto& p = mono.gCBSMonoAdValorem.gMonoPadrao;
        p.vBCMono = base;
        p.pAliqMonoCBS = aliq.CBS;
        p.vCBSMono = vCBS;
    } else {
        auto& p = mono.gCBSMonoAdRem.gMonoPadrao;
        p.qBCMono = qBC;
        p.adRemCBS = adRemCBS;
        p.vCBSMono = vCBS;
    }
    mono.vTotIBSMonoItem = vIBS;
    mono.vTotCBSMonoItem = vCBS;
    totais.VIBSMono = Par2(totais.VIBSMono + vIBS);
    totais.VCBSMono = Par2(totais.VCBSMono + vCBS);
}

// Runs after CalcularPorCST, whose full rates it reads and whose amounts it replaces. Mind the
// argument order: the CBS reduction comes before the IBS one, and both are doubles, so a swap
// would compile.
void MontarCompraGovernamental(nfe::TgIBSCBS& g, const TContextoEmissao& ctx, bool comReducao, double redCBS,
                               double redIBS, double base)
{
    const int ano = ctx.AnoEmissao >= 1 ? ctx.AnoEmissao : QDate::currentDate().year();
    const TRegraCompraGov regra = RegraCompraGovNoAno(ano, static_cast<TtpEnteGov>(ctx.TipoEnteGov));
    // Zeroing comes before the effective rates, which are derived from these fields.
    if (regra.ZeraIBSUF)
        g.gIBSUF.pIBSUF = 0;
    if (regra.ZeraIBSMun)
        g.gIBSMun.pIBSMun = 0;
    const double eUF = AliquotaEfetivaCompraGov(ctx.RedutorGov, redIBS, g.gIBSUF.pIBSUF);
    const double eMun = AliquotaEfetivaCompraGov(ctx.RedutorGov, redIBS, g.gIBSMun.pIBSMun);
    const double eCBS = AliquotaEfetivaCompraGov(ctx.RedutorGov, redCBS, g.gCBS.pCBS);
    // Replaces what CalcularPorCST left in gRed, so the printed effective rate is the one the
    // amounts below use.
    if (comReducao) {
        g.gIBSUF.gRed = {redIBS, eUF};
        g.gIBSMun.gRed = {redIBS, eMun};
        g.gCBS.gRed = {redCBS, eCBS};
    }
    g.gIBSUF.vIBSUF = Par2(base * eUF / 100);
    g.gIBSMun.vIBSMun = Par2(base * eMun / 100);
    g.gCBS.vCBS = Par2(base * eCBS / 100);
    // Filled by position: rate then amount, for state, city and CBS.
    g.gTribCompraGov = {eUF, g.gIBSUF.vIBSUF, eMun, g.gIBSMun.vIBSMun, eCBS, g.gCBS.vCBS};
}

// A missing product or a failed query both give 0, which the caller turns into full deferral.
double PercentualDiferimento(db::Transacao& tr, int produto)
{
    try {
        db::Consulta q(tr, QStringLiteral("SELECT DIF_IBS_PERC FROM PRODUTO WHERE CODIGO = :ID"));
        q.param(QStringLiteral("ID"), produto);
        q.executar();
        return q.vazia() ? 0 : q.campo(QStringLiteral("DIF_IBS_PERC")).comoReal();
    } catch (const std::exception&) {
        return 0;
    }
}

// The group's values for its CST; whether they enter the note's totals.
bool CalcularPorCST(nfe::TgIBSCBS& g, const TReformaInfo& r, const TAliquotasReforma& a, double base, bool nfe,
                    const TItemFiscalEntrada& item, const TContextoEmissao& ctx, TTotaisFiscais& totais)
{
    // Stays false for a CST with no case below, and for the NF-e-only ones on another model; such
    // items add nothing to the totals.
    bool soma = false;
    switch (r.CST) {
    case C::cst000:
    case C::cst220:
        // The single IBS rate goes whole to the state share, and the city share is not written. At
        // 0.1 and 0.9, a base of 250.00 gives IBS 0.25 and CBS 2.25.
        g.vBC = base;
        g.gIBSUF.pIBSUF = a.IBS;
        g.gIBSUF.vIBSUF = Par2(a.IBS / 100 * base);
        g.gCBS.pCBS = a.CBS;
        g.gCBS.vCBS = Par2(a.CBS / 100 * base);
        soma = true;
        break;
    case C::cst200: {
        double eIBS = a.IBS, eCBS = a.CBS;
        if (r.RedIBS > 0) {
            // The reduced rate is rounded to four decimals before it is used, so the amount can be
            // recomputed from the printed rate: 0.9 with a reduction of 60 gives 0.36, and a base
            // of 500.00 gives 1.80.
            eIBS = RoundTo(a.IBS * (1 - r.RedIBS / 100), -4);
            g.gIBSUF.gRed = {r.RedIBS, eIBS};
            g.gIBSMun.gRed = {r.RedIBS, 0};
        }
        if (r.RedCBS > 0) {
            eCBS = RoundTo(a.CBS * (1 - r.RedCBS / 100), -4);
            g.gCBS.gRed = {r.RedCBS, eCBS};
        }
        g.vBC = base;
        // The full rate stays here and the reduced one only in gRed. MontarCompraGovernamental
        // applies the reduction itself, so a reduced rate here would be reduced twice.
        g.gIBSUF.pIBSUF = a.IBS;
        g.gCBS.pCBS = a.CBS;
        g.gIBSUF.vIBSUF = Par2(eIBS / 100 * base);
        g.gCBS.vCBS = Par2(eCBS / 100 * base);
        soma = true;
        break;
    }
    case C::cst510:
        if (nfe) {
            double pDif = PercentualDiferimento(TransacaoDasLeituras(ctx.Conexao), item.IdProduto);
            // Written as a negation so that zero, a negative and NaN all become 100.
            if (!(pDif > 0))
                pDif = 100;
            g.vBC = base;
            g.gIBSUF.pIBSUF = a.IBS;
            // The amount due is the rounded full amount less the deferred part, so the two always
            // add up. Base 1000.00 at 0.9 is 9.00; deferring 40 percent leaves 3.60 deferred and
            // 5.40 due.
            const double cheioIBS = Par2(a.IBS / 100 * base);
            g.gIBSUF.gDif = {pDif, Par2(cheioIBS * pDif / 100)};
            g.gIBSUF.vIBSUF = Par2(cheioIBS - g.gIBSUF.gDif.vDif);
            g.gIBSMun.gDif = {pDif, 0};
            g.gCBS.pCBS = a.CBS;
            const double cheioCBS = Par2(a.CBS / 100 * base);
            g.gCBS.gDif = {pDif, Par2(cheioCBS * pDif / 100)};
            g.gCBS.vCBS = Par2(cheioCBS - g.gCBS.gDif.vDif);
            // Deferred amounts are summed here, since SomarNosTotais does not handle them.
            totais.VDifIBS = Par2(totais.VDifIBS + g.gIBSUF.gDif.vDif);
            totais.VDifCBS = Par2(totais.VDifCBS + g.gCBS.gDif.vDif);
            soma = true;
        }
        break;
    case C::cst515:
    case C::cst550:
    case C::cst830:
        // Only the base is declared; the item enters the totals for its base, with no tax worked
        // out.
        if (nfe) {
            g.vBC = base;
            soma = true;
        }
        break;
    default: break;
    }
    return soma;
}

// A purchase by a government body (NF-e only).
void MontarCompraGovernamentalDoItem(nfe::TgIBSCBS& g, const TReformaInfo& r, double base,
                                     const TItemFiscalEntrada& item, const TContextoEmissao& ctx)
{
    // Only CST 200 carries reductions; the other two pass zeros and get no gRed.
    if (r.CST == C::cst000 || r.CST == C::cst200 || r.CST == C::cst220)
        MontarCompraGovernamental(g, ctx, r.CST == C::cst200, r.CST == C::cst200 ? r.RedCBS : 0,
                                  r.CST == C::cst200 ? r.RedIBS : 0, base);
    else if (r.CST == C::cst510)
        LogAviso(kFiscal, QStringLiteral("compra governamental com item em diferimento (CST 510)"),
                 QStringLiteral("produto %1: gRed/gTribCompraGov nao montados para este CST; a Sefaz pode recusar "
                                "(UB26-20)")
                     .arg(item.IdProduto));
}

// What the regular taxation would have been, for the CSTs that ask for it.
void MontarTributacaoRegular(nfe::TgIBSCBS& g, const TAliquotasReforma& a, double base)
{
    auto& t = g.gTribRegular;
    t.CSTReg = C::cst000;
    t.cClassTribReg = QStringLiteral("000001");
    // Uses the full rates, without reduction, deferral or government factor. These amounts are
    // informative and enter no total.
    t.pAliqEfetRegIBSUF = a.IBS;
    t.vTribRegIBSUF = Par2(a.IBS / 100 * base);
    t.pAliqEfetRegIBSMun = 0;
    t.vTribRegIBSMun = 0;
    t.pAliqEfetRegCBS = a.CBS;
    t.vTribRegCBS = Par2(a.CBS / 100 * base);
}

// Needs g.vIBS already set from its two shares.
void SomarNosTotais(const nfe::TgIBSCBS& g, TTotaisFiscais& totais)
{
    totais.VBCIBSCBS = Par2(totais.VBCIBSCBS + g.vBC);
    totais.VIBS = Par2(totais.VIBS + g.vIBS);
    totais.VCBS = Par2(totais.VCBS + g.gCBS.vCBS);
    totais.VIBSUF = Par2(totais.VIBSUF + g.gIBSUF.vIBSUF);
    totais.VIBSMun = Par2(totais.VIBSMun + g.gIBSMun.vIBSMun);
}

} // namespace

// Must come after the item's other taxes, because the base and vItem are computed from them. With
// the reform switched off the item is left unchanged, vItem included.
void MontarIBSCBS(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                  TTotaisFiscais& totais)
{
    if (!ctx.AtivarReforma)
        return;
    const bool nfe = ctx.Modelo == TModeloItem::miNFe55;
    const double base = BaseIBSCBSDoItem(det).ToDouble();
    const TReformaInfo r = LerReformaInfo(ctx.Conexao, item.IdProduto, !nfe);
    const TAliquotasReforma a = AliquotasReforma(ctx.AliqIBSTexto, ctx.AliqCBSTexto);
    auto& grupo = det.Imposto.IBSCBS;
    // Set before any calculation, so they remain on the item even if the single-phase step fails.
    grupo.CST = r.CST;
    grupo.cClassTrib = r.cClassTrib;
    det.vItem = ValorItemDoDet(det);
    // CST 620 fills only the single-phase group; the ordinary group and its totals are skipped.
    if (r.CST == C::cst620) {
        try {
            MontarMono(det, item, ctx, base, totais);
        } catch (const std::exception& e) {
            LogAviso(kFiscal, QStringLiteral("IBS/CBS monofasico ignorado no item"), QString::fromUtf8(e.what()));
            // Clears a half-filled group, so the item goes on without it instead of stopping the
            // document.
            grupo.gIBSCBSMono = {};
        }
        return;
    }
    auto& g = grupo.gIBSCBS;
    const bool soma = CalcularPorCST(g, r, a, base, nfe, item, ctx, totais);
    // Has to precede the vIBS sum below, since it rewrites the state and city amounts.
    if (nfe && ctx.CompraGovernamental)
        MontarCompraGovernamentalDoItem(g, r, base, item, ctx);
    if (r.ExigeTribRegular)
        MontarTributacaoRegular(g, a, base);
    g.vIBS = Par2(g.gIBSUF.vIBSUF + g.gIBSMun.vIBSMun);
    if (soma)
        SomarNosTotais(g, totais);
}

} // namespace kalvo
