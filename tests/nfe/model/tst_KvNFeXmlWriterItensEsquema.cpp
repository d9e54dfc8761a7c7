// Documents whose items carry the product-specific and tax groups, checked by xmllint against
// the official NF-e schema and read back by the reader.

#include "EscritorItemTeste.h"
#include "nfe/model/KvNFeXmlReader.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using teste::V;

// The message of xmllint, or empty when the document is valid.
QString ErrosDoEsquema(const QString& xml)
{
    // Without the variable the function returns a message, so the test fails visibly and a missing
    // setup is not mistaken for a valid document.
    const QString pasta = qEnvironmentVariable("KALVO_SCHEMAS_NFE");
    if (pasta.isEmpty())
        return QStringLiteral("KALVO_SCHEMAS_NFE não definida");
    // The directory is deleted when this object goes out of scope, so xmllint has to finish within
    // the function.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("nfe.xml"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("sem arquivo temporário");
    f.write(xml.toUtf8());
    // Closing flushes the buffered bytes; xmllint opens the file by path and could otherwise read
    // a truncated document.
    f.close();
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QStringLiteral("--schema"),
                   QDir(pasta).filePath(QStringLiteral("nfe_v4.00.xsd")), arquivo});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without xmllint ends here with this message too.
    if (!xmllint.waitForFinished(60000))
        return QStringLiteral("xmllint não terminou");
    // The exit code means something only after a normal exit, so a crashed xmllint must not pass
    // as a valid document.
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0)
        return {};
    return QString::fromUtf8(xmllint.readAllStandardError());
}

// The document read back into a new model and written again: the same text when every group
// written can be read.
QString LidoEReescrito(const QString& xml)
{
    TNFe lida;
    // The reader fills lida through the pointer, so lida is declared first and outlives it.
    // Arquivo receives the XML text itself, not a path.
    TNFeXmlReader r(&lida);
    r.Arquivo = xml;
    r.LerXml();
    TNFeXmlWriter w(lida);
    // These settings belong to the writer and not to the document, so they are chosen again to
    // match the writer that produced the input; otherwise the two texts could differ without any
    // reading error.
    w.ModeloDF = lida.Ide.modelo == 65 ? TModeloDF::moNFCe : TModeloDF::moNFe;
    w.Opcoes().GerarTagAssinatura = TKvTagAssinatura::taSempre;
    return teste::Gerar(w);
}

// Adds what the one-item helper is not relied on for: the issuer's address, the recipient, freight
// and a payment. It overwrites the recipient, so a test that wants another one changes it after
// this call.
void CompletarDocumento(TNFe& nfe)
{
    TEmit& em = nfe.Emit;
    teste::PreencherEnderecoDaLoja(em.EnderEmit);
    em.IE = QStringLiteral("110042490114");
    TDest& d = nfe.Dest;
    d.CNPJCPF = QStringLiteral("11444777000161");
    d.xNome = QStringLiteral("CLIENTE LTDA");
    d.EnderDest.xLgr = QStringLiteral("AV PAULISTA");
    d.EnderDest.nro = QStringLiteral("1000");
    d.EnderDest.xBairro = QStringLiteral("BELA VISTA");
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = QStringLiteral("SAO PAULO");
    d.EnderDest.UF = QStringLiteral("SP");
    // The code is a number and its leading zero is dropped; written with one, the literal would be
    // octal in C++.
    d.EnderDest.CEP = 1311000;
    d.indIEDest = TindIEDest::inNaoContribuinte;
    nfe.Transp.modFrete = TModalidadeFrete::mfSemFrete;
    TpagCollectionItem& pag = nfe.pag.New();
    pag.tPag = TTipoPagamento::fpDinheiro;
    pag.vPag = V(100);
}

// Adds an item that starts from the first item's product data and gets its own number, code and
// CFOP. The document must already hold an item, or the new one would be its own source.
TDetCollectionItem& NovoItem(TNFe& nfe, const QString& cfop = QStringLiteral("5102"))
{
    TDetCollectionItem& item = nfe.Det.New();
    const TDetCollectionItem& primeiro = nfe.Det.Items(0);
    // Whatever the first item's Prod holds at this moment goes into the new item, so values set on
    // it before the call, such as cBenef, show up in the later items as well.
    item.Prod = primeiro.Prod;
    // Count already includes the new item, so the second item gets number 2 and the code P2.
    item.Prod.nItem = nfe.Det.Count();
    item.Prod.cProd = QStringLiteral("P%1").arg(item.Prod.nItem);
    item.Prod.CFOP = cfop;
    // A CST without values keeps both taxes valid by default; an item meant to test them
    // overwrites it.
    item.Imposto.PIS.CST = TCSTPis::pis07;
    item.Imposto.COFINS.CST = TCSTCofins::cof07;
    return item;
}

// Sets a consistent taxed operation: a base of 100 at 18% gives 18. It overwrites vICMS, so a case
// needing another amount sets it afterwards.
void Tributar(TICMS& i, TCSTIcms cst)
{
    i.CST = cst;
    i.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
    i.vBC = V(100);
    i.pICMS = V(18);
    i.vICMS = V(18);
}

// Builds on Tributar's figures: 100 plus a 40% margin is a base of 140, 18% of it is 25.20, less
// the 18 already due leaves 7.20. The FCP is 2% of 140, or 2.80.
void SubstituicaoTributaria(TICMS& i)
{
    i.modBCST = TDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    i.pMVAST = V(40);
    i.vBCST = V(140);
    i.pICMSST = V(18);
    i.vICMSST = V(7.2);
    i.vBCFCPST = V(140);
    i.pFCPST = V(2);
    i.vFCPST = V(2.8);
}

// Puts one item per group combination in a single document, so one xmllint run and one round trip
// cover them all. Each block keeps its item reference local.
TEST(EscritorNFeItensEsquema, NFeDoRegimeNormalComOsGruposDoItem)
{
    TNFe nfe;
    TDetCollectionItem& base = teste::PreencherComUmItem(nfe, 55);
    CompletarDocumento(nfe);
    nfe.Ide.idDest = TDestinoOperacao::doInterna;
    nfe.Ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
    nfe.Ide.indPres = TPresencaComprador::pcPresencial;
    nfe.Ide.procEmi = TKvProcessoEmissao::peAplicativoContribuinte;

    // ICMS 00 with FCP, taxed IPI by rate, PIS and COFINS by rate, presumed credit, observations
    base.Prod.cBenef = QStringLiteral("SP123456");
    TCredPresumidoCollectionItem& cred = base.Prod.CredPresumido.New();
    cred.cCredPresumido = QStringLiteral("SP800001");
    cred.pCredPresumido = 2;
    cred.vCredPresumido = 0.2;
    Tributar(base.Imposto.ICMS, TCSTIcms::cst00);
    base.Imposto.ICMS.pFCP = V(2);
    base.Imposto.ICMS.vFCP = V(2);
    base.Imposto.vTotTrib = V(30);
    base.Imposto.IPI.CST = TCstIpi::ipi50;
    base.Imposto.IPI.cEnq = QStringLiteral("999");
    base.Imposto.IPI.vBC = V(100);
    base.Imposto.IPI.pIPI = V(5);
    base.Imposto.IPI.vIPI = V(5);
    base.Imposto.PIS.CST = TCSTPis::pis01;
    base.Imposto.PIS.vBC = V(100);
    base.Imposto.PIS.pPIS = V(1.65);
    base.Imposto.PIS.vPIS = V(1.65);
    base.Imposto.COFINS.CST = TCSTCofins::cof01;
    base.Imposto.COFINS.vBC = V(100);
    base.Imposto.COFINS.pCOFINS = V(7.6);
    base.Imposto.COFINS.vCOFINS = V(7.6);
    base.obsCont.xCampo = QStringLiteral("LOTE");
    base.obsCont.xTexto = QStringLiteral("A1");

    {   // ICMS 10 with ST and FCP-ST, PIS and COFINS by quantity, PIS ST and COFINS ST
        TDetCollectionItem& it = NovoItem(nfe);
        Tributar(it.Imposto.ICMS, TCSTIcms::cst10);
        SubstituicaoTributaria(it.Imposto.ICMS);
        it.Imposto.PIS.CST = TCSTPis::pis03;
        it.Imposto.PIS.qBCProd = V(10);
        it.Imposto.PIS.vAliqProd = V(0.1);
        it.Imposto.PIS.vPIS = V(1);
        // PIS above uses CST 03 and COFINS uses 99, so the quantity form is tried in two different
        // groups. The ST pair below is split as well: PISST by rate, 1.65% of 100, and COFINSST by
        // quantity, 10 times 0.5 = 5.
        it.Imposto.COFINS.CST = TCSTCofins::cof99;
        it.Imposto.COFINS.qBCProd = V(10);
        it.Imposto.COFINS.vAliqProd = V(0.1);
        it.Imposto.COFINS.vCOFINS = V(1);
        it.Imposto.PISST.vBc = V(100);
        it.Imposto.PISST.pPis = V(1.65);
        it.Imposto.PISST.vPIS = V(1.65);
        it.Imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTNaoCompoe;
        it.Imposto.COFINSST.qBCProd = V(10);
        it.Imposto.COFINSST.vAliqProd = V(0.5);
        it.Imposto.COFINSST.vCOFINS = V(5);
    }
    {   // ICMS 20 with relief; new vehicle
        TDetCollectionItem& it = NovoItem(nfe);
        Tributar(it.Imposto.ICMS, TCSTIcms::cst20);
        it.Imposto.ICMS.pRedBC = V(10);
        it.Imposto.ICMS.vICMSDeson = V(1.8);
        it.Imposto.ICMS.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
        it.Imposto.ICMS.indDeduzDeson = TIndicadorEx::tieSim;
        teste::PreencherVeiculo(it.Prod.veicProd);
        it.Prod.veicProd.tpOP = TTipoOperacao::toVendaConcessionaria; // a dealer's sale
    }
    {   // ICMS 40 with relief; medicine
        TDetCollectionItem& it = NovoItem(nfe);
        it.Imposto.ICMS.CST = TCSTIcms::cst40;
        it.Imposto.ICMS.vICMSDeson = V(3);
        it.Imposto.ICMS.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
        TMedCollectionItem& m = it.Prod.med.New();
        m.cProdANVISA = QStringLiteral("1234567890123");
        m.vPMC = V(12.34);
    }
    {   // ICMS 51 with deferral; weapon
        TDetCollectionItem& it = NovoItem(nfe);
        Tributar(it.Imposto.ICMS, TCSTIcms::cst51);
        it.Imposto.ICMS.vICMSOp = V(18);
        it.Imposto.ICMS.pDif = V(50);
        it.Imposto.ICMS.vICMSDif = V(9);
        // Replaces the 18 set by Tributar: with half of the operation's 18 deferred, 9 remains
        // due.
        it.Imposto.ICMS.vICMS = V(9);
        TArmaCollectionItem& a = it.Prod.arma.New();
        a.nSerie = QStringLiteral("S1");
        a.nCano = QStringLiteral("C1");
        a.descr = QStringLiteral("PISTOLA");
    }
    {   // ICMS 60 with retained ST and effective values; fuel with pump data
        TDetCollectionItem& it = NovoItem(nfe);
        TICMS& i = it.Imposto.ICMS;
        // The CST is set directly, without Tributar, because the tax was retained earlier. The
        // amounts fit together: 18% of 100 is 18, made of 10 from the substitute and 8 retained.
        i.CST = TCSTIcms::cst60;
        i.vBCSTRet = V(100);
        i.pST = V(18);
        i.vICMSSubstituto = V(10);
        i.vICMSSTRet = V(8);
        i.vBCFCPSTRet = V(100);
        i.pFCPSTRet = V(2);
        i.vFCPSTRet = V(2);
        i.pRedBCEfet = V(0);
        i.vBCEfet = V(100);
        i.pICMSEfet = V(18);
        i.vICMSEfet = V(18);
        TComb& c = it.Prod.comb;
        c.cProdANP = 210203001;
        c.descANP = QStringLiteral("GLP");
        // The three gas shares add up to 100: 60.5 + 39.5 + 0.
        c.pGLP = V(60.5);
        c.pGNn = V(39.5);
        c.pGNi = V(0);
        c.vPart = V(5);
        c.UFcons = QStringLiteral("SP");
        c.CIDE.qBCProd = V(10);
        c.CIDE.vAliqProd = V(0.1);
        c.CIDE.vCIDE = V(1);
        c.encerrante.nBico = 3;
        c.encerrante.nTanque = 1;
        c.encerrante.vEncIni = V(1000);
        c.encerrante.vEncFin = V(1010);
        c.pBio = V(12);
        TorigCombCollectionItem& o = c.origComb.New();
        o.cUFOrig = 35;
        o.pOrig = V(100);
    }
    {   // ICMS 70 and 90, the partitions and the repass, import tax
        const TCSTIcms csts[] = {TCSTIcms::cst70, TCSTIcms::cst90, TCSTIcms::cstPart10, TCSTIcms::cstPart90,
                                 TCSTIcms::cstRep41, TCSTIcms::cst30};
        for (TCSTIcms cst : csts) {
            // The 3102 CFOP makes these items imports, in line with the II values filled below.
            TDetCollectionItem& it = NovoItem(nfe, QStringLiteral("3102"));
            Tributar(it.Imposto.ICMS, cst);
            it.Imposto.ICMS.pRedBC = V(10);
            SubstituicaoTributaria(it.Imposto.ICMS);
            // Only the two partition codes take the destination state and the operation's base
            // share; the others get the ST relief fields in their place.
            const bool partilha = cst == TCSTIcms::cstPart10 || cst == TCSTIcms::cstPart90;
            if (partilha) {
                it.Imposto.ICMS.UFST = QStringLiteral("RJ");
                it.Imposto.ICMS.pBCOp = V(50);
            } else {
                it.Imposto.ICMS.vICMSSTDeson = V(1);
                it.Imposto.ICMS.motDesICMSST = TMotivoDesoneracaoICMS::mdiOutros;
            }
            it.Imposto.ICMS.vICMSDeson = V(1);
            it.Imposto.ICMS.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
            it.Imposto.II.vBc = V(100);
            it.Imposto.II.vII = V(10);
        }
    }
    {   // single-phase fuel groups
        const TCSTIcms csts[] = {TCSTIcms::cst02, TCSTIcms::cst15, TCSTIcms::cst53, TCSTIcms::cst61};
        for (TCSTIcms cst : csts) {
            TICMS& i = NovoItem(nfe).Imposto.ICMS;
            i.CST = cst;
            // All the single-phase fields are filled for each of the four codes, so the writer has
            // to pick those belonging to the CST; a stray one would be rejected by the schema.
            // Each amount is 100 units at 1.20, or 120.
            i.qBCMono = V(100);
            i.adRemICMS = V(1.2);
            i.vICMSMono = V(120);
            i.qBCMonoReten = V(100);
            i.adRemICMSReten = V(1.2);
            i.vICMSMonoReten = V(120);
            i.pRedAdRem = V(10);
            i.motRedAdRem = TmotRedAdRem::motOutros;
            i.pDif = V(100);
            i.vICMSMonoDif = V(120);
            i.qBCMonoRet = V(100);
            i.adRemICMSRet = V(1.2);
            i.vICMSMonoRet = V(120);
        }
    }
    {   // a service with its ISSQN
        TDetCollectionItem& it = NovoItem(nfe, QStringLiteral("5933"));
        TISSQN& s = it.Imposto.ISSQN;
        s.cSitTrib = TISSQNcSitTrib::ISSQNcSitTribNORMAL;
        s.vBC = V(100);
        s.vAliq = V(5);
        s.vISSQN = V(5);
        s.cMunFG = 3550308;
        s.cListServ = QStringLiteral("14.01");
        s.indISS = TindISS::iiExigivel;
        s.indIncentivo = TindIncentivo::iiNao;
        it.Imposto.IPI.CST = TCstIpi::ipi53;
    }
    {   // interstate sale to a consumer, returned goods
        TDetCollectionItem& it = NovoItem(nfe);
        it.Imposto.ICMS.CST = TCSTIcms::cst41;
        // The destination state's share is the rate difference on the base: 100 at 18% less 12% is
        // 6, all of it due there with a partition of 100.
        TICMSUFDest& d = it.Imposto.ICMSUFDest;
        d.vBCUFDest = V(100);
        d.vBCFCPUFDest = V(100);
        d.pFCPUFDest = V(2);
        d.pICMSUFDest = V(18);
        d.pICMSInter = V(12);
        d.pICMSInterPart = V(100);
        d.vFCPUFDest = V(2);
        d.vICMSUFDest = V(6);
        it.pDevol = V(100);
        it.vIPIDevol = V(5);
    }

    TNFeXmlWriter w(nfe);
    // Forces the signature element, which the official layout requires in the document;
    // LidoEReescrito makes the same choice for its own writer.
    w.Opcoes().GerarTagAssinatura = TKvTagAssinatura::taSempre;
    const QString xml = teste::Gerar(w);
    EXPECT_EQ(ErrosDoEsquema(xml), QString()) << xml.toStdString();
    // The schema shows that the text is well shaped, while the round trip catches a group the
    // reader loses or changes. std::string lets the test framework print a readable difference.
    EXPECT_EQ(LidoEReescrito(xml).toStdString(), xml.toStdString());
}

TEST(EscritorNFeItensEsquema, NFCeDoSimplesPorCSOSN)
{
    TNFe nfe;
    TDetCollectionItem& base = teste::PreencherComUmItem(nfe, 65);
    CompletarDocumento(nfe);
    // Has to come after CompletarDocumento, which fills this field.
    nfe.Dest.CNPJCPF.clear(); // a consumer without identification
    nfe.Emit.CRT = TCRT::crtSimplesNacional;
    nfe.Ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
    nfe.Ide.indPres = TPresencaComprador::pcPresencial;
    base.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn101;
    base.Imposto.ICMS.pCredSN = V(1.25);
    base.Imposto.ICMS.vCredICMSSN = V(0.13);
    const TCSOSNIcms csosns[] = {TCSOSNIcms::csosn102, TCSOSNIcms::csosn201, TCSOSNIcms::csosn203,
                                 TCSOSNIcms::csosn500, TCSOSNIcms::csosn900};
    // Each code receives the same full set of own, ST, retained and credit values, so the test
    // shows whether the writer selects fields by CSOSN: one outside the code's group would fail
    // the schema.
    for (TCSOSNIcms csosn : csosns) {
        TICMS& i = NovoItem(nfe).Imposto.ICMS;
        i.CSOSN = csosn;
        // An empty CST is passed to reuse the amounts alone; the CSOSN set above is not touched by
        // Tributar.
        Tributar(i, TCSTIcms::cstVazio);
        SubstituicaoTributaria(i);
        i.pCredSN = V(1.25);
        i.vCredICMSSN = V(0.13);
        i.vBCSTRet = V(100);
        i.pST = V(18);
        i.vICMSSTRet = V(8);
        i.vBCFCPSTRet = V(100);
        i.pFCPSTRet = V(2);
        i.vFCPSTRet = V(2);
    }
    TNFeXmlWriter w(nfe);
    // Set to the NFC-e model to agree with the 65 in the document; LidoEReescrito derives the same
    // value from the model it reads.
    w.ModeloDF = TModeloDF::moNFCe;
    w.Opcoes().GerarTagAssinatura = TKvTagAssinatura::taSempre;
    const QString xml = teste::Gerar(w);
    EXPECT_EQ(ErrosDoEsquema(xml), QString()) << xml.toStdString();
    EXPECT_EQ(LidoEReescrito(xml).toStdString(), xml.toStdString());
}

} // namespace
} // namespace kalvo::nfe
