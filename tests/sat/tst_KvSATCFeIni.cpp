/*
 * Checks the INI text that CFeParaIni produces from an in-memory TCFe: the order and numbering of
 * sections, the format of numbers, dates and codes, and the parts that depend on the document's
 * content. The tests fill a document, convert it and compare the whole text or a fragment; where
 * order alone matters, Secoes first reduces the text to its section names. UmItem supplies the
 * filled document for the exact-text, repeatability and component tests, so a value changed there
 * has to change in the expected text too. The locale test alters process-wide state and restores
 * it at its end.
 */
#include "CFeTeste.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/comp/KvSAT.h"
#include "sat/comp/KvSATCFeIni.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <clocale>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::cfe;
using kalvo::cfe::teste::Valor;

namespace {

// Section names in the order they are written. A header such as [Total] has 7 characters, so
// mid(1, 5) leaves Total. Key lines start with their key, so a bracket inside a value is not taken
// for a header.
QStringList Secoes(const QString& ini)
{
    QStringList r;
    for (const QString& linha : ini.split(QStringLiteral("\r\n")))
        if (linha.startsWith(u'['))
            r << linha.mid(1, linha.size() - 2);
    return r;
}

// One item of 1,23456 x 10,50 sold by a Simples Nacional issuer, paid by card with change.
void UmItem(TCFe& c)
{
    c.infCFe.versaoDadosEnt = Valor("0,08");
    c.ide.cUF = 35;
    c.ide.modelo = 59;
    // Day, month, minute and second have one digit each, so the expected 05/03/2024 14:07:09 also
    // proves the zero padding.
    c.ide.SetdEmi(QDate(2024, 3, 5));
    c.ide.SethEmi(QTime(14, 7, 9));
    c.ide.tpAmb = TKvTipoAmbiente::taProducao;
    c.ide.CNPJ = QStringLiteral("44555666000181");
    c.ide.signAC = QStringLiteral("SGR-SAT");
    c.ide.numeroCaixa = 7;
    c.Emit.CNPJ = QStringLiteral("11222333000181");
    c.Emit.xNome = QStringLiteral("Mercadinho Boa Vista");
    c.Emit.EnderEmit.CEP = 1310100;
    c.Emit.IE = QStringLiteral("111222333444");
    c.Emit.cRegTribISSQN = TRegTribISSQN::RTISSMEEPP;
    c.Emit.indRatISSQN = TindRatISSQN::irNao;
    c.Dest.CNPJCPF = QStringLiteral("12345678909");
    TDetCollectionItem& i = c.Det.New();
    i.nItem = 1;
    i.Prod.cProd = QStringLiteral("001");
    // The semicolon, the equals sign and the accents have to reach the INI unescaped and unquoted.
    i.Prod.xProd = QStringLiteral("Café; torrado = moído");
    i.Prod.CFOP = QStringLiteral("5102");
    i.Prod.uCom = QStringLiteral("KG");
    // Five decimals against the four that are written: 1.23456 becomes 1,2346. Cutting would give
    // 1,2345, so the truncation rule set below in indRegra must not reach this number.
    i.Prod.qCom = 1.23456;
    i.Prod.vUnCom = 10.5;
    i.Prod.vProd = Valor("12,96");
    i.Prod.vItem = Valor("12,96");
    i.Prod.indRegra = TindRegra::irTruncamento;
    i.Imposto.vItem12741 = Valor("1,5");
    i.Imposto.ICMS.orig = TOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    i.Imposto.ICMS.CST = TCSTIcms::cstVazio;
    i.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    i.Imposto.PIS.CST = TCSTPis::pis49;
    i.Imposto.COFINS.CST = TCSTCofins::cof49;
    c.Total.ICMSTot.vProd = Valor("12,96");
    // The amounts agree with each other: 12,96 less the 2,46 subtotal discount is 10,50, and 20
    // paid less 10,50 leaves the 9,50 of change.
    c.Total.vCFe = Valor("10,50");
    c.Total.DescAcrEntr.vDescSubtot = Valor("2,46");
    TMPCollectionItem& mp = c.Pagto.New();
    mp.cMP = TCodigoMP::mpCartaodeCredito;
    mp.vMP = Valor("20");
    mp.cAdmC = 4;
    c.Pagto.vTroco = Valor("9,50");
    // The line break inside the text is written as one space; kept as it is, it would split the
    // value over two INI lines.
    c.InfAdic.infCpl = QStringLiteral("Volte sempre\r\nobrigado");
}

// Item, payment and observation sections appear only when their lists have entries; the nine named
// here are written even for a blank document.
TEST(CFeIni, DocumentoVazioTemSoAsSecoesFixasEmOrdem)
{
    const TCFe c;
    const QString ini = CFeParaIni(c);
    EXPECT_EQ(Secoes(ini), (QStringList{"infCFe", "Identificacao", "Emitente", "Destinatario", "Entrega", "Total",
                                        "DescAcrEntr", "ISSQNtot", "DadosAdicionais"}));
    EXPECT_TRUE(ini.contains(QStringLiteral("[Identificacao]\r\ncUF=0\r\n")));
    // A null emission instant is written empty: there is no date to write.
    EXPECT_TRUE(ini.contains(QStringLiteral("\r\ndhEmi=\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("[Total]\r\nvICMS=0\r\n")));
}

TEST(CFeIni, UmItemComoTextoExato)
{
    TCFe c;
    UmItem(c);
    // The comparison covers the full text, so key order and spelling count, including vBc and pPis
    // in PISST against vBC and pPIS in PIS. Fields that UmItem leaves alone show their defaults,
    // such as cRegTrib=1 and indIncFisc=2. The change belongs to the payment group as a whole, yet
    // it is written inside [pag001].
    const QString esperado = QStringLiteral(
        "[infCFe]\r\nID=\r\nVersaoDadosEnt=0,08\r\nversao=0\r\nversaoSB=0\r\n"
        "[Identificacao]\r\ncUF=35\r\ncNF=0\r\nmod=59\r\nnserieSAT=0\r\nnCFe=0\r\ndhEmi=05/03/2024 14:07:09\r\n"
        "cDV=0\r\ntpAmb=1\r\nCNPJ=44555666000181\r\nsignAC=SGR-SAT\r\nassinaturaQRCODE=\r\nnumeroCaixa=7\r\n"
        "[Emitente]\r\nCNPJ=11222333000181\r\nxNome=Mercadinho Boa Vista\r\nxFant=\r\nxLgr=\r\nnro=\r\nxCpl=\r\n"
        "xBairro=\r\nxMun=\r\nCEP=1310100\r\nIE=111222333444\r\nIM=\r\ncRegTrib=1\r\ncRegTribISSQN=6\r\n"
        "indRatISSQN=N\r\n"
        "[Destinatario]\r\nCNPJCPF=12345678909\r\nxNome=\r\n"
        "[Entrega]\r\nxLgr=\r\nnro=\r\nxCpl=\r\nxBairro=\r\nxMun=\r\nUF=\r\n"
        "[Produto001]\r\ncProd=001\r\ncEAN=\r\nxProd=Café; torrado = moído\r\nNCM=\r\nCEST=\r\nCFOP=5102\r\n"
        "uCom=KG\r\nqCom=1,2346\r\nvUnCom=10,5\r\nvProd=12,96\r\nindRegra=T\r\nvDesc=0\r\nvOutro=0\r\n"
        "vItem=12,96\r\nvRatDesc=0\r\nvRatAcr=0\r\ncANP=0\r\nvItem12741=1,5\r\ninfAdProd=\r\n"
        "[ICMS001]\r\norig=1\r\nCST=\r\nCSOSN=102\r\npICMS=0\r\nvICMS=0\r\n"
        "[PIS001]\r\nCST=49\r\nvBC=0\r\npPIS=0\r\nvPIS=0\r\nqBCProd=0\r\nvAliqProd=0\r\n"
        "[PISST001]\r\nvBc=0\r\npPis=0\r\nqBCProd=0\r\nvAliqProd=0\r\nvPIS=0\r\n"
        "[COFINS001]\r\nCST=49\r\nvBC=0\r\npCOFINS=0\r\nvCOFINS=0\r\nvAliqProd=0\r\nqBCProd=0\r\n"
        "[COFINSST001]\r\nvBC=0\r\npCOFINS=0\r\nqBCProd=0\r\nvAliqProd=0\r\nvCOFINS=0\r\n"
        "[ISSQN001]\r\nvDeducISSQN=0\r\nvBC=0\r\nvAliq=0\r\nvISSQN=0\r\ncMunFG=0\r\ncListServ=\r\n"
        "cServTribMun=\r\ncNatOp=0\r\nindIncFisc=2\r\n"
        "[Total]\r\nvICMS=0\r\nvProd=12,96\r\nvDesc=0\r\nvPIS=0\r\nvCOFINS=0\r\nvPISST=0\r\nvCOFINSST=0\r\n"
        "vOutro=0\r\nvCFe=10,5\r\nvCFeLei12741=0\r\n"
        "[DescAcrEntr]\r\nvDescSubtot=2,46\r\nvAcresSubtot=0\r\n"
        "[ISSQNtot]\r\nvBC=0\r\nvISS=0\r\nvPIS=0\r\nvCOFINS=0\r\nvPISST=0\r\nvCOFINSST=0\r\n"
        "[pag001]\r\ncMP=03\r\nvMP=20\r\ncAdmC=4\r\ncAut=\r\nvTroco=9,5\r\n"
        "[DadosAdicionais]\r\ninfCpl=Volte sempre obrigado\r\n");
    EXPECT_EQ(CFeParaIni(c), esperado);
    // Writing leaves the document as it was, the rounding rule included.
    EXPECT_EQ(c.Det[0].Prod.indRegra, TindRegra::irTruncamento);
    EXPECT_DOUBLE_EQ(c.Det[0].Prod.qCom, 1.23456);
}

TEST(CFeIni, DozeItensNumeradosDe001A012)
{
    TCFe c;
    for (int i = 0; i < 12; ++i)
        c.Det.New().Prod.cProd = QString::number(i + 1);
    const QStringList s = Secoes(CFeParaIni(c));
    const QStringList produtos = s.filter(QRegularExpression(QStringLiteral("^Produto")));
    // Fatal on purpose: first() and last() below need a list that is not empty.
    ASSERT_EQ(produtos.size(), 12);
    EXPECT_EQ(produtos.first(), QStringLiteral("Produto001"));
    EXPECT_EQ(produtos.last(), QStringLiteral("Produto012"));
    // Kind by kind: the twelve product sections come before the first ICMS one.
    EXPECT_EQ(s.indexOf(QStringLiteral("ICMS001")), s.indexOf(QStringLiteral("Produto012")) + 1);
    // With ICMS001 right after Produto012 and PIS001 right after ICMS012, the sections form blocks
    // by kind instead of being grouped by item.
    EXPECT_EQ(s.indexOf(QStringLiteral("PIS001")), s.indexOf(QStringLiteral("ICMS012")) + 1);
}

// Item observations go to numbered sections beside their product. For the document's own there are
// two possible lists, and versaoDadosEnt picks one: 0,06 and 0,07 take InfAdic.obsFisco, 0,08 and
// 0,09 take the document's obsFisco. Both lists are filled in each case, so a wrong choice shows
// up in the text.
TEST(CFeIni, ObservacoesDeItemEDoDocumentoEmSecoesProprias)
{
    struct Caso {
        const char* versao;
        bool documento; // the list written: the document's, else the additional group's
    };
    const Caso casos[] = {{"0,07", false}, {"0,06", false}, {"0,08", true}, {"0,09", true}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.versao);
        TCFe c;
        c.infCFe.versaoDadosEnt = Valor(k.versao);
        TDetCollectionItem& i = c.Det.New();
        i.Prod.obsFiscoDet.New() = {QStringLiteral("Cod.Prod"), QStringLiteral("A1")};
        i.Prod.obsFiscoDet.New() = {QStringLiteral("Lote"), QStringLiteral("L9")};
        c.InfAdic.obsFisco.New() = {QStringLiteral("adic"), QStringLiteral("do grupo Z")};
        c.obsFisco.New() = {QStringLiteral("doc"), QStringLiteral("do documento")};
        const QString ini = CFeParaIni(c);
        // The suffix joins two three-digit numbers, item then observation: 001002 is the second
        // observation of item 1. These sections sit between the product and the first ICMS
        // section.
        EXPECT_TRUE(ini.contains(QStringLiteral("[OBSFISCODET001001]\r\nxCampoDet=Cod.Prod\r\nxTextoDet=A1\r\n"
                                                "[OBSFISCODET001002]\r\nxCampoDet=Lote\r\nxTextoDet=L9\r\n[ICMS001]")));
        // The search is case-sensitive, so the [OBSFISCODET...] headers are not counted.
        EXPECT_EQ(ini.count(QStringLiteral("[ObsFisco")), 1);
        EXPECT_TRUE(ini.endsWith(k.documento ? QStringLiteral("[ObsFisco001]\r\nxCampo=doc\r\nxTexto=do documento\r\n")
                                             : QStringLiteral("[ObsFisco001]\r\nxCampo=adic\r\nxTexto=do grupo Z\r\n")));
    }
}

TEST(CFeIni, CombustivelLevaSuaMarca)
{
    TCFe c;
    TDetCollectionItem& i = c.Det.New();
    i.Prod.EhCombustivel = true;
    i.Prod.cANP = 320102001;
    i.Prod.vUnCom = 5.899;
    // A second item without the flag: the count of 1 below proves that it gets no Combustivel line
    // at all, rather than a zero.
    c.Det.New();
    const QString ini = CFeParaIni(c);
    EXPECT_TRUE(ini.contains(QStringLiteral("vUnCom=5,899\r\n")));
    EXPECT_TRUE(ini.contains(QStringLiteral("vRatAcr=0\r\nCombustivel=1\r\ncANP=320102001\r\n")));
    EXPECT_EQ(ini.count(QStringLiteral("Combustivel=")), 1);
}

TEST(CFeIni, MesmoTextoSempreESemLinhaEmBranco)
{
    TCFe c;
    UmItem(c);
    c.obsFisco.New() = {QStringLiteral("x"), QStringLiteral("y")};
    const QString primeiro = CFeParaIni(c);
    EXPECT_EQ(CFeParaIni(c), primeiro);
    // A blank line shows as \n\r\n after a CRLF ending and as \n\n after a bare line feed; neither
    // may occur.
    EXPECT_FALSE(primeiro.contains(QStringLiteral("\n\r\n")));
    EXPECT_FALSE(primeiro.contains(QStringLiteral("\n\n")));

    // The machine's locale does not reach the numbers or the date.
    const QLocale antes;
    // A null locale name only queries. The answer is copied because a later setlocale call may
    // overwrite the buffer it points to.
    const std::string lcAntes = std::setlocale(LC_ALL, nullptr);
    for (const char* nome : {"C", "pt_BR.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(nome);
        std::setlocale(LC_ALL, nome);
        // Both the C library and Qt locales are switched, since either could turn the decimal
        // separator around. section() drops the encoding: pt_BR.UTF-8 becomes pt_BR, and C stays
        // C.
        QLocale::setDefault(QLocale(QString::fromLatin1(nome).section(u'.', 0, 0)));
        EXPECT_EQ(CFeParaIni(c), primeiro);
    }
    QLocale::setDefault(antes);
    std::setlocale(LC_ALL, lcAntes.c_str());
}

// GerarCFeIni must give the same text as the free function applied to the component's own
// document, which UmItem fills in place.
TEST(CFeIni, OComponenteEscreveOSeuCFe)
{
    TKvSAT sat;
    UmItem(sat.CFe());
    EXPECT_EQ(sat.GerarCFeIni(), CFeParaIni(sat.CFe()));
    EXPECT_TRUE(sat.GerarCFeIni().contains(QStringLiteral("[Produto001]\r\ncProd=001\r\n")));
}

} // namespace
