/*
 * Checks that a coupon written as INI text and loaded into a new document keeps its values.
 * CupomCompleto fills a coupon, CFeParaIni writes it and LoadFromIni reads it back; Campos then
 * turns both documents into lists of "name=value" lines that are compared one by one. The text
 * written from the loaded coupon is also compared with that of a fresh coupon. The round trip runs
 * for three layout versions, which differ in where the observations are kept and in whether the
 * payment's cAut is carried.
 */
#include "CFeTeste.h"
#include "dfe/codes/dfeConversao.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeW.h"
#include "sat/comp/KvSATCFeIni.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::cfe;
using kalvo::cfe::teste::Valor;
namespace conv = kalvo::dfeConversao;

namespace {

// Every field of the document as "name=value", so two documents compare field by field.
class TCampos {
public:
    QStringList linhas;
    // The other overloads turn their value into text and end here. Pass text values as QString: a
    // plain string literal would pick the bool overload, since that conversion ranks before the
    // one to QString.
    void operator()(const QString& nome, const QString& v) { linhas << nome + u'=' + v; }
    // Four fixed decimals with a point, so 12,96 becomes 12.9600 and a difference in the fourth
    // decimal still shows.
    void operator()(const QString& nome, Currency v) { (*this)(nome, v.ToStringPonto(4)); }
    void operator()(const QString& nome, int v) { (*this)(nome, QString::number(v)); }
    // Fifteen significant digits print 1.2346 as 1.2346 and hide a difference in the last bits of
    // the double, which a pass through decimal text may leave.
    void operator()(const QString& nome, double v) { (*this)(nome, QString::number(v, 'g', 15)); }
    void operator()(const QString& nome, bool v) { (*this)(nome, QString::fromLatin1(v ? "true" : "false")); }
};

// Lines come in a fixed order and number, apart from those that depend on how many items, payments
// and observations there are. A new field has to be added here and given a value in CupomCompleto;
// left at its default in both documents it would compare equal even if the text dropped it. ID,
// versao and versaoSB are left out because the reader does not take them.
QStringList Campos(const TCFe& c)
{
    TCampos f;
    f("versaoDadosEnt", c.infCFe.versaoDadosEnt);
    const Tide& i = c.ide;
    f("cUF", i.cUF);
    f("cNF", i.cNF);
    f("modelo", i.modelo);
    f("nserieSAT", i.nserieSAT);
    f("nCFe", i.nCFe);
    f("dhEmi", i.dhEmi().toString(Qt::ISODate));
    f("cDV", i.cDV);
    // Enums are compared by the code they convert to, which also makes a failure readable.
    f("tpAmb", conv::TipoAmbienteParaCodigo(i.tpAmb));
    f("ide.CNPJ", i.CNPJ);
    f("signAC", i.signAC);
    f("assinaturaQRCODE", i.assinaturaQRCODE);
    f("numeroCaixa", i.numeroCaixa);
    const TEmit& e = c.Emit;
    // The first element spells out std::pair and so fixes the list's type as name and QString; the
    // braces after it are converted to that type. The tables of amounts below work the same way
    // with Currency.
    for (const auto& [nome, v] : {std::pair{"emit.CNPJ", e.CNPJ}, {"emit.xNome", e.xNome}, {"xFant", e.xFant},
                                  {"emit.xLgr", e.EnderEmit.xLgr}, {"emit.nro", e.EnderEmit.nro},
                                  {"emit.xCpl", e.EnderEmit.xCpl}, {"emit.xBairro", e.EnderEmit.xBairro},
                                  {"emit.xMun", e.EnderEmit.xMun}, {"IE", e.IE}, {"IM", e.IM}})
        f(QLatin1String(nome), v);
    f("CEP", e.EnderEmit.CEP);
    f("cRegTrib", conv::RegTribParaCodigo(e.cRegTrib));
    f("cRegTribISSQN", conv::RegTribISSQNParaCodigo(e.cRegTribISSQN));
    f("indRatISSQN", conv::IndRatISSQNParaCodigo(e.indRatISSQN));
    f("dest.CNPJCPF", c.Dest.CNPJCPF);
    f("dest.xNome", c.Dest.xNome);
    const TEntrega& g = c.Entrega;
    // Joined with bars, the address still shows an empty or swapped part: the full coupon gives
    // Av. Brasil|100|ap 3|Jardim|Santos|SP.
    f("entrega", QStringList{g.xLgr, g.nro, g.xCpl, g.xBairro, g.xMun, g.UF}.join(u'|'));
    for (int n = 0; n < c.Det.Count(); ++n) {
        const TDetCollectionItem& d = c.Det[n];
        // The prefix counts from 1, so the first item's lines start with det1. and a failure names
        // its item. Payments and observations below count from 0.
        const QString k = QStringLiteral("det%1.").arg(n + 1);
        const TProd& p = d.Prod;
        f(k + QLatin1String("nItem"), d.nItem);
        f(k + QLatin1String("infAdProd"), d.infAdProd);
        f(k + QLatin1String("texto"), QStringList{p.cProd, p.cEAN, p.xProd, p.NCM, p.CEST, p.CFOP, p.uCom}.join(u'|'));
        f(k + QLatin1String("EhCombustivel"), p.EhCombustivel);
        f(k + QLatin1String("qCom"), p.qCom);
        f(k + QLatin1String("vUnCom"), p.vUnCom);
        f(k + QLatin1String("vProd"), p.vProd);
        f(k + QLatin1String("indRegra"), conv::IndRegraParaCodigo(p.indRegra));
        for (const auto& [nome, v] : {std::pair{"vDesc", p.vDesc}, {"vOutro", p.vOutro}, {"vItem", p.vItem},
                                      {"vRatDesc", p.vRatDesc}, {"vRatAcr", p.vRatAcr}})
            f(k + QLatin1String(nome), v);
        for (int o = 0; o < p.obsFiscoDet.Count(); ++o)
            f(k + QStringLiteral("obsFiscoDet%1").arg(o), p.obsFiscoDet[o].xCampoDet + u'|' + p.obsFiscoDet[o].xTextoDet);
        f(k + QLatin1String("cANP"), p.cANP);
        const TImposto& t = d.Imposto;
        f(k + QLatin1String("vItem12741"), t.vItem12741);
        // One line for the whole group, so a CST read as a CSOSN shows as a value in the wrong
        // place. The first item's line ends in 18.0000|2.1800.
        f(k + QLatin1String("ICMS"), QStringList{conv::OrigemMercadoriaParaCodigo(t.ICMS.orig), CodigoCSTIcmsCFe(t.ICMS.CST),
                                   conv::CSOSNIcmsParaCodigo(t.ICMS.CSOSN), t.ICMS.pICMS.ToStringPonto(4),
                                   t.ICMS.vICMS.ToStringPonto(4)}
                           .join(u'|'));
        f(k + QLatin1String("PIS.CST"), conv::CSTPisParaCodigo(t.PIS.CST));
        for (const auto& [nome, v] :
             {std::pair{"PIS.vBC", t.PIS.vBC}, {"PIS.pPIS", t.PIS.pPIS}, {"PIS.vPIS", t.PIS.vPIS},
              {"PIS.qBCProd", t.PIS.qBCProd}, {"PIS.vAliqProd", t.PIS.vAliqProd}, {"PISST.vBc", t.PISST.vBc},
              {"PISST.pPis", t.PISST.pPis}, {"PISST.qBCProd", t.PISST.qBCProd}, {"PISST.vAliqProd", t.PISST.vAliqProd},
              {"PISST.vPIS", t.PISST.vPIS}, {"COFINS.vBC", t.COFINS.vBC}, {"COFINS.pCOFINS", t.COFINS.pCOFINS},
              {"COFINS.vCOFINS", t.COFINS.vCOFINS}, {"COFINS.vAliqProd", t.COFINS.vAliqProd},
              {"COFINS.qBCProd", t.COFINS.qBCProd}, {"COFINSST.vBC", t.COFINSST.vBC},
              {"COFINSST.pCOFINS", t.COFINSST.pCOFINS}, {"COFINSST.qBCProd", t.COFINSST.qBCProd},
              {"COFINSST.vAliqProd", t.COFINSST.vAliqProd}, {"COFINSST.vCOFINS", t.COFINSST.vCOFINS},
              {"ISSQN.vDeducISSQN", t.ISSQN.vDeducISSQN}, {"ISSQN.vBC", t.ISSQN.vBC}, {"ISSQN.vAliq", t.ISSQN.vAliq},
              {"ISSQN.vISSQN", t.ISSQN.vISSQN}})
            f(k + QLatin1String(nome), v);
        f(k + QLatin1String("COFINS.CST"), conv::CSTCofinsParaCodigo(t.COFINS.CST));
        f(k + QLatin1String("ISSQN.cMunFG"), t.ISSQN.cMunFG);
        f(k + QLatin1String("ISSQN.cListServ"), t.ISSQN.cListServ);
        f(k + QLatin1String("ISSQN.cServTribMun"), t.ISSQN.cServTribMun);
        f(k + QLatin1String("ISSQN.cNatOp"), t.ISSQN.cNatOp);
        f(k + QLatin1String("ISSQN.indIncFisc"), conv::IndIncentivoParaCodigo(t.ISSQN.indIncFisc));
    }
    const TTotal& t = c.Total;
    for (const auto& [nome, v] :
         {std::pair{"ICMSTot.vICMS", t.ICMSTot.vICMS}, {"ICMSTot.vProd", t.ICMSTot.vProd},
          {"ICMSTot.vDesc", t.ICMSTot.vDesc}, {"ICMSTot.vPIS", t.ICMSTot.vPIS}, {"ICMSTot.vCOFINS", t.ICMSTot.vCOFINS},
          {"ICMSTot.vPISST", t.ICMSTot.vPISST}, {"ICMSTot.vCOFINSST", t.ICMSTot.vCOFINSST},
          {"ICMSTot.vOutro", t.ICMSTot.vOutro}, {"vCFe", t.vCFe}, {"ISSQNtot.vBC", t.ISSQNtot.vBC},
          {"ISSQNtot.vISS", t.ISSQNtot.vISS}, {"ISSQNtot.vPIS", t.ISSQNtot.vPIS},
          {"ISSQNtot.vCOFINS", t.ISSQNtot.vCOFINS}, {"ISSQNtot.vPISST", t.ISSQNtot.vPISST},
          {"ISSQNtot.vCOFINSST", t.ISSQNtot.vCOFINSST}, {"vDescSubtot", t.DescAcrEntr.vDescSubtot},
          {"vAcresSubtot", t.DescAcrEntr.vAcresSubtot}, {"vCFeLei12741", t.vCFeLei12741}, {"vTroco", c.Pagto.vTroco}})
        f(QLatin1String(nome), v);
    for (int n = 0; n < c.Pagto.Count(); ++n) {
        const TMPCollectionItem& mp = c.Pagto[n];
        f(QStringLiteral("MP%1").arg(n), QStringList{conv::CodigoMPParaTexto(mp.cMP), mp.vMP.ToStringPonto(4),
                                                     QString::number(mp.cAdmC), mp.cAut}
                                             .join(u'|'));
    }
    f("infCpl", c.InfAdic.infCpl);
    // The two observation lists get different names. Observations loaded into the wrong list would
    // keep the number of lines but fail on the names.
    for (int n = 0; n < c.InfAdic.obsFisco.Count(); ++n)
        f(QStringLiteral("InfAdic.obsFisco%1").arg(n), c.InfAdic.obsFisco[n].xCampo + u'|' + c.InfAdic.obsFisco[n].xTexto);
    for (int n = 0; n < c.obsFisco.Count(); ++n)
        f(QStringLiteral("obsFisco%1").arg(n), c.obsFisco[n].xCampo + u'|' + c.obsFisco[n].xTexto);
    return f.linhas;
}

// A coupon with a goods item of each ICMS kind, a service item, a fuel item, every tax group
// filled somewhere, change and both kinds of observation; what only the SAT gives is set too.
void CupomCompleto(TCFe& c, const char* versao, const char* cAut)
{
    // Amounts are given as text with a decimal comma. The version also decides, at the end of this
    // function, which list takes the observations.
    c.infCFe.versaoDadosEnt = Valor(versao);
    c.infCFe.versao = Valor("0,09");
    c.infCFe.versaoSB = 10203;
    // The key agrees with the fields below: 35, year and month 2603, CNPJ 11222333000181, model
    // 59, serial 900004019, number 000123, cNF 482915 and check digit 3, 44 digits together.
    c.infCFe.ID = QStringLiteral("35260311222333000181599000040190001234829153");
    Tide& i = c.ide;
    i.cUF = 35;
    i.cNF = 482915;
    i.modelo = 59;
    i.nserieSAT = 900004019;
    i.nCFe = 123;
    i.SetdEmi(QDate(2026, 3, 5));
    // One-digit hour, minute and second show whether zeros are kept: Campos gives
    // 2026-03-05T09:08:07.
    i.SethEmi(QTime(9, 8, 7));
    i.cDV = 3;
    i.tpAmb = TKvTipoAmbiente::taProducao;
    i.CNPJ = QStringLiteral("44555666000181");
    i.signAC = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    i.assinaturaQRCODE = QStringLiteral("Q1w2e3==");
    i.numeroCaixa = 12;
    TEmit& e = c.Emit;
    e.CNPJ = QStringLiteral("11222333000181");
    e.xNome = QStringLiteral("Mercadinho São João Ltda");
    e.xFant = QStringLiteral("São João");
    e.EnderEmit = {QStringLiteral("Rua das Flores"), QStringLiteral("7"), QStringLiteral("Loja 2"),
                   QStringLiteral("Centro"), QStringLiteral("São Paulo"), 1310100};
    e.IE = QStringLiteral("111222333444");
    e.IM = QStringLiteral("12345");
    e.cRegTrib = TRegTrib::RTRegimeNormal;
    e.cRegTribISSQN = TRegTribISSQN::RTISSMEEPP;
    e.indRatISSQN = TindRatISSQN::irNao;
    c.Dest = {QStringLiteral("12345678909"), QStringLiteral("Ana Souza")};
    c.Entrega = {QStringLiteral("Av. Brasil"), QStringLiteral("100"), QStringLiteral("ap 3"), QStringLiteral("Jardim"),
                 QStringLiteral("Santos"), QStringLiteral("SP")};

    // Each item is filled before the next New, so the references need not outlive a growing
    // collection.
    TDetCollectionItem& a = c.Det.New();
    a.nItem = 1;
    // The equals sign and the semicolon have meanings of their own in INI text and must come back
    // as plain characters.
    a.infAdProd = QStringLiteral("Lote 12 = bom; validade 2027");
    a.Prod.cProd = QStringLiteral("001");
    a.Prod.cEAN = QStringLiteral("7891000100103");
    a.Prod.xProd = QStringLiteral("Café torrado 500 g");
    a.Prod.NCM = QStringLiteral("09012100");
    a.Prod.CEST = QStringLiteral("1709600");
    a.Prod.CFOP = QStringLiteral("5102");
    a.Prod.uCom = QStringLiteral("UN");
    a.Prod.qCom = 1.2346;
    a.Prod.vUnCom = 10.5;
    // The numbers follow from one another: 1.2346 x 10.50 is 12.9633, kept as 12.96; less the
    // discount of 0.96 and plus 0.10 it gives the item's 12.10. The two shared amounts below are
    // not part of it.
    a.Prod.vProd = Valor("12,96");
    a.Prod.vDesc = Valor("0,96");
    a.Prod.vOutro = Valor("0,10");
    a.Prod.vItem = Valor("12,10");
    a.Prod.vRatDesc = Valor("0,50");
    a.Prod.vRatAcr = Valor("0,25");
    a.Prod.obsFiscoDet.New() = {QStringLiteral("Cod.Produto ANVISA"), QStringLiteral("1234567")};
    a.Prod.obsFiscoDet.New() = {QStringLiteral("Fabricante"), QStringLiteral("Torrefação Boa")};
    a.Imposto.vItem12741 = Valor("1,55");
    // This item takes the CST side, with the CSOSN empty; the fuel item takes the other side. 18%
    // of 12.10 is 2.178, rounded to 2.18.
    a.Imposto.ICMS = {TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil, TCSTIcms::cst00, TCSOSNIcms::csosnVazio,
                      Valor("18"), Valor("2,18")};
    // Here the tax comes from a base and a rate, 12.10 x 0.0165 = 0.20 rounded, and the quantity
    // fields stay empty. The second item fills the opposite half.
    a.Imposto.PIS = {TCSTPis::pis01, Valor("12,10"), Valor("0,0165"), Valor("0,20"), {}, {}};
    a.Imposto.PISST = {Valor("12,10"), Valor("0,0165"), {}, {}, Valor("0,20")};
    a.Imposto.COFINS = {TCSTCofins::cof01, Valor("12,10"), Valor("0,076"), Valor("0,92"), {}, {}};
    a.Imposto.COFINSST = {Valor("12,10"), Valor("0,076"), {}, {}, Valor("0,92")};

    TDetCollectionItem& b = c.Det.New();
    b.nItem = 2;
    b.Prod.cProd = QStringLiteral("002");
    b.Prod.xProd = QStringLiteral("Água mineral");
    b.Prod.CFOP = QStringLiteral("5405");
    b.Prod.uCom = QStringLiteral("CX");
    b.Prod.qCom = 3;
    b.Prod.vUnCom = 2.25;
    b.Prod.vProd = Valor("6,75");
    b.Prod.vItem = Valor("6,75");
    b.Imposto.ICMS.CST = TCSTIcms::cst60;
    // Tax by quantity: 3 units at 0.05 give 0.15, with base and percentage empty.
    b.Imposto.PIS = {TCSTPis::pis03, {}, {}, Valor("0,15"), Valor("3"), Valor("0,05")};
    b.Imposto.PISST = {{}, {}, Valor("3"), Valor("0,05"), Valor("0,15")};
    // Mind the order of the last two values: COFINS has the unit rate 0.1 before the quantity 3,
    // while PIS above has the quantity first.
    b.Imposto.COFINS = {TCSTCofins::cof03, {}, {}, Valor("0,30"), Valor("0,1"), Valor("3")};
    b.Imposto.COFINSST = {{}, {}, Valor("3"), Valor("0,1"), Valor("0,30")};

    TDetCollectionItem& s = c.Det.New();
    s.nItem = 3;
    s.Prod.cProd = QStringLiteral("SRV");
    s.Prod.xProd = QStringLiteral("Instalação");
    s.Prod.CFOP = QStringLiteral("5933");
    s.Prod.uCom = QStringLiteral("SV");
    s.Prod.qCom = 1;
    s.Prod.vUnCom = 50;
    s.Prod.vProd = Valor("50");
    s.Prod.vItem = Valor("50");
    s.Imposto.ICMS.CST = TCSTIcms::cst01; // a two-digit CST the CF-e family has no code for
    s.Imposto.PIS.CST = TCSTPis::pis49;
    s.Imposto.COFINS.CST = TCSTCofins::cof99;
    // The deduction of 1 leaves a base of 49 from the price of 50, and 5% of that is 2.45.
    s.Imposto.ISSQN = {Valor("1"), Valor("49"), Valor("5"), Valor("2,45"), 3550308, QStringLiteral("01.07"),
                       QStringLiteral("CODTRIBMUNICIPAL0001"), 1, TindIncentivo::iiSim};

    TDetCollectionItem& f = c.Det.New();
    f.nItem = 4;
    f.Prod.cProd = QStringLiteral("GAS");
    f.Prod.xProd = QStringLiteral("Gasolina comum");
    f.Prod.CFOP = QStringLiteral("5656");
    f.Prod.uCom = QStringLiteral("L");
    f.Prod.EhCombustivel = true;
    // Truncation matters for this item: 20.123 x 5.899 is 118.7055..., which gives 118.70 here and
    // would round to 118.71.
    f.Prod.indRegra = TindRegra::irTruncamento;
    f.Prod.qCom = 20.123;
    f.Prod.vUnCom = 5.899;
    f.Prod.vProd = Valor("118,70");
    f.Prod.vItem = Valor("118,70");
    f.Prod.cANP = 320102001;
    f.Imposto.ICMS = {TOrigemMercadoria::oeNacional, TCSTIcms::cstVazio, TCSOSNIcms::csosn900, Valor("7"),
                      Valor("8,31")};
    f.Imposto.PIS.CST = TCSTPis::pis04;
    f.Imposto.COFINS.CST = TCSTCofins::cof06;

    TTotal& t = c.Total;
    // Sums over the goods items: ICMS 2.18 + 8.31 = 10.49 and products 12.96 + 6.75 + 118.70 =
    // 138.41. The service's 50 is not among them.
    t.ICMSTot = {Valor("10,49"), Valor("138,41"), Valor("0,96"), Valor("0,35"), Valor("1,22"), Valor("0,35"),
                 Valor("1,22"), Valor("0,10")};
    t.vCFe = Valor("186,80");
    t.ISSQNtot = {Valor("49"), Valor("2,45"), Valor("0,81"), Valor("3,72"), Valor("0,05"), Valor("0,07")};
    t.DescAcrEntr = {Valor("0,50"), Valor("0,25")};
    t.vCFeLei12741 = Valor("20,33");

    TMPCollectionItem& dinheiro = c.Pagto.New();
    // Just the amount is set, so the payment's other fields make the trip with their default
    // values.
    dinheiro.vMP = Valor("100");
    TMPCollectionItem& cartao = c.Pagto.New();
    cartao = {TCodigoMP::mpCartaodeCredito, Valor("96,80"), 4, QString::fromLatin1(cAut)};
    c.Pagto.New() = {TCodigoMP::mpPagamentoInstantaneo, Valor("0,01"), 0, QString::fromLatin1(cAut)};
    // The payments add up to 196.81, and less this change they give the coupon's 186.80.
    c.Pagto.vTroco = Valor("10,01");

    // The double space, semicolon, equals sign and percent sign are characters a text format could
    // trim or take as syntax.
    c.InfAdic.infCpl = QStringLiteral("Volte  sempre; obrigado = 100%");
    // Up to layout 0.07 the observations belong to InfAdic, from 0.08 to the coupon itself. The
    // list not chosen stays empty.
    TobsFiscoCollection& obs = c.infCFe.versaoDadosEnt <= Valor("0,07") ? c.InfAdic.obsFisco : c.obsFisco;
    obs.New() = {QStringLiteral("xCampo1"), QStringLiteral("Texto um")};
    obs.New() = {QStringLiteral("xCampo2"), QStringLiteral("Texto dois")};
}

TEST(CFeIniIdaEVolta, EscritoELidoNumDocumentoNovoDaOsMesmosValores)
{
    struct Caso {
        const char* versao;
        const char* cAut; // carried only from 0.09
    };
    // The older versions get an empty cAut: a value there would be lost in the text and fail the
    // comparison.
    const Caso casos[] = {{"0,07", ""}, {"0,08", ""}, {"0,09", "AUT123"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.versao);
        TCFe original;
        CupomCompleto(original, k.versao, k.cAut);
        const QString ini = CFeParaIni(original);
        TCFe lido;
        ASSERT_TRUE(lido.LoadFromIni(ini));
        const QStringList esperado = Campos(original), obtido = Campos(lido);
        // The sizes must match before the loop, which uses the same index on both lists.
        ASSERT_EQ(obtido.size(), esperado.size()) << obtido.join(u'\n').toStdString();
        for (qsizetype n = 0; n < esperado.size(); ++n)
            EXPECT_EQ(obtido[n], esperado[n]);
        // What the SAT gives is not taken from the text.
        EXPECT_EQ(lido.infCFe.ID, QString());
        EXPECT_EQ(lido.infCFe.versao, Currency());
        EXPECT_EQ(lido.infCFe.versaoSB, 0);
        // And the text of what was read is the same text again, but for those three.
        TCFe copia;
        CupomCompleto(copia, k.versao, k.cAut);
        copia.infCFe.ID.clear();
        copia.infCFe.versao = {};
        copia.infCFe.versaoSB = 0;
        // Comparing whole texts also covers what CFeParaIni writes and Campos does not list.
        EXPECT_EQ(CFeParaIni(lido), CFeParaIni(copia));
    }
}

} // namespace
