#include "NFeDeTeste.h"

#include "dfe/codes/KvDFeConversao.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using teste::Escritor;
using teste::Texto;

const QString cChave = QStringLiteral("35261211222333000181650010000001001123456789");

// An item group with the ordinary values of a 0.1 % state IBS and 0.9 % CBS on 100.00.
void PreencherValores(TIBSCBS& g, TCSTIBSCBS cst = TCSTIBSCBS::cst000)
{
    g.CST = cst;
    g.cClassTrib = QStringLiteral("000001");
    g.gIBSCBS.vBC = 100;
    g.gIBSCBS.gIBSUF.pIBSUF = 0.1;
    g.gIBSCBS.gIBSUF.vIBSUF = 0.1;
    g.gIBSCBS.vIBS = 0.1;
    g.gIBSCBS.gCBS.pCBS = 0.9;
    g.gIBSCBS.gCBS.vCBS = 0.9;
}

const char* const cValores =
    "<gIBSCBS><vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.10</vIBSUF></gIBSUF>"
    "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.10</vIBS>"
    "<gCBS><pCBS>0.9000</pCBS><vCBS>0.90</vCBS></gCBS></gIBSCBS>";

TEST(EscritorRTC, SemCSTOuClassificacaoNadaEscritoNemTotal)
{
    Escritor e;
    TIBSCBS g;
    PreencherValores(g);
    g.cClassTrib = QStringLiteral("  ");
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
    EXPECT_EQ(e.w.Gerar_IBSCBS(g), nullptr);
    g.cClassTrib = QStringLiteral("000001");
    g.CST = TCSTIBSCBS::cstNenhum;
    EXPECT_EQ(e.w.Gerar_IBSCBS(g), nullptr);
    EXPECT_FALSE(e.w.GerarIBSCBSTot());
    EXPECT_EQ(e.w.Gerar_IBSCBSTot(e.nfe.Total.IBSCBSTot), nullptr);

    // the same through a document whose only item has no classification
    TDetCollectionItem& item = teste::NovoItem(e.nfe, 1);
    PreencherValores(item.Imposto.IBSCBS);
    item.Imposto.IBSCBS.cClassTrib.clear();
    const QString xml = e.Xml();
    EXPECT_FALSE(xml.contains(QStringLiteral("<IBSCBS>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("IBSCBSTot")));
}

struct CasoGrupo {
    TModelosDFe modelo;
    TCSTIBSCBS cst;
    const char* grupo; // "" for none
};

const CasoGrupo cCasosGrupo[] = {
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst000, "gIBSCBS"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst200, "gIBSCBS"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst510, "gIBSCBS"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst515, "gIBSCBS"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst550, "gIBSCBS"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst830, "gIBSCBS"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst620, "gIBSCBSMono"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst800, "gTransfCred"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst811, "gAjusteCompet"},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst010, ""},
    {TModelosDFe::mdfNFe, TCSTIBSCBS::cst410, ""},
    {TModelosDFe::mdfNFCe, TCSTIBSCBS::cst000, "gIBSCBS"},
    {TModelosDFe::mdfNFCe, TCSTIBSCBS::cst200, "gIBSCBS"},
    {TModelosDFe::mdfNFCe, TCSTIBSCBS::cst620, "gIBSCBSMono"},
    {TModelosDFe::mdfNFCe, TCSTIBSCBS::cst510, ""},
    {TModelosDFe::mdfNFCe, TCSTIBSCBS::cst800, ""},
    {TModelosDFe::mdfNFCe, TCSTIBSCBS::cst811, ""},
    {TModelosDFe::mdfNF3e, TCSTIBSCBS::cst830, "gIBSCBS"},
    {TModelosDFe::mdfNFAg, TCSTIBSCBS::cst200, ""},
    {TModelosDFe::mdfGTVe, TCSTIBSCBS::cst000, ""},
};

TEST(EscritorRTC, GrupoPelaSituacaoEModelo)
{
    const char* const grupos[] = {"gIBSCBS", "gIBSCBSMono", "gTransfCred", "gAjusteCompet"};
    for (const CasoGrupo& c : cCasosGrupo) {
        Escritor e;
        e.w.IniciarDocumento(c.modelo, TtpNFDebito::tdNenhum);
        TIBSCBS g;
        PreencherValores(g, c.cst);
        g.gIBSCBSMono.gIBSMonoAdRem.gMonoPadrao.qBCMono = 10;
        g.gTransfCred.vIBS = 1;
        g.gAjusteCompet.competApur = QDate(2026, 11, 1);
        const QString xml = Texto(e.w.Gerar_IBSCBS(g));
        SCOPED_TRACE(xml.toStdString());
        const QString cst = CSTIBSCBSParaCodigo(c.cst);
        ASSERT_TRUE(xml.startsWith(QStringLiteral("<IBSCBS><CST>") + cst + QStringLiteral("</CST><cClassTrib>000001</cClassTrib>")));
        for (const char* grupo : grupos)
            EXPECT_EQ(xml.contains(QStringLiteral("<%1>").arg(QLatin1String(grupo))), qstrcmp(grupo, c.grupo) == 0) << grupo;
        if (!*c.grupo) {
            EXPECT_EQ(xml, QStringLiteral("<IBSCBS><CST>") + cst + QStringLiteral("</CST><cClassTrib>000001</cClassTrib></IBSCBS>"));
        }
        EXPECT_TRUE(e.w.GerarIBSCBSTot());
    }
}

TEST(EscritorRTC, ValoresDiferimentoTributacaoRegularEDoacao)
{
    Escritor e;
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
    TIBSCBS g;
    PreencherValores(g);
    EXPECT_EQ(Texto(e.w.Gerar_IBSCBS(g)),
              QStringLiteral("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib>") + QString::fromLatin1(cValores)
                  + QStringLiteral("</IBSCBS>"));

    g.indDoacao = TIndicadorEx::tieSim;
    g.gIBSCBS.gIBSUF.gDif.pDif = 50;
    g.gIBSCBS.gIBSUF.gDif.vDif = 0.05;
    g.gIBSCBS.gCBS.gDevTrib.vDevTrib = 0.3;
    g.gIBSCBS.gIBSMun.gRed.pRedAliq = 60;
    g.gIBSCBS.gCBS.gALCZFMCBS.tpALCZFMCBS = TtpALCZFMCBS::tpALCZFMCBSOpInd;
    g.gIBSCBS.gCBS.gALCZFMCBS.vTribRegCBS = 0.9;
    g.gIBSCBS.gTribRegular.CSTReg = TCSTIBSCBS::cst000;
    g.gIBSCBS.gTribRegular.cClassTribReg = QStringLiteral("000001");
    g.gIBSCBS.gTribRegular.pAliqEfetRegCBS = 0.9;
    // without a government body the purchase taxation stays out
    g.gIBSCBS.gTribCompraGov.pAliqIBSUF = 0.1;
    const QString xml = Texto(e.w.Gerar_IBSCBS(g));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cClassTrib>000001</cClassTrib><indDoacao>1</indDoacao><gIBSCBS>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>50.0000</pDif><vDif>0.05</vDif></gDif><vIBSUF>0.10</vIBSUF></gIBSUF>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<gIBSMun><pIBSMun>0.0000</pIBSMun><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<gCBS><pCBS>0.9000</pCBS><gDevTrib><vDevTrib>0.30</vDevTrib></gDevTrib><gALCZFMCBS><tpALCZFMCBS>2</tpALCZFMCBS>"
        "<pAliqEfetRegCBS>0.0000</pAliqEfetRegCBS><vTribRegCBS>0.90</vTribRegCBS></gALCZFMCBS><vCBS>0.90</vCBS></gCBS>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "</gCBS><gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg><pAliqEfetRegIBSUF>0.0000"
        "</pAliqEfetRegIBSUF><vTribRegIBSUF>0.00</vTribRegIBSUF><pAliqEfetRegIBSMun>0.0000</pAliqEfetRegIBSMun>"
        "<vTribRegIBSMun>0.00</vTribRegIBSMun><pAliqEfetRegCBS>0.9000</pAliqEfetRegCBS><vTribRegCBS>0.00</vTribRegCBS>"
        "</gTribRegular></gIBSCBS></IBSCBS>")))
        << xml.toStdString();
}

TEST(EscritorRTC, CreditoPresumidoSoNaNFe)
{
    TIBSCBS g;
    PreencherValores(g);
    g.gCredPresOper.cCredPres = TcCredPres::cp01;
    g.gCredPresOper.vBCCredPres = 100;
    g.gCredPresOper.gIBSCredPres = {{}, 1, 1, 2};  // both values: only the suspended one
    g.gCredPresOper.gCBSCredPres = {{}, 2, 3, 0};
    g.gCredPresIBSZFM.tpCredPresIBSZFM = TTpCredPresIBSZFM::tcpBensCapital;

    Escritor nfce;
    nfce.w.IniciarDocumento(TModelosDFe::mdfNFCe, TtpNFDebito::tdNenhum);
    const QString semCredito = Texto(nfce.w.Gerar_IBSCBS(g));
    EXPECT_FALSE(semCredito.contains(QStringLiteral("CredPres"))) << semCredito.toStdString();

    Escritor nfe(false);
    nfe.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
    EXPECT_EQ(Texto(nfe.w.Gerar_IBSCBS(g)),
              QStringLiteral("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib>") + QString::fromLatin1(cValores)
                  + QStringLiteral("<gCredPresOper><vBCCredPres>100.00</vBCCredPres><cCredPres>01</cCredPres>"
                                   "<gIBSCredPres><pCredPres>1.0000</pCredPres><vCredPresCondSus>2.00</vCredPresCondSus>"
                                   "</gIBSCredPres><gCBSCredPres><pCredPres>2.0000</pCredPres><vCredPres>3.00</vCredPres>"
                                   "</gCBSCredPres></gCredPresOper></IBSCBS>"));

    // the free-trade-zone credit only when there is no operation credit
    g.gCredPresOper.cCredPres = TcCredPres::cpNenhum;
    g.gCredPresIBSZFM.competApur = QDate(2026, 10, 1);
    g.gCredPresIBSZFM.vCredPresIBSZFM = 4.5;
    const QString zfm = Texto(nfe.w.Gerar_IBSCBS(g));
    EXPECT_TRUE(zfm.endsWith(QStringLiteral("</gIBSCBS><gCredPresIBSZFM><competApur>2026-10</competApur>"
                                            "<tpCredPresIBSZFM>2</tpCredPresIBSZFM><vCredPresIBSZFM>4.50</vCredPresIBSZFM>"
                                            "</gCredPresIBSZFM></IBSCBS>")))
        << zfm.toStdString();
}

TEST(EscritorRTC, EstornoDeCreditoNaPerdaEmEstoque)
{
    TIBSCBS g;
    PreencherValores(g);
    const QString estornoZero =
        QStringLiteral("<gEstornoCred><vIBSEstCred>0.00</vIBSEstCred><vCBSEstCred>0.00</vCBSEstCred></gEstornoCred>");
    Escritor e;
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdPerdaEmEstoque);
    EXPECT_TRUE(Texto(e.w.Gerar_IBSCBS(g)).endsWith(estornoZero + QStringLiteral("</IBSCBS>")));
    e.w.IniciarDocumento(TModelosDFe::mdfNFCe, TtpNFDebito::tdPerdaEmEstoque);
    EXPECT_FALSE(Texto(e.w.Gerar_IBSCBS(g)).contains(QStringLiteral("gEstornoCred")));
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdAnulacao);
    EXPECT_FALSE(Texto(e.w.Gerar_IBSCBS(g)).contains(QStringLiteral("gEstornoCred")));
    g.gEstornoCred.vCBSEstCred = 1.25;
    EXPECT_TRUE(Texto(e.w.Gerar_IBSCBS(g)).contains(QStringLiteral("<vCBSEstCred>1.25</vCBSEstCred>")));

    // through documents: every item with IBSCBS carries the reversal
    Escritor nfe(false);
    nfe.nfe.Ide.finNFe = TFinalidadeNFe::fnDebito;
    nfe.nfe.Ide.tpNFDebito = TtpNFDebito::tdPerdaEmEstoque;
    PreencherValores(teste::NovoItem(nfe.nfe, 1).Imposto.IBSCBS);
    PreencherValores(teste::NovoItem(nfe.nfe, 2).Imposto.IBSCBS);
    teste::NovoItem(nfe.nfe, 3);
    EXPECT_EQ(nfe.Xml().count(estornoZero), 2);
}

TEST(EscritorRTC, CompraGovernamentalReduzEmTodosOsItensSoNoSeuDocumento)
{
    Escritor e(false);
    TgCompraGov& compra = e.nfe.Ide.gCompraGov;
    compra.tpEnteGov = TtpEnteGov::tcgMunicipios;
    compra.pRedutor = 10;
    compra.tpOperGov = TtpOperGov::togFornecimento;
    for (int i = 1; i <= 2; ++i) {
        TIBSCBS& g = teste::NovoItem(e.nfe, i).Imposto.IBSCBS;
        PreencherValores(g);
        g.gIBSCBS.gTribCompraGov.pAliqIBSUF = 0.1;
    }
    QString xml = e.Xml();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<gCompraGov><tpEnteGov>4</tpEnteGov><pRedutor>10.0000</pRedutor><tpOperGov>1</tpOperGov></gCompraGov></ide>")))
        << xml.toStdString();
    const QString semReducao = QStringLiteral("<gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed>");
    EXPECT_EQ(xml.count(semReducao), 6); // state, municipal and CBS of both items
    EXPECT_EQ(xml.count(QStringLiteral("<gTribCompraGov><pAliqIBSUF>0.1000</pAliqIBSUF>")), 2);

    compra.pRedutor = 0;
    xml = e.Xml();
    EXPECT_FALSE(xml.contains(QStringLiteral("gCompraGov")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<gRed>")));
    // the body kind of the first document no longer counts either
    compra.tpEnteGov = TtpEnteGov::tcgNenhum;
    xml = e.Xml();
    EXPECT_FALSE(xml.contains(QStringLiteral("gTribCompraGov")));
    EXPECT_EQ(e.w.pRedutorCompraGov(), 0);
}

TEST(EscritorRTC, ChavesDaCompraGovernamentalEPagamentoAntecipado)
{
    Escritor e;
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
    TgCompraGov compra;
    compra.tpEnteGov = TtpEnteGov::tcgUniao;
    EXPECT_EQ(e.w.Gerar_gCompraGov(compra), nullptr);
    EXPECT_EQ(e.w.tpEnteGovCompraGov(), TtpEnteGov::tcgUniao); // state taken even when not written
    compra.pRedutor = 12.5;
    compra.refDFeAnt.New().refDFeChave = cChave;
    EXPECT_TRUE(Texto(e.w.Gerar_gCompraGov(compra))
                    .endsWith(QStringLiteral("<tpOperGov/><refDFeAnt>") + cChave + QStringLiteral("</refDFeAnt></gCompraGov>")));

    TgPagAntecipado pag;
    EXPECT_EQ(e.w.Gerar_gPagAntecipado(pag), nullptr);
    for (int i = 0; i < 99; ++i)
        pag.refNFe.New().refDFEChave = cChave;
    TKvXmlNode* no = e.w.Gerar_gPagAntecipado(pag);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(Texto(no).count(QStringLiteral("<refNFe>")), 99);
    EXPECT_EQ(e.Alertas(QStringLiteral("BB02"), QStringLiteral("Máximo 99")), 0);
    pag.refNFe.New().refDFEChave = cChave;
    EXPECT_EQ(Texto(e.w.Gerar_gPagAntecipado(pag)).count(QStringLiteral("<refNFe>")), 100);
    EXPECT_EQ(e.Alertas(QStringLiteral("BB02"), QStringLiteral("Máximo 99")), 1);
}

TEST(EscritorRTC, TotaisSoComItemDesteDocumento)
{
    Escritor e;
    TIBSCBS& g = teste::NovoItem(e.nfe, 1).Imposto.IBSCBS;
    PreencherValores(g);
    TIBSCBSTot& tot = e.nfe.Total.IBSCBSTot;
    tot.vBCIBSCBS = 100;
    tot.gIBS.gIBSUFTot.vIBSUF = 0.1;
    tot.gIBS.vIBS = 0.1;
    tot.gCBS.vCBS = 0.9;
    QString xml = e.Xml();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "</ICMSTot><IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>"
        "<vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSMun>0.00</vIBSMun>"
        "</gIBSMun><vIBS>0.10</vIBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS>"
        "<gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>0.90</vCBS><vCredPres>0.00</vCredPres>"
        "<vCredPresCondSus>0.00</vCredPresCondSus></gCBS></IBSCBSTot></total>")))
        << xml.toStdString();

    // the next document of the same writer, without IBSCBS in its items
    g.cClassTrib.clear();
    xml = e.Xml();
    EXPECT_FALSE(xml.contains(QStringLiteral("IBSCBSTot"))) << xml.toStdString();
    EXPECT_FALSE(e.w.GerarIBSCBSTot());
}

struct CasoOcorrencia {
    int controle;
    bool comValor;
    bool escrito;
};

TEST(EscritorRTC, ControleDeOcorrenciaDosTotais)
{
    const CasoOcorrencia casos[] = {
        {0, false, false}, {0, true, true}, {1, false, true}, {1, true, true}, {2, true, false}, {-1, true, false},
    };
    for (const CasoOcorrencia& c : casos) {
        SCOPED_TRACE(testing::Message() << c.controle << " " << c.comValor);
        Escritor e;
        e.w.IniciarDocumento(TModelosDFe::mdfNFCe, TtpNFDebito::tdNenhum);
        TIBSCBS item;
        PreencherValores(item);
        e.w.Gerar_IBSCBS(item);
        e.w.NrOcorrgIBSTot = e.w.NrOcorrgCBSTot = e.w.NrOcorrgMonoTot = c.controle;
        TIBSCBSTot tot;
        if (c.comValor) {
            tot.gIBS.gIBSMunTot.vDevTrib = 0.01;
            tot.gCBS.vCredPresCondSus = 0.01;
            tot.gMono.vCBSMonoRet = 0.01;
        }
        const QString xml = Texto(e.w.Gerar_IBSCBSTot(tot));
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<IBSCBSTot><vBCIBSCBS>0.00</vBCIBSCBS>")));
        EXPECT_EQ(xml.contains(QStringLiteral("<gIBS>")), c.escrito);
        EXPECT_EQ(xml.contains(QStringLiteral("<gCBS>")), c.escrito);
        EXPECT_EQ(xml.contains(QStringLiteral("<gMono><vIBSMono>0.00</vIBSMono>")), c.escrito);
        EXPECT_FALSE(xml.contains(QStringLiteral("gEstornoCred")));
    }

    Escritor e;
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
    TIBSCBS item;
    PreencherValores(item);
    e.w.Gerar_IBSCBS(item);
    TIBSCBSTot tot;
    tot.gEstornoCred.vIBSEstCred = 2;
    EXPECT_TRUE(Texto(e.w.Gerar_IBSCBSTot(tot))
                    .endsWith(QStringLiteral("<gEstornoCred><vIBSEstCred>2.00</vIBSEstCred><vCBSEstCred>0.00</vCBSEstCred>"
                                             "</gEstornoCred></IBSCBSTot>")));
    // the IS total only with a value
    TISTot is;
    EXPECT_EQ(e.w.Gerar_ISTot(is), nullptr);
    is.vIS = 3.456;
    EXPECT_EQ(Texto(e.w.Gerar_ISTot(is)), QStringLiteral("<ISTot><vIS>3.46</vIS></ISTot>"));
}

TEST(EscritorRTC, MonofasiaPorQuantidadeOuValor)
{
    Escritor e;
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
    TgIBSCBSMono m;
    // biofuel alone does not count
    m.gIBSMonoAdRem.gpBioDiferenca.qBCBioComb = 5;
    TIBSCBS g;
    g.CST = TCSTIBSCBS::cst620;
    g.cClassTrib = QStringLiteral("620001");
    g.gIBSCBSMono = m;
    EXPECT_EQ(Texto(e.w.Gerar_IBSCBS(g)), QStringLiteral("<IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib></IBSCBS>"));

    // IBS per quantity wins over IBS on value; CBS on value when it has no quantity
    g.gIBSCBSMono.gIBSMonoAdRem.gMonoPadrao = {{}, 100, 1.2, 120};
    g.gIBSCBSMono.gIBSMonoAdRem.gMonoRet.vIBSMonoRet = 3;
    g.gIBSCBSMono.gIBSMonoAdValorem.gMonoPadrao.vBCMono = 50;
    g.gIBSCBSMono.gCBSMonoAdValorem.gMonoReten = {{}, 40, 2, 0.8};
    g.gIBSCBSMono.vTotIBSMonoItem = 120;
    g.gIBSCBSMono.vTotCBSMonoItem = 0.8;
    const QString xml = Texto(e.w.Gerar_IBSCBS(g));
    EXPECT_EQ(xml,
              QStringLiteral(
                  "<IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib><gIBSCBSMono><gIBSMonoAdRem>"
                  "<gMonoPadrao><qBCMono>100.0000</qBCMono><adRemIBS>1.2000</adRemIBS><vIBSMono>120.00</vIBSMono></gMonoPadrao>"
                  "<gMonoRet><vIBSMonoRet>3.00</vIBSMonoRet></gMonoRet>"
                  "<gpBioDiferenca><qBCBioComb>5.0000</qBCBioComb><vIBSDiferenca>0.00</vIBSDiferenca></gpBioDiferenca>"
                  "</gIBSMonoAdRem><gCBSMonoAdValorem><gMonoReten><vBCMonoReten>40.00</vBCMonoReten>"
                  "<pAliqMonoReten>2.0000</pAliqMonoReten><vCBSMonoReten>0.80</vCBSMonoReten></gMonoReten>"
                  "</gCBSMonoAdValorem><vTotIBSMonoItem>120.00</vTotIBSMonoItem><vTotCBSMonoItem>0.80</vTotCBSMonoItem>"
                  "</gIBSCBSMono></IBSCBS>"));
}

struct CasoIS {
    double vBCIS, pIS, adRemIS, qTrib, vIS;
    const char* uTrib;
    const char* depoisDaClassificacao;
};

TEST(EscritorRTC, ImpostoSeletivo)
{
    const CasoIS casos[] = {
        {0, 0, 0, 0, 0, "", ""},
        {10, 0, 0, 0, 0, "", "<vBCIS>10.00</vBCIS><pIS>0.00</pIS><vIS>0.00</vIS>"},
        {10, 12.5, 0.25, 0, 1.25, "", "<vBCIS>10.00</vBCIS><pIS>12.50</pIS><adRemIS>0.2500</adRemIS><vIS>1.25</vIS>"},
        {10, 0, 0, 2, 0, "", "<vBCIS>10.00</vBCIS><pIS>0.00</pIS><uTrib/><qTrib>2.0000</qTrib><vIS>0.00</vIS>"},
        {0, 0, 0, 0, 0, "LT", "<vBCIS>0.00</vBCIS><pIS>0.00</pIS><uTrib>LT</uTrib><vIS>0.00</vIS>"},
    };
    for (const CasoIS& c : casos) {
        SCOPED_TRACE(c.depoisDaClassificacao);
        Escritor e;
        TgIS is;
        is.CSTIS = QStringLiteral("000");
        is.cClassTribIS = QStringLiteral("000001");
        is.vBCIS = c.vBCIS;
        is.pIS = c.pIS;
        is.adRemIS = c.adRemIS;
        is.qTrib = c.qTrib;
        is.vIS = c.vIS;
        is.uTrib = QString::fromLatin1(c.uTrib);
        EXPECT_EQ(Texto(e.w.Gerar_ISel(is)), QStringLiteral("<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS>")
                                                 + QString::fromLatin1(c.depoisDaClassificacao) + QStringLiteral("</IS>"));
    }
}

TEST(EscritorRTC, DocumentoReferenciadoDoItem)
{
    Escritor e;
    TDFeReferenciado ref;
    ref.chaveAcesso = QStringLiteral("   ");
    EXPECT_EQ(e.w.Gerar_DFeReferenciado(ref), nullptr);
    ref.chaveAcesso = cChave;
    ref.nItem = 3;
    EXPECT_EQ(Texto(e.w.Gerar_DFeReferenciado(ref)),
              QStringLiteral("<DFeReferenciado><chaveAcesso>") + cChave + QStringLiteral("</chaveAcesso><nItem>3</nItem></DFeReferenciado>"));
    EXPECT_TRUE(e.w.ListaDeAlertas().isEmpty()) << e.w.ListaDeAlertas().join('\n').toStdString();
    QString errada = cChave;
    errada[43] = QLatin1Char('0');
    ref.chaveAcesso = errada;
    ref.nItem = 0;
    EXPECT_EQ(Texto(e.w.Gerar_DFeReferenciado(ref)),
              QStringLiteral("<DFeReferenciado><chaveAcesso>") + errada + QStringLiteral("</chaveAcesso></DFeReferenciado>"));
    EXPECT_EQ(e.Alertas(QStringLiteral("VB02"), QStringLiteral("Conteúdo inválido")), 1);
}

TEST(EscritorRTC, PagamentosVinculados)
{
    Escritor e;
    TpgtoVinc v;
    EXPECT_EQ(e.w.Gerar_pgtoVinc(v, QStringLiteral("gPgtoVinc"), QStringLiteral("gPgto")), nullptr);
    TpgtoCollectionItem& p = v.pgto.New();
    p.tpMeioPgto = QStringLiteral("17");
    p.CNPJReceb = QStringLiteral("11.222.333/0001-81");
    p.CNPJBasePSP = QStringLiteral("00.000.000");
    p.nPag = 1;
    EXPECT_EQ(Texto(e.w.Gerar_pgtoVinc(v, QStringLiteral("gPgtoVinc"), QStringLiteral("gPgto"))),
              QStringLiteral("<gPgtoVinc><gPgto nPag=\"1\" idTransacao=\"\"><tpMeioPgto>17</tpMeioPgto>"
                             "<CNPJReceb>11222333000181</CNPJReceb><CNPJBasePSP>00000000</CNPJBasePSP></gPgto></gPgtoVinc>"));
    EXPECT_TRUE(e.w.ListaDeAlertas().isEmpty());
    for (int i = 2; i <= 100; ++i)
        v.pgto.New().nPag = i;
    EXPECT_EQ(Texto(e.w.Gerar_pgtoVinc(v, QStringLiteral("pgto"), QStringLiteral("item"))).count(QStringLiteral("<item ")), 100);
    EXPECT_EQ(e.Alertas(QStringLiteral("#42"), QStringLiteral("Máximo 99")), 1);

    // in the document: after the intermediary, before the additional information, and only
    // under a schema that defines the group (the shipped one does not: no option, no group)
    for (const bool definido : {false, true}) {
        SCOPED_TRACE(definido);
        Escritor doc;
        doc.nfe.pgtoVinc.pgto.New().tpMeioPgto = QStringLiteral("03");
        doc.nfe.infIntermed.CNPJ = QStringLiteral("11222333000181");
        doc.nfe.infIntermed.idCadIntTran = QStringLiteral("LOJA1");
        doc.nfe.InfAdic.infCpl = QStringLiteral("OBRIGADO");
        if (definido)
            doc.w.Opcoes().GerarPgtoVinc = true;
        const QString xml = doc.Xml();
        EXPECT_EQ(xml.contains(QStringLiteral("</infIntermed><gPgtoVinc><gPgto nPag=\"0\" idTransacao=\"\">")), definido);
        EXPECT_EQ(xml.contains(QStringLiteral("</gPgtoVinc><infAdic>")), definido);
        EXPECT_EQ(xml.contains(QStringLiteral("</infIntermed><infAdic>")), !definido);
    }
}

TEST(EscritorRTC, AjusteTransferenciaEOutrosModelos)
{
    Escritor e;
    e.w.IniciarDocumento(TModelosDFe::mdfNFe, TtpNFDebito::tdNenhum);
    TIBSCBS g;
    g.CST = TCSTIBSCBS::cst811;
    g.cClassTrib = QStringLiteral("811001");
    g.gAjusteCompet.vIBS = 1;
    EXPECT_TRUE(Texto(e.w.Gerar_IBSCBS(g)).contains(QStringLiteral(
        "<gAjusteCompet><competApur/><vIBS>1.00</vIBS><vCBS>0.00</vCBS></gAjusteCompet>")));
    EXPECT_EQ(e.Alertas(QStringLiteral("UB112"), QStringLiteral("Nenhum valor informado")), 1);

    // real estate: individual values first, no donation flag, deferral or refund
    e.w.IniciarDocumento(TModelosDFe::mdfNFeABI, TtpNFDebito::tdNenhum);
    PreencherValores(g, TCSTIBSCBS::cst220);
    g.indDoacao = TIndicadorEx::tieSim;
    g.gIBSCBS.vOperacIndiv = 300;
    g.gIBSCBS.gIBSUF.gDif.pDif = 10;
    const QString abi = Texto(e.w.Gerar_IBSCBS(g));
    EXPECT_TRUE(abi.startsWith(QStringLiteral(
        "<IBSCBS><CST>220</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vOperacIndiv>300.00</vOperacIndiv>"
        "<vTornaIndiv>0.00</vTornaIndiv><vRedAjusteIndiv>0.00</vRedAjusteIndiv><vRedSocialIndiv>0.00</vRedSocialIndiv>"
        "<vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.10</vIBSUF></gIBSUF>")))
        << abi.toStdString();
    EXPECT_FALSE(abi.contains(QStringLiteral("<vIBS>")));

    TgPagAntecipadoProd prod;
    EXPECT_EQ(e.w.Gerar_gPagAntecipadoProd(prod), nullptr);
    prod.chDFePagAnt = cChave;
    prod.nItemPagAnt = 2;
    EXPECT_EQ(Texto(e.w.Gerar_gPagAntecipadoProd(prod)),
              QStringLiteral("<gPagAntecipado><chDFePagAnt>") + cChave + QStringLiteral("</chDFePagAnt><nItemPagAnt>2</nItemPagAnt></gPagAntecipado>"));
    TgIBSCBSSemProcJud sem;
    sem.vCBS = 1;
    EXPECT_EQ(Texto(e.w.Gerar_gIBSCBSSemProcJur(sem)),
              QStringLiteral("<gIBSCBS><vBC>0.00</vBC><vIBSUF>0.00</vIBSUF><vIBSMun>0.00</vIBSMun><vCBS>1.00</vCBS></gIBSCBS>"));
    TgCompraGovReduzido red;
    red.pRedutor = 5;
    red.tpEnteGov = TtpEnteGov::tcgEstados;
    red.refDFe.New().refDFeAnt = cChave;
    EXPECT_TRUE(Texto(e.w.Gerar_gCompraGovReduzido(red)).endsWith(QStringLiteral("<refDFeAnt>") + cChave + QStringLiteral("</refDFeAnt></gCompraGov>")));
    EXPECT_EQ(e.w.pRedutorCompraGov(), 5);
}

} // namespace
} // namespace kalvo::nfe
