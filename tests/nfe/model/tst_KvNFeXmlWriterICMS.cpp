/*
 * Checks the ICMS XML that the writer produces for a single item, mostly through a table of exact
 * fragments. Each row prepares a fresh document, the writer generates it, and the whole imposto
 * content is compared, so a missing, extra or misplaced tag fails. The rows show what picks the
 * group: CST in the normal regime, CSOSN under Simples and MEI, and single-phase fuel codes ahead
 * of both. They also show how layout version, state and writer options add or drop tags. Two
 * separate tests cover length alerts and the decimals of rates in older layouts.
 */
#include "EscritorItemTeste.h"

#include <gtest/gtest.h>

#include <functional>

namespace kalvo::nfe {
namespace {

using teste::V;

using Preparo = std::function<void(TNFe&, TICMS&, TNFeXmlWriterOptions&)>;

// One row of the table. The loop writes crt and versao into the document first and then runs
// preparar, so the lambda has the last word on anything it changes.
struct CasoICMS {
    const char* nome;
    TCRT crt;
    double versao;
    // Receives the document, the ICMS of its only item and the live options of the writer; most
    // rows need only the second.
    Preparo preparar;
    const char* esperado; // the whole imposto content of an NFC-e item (only ICMS there)
    // When left empty the loop skips the alert check, so such a row says nothing about alerts that
    // may have been raised.
    const char* alerta = ""; // "ID/TAG" of an alert the case must raise
};

// Gives a row the ordinary taxed values, 18% of 100 = 18, and leaves CST and CSOSN to the caller.
// They appear as modBC 3, vBC 100.00, pICMS 18.0000 and vICMS 18.00.
void Tributado(TICMS& i)
{
    i.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
    i.vBC = V(100);
    i.pICMS = V(18);
    i.vICMS = V(18);
}

// The expected text depends on element order and on decimals, and the decimals vary by tag as well
// as by version: in ICMS53 a pDif of 100 comes out as 100.00 but 12.5 as 12.5000. Zeros matter
// too, since some groups write a tag at 0.00 and others drop it. The lambdas take auto& for
// arguments they mostly ignore and still convert to Preparo.
const CasoICMS casosICMS[] = {
    // normal regime: CST to group
    {"41 vai para ICMS40", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst41; },
     "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>"},
    {"50 vai para ICMS40 com desoneracao", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // CST 50 shares the ICMS40 group with 41, and the CST tag keeps the real code. The relief
         // amount brings its reason and the deduction flag after it, in that order.
         i.CST = TCSTIcms::cst50;
         i.vICMSDeson = V(5);
         i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
         i.indDeduzDeson = TIndicadorEx::tieSim;
     },
     "<ICMS><ICMS40><orig>0</orig><CST>50</CST><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
     "<indDeduzDeson>1</indDeduzDeson></ICMS40></ICMS>"},
    {"excesso de receita segue o regime normal", TCRT::crtSimplesExcessoReceita, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst80; i.CSOSN = TCSOSNIcms::csosn102; },
     "<ICMS><ICMS80><orig>0</orig><CST>80</CST></ICMS80></ICMS>"},
    {"CST sem grupo proprio", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cstICMSOutraUF; },
     "<ICMS><ICMS><orig>0</orig><CST>90</CST></ICMS></ICMS>"},
    {"CST vazio", TCRT::crtRegimeNormal, 4.00, [](TNFe&, TICMS&, auto&) {},
     "<ICMS><ICMS><orig>0</orig><CST></CST></ICMS></ICMS>", "N12/CST"},
    {"00 sem FCP por valor negativo", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // A negative vFCP must leave the FCP tags out, so the writer's condition has to be
         // greater than zero and not merely different from zero.
         i.CST = TCSTIcms::cst00;
         Tributado(i);
         i.vFCP = V(-1);
     },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>18.00</vICMS></ICMS00></ICMS>"},
    {"00 com FCP sem base", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // ICMS00 has no tag for the FCP base: vBCFCP is filled with 100 and must not appear,
         // while the 2% rate and the resulting 2.00 do.
         i.CST = TCSTIcms::cst00;
         Tributado(i);
         i.vBCFCP = V(100);
         i.pFCP = V(2);
         i.vFCP = V(2);
     },
     "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>18.00</vICMS><pFCP>2.0000</pFCP><vFCP>2.00</vFCP></ICMS00></ICMS>"},
    {"10 com UFST escreve reducao e partilha", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // A filled UFST adds three tags to ICMS10: pRedBC, pBCOp and UFST itself. pBCOp is
         // written even at zero, and pRedBC has two decimals here although the other rates have
         // four.
         i.CST = TCSTIcms::cst10;
         Tributado(i);
         i.pRedBC = V(10);
         i.modBCST = TDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
         i.UFST = QStringLiteral("SP");
     },
     "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.00</pRedBC>"
     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
     "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST>SP</UFST></ICMS10></ICMS>"},
    {"10 sem UFST deixa a reducao de fora", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // The counterpart of the row above. pRedBC is again 10, but with UFST empty it disappears
         // together with pBCOp and UFST. pMVAST is written because it is not zero.
         i.CST = TCSTIcms::cst10;
         Tributado(i);
         i.pRedBC = V(10);
         i.modBCST = TDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
         i.pMVAST = V(40);
     },
     "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>18.00</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
     "<vICMSST>0.00</vICMSST></ICMS10></ICMS>"},
    {"partilha 90 forca o final da partilha", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cstPart90; },
     "<ICMS><ICMSPart><orig>0</orig><CST>90</CST><pBCOp>0.0000</pBCOp><UFST></UFST></ICMSPart></ICMS>", "N24/UFST"},
    {"partilha 90 com desoneracao depois da partilha", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // Fixes the position of the relief block, which comes after pBCOp and UFST. The row above
         // it shows that those two are written even with nothing filled, an empty UFST then
         // raising an alert.
         i.CST = TCSTIcms::cstPart90;
         Tributado(i);
         i.UFST = QStringLiteral("RJ");
         i.pBCOp = V(50);
         i.vICMSDeson = V(1);
         i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
     },
     "<ICMS><ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>18.00</vICMS><pBCOp>50.0000</pBCOp><UFST>RJ</UFST><vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS>"
     "</ICMSPart></ICMS>"},
    {"partilha 10 com desoneracao no fim", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // With code 10 the substitution tags are written even at zero, unlike in the code 90 row
         // above, which has none. The relief block again closes the group.
         i.CST = TCSTIcms::cstPart10;
         Tributado(i);
         i.modBCST = TDeterminacaoBaseIcmsST::dbisPauta;
         i.UFST = QStringLiteral("RJ");
         i.pBCOp = V(50);
         i.vICMSDeson = V(3);
         i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
     },
     "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>18.00</vICMS><modBCST>5</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST>"
     "<pBCOp>50.0000</pBCOp><UFST>RJ</UFST><vICMSDeson>3.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMSPart></ICMS>"},
    {"repasse 41", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cstRep41; },
     "<ICMS><ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
     "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>"},
    {"repasse 60 em 3.10 fica em ICMS60", TCRT::crtRegimeNormal, 3.10,
     [](TNFe&, TICMS& i, auto&) {
         // In 3.10 this code stays in ICMS60. pST and vICMSSubstituto are filled on purpose and
         // must not appear, while the two destination tags are written at zero.
         i.CST = TCSTIcms::cstRep60;
         i.vBCSTRet = V(100);
         i.pST = V(18);
         i.vICMSSubstituto = V(5);
         i.vICMSSTRet = V(18);
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet><vICMSSTRet>18.00</vICMSSTRet>"
     "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMS60></ICMS>"},
    {"repasse 60 em 4.00 vai para ICMSST", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // The same values as the 3.10 row, plus vFCPSTRet, now land in ICMSST with pST and
         // vICMSSubstituto included. The version alone moves the group; the CST tag reads 60 in
         // both.
         i.CST = TCSTIcms::cstRep60;
         i.vBCSTRet = V(100);
         i.pST = V(18);
         i.vICMSSubstituto = V(5);
         i.vICMSSTRet = V(18);
         i.vFCPSTRet = V(1);
     },
     "<ICMS><ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet><pST>18.0000</pST>"
     "<vICMSSubstituto>5.00</vICMSSubstituto><vICMSSTRet>18.00</vICMSSTRet><vFCPSTRet>1.00</vFCPSTRet>"
     "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>"},
    {"60 sem valores retidos", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst60; },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
    {"60 rejeicao 938 em homologacao", TCRT::crtRegimeNormal, 4.00,
     [](TNFe& n, TICMS& i, auto& op) {
         // The option writes the four retention tags at zero, which the plain CST 60 row above
         // leaves out. It takes effect here because the document is set to the test environment.
         i.CST = TCSTIcms::cst60;
         n.Ide.tpAmb = TKvTipoAmbiente::taHomologacao;
         op.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSomenteHomologacao;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
     "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>"},
    {"60 rejeicao 938 so em homologacao, documento de producao", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto& op) {
         // The same option on a document whose environment is left as prepared: the zero tags must
         // stay out.
         i.CST = TCSTIcms::cst60;
         op.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSomenteHomologacao;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
    {"60 rejeicao 906 para consumidor final", TCRT::crtRegimeNormal, 4.00,
     [](TNFe& n, TICMS& i, auto& op) {
         // Two independent effects in one row. A vBCFCPSTRet of 10 alone brings in all three
         // retained FCP tags, its rate and value at zero, and the forced option adds the four Efet
         // tags because the buyer is a final consumer.
         i.CST = TCSTIcms::cst60;
         i.vBCFCPSTRet = V(10);
         n.Ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
         op.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSempre;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>0.0000</pFCPSTRet>"
     "<vFCPSTRet>0.00</vFCPSTRet><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet>"
     "<vICMSEfet>0.00</vICMSEfet></ICMS60></ICMS>"},
    {"60 rejeicao 906 sem consumidor final", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto& op) {
         // Even fgtSempre does not write the Efet tags when indFinal is left as prepared, so the
         // option does not override the final consumer condition.
         i.CST = TCSTIcms::cst60;
         op.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSempre;
     },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
    {"60 antes da 2.00", TCRT::crtRegimeNormal, 1.10,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst60; i.vBCSTRet = V(100); },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCST>0.00</vBCST><vICMSST>0.00</vICMSST></ICMS60></ICMS>"},
    {"60 desde a 2.00", TCRT::crtRegimeNormal, 2.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst60; i.vBCSTRet = V(100); },
     "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>100.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>"},
    {"51 em SP exige os valores", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst51; },
     "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS>"
     "</ICMS51></ICMS>"},
    {"51 em MG nao exige", TCRT::crtRegimeNormal, 4.00,
     [](TNFe& n, TICMS& i, auto&) { n.Ide.cUF = 31; i.CST = TCSTIcms::cst51; },
     "<ICMS><ICMS51><orig>0</orig><CST>51</CST></ICMS51></ICMS>"},
    {"51 em MG com modalidade e diferimento", TCRT::crtRegimeNormal, 4.00,
     [](TNFe& n, TICMS& i, auto&) {
         // In the MG rows a zero is dropped: of the CST 51 tags only the three filled here appear.
         // The SP rows around this one write the amounts and rates at zero, and there modBC too,
         // unless it is dbiNenhum.
         n.Ide.cUF = 31;
         i.CST = TCSTIcms::cst51;
         i.modBC = TDeterminacaoBaseIcms::dbiValorOperacao;
         i.pDif = V(33.3333);
         i.cBenefRBC = QStringLiteral("MG123456");
     },
     "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><cBenefRBC>MG123456</cBenefRBC>"
     "<pDif>33.3333</pDif></ICMS51></ICMS>"},
    {"51 em SP sem modalidade", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst51; i.modBC = TDeterminacaoBaseIcms::dbiNenhum; },
     "<ICMS><ICMS51><orig>0</orig><CST>51</CST><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>0.00</vICMS>"
     "</ICMS51></ICMS>"},
    {"90 sem base nem valor", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // The taxed block of ICMS90 hangs on a base or a tax value. A reduction, a rate and a
         // benefit code without either must produce no tag.
         i.CST = TCSTIcms::cst90;
         i.pRedBC = V(10);
         i.pICMS = V(18);
         i.cBenefRBC = QStringLiteral("SP123456");
     },
     "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>"},
    {"90 com diferimento e ST", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // A pDif of 50 pulls in vICMSOp and vICMSDif at zero, placed before vICMS. vFCP comes out
         // alone, without base or rate. The filled substitution fields open the ST block, where
         // pMVAST has two decimals, against four in ICMS10.
         i.CST = TCSTIcms::cst90;
         Tributado(i);
         i.pDif = V(50);
         i.pICMSST = V(18);
         i.pMVAST = V(40);
         i.vFCP = V(1);
     },
     "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMSOp>0.00</vICMSOp><pDif>50.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>18.00</vICMS><vFCP>1.00</vFCP>"
     "<modBCST>0</modBCST><pMVAST>40.00</pMVAST><vBCST>0.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>0.00</vICMSST>"
     "</ICMS90></ICMS>"},
    // thresholds of the relief block in a 3.00 document (rates with two decimals there)
    {"70 desonera desde a 3.00", TCRT::crtRegimeNormal, 3.00,
     [](TNFe&, TICMS& i, auto&) {
         // CST 70 already writes the relief in 3.00. The next three rows give 20, 30 and 90 the
         // same vICMSDeson of 5 in that version and expect nothing from it.
         i.CST = TCSTIcms::cst70;
         i.vICMSDeson = V(5);
         i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
     },
     "<ICMS><ICMS70><orig>0</orig><CST>70</CST><modBC>0</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST>"
     "<vICMSST>0.00</vICMSST><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS70></ICMS>"},
    {"20 so desonera desde a 3.10", TCRT::crtRegimeNormal, 3.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst20; i.vICMSDeson = V(5); },
     "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.00</pICMS><vICMS>0.00</vICMS></ICMS20></ICMS>"},
    {"30 so desonera desde a 3.10", TCRT::crtRegimeNormal, 3.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst30; i.vICMSDeson = V(5); },
     "<ICMS><ICMS30><orig>0</orig><CST>30</CST><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST>"
     "<vICMSST>0.00</vICMSST></ICMS30></ICMS>"},
    {"90 so desonera desde a 3.10", TCRT::crtRegimeNormal, 3.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst90; i.vICMSDeson = V(5); },
     "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>"},
    {"40 antes da 3.10 leva valor e motivo", TCRT::crtRegimeNormal, 3.00,
     [](TNFe&, TICMS& i, auto&) {
         // Before 3.10 this group has no vICMSDeson tag: the amount goes out as vICMS, followed by
         // the reason. Both fields hold 5, so the expected text does not tell which one feeds the
         // tag.
         i.CST = TCSTIcms::cst40;
         i.vICMS = V(5);
         i.vICMSDeson = V(5);
         i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
     },
     "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMS>5.00</vICMS><motDesICMS>9</motDesICMS></ICMS40></ICMS>"},
    {"20 desonera em 3.10", TCRT::crtRegimeNormal, 3.10,
     [](TNFe&, TICMS& i, auto&) {
         // From 3.10 on, CST 20 writes the relief and rates take four decimals. indDeduzDeson is
         // filled but must not appear, as it does in the 4.00 rows that set it.
         i.CST = TCSTIcms::cst20;
         i.vICMSDeson = V(5);
         i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
         i.indDeduzDeson = TIndicadorEx::tieSim;
     },
     "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS20></ICMS>"},
    {"partilha 20 com o conteudo de ICMS20 desonera so desde a 4.00", TCRT::crtRegimeNormal, 3.10,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cstPart20; i.vICMSDeson = V(5); },
     "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS></ICMS20></ICMS>"},
    {"partilha 20 em 4.00", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // The shared code uses the ICMS20 group but gains the relief one version later than plain
         // CST 20, as the 3.10 row above shows. tieNao is a real answer and is written as 0; rows
         // that leave the flag alone get no tag.
         i.CST = TCSTIcms::cstPart20;
         i.vICMSDeson = V(5);
         i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
         i.indDeduzDeson = TIndicadorEx::tieNao;
     },
     "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
     "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
     "<indDeduzDeson>0</indDeduzDeson></ICMS20></ICMS>"},
    // single-phase fuel wins over the regime
    {"61 no Simples", TCRT::crtSimplesNacional, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst61; i.CSOSN = TCSOSNIcms::csosn102; i.qBCMonoRet = V(50); },
     "<ICMS><ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>50.0000</qBCMonoRet><adRemICMSRet>0.0000</adRemICMSRet>"
     "<vICMSMonoRet>0.00</vICMSMonoRet></ICMS61></ICMS>"},
    {"02", TCRT::crtRegimeNormal, 3.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst02; i.adRemICMS = V(1.2345); },
     "<ICMS><ICMS02><orig>0</orig><CST>02</CST><qBCMono>0.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
     "<vICMSMono>0.00</vICMSMono></ICMS02></ICMS>"},
    {"15 com reducao do ad rem", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // The reduction and its reason close the group, after six amounts and rates written even
         // at zero. Quantities and ad rem rates keep four decimals here, as adRemICMS does in the
         // 3.00 row above, while pRedAdRem has two.
         i.CST = TCSTIcms::cst15;
         i.qBCMono = V(100);
         i.pRedAdRem = V(20);
         i.motRedAdRem = TmotRedAdRem::motOutros;
     },
     "<ICMS><ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono><adRemICMS>0.0000</adRemICMS>"
     "<vICMSMono>0.00</vICMSMono><qBCMonoReten>0.0000</qBCMonoReten><adRemICMSReten>0.0000</adRemICMSReten>"
     "<vICMSMonoReten>0.00</vICMSMonoReten><pRedAdRem>20.00</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS15></ICMS>"},
    {"15 sem reducao nao leva o motivo", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // The reason depends on the reduction: with pRedAdRem at zero, a filled motRedAdRem is
         // dropped.
         i.CST = TCSTIcms::cst15;
         i.qBCMono = V(100);
         i.motRedAdRem = TmotRedAdRem::motOutros;
     },
     "<ICMS><ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono><adRemICMS>0.0000</adRemICMS>"
     "<vICMSMono>0.00</vICMSMono><qBCMonoReten>0.0000</qBCMonoReten><adRemICMSReten>0.0000</adRemICMSReten>"
     "<vICMSMonoReten>0.00</vICMSMonoReten></ICMS15></ICMS>"},
    {"53 diferimento integral", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst53; i.pDif = V(100); i.vICMSMono = V(3); },
     "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>0.0000</qBCMono><pDif>100.00</pDif>"
     "<vICMSMono>3.00</vICMSMono></ICMS53></ICMS>"},
    {"53 diferimento parcial", TCRT::crtRegimeNormal, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst53; i.pDif = V(12.5); },
     "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>0.0000</qBCMono><pDif>12.5000</pDif></ICMS53></ICMS>"},
    // Simples Nacional: CSOSN to group
    {"CSOSN 103 vai para ICMSSN102", TCRT::crtSimplesNacional, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CST = TCSTIcms::cst00; i.CSOSN = TCSOSNIcms::csosn103; },
     "<ICMS><ICMSSN102><orig>0</orig><CSOSN>103</CSOSN></ICMSSN102></ICMS>"},
    {"CSOSN 400 sem origem a deixa de fora", TCRT::crtSimplesNacional, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CSOSN = TCSOSNIcms::csosn400; i.orig = TOrigemMercadoria::oeVazio; },
     "<ICMS><ICMSSN102><CSOSN>400</CSOSN></ICMSSN102></ICMS>"},
    {"MEI com CSOSN 101 exige a origem", TCRT::crtMEI, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // MEI follows the CSOSN path, as Simples does. With no origin, code 101 still writes an
         // empty orig tag and raises the N11 alert, whereas code 400 in the row above leaves the
         // tag out.
         i.CSOSN = TCSOSNIcms::csosn101;
         i.orig = TOrigemMercadoria::oeVazio;
         i.pCredSN = V(1.25);
         i.vCredICMSSN = V(0.13);
     },
     "<ICMS><ICMSSN101><orig></orig><CSOSN>101</CSOSN><pCredSN>1.2500</pCredSN><vCredICMSSN>0.13</vCredICMSSN>"
     "</ICMSSN101></ICMS>", "N11/orig"},
    {"CSOSN 203 com FCP ST", TCRT::crtSimplesNacional, 4.00,
     [](TNFe&, TICMS& i, auto&) {
         // Code 203 goes into the ICMSSN202 group and keeps its own number in CSOSN. A vFCPST of 1
         // is enough to bring in its base and rate at zero.
         i.CSOSN = TCSOSNIcms::csosn203;
         i.orig = TOrigemMercadoria::oeEstrangeiraImportacaoDireta;
         i.vFCPST = V(1);
     },
     "<ICMS><ICMSSN202><orig>1</orig><CSOSN>203</CSOSN><modBCST>0</modBCST><vBCST>0.00</vBCST>"
     "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><vBCFCPST>0.00</vBCFCPST><pFCPST>0.0000</pFCPST>"
     "<vFCPST>1.00</vFCPST></ICMSSN202></ICMS>"},
    {"CSOSN 500 com retido", TCRT::crtSimplesNacional, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CSOSN = TCSOSNIcms::csosn500; i.vICMSSTRet = V(2); },
     "<ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
     "<vICMSSTRet>2.00</vICMSSTRet></ICMSSN500></ICMS>"},
    {"CSOSN 900 so com credito", TCRT::crtSimplesNacional, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CSOSN = TCSOSNIcms::csosn900; i.pCredSN = V(2); },
     "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><pCredSN>2.0000</pCredSN><vCredICMSSN>0.00</vCredICMSSN>"
     "</ICMSSN900></ICMS>"},
    {"CSOSN 900 tributado", TCRT::crtSimplesNacional, 4.00,
     [](TNFe&, TICMS& i, auto&) { i.CSOSN = TCSOSNIcms::csosn900; Tributado(i); },
     "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
     "<vICMS>18.00</vICMS></ICMSSN900></ICMS>"},
    {"sem CSOSN", TCRT::crtSimplesNacional, 4.00, [](TNFe&, TICMS&, auto&) {},
     "<ICMS><ICMSSN><orig>0</orig><CSOSN></CSOSN></ICMSSN></ICMS>", "N12a/CSOSN"},
};

// Runs every row of the table. The checks are EXPECTs, so one wrong row does not hide the ones
// after it.
TEST(EscritorNFeICMS, GrupoPorCaminhoCodigoEVersao)
{
    for (const CasoICMS& c : casosICMS) {
        // Adds the row's name to any failure inside this iteration, since the assertion lines are
        // the same for all rows.
        SCOPED_TRACE(c.nome);
        // A new document for each row, so that values set by one lambda cannot leak into the next.
        TNFe nfe;
        TDetCollectionItem& item = teste::PreencherComUmItem(nfe, 65, c.versao);
        nfe.Emit.CRT = c.crt;
        // Built before the row is prepared because the lambda needs w.Opcoes(). This works only
        // while the writer reads the document when generating and not when constructed.
        TNFeXmlWriter w(nfe);
        c.preparar(nfe, item.Imposto.ICMS, w.Opcoes());
        const QString xml = teste::Gerar(w);
        EXPECT_EQ(teste::Imposto(xml), QString::fromUtf8(c.esperado));
        // Tests the first character, which is the terminator for the default empty text. A row
        // that names an alert must find it exactly once, for instance N12/CST when the CST is
        // missing.
        if (*c.alerta) {
            EXPECT_EQ(teste::Alertas(w, QString::fromUtf8(c.alerta)).size(), 1) << teste::Texto(w.ListaDeAlertas());
        }
    }
}

// Values outside their size limits are still written and reported, each alert being found by tag
// ID and name. CST 51 fits because, as in the SP row of the table, it writes all these tags.
TEST(EscritorNFeICMS, AlertasDeTamanhoComIdEDescricao)
{
    TNFe nfe;
    // Refers to the item inside nfe, so the values set below reach the writer built afterwards.
    TICMS& icms = teste::PreencherComUmItem(nfe).Imposto.ICMS;
    icms.CST = TCSTIcms::cst51;
    icms.pICMS = V(1000);                    // one digit too many for a rate
    icms.vBC = V(12345678901234.0);          // fourteen digits before the point
    icms.cBenefRBC = QStringLiteral("SP12"); // shorter than eight
    TNFeXmlWriter w(nfe);
    const QString xml = teste::Gerar(w);
    // The oversized rate is written whole, neither cut nor skipped; the alert is the only sign of
    // trouble.
    EXPECT_TRUE(xml.contains(QStringLiteral("<pICMS>1000.0000</pICMS>"))) << xml.toStdString();
    const QStringList taxa = teste::Alertas(w, QStringLiteral("N16/pICMS"));
    // Stops the test here if the count differs, since reading taxa[0] from an empty list would be
    // invalid.
    ASSERT_EQ(taxa.size(), 1) << teste::Texto(w.ListaDeAlertas());
    EXPECT_TRUE(taxa[0].contains(QStringLiteral("(Alíquota do imposto) - Tamanho maior que o máximo permitido")));
    // Counts only the too-long message for vBC, so an alert of another kind on the same tag would
    // not fail this line.
    EXPECT_EQ(teste::Alertas(w, QStringLiteral("N15/vBC")).filter(QStringLiteral("maior que o máximo")).size(), 1);
    const QStringList beneficio = teste::Alertas(w, QStringLiteral("N14a/cBenefRBC"));
    ASSERT_EQ(beneficio.size(), 1) << teste::Texto(w.ListaDeAlertas());
    EXPECT_TRUE(beneficio[0].contains(QStringLiteral("Tamanho menor que o mínimo permitido")));
}

// Covers both 2.00 and 3.00; the table's 3.10 and 4.00 rows show pICMS with four decimals.
TEST(EscritorNFeICMS, TaxasComDuasCasasAntesDa310)
{
    for (double versao : {2.00, 3.00}) {
        SCOPED_TRACE(versao);
        TNFe nfe;
        TICMS& icms = teste::PreencherComUmItem(nfe, 65, versao).Imposto.ICMS;
        icms.CST = TCSTIcms::cst00;
        Tributado(icms);
        // Has to follow Tributado, which sets 18. The closing tag in the search text below makes
        // 17.5000 fail as well as 17.5.
        icms.pICMS = V(17.5);
        TNFeXmlWriter w(nfe);
        const QString xml = teste::Gerar(w);
        EXPECT_TRUE(xml.contains(QStringLiteral("<pICMS>17.50</pICMS>"))) << xml.toStdString();
    }
}

} // namespace
} // namespace kalvo::nfe
