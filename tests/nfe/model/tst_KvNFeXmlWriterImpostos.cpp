/*
 * Exercises the tax part of an item's XML: a document is filled with one item, TNFeXmlWriter turns
 * it into text, and that text is compared with literal fragments. Most tests walk a local or
 * namespace-level table of cases, with SCOPED_TRACE naming the failing row. Writer options are set
 * between building the writer and teste::Gerar, and alerts are read from the same writer after
 * Gerar has run. A few tests also look at the model afterwards or generate twice, because the
 * writer is expected to store a default in the document and to follow later changes to it.
 */
#include "EscritorItemTeste.h"

#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using teste::V;

// One row feeds PIS and COFINS with the same numbers, so the expected text is written once and the
// two taxes cannot drift apart in the table.
struct CasoContribuicao {
    const char* nome;
    int modelo;
    TCSTPis pis;
    TCSTCofins cofins;
    double vBC, aliquota, valor, qBCProd, vAliqProd;
    const char* esperado; // the content of PIS (or COFINS), "%1" standing for the tax's name; empty: no group
    bool alerta;          // the two-forms alert
};

// With zero values and CST 01 the model decides: 65 drops the group, 55 keeps it with zeros. CST
// 49 on model 65 keeps its zeros too. When rate and quantity are both filled, as in the CST 99 row
// (vBC 10 at 1.65, qBCProd 10 at 0.15), the quantity form is expected in the XML, without vBC or
// the rate, and an alert reports the clash.
const CasoContribuicao casosContribuicao[] = {
    {"NFC-e 01 sem valores", 65, TCSTPis::pis01, TCSTCofins::cof01, 0, 0, 0, 0, 0, "", false},
    {"NFC-e 07 nao tributado", 65, TCSTPis::pis07, TCSTCofins::cof07, 0, 0, 0, 0, 0,
     "<%1NT><CST>07</CST></%1NT>", false},
    {"NFC-e 49 com zeros", 65, TCSTPis::pis49, TCSTCofins::cof49, 0, 0, 0, 0, 0,
     "<%1Outr><CST>49</CST><vBC>0.00</vBC><p%1>0.0000</p%1><v%1>0.00</v%1></%1Outr>", false},
    {"NFC-e 01 tributado", 65, TCSTPis::pis01, TCSTCofins::cof01, 10, 1.65, 0.17, 0, 0,
     "<%1Aliq><CST>01</CST><vBC>10.00</vBC><p%1>1.6500</p%1><v%1>0.17</v%1></%1Aliq>", false},
    {"NF-e 01 sem valores", 55, TCSTPis::pis01, TCSTCofins::cof01, 0, 0, 0, 0, 0,
     "<%1Aliq><CST>01</CST><vBC>0.00</vBC><p%1>0.0000</p%1><v%1>0.00</v%1></%1Aliq>", false},
    {"NF-e 03 por quantidade", 55, TCSTPis::pis03, TCSTCofins::cof03, 0, 0, 1.5, 10, 0.15,
     "<%1Qtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.1500</vAliqProd><v%1>1.50</v%1></%1Qtde>", false},
    {"NF-e 99 com as duas formas", 55, TCSTPis::pis99, TCSTCofins::cof99, 10, 1.65, 1.5, 10, 0.15,
     "<%1Outr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.1500</vAliqProd><v%1>1.50</v%1></%1Outr>", true},
    {"NF-e 70 por aliquota", 55, TCSTPis::pis70, TCSTCofins::cof70, 10, 1.65, 0.17, 0, 0,
     "<%1Outr><CST>70</CST><vBC>10.00</vBC><p%1>1.6500</p%1><v%1>0.17</v%1></%1Outr>", false},
};

// Fills both taxes from each row, generates once and checks the two groups and their alerts, then
// uses a separate document for the order of the groups.
TEST(EscritorNFeImpostos, PISECOFINSPorCSTEModelo)
{
    for (const CasoContribuicao& c : casosContribuicao) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        // The reference points into nfe, so values set through it are in the document when the
        // writer generates.
        TImposto& imp = teste::PreencherComUmItem(nfe, c.modelo).Imposto;
        imp.ICMS.CST = TCSTIcms::cst41;
        imp.PIS.CST = c.pis;
        imp.PIS.vBC = V(c.vBC);
        imp.PIS.pPIS = V(c.aliquota);
        imp.PIS.vPIS = V(c.valor);
        imp.PIS.qBCProd = V(c.qBCProd);
        imp.PIS.vAliqProd = V(c.vAliqProd);
        imp.COFINS.CST = c.cofins;
        imp.COFINS.vBC = V(c.vBC);
        imp.COFINS.pCOFINS = V(c.aliquota);
        imp.COFINS.vCOFINS = V(c.valor);
        imp.COFINS.qBCProd = V(c.qBCProd);
        imp.COFINS.vAliqProd = V(c.vAliqProd);
        TNFeXmlWriter w(nfe);
        const QString imposto = teste::Imposto(teste::Gerar(w));
        // Both taxes are checked against one generated text. The inner trace adds the tax name to
        // the case name, since a failure in the shared assertions would not otherwise tell which
        // tax broke.
        for (const QString& nome : {QStringLiteral("PIS"), QStringLiteral("COFINS")}) {
            SCOPED_TRACE(nome.toStdString());
            // The closing bracket is part of the search text: without it "<PIS" would also match
            // "<PISST>" or "<PISAliq>".
            const QString grupo = QStringLiteral("<") + nome + QStringLiteral(">");
            // An empty expectation means the group must be absent. The continue leaves just this
            // tax's comparison; the alert checks after the loop still run for the case.
            if (!*c.esperado) {
                EXPECT_FALSE(imposto.contains(grupo)) << imposto.toStdString();
                continue;
            }
            // QString::arg replaces every occurrence of %1, so "<%1NT><CST>07</CST></%1NT>"
            // becomes "<PISNT><CST>07</CST></PISNT>" on the first pass and the COFINSNT form on
            // the second.
            EXPECT_EQ(teste::Entre(imposto, grupo, QStringLiteral("</") + nome + QStringLiteral(">")),
                      QString::fromUtf8(c.esperado).arg(nome));
        }
        // The count is compared, not mere presence, so an alert raised twice for the same group
        // fails as well.
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("Q05/PISOutr")).size(), c.alerta ? 1 : 0)
            << teste::Texto(w.ListaDeAlertas());
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("S05/COFINSOutr")).size(), c.alerta ? 1 : 0);
    }
    // the groups keep the layout order after ICMS
    TNFe nfe;
    // Each ST group gets a base along with its value, because a value alone writes no group, as
    // the first row of casosST expects.
    TImposto& imp = teste::PreencherComUmItem(nfe, 55).Imposto;
    imp.ICMS.CST = TCSTIcms::cst41;
    imp.PISST.vPIS = V(1);
    imp.PISST.vBc = V(10);
    imp.COFINSST.vCOFINS = V(1);
    imp.COFINSST.vBC = V(10);
    TNFeXmlWriter w(nfe);
    const QString imposto = teste::Imposto(teste::Gerar(w));
    const qsizetype icms = imposto.indexOf(QStringLiteral("<ICMS>"));
    const qsizetype pis = imposto.indexOf(QStringLiteral("<PIS>"));
    const qsizetype pisST = imposto.indexOf(QStringLiteral("<PISST>"));
    const qsizetype cofins = imposto.indexOf(QStringLiteral("<COFINS>"));
    const qsizetype cofinsST = imposto.indexOf(QStringLiteral("<COFINSST>"));
    // indexOf gives -1 for a group that is missing, which breaks the chain of comparisons, so this
    // proves presence as well as order. ICMS at 0 means nothing comes before it inside imposto.
    EXPECT_TRUE(icms == 0 && icms < pis && pis < pisST && pisST < cofins && cofins < cofinsST) << imposto.toStdString();
}

// Like CasoContribuicao, a row serves both taxes, but the expected text is spelled for PIS and
// converted for COFINS in the test.
struct CasoST {
    const char* nome;
    double versao;
    double vBC, aliquota, valor, qBCProd, vAliqProd;
    bool indicador;
    const char* esperado; // PISST content, "" when there is no group
    bool alerta;
};

// The value alone is not enough to open the group; a base or a quantity goes with it in the rows
// that expect one. The last row sets the indicator in a 3.10 document and expects it to be left
// out, while the 4.00 row with the indicator has it at the end, after vPIS.
const CasoST casosST[] = {
    {"so o valor", 4.00, 0, 0, 1, 0, 0, false, "", false},
    {"por aliquota", 4.00, 10, 1.65, 0.17, 0, 0, false,
     "<vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS>", false},
    {"as duas formas com indicador", 4.00, 10, 1.65, 1.5, 10, 0.15, true,
     "<qBCProd>10.0000</qBCProd><vAliqProd>0.1500</vAliqProd><vPIS>1.50</vPIS><indSomaPISST>1</indSomaPISST>", true},
    {"indicador so desde a 4.00", 3.10, 10, 1.65, 0.17, 0, 0, true,
     "<vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.17</vPIS>", false},
};

TEST(EscritorNFeImpostos, PISSTECOFINSST)
{
    for (const CasoST& c : casosST) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TImposto& imp = teste::PreencherComUmItem(nfe, 55, c.versao).Imposto;
        imp.PISST.vBc = V(c.vBC);
        imp.PISST.pPis = V(c.aliquota);
        imp.PISST.vPIS = V(c.valor);
        imp.PISST.qBCProd = V(c.qBCProd);
        imp.PISST.vAliqProd = V(c.vAliqProd);
        // The flag selects between the "compoe" value and the "nenhum" value of each tax's own
        // enum; the "nenhum" rows expect no indSoma tag.
        imp.PISST.indSomaPISST = c.indicador ? TIndSomaPISST::ispPISSTCompoe : TIndSomaPISST::ispNenhum;
        imp.COFINSST.vBC = V(c.vBC);
        imp.COFINSST.pCOFINS = V(c.aliquota);
        imp.COFINSST.vCOFINS = V(c.valor);
        imp.COFINSST.qBCProd = V(c.qBCProd);
        imp.COFINSST.vAliqProd = V(c.vAliqProd);
        imp.COFINSST.indSomaCOFINSST = c.indicador ? TIndSomaCOFINSST::iscCOFINSSTCompoe : TIndSomaCOFINSST::iscNenhum;
        TNFeXmlWriter w(nfe);
        const QString imposto = teste::Imposto(teste::Gerar(w));
        QString cofins = QString::fromUtf8(c.esperado);
        // The replacement reaches every tag name at once: pPIS becomes pCOFINS, vPIS becomes
        // vCOFINS and indSomaPISST becomes indSomaCOFINSST. It works as long as the expected text
        // contains "PIS" just where the tax is named.
        cofins.replace(QStringLiteral("PIS"), QStringLiteral("COFINS"));
        if (*c.esperado) {
            EXPECT_EQ(teste::Entre(imposto, QStringLiteral("<PISST>"), QStringLiteral("</PISST>")),
                      QString::fromUtf8(c.esperado));
            EXPECT_EQ(teste::Entre(imposto, QStringLiteral("<COFINSST>"), QStringLiteral("</COFINSST>")), cofins);
        } else {
            EXPECT_FALSE(imposto.contains(QStringLiteral("<PISST>"))) << imposto.toStdString();
            EXPECT_FALSE(imposto.contains(QStringLiteral("<COFINSST>"))) << imposto.toStdString();
        }
        // For the ST groups the two-forms alert is looked up under the group itself, not under an
        // inner Outr group as for plain PIS and COFINS.
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("R01/PISST")).size(), c.alerta ? 1 : 0);
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("T01/COFINSST")).size(), c.alerta ? 1 : 0);
    }
}

// Covers when the IPI group exists, which form it takes and what generating leaves in the model's
// cEnq.
TEST(EscritorNFeImpostos, IPINaNFCeNaoTributadoEEnquadramento)
{
    struct Caso {
        const char* nome;
        int modelo;
        TCstIpi cst;
        bool paraNaoTributado;
        const char* cEnq;
        double vBC, pIPI, qUnid, vUnid, vIPI;
        const char* esperado; // IPI content, "" for no group
        // The cEnq expected in the model after generating. Where it differs from the cEnq put in,
        // the writer has filled the default into the document, not just into the XML.
        const char* cEnqDepois;
    };
    // CST 53 depends on the option, while CST 00 without cEnq and values gives no group even with
    // the option on; a cEnq of 301 is enough to bring it out with zeros. In the last row both
    // forms give the same tax, 100 at 10% and 2 units at 5, each 10, yet the quantity form is the
    // one written. Rows without a group expect cEnq to stay empty.
    const Caso casos[] = {
        {"NFC-e nunca", 65, TCstIpi::ipi50, true, "", 100, 10, 0, 0, 10, "", ""},
        {"53 com a opcao", 55, TCstIpi::ipi53, true, "", 0, 0, 0, 0, 0,
         "<cEnq>999</cEnq><IPINT><CST>53</CST></IPINT>", "999"},
        {"53 sem a opcao", 55, TCstIpi::ipi53, false, "", 0, 0, 0, 0, 0, "", ""},
        {"00 sem enquadramento nem valores", 55, TCstIpi::ipi00, true, "", 0, 0, 0, 0, 0, "", ""},
        {"00 com enquadramento", 55, TCstIpi::ipi00, true, "301", 0, 0, 0, 0, 0,
         "<cEnq>301</cEnq><IPITrib><CST>00</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI><vIPI>0.00</vIPI></IPITrib>", "301"},
        {"50 as duas formas", 55, TCstIpi::ipi50, true, "", 100, 10, 2, 5, 10,
         "<cEnq>999</cEnq><IPITrib><CST>50</CST><qUnid>2.0000</qUnid><vUnid>5.0000</vUnid><vIPI>10.00</vIPI></IPITrib>",
         "999"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TImposto& imp = teste::PreencherComUmItem(nfe, c.modelo).Imposto;
        TIPI& ipi = imp.IPI;
        ipi.CST = c.cst;
        ipi.cEnq = QString::fromUtf8(c.cEnq);
        ipi.vBC = V(c.vBC);
        ipi.pIPI = V(c.pIPI);
        ipi.qUnid = V(c.qUnid);
        ipi.vUnid = V(c.vUnid);
        ipi.vIPI = V(c.vIPI);
        TNFeXmlWriter w(nfe);
        // Set before Gerar runs, since the option decides whether the group is produced at all.
        w.Opcoes().GerarTagIPIparaNaoTributado = c.paraNaoTributado;
        const QString imposto = teste::Imposto(teste::Gerar(w));
        if (*c.esperado) {
            EXPECT_EQ(teste::Entre(imposto, QStringLiteral("<IPI>"), QStringLiteral("</IPI>")),
                      QString::fromUtf8(c.esperado));
        } else {
            EXPECT_FALSE(imposto.contains(QStringLiteral("<IPI>"))) << imposto.toStdString();
        }
        // Read back from nfe after generating: "999" here for an item filled with an empty cEnq
        // shows the side effect on the model, and "301" shows that a given value is kept.
        EXPECT_EQ(nfe.Det.Items(0).Imposto.IPI.cEnq, QString::fromUtf8(c.cEnqDepois));
        // The row expecting the alert is picked by its name, so renaming it in the table means
        // changing this text too. std::string makes it a comparison of content; two const char
        // pointers would be compared by address.
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("O07/IPITrib")).size(),
                  std::string(c.nome) == "50 as duas formas" ? 1 : 0);
    }
}

// The import tax group is expected for a CFOP beginning with 3, even with all its values at zero,
// and with or without the dot in the code.
TEST(EscritorNFeImpostos, ImportacaoPeloCFOP)
{
    for (const char* cfop : {"3102", "3.102", "5102"}) {
        SCOPED_TRACE(cfop);
        TNFe nfe;
        TDetCollectionItem& item = teste::PreencherComUmItem(nfe, 55);
        item.Prod.CFOP = QString::fromLatin1(cfop);
        TNFeXmlWriter w(nfe);
        const QString imposto = teste::Imposto(teste::Gerar(w));
        const QString ii = QStringLiteral("<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>");
        EXPECT_EQ(imposto.contains(ii), cfop[0] == '3') << imposto.toStdString();
        // The check above could be false merely because the group had other contents; this one
        // requires that "5102" gives no II group of any kind.
        EXPECT_EQ(imposto.contains(QStringLiteral("<II>")), cfop[0] == '3');
    }
    TNFe nfe;
    // Here the CFOP stays as the helper leaves it and a single non-zero value, the IOF, is set;
    // the group must close right after it, IOF being its last field.
    teste::PreencherComUmItem(nfe, 55).Imposto.II.vIOF = V(1);
    TNFeXmlWriter w(nfe);
    EXPECT_TRUE(teste::Imposto(teste::Gerar(w)).contains(QStringLiteral("<vIOF>1.00</vIOF></II>")));
}

// The purpose of the document, the credit or debit type and the government operation together
// decide which tax groups an item may carry.
struct CasoFinalidade {
    const char* nome;
    TFinalidadeNFe finalidade;
    TtpNFCredito credito;
    TtpNFDebito debito;
    TtpOperGov operacaoGov;
    const char* presentes; // groups the item's imposto holds, in order
};

// The rows with fnNormal show how the fields interact. A debit type of tdPagamentoAntecipado under
// a normal purpose changes nothing, but under fnDebito it removes ICMS and IPI. togRecebimentoPag
// cuts the item down to vTotTrib, unless the debit type is tdPerdaEmEstoque, which brings all the
// groups back even though the purpose is normal.
const CasoFinalidade casosFinalidade[] = {
    {"normal", TFinalidadeNFe::fnNormal, TtpNFCredito::tcNenhum, TtpNFDebito::tdNenhum, TtpOperGov::togNenhum,
     "vTotTrib ICMS IPI PIS COFINS ICMSUFDest"},
    {"credito de multa e juros", TFinalidadeNFe::fnCredito, TtpNFCredito::tcMultaJuros, TtpNFDebito::tdNenhum,
     TtpOperGov::togNenhum, "vTotTrib"},
    {"credito de retorno", TFinalidadeNFe::fnCredito, TtpNFCredito::tcRetorno, TtpNFDebito::tdNenhum,
     TtpOperGov::togNenhum, "vTotTrib ICMS IPI PIS COFINS ICMSUFDest"},
    {"debito de pagamento antecipado", TFinalidadeNFe::fnDebito, TtpNFCredito::tcNenhum,
     TtpNFDebito::tdPagamentoAntecipado, TtpOperGov::togNenhum, "vTotTrib PIS COFINS ICMSUFDest"},
    {"debito de perda em estoque", TFinalidadeNFe::fnDebito, TtpNFCredito::tcNenhum, TtpNFDebito::tdPerdaEmEstoque,
     TtpOperGov::togNenhum, "vTotTrib ICMS IPI PIS COFINS ICMSUFDest"},
    {"debito de anulacao", TFinalidadeNFe::fnDebito, TtpNFCredito::tcNenhum, TtpNFDebito::tdAnulacao,
     TtpOperGov::togNenhum, "vTotTrib"},
    {"normal de recebimento de pagamento do governo", TFinalidadeNFe::fnNormal, TtpNFCredito::tcNenhum,
     TtpNFDebito::tdNenhum, TtpOperGov::togRecebimentoPag, "vTotTrib"},
    {"recebimento do governo com perda em estoque", TFinalidadeNFe::fnNormal, TtpNFCredito::tcNenhum,
     TtpNFDebito::tdPerdaEmEstoque, TtpOperGov::togRecebimentoPag, "vTotTrib ICMS IPI PIS COFINS ICMSUFDest"},
    {"normal com debito antecipado marcado", TFinalidadeNFe::fnNormal, TtpNFCredito::tcNenhum,
     TtpNFDebito::tdPagamentoAntecipado, TtpOperGov::togNenhum, "vTotTrib ICMS IPI PIS COFINS ICMSUFDest"},
};

// Reduces the imposto text to a space-separated list of its top-level tags by tracking nesting
// depth, so a test can compare which groups exist without their contents.
QString GruposDoImposto(const QString& imposto)
{
    // the names of the direct children, in order
    QStringList nomes;
    // Depth relative to the children of imposto: 0 means the next opening tag is a direct child.
    // It returns to 0 after each group only if every opening tag has a closing one, so the input
    // must be well formed and without self-closing tags.
    int nivel = 0;
    for (qsizetype i = 0; i < imposto.size(); ++i) {
        if (imposto.at(i) != QLatin1Char('<'))
            continue;
        const bool fecha = imposto.at(i + 1) == QLatin1Char('/');
        if (fecha) {
            --nivel;
            continue;
        }
        // For "<ICMS>" at i = 0 the bracket closes at 5, so 5 - 0 - 1 = 4 characters are taken
        // from position 1, giving "ICMS". An attribute would end up in the name too.
        if (nivel == 0)
            nomes << imposto.mid(i + 1, imposto.indexOf(QLatin1Char('>'), i) - i - 1);
        ++nivel;
    }
    return nomes.join(QLatin1Char(' '));
}

// Each group is given something that would make it appear in a normal document, so an absent group
// can be put down to the purpose fields.
TEST(EscritorNFeImpostos, GruposPelaFinalidadeDoDocumento)
{
    for (const CasoFinalidade& c : casosFinalidade) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TImposto& imp = teste::PreencherComUmItem(nfe, 55).Imposto;
        nfe.Ide.finNFe = c.finalidade;
        nfe.Ide.tpNFCredito = c.credito;
        nfe.Ide.tpNFDebito = c.debito;
        nfe.Ide.gCompraGov.tpOperGov = c.operacaoGov;
        imp.vTotTrib = V(3.21);
        imp.ICMS.CST = TCSTIcms::cst41;
        imp.IPI.CST = TCstIpi::ipi53;
        // A non-zero share is what makes ICMSUFDest appear; with 0 the group is dropped, as
        // ICMSDaUFDeDestinoPelaPartilha checks.
        imp.ICMSUFDest.pICMSInterPart = V(100);
        TNFeXmlWriter w(nfe);
        EXPECT_EQ(GruposDoImposto(teste::Imposto(teste::Gerar(w))), QString::fromUtf8(c.presentes));
    }
}

// Checks what turns an item into a service: from 3.10 a filled service list is enough, in 3.00 it
// takes the situation code, and the list alone leaves the item as goods with ICMS. In 2.00 the
// service also loses its IPI.
TEST(EscritorNFeImpostos, ServicoPelaListaESituacao)
{
    struct Caso {
        const char* nome;
        double versao;
        TISSQNcSitTrib situacao;
        const char* grupos;
    };
    const Caso casos[] = {
        {"lista em 4.00", 4.00, TISSQNcSitTrib::ISSQNcSitTribVazio, "IPI ISSQN PIS COFINS"},
        {"lista em 3.10", 3.10, TISSQNcSitTrib::ISSQNcSitTribVazio, "IPI ISSQN PIS COFINS"},
        {"lista em 3.00 e mercadoria", 3.00, TISSQNcSitTrib::ISSQNcSitTribVazio, "ICMS IPI PIS COFINS"},
        {"situacao em 3.00", 3.00, TISSQNcSitTrib::ISSQNcSitTribNORMAL, "IPI ISSQN PIS COFINS"},
        {"situacao em 2.00 sem IPI", 2.00, TISSQNcSitTrib::ISSQNcSitTribNORMAL, "ISSQN PIS COFINS"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TImposto& imp = teste::PreencherComUmItem(nfe, 55, c.versao).Imposto;
        // ICMS is filled in service cases as well, so its absence from the result shows that ISSQN
        // took its place.
        imp.ICMS.CST = TCSTIcms::cst41;
        imp.IPI.CST = TCstIpi::ipi53;
        imp.ISSQN.cListServ = QStringLiteral("14.01");
        imp.ISSQN.cSitTrib = c.situacao;
        TNFeXmlWriter w(nfe);
        EXPECT_EQ(GruposDoImposto(teste::Imposto(teste::Gerar(w))), QString::fromUtf8(c.grupos));
    }
}

TEST(EscritorNFeImpostos, ISSQNEValidacaoDaLista)
{
    struct Caso {
        const char* nome;
        double versao;
        const char* lista;
        bool validar;
        bool alerta;
    };
    // Before 3.10 the list code is given without the dot, and "ab", which is not a number, counts
    // as zero and is refused. Turning validation off silences the alert for the same "99.99" that
    // is refused with it on.
    const Caso casos[] = {
        {"14.01 valida em 4.00", 4.00, "14.01", true, false},
        {"99.99 recusada", 4.00, "99.99", true, true},
        {"sem validar", 4.00, "99.99", false, false},
        {"1401 antes da 3.10", 3.00, "1401", true, false},
        {"texto antes da 3.10 conta zero", 3.00, "ab", true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TISSQN& s = teste::PreencherComUmItem(nfe, 55, c.versao).Imposto.ISSQN;
        // The situation makes the item a service in the 3.00 cases too, where the list code alone
        // would not, so ISSQN is written and its list code gets checked.
        s.cSitTrib = TISSQNcSitTrib::ISSQNcSitTribNORMAL;
        s.cListServ = QString::fromLatin1(c.lista);
        s.cMunFG = 3550308;
        TNFeXmlWriter w(nfe);
        w.Opcoes().ValidarListaServicos = c.validar;
        teste::Gerar(w);
        // The same field can raise alerts of other kinds, such as the missing value at the end of
        // this test, so the text filter keeps the count to the invalid content ones.
        EXPECT_EQ(teste::Alertas(w, QStringLiteral("U06/cListServ")).filter(QStringLiteral("Conteúdo inválido")).size(),
                  c.alerta ? 1 : 0)
            << teste::Texto(w.ListaDeAlertas());
        EXPECT_TRUE(teste::Alertas(w, QStringLiteral("U05/cMunFG")).isEmpty());
    }

    TNFe nfe;
    TISSQN& s = teste::PreencherComUmItem(nfe, 55).Imposto.ISSQN;
    s.cSitTrib = TISSQNcSitTrib::ISSQNcSitTribNORMAL; // a service, its situation not written from 3.00
    s.vBC = V(100);
    s.vAliq = V(5);
    s.vISSQN = V(5);
    s.cMunFG = 3550309; // wrong check digit
    s.vISSRet = V(1);
    s.indISS = TindISS::iiExigivel;
    s.cMun = 3550308;
    s.indIncentivo = TindIncentivo::iiNao;
    TNFeXmlWriter w(nfe);
    const QString imposto = teste::Imposto(teste::Gerar(w));
    // cListServ was left empty and still gets its tag, because the field is mandatory and reports
    // the gap by an alert. The municipality with the wrong digit is likewise written as given,
    // next to its alert. The situation code does not appear.
    EXPECT_EQ(teste::Entre(imposto, QStringLiteral("<ISSQN>"), QStringLiteral("</ISSQN>")),
              QStringLiteral("<vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550309</cMunFG>"
                             "<cListServ></cListServ><vISSRet>1.00</vISSRet><indISS>1</indISS><cMun>3550308</cMun>"
                             "<indIncentivo>2</indIncentivo>"));
    EXPECT_EQ(teste::Alertas(w, QStringLiteral("U05/cMunFG")).size(), 1) << teste::Texto(w.ListaDeAlertas());
    EXPECT_EQ(teste::Alertas(w, QStringLiteral("U06/cListServ")).filter(QStringLiteral("Nenhum valor informado")).size(), 1);
}

// pICMSInterPart alone decides whether the group is written: at 0 the other filled values are
// ignored.
TEST(EscritorNFeImpostos, ICMSDaUFDeDestinoPelaPartilha)
{
    for (double partilha : {0.0, 100.0}) {
        SCOPED_TRACE(partilha);
        TNFe nfe;
        TImposto& imp = teste::PreencherComUmItem(nfe, 55).Imposto;
        imp.ICMS.CST = TCSTIcms::cst41;
        TICMSUFDest& d = imp.ICMSUFDest;
        d.vBCUFDest = V(100);
        d.pICMSUFDest = V(18);
        d.pICMSInter = V(12);
        d.pICMSInterPart = V(partilha);
        d.vICMSUFDest = V(6);
        TNFeXmlWriter w(nfe);
        const QString imposto = teste::Imposto(teste::Gerar(w));
        if (partilha == 0) {
            // Searched without brackets, so an opening or a closing tag left behind would be
            // found.
            EXPECT_FALSE(imposto.contains(QStringLiteral("ICMSUFDest"))) << imposto.toStdString();
            continue;
        }
        // endsWith pins the group as the last one in imposto. Fields left unset come out as zeros,
        // and pICMSInter has two decimals where the other rates have four.
        EXPECT_TRUE(imposto.endsWith(QStringLiteral(
            "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>0.00</vBCFCPUFDest><pFCPUFDest>0.0000</pFCPUFDest>"
            "<pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
            "<vFCPUFDest>0.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>")))
            << imposto.toStdString();
    }
}

TEST(EscritorNFeImpostos, DevolucaoEObservacoesDoItem)
{
    TNFe nfe;
    TDetCollectionItem& item = teste::PreencherComUmItem(nfe, 55);
    item.Imposto.ICMS.CST = TCSTIcms::cst41;
    item.pDevol = V(100);
    item.vIPIDevol = V(5);
    item.infAdProd = QStringLiteral("LOTE A");
    // This name has 23 characters, over the limit for xCampo; the test expects a length alert
    // while the XML still carries the whole name.
    item.obsCont.xCampo = QStringLiteral("CAMPO COM VINTE E CINCO");
    item.obsCont.xTexto = QStringLiteral("TEXTO DO CONTRIBUINTE");
    // A space and a tab count as no value and raise the alert for it, but the attribute is still
    // written. The tab goes out as &#9; because an XML parser turns a raw tab in an attribute into
    // a space.
    item.obsFisco.xCampo = QStringLiteral(" \t");
    item.obsFisco.xTexto = QStringLiteral("TEXTO DO FISCO");
    TNFeXmlWriter w(nfe);
    const QString xml = teste::Gerar(w);
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "</imposto><impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI></impostoDevol>"
        "<infAdProd>LOTE A</infAdProd><obsItem><obsCont xCampo=\"CAMPO COM VINTE E CINCO\"><xTexto>TEXTO DO CONTRIBUINTE"
        "</xTexto></obsCont><obsFisco xCampo=\" &#9;\"><xTexto>TEXTO DO FISCO</xTexto></obsFisco></obsItem></det>")))
        << xml.toStdString();
    const QStringList campo = teste::Alertas(w, QStringLiteral("VA03/xCampo"));
    // ASSERT stops the test here when the count is wrong, as indexing an empty list on the next
    // line would be out of range.
    ASSERT_EQ(campo.size(), 1) << teste::Texto(w.ListaDeAlertas());
    EXPECT_TRUE(campo[0].contains(QStringLiteral("(Identificação do Campo) - Tamanho maior que o máximo permitido")));
    const QStringList fisco = teste::Alertas(w, QStringLiteral("VA06/xCampo"));
    ASSERT_EQ(fisco.size(), 1) << teste::Texto(w.ListaDeAlertas());
    EXPECT_TRUE(fisco[0].contains(QStringLiteral("Nenhum valor informado")));

    // The same writer is run again after the item changes. vIPIDevol stays at 5 and the xCampo
    // names stay filled, so the groups must disappear because of pDevol and the xTexto fields
    // alone.
    item.pDevol = Currency();
    item.obsCont.xTexto.clear();
    item.obsFisco.xTexto.clear();
    const QString sem = teste::Gerar(w);
    EXPECT_FALSE(sem.contains(QStringLiteral("impostoDevol")));
    EXPECT_FALSE(sem.contains(QStringLiteral("obsItem")));
}

// One credit is within the limit and five exceed it; the extra ones are reported but still
// written.
TEST(EscritorNFeImpostos, CreditosPresumidosDoProduto)
{
    for (int quantos : {1, 5}) {
        SCOPED_TRACE(quantos);
        TNFe nfe;
        TProd& p = teste::PreencherComUmItem(nfe, 55).Prod;
        p.cBenef = QStringLiteral("SP123456");
        p.EXTIPI = QStringLiteral("01");
        for (int i = 0; i < quantos; ++i) {
            auto& c = p.CredPresumido.New();
            // The codes run from SP800000 upwards, so the first group's content is the same for
            // either count and one literal serves both.
            c.cCredPresumido = QStringLiteral("SP80000%1").arg(i);
            c.pCredPresumido = 2.5;
            c.vCredPresumido = 0.25;
        }
        TNFeXmlWriter w(nfe);
        const QString prod = teste::Prod(teste::Gerar(w));
        EXPECT_EQ(prod.count(QStringLiteral("<gCred>")), quantos);
        EXPECT_TRUE(prod.contains(QStringLiteral(
            "<cBenef>SP123456</cBenef><gCred><cCredPresumido>SP800000</cCredPresumido><pCredPresumido>2.5000"
            "</pCredPresumido><vCredPresumido>0.25</vCredPresumido></gCred>")))
            << prod.toStdString();
        // Ties EXTIPI to the end of the last credit, which fixes the order cBenef, credits, EXTIPI
        // whatever the number of credits.
        EXPECT_TRUE(prod.contains(QStringLiteral("</gCred><EXTIPI>01</EXTIPI>"))) << prod.toStdString();
        const QStringList maximo = teste::Alertas(w, QStringLiteral("I05g/gCred"));
        EXPECT_EQ(maximo.size(), quantos > 4 ? 1 : 0) << teste::Texto(w.ListaDeAlertas());
        if (!maximo.isEmpty()) {
            EXPECT_TRUE(maximo[0].contains(QStringLiteral("(Quantidade de Documento Fiscal)")));
            EXPECT_TRUE(maximo[0].endsWith(QStringLiteral("Máximo 4.")));
        }
    }
}

} // namespace
} // namespace kalvo::nfe
