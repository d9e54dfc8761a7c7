/*
 * Reads CF-e documents into a TCFe with SetXMLString and checks what lands in the model, then
 * writes a model with GerarXML and reads it back. Input comes from two places: a complete
 * authorised sample loaded from disk, and short sale documents built around a body that the test
 * supplies. The two kinds behave differently on reading, since an authorised text replaces the
 * lists already in the model while a sale adds to them. The tests also fix what happens to absent
 * tags, unknown codes and malformed text. Each test builds its own models, so none depends on
 * another having run.
 */
#include "CFeTeste.h"

#include "base/Excecoes.h"

using namespace kalvo;
using namespace kalvo::cfe;
using namespace kalvo::cfe::teste;

namespace {

// Returns a fresh model by value, so a caller can change it or try to overwrite it without
// affecting another test.
TCFe Autorizado()
{
    TCFe cfe;
    cfe.SetXMLString(LerAmostra("cfe_autorizado_008.xml"));
    return cfe;
}

// Wraps a body as sale data: infCFe carries versaoDadosEnt but neither versao nor Id, which are
// what the authorised documents here carry. The result is UTF-8 bytes, the form SetXMLString is
// given throughout.
QByteArray Venda(const QString& corpo)
{
    return (QStringLiteral("<CFe><infCFe versaoDadosEnt=\"0.08\">") + corpo + QStringLiteral("</infCFe></CFe>"))
        .toUtf8();
}

} // namespace

TEST(CFeLeitor, AutorizadoLidoInteiro)
{
    const QByteArray amostra = LerAmostra("cfe_autorizado_008.xml");
    TCFe cfe;
    cfe.SetXMLString(amostra);
    // The model keeps the bytes it was given, not a text written again from its fields, so the
    // comparison is exact.
    EXPECT_EQ(cfe.XMLOriginal(), amostra);
    // The Id attribute is "CFe" plus the key, but the model holds the key alone; the signature URI
    // checked at the end of this test keeps the prefix.
    EXPECT_EQ(cfe.infCFe.ID, ChaveAutorizado);
    EXPECT_EQ(cfe.infCFe.versao, Valor("0,08"));
    EXPECT_EQ(cfe.infCFe.versaoSB, 10000);
    const Tide& ide = cfe.ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 482915);
    EXPECT_EQ(ide.modelo, 59);
    EXPECT_EQ(ide.nserieSAT, 900004019);
    EXPECT_EQ(ide.nCFe, 123);
    EXPECT_EQ(ide.dEmi(), QDate(2026, 3, 15));
    EXPECT_EQ(ide.hEmi(), QTime(14, 32, 7));
    EXPECT_EQ(ide.cDV, 3);
    EXPECT_EQ(ide.tpAmb, TKvTipoAmbiente::taHomologacao);
    EXPECT_EQ(ide.CNPJ, CNPJSoftwareHouse);
    // A 256-byte signature takes 344 Base64 characters: 256 / 3 rounds up to 86 groups of 4. The
    // same count applies to SignatureValue below.
    EXPECT_EQ(ide.assinaturaQRCODE.size(), 344);
    EXPECT_EQ(ide.numeroCaixa, 1);
    EXPECT_EQ(cfe.Emit.CNPJ, CNPJEmitente);
    EXPECT_EQ(cfe.Emit.xNome, QStringLiteral("Mercadinho São Jorge Ltda"));
    // The street number is kept as text, so its leading zero survives, while CEP is held as a
    // number.
    EXPECT_EQ(cfe.Emit.EnderEmit.nro, QStringLiteral("045"));
    EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 13010050);
    EXPECT_EQ(cfe.Emit.cRegTrib, TRegTrib::RTRegimeNormal);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, TRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(cfe.Emit.indRatISSQN, TindRatISSQN::irNao);
    EXPECT_EQ(cfe.Dest.CNPJCPF, CNPJConsumidor);
    EXPECT_EQ(cfe.Dest.xNome, QStringLiteral("Padaria Bom Pão"));

    // Asserted rather than expected, because the indexing below needs all four items to exist.
    ASSERT_EQ(cfe.Det.Count(), 4);
    const TDetCollectionItem& cafe = cfe.Det[0];
    EXPECT_EQ(cafe.nItem, 1);
    EXPECT_EQ(cafe.Prod.xProd, QStringLiteral("Café torrado 500 g"));
    EXPECT_EQ(cafe.Prod.CEST, QStringLiteral("1709600"));
    EXPECT_EQ(cafe.Prod.qCom, 2.0);
    EXPECT_EQ(cafe.Prod.vDesc, Valor("1"));
    EXPECT_EQ(cafe.Prod.vRatDesc, Valor("0,50"));
    ASSERT_EQ(cafe.Prod.obsFiscoDet.Count(), 1);
    EXPECT_EQ(cafe.Prod.obsFiscoDet[0].xCampoDet, QStringLiteral("Cod.Prod"));
    EXPECT_EQ(cafe.Prod.obsFiscoDet[0].xTextoDet, QStringLiteral("lote 42"));
    EXPECT_EQ(cafe.infAdProd, QStringLiteral("moído na hora"));
    EXPECT_EQ(cafe.Imposto.vItem12741, Valor("3,40"));
    EXPECT_EQ(cafe.Imposto.ICMS.CST, TCSTIcms::cst00);
    EXPECT_EQ(cafe.Imposto.ICMS.CSOSN, TCSOSNIcms::csosnVazio); // a code outside its table: the first value
    EXPECT_EQ(cafe.Imposto.ICMS.vICMS, Valor("3,42"));
    EXPECT_EQ(cafe.Imposto.PIS.pPIS, Valor("0,0165"));
    EXPECT_EQ(cafe.Imposto.COFINS.vCOFINS, Valor("1,44"));

    const TDetCollectionItem& pao = cfe.Det[1];
    EXPECT_EQ(pao.Imposto.ICMS.CSOSN, TCSOSNIcms::csosn500);
    // The mirror of the first item: this one carries a CSOSN, so CST stays at its empty value. An
    // item is told apart by which of the two codes is filled.
    EXPECT_EQ(pao.Imposto.ICMS.CST, TCSTIcms::cstVazio);
    EXPECT_EQ(pao.Imposto.ICMS.orig, TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(pao.Imposto.PIS.CST, TCSTPis::pis49);

    const TISSQN& iss = cfe.Det[2].Imposto.ISSQN;
    EXPECT_EQ(iss.vAliq, Valor("5"));
    EXPECT_EQ(iss.vISSQN, Valor("2,50"));
    EXPECT_EQ(iss.cMunFG, 3509502);
    EXPECT_EQ(iss.cListServ, QStringLiteral("16.01"));
    EXPECT_EQ(iss.cNatOp, 1);
    EXPECT_EQ(iss.indIncFisc, TindIncentivo::iiNao);

    const TDetCollectionItem& gasolina = cfe.Det[3];
    EXPECT_TRUE(gasolina.Prod.EhCombustivel);
    EXPECT_EQ(gasolina.Prod.indRegra, TindRegra::irTruncamento);
    // Compared with a tolerance because 5.899 has no exact binary form; the quantity 2.0 above
    // does, so plain equality is enough there.
    EXPECT_DOUBLE_EQ(gasolina.Prod.vUnCom, 5.899);
    EXPECT_EQ(gasolina.Prod.cANP, 320102001);
    EXPECT_EQ(gasolina.Imposto.ICMS.CST, TCSTIcms::cst60);
    EXPECT_EQ(gasolina.Imposto.PIS.CST, TCSTPis::pis99);
    // The quantity and the value base are separate fields that must not be swapped: 10 units at
    // 5,899 make the 58,99 expected as the base of PISST and COFINS.
    EXPECT_EQ(gasolina.Imposto.PIS.qBCProd, Valor("10"));
    EXPECT_EQ(gasolina.Imposto.PISST.vBc, Valor("58,99"));
    EXPECT_EQ(gasolina.Imposto.PISST.pPis, Valor("0,0165"));
    EXPECT_EQ(gasolina.Imposto.COFINS.vBC, Valor("58,99"));
    EXPECT_EQ(gasolina.Imposto.COFINSST.vAliqProd, Valor("0,20"));

    EXPECT_EQ(cfe.Total.vCFe, Valor("141,49"));
    EXPECT_EQ(cfe.Total.vCFeLei12741, Valor("12,34"));
    EXPECT_EQ(cfe.Total.ICMSTot.vProd, Valor("92,99"));
    EXPECT_EQ(cfe.Total.ICMSTot.vCOFINSST, Valor("2"));
    EXPECT_EQ(cfe.Total.ISSQNtot.vISS, Valor("2,50"));
    // Zero is expected here next to a non-zero vPISST, so a reader that confused the two totals
    // would be caught.
    EXPECT_EQ(cfe.Total.ISSQNtot.vPIS, Currency());
    EXPECT_EQ(cfe.Total.ISSQNtot.vPISST, Valor("0,11"));
    EXPECT_EQ(cfe.Total.ISSQNtot.vCOFINSST, Valor("0,22"));
    EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, Valor("0,50"));

    ASSERT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto[0].cMP, TCodigoMP::mpDinheiro);
    EXPECT_EQ(cfe.Pagto[1].cMP, TCodigoMP::mpCartaodeCredito);
    EXPECT_EQ(cfe.Pagto[1].cAdmC, 999);
    // The change belongs to the payment list as a whole, not to one of its entries.
    EXPECT_EQ(cfe.Pagto.vTroco, Valor("8,51"));
    EXPECT_EQ(cfe.InfAdic.infCpl, QStringLiteral("Volte sempre"));
    // In this layout the observations go to the document's own list, and the one under InfAdic
    // stays empty.
    EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 0);
    ASSERT_EQ(cfe.obsFisco.Count(), 1);
    EXPECT_EQ(cfe.obsFisco[0].xCampo, QStringLiteral("xCampo1"));
    EXPECT_EQ(cfe.obsFisco[0].xTexto, QStringLiteral("xTexto1"));

    EXPECT_EQ(cfe.signature.URI, QStringLiteral("#CFe") + ChaveAutorizado);
    EXPECT_EQ(cfe.signature.DigestValue, QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhM="));
    EXPECT_EQ(cfe.signature.SignatureValue.size(), 344);
    EXPECT_FALSE(cfe.signature.X509Certificate.isEmpty());
}

// Reading an authorised document twice into one model must not double its lists, whereas a sale is
// added to what the program has already put there.
TEST(CFeLeitor, AutorizadoSubstituiVendaAcrescenta)
{
    TCFe cfe = Autorizado();
    cfe.SetXMLString(LerAmostra("cfe_autorizado_008.xml"));
    EXPECT_EQ(cfe.Det.Count(), 4);
    EXPECT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.obsFisco.Count(), 1);

    TCFe venda;
    venda.Det.New().Prod.cProd = QStringLiteral("A");
    venda.Det.New().Prod.cProd = QStringLiteral("B");
    // The item says nItem 1 but is appended after the two made by hand, so it is found at index 2.
    // The attribute does not choose the position.
    venda.SetXMLString(Venda(QStringLiteral("<det nItem=\"1\"><prod><cProd>C</cProd></prod></det><total></total>")));
    ASSERT_EQ(venda.Det.Count(), 3);
    EXPECT_EQ(venda.Det[0].Prod.cProd, QStringLiteral("A"));
    EXPECT_EQ(venda.Det[2].Prod.cProd, QStringLiteral("C"));
}

// Fixes the fallback for each kind of field. An absent number becomes 0 even over an earlier
// value, so modelo goes from 59 to 0, while a blank xNome leaves the earlier name in place. A code
// with no entry in its table gives a fixed value of the enumeration instead of an error, so a
// caller cannot tell cMP 77 from real cash.
TEST(CFeLeitor, ValoresAusentesOuForaDaTabela)
{
    TCFe cfe;
    cfe.Emit.xNome = QStringLiteral("Nome de antes");
    cfe.ide.modelo = 59;
    cfe.SetXMLString(Venda(QStringLiteral(
        "<ide><CNPJ>1</CNPJ></ide><emit><xNome> </xNome></emit><det nItem=\"1\"><prod><qCom>1.234,56</qCom>"
        "<indRegra>X</indRegra></prod><imposto><ICMS><ICMS00><Orig>7</Orig><CST>99</CST></ICMS00></ICMS>"
        "<ISSQN><indIncFisc>9</indIncFisc></ISSQN></imposto></det><total></total><pgto><MP><cMP>77</cMP></MP></"
        "pgto>")));
    EXPECT_EQ(cfe.ide.tpAmb, TKvTipoAmbiente::taProducao);
    EXPECT_EQ(cfe.ide.modelo, 0);
    EXPECT_EQ(cfe.Emit.xNome, QStringLiteral("Nome de antes"));
    ASSERT_EQ(cfe.Det.Count(), 1);
    // The dot is taken as a thousands separator when a comma follows as the decimal mark, so
    // "1.234,56" gives 1234.56.
    EXPECT_DOUBLE_EQ(cfe.Det[0].Prod.qCom, 1234.56);
    EXPECT_EQ(cfe.Det[0].Prod.indRegra, TindRegra::irArredondamento);
    // Origin 7 is a known code and keeps its own value; the CST 99 in the same group is unknown
    // and becomes cstVazio.
    EXPECT_EQ(cfe.Det[0].Imposto.ICMS.orig, TOrigemMercadoria::oeEstrangeiraAdquiridaBrasilSemSimilar);
    EXPECT_EQ(cfe.Det[0].Imposto.ICMS.CST, TCSTIcms::cstVazio);
    EXPECT_EQ(cfe.Det[0].Imposto.ISSQN.indIncFisc, TindIncentivo::iiSim);
    EXPECT_EQ(cfe.Pagto[0].cMP, TCodigoMP::mpDinheiro);
}

// The same two observations, written inside infAdic, are read under two layouts. Under 0.07 they
// fill both the InfAdic list and the document's list; under 0.08 they reach the document's list
// alone.
TEST(CFeLeitor, ObservacoesPorVersao)
{
    const QString corpo = QStringLiteral(
        "<CFe><infCFe versao=\"%1\" Id=\"CFe%2\"><ide><nserieSAT>1</nserieSAT></ide><total></total><infAdic>"
        "<infCpl>x</infCpl><obsFisco xCampo=\"a\"><xTexto>1</xTexto></obsFisco><obsFisco xCampo=\"b\"><xTexto>2"
        "</xTexto></obsFisco></infAdic></infCFe></CFe>");
    struct Caso {
        const char* versao;
        int adicionais;
        int documento;
    };
    for (const Caso& c : {Caso{"0.07", 2, 2}, Caso{"0.08", 0, 2}}) {
        SCOPED_TRACE(c.versao);
        TCFe cfe;
        // Both placeholders are filled by one arg call, the first with the version and the second
        // with the key.
        cfe.SetXMLString(corpo.arg(QLatin1String(c.versao), ChaveAutorizado).toUtf8());
        EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), c.adicionais);
        ASSERT_EQ(cfe.obsFisco.Count(), c.documento);
        EXPECT_EQ(cfe.obsFisco[1].xCampo, QStringLiteral("b"));
        EXPECT_EQ(cfe.obsFisco[1].xTexto, QStringLiteral("2"));
    }
}

// Malformed numbers and dates must throw, and a failed read must leave the previous original text
// in the model.
TEST(CFeLeitor, TextoRuim)
{
    struct Caso {
        const char* nome;
        QByteArray texto;
    };
    // The dEmi case has a letter O where a zero belongs, and hEmi has an h among its digits.
    // Neither text has a total group, so ide is evidently read even when total is absent.
    const Caso casos[] = {
        {"nItem não inteiro", Venda(QStringLiteral("<det nItem=\"1a\"><prod></prod></det><total></total>"))},
        {"letras em dEmi", Venda(QStringLiteral("<ide><dEmi>2026O315</dEmi></ide>"))},
        {"letras em hEmi", Venda(QStringLiteral("<ide><dEmi>20260315</dEmi><hEmi>12h000</hEmi></ide>"))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts from a loaded document, so that there is an earlier text to lose if the read
        // fails halfway.
        TCFe cfe = Autorizado();
        const QByteArray antes = cfe.XMLOriginal();
        EXPECT_THROW(cfe.SetXMLString(c.texto), Exception);
        EXPECT_EQ(cfe.XMLOriginal(), antes);
    }
    // A sale without a total group is not an error, but its items are not taken into the model.
    TCFe semTotal;
    semTotal.SetXMLString(Venda(QStringLiteral("<det nItem=\"1\"><prod><cProd>1</cProd></prod></det>")));
    EXPECT_EQ(semTotal.Det.Count(), 0);
}

// Writes the sample and reads it back, once on a single line and once indented, since the added
// white space must not change a value.
TEST(CFeIdaEVolta, CompletoEscritoELidoDeVolta)
{
    for (bool identar : {false, true}) {
        SCOPED_TRACE(identar ? "identado" : "numa linha");
        TCFe original = Autorizado();
        // Accents have to stay for names such as "São Jorge" to come back equal.
        original.RetirarAcentos = false;
        original.IdentarXML = identar;
        // The writer picks fields and their places by this version; 0,08 puts the observations
        // where the obsFisco row below expects them.
        original.infCFe.versaoDadosEnt = Valor("0,08");
        TCFe copia;
        // The false argument asks for the complete document rather than the sale data, so the
        // number, totals and signature are written too.
        copia.SetXMLString(original.GerarXML(false));

        // Numbers, enumerations and money are all turned into text, so one table and one loop can
        // compare them and name the field that differs.
        struct Campo {
            const char* nome;
            QString lido, esperado;
        };
        // Four decimals, so a difference in the third or fourth place still shows.
        const auto texto = [](Currency c) { return c.ToStringPonto(4); };
        const Campo campos[] = {
            {"ID", copia.infCFe.ID, original.infCFe.ID},
            {"versaoSB", QString::number(copia.infCFe.versaoSB), QString::number(original.infCFe.versaoSB)},
            {"nCFe", QString::number(copia.ide.nCFe), QString::number(original.ide.nCFe)},
            {"dhEmi", copia.ide.dhEmi().toString(Qt::ISODate), original.ide.dhEmi().toString(Qt::ISODate)},
            {"assinaturaQRCODE", copia.ide.assinaturaQRCODE, original.ide.assinaturaQRCODE},
            {"xNome", copia.Emit.xNome, original.Emit.xNome},
            {"CEP", QString::number(copia.Emit.EnderEmit.CEP), QString::number(original.Emit.EnderEmit.CEP)},
            {"cRegTribISSQN", QString::number(int(copia.Emit.cRegTribISSQN)),
             QString::number(int(original.Emit.cRegTribISSQN))},
            {"dest", copia.Dest.CNPJCPF, original.Dest.CNPJCPF},
            {"itens", QString::number(copia.Det.Count()), QString::number(original.Det.Count())},
            {"vUnCom fuel", QString::number(copia.Det[3].Prod.vUnCom), QString::number(original.Det[3].Prod.vUnCom)},
            {"obsFiscoDet", copia.Det[0].Prod.obsFiscoDet[0].xTextoDet, original.Det[0].Prod.obsFiscoDet[0].xTextoDet},
            {"vICMS", texto(copia.Det[0].Imposto.ICMS.vICMS), texto(original.Det[0].Imposto.ICMS.vICMS)},
            {"CST 60", QString::number(int(copia.Det[3].Imposto.ICMS.CST)),
             QString::number(int(original.Det[3].Imposto.ICMS.CST))},
            {"vISSQN", texto(copia.Det[2].Imposto.ISSQN.vISSQN), texto(original.Det[2].Imposto.ISSQN.vISSQN)},
            {"PIS qBCProd", texto(copia.Det[3].Imposto.PIS.qBCProd), texto(original.Det[3].Imposto.PIS.qBCProd)},
            {"COFINSST", texto(copia.Det[3].Imposto.COFINSST.vCOFINS), texto(original.Det[3].Imposto.COFINSST.vCOFINS)},
            {"vCFe", texto(copia.Total.vCFe), texto(original.Total.vCFe)},
            {"ISSQNtot.vPISST", texto(copia.Total.ISSQNtot.vPISST), texto(original.Total.ISSQNtot.vPISST)},
            {"vDescSubtot", texto(copia.Total.DescAcrEntr.vDescSubtot), texto(original.Total.DescAcrEntr.vDescSubtot)},
            {"meios", QString::number(copia.Pagto.Count()), QString::number(original.Pagto.Count())},
            {"vTroco", texto(copia.Pagto.vTroco), texto(original.Pagto.vTroco)},
            {"obsFisco", copia.obsFisco[0].xTexto, original.obsFisco[0].xTexto},
            {"SignatureValue", copia.signature.SignatureValue, original.signature.SignatureValue},
            {"URI", copia.signature.URI, QStringLiteral("#CFe") + ChaveAutorizado},
        };
        for (const Campo& c : campos)
            EXPECT_EQ(c.lido, c.esperado) << c.nome;
    }
}
