// The proof of model, writer and reader together: a model is written (A), read into a fresh
// model and written again (B); A and B are the same text. The reader's deliberate changes have
// cases of their own with the difference they make.

#include "EscritorItemTeste.h"
#include "Mutacoes.h"

#include "dfe/codes/KvDFeConversao.h"
#include "dfe/crypto/KvDFeUtilXml.h"
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeCampos.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "nfe/model/KvNFeXmlWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

// Amounts are written with a decimal comma and go straight to Currency, without passing through a
// double.
Currency R(const char* texto) { return Currency::FromString(QString::fromLatin1(texto)); }

// ---- fixture models

// A São Paulo company under the normal regime selling to another company of the state.
void Base(TNFe& n, int modelo = 55)
{
    // The fixtures start in layout 4.00. A test for another layout changes Versao after the
    // fixture has run, because this line would overwrite an earlier choice.
    n.infNFe.Versao = 4.00;
    TIde& ide = n.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    ide.modelo = modelo;
    ide.serie = 1;
    ide.nNF = 4321;
    // The dates carry no offset, so the writer has to supply one; FusosLidosVoltamIguais covers
    // dates that bring their own.
    ide.dEmi = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 15));
    ide.dSaiEnt = QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0));
    ide.tpNF = TTipoNFe::tnSaida;
    ide.idDest = TDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = modelo == 65 ? TKvTipoImpressao::tiNFCe : TKvTipoImpressao::tiRetrato;
    ide.tpAmb = TKvTipoAmbiente::taProducao;
    ide.finNFe = TFinalidadeNFe::fnNormal;
    ide.indFinal = modelo == 65 ? TConsumidorFinal::cfConsumidorFinal : TConsumidorFinal::cfNao;
    ide.indPres = TPresencaComprador::pcPresencial;
    ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    ide.verProc = QStringLiteral("Kalvo 1.0");
    TEmit& em = n.Emit;
    em.CNPJCPF = QStringLiteral("11222333000181");
    em.xNome = QStringLiteral("MERCADO DA ESQUINA LTDA");
    em.xFant = QStringLiteral("MERCADO DA ESQUINA");
    teste::PreencherEnderecoDaLoja(em.EnderEmit);
    em.EnderEmit.xCpl = QStringLiteral("LOJA 2");
    em.EnderEmit.fone = QStringLiteral("1133334444");
    em.IE = QStringLiteral("111222333444");
    em.CRT = TCRT::crtRegimeNormal;
    // Model 65 is left without a recipient here, which is why NFCeSimples has none.
    if (modelo == 55) {
        TDest& d = n.Dest;
        teste::PreencherPadaria(d);
        d.indIEDest = TindIEDest::inContribuinte;
        d.IE = QStringLiteral("110042490114");
        d.Email = QStringLiteral("compras@padaria.com.br");
    }
    n.Transp.modFrete = TModalidadeFrete::mfSemFrete;
}

TDetCollectionItem& NovoItem(TNFe& n)
{
    TDetCollectionItem& item = n.Det.New();
    TProd& p = item.Prod;
    // New has already added the item, so Count is its own number: the first item gets 1 and the
    // code P1. Items are thus numbered by position, the numbering the reader gives back.
    p.nItem = n.Det.Count();
    p.cProd = QStringLiteral("P%1").arg(p.nItem);
    p.cEAN = QStringLiteral("SEM GTIN");
    p.xProd = QStringLiteral("CAFE TORRADO 500G");
    p.NCM = QStringLiteral("09012100");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = R("2");
    p.vUnCom = 12.345;
    p.vProd = R("24,69");
    p.cEANTrib = QStringLiteral("SEM GTIN");
    p.uTrib = QStringLiteral("UN");
    p.qTrib = R("2");
    p.vUnTrib = 12.345;
    p.IndTot = TIndicadorTotal::itSomaTotalNFe;
    TImposto& imp = item.Imposto;
    imp.vTotTrib = R("3,21");
    imp.ICMS.orig = TOrigemMercadoria::oeNacional;
    imp.ICMS.CST = TCSTIcms::cst00;
    imp.ICMS.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
    // The taxes follow from 2 units at 12.345, which is 24.69: 18% gives 4.44, 1.65% gives 0.41
    // and 7.6% gives 1.88, rounded to cents.
    imp.ICMS.vBC = R("24,69");
    imp.ICMS.pICMS = R("18");
    imp.ICMS.vICMS = R("4,44");
    imp.PIS.CST = TCSTPis::pis01;
    imp.PIS.vBC = R("24,69");
    imp.PIS.pPIS = R("1,65");
    imp.PIS.vPIS = R("0,41");
    imp.COFINS.CST = TCSTCofins::cof01;
    imp.COFINS.vBC = R("24,69");
    imp.COFINS.pCOFINS = R("7,6");
    imp.COFINS.vCOFINS = R("1,88");
    return item;
}

void Totais(TNFe& n)
{
    TICMSTot& t = n.Total.ICMSTot;
    // Adds to what the totals already hold, so a second call would double them. Two standard items
    // give vProd 49.38 and vICMS 8.88. It must run after the items have their final values and
    // before a payment is derived from vNF.
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TDetCollectionItem& it = n.Det.Items(i);
        t.vProd = t.vProd + it.Prod.vProd;
        t.vBC = t.vBC + it.Imposto.ICMS.vBC;
        t.vICMS = t.vICMS + it.Imposto.ICMS.vICMS;
        t.vPIS = t.vPIS + it.Imposto.PIS.vPIS;
        t.vCOFINS = t.vCOFINS + it.Imposto.COFINS.vCOFINS;
        t.vTotTrib = t.vTotTrib + it.Imposto.vTotTrib;
    }
    // The note's value is that of the products alone. Fixtures with import duty, IPI or other
    // charges set those totals by hand and leave vNF as it is.
    t.vNF = t.vProd;
}

void Dinheiro(TNFe& n)
{
    TpagCollectionItem& p = n.pag.New();
    p.indPag = TIndicadorPagamento::ipVista;
    p.tPag = TTipoPagamento::fpDinheiro;
    // Pays the exact value of the note, so there is no change to give. Totais must have run, or
    // the payment would be zero.
    p.vPag = n.Total.ICMSTot.vNF;
}

// A document whose items are filled by `item` (one item).
template <class F>
void ComItem(TNFe& n, F item, int modelo = 55)
{
    // The order carries the result: header, one standard item, the caller's changes to it, then
    // totals and payment computed from the changed item. What a fixture alters after ComItem
    // returns no longer reaches the totals or the payment.
    Base(n, modelo);
    item(NovoItem(n));
    Totais(n);
    Dinheiro(n);
}

void NFCeSimples(TNFe& n)
{
    Base(n, 65);
    n.Emit.CRT = TCRT::crtSimplesNacional;
    for (int i = 0; i < 2; ++i) {
        TICMS& icms = NovoItem(n).Imposto.ICMS;
        // NovoItem gives the item CST 00. Under the Simples regime the CSOSN takes its place, so
        // the CST has to be emptied.
        icms.CST = TCSTIcms::cstVazio;
        icms.CSOSN = TCSOSNIcms::csosn102;
    }
    Totais(n);
    // Totais has added the base and ICMS that NovoItem left in the items. The ICMSSN102 group does
    // not carry them, so the totals are cleared to match.
    n.Total.ICMSTot.vBC = Currency();
    n.Total.ICMSTot.vICMS = Currency();
    TpagCollectionItem& cartao = n.pag.New();
    cartao.indPag = TIndicadorPagamento::ipVista;
    cartao.tPag = TTipoPagamento::fpCartaoCredito;
    cartao.vPag = R("40");
    cartao.tpIntegra = TtpIntegra::tiPagIntegrado;
    cartao.CNPJ = QStringLiteral("01027058000191");
    cartao.tBand = TBandeiraCartao::bcMasterCard;
    cartao.cAut = QStringLiteral("123456");
    TpagCollectionItem& dinheiro = n.pag.New();
    dinheiro.tPag = TTipoPagamento::fpDinheiro;
    dinheiro.vPag = R("20");
    // 40 by card and 20 in cash against two items worth 49.38 leave 10.62 in change.
    n.pag.vTroco = n.pag.Items(0).vPag + dinheiro.vPag - n.Total.ICMSTot.vNF;
    n.infNFeSupl.qrCode = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p="
                                         "35261211222333000181650010000043211123456785"
                                         "|2|1|1|ABCDEF0123456789ABCDEF0123456789ABCDEF01");
    n.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    n.infRespTec.CNPJ = QStringLiteral("99888777000166");
    n.infRespTec.xContato = QStringLiteral("SUPORTE KALVO");
    n.infRespTec.email = QStringLiteral("suporte@kalvo.com.br");
    n.infRespTec.fone = QStringLiteral("1130304040");
    // Base chose a sale in person without an intermediary. An internet sale through one replaces
    // it, and infIntermed is filled along with the indicator.
    n.Ide.indPres = TPresencaComprador::pcInternet;
    n.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
    n.infIntermed.CNPJ = QStringLiteral("99888777000166");
    n.infIntermed.idCadIntTran = QStringLiteral("LOJA-KALVO");
}

// Every group after the items, with places, references and authorised parties.
void NFeCompleta(TNFe& n)
{
    Base(n, 55);
    TDetCollectionItem& primeiro = NovoItem(n);
    // The leading empty braces leave the first part of the aggregate at its defaults; the name and
    // text of the note follow.
    primeiro.obsCont = {{}, QStringLiteral("LOTE"), QStringLiteral("L-77")};
    primeiro.obsFisco = {{}, QStringLiteral("PORTARIA"), QStringLiteral("CAT 1")};
    primeiro.Prod.CEST = QStringLiteral("1700100");
    primeiro.Prod.CredPresumido.New() = {{}, QStringLiteral("SP000001"), 1.5, 0.37};
    primeiro.Prod.xPed = QStringLiteral("PED-9");
    primeiro.Prod.nItemPed = QStringLiteral("1");
    // The accents are there for the writer to remove: Casos looks for ACUCAR in the text, and
    // AcentosMantidosPeloEscritor looks for the same name with its accents kept.
    NovoItem(n).Prod.xProd = QStringLiteral("AÇÚCAR CRISTAL 1KG");
    Totais(n);
    // Five references follow, and each gets an NFref entry of its own with one form filled: an
    // electronic note, a producer's note, a transport document, a fiscal printer coupon and a
    // paper note.
    TNFrefCollectionItem& ref = n.Ide.NFref.New();
    ref.refNFe = QStringLiteral("35261111222333000181550010000012341123456780");
    TRefNFP& nfp = n.Ide.NFref.New().RefNFP;
    nfp.cUF = 31;
    nfp.AAMM = QStringLiteral("2610");
    nfp.CNPJCPF = QStringLiteral("12345678909");
    nfp.IE = QStringLiteral("ISENTO");
    nfp.modelo = QStringLiteral("4");
    // Series zero is a real value and has to reach the text; it is not the same as a series left
    // out.
    nfp.serie = 0;
    nfp.nNF = 7;
    n.Ide.NFref.New().refCTe = QStringLiteral("35261111222333000181570010000000011000000011");
    TRefECF& ecf = n.Ide.NFref.New().RefECF;
    ecf.modelo = TECFModRef::ECFModRef2D;
    ecf.nECF = QStringLiteral("001");
    ecf.nCOO = QStringLiteral("000123");
    TRefNF& nf = n.Ide.NFref.New().RefNF;
    nf.cUF = 35;
    nf.AAMM = QStringLiteral("2611");
    nf.CNPJ = QStringLiteral("11222333000181");
    nf.modelo = 1;
    nf.serie = 2;
    nf.nNF = 33;
    TLocal& ret = n.Retirada;
    ret.CNPJCPF = QStringLiteral("11222333000181");
    ret.xNome = QStringLiteral("DEPOSITO CENTRAL");
    ret.xLgr = QStringLiteral("RUA B");
    ret.nro = QStringLiteral("5");
    ret.xBairro = QStringLiteral("INDUSTRIAL");
    ret.cMun = 3550308;
    ret.xMun = QStringLiteral("SAO PAULO");
    ret.UF = QStringLiteral("SP");
    TLocal& ent = n.Entrega;
    // Copies the whole pick-up place and then changes the identification and the name, so delivery
    // keeps the same address. Assigning after those changes would undo them.
    ent = ret;
    ent.CNPJCPF = QStringLiteral("11444777000161");
    ent.xNome = QStringLiteral("FILIAL DA PADARIA");
    n.autXML.New().CNPJCPF = QStringLiteral("99888777000166");
    n.autXML.New().CNPJCPF = QStringLiteral("12345678909");
    TTransp& t = n.Transp;
    t.modFrete = TModalidadeFrete::mfContaDestinatario;
    t.Transporta.CNPJCPF = QStringLiteral("11222333000181");
    t.Transporta.xNome = QStringLiteral("TRANSPORTES RAPIDOS");
    t.Transporta.IE = QStringLiteral("ISENTO");
    t.Transporta.xEnder = QStringLiteral("RUA A, 1");
    t.Transporta.xMun = QStringLiteral("SAO PAULO");
    t.Transporta.UF = QStringLiteral("SP");
    t.retTransp.vServ = R("10");
    t.retTransp.vBCRet = R("10");
    t.retTransp.pICMSRet = R("12");
    t.retTransp.vICMSRet = R("1,2");
    t.retTransp.CFOP = QStringLiteral("5352");
    t.retTransp.cMunFG = 3550308;
    t.veicTransp.placa = QStringLiteral("ABC1D23");
    t.veicTransp.UF = QStringLiteral("SP");
    t.veicTransp.RNTC = QStringLiteral("12345678");
    TReboqueCollectionItem& reb = t.Reboque.New();
    reb.placa = QStringLiteral("XYZ1A34");
    reb.UF = QStringLiteral("PR");
    // Two volumes, each with its own seal, show that the lists are read back in order and that a
    // seal stays with its volume.
    for (int i = 1; i <= 2; ++i) {
        TVolCollectionItem& v = t.Vol.New();
        v.qVol = i;
        v.esp = QStringLiteral("CAIXA");
        v.marca = QStringLiteral("KALVO");
        v.nVol = QString::number(i);
        v.pesoL = R("10,5");
        v.pesoB = R("11,25");
        v.Lacres.New().nLacre = QStringLiteral("L%1").arg(i);
    }
    n.Cobr.Fat.nFat = QStringLiteral("4321");
    n.Cobr.Fat.vOrig = n.Total.ICMSTot.vNF;
    n.Cobr.Fat.vLiq = n.Total.ICMSTot.vNF;
    for (int i = 1; i <= 2; ++i) {
        TDupCollectionItem& d = n.Cobr.Dup.New();
        d.nDup = QStringLiteral("00%1").arg(i);
        d.dVenc = QDate(2027, i, 15);
        // The total of 49.38 splits into two equal parts of 24.69, so the instalments add up to
        // the invoice with no cent left over. The loop number is also the month of the due date:
        // 15 January and 15 February.
        d.vDup = Currency::Quociente(n.Total.ICMSTot.vNF, 2, 2);
    }
    TpagCollectionItem& p = n.pag.New();
    p.indPag = TIndicadorPagamento::ipPrazo;
    p.tPag = TTipoPagamento::fpBoletoBancario;
    p.vPag = n.Total.ICMSTot.vNF;
    n.InfAdic.infAdFisco = QStringLiteral("REGIME ESPECIAL 123");
    n.InfAdic.infCpl = QStringLiteral("PEDIDO 987; ENTREGAR PELA MANHA");
    n.InfAdic.obsCont.New() = {{}, QStringLiteral("VENDEDOR"), QStringLiteral("JOAO")};
    n.InfAdic.obsFisco.New() = {{}, QStringLiteral("LEI"), QStringLiteral("ART 1")};
    TprocRefCollectionItem& proc = n.InfAdic.procRef.New();
    proc.nProc = QStringLiteral("123456");
    proc.indProc = TIndicadorProcesso::ipJusticaFederal;
    proc.tpAto = TtpAto::taTermoAcordo;
    n.compra.xNEmp = QStringLiteral("EMP1");
    n.compra.xPed = QStringLiteral("PED1");
    n.compra.xCont = QStringLiteral("CONT1");
    n.infRespTec.CNPJ = QStringLiteral("99888777000166");
    n.infRespTec.xContato = QStringLiteral("SUPORTE KALVO");
    n.infRespTec.email = QStringLiteral("suporte@kalvo.com.br");
    n.infRespTec.fone = QStringLiteral("1130304040");
}

void ExportacaoCanaEAgro(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TdetExportCollectionItem& ex = it.Prod.detExport.New();
        ex.nDraw = QStringLiteral("20260000001");
        ex.nRE = QStringLiteral("123456789012");
        ex.chNFe = QStringLiteral("35261211222333000181550010000012341123456780");
        ex.qExport = R("2");
    });
    // The header is changed after ComItem because Base, which it calls, marks the sale as
    // internal.
    n.Ide.idDest = TDestinoOperacao::doExterior;
    n.exporta.UFSaidaPais = QStringLiteral("SP");
    n.exporta.xLocExporta = QStringLiteral("PORTO DE SANTOS");
    n.exporta.xLocDespacho = QStringLiteral("ARMAZEM 3");
    n.cana.safra = QStringLiteral("2026/2027");
    n.cana.ref = QStringLiteral("12/2026");
    n.cana.fordia.New() = {{}, 1, R("10,5")};
    n.cana.fordia.New() = {{}, 2, R("11")};
    // The figures agree with one another: the days give 10.5 + 11 = 21.5, with the earlier 100 the
    // overall total is 121.5, and 100 less the deduction of 1 leaves 99.
    n.cana.qTotMes = 21.5;
    n.cana.qTotAnt = 100;
    n.cana.qTotGer = 121.5;
    n.cana.deduc.New() = {{}, QStringLiteral("TAXA"), R("1")};
    n.cana.vFor = R("100");
    n.cana.vTotDed = R("1");
    n.cana.vLiqFor = R("99");
    n.agropecuario.defensivo.New() = {{}, QStringLiteral("REC-1"), QStringLiteral("12345678909")};
}

void Importacao(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        // The standard item has a domestic sale code, so the code for an import replaces it.
        it.Prod.CFOP = QStringLiteral("3102");
        TDICollectionItem& di = it.Prod.DI.New();
        di.nDi = QStringLiteral("2612345678");
        di.dDi = QDate(2026, 12, 1);
        di.xLocDesemb = QStringLiteral("SANTOS");
        di.UFDesemb = QStringLiteral("SP");
        di.dDesemb = QDate(2026, 12, 3);
        di.tpViaTransp = TTipoViaTransp::tvMaritima;
        di.vAFRMM = R("12,34");
        di.tpIntermedio = TTipoIntermedio::tiContaOrdem;
        di.CNPJ = QStringLiteral("11444777000161");
        di.UFTerceiro = QStringLiteral("RJ");
        di.cExportador = QStringLiteral("EXP01");
        TAdiCollectionItem& adi = di.adi.New();
        adi.nAdicao = 1;
        adi.nSeqAdi = 1;
        adi.cFabricante = QStringLiteral("FAB01");
        adi.vDescDI = R("1");
        TII& ii = it.Imposto.II;
        ii.vBc = R("24,69");
        ii.vDespAdu = R("1");
        // 10% of 24.69, rounded to 2.47. The IPI below uses the same base and rate and comes to
        // the same amount.
        ii.vII = R("2,47");
        ii.vIOF = R("0,1");
        TIPI& ipi = it.Imposto.IPI;
        ipi.cEnq = QStringLiteral("999");
        ipi.CST = TCstIpi::ipi50;
        ipi.vBC = R("24,69");
        ipi.pIPI = R("10");
        ipi.vIPI = R("2,47");
    });
    n.Ide.idDest = TDestinoOperacao::doExterior;
    n.Ide.tpNF = TTipoNFe::tnEntrada;
    // Totais does not sum import duty or IPI, so the totals are set here to match the single item.
    n.Total.ICMSTot.vII = R("2,47");
    n.Total.ICMSTot.vIPI = R("2,47");
}

void Veiculo(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        it.Prod.NCM = QStringLiteral("87032310");
        teste::PreencherVeiculo(it.Prod.veicProd);
        it.Prod.veicProd.tpOP = TTipoOperacao::toVendaConcessionaria; // a dealer's sale
        TRastroCollectionItem& r = it.Prod.rastro.New();
        r.nLote = QStringLiteral("L1");
        r.qLote = R("1");
        r.dFab = QDate(2026, 1, 10);
        r.dVal = QDate(2030, 1, 10);
    });
}

void Arma(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TArmaCollectionItem& a = it.Prod.arma.New();
        // The code for this value is 1, which Casos looks for in the text. A code other than zero
        // shows that the value was really carried over.
        a.tpArma = TTipoArma::taUsoRestrito;
        a.nSerie = QStringLiteral("S1");
        a.nCano = QStringLiteral("C1");
        a.descr = QStringLiteral("PISTOLA");
    });
}

void Medicamento(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TMedCollectionItem& m = it.Prod.med.New();
        m.cProdANVISA = QStringLiteral("1234567890123");
        m.vPMC = R("99,9");
        it.Prod.NVE.New().NVE = QStringLiteral("AA0001");
        it.Prod.CEST = QStringLiteral("0100100");
        it.Prod.indEscala = TIndEscala::ieRelevante;
        it.Prod.cBenef = QStringLiteral("SP123456");
        it.infAdProd = QStringLiteral("LOTE 5");
        // The item's own total is taken from its product value, 24.69, so it follows NovoItem if
        // that price changes.
        it.vItem = it.Prod.vProd;
    });
}

void Combustivel(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        it.Prod.NCM = QStringLiteral("27111910");
        it.Prod.CFOP = QStringLiteral("5656");
        TComb& c = it.Prod.comb;
        c.cProdANP = 210203001;
        c.descANP = QStringLiteral("GLP");
        // The three gas shares must make up the whole: 60 + 25 + 15 = 100. The other figures agree
        // in the same way: CIDE is 2 at 0.1, which is 0.2, and the pump readings go from 100 to
        // 102 for the 2 units sold.
        c.pGLP = R("60");
        c.pGNn = R("25");
        c.pGNi = R("15");
        c.vPart = R("5");
        c.CODIF = QStringLiteral("123");
        c.qTemp = R("1,5");
        c.UFcons = QStringLiteral("SP");
        c.CIDE.qBCProd = R("2");
        c.CIDE.vAliqProd = R("0,1");
        c.CIDE.vCIDE = R("0,2");
        c.encerrante.nBico = 1;
        c.encerrante.nBomba = 2;
        c.encerrante.nTanque = 3;
        c.encerrante.vEncIni = R("100");
        c.encerrante.vEncFin = R("102");
        c.pBio = R("12");
        TorigCombCollectionItem& o = c.origComb.New();
        o.indImport = TindImport::iiImportado;
        o.cUFOrig = 35;
        o.pOrig = R("100");
    });
}

// One ICMS path of the normal regime, with the values that path writes.
template <TCSTIcms cst>
void IcmsNormal(TNFe& n)
{
    // `cst` is a template argument and not a captured variable, so IcmsNormal<...> is an ordinary
    // function whose address fits in Casos. The lambda fills the values of many paths at once, and
    // the writer picks those its CST calls for. A value that strays into the wrong group would
    // show up in the text.
    ComItem(n, [](TDetCollectionItem& it) {
        TICMS& i = it.Imposto.ICMS;
        i.CST = cst;
        i.modBCST = TDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        i.pMVAST = R("40");
        i.pRedBC = R("10");
        i.vBCST = R("30");
        i.pICMSST = R("18");
        i.vICMSST = R("1,5");
        i.vBCFCP = R("24,69");
        i.pFCP = R("2");
        i.vFCP = R("0,49");
        i.vBCSTRet = R("20");
        i.pST = R("18");
        i.vICMSSTRet = R("3,6");
        i.vICMSSubstituto = R("1");
        // 33.33% of the 4.44 in vICMSOp is 1.48 deferred.
        i.pDif = R("33,33");
        i.vICMSOp = R("4,44");
        i.vICMSDif = R("1,48");
        i.vICMSDeson = R("1");
        i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
        i.pBCOp = R("100");
        i.UFST = QStringLiteral("RJ");
        // The single-phase amounts are quantity times rate: 10 at 1.2, 1.3 and 1.4 give 12, 13 and
        // 14. The three differ so that a mix-up between own, withheld and previously withheld tax
        // changes the text.
        i.qBCMono = R("10");
        i.adRemICMS = R("1,2");
        i.vICMSMono = R("12");
        i.qBCMonoReten = R("10");
        i.adRemICMSReten = R("1,3");
        i.vICMSMonoReten = R("13");
        i.qBCMonoRet = R("10");
        i.adRemICMSRet = R("1,4");
        i.vICMSMonoRet = R("14");
        i.vICMSMonoOp = R("12");
        i.vICMSMonoDif = R("2");
        i.pRedAdRem = R("5");
        i.motRedAdRem = TmotRedAdRem::motOutros;
    });
}

// The counterpart for the Simples regime. It too is a template over the code so that each instance
// can stand in Casos as a plain function.
template <TCSOSNIcms csosn>
void IcmsSimples(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TICMS& i = it.Imposto.ICMS;
        // Without this the CST 00 from NovoItem would remain beside the CSOSN.
        i.CST = TCSTIcms::cstVazio;
        i.CSOSN = csosn;
        i.pCredSN = R("2,5");
        // 2.5% of 24.69, rounded to 0.62.
        i.vCredICMSSN = R("0,62");
        i.modBCST = TDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        i.vBCST = R("30");
        i.pICMSST = R("18");
        i.vICMSST = R("1,5");
        i.vBCSTRet = R("20");
        i.pST = R("18");
        i.vICMSSTRet = R("3,6");
    });
    // Set after ComItem, because Base puts the company under the normal regime.
    n.Emit.CRT = TCRT::crtSimplesNacional;
}

// The PIS and COFINS forms: rate, quantity, not taxed, others.
template <TCSTPis pis, TCSTCofins cofins>
void PisCofins(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TImposto& imp = it.Imposto;
        // The rate values from NovoItem stay in place and the quantity values are added to them,
        // so the item holds both forms. The code decides which form is written: PISAliq, PISQtde,
        // PISNT or PISOutr.
        imp.PIS.CST = pis;
        imp.PIS.qBCProd = R("2");
        imp.PIS.vAliqProd = R("0,5");
        imp.COFINS.CST = cofins;
        imp.COFINS.qBCProd = R("2");
        imp.COFINS.vAliqProd = R("1,5");
        imp.PISST.vBc = R("10");
        imp.PISST.pPis = R("1");
        imp.PISST.vPIS = R("0,1");
        // The substitution groups are filled whatever the code, since they stand beside PIS and
        // COFINS. The two indicators take opposite answers, so swapping them would be noticed.
        imp.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
        imp.COFINSST.vBC = R("10");
        imp.COFINSST.pCOFINS = R("2");
        imp.COFINSST.vCOFINS = R("0,2");
        imp.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;
    });
}

void Servico(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        it.Prod.NCM = QStringLiteral("00");
        it.Prod.CFOP = QStringLiteral("5933");
        // The ICMS values from NovoItem are still in the item. The writer has to put ISSQN in
        // their place, as this fixture is also checked against the official schema.
        TISSQN& s = it.Imposto.ISSQN;
        s.vBC = R("24,69");
        s.vAliq = R("5");
        s.vISSQN = R("1,23");
        s.cMunFG = 3550308;
        s.cListServ = QStringLiteral("01.07");
        s.vDeducao = R("1");
        s.indISS = TindISS::iiExigivel;
        s.cServico = QStringLiteral("0107");
        s.cMun = 3550308;
        s.indIncentivo = TindIncentivo::iiNao;
    });
    // The service totals are filled by hand: 5% of 24.69 is 1.23. Totais sums products, ICMS, PIS,
    // COFINS and the approximate tax, not services.
    n.Total.ISSQNtot.vServ = R("24,69");
    n.Total.ISSQNtot.vBC = R("24,69");
    n.Total.ISSQNtot.vISS = R("1,23");
    n.Total.ISSQNtot.dCompet = QDate(2026, 12, 15);
    n.Total.ISSQNtot.cRegTrib = TRegTribISSQN::RTISSMEEPP;
    n.Total.retTrib.vRetPIS = R("1");
    n.Total.retTrib.vIRRF = R("2");
}

// The ordinary IBS/CBS taxation with deferral, reduction and the regular taxation, on a
// government purchase.
void ReformaRegular(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TgIS& is = it.Imposto.ISel;
        is.CSTIS = QStringLiteral("000");
        is.cClassTribIS = QStringLiteral("000001");
        // The selective tax combines both rates: 1% of 24.69 plus 0.1 for each of 2 units is
        // 0.4469, rounded to the 0.45 in vIS.
        is.vBCIS = 24.69;
        is.pIS = 1;
        is.adRemIS = 0.1;
        is.uTrib = QStringLiteral("UN");
        is.qTrib = 2;
        is.vIS = 0.45;
        TIBSCBS& g = it.Imposto.IBSCBS;
        g.CST = TCSTIBSCBS::cst000;
        g.cClassTrib = QStringLiteral("000001");
        g.gIBSCBS.vBC = 24.69;
        g.gIBSCBS.gIBSUF.pIBSUF = 0.1;
        // Percentage first, then amount. The small groups of this fixture are filled by position,
        // so they depend on the order in which their fields are declared.
        g.gIBSCBS.gIBSUF.gDif = {10, 0.01};
        g.gIBSCBS.gIBSUF.gDevTrib = {5, 0.01};
        g.gIBSCBS.gIBSMun.gRed = {20, 0.04};
        g.gIBSCBS.gIBSUF.vIBSUF = 0.02;
        g.gIBSCBS.gIBSMun.pIBSMun = 0.05;
        g.gIBSCBS.gIBSMun.vIBSMun = 0.01;
        // The state's 0.02 and the municipality's 0.01 together.
        g.gIBSCBS.vIBS = 0.03;
        g.gIBSCBS.gCBS.pCBS = 0.9;
        g.gIBSCBS.gCBS.vCBS = 0.22;
        g.gIBSCBS.gCBS.gALCZFMCBS = {TtpALCZFMCBS::tpALCZFMCBSOpInd, QStringLiteral("12345678"), 0.9, 0.22};
        g.gIBSCBS.gTribRegular.CSTReg = TCSTIBSCBS::cst000;
        g.gIBSCBS.gTribRegular.cClassTribReg = QStringLiteral("000001");
        g.gIBSCBS.gTribRegular.pAliqEfetRegIBSUF = 0.1;
        g.gIBSCBS.gTribRegular.vTribRegIBSUF = 0.02;
        g.gIBSCBS.gTribCompraGov.pAliqIBSUF = 0.1;
        g.gIBSCBS.gTribCompraGov.vTribIBSUF = 0.02;
        g.gIBSCBS.gTribCompraGov.pAliqCBS = 0.9;
        g.gIBSCBS.gTribCompraGov.vTribCBS = 0.22;
        it.vItem = R("24,69");
    });
    n.Ide.gCompraGov.tpEnteGov = TtpEnteGov::tcgUniao;
    n.Ide.gCompraGov.pRedutor = 10;
    n.Ide.gCompraGov.tpOperGov = TtpOperGov::togFornecimento;
    n.Ide.cMunFGIBS = 3550308;
    n.Ide.cIndOp = QStringLiteral("123456");
    TIBSCBSTot& t = n.Total.IBSCBSTot;
    t.vBCIBSCBS = 24.69;
    // Repeats the single item's figures: deferred 0.01, returned 0.01 and state tax 0.02.
    t.gIBS.gIBSUFTot = {0.01, 0.01, 0.02};
    t.gIBS.gIBSMunTot.vIBSMun = 0.01;
    t.gIBS.vIBS = 0.03;
    t.gCBS.vCBS = 0.22;
    n.Total.ISTot.vIS = 0.45;
    // The product value of 24.69 plus the selective tax of 0.45. IBS and CBS do not enter this
    // sum.
    n.Total.vNFTot = 25.14;
}

// Single-phase fuel taxation with credits, transfers and adjustments.
void ReformaMonoECreditos(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TIBSCBS& g = it.Imposto.IBSCBS;
        g.CST = TCSTIBSCBS::cst620;
        g.cClassTrib = QStringLiteral("620001");
        TgIBSCBSMono& m = g.gIBSCBSMono;
        // Quantity, rate and amount: 100 at 0.5 is 50. The CBS side uses 0.7 and gives 70, so
        // values that crossed between the two taxes would differ.
        m.gIBSMonoAdRem.gMonoPadrao = {{}, 100, 0.5, 50};
        m.gIBSMonoAdRem.gMonoReten = {{}, 10, 0.5, 5};
        m.gIBSMonoAdRem.gMonoRet.vIBSMonoRet = 3;
        m.gCBSMonoAdRem.gMonoPadrao = {{}, 100, 0.7, 70};
        m.gCBSMonoAdRem.gMonoReten = {{}, 10, 0.7, 7};
        m.gCBSMonoAdRem.gMonoRet.vCBSMonoRet = 4;
        m.gIBSMonoAdRem.gpBioDiferenca = {{}, 2, 0.6};
        m.gCBSMonoAdRem.gpBioDiferenca = {{}, 2, 0.8};
        // 50 own, 5 withheld and 3 withheld earlier make 58; for CBS, 70 + 7 + 4 make 81. The
        // biofuel differences are not part of either sum.
        m.vTotIBSMonoItem = 58;
        m.vTotCBSMonoItem = 81;
    });
    // IBS and CBS alternate in the total: own 50 and 70, withheld 5 and 7, withheld earlier 3 and
    // 4. The groups of the item list one tax after the other, so the order there is different.
    n.Total.IBSCBSTot.gMono = {{}, 50, 70, 5, 7, 3, 4};
}

// The base of the credit cases: an item whose IBS/CBS group has the CST and one sub-group.
template <class F>
void ReformaComCST(TNFe& n, TCSTIBSCBS cst, F grupo)
{
    ComItem(n, [&](TDetCollectionItem& it) {
        TIBSCBS& g = it.Imposto.IBSCBS;
        g.CST = cst;
        // The classification starts with the CST, so cst800 gives 800001. Deriving it keeps the
        // two consistent for a new case.
        g.cClassTrib = CSTIBSCBSParaCodigo(cst) + QStringLiteral("001");
        g.gIBSCBS.vBC = 24.69;
        g.gIBSCBS.gIBSUF.pIBSUF = 0.1;
        g.gIBSCBS.gIBSUF.vIBSUF = 0.02;
        g.gIBSCBS.gCBS.pCBS = 0.9;
        g.gIBSCBS.gCBS.vCBS = 0.22;
        g.gIBSCBS.vIBS = 0.02;
        // Called last, so the case can add its sub-group or overwrite the base values above.
        grupo(it);
    });
}

void ReformaMonoAdValorem(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        TIBSCBS& g = it.Imposto.IBSCBS;
        g.CST = TCSTIBSCBS::cst620;
        g.cClassTrib = QStringLiteral("620001");
        TgIBSCBSMono& m = g.gIBSCBSMono;
        // A base of 100 with 1% for the state and 0.5% for the municipality: amounts 1 and 0.5,
        // together 1.5.
        m.gIBSMonoAdValorem.gMonoPadrao = {{}, 100, 1, 1, 0.5, 0.5, 1.5};
        m.gIBSMonoAdValorem.gMonoReten = {{}, 10, 1, 0.1};
        m.gIBSMonoAdValorem.gMonoRet.vIBSMonoRet = 0.2;
        m.gCBSMonoAdValorem.gMonoPadrao = {{}, 100, 0.9, 0.9};
        m.gCBSMonoAdValorem.gMonoReten = {{}, 10, 0.9, 0.09};
        m.gCBSMonoAdValorem.gMonoRet.vCBSMonoRet = 0.3;
        // The own 1.5 and the withheld 0.1 make 1.6; for CBS, 0.9 and 0.09 make 0.99. The amounts
        // withheld earlier, 0.2 and 0.3, are left out.
        m.vTotIBSMonoItem = 1.6;
        m.vTotCBSMonoItem = 0.99;
    });
}

void ReformaCreditos(TNFe& n)
{
    ReformaComCST(n, TCSTIBSCBS::cst000, [](TDetCollectionItem& it) {
        TIBSCBS& g = it.Imposto.IBSCBS;
        g.gCredPresOper.vBCCredPres = 24.69;
        g.gCredPresOper.cCredPres = TcCredPres::cp01;
        // A presumed credit has either a direct amount or one under a suspensive condition. IBS
        // uses the first with 0.25, CBS the second with 0.5, and the totals below repeat them in
        // vCredPres and vCredPresCondSus.
        g.gCredPresOper.gIBSCredPres = {{}, 1, 0.25, 0};
        g.gCredPresOper.gCBSCredPres = {{}, 2, 0, 0.5};
        g.gEstornoCred = {0.01, 0.02};
        it.DFeReferenciado.chaveAcesso = QStringLiteral("35261211222333000181550010000012341123456780");
        it.DFeReferenciado.nItem = 1;
    });
    n.Ide.gPagAntecipado.refNFe.New().refDFEChave = QStringLiteral("35261211222333000181550010000012341123456780");
    // For this group to be in the text, Escrever turns on GerarPgtoVinc.
    TpgtoCollectionItem& vinc = n.pgtoVinc.pgto.New();
    vinc.nPag = 1;
    vinc.idTransacao = QStringLiteral("TX1");
    vinc.tpMeioPgto = QStringLiteral("03");
    vinc.CNPJReceb = QStringLiteral("11222333000181");
    vinc.CNPJBasePSP = QStringLiteral("12345678");
    TIBSCBSTot& t = n.Total.IBSCBSTot;
    t.vBCIBSCBS = 24.69;
    t.gIBS.vIBS = 0.02;
    t.gIBS.vCredPres = 0.25;
    t.gCBS.vCBS = 0.22;
    t.gCBS.vCredPresCondSus = 0.5;
    t.gEstornoCred = {0.01, 0.02};
}

// The ordinary IBS/CBS values from ReformaComCST are present too; the mark in Casos asks for the
// transfer group. Its two amounts differ so that IBS and CBS cannot be swapped unnoticed.
void ReformaTransferencia(TNFe& n)
{
    ReformaComCST(n, TCSTIBSCBS::cst800, [](TDetCollectionItem& it) { it.Imposto.IBSCBS.gTransfCred = {{}, 1, 2}; });
}

void ReformaAjusteEZonaFranca(TNFe& n)
{
    ReformaComCST(n, TCSTIBSCBS::cst811, [](TDetCollectionItem& it) {
        TIBSCBS& g = it.Imposto.IBSCBS;
        // The text holds the year and month alone, 2026-11, so the day is just a value that makes
        // the date valid. The two periods of this fixture are different months, to tell the groups
        // apart.
        g.gAjusteCompet.competApur = QDate(2026, 11, 1);
        g.gAjusteCompet.vIBS = 3;
        g.gAjusteCompet.vCBS = 4;
        g.gCredPresIBSZFM.competApur = QDate(2026, 10, 1);
        g.gCredPresIBSZFM.tpCredPresIBSZFM = TTpCredPresIBSZFM::tcpBensCapital;
        g.gCredPresIBSZFM.vCredPresIBSZFM = 5;
    });
}

// A return of goods: the returned share and its IPI.
void Devolucao(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        it.Prod.CFOP = QStringLiteral("5202");
        it.pDevol = R("100");
        it.vIPIDevol = R("1,5");
    });
    n.Ide.finNFe = TFinalidadeNFe::fnDevolucao;
    n.Ide.NFref.New().refNFe = QStringLiteral("35261111222333000181550010000012341123456780");
    n.Total.ICMSTot.vIPIDevol = R("1,5");
    // ComItem has already added a cash payment for the value of the note. A return has nothing to
    // pay, so that entry becomes "no payment" with a zero amount and no second one is added.
    n.pag.Items(0).tPag = TTipoPagamento::fpSemPagamento;
    n.pag.Items(0).vPag = Currency();
}

// A sale to a consumer of another state: the ICMS due to the state of destination.
void Interestadual(TNFe& n)
{
    ComItem(n, [](TDetCollectionItem& it) {
        it.Prod.CFOP = QStringLiteral("6108");
        TICMSUFDest& d = it.Imposto.ICMSUFDest;
        d.vBCUFDest = R("24,69");
        d.vBCFCPUFDest = R("24,69");
        d.pFCPUFDest = R("2");
        d.pICMSUFDest = R("18");
        d.pICMSInter = R("12");
        d.pICMSInterPart = R("100");
        d.vFCPUFDest = R("0,49");
        // The difference between 18% and 12% on 24.69 gives 1.48, and the whole of it goes to the
        // state of destination. The poverty fund takes 2%, which is 0.49.
        d.vICMSUFDest = R("1,48");
    });
    n.Ide.idDest = TDestinoOperacao::doInterestadual;
    n.Ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
    // Turns the bakery set by Base into a private person in another state. The state registration
    // has to go as well, since this buyer is not a taxpayer.
    n.Dest.CNPJCPF = QStringLiteral("12345678909");
    n.Dest.indIEDest = TindIEDest::inNaoContribuinte;
    n.Dest.IE.clear();
    n.Dest.EnderDest.UF = QStringLiteral("RJ");
    n.Dest.EnderDest.cMun = 3304557;
    n.Dest.EnderDest.xMun = QStringLiteral("RIO DE JANEIRO");
    // Totais does not cover the amounts for the other state, so they are repeated here from the
    // single item.
    n.Total.ICMSTot.vFCPUFDest = R("0,49");
    n.Total.ICMSTot.vICMSUFDest = R("1,48");
}

// Issued by the tax office for a taxpayer.
void Avulsa(TNFe& n)
{
    // The empty lambda keeps the standard item as it is; what differs in this note is in the
    // header and the avulsa group.
    ComItem(n, [](TDetCollectionItem&) {});
    n.Ide.procEmi = TKvProcessoEmissao::peAvulsaFisco;
    TAvulsa& a = n.Avulsa;
    a.CNPJ = QStringLiteral("46377222000129");
    a.xOrgao = QStringLiteral("SECRETARIA DA FAZENDA");
    a.matr = QStringLiteral("12345");
    a.xAgente = QStringLiteral("AGENTE FISCAL");
    a.fone = QStringLiteral("1132323232");
    a.UF = QStringLiteral("SP");
    a.nDAR = QStringLiteral("DAR1");
    a.dEmi = QDate(2026, 12, 14);
    a.vDAR = R("10");
    a.repEmi = QStringLiteral("POSTO 1");
    a.dPag = QDate(2026, 12, 14);
}

void CodigoNumericoZero(TNFe& n)
{
    NFCeSimples(n);
    n.Ide.cNF = -2; // a code that really is zero: the key keeps eight zeros
}

// Layout 3.10: the payments of the NFC-e stand directly in infNFe.
void Layout310(TNFe& n)
{
    NFCeSimples(n);
    n.infNFe.Versao = 3.10;
}

// Layout 2.00: dates without time and the exit time apart.
void Layout200(TNFe& n)
{
    NFeCompleta(n);
    n.infNFe.Versao = 2.00;
    // The same time as in dSaiEnt. This layout writes a date without time, so the hour goes out in
    // an element of its own, hSaiEnt.
    n.Ide.hSaiEnt = QTime(11, 0, 0);
}

void Processada(TNFe& n)
{
    NFCeSimples(n);
    // With the protocol filled, the text comes out as nfeProc with the note and protNFe inside it,
    // and not as the bare note.
    TProcDFe& p = n.procNFe;
    p.tpAmb = TKvTipoAmbiente::taProducao;
    p.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
    p.dhRecbto = QDateTime(QDate(2026, 12, 15), QTime(10, 31, 2));
    p.nProt = QStringLiteral("135260000000001");
    p.digVal = QStringLiteral("abcdefghijklmnopqrstuvwxyz0=");
    p.cStat = 100;
    p.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
}

// ---- writing and reading

QString Escrever(TNFe& nfe, TKvTagAssinatura assinatura = TKvTagAssinatura::taSomenteSeAssinada)
{
    TNFeXmlWriter w(nfe);
    // The model is taken from the note, so a note read back is written under the same rules as the
    // one it came from. A model other than 65 is treated as an NF-e.
    w.ModeloDF = nfe.Ide.modelo == 65 ? TModeloDF::moNFCe : TModeloDF::moNFe;
    w.tpAmb = nfe.Ide.tpAmb;
    w.Opcoes().GerarTagAssinatura = assinatura;
    w.Opcoes().GerarPgtoVinc = true; // the round trip covers the group the shipped schema lacks
    // Blank space at the ends is cut, so the comparisons look at the document alone.
    return teste::Gerar(w).trimmed();
}

void Ler(const QString& xml, TNFe& nfe)
{
    TNFeXmlReader r(&nfe);
    r.Arquivo = xml;
    // A failed ASSERT leaves Ler but not the test that called it. The test goes on with the note
    // as far as it was read and will probably report a difference as well; this failure is the one
    // to look at first.
    ASSERT_TRUE(r.LerXml());
}

// Where two texts part, with some context on each side.
std::string Diferenca(const QString& a, const QString& b)
{
    // Stops at the first character that differs, or at the end of the shorter text when it is the
    // start of the other.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Shows 200 characters starting 80 before the difference: at position 500 the excerpt runs
    // from 420, at position 30 from the start, as a negative start is raised to zero.
    const qsizetype ini = qMax<qsizetype>(0, i - 80);
    return ("\nA: ..." + a.mid(ini, 200) + "\nB: ..." + b.mid(ini, 200)).toStdString();
}

// `marcas` is split at blanks, so a fragment cannot contain one. That is why elements with
// attributes appear without their closing bracket, as in <obsCont or <deduc.
struct Caso {
    const char* nome;
    void (*preencher)(TNFe&);
    bool esquema;       // only elements the official schema knows
    const char* marcas; // blank-separated fragments the first text must hold
};

// The names and the order are part of the kept file: DocumentosIguaisAosGuardados compares case by
// case in this order, and LeitorResisteAMutacoes finds its documents by name. After a case is
// added, renamed or moved, that file has to be written anew. A case with `esquema` false is
// skipped by the schema test.
const Caso Casos[] = {
    {"NFC-e do Simples com cartao, troco e QR", NFCeSimples, true,
     "<ICMSSN102> <card><tpIntegra>1</tpIntegra> <vTroco> <qrCode> <urlChave> <infRespTec> <infIntermed>"},
    {"NF-e com todos os grupos de fechamento", NFeCompleta, true,
     "<NFref><refNFe> <refNF> <retirada> <entrega> <autXML> <transporta> <retTransp> <veicTransp> <reboque> <lacres>"
     " <fat> <dup> <obsCont <obsFisco <procRef> <compra> ACUCAR <refNFP> <refCTe> <refECF> <obsItem> <gCred> <xPed>"},
    {"exportacao, cana e agropecuario", ExportacaoCanaEAgro, true,
     "<exportInd> <UFSaidaPais> <forDia <deduc> <defensivo>"},
    {"importacao com DI, II e IPI", Importacao, true, "<DI> <adi> <II> <IPITrib> <tpIntermedio>2</tpIntermedio>"},
    {"veiculo novo e rastro", Veiculo, true, "<veicProd> <rastro> <cCorDENATRAN>"},
    {"medicamento, NVE e escala", Medicamento, true, "<med> <NVE> <indEscala> <cBenef> <infAdProd> <vItem>"},
    {"arma", Arma, true, "<arma><tpArma>1</tpArma>"},
    {"combustivel GLP", Combustivel, true, "<comb> <pGLP> <CIDE> <encerrante> <pBio> <origComb>"},
    {"devolucao com IPI devolvido", Devolucao, true, "<finNFe>4</finNFe> <impostoDevol><pDevol>100.00</pDevol>"},
    {"interestadual para consumidor final", Interestadual, true, "<ICMSUFDest> <vICMSUFDest>1.48</vICMSUFDest>"},
    {"avulsa do fisco", Avulsa, true, "<avulsa> <nDAR>DAR1</nDAR> <procEmi>1</procEmi>"},
    {"servico com ISSQN", Servico, true, "<ISSQN> <ISSQNtot> <cRegTrib>6</cRegTrib> <retTrib>"},
    {"codigo numerico zero", CodigoNumericoZero, true, "<cNF>00000000</cNF>"},
    {"layout 3.10", Layout310, false, "<indPag>0</indPag> </transp><pag><tPag>03</tPag>"},
    {"layout 2.00", Layout200, false, "<dEmi>2026-12-15</dEmi> <hSaiEnt>11:00:00</hSaiEnt>"},
    {"documento processado", Processada, false, "<nfeProc <protNFe <nProt>135260000000001</nProt>"},
    {"ICMS00", IcmsNormal<TCSTIcms::cst00>, false, "<ICMS00>"},
    {"ICMS02", IcmsNormal<TCSTIcms::cst02>, false, "<ICMS02>"},
    {"ICMS10", IcmsNormal<TCSTIcms::cst10>, false, "<ICMS10>"},
    {"ICMS15", IcmsNormal<TCSTIcms::cst15>, false, "<ICMS15>"},
    {"ICMS20", IcmsNormal<TCSTIcms::cst20>, false, "<ICMS20>"},
    {"ICMS30", IcmsNormal<TCSTIcms::cst30>, false, "<ICMS30>"},
    {"ICMS40", IcmsNormal<TCSTIcms::cst40>, false, "<ICMS40>"},
    {"ICMS40 de CST 41", IcmsNormal<TCSTIcms::cst41>, false, "<ICMS40>"},
    {"ICMS40 de CST 50", IcmsNormal<TCSTIcms::cst50>, false, "<ICMS40>"},
    {"ICMS51", IcmsNormal<TCSTIcms::cst51>, false, "<ICMS51>"},
    {"ICMS53", IcmsNormal<TCSTIcms::cst53>, false, "<ICMS53>"},
    {"ICMS60", IcmsNormal<TCSTIcms::cst60>, false, "<ICMS60>"},
    {"ICMS61", IcmsNormal<TCSTIcms::cst61>, false, "<ICMS61>"},
    {"ICMS70", IcmsNormal<TCSTIcms::cst70>, false, "<ICMS70>"},
    {"ICMS80", IcmsNormal<TCSTIcms::cst80>, false, "<ICMS80><orig>0</orig><CST>80</CST></ICMS80>"},
    {"ICMS81", IcmsNormal<TCSTIcms::cst81>, false, "<ICMS81><orig>0</orig><CST>81</CST></ICMS81>"},
    {"ICMS90", IcmsNormal<TCSTIcms::cst90>, false, "<ICMS90>"},
    {"ICMSPart 10", IcmsNormal<TCSTIcms::cstPart10>, false, "<ICMSPart>"},
    {"ICMSPart 90", IcmsNormal<TCSTIcms::cstPart90>, false, "<ICMSPart>"},
    {"ICMSST 41", IcmsNormal<TCSTIcms::cstRep41>, false, "<ICMSST>"},
    {"ICMSST 60", IcmsNormal<TCSTIcms::cstRep60>, false, "<ICMSST>"},
    {"ICMSSN101", IcmsSimples<TCSOSNIcms::csosn101>, false, "<ICMSSN101>"},
    {"ICMSSN102", IcmsSimples<TCSOSNIcms::csosn102>, false, "<ICMSSN102>"},
    {"ICMSSN102 de CSOSN 400", IcmsSimples<TCSOSNIcms::csosn400>, false, "<ICMSSN102>"},
    {"ICMSSN201", IcmsSimples<TCSOSNIcms::csosn201>, false, "<ICMSSN201>"},
    {"ICMSSN202", IcmsSimples<TCSOSNIcms::csosn202>, false, "<ICMSSN202>"},
    {"ICMSSN500", IcmsSimples<TCSOSNIcms::csosn500>, false, "<ICMSSN500>"},
    {"ICMSSN900", IcmsSimples<TCSOSNIcms::csosn900>, false, "<ICMSSN900>"},
    {"PISAliq", PisCofins<TCSTPis::pis01, TCSTCofins::cof02>, false, "<PISAliq> <COFINSAliq> <PISST> <COFINSST>"},
    {"PISQtde", PisCofins<TCSTPis::pis03, TCSTCofins::cof03>, false, "<PISQtde> <COFINSQtde>"},
    {"PISNT", PisCofins<TCSTPis::pis07, TCSTCofins::cof08>, false, "<PISNT> <COFINSNT>"},
    {"PISOutr", PisCofins<TCSTPis::pis99, TCSTCofins::cof49>, false, "<PISOutr> <COFINSOutr>"},
    {"IBS/CBS regular e compra governamental", ReformaRegular, false,
     "<IS> <adRemIS> <gIBSCBS> <gDif> <pDevTrib>5.00</pDevTrib> <gRed> <gALCZFMCBS> <gTribRegular> <gTribCompraGov>"
     " <gCompraGov> <cIndOp>123456</cIndOp> <IBSCBSTot> <ISTot> <vNFTot>"},
    {"IBS/CBS monofasico ad rem", ReformaMonoECreditos, false,
     "<gIBSMonoAdRem> <gCBSMonoAdRem> <gMonoReten> <gMonoRet> <gpBioDiferenca> <gMono>"},
    {"IBS/CBS monofasico ad valorem", ReformaMonoAdValorem, false,
     "<gIBSMonoAdValorem> <gCBSMonoAdValorem> <pAliqMonoMun> <vCBSMonoRet>"},
    {"IBS/CBS credito presumido, estorno e pagamentos vinculados", ReformaCreditos, false,
     "<gCredPresOper> <gIBSCredPres> <gCBSCredPres> <gEstornoCred> <DFeReferenciado> <gPagAntecipado> <gPgtoVinc>"},
    {"IBS/CBS transferencia de credito", ReformaTransferencia, false, "<gTransfCred>"},
    {"IBS/CBS ajuste de competencia e zona franca", ReformaAjusteEZonaFranca, false,
     "<gAjusteCompet><competApur>2026-11</competApur> <gCredPresIBSZFM><competApur>2026-10</competApur>"},
};

TEST(NFeIdaEVolta, EscreverLerEscreverDaOMesmoTexto)
{
    for (const Caso& c : Casos) {
        SCOPED_TRACE(c.nome);
        TNFe origem;
        c.preencher(origem);
        const QString a = Escrever(origem);
        // The comparison alone would miss a group the writer drops, since it would be absent from
        // both texts. The fragments prove that what the case is about did reach the first one.
        for (const QString& marca : QString::fromUtf8(c.marcas).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(a.contains(marca)) << marca.toStdString() << "\n" << a.toStdString();
        TNFe lido;
        Ler(a, lido);
        const QString b = Escrever(lido);
        EXPECT_TRUE(a == b) << Diferenca(a, b);
        // Checked apart from the text, so a lost or repeated item is reported as such.
        EXPECT_EQ(lido.Det.Count(), origem.Det.Count());
    }
}

TEST(NFeIdaEVolta, DocumentosDoEsquemaValidam)
{
    // Without the variable the test fails and is not skipped, so a build that lacks the schemas
    // cannot pass by leaving this out.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"));
    const QString schema = QDir(qEnvironmentVariable("KALVO_SCHEMAS_NFE")).filePath(QStringLiteral("nfe_v4.00.xsd"));
    TDFeSSL ssl;
    // Chooses libxml2 for the XML work of this object, before the first validation.
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    for (const Caso& c : Casos) {
        if (!c.esquema)
            continue;
        SCOPED_TRACE(c.nome);
        TNFe origem;
        c.preencher(origem);
        // The official schema requires the Signature element in a note, so it is written even
        // though these notes are not signed.
        const QString a = Escrever(origem, TKvTagAssinatura::taSempre);
        QString erro;
        EXPECT_TRUE(ssl.Validar(a, schema, erro)) << erro.toStdString() << "\n" << a.toStdString();
        // Read back and written again it is still the same document.
        TNFe lido;
        Ler(a, lido);
        // The second text is not validated again: being equal to the first, it has the same
        // answer.
        const QString b = Escrever(lido, TKvTagAssinatura::taSempre);
        EXPECT_TRUE(a == b) << Diferenca(a, b);
    }
}

// The documents of the fixtures as an earlier writer wrote them: a change of the writer that
// moves a byte shows here. KALVO_REGRAVAR_GUARDADOS=1 writes the file anew from this writer.
TEST(NFeIdaEVolta, DocumentosIguaisAosGuardados)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_NFE_GUARDADOS"));
    QFile arquivo(qEnvironmentVariable("KALVO_NFE_GUARDADOS"));
    QString todos;
    for (const Caso& c : Casos) {
        TNFe origem;
        c.preencher(origem);
        // An entry is "== ", the name of the case, a line break, the document and a line break.
        // Both tests that use the file take it apart by this form.
        todos += QStringLiteral("== %1\n%2\n").arg(QString::fromUtf8(c.nome), Escrever(origem));
    }
    // In this mode nothing is compared: the file is overwritten and the test ends as passed. The
    // new file has to be looked over before it is kept, as it becomes the measure for later runs.
    if (qEnvironmentVariableIntValue("KALVO_REGRAVAR_GUARDADOS") == 1) {
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(todos.toUtf8());
        return;
    }
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << arquivo.fileName().toStdString();
    const QString guardados = QString::fromUtf8(arquivo.readAll());
    // Case by case, so a difference names its fixture.
    const QStringList esperados = guardados.split(QStringLiteral("== "), Qt::SkipEmptyParts);
    const QStringList obtidos = todos.split(QStringLiteral("== "), Qt::SkipEmptyParts);
    // Runs to the longer of the two lists. value() gives an empty text past the end, so a case
    // missing on one side shows as a difference and not as an access out of range.
    for (qsizetype i = 0; i < qMax(esperados.size(), obtidos.size()); ++i) {
        const QString e = esperados.value(i), o = obtidos.value(i);
        EXPECT_TRUE(e == o) << Diferenca(e, o);
    }
}

// Fixed-seed mutations of the kept documents (a consumer note, the one with every closing group,
// a processed one, the one with linked payments) are read or refused, never a crash.
TEST(NFeIdaEVolta, LeitorResisteAMutacoes)
{
    QFile arquivo(qEnvironmentVariable("KALVO_NFE_GUARDADOS"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << arquivo.fileName().toStdString();
    const QStringList guardados = QString::fromUtf8(arquivo.readAll()).split(QStringLiteral("== "), Qt::SkipEmptyParts);
    // One seed per document, 140 to 143, so a failing run can be repeated exactly.
    unsigned semente = 140;
    for (const char* nome : {"NFC-e do Simples com cartao, troco e QR", "NF-e com todos os grupos de fechamento",
                             "documento processado", "IBS/CBS credito presumido, estorno e pagamentos vinculados"}) {
        SCOPED_TRACE(nome);
        QByteArray documento;
        // The line break after the name is part of the match, so a name that begins another one is
        // not mistaken for it. The document is what follows that first line.
        for (const QString& g : guardados)
            if (g.startsWith(QString::fromUtf8(nome) + QLatin1Char('\n')))
                documento = g.mid(g.indexOf(QLatin1Char('\n')) + 1).trimmed().toUtf8();
        // Fails when a case was renamed in Casos or in the kept file but not in the list above;
        // without it the mutations would start from an empty text.
        ASSERT_FALSE(documento.isEmpty());
        // 200 altered copies for each document. The answer of LerXml is ignored on purpose: true
        // and false are both fine here, and each copy gets a new note and a new reader.
        kalvo::teste::LeituraResiste(kalvo::teste::Mutacoes(documento, 200, semente++), [](const QByteArray& m) {
            TNFe nfe;
            TNFeXmlReader r(&nfe);
            r.Arquivo = QString::fromUtf8(m);
            r.LerXml();
        });
    }
}

// The groups of CST 80 and 81 come back, but the official schema has no such groups: the check
// before signing refuses the document and says which element.
TEST(NFeIdaEVolta, GruposDeCST80E81RecusadosPeloEsquema)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("KALVO_SCHEMAS_NFE"));
    const QString schema = QDir(qEnvironmentVariable("KALVO_SCHEMAS_NFE")).filePath(QStringLiteral("nfe_v4.00.xsd"));
    TDFeSSL ssl;
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    for (const TCSTIcms cst : {TCSTIcms::cst80, TCSTIcms::cst81}) {
        const QString grupo = QStringLiteral("ICMS") + CSTIcmsParaCodigo(cst);
        SCOPED_TRACE(grupo.toStdString());
        TNFe origem;
        // Only the CST differs from the standard item, so the group is the sole cause of a
        // refusal.
        ComItem(origem, [&](TDetCollectionItem& it) { it.Imposto.ICMS.CST = cst; });
        const QString a = Escrever(origem, TKvTagAssinatura::taSempre);
        TNFe lido;
        Ler(a, lido);
        // The reader is more lenient than the schema: it takes the group that validation refuses
        // just below.
        EXPECT_EQ(lido.Det.Items(0).Imposto.ICMS.CST, cst);
        QString erro;
        EXPECT_FALSE(ssl.Validar(a, schema, erro));
        EXPECT_TRUE(erro.contains(grupo)) << erro.toStdString();
    }
}

// With the accents kept by the writer, they come back as they were.
TEST(NFeIdaEVolta, AcentosMantidosPeloEscritor)
{
    TNFe origem;
    NFeCompleta(origem);
    // Escrever has no parameter for accents, so the writer is set up here. Both writings have to
    // use it: with the default on one side, the texts would differ in the accents alone.
    const auto escrever = [](TNFe& nfe) {
        TNFeXmlWriter w(nfe);
        w.Opcoes().RetirarAcentos = false;
        return teste::Gerar(w).trimmed();
    };
    origem.Emit.xNome = QStringLiteral("MERCADO SÃO JOÃO & FILHOS");
    const QString a = escrever(origem);
    // Makes sure the option took effect. Without accents in the first text, the comparison at the
    // end would prove nothing about them.
    ASSERT_TRUE(a.contains(QStringLiteral("AÇÚCAR CRISTAL"))) << a.toStdString();
    TNFe lido;
    Ler(a, lido);
    EXPECT_EQ(lido.Emit.xNome, QStringLiteral("MERCADO SÃO JOÃO & FILHOS"));
    EXPECT_EQ(lido.Det.Items(1).Prod.xProd, QStringLiteral("AÇÚCAR CRISTAL 1KG"));
    const QString b = escrever(lido);
    EXPECT_TRUE(a == b) << Diferenca(a, b);
}

// A document written elsewhere, at an offset other than this computer's or this state's table
// (-02:00 of the former daylight saving, -04:00 of Amazonas, -05:00 of Acre), comes back at the
// same instants: each date-time keeps the offset it was read with, so the signed text is the same.
// A complete note with every date-time the writer writes: emission, exit, contingency and the
// protocol's reception.
void ComTodasAsDatas(TNFe& origem)
{
    TNFe protocolo;
    NFeCompleta(origem);
    Processada(protocolo);
    // The protocol is made on a note of its own and copied over. Running Processada on `origem`
    // would apply the consumer note's header and items on top of the complete one.
    origem.procNFe.Assign(protocolo.procNFe);
    origem.Ide.dhCont = QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0));
    origem.Ide.xJust = QStringLiteral("SEFAZ FORA DO AR NESTA MANHA");
}

TEST(NFeIdaEVolta, FusosLidosVoltamIguais)
{
    // Matches a time with an offset that ends its element and captures the time alone. The closing
    // bracket keeps the match at the end of an element's text.
    static const QRegularExpression momento(QStringLiteral("(T\\d\\d:\\d\\d:\\d\\d)[-+]\\d\\d:\\d\\d<"));
    for (const char* fuso : {"-02:00", "-03:00", "-04:00", "-05:00"}) {
        SCOPED_TRACE(fuso);
        TNFe origem;
        ComTodasAsDatas(origem);
        QString a = Escrever(origem);
        // Swaps the offset and keeps the clock, so T10:30:15-03:00 becomes T10:30:15-05:00. This
        // makes the document look written elsewhere without going through the writer's own table
        // of states.
        a.replace(momento, QStringLiteral("\\1") + QLatin1String(fuso) + QLatin1Char('<'));
        // The four dates have to be in the text with the new offset; a missing one would take no
        // part in the comparison.
        for (const char* tag : {"dhEmi", "dhSaiEnt", "dhCont", "dhRecbto"})
            ASSERT_TRUE(a.contains(QLatin1String(fuso) + QStringLiteral("</") + QLatin1String(tag))) << tag;
        TNFe lido;
        Ler(a, lido);
        EXPECT_EQ(lido.Ide.dEmi.time(), QTime(10, 30, 15)); // the time as written
        // The offset has to be kept inside the date that was read. Had the reader converted it to
        // local time, the instant would be right but the text would change.
        EXPECT_EQ(lido.Ide.dEmi.toString(Qt::ISODate).right(6), QLatin1String(fuso));
        const QString b = Escrever(lido);
        EXPECT_TRUE(a == b) << Diferenca(a, b);
    }
}

// A read note keeps its technical responsible's CSRT pair whatever this program's settings
// hold; the settings make the pair only of a note made here.
TEST(NFeIdaEVolta, CSRTDaNotaLidaVoltaComoVeio)
{
    const QString codigo = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    struct Caso {
        const char* nome;
        const char* lido;    // the pair in the document read, "" for none
        int idConfigurado;   // this program's settings
        const char* escrito; // what the second writing holds, "" for no pair
    };
    // The first two cases must give the pair back as read, whether or not the settings hold
    // another. The third must stay without a pair although one is configured.
    const Caso casos[] = {
        {"read, nothing configured", "<idCSRT>02</idCSRT><hashCSRT>nM6vC1b5mCe0w6d5xQ7cS2tT8pY=</hashCSRT>", 0,
         "<idCSRT>02</idCSRT><hashCSRT>nM6vC1b5mCe0w6d5xQ7cS2tT8pY=</hashCSRT>"},
        {"read, another configured", "<idCSRT>02</idCSRT><hashCSRT>nM6vC1b5mCe0w6d5xQ7cS2tT8pY=</hashCSRT>", 1,
         "<idCSRT>02</idCSRT><hashCSRT>nM6vC1b5mCe0w6d5xQ7cS2tT8pY=</hashCSRT>"},
        {"read without a pair, one configured", "", 1, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe origem;
        NFeCompleta(origem);
        QString a = Escrever(origem);
        // The pair is pasted into the text after fone because the fixture has none. When `lido` is
        // empty the replacement puts back what was there.
        a.replace(QStringLiteral("</fone></infRespTec>"),
                  QStringLiteral("</fone>") + QLatin1String(c.lido) + QStringLiteral("</infRespTec>"));
        TNFe lido;
        Ler(a, lido);
        TNFeXmlWriter w(lido);
        w.ModeloDF = TModeloDF::moNFe;
        w.tpAmb = lido.Ide.tpAmb;
        w.IdCSRT = c.idConfigurado;
        // Number and code go together: with number 0 the code is empty as well, which stands for
        // no configuration.
        w.CSRT = c.idConfigurado ? codigo : QString();
        const QString b = teste::Gerar(w).trimmed();
        // fone and the closing tag are part of what is searched, so an extra pair beside the
        // expected one would be found out.
        EXPECT_TRUE(b.contains(QStringLiteral("</fone>") + QLatin1String(c.escrito) + QStringLiteral("</infRespTec>")))
            << b.toStdString();
        if (!*c.lido)
            EXPECT_FALSE(b.contains(QStringLiteral("CSRT")));
        EXPECT_TRUE(w.ListaDeAlertas().filter(QStringLiteral("CSRT")).isEmpty());
    }

    // Made here: the settings' code with this note's key.
    TNFe aqui;
    NFeCompleta(aqui);
    TNFeXmlWriter w(aqui);
    w.ModeloDF = TModeloDF::moNFe;
    w.tpAmb = aqui.Ide.tpAmb;
    // Written as 01, in two digits.
    w.IdCSRT = 1;
    w.CSRT = codigo;
    const QString feito = teste::Gerar(w).trimmed();
    // The key is asked from the writer after the note was written, as the hash depends on it. The
    // expected hash comes from the same function the program offers, so this checks the inputs and
    // the place, not the algorithm.
    EXPECT_TRUE(feito.contains(QStringLiteral("<idCSRT>01</idCSRT><hashCSRT>") + CalcularHashCSRT(codigo, w.ChaveNFe())
                               + QStringLiteral("</hashCSRT></infRespTec>")));
}

// "Z" is no form the schema allows, but it names an instant: read as UTC and written back as
// +00:00, never as the state's offset with the same clock time.
TEST(NFeIdaEVolta, ZLidoComoUTCVoltaComoMaisZero)
{
    static const QRegularExpression momento(QStringLiteral("(T\\d\\d:\\d\\d:\\d\\d)[-+]\\d\\d:\\d\\d<"));
    struct Caso {
        const char* fim; // what follows the seconds
    };
    // An upper-case Z, one after a fraction of a second, and a lower-case one must mean the same.
    for (const Caso& c : {Caso{"Z"}, Caso{".250Z"}, Caso{"z"}}) {
        SCOPED_TRACE(c.fim);
        TNFe origem;
        ComTodasAsDatas(origem);
        QString a = Escrever(origem);
        a.replace(momento, QStringLiteral("\\1") + QLatin1String(c.fim) + QLatin1Char('<'));
        TNFe lido;
        Ler(a, lido);
        const QDateTime utc(QDate(2026, 12, 15), QTime(10, 30, 15), Qt::UTC);
        // Two QDateTime values are equal when they name the same instant, whatever their offsets,
        // so the offset is checked separately below. In the second case this also shows that the
        // .250 is dropped.
        EXPECT_EQ(lido.Ide.dEmi, utc);
        EXPECT_EQ(lido.Ide.dEmi.offsetFromUtc(), 0);
        const QString b = Escrever(lido);
        for (const char* tag : {"dhEmi", "dhSaiEnt", "dhCont", "dhRecbto"})
            EXPECT_TRUE(b.contains(QStringLiteral("+00:00</") + QLatin1String(tag))) << tag;
        EXPECT_TRUE(b.contains(QStringLiteral("<dhEmi>2026-12-15T10:30:15+00:00</dhEmi>")));
        EXPECT_FALSE(b.contains(QLatin1Char('Z') + QStringLiteral("</")));
        // written once more, the instant holds
        TNFe relido;
        Ler(b, relido);
        EXPECT_EQ(relido.Ide.dEmi, utc);
        // From here on the text is stable: the form +00:00 comes back unchanged.
        EXPECT_EQ(Escrever(relido), b);
    }
}

// ---- the tables of rows

// A code other than the default for each enumeration row; CST and CSOSN choose the group.
const std::pair<const char*, const char*> CodigosDeAmostra[] = {
    {"orig", "2"},          {"modBC", "2"},           {"modBCST", "5"},   {"motDesICMS", "7"},  {"motDesICMSST", "9"},
    {"indDeduzDeson", "1"}, {"motRedAdRem", "1"},     {"cSitTrib", "R"},  {"indISS", "2"},      {"indIncentivo", "2"},
    {"indSomaPISST", "1"},  {"indSomaCOFINSST", "0"}, {"cRegTrib", "5"},  {"modFrete", "2"},    {"tpOp", "2"},
    {"condVeic", "3"},      {"tpArma", "1"},          {"indImport", "1"}, {"tpViaTransp", "4"}, {"tpIntermedio", "2"},
};

// Every row of the table gets a value of its own: k+1 for values, a text, a sample code.
template <class T>
void PreencherLinhas(std::span<const campos::TCampo<T>> tabela, T& g)
{
    // Counts the rows, not just the numeric ones, so the values differ from row to row and two
    // swapped fields are noticed. Row 4 gives 4 as an amount, 1004 as digits, RJ000004 as text and
    // 5 January as a date.
    int k = 0;
    // A row points to one member of the group: an amount, an integer, a text or a date. If none of
    // these is set, the row is an enumeration with a pair of functions to and from its code. CST
    // and CSOSN are skipped, so the caller has to set them.
    for (const campos::TCampo<T>& c : tabela) {
        ++k;
        if (c.valor)
            g.*c.valor = Currency::FromInt(k);
        else if (c.inteiro)
            g.*c.inteiro = k;
        else if (c.texto && c.formato == campos::TFormato::Digitos)
            g.*c.texto = QString::number(1000 + k);
        else if (c.texto)
            g.*c.texto = QStringLiteral("RJ%1").arg(k, 6, 10, QLatin1Char('0'));
        else if (c.data)
            g.*c.data = QDate(2026, 1, 1).addDays(k);
        else if (std::strcmp(c.tag, "CST") != 0 && std::strcmp(c.tag, "CSOSN") != 0) {
            // A new enumeration row needs a sample in CodigosDeAmostra; the failure names the
            // missing tag. The sample should differ from the default, or a value lost on the way
            // would look like one carried over.
            const auto* amostra = std::find_if(std::begin(CodigosDeAmostra), std::end(CodigosDeAmostra),
                                               [&](const auto& a) { return std::strcmp(a.first, c.tag) == 0; });
            ASSERT_NE(amostra, std::end(CodigosDeAmostra)) << "sem codigo de amostra: " << c.tag;
            c.codigo.deCodigo(g, QString::fromLatin1(amostra->second));
            // Translating the code back shows that the sample is known to the table and did not
            // end up as some other value.
            ASSERT_EQ(c.codigo.paraCodigo(g), QString::fromLatin1(amostra->second)) << c.tag;
        }
    }
}

// The rows written inside `grupo` come back as they went; every element there has a row.
// Returns the tags it found written.
template <class T>
QSet<QString> ConferirLinhas(std::span<const campos::TCampo<T>> tabela, const T& origem, const T& lido,
                             const QString& grupo)
{
    QSet<QString> escritas;
    // Matches an element that holds text and no other element: the backward reference asks for the
    // same name at the close. Opening tags of groups do not match, so a whole group can be passed
    // in.
    static const QRegularExpression elemento(QStringLiteral("<(\\w+)>[^<]*</\\1>"));
    for (auto m = elemento.globalMatch(grupo); m.hasNext();) {
        const QString tag = m.next().captured(1);
        const auto c = std::find_if(tabela.begin(), tabela.end(),
                                     [&](const campos::TCampo<T>& r) { return tag == QLatin1String(r.tag); });
        // An element the writer produces without a row is something the table does not know. It is
        // reported, and the rest of the group is still checked.
        if (c == tabela.end()) {
            ADD_FAILURE() << "elemento sem linha na tabela: " << tag.toStdString();
            continue;
        }
        escritas.insert(tag);
        // The comparison is between the two models and not with the text. A rounding by the writer
        // would show here, since the source keeps the full value.
        if (c->valor)
            EXPECT_EQ(lido.*c->valor, origem.*c->valor) << c->tag;
        else if (c->inteiro)
            EXPECT_EQ(lido.*c->inteiro, origem.*c->inteiro) << c->tag;
        else if (c->texto)
            EXPECT_EQ(lido.*c->texto, origem.*c->texto) << c->tag;
        else if (c->data)
            EXPECT_EQ(lido.*c->data, origem.*c->data) << c->tag;
        else
            EXPECT_EQ(c->codigo.paraCodigo(lido), c->codigo.paraCodigo(origem)) << c->tag;
    }
    return escritas;
}

// The other half of the check. ConferirLinhas finds elements without a row; this finds rows
// without an element. `escritas` may be gathered over several documents, as one layout or code
// seldom writes the whole table.
template <class T>
void TodaLinhaEscrita(std::span<const campos::TCampo<T>> tabela, const QSet<QString>& escritas)
{
    for (const campos::TCampo<T>& c : tabela)
        EXPECT_TRUE(escritas.contains(QLatin1String(c.tag))) << "linha que o escritor nunca escreve: " << c.tag;
}

// Every ICMS path, every row filled: what the writer writes the reader reads back; the list of
// group names holds exactly the groups the writer writes.
TEST(NFeIdaEVolta, LinhasDoICMSVaoEVoltam)
{
    QSet<QString> escritas, grupos;
    // Writes one note with the given regime and codes and adds its findings to `escritas` and
    // `grupos`. An ASSERT or a plain return leaves only this one combination.
    const auto caso = [&](TCRT crt, TCSTIcms cst, TCSOSNIcms csosn) {
        TNFe origem;
        ComItem(origem, [&](TDetCollectionItem& it) {
            // The rows are filled before the codes are set; PreencherLinhas leaves both codes
            // alone, so the standard item's CST would otherwise remain.
            PreencherLinhas(campos::ICMS(), it.Imposto.ICMS);
            it.Imposto.ICMS.CST = cst;
            it.Imposto.ICMS.CSOSN = csosn;
        });
        origem.Emit.CRT = crt;
        const QString a = Escrever(origem);
        // The name right after the opening ICMS tag is the group chosen by the writer, for example
        // ICMS00 or ICMSSN102.
        static const QRegularExpression interno(QStringLiteral("<ICMS><(\\w+)>"));
        const QString nome = interno.match(a).captured(1);
        ASSERT_FALSE(nome.isEmpty()) << a.toStdString();
        if (nome == QLatin1String("ICMS") || nome == QLatin1String("ICMSSN"))
            return; // a CST or CSOSN without a group of its own
        SCOPED_TRACE(nome.toStdString());
        const auto lista = campos::GruposICMS();
        EXPECT_NE(std::find(lista.begin(), lista.end(), nome), lista.end()) << "grupo fora da lista";
        grupos.insert(nome);
        TNFe lido;
        Ler(a, lido);
        const QString fim = QStringLiteral("</") + nome + QLatin1Char('>');
        const qsizetype ini = a.indexOf(QStringLiteral("<ICMS><") + nome);
        // Runs from the outer opening tag to just before the group's closing tag. The two opening
        // tags at the front hold no text of their own and are passed over by ConferirLinhas.
        const QString grupo = a.mid(ini, a.indexOf(fim, ini) - ini);
        escritas += ConferirLinhas(campos::ICMS(), origem.Det.Items(0).Imposto.ICMS, lido.Det.Items(0).Imposto.ICMS,
                                   grupo);
    };
    // Walks the enumeration by number, from zero to the value named here. This needs the values to
    // be consecutive and that one to be the last; a value declared after it would be left out
    // without notice.
    for (int v = 0; v <= int(TCSTIcms::cstICMSPrevisto); ++v)
        caso(TCRT::crtRegimeNormal, TCSTIcms(v), TCSOSNIcms::csosnVazio);
    for (int v = 0; v <= int(TCSOSNIcms::csosn900); ++v)
        caso(TCRT::crtSimplesNacional, TCSTIcms::cstVazio, TCSOSNIcms(v));
    // Checked on the union: no single CST writes the whole table.
    TodaLinhaEscrita(campos::ICMS(), escritas);
    // With the search inside `caso`, this proves the list in both directions: no written group is
    // missing from it, and no listed group goes unwritten.
    for (const char* nome : campos::GruposICMS())
        EXPECT_TRUE(grupos.contains(QLatin1String(nome))) << "grupo que o escritor nunca escreve: " << nome;
}

// The groups written whole, row after row, in one document.
TEST(NFeIdaEVolta, LinhasDosGruposInteirosVaoEVoltam)
{
    TNFe origem;
    ComItem(origem, [](TDetCollectionItem& it) {
        PreencherLinhas(campos::II(), it.Imposto.II);
        PreencherLinhas(campos::ICMSUFDest(), it.Imposto.ICMSUFDest);
    });
    // Overwrites what Totais computed. The totals no longer match the item, which does not matter
    // here: the test is about carrying values, not adding them up.
    PreencherLinhas(campos::ICMSTot(), origem.Total.ICMSTot);
    PreencherLinhas(campos::retTrib(), origem.Total.retTrib);
    const QString a = Escrever(origem);
    TNFe lido;
    Ler(a, lido);
    // Takes the first element of that name up to its closing tag. The angle bracket is part of the
    // search, so II is not found inside a longer name.
    const auto grupo = [&](const char* nome) {
        const qsizetype ini = a.indexOf(QStringLiteral("<%1>").arg(QLatin1String(nome)));
        return a.mid(ini, a.indexOf(QStringLiteral("</%1>").arg(QLatin1String(nome)), ini) - ini);
    };
    TodaLinhaEscrita(campos::ICMSTot(),
                     ConferirLinhas(campos::ICMSTot(), origem.Total.ICMSTot, lido.Total.ICMSTot, grupo("ICMSTot")));
    TodaLinhaEscrita(campos::retTrib(),
                     ConferirLinhas(campos::retTrib(), origem.Total.retTrib, lido.Total.retTrib, grupo("retTrib")));
    const TImposto& ida = origem.Det.Items(0).Imposto;
    const TImposto& volta = lido.Det.Items(0).Imposto;
    TodaLinhaEscrita(campos::II(), ConferirLinhas(campos::II(), ida.II, volta.II, grupo("II")));
    TodaLinhaEscrita(campos::ICMSUFDest(),
                     ConferirLinhas(campos::ICMSUFDest(), ida.ICMSUFDest, volta.ICMSUFDest, grupo("ICMSUFDest")));
}

// The service group, also in the 2.00 layouts: the only ones with the situation code, and
// without the incentive indicator, which keeps its value when read.
TEST(NFeIdaEVolta, LinhasDoISSQNVaoEVoltam)
{
    QSet<QString> escritas;
    // Neither layout writes the whole table, so the rows are gathered over both and checked after
    // the loop.
    for (const double versao : {4.00, 2.00}) {
        SCOPED_TRACE(versao);
        TNFe origem;
        ComItem(origem, [](TDetCollectionItem& it) { PreencherLinhas(campos::ISSQN(), it.Imposto.ISSQN); });
        origem.infNFe.Versao = versao;
        const QString a = Escrever(origem);
        TNFe lido;
        Ler(a, lido);
        const qsizetype ini = a.indexOf(QStringLiteral("<ISSQN>"));
        ASSERT_GE(ini, 0) << a.toStdString();
        escritas += ConferirLinhas(campos::ISSQN(), origem.Det.Items(0).Imposto.ISSQN, lido.Det.Items(0).Imposto.ISSQN,
                                   a.mid(ini, a.indexOf(QStringLiteral("</ISSQN>"), ini) - ini));
        // An element absent from the document must not change the field. The comparison is with a
        // newly built group, because the source holds the sample code and not the default.
        if (versao < 3.10) {
            ASSERT_FALSE(a.contains(QStringLiteral("<indIncentivo>")));
            EXPECT_EQ(lido.Det.Items(0).Imposto.ISSQN.indIncentivo, TISSQN().indIncentivo);
        }
    }
    TodaLinhaEscrita(campos::ISSQN(), escritas);
}

// The first `nome` group of `a`, without the inner groups named, which have tables of their own.
QString Trecho(const QString& a, const char* nome, std::initializer_list<const char*> internos = {})
{
    const QString abre = QStringLiteral("<%1>").arg(QLatin1String(nome));
    const QString fecha = QStringLiteral("</%1>").arg(QLatin1String(nome));
    // The closing bracket keeps PIS from matching PISST. It also means the group must have no
    // attributes.
    const qsizetype ini = a.indexOf(abre);
    if (ini < 0) {
        // Reported here, with the whole text. The empty answer then makes ConferirLinhas find
        // nothing, so later failures about missing rows are a consequence of this one.
        ADD_FAILURE() << "grupo nao escrito: " << nome << "\n" << a.toStdString();
        return {};
    }
    QString trecho = a.mid(ini, a.indexOf(fecha, ini) + fecha.size() - ini);
    // Inner groups may use the same element names as the outer one, as vICMS does in several, and
    // would be compared with the wrong table. The match is the shortest possible, so two volumes
    // in a row are removed one by one.
    for (const char* i : internos)
        trecho.remove(QRegularExpression(QStringLiteral("<%1>.*?</%1>").arg(QLatin1String(i))));
    return trecho;
}

// Rows of several tables that fill one group.
template <class T>
std::vector<campos::TCampo<T>> Juntas(std::initializer_list<std::span<const campos::TCampo<T>>> tabelas)
{
    // The rows are copied, so the result has to stay alive for as long as a span over it is in
    // use.
    std::vector<campos::TCampo<T>> todas;
    for (const auto& t : tabelas)
        todas.insert(todas.end(), t.begin(), t.end());
    return todas;
}

// Takes back rows that PreencherLinhas has filled. The tags named must be rows of amounts, as the
// member pointer is used without a check.
template <class T>
void ZerarLinhas(std::span<const campos::TCampo<T>> tabela, T& g, std::initializer_list<const char*> tags)
{
    for (const char* tag : tags)
        g.*campos::Campo(tabela, tag).valor = Currency();
}

// Every form of PIS, COFINS, their substitution groups and IPI, every row filled; with the
// quantity form the rate form stays empty, or the quantity would win.
TEST(NFeIdaEVolta, LinhasDosTributosDoItemVaoEVoltam)
{
    struct Forma {
        const char* nome;
        TCSTPis pis;
        TCSTCofins cofins;
        TCstIpi ipi;
        bool quantidade;
        double versao;
    };
    // Each tax needs its own code for a form, so a row sets the three together. The quantity rows
    // and the rate rows are both present, because no single form writes the two.
    const Forma formas[] = {
        {"aliquota", TCSTPis::pis01, TCSTCofins::cof02, TCstIpi::ipi50, false, 4.00},
        {"quantidade", TCSTPis::pis03, TCSTCofins::cof03, TCstIpi::ipi49, true, 4.00},
        {"nao tributado", TCSTPis::pis07, TCSTCofins::cof04, TCstIpi::ipi53, false, 4.00},
        {"outras por quantidade", TCSTPis::pis49, TCSTCofins::cof99, TCstIpi::ipi99, true, 4.00},
        {"outras por aliquota em 3.10", TCSTPis::pis99, TCSTCofins::cof49, TCstIpi::ipi00, false, 3.10},
    };
    // IPI is spread over an outer group and an inner one, both stored in TIPI, so their rows are
    // searched as one table. This vector is what the spans below point into.
    const auto ipi = Juntas({campos::IPI(), campos::IPITrib()});
    QSet<QString> pis, cofins, pisST, cofinsST, escritasIPI;
    for (const Forma& f : formas) {
        SCOPED_TRACE(f.nome);
        TNFe origem;
        ComItem(origem, [&](TDetCollectionItem& it) {
            TImposto& imp = it.Imposto;
            PreencherLinhas(campos::PIS(), imp.PIS);
            PreencherLinhas(campos::COFINS(), imp.COFINS);
            PreencherLinhas(campos::PISST(), imp.PISST);
            PreencherLinhas(campos::COFINSST(), imp.COFINSST);
            // The span type is written out because a vector is not converted to a span while the
            // template's type is being deduced.
            PreencherLinhas(std::span<const campos::TCampo<TIPI>>(ipi), imp.IPI);
            // After the filling, which leaves the CST rows alone; the codes from NovoItem would
            // otherwise decide the form.
            imp.PIS.CST = f.pis;
            imp.COFINS.CST = f.cofins;
            imp.IPI.CST = f.ipi;
            if (!f.quantidade) {
                ZerarLinhas(campos::PIS(), imp.PIS, {"qBCProd", "vAliqProd"});
                ZerarLinhas(campos::COFINS(), imp.COFINS, {"qBCProd", "vAliqProd"});
                ZerarLinhas(campos::PISST(), imp.PISST, {"qBCProd", "vAliqProd"});
                ZerarLinhas(campos::COFINSST(), imp.COFINSST, {"qBCProd", "vAliqProd"});
                ZerarLinhas(campos::IPITrib(), imp.IPI, {"qUnid", "vUnid"});
            }
        });
        // Set after ComItem, since Base puts the note in layout 4.00.
        origem.infNFe.Versao = f.versao;
        const QString a = Escrever(origem);
        TNFe lido;
        Ler(a, lido);
        const TImposto& ida = origem.Det.Items(0).Imposto;
        const TImposto& volta = lido.Det.Items(0).Imposto;
        pis += ConferirLinhas(campos::PIS(), ida.PIS, volta.PIS, Trecho(a, "PIS"));
        cofins += ConferirLinhas(campos::COFINS(), ida.COFINS, volta.COFINS, Trecho(a, "COFINS"));
        pisST += ConferirLinhas(campos::PISST(), ida.PISST, volta.PISST, Trecho(a, "PISST"));
        cofinsST += ConferirLinhas(campos::COFINSST(), ida.COFINSST, volta.COFINSST, Trecho(a, "COFINSST"));
        escritasIPI += ConferirLinhas(std::span<const campos::TCampo<TIPI>>(ipi), ida.IPI, volta.IPI, Trecho(a, "IPI"));
    }
    // A row counts as written if one of the five forms wrote it.
    TodaLinhaEscrita(campos::PIS(), pis);
    TodaLinhaEscrita(campos::COFINS(), cofins);
    TodaLinhaEscrita(campos::PISST(), pisST);
    TodaLinhaEscrita(campos::COFINSST(), cofinsST);
    TodaLinhaEscrita(std::span<const campos::TCampo<TIPI>>(ipi), escritasIPI);
}

TEST(NFeIdaEVolta, LinhasDoTotalDeServicosVaoEVoltam)
{
    TNFe origem;
    // A standard product item is enough: the service totals are written from their own values and
    // need no service among the items.
    ComItem(origem, [](TDetCollectionItem&) {});
    PreencherLinhas(campos::ISSQNtot(), origem.Total.ISSQNtot);
    const QString a = Escrever(origem);
    TNFe lido;
    Ler(a, lido);
    TodaLinhaEscrita(campos::ISSQNtot(), ConferirLinhas(campos::ISSQNtot(), origem.Total.ISSQNtot, lido.Total.ISSQNtot,
                                                        Trecho(a, "ISSQNtot")));
}

TEST(NFeIdaEVolta, LinhasDoTransporteVaoEVoltam)
{
    TNFe origem;
    ComItem(origem, [](TDetCollectionItem&) {});
    TTransp& t = origem.Transp;
    PreencherLinhas(campos::transp(), t);
    PreencherLinhas(campos::transporta(), t.Transporta);
    t.Transporta.IE = QStringLiteral("110042490114"); // the writer keeps only its digits
    PreencherLinhas(campos::retTransp(), t.retTransp);
    // A vehicle is a TPlaca with a type of its own, while the table is declared for TPlaca. The
    // cast makes the template work with the base class; the comparisons below name TPlaca
    // explicitly for the same reason.
    PreencherLinhas(campos::veicTransp(), static_cast<TPlaca&>(t.veicTransp));
    PreencherLinhas(campos::reboque(), static_cast<TPlaca&>(t.Reboque.New()));
    TVolCollectionItem& v = t.Vol.New();
    PreencherLinhas(campos::vol(), v);
    PreencherLinhas(campos::lacres(), v.Lacres.New());
    const QString a = Escrever(origem);
    TNFe lido;
    Ler(a, lido);
    const TTransp& l = lido.Transp;
    // The outer group has few elements of its own. The inner ones are taken out first, because
    // their elements have no row in this table and would be reported.
    TodaLinhaEscrita(campos::transp(),
                     ConferirLinhas(campos::transp(), t, l,
                                    Trecho(a, "transp", {"transporta", "retTransp", "veicTransp", "reboque", "vol"})));
    TodaLinhaEscrita(campos::transporta(),
                     ConferirLinhas(campos::transporta(), t.Transporta, l.Transporta, Trecho(a, "transporta")));
    TodaLinhaEscrita(campos::retTransp(),
                     ConferirLinhas(campos::retTransp(), t.retTransp, l.retTransp, Trecho(a, "retTransp")));
    TodaLinhaEscrita(campos::veicTransp(),
                     ConferirLinhas<TPlaca>(campos::veicTransp(), t.veicTransp, l.veicTransp, Trecho(a, "veicTransp")));
    // Counted before the first entry is taken, so a list that was not read ends the test with a
    // clear message.
    ASSERT_EQ(l.Reboque.Count(), 1);
    TodaLinhaEscrita(campos::reboque(), ConferirLinhas<TPlaca>(campos::reboque(), t.Reboque.Items(0),
                                                               l.Reboque.Items(0), Trecho(a, "reboque")));
    ASSERT_EQ(l.Vol.Count(), 1);
    ASSERT_EQ(l.Vol.Items(0).Lacres.Count(), 1);
    TodaLinhaEscrita(campos::vol(), ConferirLinhas(campos::vol(), v, l.Vol.Items(0), Trecho(a, "vol", {"lacres"})));
    TodaLinhaEscrita(campos::lacres(), ConferirLinhas(campos::lacres(), v.Lacres.Items(0),
                                                      l.Vol.Items(0).Lacres.Items(0), Trecho(a, "lacres")));
}

// The product's own groups in the layouts that write each of their rows: 4.00, 3.10 and the
// fuel ICMS groups of the layouts before 2.00.
TEST(NFeIdaEVolta, LinhasDosGruposDoProdutoVaoEVoltam)
{
    // The rows of the outer export group and its inner part belong to one type. `exporta` looks
    // into `exportacao`, which is why the vector has a name and is not a temporary.
    const auto exportacao = Juntas({campos::detExport(), campos::exportInd()});
    const std::span<const campos::TCampo<TdetExportCollectionItem>> exporta(exportacao);
    QSet<QString> di, adi, exp, rastro, veic, med, arma, comb, cide, enc, orig, icmsComb, inter, cons;
    // Three layouts for one set of tables: 4.00 has the batches of rastro, 1.10 the ICMS groups
    // inside the fuel, and what remains is covered between them. The sets gather the rows over the
    // three.
    for (const double versao : {4.00, 3.10, 1.10}) {
        SCOPED_TRACE(versao);
        TNFe origem;
        ComItem(origem, [&](TDetCollectionItem& it) {
            TProd& p = it.Prod;
            TDICollectionItem& d = p.DI.New();
            PreencherLinhas(campos::DI(), d);
            PreencherLinhas(campos::adi(), d.adi.New());
            TdetExportCollectionItem& e = p.detExport.New();
            PreencherLinhas(exporta, e);
            // Replaces the generated value with a key of 44 digits. It comes after the filling, or
            // the filling would overwrite it.
            e.chNFe = QStringLiteral("35261111222333000181550010000012341123456780");
            PreencherLinhas(campos::rastro(), p.rastro.New());
            PreencherLinhas(campos::veicProd(), p.veicProd);
            PreencherLinhas(campos::med(), p.med.New());
            PreencherLinhas(campos::arma(), p.arma.New());
            TComb& c = p.comb;
            PreencherLinhas(campos::comb(), c);
            c.cProdANP = 210203001; // liquefied gas, which has the shares
            PreencherLinhas(campos::CIDE(), c.CIDE);
            PreencherLinhas(campos::encerrante(), c.encerrante);
            PreencherLinhas(campos::origComb(), c.origComb.New());
            // Filled in the three layouts alike, but looked for in 1.10 alone, as the later ones
            // do not write them.
            PreencherLinhas(campos::ICMSComb(), c.ICMS);
            PreencherLinhas(campos::ICMSInter(), c.ICMSInter);
            PreencherLinhas(campos::ICMSCons(), c.ICMSCons);
        });
        origem.infNFe.Versao = versao;
        const QString a = Escrever(origem);
        TNFe lido;
        Ler(a, lido);
        const TProd& ida = origem.Det.Items(0).Prod;
        const TProd& volta = lido.Det.Items(0).Prod;
        ASSERT_EQ(volta.DI.Count(), 1);
        ASSERT_EQ(volta.DI.Items(0).adi.Count(), 1);
        di += ConferirLinhas(campos::DI(), ida.DI.Items(0), volta.DI.Items(0), Trecho(a, "DI", {"adi"}));
        adi += ConferirLinhas(campos::adi(), ida.DI.Items(0).adi.Items(0), volta.DI.Items(0).adi.Items(0),
                              Trecho(a, "adi"));
        ASSERT_EQ(volta.detExport.Count(), 1);
        exp += ConferirLinhas(exporta, ida.detExport.Items(0), volta.detExport.Items(0), Trecho(a, "detExport"));
        // The groups a layout does not write are not looked for: Trecho would report them as
        // missing.
        if (versao >= 4.00) {
            ASSERT_EQ(volta.rastro.Count(), 1);
            rastro += ConferirLinhas(campos::rastro(), ida.rastro.Items(0), volta.rastro.Items(0), Trecho(a, "rastro"));
        }
        if (versao >= 2.00)
            veic += ConferirLinhas(campos::veicProd(), ida.veicProd, volta.veicProd, Trecho(a, "veicProd"));
        ASSERT_EQ(volta.med.Count(), 1);
        med += ConferirLinhas(campos::med(), ida.med.Items(0), volta.med.Items(0), Trecho(a, "med"));
        ASSERT_EQ(volta.arma.Count(), 1);
        arma += ConferirLinhas(campos::arma(), ida.arma.Items(0), volta.arma.Items(0), Trecho(a, "arma"));
        const TComb& ci = ida.comb;
        const TComb& cv = volta.comb;
        comb +=
            ConferirLinhas(campos::comb(), ci, cv,
                           Trecho(a, "comb", {"CIDE", "encerrante", "origComb", "ICMSComb", "ICMSInter", "ICMSCons"}));
        cide += ConferirLinhas(campos::CIDE(), ci.CIDE, cv.CIDE, Trecho(a, "CIDE"));
        // The fuel changes with the layout: the meter readings and origins from 2.00 on, the three
        // ICMS groups before it.
        if (versao >= 2.00) {
            enc += ConferirLinhas(campos::encerrante(), ci.encerrante, cv.encerrante, Trecho(a, "encerrante"));
            ASSERT_EQ(cv.origComb.Count(), 1);
            orig +=
                ConferirLinhas(campos::origComb(), ci.origComb.Items(0), cv.origComb.Items(0), Trecho(a, "origComb"));
        } else {
            icmsComb += ConferirLinhas(campos::ICMSComb(), ci.ICMS, cv.ICMS, Trecho(a, "ICMSComb"));
            inter += ConferirLinhas(campos::ICMSInter(), ci.ICMSInter, cv.ICMSInter, Trecho(a, "ICMSInter"));
            cons += ConferirLinhas(campos::ICMSCons(), ci.ICMSCons, cv.ICMSCons, Trecho(a, "ICMSCons"));
        }
    }
    // Here the three layouts have to cover the tables between them; a row that none of them writes
    // is named.
    TodaLinhaEscrita(campos::DI(), di);
    TodaLinhaEscrita(campos::adi(), adi);
    TodaLinhaEscrita(exporta, exp);
    TodaLinhaEscrita(campos::rastro(), rastro);
    TodaLinhaEscrita(campos::veicProd(), veic);
    TodaLinhaEscrita(campos::med(), med);
    TodaLinhaEscrita(campos::arma(), arma);
    TodaLinhaEscrita(campos::comb(), comb);
    TodaLinhaEscrita(campos::CIDE(), cide);
    TodaLinhaEscrita(campos::encerrante(), enc);
    TodaLinhaEscrita(campos::origComb(), orig);
    TodaLinhaEscrita(campos::ICMSComb(), icmsComb);
    TodaLinhaEscrita(campos::ICMSInter(), inter);
    TodaLinhaEscrita(campos::ICMSCons(), cons);
}

// ---- the reader's deliberate changes

TEST(NFeIdaEVolta, DiferencaDeBiocombustivelAdValoremNaoELida)
{
    TNFe origem;
    ReformaMonoAdValorem(origem);
    // The same group under the ad rem taxation is read, as the ad rem case in Casos shows. Here it
    // is put under ad valorem, where the reader passes over it.
    origem.Det.Items(0).Imposto.IBSCBS.gIBSCBSMono.gIBSMonoAdValorem.gpBioDiferenca = {{}, 2, 0.6};
    const QString a = Escrever(origem);
    // The quantity goes out with four decimals and the amount with two, so 2 and 0.6 appear as
    // 2.0000 and 0.60.
    const QString bio = QStringLiteral("<gpBioDiferenca><qBCBioComb>2.0000</qBCBioComb>"
                                       "<vIBSDiferenca>0.60</vIBSDiferenca></gpBioDiferenca>");
    ASSERT_TRUE(a.contains(bio)) << a.toStdString();
    TNFe lido;
    Ler(a, lido);
    EXPECT_EQ(lido.Det.Items(0).Imposto.IBSCBS.gIBSCBSMono.gIBSMonoAdValorem.gpBioDiferenca.qBCBioComb, 0.0);
    const QString b = Escrever(lido);
    // The second text has to be the first without this group and otherwise unchanged. The removal
    // works on a copy, as `a` is still the reference.
    const QString esperado = QString(a).remove(bio);
    EXPECT_TRUE(esperado == b) << Diferenca(esperado, b);
}

TEST(NFeIdaEVolta, ItensRenumeradosPelaPosicao)
{
    TNFe origem;
    NFeCompleta(origem);
    // Changed after the fixture, which had numbered them 1 and 2. The gap and the start at 5 rule
    // out a reader that copies the number or subtracts a constant.
    origem.Det.Items(0).Prod.nItem = 5;
    origem.Det.Items(1).Prod.nItem = 9;
    const QString a = Escrever(origem);
    TNFe lido;
    Ler(a, lido);
    EXPECT_EQ(lido.Det.Items(0).Prod.nItem, 1);
    EXPECT_EQ(lido.Det.Items(1).Prod.nItem, 2);
    QString esperado = a;
    esperado.replace(QStringLiteral("<det nItem=\"5\">"), QStringLiteral("<det nItem=\"1\">"));
    esperado.replace(QStringLiteral("<det nItem=\"9\">"), QStringLiteral("<det nItem=\"2\">"));
    // Guards against a replacement that found nothing, for instance after a change in how the
    // attribute is written.
    ASSERT_NE(esperado, a);
    EXPECT_EQ(Escrever(lido), esperado);
}

TEST(NFeIdaEVolta, NomesComEntidadeLiteralSaoDecodificadosDeNovo)
{
    TNFe origem;
    NFeCompleta(origem);
    // Texts that hold entity text itself, as some programs send them.
    origem.Dest.xNome = QStringLiteral("PAES &amp; DOCES LTDA");
    origem.Transp.Transporta.xNome = QStringLiteral("LEVA &#38; TRAZ");
    origem.Emit.xFant = QStringLiteral("ESQUINA &amp; CIA");
    const QString a = Escrever(origem);
    // The writer escapes the ampersand of the literal entity, so one reading gives back &amp; as
    // text. The names of the recipient and the carrier are decoded once more and end as a plain
    // ampersand; the issuer's trade name is not.
    ASSERT_TRUE(a.contains(QStringLiteral("<xNome>PAES &amp;amp; DOCES LTDA</xNome>"))) << a.toStdString();
    TNFe lido;
    Ler(a, lido);
    EXPECT_EQ(lido.Dest.xNome, QStringLiteral("PAES & DOCES LTDA"));
    EXPECT_EQ(lido.Transp.Transporta.xNome, QStringLiteral("LEVA & TRAZ"));
    EXPECT_EQ(lido.Emit.xFant, QStringLiteral("ESQUINA &amp; CIA")); // only the names of the list
    QString esperado = a;
    // The second text has one level of escaping less in those two names and is the same everywhere
    // else.
    esperado.replace(QStringLiteral("PAES &amp;amp; DOCES"), QStringLiteral("PAES &amp; DOCES"));
    esperado.replace(QStringLiteral("LEVA &amp;#38; TRAZ"), QStringLiteral("LEVA &amp; TRAZ"));
    EXPECT_EQ(Escrever(lido), esperado);
}

TEST(NFeIdaEVolta, GruposQueOLeitorReconheceDeOutraForma)
{
    // `cst` is what the source holds and `lido` what comes back. With `semEle` null, both values
    // must produce the same text.
    struct Mudanca {
        const char* nome;
        TCSTIcms cst;
        double versao;
        TCSTIcms lido;
        const char* semEle; // what the second text lacks, or nothing
    };
    // The shared group of CST 20 and the retained-substitution group of layout 3.10 come back
    // as their plain CSTs; the plain CST 60 leaves out the retained values at zero.
    const Mudanca mudancas[] = {
        {"cstPart20 como ICMS20", TCSTIcms::cstPart20, 4.00, TCSTIcms::cst20, nullptr},
        {"cstRep60 em 3.10 como ICMS60", TCSTIcms::cstRep60, 3.10, TCSTIcms::cst60,
         "<vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest>"
         "<vICMSSTDest>0.00</vICMSSTDest>"},
    };
    for (const Mudanca& m : mudancas) {
        SCOPED_TRACE(m.nome);
        TNFe origem;
        // The item has no retained values, so the source writes them as zeros; these are the
        // elements missing from the second text.
        ComItem(origem, [&](TDetCollectionItem& it) { it.Imposto.ICMS.CST = m.cst; });
        origem.infNFe.Versao = m.versao;
        const QString a = Escrever(origem);
        TNFe lido;
        Ler(a, lido);
        EXPECT_EQ(lido.Det.Items(0).Imposto.ICMS.CST, m.lido);
        QString esperado = a;
        if (m.semEle) {
            esperado.remove(QString::fromLatin1(m.semEle));
            // If the fragment were not found, the texts would be expected to match in full and the
            // case would lose its point.
            ASSERT_NE(esperado, a);
        }
        const QString b = Escrever(lido);
        EXPECT_TRUE(esperado == b) << Diferenca(esperado, b);
    }

    // A CST without a group of its own goes in an inner "ICMS" group, which the reader does
    // not know: the item comes back without ICMS values.
    TNFe origem;
    ComItem(origem, [](TDetCollectionItem& it) { it.Imposto.ICMS.CST = TCSTIcms::cstICMSOutraUF; });
    const QString a = Escrever(origem);
    ASSERT_TRUE(a.contains(QStringLiteral("<ICMS><ICMS>"))) << a.toStdString();
    TNFe lido;
    Ler(a, lido);
    // The standard values of NovoItem, such as the base of 24.69, are in the source but do not
    // survive the unknown group.
    const TICMS& icms = lido.Det.Items(0).Imposto.ICMS;
    EXPECT_EQ(icms.CST, TCSTIcms::cstVazio);
    EXPECT_TRUE(icms.vBC.EhZero());
    // Shows the loss in the text as well: this is the one case here whose second writing is
    // expected to differ without saying how.
    EXPECT_NE(Escrever(lido), a);
}

} // namespace
} // namespace kalvo::nfe
