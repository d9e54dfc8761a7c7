// ICMS, fuel, PIS, COFINS, IPI and the approximate taxes of a fiscal item.

#include "fiscal/item/uImpostosDoItem.h"

#include "base/Excecoes.h"
#include "data/services/uConsultasFiscais.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvDFeUtil.h"
#include "fiscal/item/uLeiturasItemFiscal.h"
#include "fiscal/item/uMontadorItemFiscal.h"
#include "fiscal/rules/uRegrasFiscais.h"
#include "nfe/model/KvNFeClassesDet.h"
#include "platform/db/Consulta.h"

namespace kalvo {

using nfe::TDeterminacaoBaseIcms;
using nfe::TDeterminacaoBaseIcmsST;
using nfe::TMotivoDesoneracaoICMS;

namespace {

// This product code gets a fixed description, and it leads to CST 61 when the product's own CST is
// not one of 02, 15 and 53.
constexpr int kGLP = 210203001;

Currency M(double v) { return Currency::FromDouble(v); }

// For ST withheld earlier in the chain (CST 60 and CSOSN 500) the item's ST base and value are the
// withheld amounts, so they go to the "Ret" fields. The totals are not touched here;
// MontarICMSNFCe adds the withheld FCP itself.
void PreencherSTRetido(nfe::TICMS& icms, const TItemFiscalEntrada& item)
{
    icms.vBCSTRet = item.BaseICMSST;
    icms.pST = M(item.PstRet);
    icms.vICMSSubstituto = item.VIcmsSubstituto;
    icms.vICMSSTRet = item.ValorICMSST;
    icms.vBCFCPSTRet = item.VBCFCPSTRet;
    icms.pFCPSTRet = M(item.PFCPSTRet);
    icms.vFCPSTRet = item.VFCPSTRet;
}

// Money with two decimals, ties to even, as the sums keep it.
Currency SomarPar(Currency a, Currency b) { return (a + b).Arredondado(2, arABNT); }
// Rounded to four decimals at each addition, so that binary noise does not build up over many
// items.
double SomarQtd(double a, double b) { return RoundTo(a + b, -4); }

} // namespace

// The table has a row for each origin and a column for each destination; taking both from the same
// state gives its internal rate. For SP that is the row with ORIGEM "SP" and the column of SP.
double AliquotaInternaICMS(const TContextoEmissao& ctx, const QString& uf)
{
    const QString coluna = ColunaIcmsDaUF(uf);
    // A state without a column gives 0 and no query is run; a missing row below also gives 0, so
    // callers cannot tell these cases from a real rate of zero.
    if (coluna.isEmpty())
        return 0;
    db::Consulta q(TransacaoDasLeituras(ctx.Conexao), QStringLiteral("select * from TABELA_ICMS where ORIGEM = :ORIGEM"));
    q.param(QStringLiteral("ORIGEM"), uf.trimmed().toUpper());
    q.executar();
    return q.vazia() ? 0 : q.campo(coluna).comoReal();
}

// Never returns. Both ICMS builders call it when the CST text converts to cstVazio, so that the
// user gets the product and the place to correct it.
void RecusarCSTInvalido(const TItemFiscalEntrada& item)
{
    throw Exception(QStringLiteral("CST do ICMS \"%1\" invalido no produto \"%2 - %3\".\r\nCorrija em Estoque > Produtos > "
                                   "aba Tributario > ICMS. O CST tem origem + tributacao (ex.: 000 = origem 0, CST 00).")
                        .arg(item.CST)
                        .arg(item.IdProduto)
                        .arg(item.Descricao));
}

// Must run after the commercial unit, quantity and price are in det.Prod, which it reads, and
// before the ICMS builders, which use CombMono and CSTComb from saida to put the fuel's CST back
// after setting their own.
void MontarCombustivel(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                       const TProdutoFiscalInfo& prod, TItemFiscalSaida& saida, TTotaisFiscais& totais)
{
    auto& p = det.Prod;
    auto& comb = p.comb;
    auto& icms = det.Imposto.ICMS;
    saida.Combustivel = true;
    comb.cProdANP = prod.ANP;
    comb.descANP = prod.ANP == kGLP ? QStringLiteral("GLP") : prod.Descricao;
    comb.UFcons = ctx.UFDestino;
    comb.pGLP = M(prod.GLP);
    comb.pGNn = M(prod.GNN);
    comb.pGNi = M(prod.GNI);
    comb.pBio = M(prod.PBio);
    comb.vPart = M(prod.PesoLiq);

    // The product's own unit comes first, then the one tied to its ANP code, and last the
    // commercial unit, so uTrib is empty only if uCom is.
    QString unidade = prod.UnidadeTributavel.trimmed();
    if (unidade.isEmpty())
        unidade = UnidadeTributavelANP(prod.ANP);
    if (unidade.isEmpty())
        unidade = p.uCom;
    p.uTrib = unidade;
    const double qCom = p.qCom.ToDouble();
    const double qTrib = QtdBaseMonofasica(prod.FatorConvTributavel, qCom);
    p.qTrib = M(qTrib);
    // Keeps the value of the item when the quantity changes unit: 10 units at 5.00 that become 20
    // taxable units cost 10 * 5.00 / 20 = 2.50 each. A taxable quantity of zero keeps the
    // commercial price and avoids the division.
    p.vUnTrib = qTrib > 0 ? RoundTo(p.vUnCom * qCom / qTrib, -4) : p.vUnCom;
    const double adRem = AliquotaAdRem(prod.ANP, prod.AdRemICMSRet);

    // The CST comes from the product's record and not from the item, unlike in the ICMS builders.
    const QString cst = CSTDoisDigitos(prod.CSTICMS);
    // Stops before any total is changed, so a refused item leaves the document's sums as they
    // were.
    if (ctx.Modelo != TModeloItem::miNFe55 && CSTMonofasicoVedadoNFCe(cst))
        throw Exception(QStringLiteral("NFC-e nao aceita o CST %1 (ICMS monofasico proprio, com retencao ou diferido) do "
                                       "produto \"%2 - %3\". A NT 2023.001 (regra N12-30) so permite o CST 61 na NFC-e: "
                                       "emita NF-e (modelo 55) ou corrija o CST em Estoque > Produtos > aba Tributario.")
                            .arg(cst)
                            .arg(item.IdProduto)
                            .arg(item.Descricao));

    // One value for the whole quantity; the branches below decide whether it counts as own,
    // withheld or partly deferred tax.
    const Currency valor = ValorICMSMonofasico(adRem, qTrib);
    Currency vMono, vRet;
    // CST 15 is CST 02 plus a withholding, so it fills the own group first and then the withheld
    // group, with the same quantity, rate and value.
    if (cst == QLatin1String("02") || cst == QLatin1String("15")) {
        saida.CSTComb = cst == QLatin1String("02") ? TCSTIcms::cst02 : TCSTIcms::cst15;
        icms.qBCMono = M(qTrib);
        icms.adRemICMS = M(adRem);
        icms.vICMSMono = vMono = valor;
        totais.QBCMono = SomarQtd(totais.QBCMono, qTrib);
        totais.VICMSMono = SomarPar(totais.VICMSMono, valor);
        if (saida.CSTComb == TCSTIcms::cst15) {
            icms.qBCMonoReten = M(qTrib);
            icms.adRemICMSReten = M(adRem);
            icms.vICMSMonoReten = valor;
            totais.QBCMonoReten = SomarQtd(totais.QBCMonoReten, qTrib);
            totais.VICMSMonoReten = SomarPar(totais.VICMSMonoReten, valor);
        }
    } else if (cst == QLatin1String("53")) {
        saida.CSTComb = TCSTIcms::cst53;
        icms.qBCMono = M(qTrib);
        icms.adRemICMS = M(adRem);
        icms.vICMSMonoOp = valor;
        icms.pDif = M(prod.PercDifMono);
        // With a value of 100.00 and 40 percent deferred, 40.00 is deferred and 60.00 is left as
        // vICMSMono. That remainder is what enters the total and the text of the item, while
        // vICMSMonoOp keeps the full 100.00.
        icms.vICMSMonoDif = M(RoundTo(valor.ToDouble() * prod.PercDifMono / 100, -2));
        icms.vICMSMono = vMono = (valor - icms.vICMSMonoDif).Arredondado(2, arABNT);
        totais.QBCMono = SomarQtd(totais.QBCMono, qTrib);
        totais.VICMSMono = SomarPar(totais.VICMSMono, vMono);
    } else if (cst == QLatin1String("61") || prod.ANP == kGLP) {
        // Tax already collected: it goes to vRet and not to vMono, which selects the wording of
        // the additional information further down.
        saida.CSTComb = TCSTIcms::cst61;
        icms.qBCMonoRet = M(qTrib);
        icms.adRemICMSRet = M(adRem);
        icms.vICMSMonoRet = vRet = valor;
        totais.QBCMonoRet = SomarQtd(totais.QBCMonoRet, qTrib);
        totais.VICMSMonoRet = SomarPar(totais.VICMSMonoRet, valor);
    }
    // A fuel whose CST matched none of the branches leaves CSTComb as it came, so the ICMS
    // builders treat it as an ordinary item.
    if (saida.CSTComb != TCSTIcms::cstVazio) {
        saida.CombMono = true;
        icms.CST = saida.CSTComb;
        // Gathers the quantity of every single-phase CST in one sum, beside the separate totals of
        // each group.
        totais.QTribMono += qTrib;
    }
    // The origin group is sent when the product has a natural gas share, or on an NF-e when its
    // ANP code asks for it.
    if (prod.GNN > 0 || prod.GNI > 0 || (ctx.Modelo == TModeloItem::miNFe55 && CombustivelExigeOrigComb(prod.ANP))) {
        auto& o = comb.origComb.New();
        // An imported gas share marks the whole entry as imported, even if the product's origin
        // code is a national one.
        o.indImport = prod.GNI > 0 || OrigemImportada(prod.Origem) ? nfe::TindImport::iiImportado
                                                                  : nfe::TindImport::iiNacional;
        o.cUFOrig = CodigoDaUF(ctx.UFEmitente);
        // A single entry is written, with the issuer's state as the origin, so it has to account
        // for the full 100 percent.
        o.pOrig = Currency::FromInt(100);
    }
    if (saida.CombMono) {
        QString t = QStringLiteral("ICMS monofasico sobre combustiveis (Convenio ICMS 199/2022). Qtd tributada (kg/L): ")
                    + M(qTrib).ToString(4) + QStringLiteral(", adRem (R$/kg): ") + M(adRem).ToString(4);
        // vRet is filled only in the CST 61 branch, so the other CSTs show vMono; for CST 53 that
        // is the amount after the deferral.
        if (!vRet.EhZero())
            t += QStringLiteral(", ICMS retido anteriormente: R$ ") + vRet.ToString(2);
        else
            t += QStringLiteral(", ICMS monofasico: R$ ") + vMono.ToString(2);
        // Replaces any additional information the item had, so text from other sources has to be
        // added after this call.
        det.infAdProd = t;
    }
    icms.orig = OrigemDoCodigo(prod.Origem);
    // Given back even when no single-phase CST matched, so CombMono, not these values, tells
    // whether the item is taxed this way.
    saida.QBaseMono = qTrib;
    saida.AdRemICMSRet = adRem;
}

// CRT 2 and 3 are described by CST, CRT 1 and 4 by CSOSN, and the origin is common to both.
// Amounts come ready from the item; only the exempted ICMS is worked out here.
void MontarICMSNFCe(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                    const TProdutoFiscalInfo& prod, TItemFiscalSaida& saida, TTotaisFiscais& totais)
{
    auto& icms = det.Imposto.ICMS;
    const QString cst = CSTDoisDigitos(item.CST);
    if (ctx.CRT == 2 || ctx.CRT == 3) {
        icms.CST = CSTIcmsDoTexto(cst, true);
        // The relief needs three things: a benefit code on the product, a reason allowed for this
        // CRT and CST, and a value above zero. If one is missing, the fields and the total stay
        // untouched.
        if (!prod.CodBeneficio.trimmed().isEmpty()) {
            const int codigo = CodigoMotivoDesoneracao(prod.MotivoDesoneracao);
            if (DesoneracaoPermitida(ctx.CRT, cst, codigo)) {
                // The issuer's state gives the rate, and the table is queried only after the
                // reason was accepted.
                const double aliq = AliquotaInternaICMS(ctx, ctx.UFEmitente);
                const Currency v = ValorICMSDesonerado(cst, false, item.ReducaoBase, aliq, item.TotalItem);
                if (v > Currency()) {
                    icms.vICMSDeson = v;
                    icms.motDesICMS = static_cast<TMotivoDesoneracaoICMS>(prod.MotivoDesoneracao);
                    // Marked as not deducted, so only VICMSDeson grows and VICMSDesonDeduzido is
                    // left alone.
                    icms.indDeduzDeson = TIndicadorEx::tieNao;
                    totais.VICMSDeson += v;
                }
            }
        }
        if (cst == QLatin1String("20"))
            saida.MsgCST20 = QStringLiteral("Credito presumido na base de calculo do icms 77,5% de acordo com a "
                                            "resolução nº004 de 17 de janeiro de 2017");
        // A fuel item also needs a CST that converts, since CSTComb takes its place only at the
        // end.
        if (icms.CST == TCSTIcms::cstVazio)
            RecusarCSTInvalido(item);
        icms.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
        icms.vBC = item.BaseICMS;
        icms.pICMS = M(item.AliqICMS);
        icms.vICMS = item.ValorICMS;
        icms.modBCST = TDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        // Cleared because this model sends neither a base reduction nor a new ST charge from here,
        // whatever the item holds.
        icms.pRedBC = icms.pMVAST = icms.pRedBCST = icms.vBCST = icms.pICMSST = icms.vICMSST = Currency();
        // A single-phase fuel is left out, as its withheld tax is already in the monophase fields
        // and would be told twice.
        if (cst == QLatin1String("60") && !saida.CombMono) {
            PreencherSTRetido(icms, item);
            totais.VFCPSTRet += item.VFCPSTRet;
        }
    }
    icms.orig = OrigemDoCodigo(prod.Origem);
    if (ctx.CRT == 1 || ctx.CRT == 4) {
        icms.CSOSN = CSOSNDoTexto(DigitosFinais(item.CSOSN, 3));
        icms.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
        // Under CSOSN the own ICMS is sent as zero even when the item has a base and a rate.
        icms.vBC = icms.pICMS = icms.vICMS = icms.pRedBC = Currency();
        icms.pMVAST = icms.pRedBCST = icms.vBCST = icms.pICMSST = icms.vICMSST = Currency();
        icms.modBCST = TDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        if (icms.CSOSN == TCSOSNIcms::csosn500 && !saida.CombMono) {
            PreencherSTRetido(icms, item);
            totais.VFCPSTRet += item.VFCPSTRet;
        }
    }
    // Last on purpose: the CST branch above has overwritten the CST that MontarCombustivel set.
    if (saida.CombMono)
        icms.CST = saida.CSTComb;
}

// Starts from a zero own ICMS and fills only the groups that the item's code allows. The ST and
// destination-state groups come after the CST and CSOSN branches because they apply to both.
void MontarICMSNFe(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                   const TProdutoFiscalInfo& prod, TItemFiscalSaida& saida, TTotaisFiscais& totais)
{
    auto& icms = det.Imposto.ICMS;
    const QString cst = CSTDoisDigitos(item.CST);
    const QString csosn = DigitosFinais(item.CSOSN, 3);
    icms.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
    icms.vBC = icms.pICMS = icms.vICMS = Currency();
    icms.orig = OrigemDoCodigo(prod.Origem);
    if (ctx.CRT == 1 || ctx.CRT == 4) {
        icms.CSOSN = CSOSNDoTexto(csosn);
        using S = TCSOSNIcms;
        // These codes pass a credit on to the buyer: a rate of 2.5 on an item of 200.00 gives
        // 5.00. The credit is taken on the item's value, not on its ICMS base.
        if (icms.CSOSN == S::csosn101 || icms.CSOSN == S::csosn201 || icms.CSOSN == S::csosn900) {
            icms.pCredSN = M(item.AliqICMS);
            icms.vCredICMSSN = M(RoundTo(item.AliqICMS / 100 * item.ValorItem.ToDouble(), -2));
        }
        // CSOSN 900 can carry own ICMS beside the credit, so the same rate is used in both groups.
        if (icms.CSOSN == S::csosn900) {
            icms.vBC = item.BaseICMS;
            icms.pICMS = M(item.AliqICMS);
            icms.vICMS = item.ValorICMS;
            if (item.ReducaoBase > 0)
                icms.pRedBC = M(item.ReducaoBase);
        }
        if (icms.CSOSN == S::csosn500)
            PreencherSTRetido(icms, item);
    } else {
        icms.CST = CSTIcmsDoTexto(cst, false);
        // Unlike on the NFC-e, the relief was worked out before and comes in the item; here it is
        // only checked against the CRT, the CST and the reason.
        if (item.VICMSDeson > Currency()
            && DesoneracaoPermitida(ctx.CRT, cst, CodigoMotivoDesoneracao(item.MotDesOrdinal))) {
            icms.motDesICMS = static_cast<TMotivoDesoneracaoICMS>(item.MotDesOrdinal);
            icms.vICMSDeson = item.VICMSDeson;
            totais.VICMSDeson += item.VICMSDeson;
            // VICMSDeson gets the amount in both cases, and VICMSDesonDeduzido only the part that
            // is deducted, so it is never larger through this code.
            if (item.DeduzDeson) {
                icms.indDeduzDeson = TIndicadorEx::tieSim;
                totais.VICMSDesonDeduzido += item.VICMSDeson;
            } else {
                icms.indDeduzDeson = TIndicadorEx::tieNao;
            }
        }
        // Other CSTs keep the zeros set at the top, even if the item arrives with a base and a
        // value.
        if (CSTComICMSProprio(cst)) {
            icms.vBC = item.BaseICMS;
            icms.pICMS = M(item.AliqICMS);
            icms.vICMS = item.ValorICMS;
            if (item.VFCPProprio > Currency()) {
                icms.vBCFCP = item.VBCFCP;
                icms.pFCP = M(item.PFCP);
                icms.vFCP = item.VFCPProprio;
            }
            // For 20 and 51 the reduction is sent even when it is zero; 70 and 90 send it only
            // when there is one.
            if (cst == QLatin1String("20") || cst == QLatin1String("51")
                || ((cst == QLatin1String("70") || cst == QLatin1String("90")) && item.ReducaoBase > 0))
                icms.pRedBC = M(item.ReducaoBase);
            // Deferral shows the full tax and the part put off: a base of 1000.00 at 18 percent is
            // 180.00, and with 120.00 of ICMS due in the item the deferred part is 60.00. Taking
            // it by subtraction keeps the three amounts consistent to the cent.
            if (cst == QLatin1String("51")) {
                icms.vICMSOp = M(SimpleRoundTo(item.BaseICMS.ToDouble() * item.AliqICMS / 100, -2));
                icms.pDif = M(item.PIcmsDeferido);
                icms.vICMSDif = (icms.vICMSOp - item.ValorICMS).Arredondado(2);
            }
        }
        if (cst == QLatin1String("60"))
            PreencherSTRetido(icms, item);
        // Checked before the fuel's CST is put in place, which would hide an unreadable code of
        // the item.
        if (icms.CST == TCSTIcms::cstVazio)
            RecusarCSTInvalido(item);
    }
    if (saida.CombMono)
        icms.CST = saida.CSTComb;
    // With CST 60 or CSOSN 500 the same item fields hold ST withheld earlier, already copied to
    // the "Ret" fields; without this test it would be charged again as new ST.
    if (item.BaseICMSST > Currency() && cst != QLatin1String("60") && csosn != QLatin1String("500")) {
        const int modalidade = ModalidadeBCSTValida(item.ModBCST);
        icms.modBCST = static_cast<TDeterminacaoBaseIcmsST>(modalidade);
        // The added-value margin is sent only for modality 4, and a margin typed for the item goes
        // before the virtual one.
        icms.pMVAST = modalidade == 4 ? M(item.MVAInformado ? item.MVA : item.MVAVirtual) : Currency();
        if (item.PRedBCST > 0)
            icms.pRedBCST = M(item.PRedBCST);
        icms.vBCST = item.BaseICMSST;
        // The rate is the internal one of the ST customer's state, read from the table for each
        // item with ST; the value beside it comes ready from the item and is not recalculated.
        icms.pICMSST = M(AliquotaInternaICMS(ctx, ctx.UFClienteST));
        icms.vICMSST = item.ValorICMSST;
        if (item.VFCPST > Currency()) {
            icms.vBCFCPST = item.VBCFCPST;
            icms.pFCPST = M(item.PFCPST);
            icms.vFCPST = item.VFCPST;
        }
    }
    // The destination-state share applies only to a buyer who is not an ICMS contributor, and a
    // zero base leaves the whole group unfilled.
    if (item.VBCUFDest > Currency() && ctx.DestNaoContribuinte) {
        auto& u = det.Imposto.ICMSUFDest;
        u.vBCUFDest = item.VBCUFDest;
        // Despite its name, VFCP is the percentage here; the amount is in VFCPUFDest.
        u.pFCPUFDest = M(item.VFCP);
        u.pICMSUFDest = M(item.PIcmsUFDest);
        u.pICMSInter = M(item.PIcmsInter);
        u.pICMSInterPart = M(item.PIcmsInterPart);
        u.vFCPUFDest = item.VFCPUFDest;
        u.vICMSUFDest = item.VIcmsUFDest;
        u.vICMSUFRemet = item.VIcmsUFRemet;
    }
}

namespace {

// The typed CST as two digits ("1" is "01"); empty when it has none.
QString DoisDigitos(const QString& s)
{
    QString d;
    for (QChar c : s)
        if (c.isDigit())
            d += c;
    // Longer codes are not shortened: "001" stays "001" and is then turned down by CSTNFCeAceito,
    // while a text without digits comes out empty.
    return d.isEmpty() || d.size() > 2 ? d : d.rightJustified(2, QLatin1Char('0'));
}

// Accepts 01 to 09, 49 and 99. The length is tested too because toInt alone would read "001" as 1.
bool CSTNFCeAceito(const QString& c)
{
    bool ok = false;
    const int n = c.toInt(&ok);
    return c.size() == 2 && ok && ((n >= 1 && n <= 9) || n == 49 || n == 99);
}

} // namespace

// Bases, rates and amounts are copied for both models, whatever the CST; the models differ only in
// how the CST is chosen, and IPI is written only on the NF-e.
void MontarPisCofinsIPI(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx)
{
    auto& pis = det.Imposto.PIS;
    auto& cof = det.Imposto.COFINS;
    pis.vBC = item.BasePIS;
    pis.pPIS = M(item.AliqPIS);
    pis.vPIS = item.ValorPIS;
    cof.vBC = item.BaseCOFINS;
    cof.pCOFINS = M(item.AliqCOFINS);
    cof.vCOFINS = item.ValorCOFINS;
    const QString cPis = DoisDigitos(item.CST_PIS), cCof = DoisDigitos(item.CST_COFINS);
    if (ctx.Modelo == TModeloItem::miNFe55) {
        // A typed CST that is one of the table's is kept (04 and 06 are not taxed, not 07);
        // only an unknown one falls back to taxed or not by its value.
        if (!item.CST_PIS.trimmed().isEmpty() && !TentarCodigoParaCSTPis(cPis, pis.CST))
            pis.CST = item.ValorPIS > Currency() ? TCSTPis::pis01 : TCSTPis::pis07;
        if (!item.CST_COFINS.trimmed().isEmpty() && !TentarCodigoParaCSTCofins(cCof, cof.CST))
            cof.CST = item.ValorCOFINS > Currency() ? TCSTCofins::cof01 : TCSTCofins::cof07;
        // The typed IPI code only tells that the group is wanted. The CST sent depends on the
        // rate: 50 with the amounts when it is above zero, 53 without them otherwise.
        if (!item.CST_IPI.trimmed().isEmpty()) {
            auto& ipi = det.Imposto.IPI;
            if (item.AliqIPI > 0) {
                ipi.vBC = item.BaseIPI;
                ipi.pIPI = M(item.AliqIPI);
                ipi.vIPI = item.ValorIPI;
                ipi.CST = nfe::TCstIpi::ipi50;
            } else {
                ipi.CST = nfe::TCstIpi::ipi53;
            }
        }
    } else {
        // A code that is not accepted leaves the CST as it was in the item, without an error and
        // without the fallback by value that the NF-e has.
        if (CSTNFCeAceito(cPis))
            TentarCodigoParaCSTPis(cPis, pis.CST);
        if (CSTNFCeAceito(cCof))
            TentarCodigoParaCSTCofins(cCof, cof.CST);
    }
}

void MontarTributosAproximados(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item,
                               const TContextoEmissao& ctx, TTotaisFiscais& totais)
{
    const Currency soma = item.TribFed + item.TribImp + item.TribEst + item.TribMun;
    // Leaves before the accumulation, so VTotTrib in the totals is fed by NF-e items only.
    if (ctx.Modelo != TModeloItem::miNFe55) {
        det.Imposto.vTotTrib = soma;
        return;
    }
    // Some CFOPs and purpose 3 send zero in place of the estimate. The total then adds what was
    // written in the item, not the sum, so it stays equal to the items.
    const bool semTotal = CFOPSemTotalTributos(det.Prod.CFOP) || ctx.Finalidade.trimmed() == QLatin1String("3");
    det.Imposto.vTotTrib = semTotal ? Currency() : soma;
    totais.VTotTrib += det.Imposto.vTotTrib;
}

} // namespace kalvo
