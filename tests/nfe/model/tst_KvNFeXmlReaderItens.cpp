/*
 * Checks how TNFeXmlReader fills the items, taxes, totals and closing groups of an NFe, by reading
 * small XML fragments and comparing model fields. Item wraps a product and its taxes in a det
 * element, Documento wraps the body in a full document, and Leitura holds the model and the reader
 * for the read. Amounts are compared as Currency through V, while fields stored as double use
 * EXPECT_DOUBLE_EQ. Layout rules are tested by changing the version handed to Documento. Reuse
 * rules are tested by presetting the model or by reading twice into the same Leitura.
 */
#include "LeituraNFeTeste.h"

#include "dfe/xml/KvXmlDocument.h"

namespace kalvo::nfe {
namespace {

using namespace teste;

// Builds the expected amount with the decimal type that the model uses, so equality is exact and
// needs no tolerance. The literals here use a decimal comma while the XML mostly uses a point:
// V("1,25") is expected for the text 1.25.
Currency V(const char* texto) { return Currency::FromString(QString::fromLatin1(texto)); }

// Returns a reference into the model owned by l. The Leitura has to outlive the reference, and the
// list must already hold an item.
const TDetCollectionItem& PrimeiroItem(const Leitura& l) { return l.nfe.Det.Items(0); }

// ---- items

TEST(LeitorNFeItens, NumeroDoItemPelaPosicaoECamposDoProduto)
{
    // Number formats are mixed on purpose: 1.5 has a point, 0,10 a comma, and 1.234,56 has both.
    // gCred and NVE are repeated so that their lists get more than one entry.
    const QString extra = QStringLiteral(
        "<cBarra>ABC</cBarra><CEST>0100100</CEST><indEscala>N</indEscala><CNPJFab>11222333000181</CNPJFab>"
        "<cBenef>SP000001</cBenef><gCred><cCredPresumido>CRED1</cCredPresumido><pCredPresumido>1.5</pCredPresumido>"
        "<vCredPresumido>0,10</vCredPresumido></gCred><gCred><cCredPresumido>CRED2</cCredPresumido></gCred>"
        "<tpCredPresIBSZFM>2</tpCredPresIBSZFM><EXTIPI>01</EXTIPI><vFrete>1.234,56</vFrete><vSeg>0.01</vSeg>"
        "<vDesc>0.50</vDesc><vOutro>0.25</vOutro><xPed>P1</xPed><nItemPed>1</nItemPed><nFCI>FCI</nFCI>"
        "<indBemMovelUsado>1</indBemMovelUsado><NVE>AA0001</NVE><NVE>BB0002</NVE>");
    // The items carry the numbers 5 and 9, which are neither consecutive nor start at 1, so a
    // number copied from the attribute cannot pass for one counted from the position.
    QString itens = Item({}, QStringLiteral("5"), extra) + Item({}, QStringLiteral("9"));
    // Adds a blank before the code in both items; the expected "5102" shows that the surrounding
    // space is trimmed.
    itens.replace(QStringLiteral("<CFOP>5102</CFOP>"), QStringLiteral("<CFOP> 5102</CFOP>"));
    Leitura l;
    l.Ler(Documento(itens));
    ASSERT_EQ(l.nfe.Det.Count(), 2);
    // The number comes from the position in the document, starting at 1, and the nItem attribute
    // is not used: 5 becomes 1 and 9 becomes 2.
    EXPECT_EQ(l.nfe.Det.Items(0).Prod.nItem, 1);
    EXPECT_EQ(l.nfe.Det.Items(1).Prod.nItem, 2);
    const TProd& p = PrimeiroItem(l).Prod;
    EXPECT_EQ(p.CFOP, QStringLiteral("5102"));
    EXPECT_EQ(p.cEAN, QStringLiteral("SEM GTIN"));
    EXPECT_EQ(p.cBarra, QStringLiteral("ABC"));
    EXPECT_EQ(p.indEscala, TIndEscala::ieNaoRelevante);
    EXPECT_EQ(p.CNPJFab, QStringLiteral("11222333000181"));
    ASSERT_EQ(p.CredPresumido.Count(), 2);
    EXPECT_DOUBLE_EQ(p.CredPresumido.Items(0).pCredPresumido, 1.5);
    EXPECT_DOUBLE_EQ(p.CredPresumido.Items(0).vCredPresumido, 0.1);
    EXPECT_EQ(p.CredPresumido.Items(1).cCredPresumido, QStringLiteral("CRED2"));
    EXPECT_EQ(p.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpBensCapital);
    EXPECT_EQ(p.qCom, V("2"));
    EXPECT_DOUBLE_EQ(p.vUnCom, 3.5);
    EXPECT_EQ(p.vProd, V("7"));
    // When a comma is present the points are thousands separators, so 1.234,56 is 1234.56. Without
    // a comma the point is the decimal sign, as in the 0.25 checked on the next line.
    EXPECT_EQ(p.vFrete, V("1234,56"));
    EXPECT_EQ(p.vOutro, V("0,25"));
    EXPECT_EQ(p.IndTot, TIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(p.indBemMovelUsado, TIndicadorEx::tieSim);
    ASSERT_EQ(p.NVE.Count(), 2);
    EXPECT_EQ(p.NVE.Items(1).NVE, QStringLiteral("BB0002"));
    // The second item has no such tag and gets the "none" value, which also shows that nothing
    // carries over from the first item.
    EXPECT_EQ(l.nfe.Det.Items(1).Prod.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpNenhum);
}

TEST(LeitorNFeItens, GruposDoItemDevolucaoEObservacoes)
{
    // Written out by hand because these groups stand beside prod, directly under det. The item has
    // no imposto group at all, and that is accepted.
    const QString det = QStringLiteral(
        "<det nItem=\"1\"><prod><cProd>1</cProd></prod><infAdProd>LOTE 5</infAdProd>"
        "<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>1.25</vIPIDevol></IPI></impostoDevol>"
        "<obsItem><obsCont xCampo=\"Cor\"><xTexto>AZUL</xTexto></obsCont><obsCont xCampo=\"X\"><xTexto>2</xTexto></obsCont>"
        "<obsFisco><xTexto>FISCO</xTexto></obsFisco></obsItem><vItem>7.00</vItem>"
        "<DFeReferenciado><chaveAcesso>%1</chaveAcesso><nItem>3</nItem></DFeReferenciado></det>")
                            .arg(Chave);
    Leitura l;
    l.Ler(Documento(det));
    const TDetCollectionItem& i = PrimeiroItem(l);
    EXPECT_EQ(i.infAdProd, QStringLiteral("LOTE 5"));
    EXPECT_EQ(i.pDevol, V("50"));
    // The returned IPI sits one level deeper, inside an IPI group of impostoDevol, but the model
    // stores it on the item itself.
    EXPECT_EQ(i.vIPIDevol, V("1,25"));
    // The model keeps a single obsCont per item. With two in the XML the first one is used, so "X"
    // and "2" are dropped without an error.
    EXPECT_EQ(i.obsCont.xCampo, QStringLiteral("Cor"));
    EXPECT_EQ(i.obsCont.xTexto, QStringLiteral("AZUL"));
    // A missing xCampo attribute reads as empty text and does not stop the read; xTexto is still
    // taken.
    EXPECT_TRUE(i.obsFisco.xCampo.isEmpty());
    EXPECT_EQ(i.obsFisco.xTexto, QStringLiteral("FISCO"));
    EXPECT_EQ(i.vItem, V("7"));
    EXPECT_EQ(i.DFeReferenciado.chaveAcesso, Chave);
    // This is the item number inside the referenced document, read from its tag, unlike
    // Prod.nItem, which is counted from the position.
    EXPECT_EQ(i.DFeReferenciado.nItem, 3);
}

TEST(LeitorNFeItens, DeclaracaoDeImportacaoExportacaoRastroMedicamentoArma)
{
    // One product carries the import, export, batch, medicine and weapon groups together. The
    // first DI is complete and has two additions; the second has just its number, to show what the
    // missing tags turn into.
    const QString extra = QStringLiteral(
        "<DI><nDI>DI1</nDI><dDI>2024-01-02</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
        "<dDesemb>2024-01-03</dDesemb><tpViaTransp>4</tpViaTransp><vAFRMM>10.00</vAFRMM><tpIntermedio>2</tpIntermedio>"
        "<CPF>12345678909</CPF><UFTerceiro>RJ</UFTerceiro><cExportador>EXP</cExportador>"
        "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>FAB</cFabricante><vDescDI>1.00</vDescDI>"
        "<nDraw>20240000001</nDraw></adi><adi><nAdicao>3</nAdicao></adi></DI>"
        "<DI><nDI>DI2</nDI></DI>"
        "<detExport><nDraw>123</nDraw><exportInd><nRE>RE1</nRE><chNFe>%1</chNFe><qExport>5</qExport></exportInd></detExport>"
        "<rastro><nLote>L1</nLote><qLote>1.5</qLote><dFab>2024-01-01</dFab><dVal>2025-01-01</dVal><cAgreg>A</cAgreg></rastro>"
        "<med><cProdANVISA>123</cProdANVISA><xMotivoIsencao>M</xMotivoIsencao><vPMC>9.99</vPMC></med>"
        "<arma><tpArma>1</tpArma><nSerie>S</nSerie><nCano>C</nCano><descr>D</descr></arma>")
                              .arg(Chave);
    Leitura l;
    l.Ler(Documento(Item({}, QStringLiteral("1"), extra)));
    const TProd& p = PrimeiroItem(l).Prod;
    // The counts are asserted before an entry is indexed, so a list that came out short ends the
    // test instead of reading past its end.
    ASSERT_EQ(p.DI.Count(), 2);
    const TDICollectionItem& di = p.DI.Items(0);
    EXPECT_EQ(di.nDi, QStringLiteral("DI1"));
    EXPECT_EQ(di.dDi, QDate(2024, 1, 2));
    EXPECT_EQ(di.tpViaTransp, TTipoViaTransp::tvAerea);
    EXPECT_EQ(di.vAFRMM, V("10"));
    EXPECT_EQ(di.tpIntermedio, TTipoIntermedio::tiContaOrdem);
    // A CPF is stored in the field named CNPJ here; the field name does not tell which of the two
    // it holds.
    EXPECT_EQ(di.CNPJ, QStringLiteral("12345678909"));
    ASSERT_EQ(di.adi.Count(), 2);
    EXPECT_EQ(di.adi.Items(0).nSeqAdi, 2);
    // The drawback number is kept as text, so its eleven digits do not have to fit an integer
    // type.
    EXPECT_EQ(di.adi.Items(0).nDraw, QStringLiteral("20240000001"));
    // Without tpViaTransp and tpIntermedio the flag conversion of "0" gives the first values.
    EXPECT_EQ(p.DI.Items(1).tpViaTransp, TTipoViaTransp::tvMaritima);
    EXPECT_EQ(p.DI.Items(1).tpIntermedio, TTipoIntermedio::tiContaPropria);
    ASSERT_EQ(p.detExport.Count(), 1);
    EXPECT_EQ(p.detExport.Items(0).chNFe, Chave);
    EXPECT_EQ(p.detExport.Items(0).qExport, V("5"));
    EXPECT_EQ(p.rastro.Items(0).dVal, QDate(2025, 1, 1));
    EXPECT_EQ(p.rastro.Items(0).qLote, V("1,5"));
    EXPECT_EQ(p.med.Items(0).vPMC, V("9,99"));
    EXPECT_EQ(p.arma.Items(0).tpArma, TTipoArma::taUsoRestrito);
}

// Covers the vehicle group, the fuel group, and two spellings of the consumption state found in
// fuel groups.
TEST(LeitorNFeItens, VeiculoECombustivel)
{
    const QString veic = QStringLiteral(
        "<veicProd><tpOp>2</tpOp><chassi>9BW</chassi><cCor>1</cCor><xCor>PRATA</xCor><pot>100</pot><cilin>1600</cilin>"
        "<pesoL>1000</pesoL><pesoB>1100</pesoB><nSerie>S</nSerie><tpComb>02</tpComb><nMotor>M</nMotor><CMT>1.5</CMT>"
        "<dist>2.6</dist><anoMod>2024</anoMod><anoFab>2023</anoFab><tpPint>M</tpPint><tpVeic>6</tpVeic>"
        "<espVeic>1</espVeic><VIN>N</VIN><condVeic>2</condVeic><cMod>123456</cMod><cCorDENATRAN>04</cCorDENATRAN>"
        "<lota>5</lota><tpRest>0</tpRest></veicProd>");
    Leitura l;
    l.Ler(Documento(Item({}, QStringLiteral("1"), veic)));
    const TveicProd& v = PrimeiroItem(l).Prod.veicProd;
    EXPECT_EQ(v.tpOP, TTipoOperacao::toFaturamentoDireto);
    EXPECT_EQ(v.Cilin, QStringLiteral("1600"));
    // Codes such as the fuel type and the colour are text and keep the leading zero, while anoMod
    // and tpVeic are numbers. Turning tpComb into a number would lose the difference between "02"
    // and "2".
    EXPECT_EQ(v.tpComb, QStringLiteral("02"));
    EXPECT_EQ(v.anoMod, 2024);
    EXPECT_EQ(v.tpVeic, 6);
    EXPECT_EQ(v.condVeic, TCondicaoVeiculo::cvInacabado);
    EXPECT_EQ(v.cCorDENATRAN, QStringLiteral("04"));
    EXPECT_EQ(v.lota, 5);

    // origComb is repeated with different origins, and the meter readings have three decimals, so
    // list order and nested groups are both checked.
    const QString comb = QStringLiteral(
        "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.0000</pGLP><pGNn>20</pGNn>"
        "<pGNi>20</pGNi><vPart>5.00</vPart><CODIF>C1</CODIF><qTemp>1.5</qTemp><UFCons>SP</UFCons>"
        "<CIDE><qBCProd>1</qBCProd><vAliqProd>0.1</vAliqProd><vCIDE>0.10</vCIDE></CIDE>"
        "<encerrante><nBico>1</nBico><nBomba>2</nBomba><nTanque>3</nTanque><vEncIni>100.000</vEncIni>"
        "<vEncFin>110.000</vEncFin></encerrante><pBio>12</pBio>"
        "<origComb><indImport>1</indImport><cUFOrig>35</cUFOrig><pOrig>40</pOrig></origComb>"
        "<origComb><indImport>0</indImport><cUFOrig>33</cUFOrig><pOrig>60</pOrig></origComb></comb>");
    Leitura c;
    c.Ler(Documento(Item({}, QStringLiteral("1"), comb)));
    const TComb& k = PrimeiroItem(c).Prod.comb;
    EXPECT_EQ(k.cProdANP, 210203001);
    EXPECT_EQ(k.pGLP, V("60"));
    // The tag UFCons, with a capital C, fills the UFcons field of the fuel group itself.
    EXPECT_EQ(k.UFcons, QStringLiteral("SP"));
    EXPECT_EQ(k.CIDE.vCIDE, V("0,10"));
    EXPECT_EQ(k.encerrante.nTanque, 3);
    EXPECT_EQ(k.encerrante.vEncFin, V("110"));
    EXPECT_EQ(k.pBio, V("12"));
    ASSERT_EQ(k.origComb.Count(), 2);
    EXPECT_EQ(k.origComb.Items(0).indImport, TindImport::iiImportado);
    // The entries keep the document order: the imported share first, then the one from state 33.
    EXPECT_EQ(k.origComb.Items(1).cUFOrig, 33);

    // Old layouts: the lower-case UFcons of comb, overwritten by an ICMSCons group.
    Leitura antigo;
    antigo.Ler(Documento(Item({}, QStringLiteral("1"), QStringLiteral("<comb><UFcons>MG</UFcons></comb>"))));
    // Tag names are case-sensitive, and the two spellings lead to different places. UFcons with a
    // small c goes to ICMSCons, not to the field that UFCons filled above.
    EXPECT_EQ(PrimeiroItem(antigo).Prod.comb.ICMSCons.UFcons, QStringLiteral("MG"));
    Leitura grupo;
    grupo.Ler(Documento(Item({}, QStringLiteral("1"),
                             QStringLiteral("<comb><UFcons>MG</UFcons><ICMSComb><vICMS>2</vICMS></ICMSComb>"
                                            "<ICMSInter><vICMSSTDest>3</vICMSSTDest></ICMSInter>"
                                            "<ICMSCons><vICMSSTCons>4</vICMSSTCons><UFCons>PR</UFCons></ICMSCons></comb>"))));
    const TComb& g = PrimeiroItem(grupo).Prod.comb;
    // comb says MG and the ICMSCons group says PR. The group is applied after the loose tag, so PR
    // remains; swapping the two steps would bring MG back.
    EXPECT_EQ(g.ICMSCons.UFcons, QStringLiteral("PR"));
    EXPECT_EQ(g.ICMS.vICMS, V("2"));
    EXPECT_EQ(g.ICMSInter.vICMSSTDest, V("3"));
    EXPECT_EQ(g.ICMSCons.vICMSSTCons, V("4"));
}

// ---- taxes

TEST(LeitorNFeImpostos, VariantesDoICMS)
{
    // Each row expects one of the two codes and the empty value for the other, because a group
    // carries either a CST or a CSOSN.
    struct Caso {
        const char* icms;
        TCSTIcms cst;
        TCSOSNIcms csosn;
    };
    // The same CST text can mean different values depending on the group around it: 90 gives cst90
    // inside ICMS90 but cstPart90 inside ICMSPart, and 60 gives cst60 or cstRep60. In the last row
    // ICMS90 comes first in the XML and still wins, so the order that counts is the reader's own
    // and not the document's.
    const Caso casos[] = {
        {"<ICMS00><orig>0</orig><CST>00</CST></ICMS00>", TCSTIcms::cst00, TCSOSNIcms::csosnVazio},
        {"<ICMS10><orig>0</orig><CST>10</CST></ICMS10>", TCSTIcms::cst10, TCSOSNIcms::csosnVazio},
        {"<ICMSPart><orig>0</orig><CST>90</CST></ICMSPart>", TCSTIcms::cstPart90, TCSOSNIcms::csosnVazio},
        {"<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>", TCSTIcms::cstPart10, TCSOSNIcms::csosnVazio},
        {"<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", TCSTIcms::cstRep41, TCSOSNIcms::csosnVazio},
        {"<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", TCSTIcms::cstRep60, TCSOSNIcms::csosnVazio},
        {"<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", TCSTIcms::cst60, TCSOSNIcms::csosnVazio},
        {"<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>", TCSTIcms::cstVazio, TCSOSNIcms::csosn400},
        {"<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>", TCSTIcms::cstVazio, TCSOSNIcms::csosn900},
        // Two variants: the later in reading order overwrites every field.
        {"<ICMS90><orig>0</orig><CST>90</CST></ICMS90><ICMS00><orig>0</orig><CST>00</CST></ICMS00>",
         TCSTIcms::cst90, TCSOSNIcms::csosnVazio},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.icms);
        Leitura l;
        // The icms column holds just the variant group, so the ICMS element that encloses it is
        // added here.
        l.Ler(Documento(Item(QStringLiteral("<ICMS>") + QString::fromLatin1(c.icms) + QStringLiteral("</ICMS>"))));
        const TICMS& i = PrimeiroItem(l).Imposto.ICMS;
        EXPECT_EQ(i.CST, c.cst);
        EXPECT_EQ(i.CSOSN, c.csosn);
        EXPECT_EQ(i.modBC, TDeterminacaoBaseIcms::dbiNenhum); // no modBC in any case
        EXPECT_EQ(i.modBCST, TDeterminacaoBaseIcmsST::dbisNenhum);
    }
}

// Reads one group with most of the ICMS values filled in, then varies two tags to show that the
// reason for the reduction depends on the percentage of the reduction.
TEST(LeitorNFeImpostos, ValoresDoICMSEMotivoDaReducao)
{
    // The %1 marker is the pRedAdRem percentage. The same text serves three reads, with 5.00 twice
    // and 0 once.
    const QString icms = QStringLiteral(
        "<ICMS><ICMS15><orig>2</orig><CST>15</CST><modBC>3</modBC><pRedBC>10</pRedBC><vBC>100.00</vBC>"
        "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST><pMVAST>40</pMVAST><UFST>RJ</UFST>"
        "<vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS><qBCMono>10.5</qBCMono><adRemICMS>1.2</adRemICMS>"
        "<vICMSMono>12.60</vICMSMono><pRedAdRem>%1</pRedAdRem><motRedAdRem>7</motRedAdRem>"
        "<indDeduzDeson>1</indDeduzDeson><cBenefRBC>RBC1</cBenefRBC></ICMS15></ICMS>");
    Leitura l;
    l.Ler(Documento(Item(icms.arg(QStringLiteral("5.00")))));
    const TICMS& i = PrimeiroItem(l).Imposto.ICMS;
    EXPECT_EQ(i.orig, TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(i.CST, TCSTIcms::cst15);
    EXPECT_EQ(i.modBC, TDeterminacaoBaseIcms::dbiValorOperacao);
    EXPECT_EQ(i.vBC, V("100"));
    EXPECT_EQ(i.pICMS, V("18"));
    EXPECT_EQ(i.modBCST, TDeterminacaoBaseIcmsST::dbisMargemValorAgregado);
    EXPECT_EQ(i.UFST, QStringLiteral("RJ"));
    EXPECT_EQ(i.motDesICMS, TMotivoDesoneracaoICMS::mdiOutros);
    // Quantities and rates of the single-phase regime are compared as Currency too, so 10.5 and
    // 12.60 have to match exactly.
    EXPECT_EQ(i.qBCMono, V("10,5"));
    EXPECT_EQ(i.vICMSMono, V("12,6"));
    // motRedAdRem "7" is unknown: the flag form's first value...
    EXPECT_EQ(i.motRedAdRem, TmotRedAdRem::motTranspColetivo);
    EXPECT_EQ(i.indDeduzDeson, TIndicadorEx::tieSim);
    EXPECT_EQ(i.cBenefRBC, QStringLiteral("RBC1"));

    // ... and read at all only when pRedAdRem is not 0.
    Leitura comOutros;
    // Works on a copy because replace changes the string in place and icms is needed again below.
    // The reason becomes 9, which is a known code, so it can be told apart from the fallback.
    comOutros.Ler(Documento(Item(QString(icms).replace(QStringLiteral("<motRedAdRem>7<"), QStringLiteral("<motRedAdRem>9<"))
                                      .arg(QStringLiteral("5.00")))));
    EXPECT_EQ(PrimeiroItem(comOutros).Imposto.ICMS.motRedAdRem, TmotRedAdRem::motOutros);
    Leitura semReducao;
    // The same known reason, 9, with a percentage of 0. The tag is then not read and the first
    // value stays, so a reason given without a percentage is lost without an error.
    semReducao.Ler(Documento(Item(QString(icms).replace(QStringLiteral("<motRedAdRem>7<"), QStringLiteral("<motRedAdRem>9<"))
                                       .arg(QStringLiteral("0")))));
    EXPECT_EQ(PrimeiroItem(semReducao).Imposto.ICMS.motRedAdRem, TmotRedAdRem::motTranspColetivo);
}

// Shows that the CST of the IPI depends on the tax sub-group when there is one, and on the type of
// the note when there is none.
TEST(LeitorNFeImpostos, IPIPeloTipoDaNota)
{
    // tpNF is part of the row because the first two share the same IPI text and still expect
    // different codes. The note's type therefore has to be known by the time the item's IPI is
    // read.
    struct Caso {
        const char* tpNF;
        const char* ipi;
        TCstIpi cst;
    };
    const Caso casos[] = {
        {"1", "<IPI><cEnq>999</cEnq></IPI>", TCstIpi::ipi03},
        {"0", "<IPI><cEnq>999</cEnq></IPI>", TCstIpi::ipi53},
        {"1", "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10</vBC><pIPI>5</pIPI><vIPI>0.50</vIPI></IPITrib></IPI>",
         TCstIpi::ipi50},
        {"0", "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>", TCstIpi::ipi52},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ipi);
        Leitura l;
        // Replaces the type in the minimal identification block. The search text includes the
        // value, so it has to follow that block if its type ever changes.
        l.Ler(Documento(Item(QString::fromLatin1(c.ipi)),
                        QString::fromLatin1(IdeMinima).replace(QStringLiteral("<tpNF>1<"),
                                                               QStringLiteral("<tpNF>%1<").arg(QLatin1String(c.tpNF)))));
        const TIPI& ipi = PrimeiroItem(l).Imposto.IPI;
        EXPECT_EQ(ipi.CST, c.cst);
        EXPECT_EQ(ipi.cEnq, QStringLiteral("999"));
    }
    Leitura l;
    // Uses the per-unit form, with a quantity and a unit value in place of a base and a
    // percentage, and an import tax group in the same item.
    l.Ler(Documento(Item(QStringLiteral("<IPI><CNPJProd>11222333000181</CNPJProd><qSelo>3</qSelo><cEnq>999</cEnq>"
                                        "<IPITrib><CST>99</CST><qUnid>2</qUnid><vUnid>1.5</vUnid><vIPI>3.00</vIPI>"
                                        "</IPITrib></IPI>"
                                        "<II><vBC>100</vBC><vDespAdu>1</vDespAdu><vII>2</vII><vIOF>3</vIOF></II>"))));
    const TImposto& imp = PrimeiroItem(l).Imposto;
    // qSelo is a whole number, unlike qUnid on the next line, which is a decimal quantity.
    EXPECT_EQ(imp.IPI.qSelo, 3);
    EXPECT_EQ(imp.IPI.qUnid, V("2"));
    EXPECT_EQ(imp.IPI.vIPI, V("3"));
    EXPECT_EQ(imp.II.vBc, V("100"));
    EXPECT_EQ(imp.II.vIOF, V("3"));
}

// PIS and COFINS come in four forms: by percentage, by quantity, not taxed, and others. Whichever
// sub-group is present fills the same set of model fields.
TEST(LeitorNFeImpostos, FormasDoPISEDaCOFINS)
{
    // The two text columns are passed to V and cover only the PIS side; for COFINS only the code
    // is compared.
    struct Caso {
        const char* grupos;
        TCSTPis pis;
        TCSTCofins cofins;
        const char* vPIS;
        const char* qBCProd;
    };
    // Where a form has no such value, "0" is expected. The PISOutr row mixes a percentage base
    // with a quantity, and the quantity 3 must not be dropped. In the rows for 07/06 and 99/49 the
    // two taxes have different codes, so filling one from the other's group would fail.
    const Caso casos[] = {
        {"<PIS><PISAliq><CST>01</CST><vBC>10</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISAliq></PIS>"
         "<COFINS><COFINSAliq><CST>01</CST><vBC>10</vBC><pCOFINS>7.6</pCOFINS><vCOFINS>0.76</vCOFINS></COFINSAliq></COFINS>",
         TCSTPis::pis01, TCSTCofins::cof01, "0,17", "0"},
        {"<PIS><PISQtde><CST>03</CST><qBCProd>2</qBCProd><vAliqProd>0.5</vAliqProd><vPIS>1.00</vPIS></PISQtde></PIS>"
         "<COFINS><COFINSQtde><CST>03</CST><qBCProd>2</qBCProd><vAliqProd>1</vAliqProd><vCOFINS>2</vCOFINS>"
         "</COFINSQtde></COFINS>",
         TCSTPis::pis03, TCSTCofins::cof03, "1", "2"},
        {"<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>",
         TCSTPis::pis07, TCSTCofins::cof06, "0", "0"},
        {"<PIS><PISOutr><CST>99</CST><vBC>5</vBC><pPIS>1</pPIS><qBCProd>3</qBCProd><vPIS>0.05</vPIS></PISOutr></PIS>"
         "<COFINS><COFINSOutr><CST>49</CST><vCOFINS>1</vCOFINS></COFINSOutr></COFINS>",
         TCSTPis::pis99, TCSTCofins::cof49, "0,05", "3"},
        // Without a sub-group the model keeps what it had.
        {"<PIS></PIS><COFINS/>", TCSTPis::pis01, TCSTCofins::cof01, "0", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.grupos);
        Leitura l;
        l.Ler(Documento(Item(QString::fromLatin1(c.grupos))));
        const TImposto& imp = PrimeiroItem(l).Imposto;
        // For the empty PIS and COFINS groups pis01 and cof01 are simply what a new model holds.
        // An empty PIS is accepted, while an empty PISNT inside it is an error because the
        // sub-group requires its CST.
        EXPECT_EQ(imp.PIS.CST, c.pis);
        EXPECT_EQ(imp.COFINS.CST, c.cofins);
        EXPECT_EQ(imp.PIS.vPIS, V(c.vPIS));
        EXPECT_EQ(imp.PIS.qBCProd, V(c.qBCProd));
    }

    // The substitution groups hold their values directly, with no sub-group. One flag is 1 and the
    // other is 0, so both outcomes of the conversion are seen.
    Leitura st;
    st.Ler(Documento(Item(QStringLiteral(
        "<PISST><vBC>10</vBC><pPIS>1</pPIS><vPIS>0.10</vPIS><indSomaPISST>1</indSomaPISST></PISST>"
        "<COFINSST><vBC>10</vBC><pCOFINS>2</pCOFINS><vCOFINS>0.20</vCOFINS><indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"))));
    const TImposto& imp = PrimeiroItem(st).Imposto;
    EXPECT_EQ(imp.PISST.vBc, V("10"));
    EXPECT_EQ(imp.PISST.pPis, V("1"));
    EXPECT_EQ(imp.PISST.indSomaPISST, TIndSomaPISST::ispPISSTCompoe);
    EXPECT_EQ(imp.COFINSST.vCOFINS, V("0,2"));
    EXPECT_EQ(imp.COFINSST.indSomaCOFINSST, TIndSomaCOFINSST::iscCOFINSSTNaoCompoe);

    Leitura cofins;
    // Codes are compared as text and not as numbers: "5" is not accepted for a two-digit code, and
    // the message names the COFINS enum, not the PIS one.
    EXPECT_EQ(cofins.Falha(Documento(Item(QStringLiteral("<COFINS><COFINSOutr><CST>5</CST></COFINSOutr></COFINS>")))),
              QStringLiteral("Valor string inválido para TCSTCofins: 5"));
}

// Covers the approximate tax total, the split of ICMS with the destination state, and the service
// tax, read from a single item.
TEST(LeitorNFeImpostos, ServicoPartilhaETotalAproximado)
{
    Leitura l;
    // The ISSQN group includes indIncentivo because the read fails without it in this layout.
    l.Ler(Documento(Item(QStringLiteral(
        "<vTotTrib>1.23</vTotTrib><ICMSUFDest><vBCUFDest>100</vBCUFDest><pFCPUFDest>2</pFCPUFDest>"
        "<pICMSUFDest>18</pICMSUFDest><pICMSInter>12</pICMSInter><pICMSInterPart>100</pICMSInterPart>"
        "<vICMSUFDest>6</vICMSUFDest></ICMSUFDest>"
        "<ISSQN><vBC>50</vBC><vAliq>5</vAliq><vISSQN>2.50</vISSQN><cMunFG>3550308</cMunFG><cListServ>01.07</cListServ>"
        "<vDeducao>1</vDeducao><vISSRet>0.5</vISSRet><indISS>2</indISS><cServico>S1</cServico><cMun>3550308</cMun>"
        "<cPais>1058</cPais><nProcesso>P</nProcesso><indIncentivo>2</indIncentivo></ISSQN>"))));
    const TImposto& imp = PrimeiroItem(l).Imposto;
    // vTotTrib stands directly under the tax element, beside the groups and not inside one of
    // them.
    EXPECT_EQ(imp.vTotTrib, V("1,23"));
    EXPECT_EQ(imp.ICMSUFDest.pICMSInterPart, V("100"));
    EXPECT_EQ(imp.ICMSUFDest.vICMSUFDest, V("6"));
    EXPECT_EQ(imp.ISSQN.vISSQN, V("2,5"));
    // The service list code is text: "01.07" looks like a number but has to keep its leading zero.
    EXPECT_EQ(imp.ISSQN.cListServ, QStringLiteral("01.07"));
    EXPECT_EQ(imp.ISSQN.indISS, TindISS::iiNaoIncidencia);
    EXPECT_EQ(imp.ISSQN.cPais, 1058);
    EXPECT_EQ(imp.ISSQN.indIncentivo, TindIncentivo::iiNao);
}

// ---- tax reform

TEST(LeitorNFeReforma, GruposDoItem)
{
    // One item with almost all the groups of the tax reform. Sub-groups such as gMonoPadrao occur
    // under more than one parent with different contents, which shows whether each one is looked
    // up under its own parent.
    const QString ibscbs = QStringLiteral(
        "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>10</vBCIS><pIS>1.5</pIS><adRemIS>0.1</adRemIS>"
        "<uTrib>UN</uTrib><qTrib>2</qTrib><vIS>0.35</vIS></IS>"
        "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><indDoacao>1</indDoacao>"
        "<gIBSCBS><vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>10</pDif><vDif>0.01</vDif></gDif>"
        "<gDevTrib><vDevTrib>0.02</vDevTrib></gDevTrib><gRed><pRedAliq>20</pRedAliq><pAliqEfet>0.08</pAliqEfet></gRed>"
        "<vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.05</pIBSMun><vIBSMun>0.05</vIBSMun></gIBSMun>"
        "<vIBS>0.15</vIBS><gCBS><pCBS>0.9</pCBS><gALCZFMCBS><tpALCZFMCBS>2</tpALCZFMCBS><nProcSuframa>S1</nProcSuframa>"
        "<pAliqEfetRegCBS>0.9</pAliqEfetRegCBS><vTribRegCBS>0.9</vTribRegCBS></gALCZFMCBS><vCBS>0.90</vCBS></gCBS>"
        "<gTribRegular><CSTReg>200</CSTReg><cClassTribReg>200001</cClassTribReg><vTribRegCBS>0.5</vTribRegCBS></gTribRegular>"
        "<gTribCompraGov><pAliqCBS>0.9</pAliqCBS><vTribCBS>0.9</vTribCBS></gTribCompraGov></gIBSCBS>"
        "<gIBSCBSMono><gIBSMonoAdRem><gMonoPadrao><qBCMono>10</qBCMono><adRemIBS>0.2</adRemIBS><vIBSMono>2</vIBSMono>"
        "</gMonoPadrao><gMonoRet><vIBSMonoRet>0.3</vIBSMonoRet></gMonoRet><gpBioDiferenca><qBCBioComb>1</qBCBioComb>"
        "<vIBSDiferenca>0.4</vIBSDiferenca></gpBioDiferenca></gIBSMonoAdRem>"
        "<gCBSMonoAdValorem><gMonoPadrao><vBCMono>50</vBCMono><pAliqMonoCBS>1</pAliqMonoCBS><vCBSMono>0.5</vCBSMono>"
        "</gMonoPadrao><gMonoReten><vBCMonoReten>5</vBCMonoReten></gMonoReten></gCBSMonoAdValorem>"
        "<vTotIBSMonoItem>2</vTotIBSMonoItem><vTotCBSMonoItem>0.5</vTotCBSMonoItem></gIBSCBSMono>"
        "<gTransfCred><vIBS>1</vIBS><vCBS>2</vCBS></gTransfCred>"
        "<gAjusteCompet><competApur>2026-03</competApur><vIBS>3</vIBS><vCBS>4</vCBS></gAjusteCompet>"
        "<gEstornoCred><vIBSEstCred>5</vIBSEstCred><vCBSEstCred>6</vCBSEstCred></gEstornoCred>"
        "<gCredPresOper><vBCCredPres>100</vBCCredPres><cCredPres>03</cCredPres><gIBSCredPres><pCredPres>1</pCredPres>"
        "<vCredPres>1</vCredPres></gIBSCredPres><gCBSCredPres><pCredPres>2</pCredPres><vCredPresCondSus>2</vCredPresCondSus>"
        "</gCBSCredPres></gCredPresOper>"
        "<gCredPresIBSZFM><competApur>2026-04</competApur><tpCredPresIBSZFM>1</tpCredPresIBSZFM>"
        "<vCredPresIBSZFM>7</vCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>");
    Leitura l;
    l.Ler(Documento(Item(ibscbs)));
    const TImposto& imp = PrimeiroItem(l).Imposto;
    EXPECT_EQ(imp.ISel.CSTIS, QStringLiteral("000"));
    // The values of these groups are stored as double and not as Currency, so they are compared
    // with EXPECT_DOUBLE_EQ, which tolerates rounding in the last bits.
    EXPECT_DOUBLE_EQ(imp.ISel.adRemIS, 0.1);
    EXPECT_DOUBLE_EQ(imp.ISel.vIS, 0.35);
    const TIBSCBS& g = imp.IBSCBS;
    EXPECT_EQ(g.CST, TCSTIBSCBS::cst000);
    EXPECT_EQ(g.indDoacao, TIndicadorEx::tieSim);
    EXPECT_DOUBLE_EQ(g.gIBSCBS.vBC, 100);
    EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSUF.gDif.pDif, 10);
    EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSUF.gDevTrib.vDevTrib, 0.02);
    EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSUF.gRed.pAliqEfet, 0.08);
    EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSMun.vIBSMun, 0.05);
    // The deferral of 10 is given only under gIBSUF. A search through all descendants instead of
    // the direct children would find it for gIBSMun as well.
    EXPECT_DOUBLE_EQ(g.gIBSCBS.gIBSMun.gDif.pDif, 0); // each group its own sub-groups
    EXPECT_DOUBLE_EQ(g.gIBSCBS.vIBS, 0.15);
    EXPECT_EQ(g.gIBSCBS.gCBS.gALCZFMCBS.tpALCZFMCBS, TtpALCZFMCBS::tpALCZFMCBSOpInd);
    EXPECT_EQ(g.gIBSCBS.gCBS.gALCZFMCBS.nProcSuframa, QStringLiteral("S1"));
    EXPECT_DOUBLE_EQ(g.gIBSCBS.gCBS.vCBS, 0.9);
    // The regular-taxation code uses the same enum as the main CST but is a separate field: 200
    // here against 000 above.
    EXPECT_EQ(g.gIBSCBS.gTribRegular.CSTReg, TCSTIBSCBS::cst200);
    EXPECT_DOUBLE_EQ(g.gIBSCBS.gTribCompraGov.vTribCBS, 0.9);
    // CST 000 with a single-phase group: both are read.
    EXPECT_DOUBLE_EQ(g.gIBSCBSMono.gIBSMonoAdRem.gMonoPadrao.adRemIBS, 0.2);
    EXPECT_DOUBLE_EQ(g.gIBSCBSMono.gIBSMonoAdRem.gMonoRet.vIBSMonoRet, 0.3);
    EXPECT_DOUBLE_EQ(g.gIBSCBSMono.gIBSMonoAdRem.gpBioDiferenca.vIBSDiferenca, 0.4);
    EXPECT_DOUBLE_EQ(g.gIBSCBSMono.gCBSMonoAdValorem.gMonoPadrao.pAliqMonoCBS, 1);
    EXPECT_DOUBLE_EQ(g.gIBSCBSMono.gCBSMonoAdValorem.gMonoReten.vBCMonoReten, 5);
    EXPECT_DOUBLE_EQ(g.gIBSCBSMono.vTotCBSMonoItem, 0.5);
    EXPECT_DOUBLE_EQ(g.gTransfCred.vCBS, 2);
    // The tag holds just year and month. The model needs a full date, so the first day is used:
    // 2026-03 becomes 1 March 2026. Compare such fields by month and not by day.
    EXPECT_EQ(g.gAjusteCompet.competApur, QDate(2026, 3, 1));
    EXPECT_DOUBLE_EQ(g.gEstornoCred.vCBSEstCred, 6);
    // The code "03" becomes an enum value, so a code that the enum does not know cannot be kept in
    // the model.
    EXPECT_EQ(g.gCredPresOper.cCredPres, TcCredPres::cp03);
    EXPECT_DOUBLE_EQ(g.gCredPresOper.gIBSCredPres.vCredPres, 1);
    EXPECT_DOUBLE_EQ(g.gCredPresOper.gCBSCredPres.vCredPresCondSus, 2);
    EXPECT_EQ(g.gCredPresIBSZFM.competApur, QDate(2026, 4, 1));
    EXPECT_EQ(g.gCredPresIBSZFM.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpBensConsumoFinal);
}

// Collects the lenient and the strict ends of the reform groups: an absent CST and an empty
// tpALCZFMCBS are accepted, while a missing or impossible period is not.
TEST(LeitorNFeReforma, CasosDeBorda)
{
    // No CST reads cstNenhum; an empty tpALCZFMCBS keeps the model's value.
    Leitura l;
    l.Ler(Documento(Item(QStringLiteral("<IBSCBS><gIBSCBS><gCBS><gALCZFMCBS><tpALCZFMCBS></tpALCZFMCBS>"
                                        "</gALCZFMCBS></gCBS></gIBSCBS></IBSCBS>"))));
    EXPECT_EQ(PrimeiroItem(l).Imposto.IBSCBS.CST, TCSTIBSCBS::cstNenhum);
    // This is also the value of a fresh model, so the check cannot show by itself that the old
    // value was kept. The block below repeats it with another starting value.
    EXPECT_EQ(PrimeiroItem(l).Imposto.IBSCBS.gIBSCBS.gCBS.gALCZFMCBS.tpALCZFMCBS, TtpALCZFMCBS::tpALCZFMCBSnOpInd);
    TKvXmlDocument doc;
    // Calls the group's own method on a parsed fragment, which allows a preset structure to be
    // passed in. The tag holds a single blank, so blank text has to count as empty.
    doc.LoadFromXml(QStringLiteral("<gALCZFMCBS><tpALCZFMCBS> </tpALCZFMCBS><nProcSuframa>P</nProcSuframa></gALCZFMCBS>"));
    TgALCZFMCBS zfm;
    // Differs from the default seen above; if the reader assigned anything for the blank tag, this
    // value would be lost.
    zfm.tpALCZFMCBS = TtpALCZFMCBS::tpALCZFMCBSOpInd;
    l.r.Ler_gALCZFMCBS(doc.Root(), zfm);
    EXPECT_EQ(zfm.tpALCZFMCBS, TtpALCZFMCBS::tpALCZFMCBSOpInd);
    // Shows that the group was read after all and that only the blank field was skipped.
    EXPECT_EQ(zfm.nProcSuframa, QStringLiteral("P"));

    // This local type has the same name as the Falha method used below. The call through x still
    // finds the method, because member lookup does not consider the local type.
    struct Falha {
        const char* grupo;
    };
    // The period is missing, has month 13, or is a word. Once one of these groups is present, its
    // period has to be a real month, and no default is put in its place.
    const Falha falhas[] = {
        {"<IBSCBS><gAjusteCompet><vIBS>1</vIBS></gAjusteCompet></IBSCBS>"},
        {"<IBSCBS><gAjusteCompet><competApur>2026-13</competApur></gAjusteCompet></IBSCBS>"},
        {"<IBSCBS><gCredPresIBSZFM><competApur>marco</competApur></gCredPresIBSZFM></IBSCBS>"},
    };
    for (const Falha& f : falhas) {
        SCOPED_TRACE(f.grupo);
        Leitura x;
        EXPECT_FALSE(x.Falha(Documento(Item(QString::fromLatin1(f.grupo)))).isEmpty());
    }
}

// Covers the reform data outside the items: government purchase and advance payment references,
// the new totals, and the linked payments. It also checks what a second read does to lists that
// are already filled.
TEST(LeitorNFeReforma, IdentificacaoPagamentosVinculadosETotais)
{
    const QString ide = QString::fromLatin1(IdeMinima)
        + QStringLiteral("<gCompraGov><tpEnteGov>1</tpEnteGov><pRedutor>10.5</pRedutor><tpOperGov>2</tpOperGov>"
                         "<refDFeAnt>K1</refDFeAnt><refDFeAnt>K2</refDFeAnt></gCompraGov>"
                         "<gPagAntecipado><refNFe>A1</refNFe></gPagAntecipado>");
    // The payment group deliberately holds both spellings, one gPgto and two pgto. The first pgto
    // has blanks around its number, and the second has no content except the number.
    const QString corpo = QStringLiteral(
        "<total><ISTot><vIS>1.5</vIS></ISTot><IBSCBSTot><vBCIBSCBS>100</vBCIBSCBS><gIBS><gIBSUF><vDif>1</vDif>"
        "<vIBSUF>2</vIBSUF></gIBSUF><gIBSMun><vDevTrib>3</vDevTrib><vIBSMun>4</vIBSMun></gIBSMun><vIBS>6</vIBS>"
        "<vCredPres>7</vCredPres></gIBS><gCBS><vCBS>8</vCBS><vCredPresCondSus>9</vCredPresCondSus></gCBS>"
        "<gMono><vIBSMono>10</vIBSMono><vCBSMonoRet>11</vCBSMonoRet></gMono><gEstornoCred><vIBSEstCred>12"
        "</vIBSEstCred></gEstornoCred></IBSCBSTot><vNFTot>123.45</vNFTot></total>"
        "<gPgtoVinc><gPgto nPag=\"9\"><tpMeioPgto>99</tpMeioPgto></gPgto>"
        "<pgto nPag=\" 1 \" idTransacao=\"T1\"><tpMeioPgto>03</tpMeioPgto><CNPJReceb>11222333000181</CNPJReceb>"
        "<CNPJBasePSP>12345678</CNPJBasePSP></pgto><pgto nPag=\"2\"/></gPgtoVinc>");
    Leitura l;
    l.Ler(Documento(corpo, ide));
    const TgCompraGov& gov = l.nfe.Ide.gCompraGov;
    EXPECT_EQ(gov.tpEnteGov, TtpEnteGov::tcgUniao);
    EXPECT_DOUBLE_EQ(gov.pRedutor, 10.5);
    EXPECT_EQ(gov.tpOperGov, TtpOperGov::togRecebimentoPag);
    ASSERT_EQ(gov.refDFeAnt.Count(), 2);
    EXPECT_EQ(gov.refDFeAnt.Items(1).refDFeChave, QStringLiteral("K2"));
    const TIBSCBSTot& t = l.nfe.Total.IBSCBSTot;
    EXPECT_DOUBLE_EQ(l.nfe.Total.ISTot.vIS, 1.5);
    EXPECT_DOUBLE_EQ(t.vBCIBSCBS, 100);
    // The model names differ from the tags: gIBSUF and gIBSMun under the totals become gIBSUFTot
    // and gIBSMunTot, which keeps them apart from the item groups of the same tag names.
    EXPECT_DOUBLE_EQ(t.gIBS.gIBSUFTot.vDif, 1);
    EXPECT_DOUBLE_EQ(t.gIBS.gIBSMunTot.vDevTrib, 3);
    EXPECT_DOUBLE_EQ(t.gIBS.vCredPres, 7);
    EXPECT_DOUBLE_EQ(t.gCBS.vCredPresCondSus, 9);
    EXPECT_DOUBLE_EQ(t.gMono.vCBSMonoRet, 11);
    EXPECT_DOUBLE_EQ(t.gEstornoCred.vIBSEstCred, 12);
    EXPECT_DOUBLE_EQ(l.nfe.Total.vNFTot, 123.45);
    // "pgto" children win over "gPgto".
    const TpgtoCollection& pg = l.nfe.pgtoVinc.pgto;
    // Two entries and not three: the gPgto with number 9 is ignored as soon as there are pgto
    // children.
    ASSERT_EQ(pg.Count(), 2);
    // " 1 " reads as 1, so blanks around the number in the attribute are trimmed.
    EXPECT_EQ(pg.Items(0).nPag, 1);
    EXPECT_EQ(pg.Items(0).idTransacao, QStringLiteral("T1"));
    EXPECT_EQ(pg.Items(0).CNPJBasePSP, QStringLiteral("12345678"));
    EXPECT_EQ(pg.Items(1).nPag, 2);
    // The transaction id is optional and reads as empty; the payment number is not optional, as
    // the last loop of this test shows.
    EXPECT_TRUE(pg.Items(1).idTransacao.isEmpty());

    // Read again into the same model: the government references are replaced, the advance
    // payment references accumulate.
    l.Ler(Documento({}, QString(ide).replace(QStringLiteral("<refDFeAnt>K2</refDFeAnt>"), QString())
                            .replace(QStringLiteral("<refNFe>A1</refNFe>"), QStringLiteral("<refNFe>A2</refNFe>"))));
    // The first read left K1 and K2. The second document names only K1, so a count of 1 means that
    // the list was emptied before it was filled.
    ASSERT_EQ(l.nfe.Ide.gCompraGov.refDFeAnt.Count(), 1);
    EXPECT_EQ(l.nfe.Ide.gCompraGov.refDFeAnt.Items(0).refDFeChave, QStringLiteral("K1"));
    // A1 remains from the first read and A2 is added after it. A caller that reuses a model and
    // wants only the new references has to clear this list beforehand.
    ASSERT_EQ(l.nfe.Ide.gPagAntecipado.refNFe.Count(), 2);
    EXPECT_EQ(l.nfe.Ide.gPagAntecipado.refNFe.Items(1).refDFEChave, QStringLiteral("A2"));

    Leitura soGPgto;
    // Without any pgto child the gPgto elements are used, and they fill the same list.
    soGPgto.Ler(Documento(QStringLiteral("<gPgtoVinc><gPgto nPag=\"4\"><tpMeioPgto>17</tpMeioPgto></gPgto></gPgtoVinc>")));
    ASSERT_EQ(soGPgto.nfe.pgtoVinc.pgto.Count(), 1);
    EXPECT_EQ(soGPgto.nfe.pgtoVinc.pgto.Items(0).nPag, 4);

    // A payment number that is missing or is not a number stops the read; no position is used in
    // its place, unlike the item number of a product.
    for (const char* pgto : {"<pgto><tpMeioPgto>01</tpMeioPgto></pgto>", "<pgto nPag=\"x\"/>"}) {
        SCOPED_TRACE(pgto);
        Leitura x;
        EXPECT_FALSE(x.Falha(Documento(QStringLiteral("<gPgtoVinc>%1</gPgtoVinc>").arg(QLatin1String(pgto)))).isEmpty());
    }
}

// ---- totals, transport, billing, payment and closing groups

TEST(LeitorNFeTotais, TotaisDoICMSServicoERetencoes)
{
    Leitura l;
    // Small, different numbers are given to neighbouring fields, so two totals that were swapped
    // in the reader would be told apart.
    l.Ler(Documento(QStringLiteral(
        "<total><ICMSTot><vBC>100.00</vBC><vICMS>18.00</vICMS><vICMSDeson>1</vICMSDeson><vFCP>2</vFCP>"
        "<vBCST>3</vBCST><vST>4</vST><qBCMono>5</qBCMono><vICMSMonoRet>6</vICMSMonoRet><vProd>100.00</vProd>"
        "<vFrete>7</vFrete><vDesc>8</vDesc><vIPIDevol>9</vIPIDevol><vPIS>1.65</vPIS><vCOFINS>7.60</vCOFINS>"
        "<vOutro>0.5</vOutro><vNF>99.50</vNF><vTotTrib>20.1</vTotTrib></ICMSTot>"
        "<ISSQNtot><vServ>10</vServ><vISS>0.5</vISS><dCompet>2024-05-01</dCompet><vISSRet>0.1</vISSRet></ISSQNtot>"
        "<retTrib><vRetPIS>1</vRetPIS><vIRRF>2</vIRRF><vRetPrev>3</vRetPrev></retTrib></total>")));
    const TTotal& t = l.nfe.Total;
    EXPECT_EQ(t.ICMSTot.vBC, V("100"));
    EXPECT_EQ(t.ICMSTot.qBCMono, V("5"));
    EXPECT_EQ(t.ICMSTot.vICMSMonoRet, V("6"));
    EXPECT_EQ(t.ICMSTot.vIPIDevol, V("9"));
    EXPECT_EQ(t.ICMSTot.vNF, V("99,5"));
    EXPECT_EQ(t.ICMSTot.vTotTrib, V("20,1"));
    EXPECT_EQ(t.ISSQNtot.vServ, V("10"));
    EXPECT_EQ(t.ISSQNtot.dCompet, QDate(2024, 5, 1));
    EXPECT_EQ(t.ISSQNtot.cRegTrib, TRegTribISSQN::RTISSNenhum); // empty reads "0"
    EXPECT_EQ(t.retTrib.vIRRF, V("2"));

    // Texts that are no amounts read 0; an amount beyond what the model holds stops the read.
    for (const char* texto : {"abc", "nan", "inf", "-inf", ""}) {
        SCOPED_TRACE(texto);
        Leitura x;
        // A single arg call fills both %1 markers, so the same text goes to a Currency total and
        // to a double total.
        x.Ler(Documento(QStringLiteral("<total><ICMSTot><vNF>%1</vNF></ICMSTot><vNFTot>%1</vNFTot></total>")
                            .arg(QLatin1String(texto))));
        EXPECT_TRUE(x.nfe.Total.ICMSTot.vNF.EhZero());
        // vNFTot is a double and could hold nan or infinity. Neither equals 0.0, so the check
        // fails if such a text gets through the conversion.
        EXPECT_EQ(x.nfe.Total.vNFTot, 0.0);
    }
    Leitura enorme;
    // 1e300 is a valid number but far beyond the range of Currency. It has to be reported and must
    // not be cut down or read as 0.
    EXPECT_FALSE(enorme.Falha(Documento(QStringLiteral("<total><ICMSTot><vNF>1e300</vNF></ICMSTot></total>"))).isEmpty());

    // Layout 2.00 reads no cRegTrib and none of the 3.00 values.
    const QString ide200 = QString::fromLatin1(IdeMinima).replace(QStringLiteral("dhEmi"), QStringLiteral("dEmi"))
                               .replace(QStringLiteral("2024-05-10T14:30:00-03:00"), QStringLiteral("2010-01-01"));
    Leitura antigo;
    // Preset so that skipping the tag can be told from reading it: the XML says 5, and the model
    // must still hold the earlier value after the read.
    antigo.nfe.Total.ISSQNtot.cRegTrib = TRegTribISSQN::RTISSEstimativa;
    antigo.Ler(Documento(QStringLiteral("<total><ISSQNtot><vServ>10</vServ><dCompet>2010-01-01</dCompet>"
                                        "<cRegTrib>5</cRegTrib></ISSQNtot></total>"),
                         ide200, QStringLiteral("2.00")));
    EXPECT_EQ(antigo.nfe.Total.ISSQNtot.vServ, V("10"));
    // An invalid QDate here means that dCompet was not touched, although the tag is present with a
    // good date.
    EXPECT_FALSE(antigo.nfe.Total.ISSQNtot.dCompet.isValid());
    EXPECT_EQ(antigo.nfe.Total.ISSQNtot.cRegTrib, TRegTribISSQN::RTISSEstimativa);
}

// Covers the carrier, the retained tax, the vehicle, and the nested lists of volumes with their
// seals.
TEST(LeitorNFeTotais, Transporte)
{
    Leitura l;
    // The second trailer and the second volume are incomplete on purpose; their missing tags must
    // not stop the read.
    l.Ler(Documento(QStringLiteral(
        "<transp><modFrete>1</modFrete><transporta><CPF>12345678909</CPF><xNome>TRANS &amp;amp; CIA</xNome>"
        "<IE>ISENTO</IE><xEnder>RUA</xEnder><xMun>SP</xMun><UF>SP</UF></transporta>"
        "<retTransp><vServ>100</vServ><vBCRet>100</vBCRet><pICMSRet>12</pICMSRet><vICMSRet>12</vICMSRet>"
        "<CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>"
        "<veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>123</RNTC></veicTransp>"
        "<reboque><placa>XYZ9A87</placa><UF>PR</UF></reboque><reboque><placa>QWE1234</placa></reboque>"
        "<vol><qVol>2</qVol><esp>CAIXA</esp><marca>M</marca><nVol>1-2</nVol><pesoL>10.500</pesoL><pesoB>11.000</pesoB>"
        "<lacres><nLacre>L1</nLacre></lacres><lacres><nLacre>L2</nLacre></lacres></vol><vol><qVol>1</qVol></vol>"
        "</transp>")));
    const TTransp& t = l.nfe.Transp;
    EXPECT_EQ(t.modFrete, TModalidadeFrete::mfContaDestinatario);
    EXPECT_EQ(t.Transporta.CNPJCPF, QStringLiteral("12345678909"));
    // The carrier's name gets the second round of entity decoding, so the "&amp;" left by the XML
    // parser ends as a plain "&".
    EXPECT_EQ(t.Transporta.xNome, QStringLiteral("TRANS & CIA"));
    EXPECT_EQ(t.retTransp.CFOP, QStringLiteral("5353"));
    EXPECT_EQ(t.retTransp.pICMSRet, V("12"));
    EXPECT_EQ(t.veicTransp.RNTC, QStringLiteral("123"));
    ASSERT_EQ(t.Reboque.Count(), 2);
    // Trailers are kept in document order; the first one is from PR, and the second gives no
    // state.
    EXPECT_EQ(t.Reboque.Items(0).UF, QStringLiteral("PR"));
    ASSERT_EQ(t.Vol.Count(), 2);
    EXPECT_EQ(t.Vol.Items(0).pesoL, V("10,5"));
    // The seals belong to their own volume, so the inner count is asserted on volume 0 before its
    // second seal is taken.
    ASSERT_EQ(t.Vol.Items(0).Lacres.Count(), 2);
    EXPECT_EQ(t.Vol.Items(0).Lacres.Items(1).nLacre, QStringLiteral("L2"));
    EXPECT_EQ(t.Vol.Items(1).qVol, 1);
}

// The invoice and its instalments are treated differently when the model is reused: an absent fat
// group leaves the old invoice alone, while the list of instalments starts over.
TEST(LeitorNFeTotais, CobrancaSemFaturaEsvaziaParcelas)
{
    Leitura l;
    // Both values must differ from the XML below. "ANTIGA" has to survive the read and "999" has
    // to disappear.
    l.nfe.Cobr.Fat.nFat = QStringLiteral("ANTIGA");
    l.nfe.Cobr.Dup.New().nDup = QStringLiteral("999");
    l.Ler(Documento(QStringLiteral("<cobr><dup><nDup>001</nDup><dVenc>2024-06-10</dVenc><vDup>50.00</vDup></dup>"
                                   "<dup><nDup>002</nDup><dVenc>2024-07-10</dVenc><vDup>50.00</vDup></dup></cobr>")));
    EXPECT_EQ(l.nfe.Cobr.Fat.nFat, QStringLiteral("ANTIGA"));
    // Two and not three entries, so the preset instalment was removed before the new ones were
    // added.
    ASSERT_EQ(l.nfe.Cobr.Dup.Count(), 2);
    EXPECT_EQ(l.nfe.Cobr.Dup.Items(0).nDup, QStringLiteral("001"));
    EXPECT_EQ(l.nfe.Cobr.Dup.Items(1).dVenc, QDate(2024, 7, 10));

    Leitura f;
    f.Ler(Documento(
        QStringLiteral("<cobr><fat><nFat>F1</nFat><vOrig>100</vOrig><vDesc>10</vDesc><vLiq>90</vLiq></fat></cobr>")));
    EXPECT_EQ(f.nfe.Cobr.Fat.nFat, QStringLiteral("F1"));
    EXPECT_EQ(f.nfe.Cobr.Fat.vLiq, V("90"));
    // An invoice without instalments is accepted and gives an empty list.
    EXPECT_EQ(f.nfe.Cobr.Dup.Count(), 0);
}

// The payment group has a different shape in each layout: detPag entries inside one pag in 4.00,
// repeated pag elements in 3.10, and nothing read in 2.00.
TEST(LeitorNFeTotais, PagamentosPeloLayout)
{
    const QString detPag = QStringLiteral(
        "<pag><detPag><indPag>0</indPag><tPag>03</tPag><xPag>CARTAO</xPag><vPag>60.00</vPag><dPag>2024-05-10</dPag>"
        "<CNPJPag>11222333000181</CNPJPag><UFPag>SP</UFPag><card><tpIntegra>1</tpIntegra><CNPJ>01027058000191</CNPJ>"
        "<tBand>02</tBand><cAut>A1</cAut><CNPJReceb>11222333000181</CNPJReceb><idTermPag>T1</idTermPag></card></detPag>"
        "<detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>10.00</vTroco></pag>");
    Leitura l;
    // An old payment of 1 that must be gone after a 4.00 read; if it were kept, the count below
    // would be 3.
    l.nfe.pag.New().vPag = V("1");
    l.Ler(Documento(detPag));
    ASSERT_EQ(l.nfe.pag.Count(), 2);
    // The change is stored on the list itself and not on one of the payments, because the XML
    // gives it once for the whole group.
    EXPECT_EQ(l.nfe.pag.vTroco, V("10"));
    const TpagCollectionItem& cartao = l.nfe.pag.Items(0);
    EXPECT_EQ(cartao.indPag, TIndicadorPagamento::ipVista);
    EXPECT_EQ(cartao.tPag, TTipoPagamento::fpCartaoCredito);
    EXPECT_EQ(cartao.dPag, QDate(2024, 5, 10));
    // The card group has no structure of its own in the model; its fields sit directly on the
    // payment.
    EXPECT_EQ(cartao.tpIntegra, TtpIntegra::tiPagIntegrado);
    EXPECT_EQ(cartao.tBand, TBandeiraCartao::bcMasterCard);
    EXPECT_EQ(cartao.idTermPag, QStringLiteral("T1"));
    const TpagCollectionItem& dinheiro = l.nfe.pag.Items(1);
    EXPECT_EQ(dinheiro.indPag, TIndicadorPagamento::ipNenhum);
    EXPECT_EQ(dinheiro.vPag, V("50"));
    // A payment without a card group gets the "not informed" and "none" values, with no error. An
    // unknown tpIntegra inside a card group does stop the read.
    EXPECT_EQ(dinheiro.tpIntegra, TtpIntegra::tiNaoInformado);
    EXPECT_EQ(dinheiro.tBand, TBandeiraCartao::bcNenhum);

    // 3.10: each pag of infNFe is one payment.
    const QString ide310 = QString::fromLatin1(IdeMinima);
    Leitura v310;
    // In this layout there is no detPag, so the fields stand directly in pag and two pag elements
    // make two payments.
    v310.Ler(Documento(QStringLiteral("<pag><tPag>01</tPag><vPag>1</vPag></pag><pag><tPag>04</tPag><vPag>2</vPag></pag>"),
                       ide310, QStringLiteral("3.10")));
    ASSERT_EQ(v310.nfe.pag.Count(), 2);
    EXPECT_EQ(v310.nfe.pag.Items(1).tPag, TTipoPagamento::fpCartaoDebito);

    // 2.00 reads none and leaves the list as it was.
    const QString ide200 = QString::fromLatin1(IdeMinima).replace(QStringLiteral("dhEmi"), QStringLiteral("dEmi"))
                               .replace(QStringLiteral("2024-05-10T14:30:00-03:00"), QStringLiteral("2010-01-01"));
    Leitura v200;
    // In 2.00 the list is not even cleared: the preset payment has to be the sole entry
    // afterwards, although the XML contains two.
    v200.nfe.pag.New().vPag = V("1");
    v200.Ler(Documento(detPag, ide200, QStringLiteral("2.00")));
    ASSERT_EQ(v200.nfe.pag.Count(), 1);
    EXPECT_EQ(v200.nfe.pag.Items(0).vPag, V("1"));
}

// Reads the remaining groups at the end of a document together, then checks that a sugar cane
// supply day must carry a usable day number.
TEST(LeitorNFeTotais, GruposDeFechamento)
{
    Leitura l;
    l.Ler(Documento(QStringLiteral(
        "<infIntermed><CNPJ>11222333000181</CNPJ><idCadIntTran>LOJA1</idCadIntTran></infIntermed>"
        "<infAdic><infAdFisco>FISCO</infAdFisco><infCpl>OBRIGADO</infCpl>"
        "<obsCont xCampo=\"C1\"><xTexto>T1</xTexto></obsCont><obsCont><xTexto>T2</xTexto></obsCont>"
        "<obsFisco xCampo=\"F1\"><xTexto>TF</xTexto></obsFisco>"
        "<procRef><nProc>123</nProc><indProc>1</indProc><tpAto>08</tpAto></procRef></infAdic>"
        "<exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>SANTOS</xLocEmbarq><UFSaidaPais>PR</UFSaidaPais>"
        "<xLocExporta>PARANAGUA</xLocExporta><xLocDespacho>CURITIBA</xLocDespacho></exporta>"
        "<compra><xNEmp>E1</xNEmp><xPed>P1</xPed><xCont>C1</xCont></compra>"
        "<cana><safra>2023/2024</safra><ref>05/2024</ref><forDia dia=\"5\"><qtde>10.5</qtde></forDia>"
        "<forDia dia=\" 6 \"><qtde>1</qtde></forDia><qTotMes>11.5</qTotMes><qTotAnt>1</qTotAnt><qTotGer>12.5</qTotGer>"
        "<deduc><xDed>D1</xDed><vDed>2</vDed></deduc><vFor>100</vFor><vTotDed>2</vTotDed><vLiqFor>98</vLiqFor></cana>"
        "<infRespTec><CNPJ>99888777000166</CNPJ><xContato>SUPORTE</xContato><email>s@x</email><fone>11999</fone>"
        "<idCSRT>1</idCSRT><hashCSRT>aGFzaA==</hashCSRT></infRespTec>")));
    const TNFe& n = l.nfe;
    EXPECT_EQ(n.infIntermed.idCadIntTran, QStringLiteral("LOJA1"));
    EXPECT_EQ(n.InfAdic.infCpl, QStringLiteral("OBRIGADO"));
    ASSERT_EQ(n.InfAdic.obsCont.Count(), 2);
    EXPECT_EQ(n.InfAdic.obsCont.Items(0).xCampo, QStringLiteral("C1"));
    // The field name attribute of an observation may be absent; it reads as empty and the text is
    // still kept.
    EXPECT_TRUE(n.InfAdic.obsCont.Items(1).xCampo.isEmpty());
    EXPECT_EQ(n.InfAdic.obsFisco.Items(0).xTexto, QStringLiteral("TF"));
    EXPECT_EQ(n.InfAdic.procRef.Items(0).indProc, TIndicadorProcesso::ipJusticaFederal);
    EXPECT_EQ(n.InfAdic.procRef.Items(0).tpAto, TtpAto::taTermoAcordo);
    EXPECT_EQ(n.exporta.UFembarq, QStringLiteral("SP"));
    EXPECT_EQ(n.exporta.UFSaidaPais, QStringLiteral("PR"));
    EXPECT_EQ(n.exporta.xLocDespacho, QStringLiteral("CURITIBA"));
    EXPECT_EQ(n.compra.xCont, QStringLiteral("C1"));
    ASSERT_EQ(n.cana.fordia.Count(), 2);
    EXPECT_EQ(n.cana.fordia.Items(0).dia, 5);
    // " 6 " reads as 6, the same trimming as for the payment number.
    EXPECT_EQ(n.cana.fordia.Items(1).dia, 6);
    EXPECT_EQ(n.cana.fordia.Items(0).qtde, V("10,5"));
    // The monthly totals are stored as double, while the daily quantity and the money values of
    // the same group are Currency, hence the two kinds of comparison.
    EXPECT_DOUBLE_EQ(n.cana.qTotGer, 12.5);
    EXPECT_EQ(n.cana.deduc.Items(0).vDed, V("2"));
    EXPECT_EQ(n.cana.vLiqFor, V("98"));
    EXPECT_EQ(n.infRespTec.idCSRT, 1);
    // The hash is kept as the text that was given, Base64 padding included, and is not decoded.
    EXPECT_EQ(n.infRespTec.hashCSRT, QStringLiteral("aGFzaA=="));

    // A word and a missing attribute both stop the read, so dia has no default, in contrast to the
    // optional xCampo above.
    for (const char* dia : {"<forDia dia=\"cinco\"/>", "<forDia/>"}) {
        SCOPED_TRACE(dia);
        Leitura x;
        EXPECT_FALSE(x.Falha(Documento(QStringLiteral("<cana>%1</cana>").arg(QLatin1String(dia)))).isEmpty());
    }
}

} // namespace
} // namespace kalvo::nfe
