/*
 * Checks the text that TCFeW writes from a TCFe, and the alerts it raises on the way. Most tests
 * start from the model that VendaSimples fills, change a few fields, run the writer through a
 * small helper and look for exact fragments, one group or the whole text. The flag passed to the
 * writer selects sale data, which leaves computed amounts to the SAT, or the complete document,
 * which includes them and may carry the signature. Writing also updates the model in places, so a
 * model written twice takes the effects of the first run into the second. Bad values are expected
 * to produce alerts and a false result, never a truncated text.
 */
#include "CFeTeste.h"
#include <functional>

#include "sat/cfe/dfeCFeW.h"

using namespace kalvo;
using namespace kalvo::cfe;
using namespace kalvo::cfe::teste;

namespace {

const char* const Declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Holds the complete sale text expected for VendaSimples, with two openings: what follows the CNPJ
// inside emit, and what comes first inside total. Because the comparison is exact, it also fixes
// the order of the tags, the empty dest group and the decimals: four for qCom and the PIS and
// COFINS rates, two for vUnCom. Computed amounts such as vICMS and vPIS are absent, as this is
// sale data.
QString Venda(const QString& emitente, const QString& total)
{
    return QString::fromLatin1(Declaracao)
           + QStringLiteral("<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>44555666000181</CNPJ><signAC>ASSINATURA-AC"
                            "</signAC><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>11222333000181</CNPJ>")
           + emitente
           + QStringLiteral("</emit><dest></dest><det nItem=\"1\"><prod><cProd>001</cProd><cEAN>7891000100103</cEAN>"
                            "<xProd>Arroz 5 kg</xProd><NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom>"
                            "<qCom>1.0000</qCom><vUnCom>25.90</vUnCom><indRegra>A</indRegra></prod><imposto><ICMS>"
                            "<ICMS00><Orig>0</Orig><CST>00</CST><pICMS>7.00</pICMS></ICMS00></ICMS><PIS><PISAliq>"
                            "<CST>01</CST><vBC>25.90</vBC><pPIS>0.0165</pPIS></PISAliq></PIS><COFINS><COFINSAliq>"
                            "<CST>01</CST><vBC>25.90</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS></imposto>"
                            "</det><total>")
           + total
           + QStringLiteral("<vCFeLei12741>3.50</vCFeLei12741></total><pgto><MP><cMP>01</cMP><vMP>30.00</vMP>"
                            "</MP></pgto></infCFe></CFe>");
}

// The text the writer makes of the document, and its alerts.
struct Escrito {
    QString xml;
    QStringList alertas;
    // The writer's own result; it is false when the document raised alerts such as those of the
    // bad-input test.
    bool ok = false;
};

// Drives TCFeW directly because the tests need its options and its alert list, which the text
// returned by TCFe::GerarXML does not carry. The model is taken by non-const reference and is
// changed by the run: indRegra and the signature URI are set by the writer. The text and alerts
// are copied out before the writer is destroyed.
Escrito Escrever(TCFe& cfe, bool venda, TKvTagAssinatura assinatura = TKvTagAssinatura::taSomenteSeAssinada,
                 bool validarLista = false)
{
    TCFeW w(cfe);
    w.Opcoes.GerarTagAssinatura = assinatura;
    w.Opcoes.ValidarListaServicos = validarLista;
    Escrito e;
    e.ok = w.GerarXml(venda);
    e.xml = w.Gerador.ArquivoFormatoXML;
    e.alertas = w.Gerador.ListaDeAlertas;
    return e;
}

// What lies between the first opening of `tag` and its closing.
QString Grupo(const QString& xml, const QString& tag)
{
    // The closing bracket is part of the search, so "ICMS" does not stop at ICMS00, nor "PIS" at
    // PISST. A tag with attributes is therefore not found.
    const int a = int(xml.indexOf(QLatin1Char('<') + tag + QLatin1Char('>')));
    const int f = int(xml.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), a));
    // The length reaches past the closing tag, whose three extra characters are "</" and ">". In
    // "<PIS>x</PIS>" the closing starts at 6, so 6 + 3 + 3 takes all 12 characters. If either end
    // is missing the result is empty.
    return a < 0 || f < 0 ? QString() : xml.mid(a, f - a + tag.size() + 3);
}

} // namespace

// Compares the whole sale text, so a tag that is added, dropped, moved or formatted differently
// fails the test.
TEST(CFeEscritor, DadosDeVendaExatos)
{
    struct Caso {
        const char* nome;
        const char* im;
        const char* desconto;
        QString emitente;
        QString total;
    };
    const Caso casos[] = {
        {"sem IM", "", "", QStringLiteral("<IE>111222333444</IE><indRatISSQN>S</indRatISSQN>"), {}},
        {"com IM",
         "12345",
         "",
         QStringLiteral(
             "<IE>111222333444</IE><IM>12345</IM><cRegTribISSQN>1</cRegTribISSQN><indRatISSQN>S</indRatISSQN>"),
         {}},
        {"desconto no subtotal", "", "1,00", QStringLiteral("<IE>111222333444</IE><indRatISSQN>S</indRatISSQN>"),
         QStringLiteral("<DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr>")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe cfe;
        VendaSimples(cfe);
        cfe.Emit.IM = QString::fromLatin1(c.im);
        // Set in each case, yet it is expected in the text only together with an IM; the cases
        // without one show that it is left out.
        cfe.Emit.cRegTribISSQN = TRegTribISSQN::RTISSMicroempresaMunicipal;
        // An empty string means no discount: the field is left alone, and no DescAcrEntr group is
        // expected.
        if (*c.desconto)
            cfe.Total.DescAcrEntr.vDescSubtot = Valor(c.desconto);
        EXPECT_EQ(QString::fromUtf8(cfe.GerarXML(true)), Venda(c.emitente, c.total));
    }
}

// Checks the fixed widths: three digits for numeroCaixa, six for nCFe, two for cNatOp and three
// before the decimal point of vAliq, so a rate of 2 is written as 002.00.
TEST(CFeEscritor, ZerosAEsquerda)
{
    TCFe cfe;
    VendaSimples(cfe);
    cfe.ide.nCFe = 42;
    TISSQN& iss = cfe.Det.New().Imposto.ISSQN;
    iss.cNatOp = 1;
    // The rate also gives the ISSQN group a value; with cNatOp alone the group would not be
    // written, as a later test shows.
    iss.vAliq = Valor("2");
    const Escrito e = Escrever(cfe, false);
    for (const char* trecho :
         {"<numeroCaixa>001</numeroCaixa>", "<nCFe>000042</nCFe>", "<vAliq>002.00</vAliq>", "<cNatOp>01</cNatOp>"})
        EXPECT_TRUE(e.xml.contains(QLatin1String(trecho))) << trecho;
}

// Shows which fields depend on the layout version, mostly by testing both sides of a change. CEST
// is absent at 0,07 and present at 0,08, cAut appears at 0,09 and cANP at 0,10. An empty cEAN is
// left out at 0,07 but written as SEM GTIN at 0,10.
TEST(CFeEscritor, CamposPorVersaoDoLayout)
{
    struct Caso {
        const char* versao;
        bool venda;
        // Some fragments stop before the closing bracket, as in "<cEAN", so an empty form of the
        // tag would also be noticed.
        const char* trecho;
        bool presente;
    };
    const Caso casos[] = {
        {"0,10", true, "<cEAN>SEM GTIN</cEAN>", true},
        {"0,07", true, "<cEAN", false},
        {"0,08", true, "<CEST>1234567</CEST>", true},
        {"0,07", true, "<CEST>", false},
        {"0,10", true, "<cANP>320102001</cANP>", true},
        {"0,09", true, "<cANP>", false},
        {"0,09", true, "<cAut>AUT123</cAut>", true},
        {"0,08", true, "<cAut>", false},
        {"0,08", false, "</infAdic><obsFisco xCampo=\"xCampo1\"><xTexto>xTexto1</xTexto></obsFisco></infCFe>", true},
        {"0,07", false,
         "<infAdic><infCpl>Obrigado</infCpl><obsFisco xCampo=\"xCampo2\"><xTexto>xTexto2</xTexto>"
         "</obsFisco></infAdic></infCFe>",
         true},
        {"0,08", false, "xCampo2", false},
        {"0,07", false, "xCampo1", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.versao) + " " + c.trecho);
        TCFe cfe;
        VendaSimples(cfe);
        cfe.infCFe.versaoDadosEnt = Valor(c.versao);
        // The same fields are filled for all the cases, so the version and the kind of text are
        // what decide the outcome.
        cfe.Det[0].Prod.cEAN.clear();
        cfe.Det[0].Prod.CEST = QStringLiteral("1234567");
        cfe.Det[0].Prod.cANP = 320102001;
        cfe.Pagto[0].cAut = QStringLiteral("AUT123");
        cfe.InfAdic.infCpl = QStringLiteral("Obrigado");
        // The two lists get different names so that the text reveals which was used: at 0,08 the
        // document's list, after infAdic, and at 0,07 the InfAdic list, inside it. The last two
        // cases check that the other list stays out.
        cfe.obsFisco.New() = {QStringLiteral("xCampo1"), QStringLiteral("xTexto1")};
        cfe.InfAdic.obsFisco.New() = {QStringLiteral("xCampo2"), QStringLiteral("xTexto2")};
        EXPECT_EQ(Escrever(cfe, c.venda).xml.contains(QLatin1String(c.trecho)), c.presente);
    }
}

// Fuel is priced with three decimals and the truncation rule T; other goods get two decimals and
// the rounding rule A.
TEST(CFeEscritor, CombustivelTruncadoComTresCasas)
{
    TCFe cfe;
    VendaSimples(cfe);
    // A reference into the model, so the changes made further down are seen by the second run.
    TProd& p = cfe.Det[0].Prod;
    p.EhCombustivel = true;
    p.vUnCom = 5.899;
    const Escrito e = Escrever(cfe, true);
    EXPECT_TRUE(e.xml.contains(QLatin1String("<vUnCom>5.899</vUnCom><indRegra>T</indRegra>")));
    // The writer stores the rule it chose in the model, replacing what the caller had there.
    EXPECT_EQ(cfe.Det[0].Prod.indRegra, TindRegra::irTruncamento);
    p.EhCombustivel = false; // the rule follows the mark on every run
    p.vUnCom = 5.895;        // halfway rounds away from zero
    EXPECT_TRUE(Escrever(cfe, true).xml.contains(QLatin1String("<vUnCom>5.90</vUnCom><indRegra>A</indRegra>")));
    EXPECT_EQ(cfe.Det[0].Prod.indRegra, TindRegra::irArredondamento);
}

// The regime decides which code leads: under Simples Nacional a filled CSOSN wins over the CST
// beside it. When the code of the item's own regime is empty, the other regime's code chooses the
// group. A filled code that has no group does not fall back: CSOSN 101 with CST 00 gives an empty
// ICMS, not ICMS00.
TEST(CFeEscritor, SubgruposDeICMS)
{
    struct Caso {
        TRegTrib regime;
        TCSOSNIcms csosn;
        TCSTIcms cst;
        const char* icms;
    };
    using R = TRegTrib;
    using S = TCSOSNIcms;
    using C = TCSTIcms;
    const Caso casos[] = {
        {R::RTSimplesNacional, S::csosn102, C::cst00,
         "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        {R::RTSimplesNacional, S::csosn500, C::cst00,
         "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS>"},
        {R::RTSimplesNacional, S::csosn900, C::cst00,
         "<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>7.00</pICMS><vICMS>1.81</vICMS></ICMSSN900></ICMS>"},
        {R::RTSimplesNacional, S::csosn101, C::cst00, "<ICMS></ICMS>"}, // alerted: no group for 101
        // an item carrying only the other regime's code keeps the group of that code
        {R::RTSimplesNacional, S::csosnVazio, C::cst00,
         "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>7.00</pICMS><vICMS>1.81</vICMS></ICMS00></ICMS>"},
        {R::RTSimplesNacional, S::csosnVazio, C::cst60, "<ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS>"},
        {R::RTRegimeNormal, S::csosn102, C::cstVazio,
         "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        {R::RTRegimeNormal, S::csosnVazio, C::cst00,
         "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>7.00</pICMS><vICMS>1.81</vICMS></ICMS00></ICMS>"},
        {R::RTRegimeNormal, S::csosnVazio, C::cst01,
         "<ICMS><ICMS00><Orig>0</Orig><CST>01</CST><pICMS>7.00</pICMS><vICMS>1.81</vICMS></ICMS00></ICMS>"},
        {R::RTRegimeNormal, S::csosnVazio, C::cst74,
         "<ICMS><ICMS00><Orig>0</Orig><CST>74</CST><pICMS>7.00</pICMS><vICMS>1.81</vICMS></ICMS00></ICMS>"},
        {R::RTRegimeNormal, S::csosnVazio, C::cst40, "<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>"},
        {R::RTRegimeNormal, S::csosnVazio, C::cst61, "<ICMS><ICMS40><Orig>0</Orig><CST>61</CST></ICMS40></ICMS>"},
        {R::RTRegimeNormal, S::csosnVazio, C::cst51, "<ICMS></ICMS>"}, // alerted: no group for 51
        {R::RTRegimeNormal, S::csosnVazio, C::cstVazio, "<ICMS></ICMS>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.icms);
        TCFe cfe;
        VendaSimples(cfe);
        cfe.Emit.cRegTrib = c.regime;
        TICMS& icms = cfe.Det[0].Imposto.ICMS;
        icms.CSOSN = c.csosn;
        icms.CST = c.cst;
        // Set in all cases, to show that ICMSSN102 and ICMS40 leave the amount out even when the
        // model has one.
        icms.vICMS = Valor("1,81");
        // The complete document is asked for because the sale text does not carry vICMS.
        const Escrito e = Escrever(cfe, false);
        EXPECT_EQ(Grupo(e.xml, QStringLiteral("ICMS")), QLatin1String(c.icms));
        // An empty group breaks the layout: it never goes without its alert.
        const bool vazio = QLatin1String(c.icms) == QLatin1String("<ICMS></ICMS>");
        // The comparison works both ways: an empty group must have its alert, and a filled group
        // must not.
        EXPECT_EQ(!e.alertas.filter(QStringLiteral("sem grupo no CF-e")).isEmpty(), vazio)
            << e.alertas.join(QLatin1Char('\n')).toStdString();
    }
}

// The CST selects the subgroup for PIS and COFINS alike: 01 by base and rate, 03 by quantity, 04
// and 06 with the code alone, 49 as Simples Nacional, and 99 by whichever values are present. If
// 99 has both kinds, the quantity is written, the base is dropped and an alert is raised.
TEST(CFeEscritor, SubgruposDePISECOFINS)
{
    struct Caso {
        TCSTPis pis;
        TCSTCofins cofins;
        // These two flags say which values the case fills: base sets vBC with its percentage rate,
        // and qtde sets qBCProd with the rate per unit.
        bool base;
        bool qtde;
        const char* grupoPIS;
        const char* grupoCOFINS;
        bool alerta;
    };
    using P = TCSTPis;
    using C = TCSTCofins;
    const Caso casos[] = {
        {P::pis01, C::cof01, true, false,
         "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS><vPIS>0.17</vPIS></PISAliq></PIS>",
         "<COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>0.76</vCOFINS></"
         "COFINSAliq></COFINS>",
         false},
        {P::pis03, C::cof03, false, true,
         "<PIS><PISQtde><CST>03</CST><qBCProd>2.5000</qBCProd><vAliqProd>0.1200</vAliqProd><vPIS>0.17</vPIS></"
         "PISQtde></PIS>",
         "<COFINS><COFINSQtde><CST>03</CST><qBCProd>2.5000</qBCProd><vAliqProd>0.1200</vAliqProd><vCOFINS>0.76</"
         "vCOFINS></COFINSQtde></COFINS>",
         false},
        {P::pis04, C::cof06, false, false, "<PIS><PISNT><CST>04</CST></PISNT></PIS>",
         "<COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>", false},
        {P::pis49, C::cof49, false, false, "<PIS><PISSN><CST>49</CST></PISSN></PIS>",
         "<COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>", false},
        {P::pis99, C::cof99, true, false,
         "<PIS><PISOutr><CST>99</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS><vPIS>0.17</vPIS></PISOutr></PIS>",
         "<COFINS><COFINSOutr><CST>99</CST><vBC>10.00</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>0.76</vCOFINS></"
         "COFINSOutr></COFINS>",
         false},
        {P::pis99, C::cof99, true, true,
         "<PIS><PISOutr><CST>99</CST><qBCProd>2.5000</qBCProd><vAliqProd>0.1200</vAliqProd><vPIS>0.17</vPIS></"
         "PISOutr></PIS>",
         "<COFINS><COFINSOutr><CST>99</CST><qBCProd>2.5000</qBCProd><vAliqProd>0.1200</vAliqProd><vCOFINS>0.76</"
         "vCOFINS></COFINSOutr></COFINS>",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.grupoPIS);
        TCFe cfe;
        VendaSimples(cfe);
        TImposto& imp = cfe.Det[0].Imposto;
        // VendaSimples already fills a base and a rate for both taxes; without this reset they
        // would mix with the values of the quantity cases.
        imp.PIS = {};
        imp.COFINS = {};
        imp.PIS.CST = c.pis;
        imp.COFINS.CST = c.cofins;
        // Both amounts are always set, so the groups that hold just a code are also shown to
        // ignore them.
        imp.PIS.vPIS = Valor("0,17");
        imp.COFINS.vCOFINS = Valor("0,76");
        if (c.base) {
            imp.PIS.vBC = imp.COFINS.vBC = Valor("10");
            imp.PIS.pPIS = Valor("0,0165");
            imp.COFINS.pCOFINS = Valor("0,076");
        }
        if (c.qtde) {
            imp.PIS.qBCProd = imp.COFINS.qBCProd = Valor("2,5");
            imp.PIS.vAliqProd = imp.COFINS.vAliqProd = Valor("0,12");
        }
        const Escrito e = Escrever(cfe, false);
        EXPECT_EQ(Grupo(e.xml, QStringLiteral("PIS")), QLatin1String(c.grupoPIS));
        EXPECT_EQ(Grupo(e.xml, QStringLiteral("COFINS")), QLatin1String(c.grupoCOFINS));
        // Two alerts, because PIS and COFINS each raise their own.
        EXPECT_EQ(e.alertas.filter(QStringLiteral("não podem ser informadas em conjunto")).size(), c.alerta ? 2 : 0)
            << e.alertas.join(QLatin1Char('\n')).toStdString();
    }
}

// The substitution groups have no CST to guide them, so the filled values choose the form. The two
// cases agree on the amount: 2,5 × 0,12 and 10 × 0,03 both give 0,30.
TEST(CFeEscritor, SubstituicaoTributariaPorQuantidadeOuPorBase)
{
    struct Caso {
        bool qtde;
        const char* pisst;
        const char* cofinsst;
    };
    const Caso casos[] = {
        {true, "<PISST><qBCProd>2.5000</qBCProd><vAliqProd>0.1200</vAliqProd><vPIS>0.30</vPIS></PISST>",
         "<COFINSST><qBCProd>2.5000</qBCProd><vAliqProd>0.1200</vAliqProd><vCOFINS>0.30</vCOFINS></COFINSST>"},
        {false, "<PISST><vBC>10.00</vBC><pPIS>0.0300</pPIS><vPIS>0.30</vPIS></PISST>",
         "<COFINSST><vBC>10.00</vBC><pCOFINS>0.0300</pCOFINS><vCOFINS>0.30</vCOFINS></COFINSST>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pisst);
        TCFe cfe;
        VendaSimples(cfe);
        TImposto& imp = cfe.Det[0].Imposto;
        if (c.qtde) {
            imp.PISST.qBCProd = imp.COFINSST.qBCProd = Valor("2,5");
            imp.PISST.vAliqProd = imp.COFINSST.vAliqProd = Valor("0,12");
        } else {
            // PISST spells its fields vBc and pPis, while COFINSST uses vBC and pCOFINS; the tags
            // written are vBC in both groups.
            imp.PISST.vBc = imp.COFINSST.vBC = Valor("10");
            imp.PISST.pPis = imp.COFINSST.pCOFINS = Valor("0,03");
        }
        imp.PISST.vPIS = imp.COFINSST.vCOFINS = Valor("0,30");
        const Escrito e = Escrever(cfe, false);
        EXPECT_EQ(Grupo(e.xml, QStringLiteral("PISST")), QLatin1String(c.pisst));
        EXPECT_EQ(Grupo(e.xml, QStringLiteral("COFINSST")), QLatin1String(c.cofinsst));
        EXPECT_FALSE(Escrever(cfe, true).xml.contains(QLatin1String("<vPIS>"))); // the SAT computes it
    }
    // With no substitution values both groups must be left out entirely, not written empty.
    TCFe semST;
    VendaSimples(semST);
    const QString semSTxml = Escrever(semST, false).xml;
    EXPECT_FALSE(semSTxml.contains(QLatin1String("<PISST>")));
    EXPECT_FALSE(semSTxml.contains(QLatin1String("<COFINSST>")));
}

// A nature of operation is enough to make the item a service, which removes the ICMS group that
// VendaSimples would otherwise give. As no ISSQN amount is filled, that group is not written
// either, and imposto opens straight with PIS.
TEST(CFeEscritor, ServicoSemValoresNaoTemICMSNemISSQN)
{
    TCFe cfe;
    VendaSimples(cfe);
    cfe.Det[0].Imposto.ISSQN.cNatOp = 1;
    const QString xml = Escrever(cfe, false).xml;
    // Searched without the closing bracket, so a subgroup such as ICMS00 would be caught as well.
    EXPECT_FALSE(xml.contains(QLatin1String("<ICMS")));
    EXPECT_FALSE(xml.contains(QLatin1String("<ISSQN")));
    EXPECT_TRUE(xml.contains(QLatin1String("<imposto><PIS>")));
}

TEST(CFeEscritor, DetalhesDoDocumentoCompleto)
{
    TCFe cfe;
    VendaSimples(cfe);
    // Midnight counts as no time: hEmi is left out, and tpAmb follows dEmi directly. A check digit
    // of 0 is dropped in the same way.
    cfe.ide.SetdEmi(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    cfe.ide.cDV = 0;
    // An empty IE still gets its tag and raises no alert, unlike the fields that are simply left
    // out when empty.
    cfe.Emit.IE.clear();
    // The line break is removed without putting a space in its place, so the words on either side
    // are joined; the double space inside the line is kept.
    cfe.InfAdic.infCpl = QStringLiteral("Volte  sempre\r\nobrigado");
    const Escrito e = Escrever(cfe, false);
    EXPECT_TRUE(e.xml.contains(QLatin1String("<dEmi>20260315</dEmi><tpAmb>2</tpAmb>"))) << e.xml.toStdString();
    EXPECT_FALSE(e.xml.contains(QLatin1String("<cDV>")));
    EXPECT_TRUE(e.xml.contains(QLatin1String("<IE></IE>")));
    EXPECT_TRUE(e.alertas.filter(QStringLiteral("/IE(")).isEmpty()) << e.alertas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(e.xml.contains(QLatin1String("<infCpl>Volte  sempreobrigado</infCpl>")));
}

// Checks the signature block as exact text first, then when each option writes it and how many
// alerts the missing parts cause.
TEST(CFeEscritor, Assinatura)
{
    TCFe cfe;
    VendaSimples(cfe);
    cfe.infCFe.ID = QStringLiteral("CFe") + ChaveAutorizado;
    // Sets or clears each of the three signature parts, so a case never inherits a value from the
    // one before, although they share the model.
    const auto assinar = [&](bool d, bool s, bool x) {
        cfe.signature.DigestValue = d ? QStringLiteral("RGlnZXN0") : QString();
        cfe.signature.SignatureValue = s ? QStringLiteral("QXNzaW5h") : QString();
        cfe.signature.X509Certificate = x ? QStringLiteral("Q2VydA==") : QString();
    };
    assinar(true, true, true);
    const QString esperado =
        QStringLiteral(
            "</infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
            "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><Reference URI=\"#CFe%1\"><Transforms><Transform "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
            "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
            "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue>RGlnZXN0</DigestValue></Reference>"
            "</SignedInfo><SignatureValue>QXNzaW5h</SignatureValue><KeyInfo><X509Data><X509Certificate>Q2VydA=="
            "</X509Certificate></X509Data></KeyInfo></Signature></CFe>")
            .arg(ChaveAutorizado);
    const Escrito e = Escrever(cfe, false);
    // Checked against the end of the text because the signature comes after infCFe and is the last
    // thing inside CFe. The model supplied just the three values and the Id; the algorithms and
    // the reference come from the writer.
    EXPECT_TRUE(e.xml.endsWith(esperado)) << e.xml.right(900).toStdString();
    // The SAT's own algorithms and reference: "#" and the Id, which carries its "CFe".
    EXPECT_EQ(cfe.signature.URI, QStringLiteral("#CFe") + ChaveAutorizado);
    EXPECT_TRUE(e.xml.contains(QStringLiteral("Id=\"CFe") + ChaveAutorizado + QLatin1Char('"')));
    cfe.infCFe.ID = ChaveAutorizado; // the model keeps the digits alone, as the reader leaves them
    EXPECT_TRUE(Escrever(cfe, false).xml.contains(QStringLiteral("Id=\"CFe") + ChaveAutorizado + QLatin1Char('"')));

    struct Caso {
        TKvTagAssinatura opcao;
        bool d, s, x;
        bool comAssinatura;
        // One alert is expected for each part that is empty in a signature that does get written.
        int alertas;
    };
    using A = TKvTagAssinatura;
    // taSomenteSeAssinada needs all the parts, so a missing signature value suppresses the block
    // without an alert. taSempre writes it with whatever exists, here lacking the digest and the
    // certificate, hence 2. taSomenteParaNaoAssinada writes an empty block for an unsigned
    // document, hence 3, and nothing for a signed one.
    const Caso casos[] = {
        {A::taSomenteSeAssinada, true, false, true, false, 0},
        {A::taSomenteSeAssinada, false, false, false, false, 0},
        {A::taSempre, false, true, false, true, 2},
        {A::taNunca, true, true, true, false, 0},
        {A::taSomenteParaNaoAssinada, false, false, false, true, 3},
        {A::taSomenteParaNaoAssinada, true, true, true, false, 0},
    };
    for (const Caso& c : casos) {
        // The trace number is the option times ten plus the count of parts present.
        SCOPED_TRACE(int(c.opcao) * 10 + c.d + c.s + c.x);
        assinar(c.d, c.s, c.x);
        const Escrito r = Escrever(cfe, false, c.opcao);
        EXPECT_EQ(r.xml.contains(QLatin1String("<Signature")), c.comAssinatura);
        EXPECT_EQ(r.alertas.filter(QStringLiteral("Nenhum valor informado")).size(), c.alertas)
            << r.alertas.join(QLatin1Char('\n')).toStdString();
        // The digest is empty in both cases that expect alerts, which is why its empty tag can be
        // required here. A new case with a digest and other parts missing would need a different
        // check.
        if (c.alertas) {
            EXPECT_TRUE(r.xml.contains(QLatin1String("<DigestValue></DigestValue>")));
        }
    }
}

// A SAT's signature as it comes: a certificate of some 2,000 Base64 characters and a 4096-bit
// signature value are written without alerts and read back whole.
TEST(CFeEscritor, AssinaturaDoTamanhoReal)
{
    // 1536 bytes are 512 groups of three, which gives 2048 Base64 characters without padding.
    QByteArray der(1536, '\0');
    // The factor 37 is odd, so each run of 256 bytes takes every byte value once, starting 11, 48,
    // 85. This fills the certificate with varied characters rather than one repeated letter.
    for (int i = 0; i < der.size(); ++i)
        der[i] = char((i * 37 + 11) & 0xFF);
    const QString certificado = QString::fromLatin1(der.toBase64());
    // 512 bytes need 171 groups of four characters, the last one padded, which makes 684.
    const QString assinatura = QString::fromLatin1(QByteArray(512, '\x5A').toBase64());
    ASSERT_GT(certificado.size(), 2000);
    ASSERT_EQ(assinatura.size(), 684);
    TCFe cfe;
    VendaSimples(cfe);
    cfe.infCFe.ID = QStringLiteral("CFe") + ChaveAutorizado;
    cfe.signature.DigestValue = QStringLiteral("q1xm7b8PnWZyXzjvIl0z3F3PKvEMl6aP1Sq3d2l8t8o=");
    cfe.signature.SignatureValue = assinatura;
    cfe.signature.X509Certificate = certificado;
    const Escrito e = Escrever(cfe, false);
    // Narrowed to the signature's own tag codes, so an alert about another part of the document
    // would not fail this test.
    EXPECT_TRUE(e.alertas.filter(QStringLiteral("ID:XS")).isEmpty()) << e.alertas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(e.xml.contains(QStringLiteral("<X509Certificate>") + certificado + QStringLiteral("</X509Certificate>")));

    TCFe lido;
    lido.SetXMLString(e.xml.toUtf8());
    EXPECT_EQ(lido.signature.X509Certificate, certificado);
    EXPECT_EQ(lido.signature.SignatureValue, assinatura);
    // Writing the model just read must give the same text again, which covers the whole document
    // and not the two signature fields alone.
    EXPECT_EQ(Escrever(lido, false).xml, e.xml);
}

// The signature must follow the same indentation as the rest: three spaces for each level and CRLF
// line ends. DigestValue sits four levels down, inside Signature, SignedInfo and Reference, so it
// starts after 12 spaces.
TEST(CFeEscritor, AssinaturaIdentadaComoORestante)
{
    TCFe cfe;
    VendaSimples(cfe);
    cfe.IdentarXML = true;
    cfe.signature.DigestValue = cfe.signature.SignatureValue = cfe.signature.X509Certificate = QStringLiteral("QQ==");
    const QString xml = QString::fromUtf8(cfe.GerarXML(false));
    for (const char* linha : {"\r\n   <infCFe", "\r\n      <ide>\r\n", "\r\n   </infCFe>\r\n   <Signature xmlns=",
                              "\r\n      <SignedInfo>\r\n", "\r\n            <DigestValue>QQ==</DigestValue>\r\n",
                              "\r\n   </Signature>\r\n</CFe>\r\n"})
        EXPECT_TRUE(xml.contains(QLatin1String(linha))) << linha << "\n" << xml.toStdString();
}

// Each case spoils one thing in a good sale. The writer must report failure, raise the expected
// alert exactly once and still finish the text.
TEST(CFeEscritor, EntradaRuimSoAlertaEOTextoSaiInteiro)
{
    struct Caso {
        const char* nome;
        // Applied to a fresh model in each case, so the damage does not add up.
        std::function<void(TCFe&)> estragar;
        const char* alerta;
    };
    const Caso casos[] = {
        {"501 itens",
         [](TCFe& c) {
             // The item that VendaSimples supplies plus 500 copies makes 501, one over the limit.
             for (int i = 0; i < 500; ++i)
                 c.Det.New() = c.Det[0];
         },
         "Número de ocorrências maior que o máximo permitido - Máximo 500"},
        {"11 meios",
         [](TCFe& c) {
             // One payment is already there, so ten more make 11.
             for (int i = 0; i < 10; ++i)
                 c.Pagto.New();
         },
         "Número de ocorrências maior que o máximo permitido - Máximo 10"},
        {"cUF 99", [](TCFe& c) { c.ide.cUF = 99; }, "ID:B02/cUF(Código da UF) - Conteúdo inválido."},
        {"UF XX", [](TCFe& c) { c.Entrega = {"Rua A", "1", "", "Centro", "Campinas", "XX"}; },
         "ID:G07/UF(UF) - Conteúdo inválido."},
        {"CFOP 51a2", [](TCFe& c) { c.Det[0].Prod.CFOP = QStringLiteral("51a2"); },
         "ID:I06/CFOP(CFOP) - Conteúdo inválido."},
        {"dígito do CNPJ", [](TCFe& c) { c.Emit.CNPJ = QStringLiteral("11222333000182"); },
         "ID:C02/CNPJ(CNPJ) - Conteúdo inválido."},
        {"CNPJ com letras", [](TCFe& c) { c.Emit.CNPJ = QStringLiteral("12abc34501de35"); },
         "ID:C02/CNPJ(CNPJ) - Conteúdo inválido."},
        {"xCampo de 21",
         [](TCFe& c) {
             c.obsFisco.New() = {QString(21, QLatin1Char('x')), QStringLiteral("t")};
         },
         "ID:ZA02/xCampo(Campo da observação) - Tamanho maior que o máximo permitido [xxxxxxxxxxxxxxxxxxxxx]."},
        {"cMunFG 0",
         [](TCFe& c) {
             // The nature of operation makes the item a service, and the base gives its ISSQN
             // group a value, so the group is written and the municipality left at 0 is checked.
             c.Det[0].Imposto.ISSQN.cNatOp = 1;
             c.Det[0].Imposto.ISSQN.vBC = Valor("1");
         },
         "ID:U06/cMunFG(Município do fato gerador) - Conteúdo inválido."},
        {"cListServ fora",
         [](TCFe& c) {
             TISSQN& s = c.Det[0].Imposto.ISSQN;
             s.cNatOp = 1;
             s.vBC = Valor("1");
             // A valid municipality is given here so that the service code is what this case
             // spoils.
             s.cMunFG = 3509502;
             s.cListServ = QStringLiteral("99.99");
         },
         "ID:U07/cListServ(Item da lista de serviços) - Conteúdo inválido."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe cfe;
        VendaSimples(cfe);
        // Must come before the spoiling step, which in the cUF case replaces this valid code with
        // 99.
        cfe.ide.cUF = 35;
        c.estragar(cfe);
        // The last argument turns on the check of the service list, needed by the cListServ case.
        const Escrito e = Escrever(cfe, false, TKvTagAssinatura::taSomenteSeAssinada, true);
        EXPECT_FALSE(e.ok);
        EXPECT_TRUE(e.xml.endsWith(QLatin1String("</infCFe></CFe>")));
        // Items beyond the limit are still written: the case with 501 must show 501 det groups.
        EXPECT_EQ(e.xml.count(QLatin1String("<det nItem=")), cfe.Det.Count());
        EXPECT_EQ(e.alertas.filter(QString::fromUtf8(c.alerta)).size(), 1)
            << e.alertas.join(QLatin1Char('\n')).toStdString();
    }
    // Lowercase letters in a CNPJ are written in capitals, even though the same value raises an
    // alert in the table above.
    TCFe letras;
    VendaSimples(letras);
    letras.Emit.CNPJ = QStringLiteral("12abc34501de35");
    EXPECT_TRUE(Escrever(letras, true).xml.contains(QLatin1String("<emit><CNPJ>12ABC34501DE35</CNPJ>")));
}

// Fixes the full layout of an alert: the path of open tags, the field code with tag and
// description, the message, and the offending value in brackets. The unit has seven characters,
// which is over its limit.
TEST(CFeEscritor, UmaLinhaDeAlertaInteira)
{
    TCFe cfe;
    VendaSimples(cfe);
    cfe.Det[0].Prod.uCom = QStringLiteral("CAIXA12");
    const Escrito e = Escrever(cfe, true);
    // Exactly one alert also means that the sale from VendaSimples raises none by itself; the
    // assertion protects the index used next.
    ASSERT_EQ(e.alertas.size(), 1) << e.alertas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(e.alertas[0],
              QStringLiteral("TAG:<CFe><det nItem=\"1\"><prod> ID:I07/uCom(Unidade) - Tamanho maior que o "
                             "máximo permitido [CAIXA12]."));
}

// The file name uses the key without its "CFe" prefix and can be asked for without writing the
// document first.
TEST(CFeEscritor, NomeDoArquivo)
{
    TCFe cfe;
    cfe.infCFe.ID = QStringLiteral("CFe") + ChaveAutorizado;
    EXPECT_EQ(TCFeW(cfe).ObterNomeArquivo(), ChaveAutorizado + QStringLiteral("-cfe.xml"));
}
