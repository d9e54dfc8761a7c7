/*
 * Checks the product-specific groups an NF-e item can carry inside prod: new vehicle, medicine,
 * weapon and fuel. A test fills a TNFe through PreencherComUmItem, which also sets the layout
 * version, writes on the TProd it gets back, and only then builds a TNFeXmlWriter and calls Gerar.
 * The prod element is cut out of the result and compared as text, so element order and number of
 * decimals count as much as the values. ListaDeAlertas is read from the same writer after Gerar,
 * because doubtful content is still written and only reported there.
 */
#include "EscritorItemTeste.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using teste::V;

TEST(EscritorNFeProdutos, VeiculoNovo)
{
    struct Caso {
        const char* nome;
        double versao;
        bool chassi;
        const char* esperado; // veicProd content, "" for no group
    };
    // The same vehicle data goes into all three cases. Under 1.10 the displacement 1598 comes out
    // as CM3 instead of cilin and 000001.50 as CMKG instead of CMT, and the group ends at cMod,
    // without cCorDENATRAN, lota and tpRest.
    const Caso casos[] = {
        {"4.00", 4.00, true,
         "<tpOp>2</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor><xCor>PRATA</xCor><pot>110</pot>"
         "<cilin>1598</cilin><pesoL>1.1</pesoL><pesoB>1.5</pesoB><nSerie>123</nSerie><tpComb>16</tpComb>"
         "<nMotor>M1</nMotor><CMT>000001.50</CMT><dist>2600</dist><anoMod>2027</anoMod><anoFab>2026</anoFab>"
         "<tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>1</condVeic>"
         "<cMod>123456</cMod><cCorDENATRAN>10</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest>"},
        {"antes da 2.00", 1.10, true,
         "<tpOp>2</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor><xCor>PRATA</xCor><pot>110</pot>"
         "<CM3>1598</CM3><pesoL>1.1</pesoL><pesoB>1.5</pesoB><nSerie>123</nSerie><tpComb>16</tpComb>"
         "<nMotor>M1</nMotor><CMKG>000001.50</CMKG><dist>2600</dist><anoMod>2027</anoMod><anoFab>2026</anoFab>"
         "<tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>1</condVeic>"
         "<cMod>123456</cMod>"},
        {"chassi em branco", 4.00, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TProd& p = teste::PreencherComUmItem(nfe, 55, c.versao).Prod;
        teste::PreencherVeiculo(p.veicProd);
        // The rest of the vehicle stays filled, so this shows that the chassis alone decides
        // whether veicProd exists and that a text of spaces counts as empty.
        if (!c.chassi)
            p.veicProd.chassi = QStringLiteral("   ");
        TNFeXmlWriter w(nfe);
        const QString prod = teste::Prod(teste::Gerar(w));
        if (*c.esperado) {
            EXPECT_EQ(teste::Entre(prod, QStringLiteral("<veicProd>"), QStringLiteral("</veicProd>")),
                      QString::fromUtf8(c.esperado));
            // The ID filter keeps alerts on other parts of the note from failing this check.
            EXPECT_TRUE(w.ListaDeAlertas().filter(QStringLiteral("ID:J")).isEmpty()) << teste::Texto(w.ListaDeAlertas());
        } else {
            // Searching the bare name, without brackets, catches an opening, closing or
            // self-closed tag.
            EXPECT_FALSE(prod.contains(QStringLiteral("veicProd"))) << prod.toStdString();
        }
    }
}

TEST(EscritorNFeProdutos, MedicamentosPorVersao)
{
    struct Caso {
        const char* nome;
        double versao;
        const char* primeiro; // first med element
        int maximo;           // the maximum the alert names, 0 for none
    };
    // Each med holds the fields of both layouts, and the version picks among them: 4.00 writes
    // cProdANVISA and the price, 3.10 writes batch, quantity and dates before the price. The price
    // 12.34 is common to both.
    const Caso casos[] = {
        {"4.00 com dois", 4.00,
         "<med><cProdANVISA>1234567890123</cProdANVISA><vPMC>12.34</vPMC></med>", 1},
        {"3.10", 3.10,
         "<med><nLote>L1</nLote><qLote>2.500</qLote><dFab>2026-01-02</dFab><dVal>2027-01-02</dVal>"
         "<vPMC>12.34</vPMC></med>", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TProd& p = teste::PreencherComUmItem(nfe, 55, c.versao).Prod;
        // Two medicines are one more than 4.00 accepts, while 3.10 takes them without an alert.
        for (int i = 0; i < 2; ++i) {
            TMedCollectionItem& m = p.med.New();
            m.cProdANVISA = QStringLiteral("1234567890123");
            m.nLote = QStringLiteral("L1");
            m.qLote = V(2.5);
            m.dFab = QDate(2026, 1, 2);
            m.dVal = QDate(2027, 1, 2);
            m.vPMC = V(12.34);
        }
        // Only the second item is exempt, so the first med still matches the exact text in
        // primeiro.
        p.med.Items(1).xMotivoIsencao = QStringLiteral("ISENTO DE REGISTRO");
        TNFeXmlWriter w(nfe);
        const QString prod = teste::Prod(teste::Gerar(w));
        // Going over the maximum raises an alert but drops nothing: both groups are written.
        EXPECT_EQ(prod.count(QStringLiteral("<med>")), 2);
        EXPECT_TRUE(prod.contains(QString::fromUtf8(c.primeiro))) << prod.toStdString();
        EXPECT_EQ(prod.contains(QStringLiteral("<xMotivoIsencao>ISENTO DE REGISTRO</xMotivoIsencao>")), c.versao >= 4.00);
        const QStringList alertas = teste::Alertas(w, QStringLiteral("K01/med"));
        // This has to be an ASSERT, since alertas[0] below would be out of range on an empty list.
        ASSERT_EQ(alertas.size(), c.maximo ? 1 : 0) << teste::Texto(w.ListaDeAlertas());
        if (c.maximo) {
            EXPECT_TRUE(alertas[0].endsWith(QStringLiteral("Máximo 1."))) << alertas[0].toStdString();
        }
    }
}

TEST(EscritorNFeProdutos, ArmaDepoisDoMedicamento)
{
    TNFe nfe;
    TProd& p = teste::PreencherComUmItem(nfe, 55).Prod;
    // The price is left unset, and vPMC still comes out as 0.00, which gives the text expected
    // just before arma.
    p.med.New().cProdANVISA = QStringLiteral("123456");
    TArmaCollectionItem& a = p.arma.New();
    a.tpArma = TTipoArma::taUsoRestrito;
    a.nSerie = QStringLiteral("S1");
    a.nCano = QStringLiteral("C1");
    a.descr = QStringLiteral("PISTOLA");
    TNFeXmlWriter w(nfe);
    const QString prod = teste::Prod(teste::Gerar(w));
    EXPECT_TRUE(prod.contains(QStringLiteral("<vPMC>0.00</vPMC></med><arma><tpArma>1</tpArma><nSerie>S1</nSerie>"
                                             "<nCano>C1</nCano><descr>PISTOLA</descr></arma>")))
        << prod.toStdString();
    // Nothing may follow the weapon inside prod, so a new element written after arma would break
    // this.
    EXPECT_TRUE(prod.endsWith(QStringLiteral("</arma>"))) << prod.toStdString();
}

// One row of fuel input with the comb content it must give. Zeros and an empty UF mean the field
// was not informed; values equal in all rows are set in the test itself.
struct CasoComb {
    const char* nome;
    double versao;
    int cProdANP;
    double pGLP, pGNn;
    double qTemp;
    int nBico, nBomba;
    double qBCProdCIDE;
    const char* UF;
    const char* esperado; // comb content
};

// The three gas percentages depend on the product code: they appear for 210203001 and not for
// 320102001, even where pGLP is 100. A pGLP of exactly 100 is written with two decimals, 100.00,
// while 60.5 gets four, 60.5000. Before 4.00 only the code and the UF remain of these fields.
const CasoComb casosComb[] = {
    {"GLP com cem por cento", 4.00, 210203001, 100, 0, 0, 0, 0, 0, "SP",
     "<cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>0.0000</pGNn><pGNi>0.0000</pGNi>"
     "<UFCons>SP</UFCons>"},
    {"GLP parcial", 4.00, 210203001, 60.5, 39.5, 0, 0, 0, 0, "SP",
     "<cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.5000</pGLP><pGNn>39.5000</pGNn>"
     "<pGNi>0.0000</pGNi><UFCons>SP</UFCons>"},
    {"gasolina com bomba e CIDE", 4.00, 320102001, 100, 0, 10.5, 3, 0, 100, "SP",
     "<cProdANP>320102001</cProdANP><descANP>GLP</descANP><qTemp>10.5000</qTemp><UFCons>SP</UFCons>"
     "<CIDE><qBCProd>100.0000</qBCProd><vAliqProd>0.0000</vAliqProd><vCIDE>0.00</vCIDE></CIDE>"
     "<encerrante><nBico>3</nBico><nTanque>1</nTanque><vEncIni>1000.000</vEncIni><vEncFin>1010.500</vEncFin>"
     "</encerrante>"},
    {"bomba informada", 4.00, 320102001, 0, 0, 0, 3, 2, 0, "SP",
     "<cProdANP>320102001</cProdANP><descANP>GLP</descANP><UFCons>SP</UFCons><encerrante><nBico>3</nBico>"
     "<nBomba>2</nBomba><nTanque>1</nTanque><vEncIni>1000.000</vEncIni><vEncFin>1010.500</vEncFin></encerrante>"},
    {"sem UF de consumo", 4.00, 320102001, 0, 0, 0, 0, 0, 0, "",
     "<cProdANP>320102001</cProdANP><descANP>GLP</descANP><UFCons></UFCons>"},
    {"antes da 4.00", 3.10, 210203001, 100, 0, 0, 0, 0, 0, "SP", "<cProdANP>210203001</cProdANP><UFCons>SP</UFCons>"},
};

TEST(EscritorNFeProdutos, Combustivel)
{
    for (const CasoComb& c : casosComb) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TComb& comb = teste::PreencherComUmItem(nfe, 55, c.versao).Prod.comb;
        comb.cProdANP = c.cProdANP;
        comb.descANP = QStringLiteral("GLP");
        comb.pGLP = V(c.pGLP);
        comb.pGNn = V(c.pGNn);
        comb.qTemp = V(c.qTemp);
        comb.UFcons = QString::fromLatin1(c.UF);
        comb.encerrante.nBico = c.nBico;
        comb.encerrante.nBomba = c.nBomba;
        // Tank and meter readings are filled in all rows, yet encerrante appears only in the two
        // rows with a nozzle number, so nBico is what opens the group. A zero nBomba is just left
        // out of it.
        comb.encerrante.nTanque = 1;
        comb.encerrante.vEncIni = V(1000);
        comb.encerrante.vEncFin = V(1010.5);
        comb.CIDE.qBCProd = V(c.qBCProdCIDE);
        TNFeXmlWriter w(nfe);
        const QString prod = teste::Prod(teste::Gerar(w));
        EXPECT_EQ(teste::Entre(prod, QStringLiteral("<comb>"), QStringLiteral("</comb>")), QString::fromUtf8(c.esperado));
        // An empty UF is reported twice, once as missing and once as invalid, and the two alerts
        // spell the field differently (UFCons and UFcons). The empty element is written all the
        // same.
        const bool semUF = !*c.UF;
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("L120/UFCons")).filter(QStringLiteral("Nenhum valor informado")).size(),
                  semUF ? 1 : 0)
            << teste::Texto(w.ListaDeAlertas());
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("L120/UFcons")).filter(QStringLiteral("Conteúdo inválido")).size(),
                  semUF ? 1 : 0)
            << teste::Texto(w.ListaDeAlertas());
    }

    TNFe nfe;
    TProd& p = teste::PreencherComUmItem(nfe, 55).Prod;
    // The lambda gives this first generation a writer of its own, gone before the fuel is filled
    // in, and proves that a product without an ANP code gets no comb.
    EXPECT_FALSE(teste::Prod([&] { TNFeXmlWriter w(nfe); return teste::Gerar(w); }()).contains(QStringLiteral("<comb>")));
    p.comb.cProdANP = 320102001;
    // The spaces around the value are removed in the XML, and the field still gets one alert.
    p.comb.CODIF = QStringLiteral(" 12A ");
    p.comb.pBio = V(12);
    // 31 origins are one above the limit of 30 named by the alert; all 31 are written.
    for (int i = 0; i < 31; ++i) {
        TorigCombCollectionItem& o = p.comb.origComb.New();
        o.indImport = TindImport::iiImportado;
        o.cUFOrig = 35;
        o.pOrig = V(100);
    }
    TNFeXmlWriter w(nfe);
    const QString prod = teste::Prod(teste::Gerar(w));
    EXPECT_TRUE(prod.contains(QStringLiteral("<CODIF>12A</CODIF>"))) << prod.toStdString();
    EXPECT_EQ(teste::Alertas(w, QStringLiteral("L103/CODIF")).size(), 1) << teste::Texto(w.ListaDeAlertas());
    // UFcons was never set here, hence the empty UFCons before pBio.
    EXPECT_TRUE(prod.contains(QStringLiteral("<UFCons></UFCons><pBio>12.0000</pBio><origComb><indImport>1</indImport>"
                                             "<cUFOrig>35</cUFOrig><pOrig>100.0000</pOrig></origComb>")))
        << prod.toStdString();
    EXPECT_EQ(prod.count(QStringLiteral("<origComb>")), 31);
    const QStringList maximo = teste::Alertas(w, QStringLiteral("LA18/origComb"));
    ASSERT_EQ(maximo.size(), 1) << teste::Texto(w.ListaDeAlertas());
    EXPECT_TRUE(maximo[0].endsWith(QStringLiteral("Máximo 30."))) << maximo[0].toStdString();
}

TEST(EscritorNFeProdutos, CombustivelAntesDa200ComICMSProprio)
{
    TNFe nfe;
    // Layout 1.10 keeps the ICMS values inside comb, in ICMSComb and ICMSCons, and has UFCons
    // within ICMSCons rather than directly under comb.
    TComb& comb = teste::PreencherComUmItem(nfe, 55, 1.10).Prod.comb;
    comb.cProdANP = 320102001;
    comb.pMixGN = V(1.5);
    // vCIDE alone is enough to open CIDE, with the other two values as zeros; in the table above
    // it was qBCProd that opened it.
    comb.CIDE.vCIDE = V(2);
    comb.ICMS.vBCICMS = V(100);
    comb.ICMS.vICMS = V(25);
    // XX is no Brazilian state: it is written as given and reported once.
    comb.ICMSCons.UFcons = QStringLiteral("XX");
    TNFeXmlWriter w(nfe);
    const QString prod = teste::Prod(teste::Gerar(w));
    EXPECT_EQ(teste::Entre(prod, QStringLiteral("<comb>"), QStringLiteral("</comb>")),
              QStringLiteral("<cProdANP>320102001</cProdANP><pMixGN>1.5000</pMixGN><CIDE><qBCProd>0.0000</qBCProd>"
                             "<vAliqProd>0.0000</vAliqProd><vCIDE>2.00</vCIDE></CIDE><ICMSComb><vBCICMS>100.00</vBCICMS>"
                             "<vICMS>25.00</vICMS><vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST></ICMSComb>"
                             "<ICMSCons><vBCICMSSTCons>0.00</vBCICMSSTCons><vICMSSTCons>0.00</vICMSSTCons>"
                             "<UFCons>XX</UFCons></ICMSCons>"));
    EXPECT_EQ(teste::Alertas(w, QStringLiteral("L120/UFcons")).size(), 1) << teste::Texto(w.ListaDeAlertas());
}

} // namespace
} // namespace kalvo::nfe
