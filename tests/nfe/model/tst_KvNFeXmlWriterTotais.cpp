/*
 * Checks the groups that close an NF-e after its items: totals, transport, billing, payment,
 * additional information and the smaller groups down to agropecuario. The Escritor fixture holds
 * the note (nfe) and its writer (w); Xml generates the document from the current state of the
 * note, and Grupo and Alertas then look into that last result. Tests therefore change a field,
 * call Xml again and compare, and whatever an earlier step set stays in force, writer options
 * included. Content over a limit is expected in the XML together with an alert, not cut.
 */
#include "NFeDeTeste.h"

#include "dfe/crypto/KvDFeUtilXml.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using teste::Escritor;

Currency R(double v)
{
    return Currency::FromDouble(v);
}

// ---- totals

TEST(EscritorNFeTotais, ICMSTotPorVersaoDoLeiaute)
{
    struct Caso {
        double versao;
        const char* esperado;
    };
    // The totals are the same in the three rows, only the layout changes. 4.00 has the FCP values
    // and vIPIDevol, 3.10 lacks them but keeps vICMSDeson, and 2.00 lacks that too.
    const Caso casos[] = {
        {4.00, "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
               "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>10.00</vProd>"
               "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
               "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
               "<vNF>10.00</vNF><vTotTrib>1.23</vTotTrib></ICMSTot></total>"},
        {3.10, "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vBCST>0.00</vBCST>"
               "<vST>0.00</vST><vProd>10.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc>"
               "<vII>0.00</vII><vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
               "<vNF>10.00</vNF><vTotTrib>1.23</vTotTrib></ICMSTot></total>"},
        {2.00, "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>0.00</vBCST><vST>0.00</vST>"
               "<vProd>10.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
               "<vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>10.00</vNF>"
               "<vTotTrib>1.23</vTotTrib></ICMSTot></total>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        Escritor e;
        e.nfe.infNFe.Versao = c.versao;
        e.nfe.Total.ICMSTot.vProd = R(10);
        e.nfe.Total.ICMSTot.vNF = R(10);
        // The third decimal is lost in the output: 1.234 becomes 1.23.
        e.nfe.Total.ICMSTot.vTotTrib = R(1.234);
        e.Xml();
        EXPECT_EQ(e.Grupo(QStringLiteral("total")), QString::fromLatin1(c.esperado));
    }
}

TEST(EscritorNFeTotais, MonofasiaServicosRetencoesEOrdem)
{
    // With false the fixture builds an NF-e; the default builds the other kind of note, which the
    // payment tests rely on.
    Escritor e(false);
    TTotal& t = e.nfe.Total;
    // The single-phase ICMS totals are written only when they have a value, between vFCPSTRet and
    // vProd. The first test, which leaves them zero, expects no trace of them.
    t.ICMSTot.qBCMono = R(12.5);
    t.ICMSTot.vICMSMono = R(3.1);
    t.ISSQNtot.vServ = R(100);
    t.ISSQNtot.vISS = R(5);
    t.ISSQNtot.dCompet = QDate(2026, 12, 15);
    // With this value cRegTrib is left out, so ISSQNtot ends at dCompet. The step further down
    // sets a real regime and expects code 6 as the last element.
    t.ISSQNtot.cRegTrib = TRegTribISSQN::RTISSNenhum;
    t.retTrib.vIRRF = R(1.5);
    t.ISTot.vIS = 2;
    // Three decimals on purpose: 111.115 has to come out rounded up as 111.12. vNFTot is the last
    // element of total, after ISTot.
    t.vNFTot = 111.115;
    e.Xml();
    const QString total = e.Grupo(QStringLiteral("total"));
    EXPECT_TRUE(total.contains(QStringLiteral("<vFCPSTRet>0.00</vFCPSTRet><qBCMono>12.50</qBCMono><vICMSMono>3.10</vICMSMono><vProd>")))
        << total.toStdString();
    EXPECT_TRUE(total.contains(QStringLiteral(
        "</ICMSTot><ISSQNtot><vServ>100.00</vServ><vISS>5.00</vISS><dCompet>2026-12-15</dCompet></ISSQNtot>"
        "<retTrib><vIRRF>1.50</vIRRF></retTrib><ISTot><vIS>2.00</vIS></ISTot><vNFTot>111.12</vNFTot></total>")))
        << total.toStdString();

    t.ISSQNtot.cRegTrib = TRegTribISSQN::RTISSMEEPP;
    e.Xml();
    EXPECT_TRUE(e.Grupo(QStringLiteral("ISSQNtot")).endsWith(QStringLiteral("<cRegTrib>6</cRegTrib></ISSQNtot>")));

    // a sale of goods only, nothing retained
    Escritor so;
    so.Xml();
    const QString soBens = so.Grupo(QStringLiteral("total"));
    EXPECT_FALSE(soBens.contains(QStringLiteral("ISSQNtot")));
    EXPECT_FALSE(soBens.contains(QStringLiteral("retTrib")));
    EXPECT_FALSE(soBens.contains(QStringLiteral("vNFTot")));
}

// ---- billing

TEST(EscritorNFeCobranca, FaturaEDuplicatas)
{
    Escritor e(false);
    e.Xml();
    // The transport group shows that a document was really produced, so the empty result for cobr
    // on the next line means the group is absent.
    EXPECT_FALSE(e.Grupo(QStringLiteral("transp")).isEmpty());
    EXPECT_TRUE(e.Grupo(QStringLiteral("cobr")).isEmpty());

    // An invoice number alone opens fat, and the three amounts follow as 0.00 while
    // CamposFatObrigatorios is on. With the option off, zero amounts are left out.
    e.nfe.Cobr.Fat.nFat = QStringLiteral("F-100");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("cobr")),
              QStringLiteral("<cobr><fat><nFat>F-100</nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq></fat></cobr>"));
    e.w.Opcoes().CamposFatObrigatorios = false;
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("cobr")), QStringLiteral("<cobr><fat><nFat>F-100</nFat></fat></cobr>"));

    // A number made of spaces counts as none: fat disappears and cobr goes on with the instalments
    // only.
    e.nfe.Cobr.Fat.nFat = QStringLiteral("   ");
    for (int i = 1; i <= 2; ++i) {
        TDupCollectionItem& d = e.nfe.Cobr.Dup.New();
        d.nDup = QStringLiteral("00%1").arg(i);
        d.dVenc = QDate(2027, i, 10);
        d.vDup = R(50);
    }
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("cobr")),
              QStringLiteral("<cobr><dup><nDup>001</nDup><dVenc>2027-01-10</dVenc><vDup>50.00</vDup></dup>"
                             "<dup><nDup>002</nDup><dVenc>2027-02-10</dVenc><vDup>50.00</vDup></dup></cobr>"));
    // billing comes after the transport and before the payment
    const QString xml = e.w.Document().Xml();
    EXPECT_LT(xml.indexOf(QStringLiteral("</transp>")), xml.indexOf(QStringLiteral("<cobr>")));
    EXPECT_LT(xml.indexOf(QStringLiteral("</cobr>")), xml.indexOf(QStringLiteral("<pag>")));

    // The two instalments above plus 3 to 121 make 121, one over the limit of 120. The alert comes
    // once for the group, not once per extra item.
    for (int i = 3; i <= 121; ++i)
        e.nfe.Cobr.Dup.New().vDup = R(1);
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("cobr")).count(QStringLiteral("<dup>")), 121);
    EXPECT_EQ(e.Alertas(QStringLiteral("Y07"), QStringLiteral("Máximo 120")), 1);
}

// ---- payment

TEST(EscritorNFePagamento, TrocoCartaoEUFDoPagamento)
{
    Escritor e;
    // No payment type is set, so this also fixes the default, written as tPag 01.
    e.nfe.pag.New().vPag = R(20);
    e.nfe.pag.vTroco = R(10);
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("pag")),
              QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag><vTroco>10.00</vTroco></pag>"));
    // Zero change is not written at all, unlike many zero amounts in the totals.
    e.nfe.pag.vTroco = R(0);
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("pag")), QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag></pag>"));

    e.nfe.pag.Clear();
    // The card has no indication of the acquirer's CNPJ, and card is still written with the fields
    // that exist. Filling the item completely before the next New keeps the test from using an
    // older reference after the collection has grown.
    TpagCollectionItem& cartao = e.nfe.pag.New();
    cartao.indPag = TIndicadorPagamento::ipVista;
    cartao.tPag = TTipoPagamento::fpCartaoCredito;
    cartao.vPag = R(10);
    cartao.tpIntegra = TtpIntegra::tiPagIntegrado;
    cartao.tBand = TBandeiraCartao::bcVisa;
    cartao.cAut = QStringLiteral("123456");
    TpagCollectionItem& semCNPJ = e.nfe.pag.New();
    semCNPJ.tPag = TTipoPagamento::fpPagamentoInstantaneo;
    semCNPJ.vPag = R(5);
    // A UF without its CNPJ forces the pair: CNPJPag comes out empty before UFPag and raises the
    // single YA03c alert. indPag, not set on this item, is omitted.
    semCNPJ.UFPag = QStringLiteral("SP");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("pag")),
              QStringLiteral("<pag><detPag><indPag>0</indPag><tPag>03</tPag><vPag>10.00</vPag><card><tpIntegra>1</tpIntegra>"
                             "<tBand>01</tBand><cAut>123456</cAut></card></detPag>"
                             "<detPag><tPag>17</tPag><vPag>5.00</vPag><CNPJPag></CNPJPag><UFPag>SP</UFPag></detPag></pag>"));
    EXPECT_EQ(e.Alertas(QStringLiteral("YA03c"), QStringLiteral("Nenhum valor informado")), 1);
}

TEST(EscritorNFePagamento, LeiauteAnteriorEMaximo)
{
    // before 4.00 each payment is a pag of its own, without indPag and change
    Escritor antiga;
    antiga.nfe.infNFe.Versao = 3.10;
    TpagCollectionItem& p = antiga.nfe.pag.New();
    // Both this and the change below are filled on purpose, to show that the 3.10 layout ignores
    // them.
    p.indPag = TIndicadorPagamento::ipPrazo;
    p.vPag = R(7);
    antiga.nfe.pag.New().vPag = R(3);
    antiga.nfe.pag.vTroco = R(1);
    QString xml = antiga.Xml();
    EXPECT_TRUE(xml.contains(QStringLiteral("</transp><pag><tPag>01</tPag><vPag>7.00</vPag></pag>"
                                            "<pag><tPag>01</tPag><vPag>3.00</vPag></pag></infNFe>")))
        << xml.toStdString();
    // an NF-e of 3.10 has no payment group at all
    Escritor nfe310(false);
    nfe310.nfe.infNFe.Versao = 3.10;
    nfe310.nfe.pag.New().vPag = R(7);
    EXPECT_FALSE(nfe310.Xml().contains(QStringLiteral("<pag>")));
    // from 4.00 the group is there even without payments
    Escritor vazia;
    vazia.Xml();
    EXPECT_EQ(vazia.Grupo(QStringLiteral("pag")), QStringLiteral("<pag></pag>"));

    Escritor muitos;
    // One payment over the limit of 100; all 101 are written and a single alert is raised.
    for (int i = 0; i < 101; ++i)
        muitos.nfe.pag.New().vPag = R(1);
    muitos.Xml();
    EXPECT_EQ(muitos.Grupo(QStringLiteral("pag")).count(QStringLiteral("<detPag>")), 101);
    EXPECT_EQ(muitos.Alertas(QStringLiteral("YA01"), QStringLiteral("Máximo 100")), 1);
}

// ---- transport

TEST(EscritorNFeTransporte, SemFreteTransportadoraEInscricao)
{
    Escritor e(false);
    e.nfe.Transp.modFrete = TModalidadeFrete::mfSemFrete;
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("transp")), QStringLiteral("<transp><modFrete>9</modFrete></transp>"));

    TTransporta& t = e.nfe.Transp.Transporta;
    // A name alone opens transporta, and the missing document, IE and UF are skipped without empty
    // elements.
    t.xNome = QStringLiteral("TRANSPORTES RAPIDOS");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("transporta")),
              QStringLiteral("<transporta><xNome>TRANSPORTES RAPIDOS</xNome></transporta>"));

    struct Caso {
        const char* CNPJCPF;
        const char* IE;
        const char* UF;
        const char* esperado;
    };
    // Punctuation is removed and the number of digits picks the element: 11 give CPF, 14 give
    // CNPJ. The IE loses its dots too, but the word ISENTO passes as it is. An empty UF is left
    // out, and neither row may raise an alert.
    const Caso casos[] = {
        {"123.456.789-09", "ISENTO", "SP",
         "<transporta><CPF>12345678909</CPF><xNome>TRANSPORTES RAPIDOS</xNome><IE>ISENTO</IE><UF>SP</UF></transporta>"},
        {"11.222.333/0001-81", "110.042.490.114", "",
         "<transporta><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES RAPIDOS</xNome><IE>110042490114</IE></transporta>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.CNPJCPF);
        t.CNPJCPF = QString::fromUtf8(c.CNPJCPF);
        t.IE = QString::fromUtf8(c.IE);
        t.UF = QString::fromUtf8(c.UF);
        e.Xml();
        EXPECT_EQ(e.Grupo(QStringLiteral("transporta")), QString::fromLatin1(c.esperado));
        EXPECT_TRUE(e.w.ListaDeAlertas().isEmpty()) << e.w.ListaDeAlertas().join('\n').toStdString();
    }

    t.UF = QStringLiteral("XX");
    t.IE = QStringLiteral("123");
    e.Xml();
    EXPECT_EQ(e.Alertas(QStringLiteral("X10"), QStringLiteral("Conteúdo inválido")), 1);
    EXPECT_EQ(e.Alertas(QStringLiteral("X07"), QStringLiteral("Conteúdo inválido")), 0); // not checked by default
    // The IE is still 123; with the check switched on and a valid UF, the alert that was missing
    // above now appears.
    e.w.Opcoes().ValidarInscricoes = true;
    t.UF = QStringLiteral("SP");
    e.Xml();
    EXPECT_EQ(e.Alertas(QStringLiteral("X07"), QStringLiteral("Conteúdo inválido")), 1);
}

TEST(EscritorNFeTransporte, RetencaoVeiculoReboquesEVolumes)
{
    Escritor e(false);
    TTransp& t = e.nfe.Transp;
    // The municipality code alone opens retTransp, with the amounts as zeros. The CFOP left blank
    // is written empty and reported twice, as missing and as invalid, while 3550308 itself passes.
    t.retTransp.cMunFG = 3550308;
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("retTransp")),
              QStringLiteral("<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet>"
                             "<vICMSRet>0.00</vICMSRet><CFOP></CFOP><cMunFG>3550308</cMunFG></retTransp>"));
    EXPECT_EQ(e.Alertas(QStringLiteral("X16"), QStringLiteral("Nenhum valor informado")), 1);
    EXPECT_EQ(e.Alertas(QStringLiteral("X16"), QStringLiteral("Conteúdo inválido")), 1);
    EXPECT_EQ(e.Alertas(QStringLiteral("X17"), QStringLiteral("Conteúdo inválido")), 0);

    // Clearing the retention keeps its group out of the text compared below, where veicTransp must
    // come right after modFrete.
    t.retTransp = {};
    t.veicTransp.placa = QStringLiteral("ABC1D23");
    t.veicTransp.UF = QStringLiteral("ZZ");
    // Plates run from REB0A00 to REB5A00: six trailers, one over the limit of five.
    for (int i = 0; i < 6; ++i) {
        TReboqueCollectionItem& r = t.Reboque.New();
        r.placa = QStringLiteral("REB%1A00").arg(i);
        r.RNTC = QStringLiteral("12345678");
    }
    t.vagao = QStringLiteral("V-1");
    // This volume has no quantity or weights. qVol is written as 0 even so, whereas the zero
    // weights and the missing fields are skipped; the second volume shows the weights with three
    // decimals.
    TVolCollectionItem& vazio = t.Vol.New();
    vazio.esp = QStringLiteral("CAIXA");
    TVolCollectionItem& pesado = t.Vol.New();
    pesado.qVol = 2;
    pesado.pesoL = R(10.5);
    pesado.pesoB = R(11.25);
    // Each seal gets a lacres element of its own rather than sharing one.
    pesado.Lacres.New().nLacre = QStringLiteral("L1");
    pesado.Lacres.New().nLacre = QStringLiteral("L2");
    const QString xml = e.Xml();
    const QString transp = e.Grupo(QStringLiteral("transp"));
    EXPECT_TRUE(transp.startsWith(QStringLiteral(
        "<transp><modFrete>0</modFrete><veicTransp><placa>ABC1D23</placa><UF>ZZ</UF></veicTransp>"
        "<reboque><placa>REB0A00</placa><RNTC>12345678</RNTC></reboque>")))
        << transp.toStdString();
    EXPECT_EQ(transp.count(QStringLiteral("<reboque>")), 6);
    EXPECT_EQ(e.Alertas(QStringLiteral("X22"), QStringLiteral("Máximo 5")), 1);
    // The UF ZZ of the vehicle is written unchanged and only reported.
    EXPECT_EQ(e.Alertas(QStringLiteral("X20"), QStringLiteral("Conteúdo inválido")), 1);
    EXPECT_TRUE(transp.endsWith(QStringLiteral(
        "</reboque><vagao>V-1</vagao><vol><qVol>0</qVol><esp>CAIXA</esp></vol><vol><qVol>2</qVol><pesoL>10.500</pesoL>"
        "<pesoB>11.250</pesoB><lacres><nLacre>L1</nLacre></lacres><lacres><nLacre>L2</nLacre></lacres></vol></transp>")))
        << transp.toStdString();
    EXPECT_LT(xml.indexOf(QStringLiteral("</total>")), xml.indexOf(QStringLiteral("<transp>")));
}

// ---- closing groups

TEST(EscritorNFeFechamento, InformacoesAdicionaisEObservacoes)
{
    Escritor e;
    e.nfe.InfAdic.infCpl = QStringLiteral("VOLTE SEMPRE");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("infAdic")), QStringLiteral("<infAdic><infCpl>VOLTE SEMPRE</infCpl></infAdic>"));

    TobsContCollectionItem& longo = e.nfe.InfAdic.obsCont.New();
    longo.xCampo = QStringLiteral("CAMPO_COM_21_LETRAS_");
    // The literal has 20 characters and this X makes 21, one too many for the attribute. The name
    // is reported but not truncated in the XML.
    longo.xCampo += QLatin1Char('X');
    longo.xTexto = QStringLiteral("TEXTO");
    // Without a field name the xCampo attribute is still written, empty, and Z08 is reported.
    e.nfe.InfAdic.obsFisco.New().xTexto = QStringLiteral("SEM CAMPO");
    TprocRefCollectionItem& proc = e.nfe.InfAdic.procRef.New();
    proc.nProc = QStringLiteral("PROC-1");
    proc.indProc = TIndicadorProcesso::ipJusticaFederal;
    proc.tpAto = TtpAto::taTermoAcordo;
    // Only the number is given, which shows the defaults: indProc is written as 0 and tpAto is
    // omitted.
    e.nfe.InfAdic.procRef.New().nProc = QStringLiteral("PROC-2");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("infAdic")),
              QStringLiteral("<infAdic><infCpl>VOLTE SEMPRE</infCpl><obsCont xCampo=\"CAMPO_COM_21_LETRAS_X\">"
                             "<xTexto>TEXTO</xTexto></obsCont><obsFisco xCampo=\"\"><xTexto>SEM CAMPO</xTexto></obsFisco>"
                             "<procRef><nProc>PROC-1</nProc><indProc>1</indProc><tpAto>08</tpAto></procRef>"
                             "<procRef><nProc>PROC-2</nProc><indProc>0</indProc></procRef></infAdic>"));
    EXPECT_EQ(e.Alertas(QStringLiteral("Z05"), QStringLiteral("Tamanho maior que o máximo permitido")), 1);
    EXPECT_EQ(e.Alertas(QStringLiteral("Z08"), QStringLiteral("Nenhum valor informado")), 1);
    // The total makes sure that nothing besides the two problems above was reported.
    EXPECT_EQ(e.w.ListaDeAlertas().size(), 2) << e.w.ListaDeAlertas().join('\n').toStdString();

    // Ten more notes join the long one, so 11 exceed the limit of 10. The leading empty braces
    // leave the first part of the aggregate at its default.
    for (int i = 0; i < 10; ++i)
        e.nfe.InfAdic.obsCont.New() = {{}, QStringLiteral("C%1").arg(i), QStringLiteral("T")};
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("infAdic")).count(QStringLiteral("<obsCont ")), 11);
    EXPECT_EQ(e.Alertas(QStringLiteral("Z04"), QStringLiteral("Máximo 10")), 1);
}

TEST(EscritorNFeFechamento, ResponsavelTecnicoEHashDoCSRT)
{
    Escritor e;
    TinfRespTec& r = e.nfe.infRespTec;
    // The CNPJ is reduced to its digits, while the phone below keeps its punctuation in the
    // output.
    r.CNPJ = QStringLiteral("11.222.333/0001-81");
    r.xContato = QStringLiteral("SUPORTE KALVO");
    r.email = QStringLiteral("suporte@kalvo.com.br");
    r.fone = QStringLiteral("(11)333-4444");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("infRespTec")),
              QStringLiteral("<infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE KALVO</xContato>"
                             "<email>suporte@kalvo.com.br</email><fone>(11)333-4444</fone></infRespTec>"));
    EXPECT_EQ(e.Alertas(QStringLiteral("#085"), QString()), 0);

    // The CSRT and its number belong to the writer, not to the note. The number is written with
    // two digits, 01.
    e.w.IdCSRT = 1;
    e.w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    e.Xml();
    const QString chave1 = e.w.ChaveNFe();
    const QString grupo1 = e.Grupo(QStringLiteral("infRespTec"));
    // The expected hash is computed from the key the writer has just generated, so Xml must run
    // first. Its 28 characters are the Base64 length of a 20-byte digest: seven groups of four.
    const QString hash1 = CalcularHashCSRT(e.w.CSRT, chave1);
    ASSERT_EQ(hash1.size(), 28);
    EXPECT_TRUE(grupo1.endsWith(QStringLiteral("</fone><idCSRT>01</idCSRT><hashCSRT>") + hash1
                                + QStringLiteral("</hashCSRT></infRespTec>")))
        << grupo1.toStdString();
    EXPECT_FALSE(e.w.Document().Xml().contains(e.w.CSRT)); // the code itself never leaves
    // The note number is part of the access key, so changing it must change the key and with it
    // the hash; a hash kept from the earlier generation would fail here.
    e.nfe.Ide.nNF = 101;
    e.Xml();
    EXPECT_NE(e.w.ChaveNFe(), chave1);
    EXPECT_TRUE(e.Grupo(QStringLiteral("infRespTec")).contains(CalcularHashCSRT(e.w.CSRT, e.w.ChaveNFe())));
    EXPECT_FALSE(e.Grupo(QStringLiteral("infRespTec")).contains(hash1));

    // The CSRT text is still set, so a zero number alone is enough to drop both idCSRT and
    // hashCSRT.
    e.w.IdCSRT = 0;
    e.Xml();
    EXPECT_FALSE(e.Grupo(QStringLiteral("infRespTec")).contains(QStringLiteral("CSRT")));
    // a wrong check digit is alerted
    r.CNPJ = QStringLiteral("11222333000182");
    e.Xml();
    EXPECT_EQ(e.Alertas(QStringLiteral("#82"), QStringLiteral("Conteúdo inválido")), 1);
}

TEST(EscritorNFeFechamento, ExportacaoCompraEIntermediador)
{
    Escritor e(false);
    // The dispatch place does not open exporta by itself; the group appears below once UFSaidaPais
    // is filled, and then includes this place.
    e.nfe.exporta.xLocDespacho = QStringLiteral("PORTO SECO");
    e.nfe.compra.xPed = QStringLiteral("PED-9");
    // The registration alone opens infIntermed, and the missing CNPJ is written as an empty
    // element.
    e.nfe.infIntermed.idCadIntTran = QStringLiteral("VENDEDOR1");
    e.Xml();
    EXPECT_TRUE(e.Grupo(QStringLiteral("exporta")).isEmpty());
    EXPECT_EQ(e.Grupo(QStringLiteral("compra")), QStringLiteral("<compra><xPed>PED-9</xPed></compra>"));
    EXPECT_EQ(e.Grupo(QStringLiteral("infIntermed")),
              QStringLiteral("<infIntermed><CNPJ></CNPJ><idCadIntTran>VENDEDOR1</idCadIntTran></infIntermed>"));

    e.nfe.exporta.UFSaidaPais = QStringLiteral("SP");
    e.nfe.exporta.xLocExporta = QStringLiteral("SANTOS");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("exporta")),
              QStringLiteral("<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>SANTOS</xLocExporta>"
                             "<xLocDespacho>PORTO SECO</xLocDespacho></exporta>"));
    // before 3.10 the fields of shipment; no intermediary before 4.00
    e.nfe.infNFe.Versao = 2.00;
    // The fields of the newer layout are still filled but ignored at 2.00, which writes UFEmbarq
    // and an empty xLocEmbarq in their place. The intermediary is likewise still set, and must
    // vanish because of the version alone.
    e.nfe.exporta.UFembarq = QStringLiteral("RJ");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("exporta")),
              QStringLiteral("<exporta><UFEmbarq>RJ</UFEmbarq><xLocEmbarq></xLocEmbarq></exporta>"));
    EXPECT_TRUE(e.Grupo(QStringLiteral("infIntermed")).isEmpty());
}

TEST(EscritorNFeFechamento, CanaEAgropecuario)
{
    Escritor e(false);
    Tcana& c = e.nfe.cana;
    c.safra = QStringLiteral("2026/2027");
    c.ref = QStringLiteral("12/2026");
    // Day 32 takes the list one over the limit of 31. It gives only that one alert, as the check
    // on the size of the alert list confirms.
    for (int dia = 1; dia <= 32; ++dia)
        e.nfe.cana.fordia.New() = {{}, dia, R(1.5)};
    // 48 is 32 days times 1.5, worked out here by hand. The writer copies totals and does not add
    // them up: vTotDed stays 0.00 despite the deduction of 2, and vLiqFor stays 0.00 despite vFor
    // of 100.
    c.qTotMes = 48;
    c.deduc.New() = {{}, QStringLiteral("TAXA"), R(2)};
    c.vFor = R(100);
    e.Xml();
    const QString cana = e.Grupo(QStringLiteral("cana"));
    EXPECT_TRUE(cana.startsWith(QStringLiteral(
        "<cana><safra>2026/2027</safra><ref>12/2026</ref><forDia dia=\"1\"><qtde>1.5000000000</qtde></forDia>")))
        << cana.toStdString();
    EXPECT_EQ(cana.count(QStringLiteral("<forDia ")), 32);
    EXPECT_TRUE(cana.endsWith(QStringLiteral(
        "</forDia><qTotMes>48.0000000000</qTotMes><qTotAnt>0.0000000000</qTotAnt><qTotGer>0.0000000000</qTotGer>"
        "<deduc><xDed>TAXA</xDed><vDed>2.00</vDed></deduc><vFor>100.00</vFor><vTotDed>0.00</vTotDed>"
        "<vLiqFor>0.00</vLiqFor></cana>")))
        << cana.toStdString();
    ASSERT_EQ(e.Alertas(QStringLiteral("ZC04"), QStringLiteral("Máximo 31")), 1);
    EXPECT_EQ(e.w.ListaDeAlertas().size(), 1) << e.w.ListaDeAlertas().join('\n').toStdString();

    Tagropecuario& a = e.nfe.agropecuario;
    a.guiaTransito.tpGuia = TtpGuia::tpgGTA;
    a.guiaTransito.UFGuia = QStringLiteral("MT");
    a.guiaTransito.nGuia = QStringLiteral("12345");
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("agropecuario")),
              QStringLiteral("<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>MT</UFGuia><nGuia>12345</nGuia>"
                             "</guiaTransito></agropecuario>"));
    // The transit guide is still filled, yet only defensivo is written: the two exclude each other
    // and the pesticide entry wins.
    a.defensivo.New() = {{}, QStringLiteral("REC-1"), QStringLiteral("12345678909")};
    e.Xml();
    EXPECT_EQ(e.Grupo(QStringLiteral("agropecuario")),
              QStringLiteral("<agropecuario><defensivo><nReceituario>REC-1</nReceituario><CPFRespTec>12345678909"
                             "</CPFRespTec></defensivo></agropecuario>"));
    EXPECT_TRUE(e.w.Document().Xml().contains(QStringLiteral("</agropecuario></infNFe>")));
}

// Fills one field in each optional group, just enough to make it appear, and checks the sequence
// of the groups in the finished document.
TEST(EscritorNFeFechamento, OrdemDosGruposNoInfNFe)
{
    Escritor e(false);
    TNFe& n = e.nfe;
    n.Cobr.Fat.nFat = QStringLiteral("1");
    n.pag.New().vPag = R(1);
    n.infIntermed.CNPJ = QStringLiteral("11222333000181");
    n.pgtoVinc.pgto.New().tpMeioPgto = QStringLiteral("01");
    n.InfAdic.infAdFisco = QStringLiteral("FISCO");
    n.exporta.UFSaidaPais = QStringLiteral("SP");
    n.compra.xNEmp = QStringLiteral("EMP");
    n.cana.safra = QStringLiteral("2026");
    n.infRespTec.CNPJ = QStringLiteral("11222333000181");
    n.agropecuario.defensivo.New().nReceituario = QStringLiteral("R");
    // Switched on together with the linked payment above so that gPgtoVinc takes part in the order
    // check.
    e.w.Opcoes().GerarPgtoVinc = true;
    const QString xml = e.Xml();
    const char* const ordem[] = {"</ide>", "<total>", "<transp>", "<cobr>", "<pag>", "<infIntermed>", "<gPgtoVinc>",
                                 "<infAdic>", "<exporta>", "<compra>", "<cana>", "<infRespTec>", "<agropecuario>",
                                 "</infNFe>"};
    // Starting at -1 makes a missing first marker fail as well, since indexOf gives -1 and the
    // comparison is strict. A later group that is absent fails the same way, and resets the
    // position so that the next marker is not blamed for it.
    int anterior = -1;
    for (const char* marca : ordem) {
        const int pos = int(xml.indexOf(QLatin1String(marca)));
        EXPECT_GT(pos, anterior) << marca;
        anterior = pos;
    }
}

} // namespace
} // namespace kalvo::nfe
