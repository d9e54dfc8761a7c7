// The product part of a fiscal item and the order of the steps; the taxes are in
// uImpostosDoItem.cpp and uReformaDoItem.cpp.

#include "fiscal/item/uMontadorItemFiscal.h"

#include <cmath>

#include "base/Excecoes.h"
#include "dfe/codes/KvDFeConversao.h"
#include "dfe/codes/KvValidador.h"
#include "data/module/uDados.h"
#include "fiscal/item/uImpostosDoItem.h"
#include "fiscal/item/uLeiturasItemFiscal.h"
#include "fiscal/rules/uRegrasFiscais.h"
#include "log/uLogOperacao.h"
#include "nfe/model/KvNFeClassesDet.h"
#include "platform/db/Consulta.h"
#include "sat/cfe/dfeCFe.h"

#include <cmath>

namespace kalvo {

namespace {

// Turns one TItemFiscalEntrada into the item of an electronic document, by one route for NF-e and
// NFC-e and another for CF-e. The NF-e/NFC-e route fills the product fields first, then calls the
// tax builders, and last composes the additional text from what they left in det. The CF-e route
// fills its simpler tax groups itself. Both share the value, description and negative-amount
// rules. Bad data is mostly refused with an exception meant for the operator, so det may be half
// filled when one leaves and must then be dropped.
const QString kFiscal = QStringLiteral("Fiscal");
// Serves both as output for an item without a usable barcode and as an input value that GTINDoItem
// recognises.
const QString kSemGTIN = QStringLiteral("SEM GTIN");

// Strips punctuation from codes: "8471.30.12" becomes "84713012". Text without digits gives an
// empty string, which the NCM test in MontarItemNFe relies on.
QString SoDigitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

// The size and colour of the variant row, or the product's MEDIDAS.
QString SufixoDaGrade(db::Transacao& tr, int produto, int grade)
{
    QString texto;
    // A variant takes precedence over MEDIDAS, and a variant row that is not found gives no suffix
    // instead of falling back to MEDIDAS. Size "M" and colour "AZUL" give " - M AZUL".
    if (grade > 0) {
        db::Consulta q(tr, QStringLiteral("select TAMANHO, COR from PRODUTO_GRADE where CODIGO = :C"));
        q.param(QStringLiteral("C"), grade);
        q.executar();
        if (!q.vazia()) {
            texto = q.campo(QStringLiteral("TAMANHO")).comoTexto().trimmed();
            const QString cor = q.campo(QStringLiteral("COR")).comoTexto().trimmed();
            if (!cor.isEmpty())
                texto = (texto + QLatin1Char(' ') + cor).trimmed();
        }
    } else if (produto > 0) {
        db::Consulta q(tr, QStringLiteral("select MEDIDAS from PRODUTO where CODIGO = :C"));
        q.param(QStringLiteral("C"), produto);
        q.executar();
        if (!q.vazia())
            texto = q.campo(QStringLiteral("MEDIDAS")).comoTexto().trimmed();
    }
    return texto.isEmpty() ? QString() : QStringLiteral(" - ") + texto;
}

// Needs det.Prod.qCom already set, because the whole item quantity is attributed to the single
// lot.
void MontarRastro(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, db::Transacao& tr)
{
    if (item.FkLote <= 0)
        return;
    // The product is part of the filter, so a lot belonging to another product finds no row; the
    // item then goes out without the group and only a warning is logged.
    db::Consulta q(tr, QStringLiteral("SELECT NUMERO_LOTE, DT_FABRICACAO, DT_VALIDADE FROM ESTOQUE_LOTE "
                                      "WHERE CODIGO = :ID AND FK_PRODUTO = :PROD"));
    q.param(QStringLiteral("ID"), item.FkLote);
    q.param(QStringLiteral("PROD"), item.IdProduto);
    q.executar();
    if (q.vazia()) {
        LogAviso(kFiscal, QStringLiteral("rastro nao emitido: o lote nao e deste produto"),
                 QStringLiteral("produto %1, lote %2").arg(item.IdProduto).arg(item.FkLote));
        return;
    }
    const QString lote = q.campo(QStringLiteral("NUMERO_LOTE")).comoTexto().trimmed();
    if (lote.isEmpty())
        return;
    auto& r = det.Prod.rastro.New();
    // The NF-e layout limits nLote to 20 characters.
    r.nLote = lote.left(20);
    r.qLote = det.Prod.qCom;
    // Null dates are skipped, leaving dFab and dVal as New() created them.
    if (!q.campo(QStringLiteral("DT_FABRICACAO")).nulo())
        r.dFab = q.campo(QStringLiteral("DT_FABRICACAO")).comoData();
    if (!q.campo(QStringLiteral("DT_VALIDADE")).nulo())
        r.dVal = q.campo(QStringLiteral("DT_VALIDADE")).comoData();
}

void MontarIPIDevolvido(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, TTotaisFiscais& totais)
{
    // Written as a negated range so that a NaN percentage is refused too. The caller enters only
    // with a positive returned IPI, which needs a percentage above 0 and up to 100 to go with it.
    if (!(item.PDevol > 0 && item.PDevol <= 100))
        throw Exception(QStringLiteral("O item %1 (\"%2 - %3\") tem IPI devolvido de R$ %4, mas o percentual devolvido "
                                       "está em %5. Informe o percentual da mercadoria devolvida (de 0,01 a 100) no "
                                       "campo Devolvido (%), na aba Impostos / Outros do item.")
                            .arg(item.Item)
                            .arg(item.IdProduto)
                            .arg(item.Descricao, item.VIPIDevol.ToString(2),
                                 Currency::FromDouble(item.PDevol).ToString(2, false)));
    det.pDevol = Currency::FromDouble(SimpleRoundTo(item.PDevol, -2));
    det.vIPIDevol = item.VIPIDevol.Arredondado(2);
    // The total adds the rounded amount, so it matches the sum of the values written on the items.
    totais.VIPIDevol += det.vIPIDevol;
    // The item's own text, or the default phrase, goes in front of whatever det.infAdProd already
    // holds.
    QString info = item.InfoAdicionais.trimmed();
    if (info.isEmpty())
        info = QStringLiteral("DEVOLUCAO DE MERCADORIA");
    if (!det.infAdProd.trimmed().isEmpty())
        info += QLatin1Char(' ') + det.infAdProd;
    det.infAdProd = info;
}

// Reads the amounts from det.Imposto, so it must run after all tax builders; called earlier it
// would summarise empty groups.
void ResumoTributarioItem(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx)
{
    if (!ctx.InfAdProdAtivo)
        return;
    QString r = QStringLiteral("CST:") + CSTDoisDigitos(item.CST);
    const auto& ibs = det.Imposto.IBSCBS.gIBSCBS;
    const auto& mono = det.Imposto.IBSCBS.gIBSCBSMono;
    // money as the regional settings write it
    const auto m = [](double v) { return QStringLiteral("R$ ") + Currency::FromDouble(v).ToString(2); };
    if (ctx.AtivarReforma) {
        r += QStringLiteral(" cTrib:") + det.Imposto.IBSCBS.cClassTrib;
        // The single-phase amounts are shown only when the regular IBS and CBS add up to nothing,
        // and IS is shown only beside the regular ones. A vIBS of 0.10 with a vCBS of 0.90 takes
        // the first branch.
        if (ibs.vIBS + ibs.gCBS.vCBS > 0) {
            r += QStringLiteral(" IBS:%1 CBS:%2").arg(m(ibs.vIBS), m(ibs.gCBS.vCBS));
            if (det.Imposto.ISel.vIS > 0)
                r += QStringLiteral(" IS:%1").arg(m(det.Imposto.ISel.vIS));
        } else if (mono.vTotIBSMonoItem + mono.vTotCBSMonoItem > 0) {
            r += QStringLiteral(" IBS Mono:%1 CBS Mono:%2").arg(m(mono.vTotIBSMonoItem), m(mono.vTotCBSMonoItem));
        }
    }
    if (det.Imposto.vTotTrib > Currency())
        r += QStringLiteral(" Trib.Aprox:%1").arg(m(det.Imposto.vTotTrib.ToDouble()));
    // The summary is appended, so text from the earlier steps stays in front.
    det.infAdProd = det.infAdProd.trimmed().isEmpty() ? r : det.infAdProd + QLatin1Char(' ') + r;
}

} // namespace

Currency ValorNaoNegativo(const QString& campo, int idProduto, Currency valor)
{
    // Zero passes unchanged. A negative amount is logged and refused, not cut to zero, because it
    // points to a wrong discount, surcharge or price that the operator has to correct.
    if (valor >= Currency())
        return valor;
    LogErro(kFiscal, QStringLiteral("valor negativo barrado antes do XML"),
            QString::asprintf("%s = %.2f, produto %d", qUtf8Printable(campo), valor.ToDouble(), idProduto));
    throw Exception(QStringLiteral("O campo %1 ficou NEGATIVO (%2) e documento fiscal nao aceita valor negativo.\r\n\r\n"
                                   "Confira o desconto, o acrescimo e a tabela de preco desta venda antes de emitir.")
                        .arg(campo, valor.ToString(2)));
}

QString GTINDoItem(TModeloItem modelo, const QString& codBarra, bool informarGTIN)
{
    // CF-e gets the barcode as it came, since MontarItemCFe does its own check and refuses a bad
    // one.
    if (modelo == TModeloItem::miCFe59)
        return codBarra;
    const QString c = codBarra.trimmed();
    // Besides blank text and the literal itself, "777" also counts as no barcode.
    if (!informarGTIN || c.isEmpty() || c == kSemGTIN || c == QLatin1String("777"))
        return kSemGTIN;
    // Both models pass the same check: a letter or a wrong check digit is no GTIN.
    if (!TDados::ValidaGTIN(c))
        return kSemGTIN;
    if (modelo == TModeloItem::miNFe55)
        return codBarra;
    // For NFC-e, shorter codes are padded on the left with zeros to 13 digits: "12345670" becomes
    // "0000012345670". Codes of 13 or 14 digits stay as they are.
    return c.size() >= 13 ? c : c.rightJustified(13, QLatin1Char('0'));
}

// The line value rules and the unit price follows it. For a value of 10.00, quantity 3 and price
// 3.33 at four decimals, a tolerance of 0.01 keeps 3.33, as 9.99 is close enough; with no
// tolerance the price is recalculated as 3.3333.
TValoresDoItem ValoresDoItem(int casas, Currency valorItem, Currency preco, double qtd, double tolerancia)
{
    TValoresDoItem v;
    v.vProd = valorItem.Arredondado(2);
    // A negative value becomes zero here, unlike the charges and discount, which ValorNaoNegativo
    // refuses.
    if (v.vProd < Currency())
        v.vProd = {};
    const double unitario = SimpleRoundTo(preco.ToDouble(), -casas);
    // The 1e-9 absorbs binary floating-point noise, so a difference of exactly the tolerance still
    // counts as within it.
    const bool precoServe = tolerancia > 0 && qtd > 0 && unitario > 0
                            && std::fabs(qtd * unitario - v.vProd.ToDouble()) <= tolerancia + 1e-9;
    // With a quantity of zero there is no division and the rounded list price is used.
    v.vUnCom = qtd > 0 && !precoServe ? SimpleRoundTo(v.vProd.ToDouble() / qtd, -casas) : unitario;
    if (v.vUnCom < 0)
        v.vUnCom = 0;
    return v;
}

// The steps depend on their order: quantity before the lot, commercial fields before their
// tributable copies, tax groups before the fuel check and the summary. saida is restarted for each
// item while totais keeps accumulating across items.
void MontarItemNFe(nfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx,
                   TItemFiscalSaida& saida, TTotaisFiscais& totais)
{
    saida = TItemFiscalSaida{};
    db::Transacao& tr = TransacaoDasLeituras(ctx.Conexao);
    const bool nfe = ctx.Modelo == TModeloItem::miNFe55;
    auto& p = det.Prod;
    p.nItem = item.Item;
    p.cProd = QString::number(item.IdProduto);
    p.cEAN = GTINDoItem(ctx.Modelo, item.CodBarra, ctx.InformarGTIN);
    // The suffix is joined before the cut, so a long description can lose part or all of it; 120
    // characters is the layout's limit for xProd.
    p.xProd = (item.Descricao + SufixoDaGrade(tr, item.IdProduto, item.FkGrade)).left(120);
    p.NCM = SoDigitos(item.NCM);
    p.EXTIPI.clear();
    p.CFOP = SoDigitos(item.CFOP);
    p.uCom = item.Unidade;
    p.qCom = Currency::FromDouble(item.Qtd);
    const TValoresDoItem v = ValoresDoItem(4, item.ValorItem, item.Preco, item.Qtd, kToleranciaValorDoItem);
    p.vProd = v.vProd;
    p.vUnCom = v.vUnCom;
    p.IndTot = nfe::TIndicadorTotal::itSomaTotalNFe;
    MontarRastro(det, item, tr);
    // The tributable fields start as copies of the commercial ones, so this has to come after
    // cEAN, qCom and vUnCom are final.
    p.cEANTrib = p.cEAN;
    p.uTrib = item.Unidade;
    p.qTrib = p.qCom;
    p.vUnTrib = p.vUnCom;
    p.vOutro = ValorNaoNegativo(QStringLiteral("vOutro (Outras despesas) do item"), item.IdProduto, item.Outros);
    p.vFrete = ValorNaoNegativo(QStringLiteral("vFrete (Frete) do item"), item.IdProduto, item.Frete);
    p.vSeg = ValorNaoNegativo(QStringLiteral("vSeg (Seguro) do item"), item.IdProduto, item.Seguro);
    p.vDesc = ValorNaoNegativo(QStringLiteral("vDesc (Desconto) do item"), item.IdProduto, item.Desconto);
    p.CEST = SoDigitos(item.CEST);
    // The purchase order reference is filled for model 55 only.
    if (nfe) {
        p.xPed = ctx.XPed;
        p.nItemPed = item.NItemPed;
    }
    // Passing tr keeps this lookup in the same transaction as the variant and lot reads above.
    const TProdutoFiscalInfo prod = LerProdutoFiscalInfo(&tr, item.IdProduto);
    p.cBenef = prod.CodBeneficio;
    // Only a product flagged as a service gets "00"; any other item with an empty NCM goes on with
    // it empty.
    if (p.NCM.isEmpty() && prod.Servico) {
        p.NCM = QStringLiteral("00");
        LogAviso(kFiscal, QStringLiteral("NCM vazio de item marcado como servico saiu como 00"),
                 QStringLiteral("produto %1 (%2) item %3").arg(item.IdProduto).arg(item.Descricao).arg(item.Item));
    }
    if (prod.Combustivel)
        MontarCombustivel(det, item, ctx, prod, saida, totais);
    if (nfe)
        MontarICMSNFe(det, item, ctx, prod, saida, totais);
    else
        MontarICMSNFCe(det, item, ctx, prod, saida, totais);
    MontarPisCofinsIPI(det, item, ctx);
    MontarTributosAproximados(det, item, ctx, totais);
    MontarIBSCBS(det, item, ctx, totais);

    const QString cClass = det.Imposto.IBSCBS.cClassTrib;
    // cProdANP is still below 1 when the product is not flagged as fuel or has no ANP code.
    // Stopping here gives the operator the steps to correct the product, instead of a rejection by
    // the tax authority later.
    if (ctx.AtivarReforma && CClassTribDeCombustivel(cClass) && p.comb.cProdANP < 1) {
        LogErro(kFiscal, QStringLiteral("cClassTrib de combustivel sem o grupo comb (LA01-30)"),
                QStringLiteral("produto %1, cClassTrib %2, COMBUSTIVEL=%3, ANP=%4")
                    .arg(item.IdProduto)
                    .arg(cClass, prod.Combustivel ? QStringLiteral("S") : QStringLiteral("N"))
                    .arg(prod.ANP));
        throw Exception(
            QStringLiteral("O produto \"%1 - %2\" tem a classificação tributária %3, que é de combustível, mas não está "
                           "cadastrado como combustível com o código ANP. A NT 2025.002 (regra LA01-30, rejeição 1106) "
                           "exige o grupo de combustível na nota para essa classificação.\r\n\r\nSe o produto é "
                           "combustível: em Estoque > Produtos, marque Combustível (aba Complementar > Parâmetros) e "
                           "informe o código ANP (aba Setorial > Combustível).\r\nSe não é: corrija a classificação "
                           "tributária (aba Tributação > Reforma Tributária > Classificação).")
                .arg(item.IdProduto)
                .arg(item.Descricao, cClass));
    }
    // All three conditions are needed; with VIPIDevol at zero the percentage is not even
    // validated. It runs before the summary so that the return text comes first in infAdProd.
    if (nfe && ctx.Finalidade.trimmed() == QLatin1String("3") && item.VIPIDevol > Currency())
        MontarIPIDevolvido(det, item, totais);
    if (nfe)
        ResumoTributarioItem(det, item, ctx);
    // Comes last because it receives the complete additional text built so far.
    det.infAdProd = TextoNumeroSerie(item.NumeroSerie, det.infAdProd);
}

namespace {

// A code refused for the item, in the text the operator reads.
[[noreturn]] void CodigoInvalido(const char* modelo, const QString& codigo, const TItemFiscalEntrada& item)
{
    // The placeholders are filled in the order code, product id, description, so each message
    // passed in must use %1, %2 and %3 that way.
    throw Exception(QString::fromUtf8(modelo).arg(codigo).arg(item.IdProduto).arg(item.Descricao));
}

} // namespace

// Unlike MontarItemNFe, it refuses a wrong barcode instead of replacing it, keeps no totals and
// does not use the tax builders.
void MontarItemCFe(cfe::TDetCollectionItem& det, const TItemFiscalEntrada& item, const TContextoEmissao& ctx)
{
    const QString gtin = item.CodBarra.trimmed();
    // An empty barcode is accepted and leaves cEAN empty.
    if (!gtin.isEmpty()) {
        const QString erro = TKvValidador::ValidarGTIN(gtin);
        if (!erro.isEmpty())
            throw Exception(QStringLiteral("GTIN invalido: ") + erro);
    }
    db::Transacao& tr = TransacaoDasLeituras(ctx.Conexao);
    auto& p = det.Prod;
    det.nItem = item.Item;
    p.cProd = QString::number(item.IdProduto);
    p.cEAN = gtin;
    p.xProd = (item.Descricao + SufixoDaGrade(tr, item.IdProduto, item.FkGrade)).left(120);
    p.NCM = item.NCM;
    p.CFOP = item.CFOP;
    p.uCom = item.Unidade;
    p.indRegra = TindRegra::irTruncamento;
    p.qCom = item.Qtd;
    // Unit prices have two decimals here, against four in MontarItemNFe: 10.00 divided by 3 gives
    // 3.33.
    const TValoresDoItem v = ValoresDoItem(2, item.ValorItem, item.Preco, item.Qtd);
    p.vProd = v.vProd;
    p.vUnCom = v.vUnCom;
    p.vDesc = ValorNaoNegativo(QStringLiteral("vDesc (Desconto) do item"), item.IdProduto, item.Desconto);
    p.vOutro = ValorNaoNegativo(QStringLiteral("vOutro (Outras despesas) do item"), item.IdProduto, item.Outros);
    p.CEST.clear();
    const QString serie = item.NumeroSerie.trimmed();
    det.infAdProd = serie.isEmpty() ? QString() : QStringLiteral("Numero de serie: ") + serie;

    auto& icms = det.Imposto.ICMS;
    // item.CST carries the origin in its first character and the tax code in the next two: "060"
    // splits into origin "0" and CST "60". The origin is needed under Simples as well, so CST must
    // be filled even when CSOSN is the code used.
    const QString origem = item.CST.left(1);
    if (!TentarCodigoParaOrigemMercadoria(origem, icms.orig))
        CodigoInvalido("Codigo origem \"%1\" invalida para o item \"%2 - %3\"", origem, item);
    // The regime comes from the SAT setting of the context and decides which code is required:
    // CSOSN for Simples, otherwise the CST, which also brings the ICMS rate.
    const bool simples = ctx.RegTribSAT == TRegTrib::RTSimplesNacional;
    if (simples) {
        if (!TentarCodigoParaCSOSNIcms(item.CSOSN, icms.CSOSN))
            CodigoInvalido("Codigo do CSOSN \"%1\" invalido para o item \"%2 - %3\"", item.CSOSN, item);
    } else {
        const QString cst = item.CST.mid(1, 2);
        if (!TentarCodigoParaCSTIcms(cst, icms.CST))
            CodigoInvalido("Codigo do CST \"%1\" invalido para o item \"%2 - %3\"", cst, item);
        icms.pICMS = Currency::FromDouble(item.AliqICMS);
    }

    // Simples and the retained ST of CSOSN 500 take no contribution of their own.
    const bool semContribuicao = simples || item.CSOSN.trimmed() == QLatin1String("500");
    auto& pis = det.Imposto.PIS;
    if (semContribuicao)
        pis.CST = TCSTPis::pis49;
    else if (!TentarCodigoParaCSTPis(item.CST_PIS, pis.CST))
        CodigoInvalido("Codigo CST do Pis \"%1\" invalido para o item \"%2 - %3\"", item.CST_PIS, item);
    // The base is written only together with a positive rate; otherwise both are zeroed.
    if (item.AliqPIS > 0) {
        pis.vBC = item.BasePIS;
        // The rate goes out as a fraction, so 1.65 becomes 0.0165, while pICMS above stays a
        // percentage.
        pis.pPIS = Currency::FromDouble(item.AliqPIS / 100);
    } else {
        pis.vBC = pis.pPIS = {};
    }
    // The per-quantity fields are cleared because this builder calculates by percentage only.
    pis.qBCProd = pis.vAliqProd = {};

    auto& cofins = det.Imposto.COFINS;
    if (semContribuicao)
        cofins.CST = TCSTCofins::cof49;
    else if (!TentarCodigoParaCSTCofins(item.CST_COFINS, cofins.CST))
        CodigoInvalido("Codigo CST do Cofins \"%1\" invalido para o item \"%2 - %3\"", item.CST_COFINS, item);
    if (item.AliqCOFINS > 0) {
        cofins.vBC = item.BaseCOFINS;
        // Same conversion as for PIS: 7.6 becomes 0.076.
        cofins.pCOFINS = Currency::FromDouble(item.AliqCOFINS / 100);
    } else {
        cofins.vBC = cofins.pCOFINS = {};
    }
    cofins.qBCProd = cofins.vAliqProd = {};

    // Sum of the four approximate tax amounts of the item: 1.00 federal, 0.00 import, 2.00 state
    // and 0.50 municipal give 3.50.
    det.Imposto.vItem12741 = item.TribFed + item.TribImp + item.TribEst + item.TribMun;
}

} // namespace kalvo
