// The rules on each item, the totals recomputed from the items, and the payments.

#include "dfe/codes/KvDFeValidacoes.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/services/KvNFeValidarRegrasApoio.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kalvo::nfe::regras {

namespace {

// The sums the items give the totals group, and what some items make of the whole.
struct TSomas {
    // The sums on this line take only items whose IndTot counts them in the total; pisST and
    // cofinsST also need the item's own indicator to say the tax is part of the total.
    Currency bc, icms, bcST, icmsST, fcp, fcpST, fcpSTRet, monoReten, pisST, cofinsST;
    // Apart from produtos, which follows IndTot too, these sums take each item, counted in the
    // total or not.
    Currency produtos, frete, seguro, desconto, outro, ii, ipi, ipiDevol, desonerado, tributos;
    // PIS and COFINS are kept apart because goods are compared with ICMSTot and services with
    // ISSQNtot.
    Currency pisBens, cofinsBens, pisServicos, cofinsServicos;
    bool combustivelInterestadual = false;
    bool importacao = false;
    bool faturamentoDireto = false;
};

// The CFOPs an NFC-e may carry.
const char* const kCFOPsNFCe[] = {"5101", "5102", "5103", "5104", "5115", "5405", "5656", "5667", "5933", "5949"};
// Operations with medicines that need no batch traceability.
const char* const kCFOPsSemRastro[] = {"5922", "6922", "5118", "6118", "5119", "6119", "5120", "6120"};
// The product code that the fuel rules treat as GLP: it requires the unit KG and percentages
// adding up to 100, while other products may carry none of the three percentages.
constexpr int kGLP = 210203001;

// Taking the array by reference lets N follow the table, so a CFOP can be added without touching a
// count. The comparison is exact: "5102" is found, "5102 " is not.
template <std::size_t N>
bool Contem(const char* const (&lista)[N], const QString& cfop)
{
    return std::any_of(std::begin(lista), std::end(lista), [&](const char* c) { return cfop == QLatin1String(c); });
}

// A blank code and the literal SEM GTIN both mean that there is no GTIN to check. Rule 889 tests
// for blank on its own, because there the literal is an acceptable answer.
bool SemGTIN(const QString& s)
{
    return Branco(s) || IgualSemCaixa(s.trimmed(), QStringLiteral("SEM GTIN"));
}

// Either sign is enough: NCM "00" or a filled service list code. The result exempts the item from
// the full NCM and decides in Somar where its value, PIS and COFINS go.
bool EhServico(const TDetCollectionItem& d)
{
    return IgualSemCaixa(d.Prod.NCM.trimmed(), QStringLiteral("00")) || !Branco(d.Imposto.ISSQN.cListServ);
}

// Appends a message for each broken rule and goes on, so one item can yield several. The order is
// general rules, those of the NFC-e in between, then the ones that need layout 4.
void RegrasDoItem(TVerificacao& v, const TDetCollectionItem& d, bool nfce, bool v4)
{
    const TNFe& n = v.nfe;
    const TProd& p = d.Prod;
    const TImposto& imp = d.Imposto;
    const TICMS& icms = imp.ICMS;
    const int item = p.nItem;
    // The messages end in an open "[nItem: " which SeItem completes, so item 3 gives "[nItem: 3]".
    // A new rule text has to end the same way.
    const auto se = [&](bool falha, const char* mensagem) { v.SeItem(falha, mensagem, item); };
    using C = TCSTIcms;

    // Only the length is tested, so seven characters fail and eight pass. Services are let out
    // first, since their "00" would fail.
    se(!EhServico(d) && p.NCM.trimmed().size() < 8, "777-Rejeição: Obrigatória a informação do NCM completo [nItem: ");
    if (nfce) {
        se(icms.CSOSN == TCSOSNIcms::csosn101 || icms.CSOSN == TCSOSNIcms::csosn201
               || icms.CSOSN == TCSOSNIcms::csosn202 || icms.CSOSN == TCSOSNIcms::csosn203,
           "383-Rejeição: NFC-e Item com CSOSN indevido [nItem: ");
        // CST 51 also has rule 740 below, so such an item gets both messages.
        se(icms.CST == C::cst10 || icms.CST == C::cst30 || icms.CST == C::cst50 || icms.CST == C::cst51
               || icms.CST == C::cst70,
           "766-Rejeição: NFC-e Item com CST indevido [nItem: ");
        se(!Contem(kCFOPsNFCe, p.CFOP), "725-Rejeição: NFC-e com CFOP inválido [nItem: ");
        se(p.IndTot == TIndicadorTotal::itNaoSomaTotalNFe,
           "774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ");
        se(!p.veicProd.chassi.isEmpty(), "736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ");
        se(p.arma.Count() > 0, "738-Rejeição: NFC-e com grupo de Armamentos [nItem: ");
        se(!p.nRECOPI.isEmpty(), "348-Rejeição: NFC-e com grupo RECOPI [nItem: ");
        se(icms.CST == C::cst51, "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ");
        se(icms.CST == C::cstPart10 || icms.CST == C::cstPart90,
           "741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ");
        const TIPI& ipi = imp.IPI;
        // Difere against a zero Currency catches negative amounts as well as positive ones, from
        // just over 0.001 away; the Acima tests in the groups below react to positive amounts
        // only.
        se(!ipi.cEnq.isEmpty() || Difere(ipi.vBC, {}) || Difere(ipi.qUnid, {}) || Difere(ipi.vUnid, {})
               || Difere(ipi.pIPI, {}) || Difere(ipi.vIPI, {}),
           "742-Rejeição: NFC-e com grupo do IPI [nItem: ");
        const TII& ii = imp.II;
        // A CFOP beginning with 3 is enough by itself, even with all import amounts at zero. Somar
        // reads the same prefix as the sign of an import.
        se(Acima(ii.vBc) || Acima(ii.vDespAdu) || Acima(ii.vII) || Acima(ii.vIOF)
               || p.CFOP.startsWith(QLatin1Char('3')),
           "743-Rejeição: NFC-e com grupo do II [nItem: ");
        const TPISST& pisST = imp.PISST;
        se(Acima(pisST.vBc) || Acima(pisST.pPis) || Acima(pisST.qBCProd) || Acima(pisST.vAliqProd) || Acima(pisST.vPIS),
           "746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ");
        const TCOFINSST& cofST = imp.COFINSST;
        se(Acima(cofST.vBC) || Acima(cofST.pCOFINS) || Acima(cofST.qBCProd) || Acima(cofST.vAliqProd)
               || Acima(cofST.vCOFINS),
           "749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ");
    }
    // The CSTs for which the tax must equal base times rate. With vBC 100.00 and pICMS 18 the
    // product is 18.00: 18.01 still passes, 18.02 is reported. The added 1e-9 absorbs binary
    // rounding, without which a difference of exactly one cent could fail.
    const bool cstComAliquota =
        icms.CST == C::cst00 || icms.CST == C::cst10 || icms.CST == C::cst20 || icms.CST == C::cst70;
    se(cstComAliquota && n.Ide.finNFe == TFinalidadeNFe::fnNormal
           && std::abs(icms.vICMS.ToDouble() - icms.pICMS.ToDouble() / 100 * icms.vBC.ToDouble()) > 0.01 + 1e-9,
       "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ");
    se(icms.motDesICMS == TMotivoDesoneracaoICMS::mdiSuframa && n.Dest.ISUF.isEmpty(),
       "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ");
    const TISSQN& iss = imp.ISSQN;
    // One trace of ISSQN on the item, be it an amount, a municipality or a service code, makes the
    // issuer's IM mandatory.
    se(n.Emit.IM.isEmpty()
           && (Acima(iss.vBC) || Acima(iss.vAliq) || Acima(iss.vISSQN) || iss.cMunFG > 0 || !iss.cListServ.isEmpty()),
       "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ");
    // Zero means that no municipality was given, so the digit is checked only for a positive code.
    se(iss.cMunFG > 0 && !ValidarCodigoMunicipio(iss.cMunFG),
       "287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ");
    if (!v4)
        return;

    // Both codes are held to the same checks, and each requires the other: 885 and 886 are mirror
    // images. The flag keeps blank and SEM GTIN away from the digit and prefix checks.
    const bool gtin = !SemGTIN(p.cEAN);
    se(gtin && !GTINValido(p.cEAN), "611-Rejeição: GTIN (cEAN) inválido [nItem: ");
    se(gtin && !PrefixoGTINValido(p.cEAN), "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ");
    se(gtin && SemGTIN(p.cEANTrib),
       "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ");
    const bool gtinTrib = !SemGTIN(p.cEANTrib);
    se(gtinTrib && !GTINValido(p.cEANTrib), "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ");
    se(gtinTrib && !PrefixoGTINValido(p.cEANTrib),
       "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ");
    se(gtinTrib && SemGTIN(p.cEAN),
       "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ");
    // A blank cEAN beside a real cEANTrib yields both 886 and this message.
    se(Branco(p.cEAN), "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ");
    se(p.indEscala == TIndEscala::ieNaoRelevante && p.CNPJFab.isEmpty(),
       "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: ");
    se(!p.CNPJFab.isEmpty() && !CNPJValido(p.CNPJFab),
       "489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ");
    const TComb& comb = p.comb;
    se(comb.cProdANP == kGLP && !IgualSemCaixa(p.uTrib, QStringLiteral("KG")),
       "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ");
    for (int i = 0; i < p.rastro.Count(); ++i) {
        const TRastroCollectionItem& r = p.rastro.Items(i);
        // The issue date stands in for the processing date named in the message. Without the
        // validity test the intent would rest on how QDate orders an unset date.
        se(r.dFab.isValid() && r.dFab > n.Ide.dEmi.date(),
           "877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ");
        // QDate sorts an unset date before any valid one: a missing dVal with a known dFab is
        // reported, while two missing dates compare equal and pass.
        se(r.dVal < r.dFab, "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ");
    }
    using F = TFinalidadeNFe;
    const TIde& ide = n.Ide;
    // Batches are demanded only when all these conditions hold: none was given, the document is an
    // outgoing one that neither complements, adjusts nor returns, the sale was not by internet or
    // telephone, and the CFOP is not in the exempt table.
    const bool rastroExigido = p.rastro.Count() == 0 && ide.finNFe != F::fnComplementar && ide.finNFe != F::fnAjuste
                               && ide.finNFe != F::fnDevolucao && ide.indPres != TPresencaComprador::pcInternet
                               && ide.indPres != TPresencaComprador::pcTeleatendimento
                               && !Contem(kCFOPsSemRastro, p.CFOP) && ide.tpNF == TTipoNFe::tnSaida;
    // Each medicine entry with an ANVISA code adds its own message, so an item with two entries
    // repeats the text with the same number.
    for (int i = 0; i < p.med.Count(); ++i)
        se(rastroExigido && !p.med.Items(i).cProdANVISA.isEmpty(),
           "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ");
    se(comb.cProdANP != kGLP && (comb.pGLP.Raw() > 0 || comb.pGNn.Raw() > 0 || comb.pGNi.Raw() > 0),
       "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
       "[nItem: ");
    // The sum is compared exactly, with no tolerance: 60 + 30 + 10 passes, 60 + 30 + 9.9999 fails.
    se(comb.cProdANP == kGLP && comb.pGLP + comb.pGNn + comb.pGNi != Currency::FromInt(100),
       "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: ");
}

// Adds one item to the running sums and raises the flags that later relax rules in RegrasTotais.
// Flags are only ever set here, so a single item is enough to change the treatment of the whole
// document.
void Somar(TSomas& s, const TNFe& n, const TDetCollectionItem& d, bool v4)
{
    const TProd& p = d.Prod;
    const TImposto& imp = d.Imposto;
    const bool servico = EhServico(d);
    if (p.IndTot == TIndicadorTotal::itSomaTotalNFe) {
        const TICMS& icms = imp.ICMS;
        s.bc += icms.vBC;
        s.icms += icms.vICMS;
        s.bcST += icms.vBCST;
        s.icmsST += icms.vICMSST;
        s.fcp += icms.vFCP;
        s.fcpST += icms.vFCPST;
        s.fcpSTRet += icms.vFCPSTRet;
        s.monoReten += icms.vICMSMonoReten;
        if (imp.PISST.indSomaPISST == TIndSomaPISST::ispPISSTCompoe)
            s.pisST += imp.PISST.vPIS;
        if (imp.COFINSST.indSomaCOFINSST == TIndSomaCOFINSST::iscCOFINSSTCompoe)
            s.cofinsST += imp.COFINSST.vCOFINS;
        // A service is left out because its value reaches the document total through
        // ISSQNtot.vServ; adding it here would count it twice. Goods of 100 and a service of 50
        // give produtos 100. Adjustment documents include services all the same.
        if (!servico || n.Ide.finNFe == TFinalidadeNFe::fnAjuste)
            s.produtos += p.vProd;
    }
    s.frete += p.vFrete;
    s.seguro += p.vSeg;
    s.desconto += p.vDesc;
    s.outro += p.vOutro;
    s.ii += imp.II.vII;
    s.ipi += imp.IPI.vIPI;
    s.ipiDevol += d.vIPIDevol;
    s.desonerado += imp.ICMS.vICMSDeson;
    s.tributos += imp.vTotTrib;
    (servico ? s.pisServicos : s.pisBens) += imp.PIS.vPIS;
    (servico ? s.cofinsServicos : s.cofinsBens) += imp.COFINS.vCOFINS;
    // Fuel consumed outside the issuer's state switches off rule 772. Before layout 4 the flag
    // stays false.
    if (v4 && !Branco(p.comb.UFcons) && !IgualSemCaixa(p.comb.UFcons, n.Emit.EnderEmit.UF))
        s.combustivelInterestadual = true;
    if (p.CFOP.startsWith(QLatin1Char('3')))
        s.importacao = true;
    if (p.veicProd.tpOP == TTipoOperacao::toFaturamentoDireto)
        s.faturamentoDireto = true;
}

// Compares the sums with the declared totals, so it must run after Somar has seen the last item.
// The nfe argument, true for model 55, enables the rows marked soNFe.
void RegrasTotais(TVerificacao& v, const TSomas& s, bool nfe)
{
    const TNFe& n = v.nfe;
    const TICMSTot& t = n.Total.ICMSTot;
    const TISSQNtot& iss = n.Total.ISSQNtot;
    const QString& ufEmit = n.Emit.EnderEmit.UF;
    // Delivery must also be in the issuer's state for this to fail, and a document issued to the
    // issuer's own CNPJCPF is exempt.
    v.Se(!s.combustivelInterestadual && n.Ide.idDest == TDestinoOperacao::doInterestadual
             && IgualSemCaixa(n.Dest.EnderDest.UF, ufEmit) && !IgualSemCaixa(n.Dest.CNPJCPF, n.Emit.CNPJCPF)
             && IgualSemCaixa(n.Entrega.UF, ufEmit),
         "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");

    // One row per declared total; the order of rows is the order of the messages. A row with soNFe
    // set is skipped for models other than 55.
    const struct {
        Currency soma, total;
        bool soNFe;
        const char* mensagem;
    } comparacoes[] = {
        {s.bc, t.vBC, false, "531-Rejeição: Total da BC ICMS difere do somatório dos itens"},
        {s.icms, t.vICMS, false, "532-Rejeição: Total do ICMS difere do somatório dos itens"},
        {s.desonerado, t.vICMSDeson, false, "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"},
        {s.bcST, t.vBCST, false, "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"},
        {s.icmsST, t.vST, false, "534-Rejeição: Total do ICMS-ST difere do somatório dos itens"},
        {s.produtos, t.vProd, false, "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
        {s.frete, t.vFrete, false, "535-Rejeição: Total do Frete difere do somatório dos itens"},
        {s.seguro, t.vSeg, false, "536-Rejeição: Total do Seguro difere do somatório dos itens"},
        {s.desconto, t.vDesc, false, "537-Rejeição: Total do Desconto difere do somatório dos itens"},
        {s.ii, t.vII, false, "601-Rejeição: Total do II difere do somatório dos itens"},
        {s.ipi, t.vIPI, false, "538-Rejeição: Total do IPI difere do somatório dos itens"},
        {s.pisBens, t.vPIS, false, "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"},
        {s.cofinsBens, t.vCOFINS, false,
         "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"},
        {s.outro, t.vOutro, false, "604-Rejeição: Total do vOutro difere do somatório dos itens"},
        {s.pisServicos, iss.vPIS, false, "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"},
        {s.cofinsServicos, iss.vCOFINS, false,
         "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"},
        {s.fcp, t.vFCP, false, "861-Rejeição: Total do FCP difere do somatório dos itens"},
        {s.fcpST, t.vFCPST, true, "862-Rejeição: Total do FCP ST difere do somatório dos itens"},
        {s.fcpSTRet, t.vFCPSTRet, true,
         "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens"},
        {s.ipiDevol, t.vIPIDevol, true, "863-Rejeição: Total do IPI devolvido difere do somatório dos itens"},
    };
    for (const auto& c : comparacoes)
        if (nfe || !c.soNFe)
            v.Se(Difere(c.soma, c.total), c.mensagem);

    // Goods 100, freight 10, IPI 5 and discount 3 give 112. vServ is taken from the declared
    // totals, since no sum of service values is kept.
    Currency calculado = s.produtos + s.frete + s.seguro + s.outro + s.ii + s.ipi + iss.vServ + s.pisST + s.cofinsST
                         - s.desconto - s.desonerado;
    // With direct billing of a vehicle, ST, its FCP, the single-phase retention and returned IPI
    // stay out of the expected total.
    if (!s.faturamentoDireto)
        calculado += s.icmsST + s.fcpST + s.monoReten + s.ipiDevol;
    // The tolerance of 90 is 0.009, so a difference of one cent is reported. Two totals are
    // accepted, with the relieved ICMS deducted or not: goods of 100 with 18 relieved may declare
    // 82 or 100. Imports are not checked.
    v.Se(!s.importacao && Difere(t.vNF, calculado, 90) && Difere(t.vNF, calculado + s.desonerado, 90),
         "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    v.Se(Difere(s.tributos, t.vTotTrib),
         "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");
}

// Adds up the payments once, then applies the rules of the layout and of the document's purpose.
// Adjustment documents get no payment rule from layout 4 on.
void RegrasPagamentos(TVerificacao& v, bool nfce, bool v4)
{
    const TNFe& n = v.nfe;
    const Currency vNF = n.Total.ICMSTot.vNF;
    Currency pagamentos;
    bool semPagamento = false;
    for (int i = 0; i < n.pag.Count(); ++i) {
        pagamentos += n.pag.Items(i).vPag;
        semPagamento = semPagamento || n.pag.Items(i).tPag == TTipoPagamento::fpSemPagamento;
    }
    // The same 0.001 that Difere uses by default, needed here for comparisons that look in one
    // direction only.
    const Currency tolerancia = Currency::FromRaw(10);
    // Older layouts have no change rules here, so an NFC-e must be paid exactly; other models are
    // not checked.
    if (!v4) {
        v.Se(nfce && Difere(pagamentos, vNF),
             "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
        return;
    }
    using F = TFinalidadeNFe;
    const F fin = n.Ide.finNFe;
    if (fin == F::fnNormal || fin == F::fnComplementar) {
        if (nfce) {
            v.Se(semPagamento, "899-Rejeição: Informado incorretamente o campo meio de pagamento");
            // Only a shortfall counts; paying more is allowed and is left to the change rules
            // below.
            v.Se(vNF - pagamentos > tolerancia, "865-Rejeição: Total dos pagamentos menor que o total da nota");
        }
        const Currency troco = n.pag.vTroco;
        // With vNF 95 and payments of 100, no change gives 866, a change of 5 passes, and a change
        // of 4 gives 869 because 96 is not 95. The two rules cannot both fire, as one needs a zero
        // change and the other a positive one.
        v.Se(!Difere(troco, {}) && pagamentos - vNF > tolerancia,
             "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota");
        v.Se(Acima(troco) && Difere(pagamentos - troco, vNF), "869-Rejeição: Valor do troco incorreto");
    } else if (fin == F::fnDevolucao) {
        // A return must carry the no-payment code in each entry, and each entry that does not adds
        // a message.
        for (int i = 0; i < n.pag.Count(); ++i)
            v.Se(n.pag.Items(i).tPag != TTipoPagamento::fpSemPagamento,
                 "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");
    }
}

} // namespace

// Checks and sums the items in one pass, then judges the totals and the payments. Item messages
// therefore come before those on the document.
void RegrasItensTotaisPagamentos(TVerificacao& v)
{
    const TNFe& n = v.nfe;
    // Model 65 turns on the NFC-e rules and 55 the rows reserved for the NF-e; another model gets
    // only what is common.
    const bool nfce = n.Ide.modelo == 65;
    const bool v4 = n.infNFe.Versao >= 4;
    TSomas somas;
    for (int i = 0; i < n.Det.Count(); ++i) {
        RegrasDoItem(v, n.Det.Items(i), nfce, v4);
        Somar(somas, n, n.Det.Items(i), v4);
    }
    RegrasTotais(v, somas, n.Ide.modelo == 55);
    RegrasPagamentos(v, nfce, v4);
}

} // namespace kalvo::nfe::regras
