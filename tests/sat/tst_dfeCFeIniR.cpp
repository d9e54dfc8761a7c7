/*
 * Checks how INI text or an INI file fills a CF-e document through LoadFromIni. The argument is
 * first classed as text, file or invalid; then numbered sections such as Produto001 are read in
 * sequence until one is missing. Most tests load a short text and compare fields, often from a
 * starting document whose values show what was kept. Failures take two paths: an unusable argument
 * throws and leaves the document alone, while a bad date or time returns false, clears the
 * document and logs the cause.
 */
#include "CFeTeste.h"
#include "PastaDoProgramaDeTeste.h"
#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "sat/cfe/dfeCFe.h"
#include "sat/cfe/dfeCFeIniR.h"
#include "sat/cfe/dfeCFeW.h"
#include "dfe/codes/dfeConversao.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::cfe;
using kalvo::cfe::teste::Valor;
namespace conv = kalvo::dfeConversao;

namespace {

// Four decimals with a point, so the expected texts do not depend on locale and show rounding at
// the fourth place.
QString V(Currency c)
{
    return c.ToStringPonto(4);
}

// Returns an empty text when nothing is thrown, so comparing it with a message also proves that
// the call failed. Exceptions of other types pass through.
QString Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.mensagem();
    }
    return {};
}

// The literals hold UTF-8 bytes, so accents such as the one in "Pão" need this decoding.
QString Ini(const char* texto)
{
    return QString::fromUtf8(texto);
}

QString conv_tpAmb(const TCFe& c)
{
    return conv::TipoAmbienteParaCodigo(c.ide.tpAmb);
}

// One INI text, a reader for the field under test and the text it should give. The reader is a
// plain function pointer, so the lambdas in the table cannot capture anything. Where several
// fields are checked at once they are joined with "|", which shows which of them is wrong.
struct CasoChave {
    const char* ini;
    QString (*campo)(const TCFe&);
    const char* esperado;
};

// Every key of a section also under its older name, and names without regard to case.
const CasoChave casosChaves[] = {
    {"[infCFe]\nversao=0.07", [](const TCFe& c) { return V(c.infCFe.versaoDadosEnt); }, "0.0700"},
    {"[infCFe]\nVersaoDadosEnt=0,08\nversao=0,07", [](const TCFe& c) { return V(c.infCFe.versaoDadosEnt); }, "0.0800"},
    {"[Identificacao]\nCodigo=123456", [](const TCFe& c) { return QString::number(c.ide.cNF); }, "123456"},
    {"[Identificacao]\nModelo=59", [](const TCFe& c) { return QString::number(c.ide.modelo); }, "59"},
    {"[Identificacao]\nnNF=42", [](const TCFe& c) { return QString::number(c.ide.nCFe); }, "42"},
    {"[Identificacao]\nnCFe=41\nnNF=42", [](const TCFe& c) { return QString::number(c.ide.nCFe); }, "41"},
    {"[Identificacao]\ntpAmb=1", [](const TCFe& c) { return conv_tpAmb(c); }, "1"},
    {"[Emitente]\nRazao=Loja A", [](const TCFe& c) { return c.Emit.xNome; }, "Loja A"},
    {"[Emitente]\nxNome=Nova\nRazao=Velha", [](const TCFe& c) { return c.Emit.xNome; }, "Nova"},
    {"[EMITENTE]\nXNOME=Caixa Alta", [](const TCFe& c) { return c.Emit.xNome; }, "Caixa Alta"},
    {"[Emitente]\nCNPJCPF=11222333000181", [](const TCFe& c) { return c.Emit.CNPJ; }, "11222333000181"},
    {"[Emitente]\nFantasia=Boa Vista", [](const TCFe& c) { return c.Emit.xFant; }, "Boa Vista"},
    {"[Emitente]\nLogradouro=Rua A\nNumero=7\nComplemento=Sala 2\nBairro=Centro\nCidade=Santos",
     [](const TCFe& c) {
         // The five older address names are tried in one go; the joined text keeps their order, so
         // two swapped fields would be seen.
         const TenderEmit& a = c.Emit.EnderEmit;
         return QStringList{a.xLgr, a.nro, a.xCpl, a.xBairro, a.xMun}.join(u'|');
     },
     "Rua A|7|Sala 2|Centro|Santos"},
    {"[Emitente]\nCEP=01310-100", [](const TCFe& c) { return QString::number(c.Emit.EnderEmit.CEP); }, "0"},
    {"[Destinatario]\nCPF=12345678909\nNomeRazao=Ana",
     [](const TCFe& c) { return c.Dest.CNPJCPF + u'|' + c.Dest.xNome; }, "12345678909|Ana"},
    {"[Destinatario]\nCNPJ=11222333000181\nCNPJCPF=12345678909", [](const TCFe& c) { return c.Dest.CNPJCPF; },
     "11222333000181"},
    {"[Entrega]\nxLgr=Rua B\nUF=SP", [](const TCFe& c) { return c.Entrega.xLgr + u'|' + c.Entrega.UF; }, "Rua B|SP"},
    {"[Entrega]\nnro=9\nUF=SP", [](const TCFe& c) { return c.Entrega.nro + u'|' + c.Entrega.UF; }, "|"},
    {"[Produto001]\nCodigo=7\nEAN=789\nDescricao=Pão\nUnidade=UN",
     [](const TCFe& c) {
         const TProd& p = c.Det[0].Prod;
         return QStringList{p.cProd, p.cEAN, p.xProd, p.uCom}.join(u'|');
     },
     "7|789|Pão|UN"},
    {"[Produto001]\ncProd=1\nQuantidade=2.5\nValorUnitario=3,2512345678\nValorTotal=8,13\nValorDesconto=0,5\nvTotTrib=1.2",
     [](const TCFe& c) {
         // Both decimal marks are accepted: 2.5 and 3,2512345678. The unit price is printed with
         // ten decimals because it must not be cut to the four of a money amount.
         const TDetCollectionItem& i = c.Det[0];
         return QStringList{QString::number(i.Prod.qCom), QString::number(i.Prod.vUnCom, 'f', 10), V(i.Prod.vProd),
                            V(i.Prod.vDesc), V(i.Imposto.vItem12741)}
             .join(u'|');
     },
     "2.5|3.2512345678|8.1300|0.5000|1.2000"},
    {"[Produto001]\ncProd=1\nvProd=1.234,56789", [](const TCFe& c) { return V(c.Det[0].Prod.vProd); }, "1234.5679"},
    {"[Produto001]\ncProd=1\nvProd=doze", [](const TCFe& c) { return V(c.Det[0].Prod.vProd); }, "0.0000"},
    {"[Produto001]\ncProd=1\n[ICMS001]\nCSOSN=102\nOrigem=2\nAliquota=7\nValor=1,5",
     [](const TCFe& c) {
         // No CST is given, so it reads as 00 beside CSOSN 102.
         const TICMS& i = c.Det[0].Imposto.ICMS;
         return QStringList{conv::OrigemMercadoriaParaCodigo(i.orig), CodigoCSTIcmsCFe(i.CST),
                            conv::CSOSNIcmsParaCodigo(i.CSOSN), V(i.pICMS), V(i.vICMS)}
             .join(u'|');
     },
     "2|00|102|7.0000|1.5000"},
    {"[Produto001]\ncProd=1\n[PISST001]\nValorBase=10\nAliquotaPerc=0,65\nQuantidade=2\nAliquotaValor=0,3\nValorPISST=0,6",
     [](const TCFe& c) {
         // The older ValorPISST lands in vPIS of the ST group, not in the item's ordinary PIS.
         const TPISST& p = c.Det[0].Imposto.PISST;
         return QStringList{V(p.vBc), V(p.pPis), V(p.qBCProd), V(p.vAliqProd), V(p.vPIS)}.join(u'|');
     },
     "10.0000|0.6500|2.0000|0.3000|0.6000"},
    {"[Produto001]\ncProd=1\n[COFINS001]\nCST=05\nValorBase=10\nAliquota=3\nValor=0,3",
     [](const TCFe& c) {
         const TCOFINS& p = c.Det[0].Imposto.COFINS;
         return QStringList{V(p.vBC), V(p.pCOFINS), V(p.vCOFINS)}.join(u'|');
     },
     "10.0000|3.0000|0.3000"},
    {"[Produto001]\ncProd=1\n[ISSQN001]\nValorBase=50\nAliquota=5\nValorISSQN=2,5\nMunicipioFatoGerador=3550308\n"
     "CodigoServico=01.07",
     [](const TCFe& c) {
         // The service code is text and keeps its leading zero, while the municipality is read as
         // an integer.
         const TISSQN& s = c.Det[0].Imposto.ISSQN;
         return QStringList{V(s.vBC), V(s.vAliq), V(s.vISSQN), QString::number(s.cMunFG), s.cListServ}.join(u'|');
     },
     "50.0000|5.0000|2.5000|3550308|01.07"},
    {"[Total]\nValorNota=10,5\nValorICMS=1\nValorOutrasDespesas=2",
     [](const TCFe& c) {
         // ValorNota goes to the document's total, while the other two go to the ICMS totals.
         return QStringList{V(c.Total.vCFe), V(c.Total.ICMSTot.vICMS), V(c.Total.ICMSTot.vOutro)}.join(u'|');
     },
     "10.5000|1.0000|2.0000"},
    {"[DadosAdicionais]\nComplemento=Obrigado", [](const TCFe& c) { return c.InfAdic.infCpl; }, "Obrigado"},
    {"[infCFe]\nVersaoDadosEnt=0,08\n[ObsFisco001]\nCampo=xA\nTexto=tA",
     [](const TCFe& c) { return c.obsFisco[0].xCampo + u'|' + c.obsFisco[0].xTexto; }, "xA|tA"},
    // tpag and vPag, the older payment names, in the older section name.
    {"[Pagto001]\ntpag=03\nvPag=10,50",
     [](const TCFe& c) { return QString::number(c.Pagto.Count()) + u'|' + conv::CodigoMPParaTexto(c.Pagto[0].cMP) + u'|' + V(c.Pagto[0].vMP); },
     "1|03|10.5000"},
    // An empty cMP in pag001 gives way to Pagto001.
    {"[pag001]\ncMP=\nvMP=1\n[Pagto001]\ncMP=04\nvMP=2",
     [](const TCFe& c) { return QString::number(c.Pagto.Count()) + u'|' + V(c.Pagto[0].vMP); }, "1|2.0000"},
    {"[pag001]\ncMP=01\nvMP=1\n[pag002]\nvMP=2\n[pag003]\ncMP=01\nvMP=3",
     [](const TCFe& c) { return QString::number(c.Pagto.Count()); }, "1"},
};

// A new document for each case keeps one text's values from hiding a key that the next fails to
// read.
TEST(LeitorIniCFe, ChavesEApelidos)
{
    for (const CasoChave& k : casosChaves) {
        SCOPED_TRACE(k.ini);
        TCFe c;
        ASSERT_TRUE(c.LoadFromIni(Ini(k.ini)));
        EXPECT_EQ(k.campo(c), QString::fromUtf8(k.esperado));
    }
}

// Loading lays the text over the document: a header key that is absent leaves the field as it was.
TEST(LeitorIniCFe, ChavesAusentesDoCabecalhoMantemODocumento)
{
    TCFe c;
    c.infCFe.versaoDadosEnt = Valor("0,08");
    c.ide.cUF = 35;
    c.ide.cNF = 123;
    // Like RTRegimeNormal below, this differs from a new document's default, so a field reset to
    // its default would be noticed.
    c.ide.tpAmb = TKvTipoAmbiente::taProducao;
    c.ide.SetdEmi(QDate(2024, 3, 5));
    c.ide.SethEmi(QTime(14, 7, 9));
    c.Emit.xNome = QStringLiteral("Loja");
    c.Emit.cRegTrib = TRegTrib::RTRegimeNormal;
    c.Emit.EnderEmit.CEP = 1310100;
    c.Dest.xNome = QStringLiteral("Ana");
    c.InfAdic.infCpl = QStringLiteral("antes");
    ASSERT_TRUE(c.LoadFromIni(Ini("[Identificacao]\nnumeroCaixa=3\n[Emitente]\nIE=111")));
    EXPECT_EQ(c.ide.numeroCaixa, 3);
    EXPECT_EQ(c.Emit.IE, QStringLiteral("111"));
    EXPECT_EQ(c.infCFe.versaoDadosEnt, Valor("0,08"));
    EXPECT_EQ(c.ide.cUF, 35);
    EXPECT_EQ(c.ide.cNF, 123);
    EXPECT_EQ(c.ide.tpAmb, TKvTipoAmbiente::taProducao);
    // Neither dhEmi nor its parts are in the text, so both the day and the time stay.
    EXPECT_EQ(c.ide.dhEmi().toString(Qt::ISODate), QStringLiteral("2024-03-05T14:07:09Z"));
    EXPECT_EQ(c.Emit.xNome, QStringLiteral("Loja"));
    EXPECT_EQ(c.Emit.cRegTrib, TRegTrib::RTRegimeNormal);
    EXPECT_EQ(c.Emit.EnderEmit.CEP, 1310100);
    // The consumer and the additional text are not header values: absent, they are empty.
    EXPECT_EQ(c.Dest.xNome, QString());
    EXPECT_EQ(c.InfAdic.infCpl, QString());
    // A key that is no integer leaves the value too.
    ASSERT_TRUE(c.LoadFromIni(Ini("[Identificacao]\ncNF=12a")));
    EXPECT_EQ(c.ide.cNF, 123);
}

// An explicit cUF wins over the issuer's state: 41 stays although UF is SP. Without it the state
// gives the code without regard to case, so "mg" gives 31, and an unknown state gives 0.
TEST(LeitorIniCFe, EstadoDoEmitenteDaOCodigoDaUF)
{
    struct Caso {
        const char* ini;
        int cUF;
    };
    const Caso casos[] = {
        {"[Emitente]\nUF=SP", 35},
        {"[Emitente]\nUF=mg", 31},
        {"[Emitente]\nUF=XX", 0},
        {"[Identificacao]\ncUF=41\n[Emitente]\nUF=SP", 41},
        {"[Emitente]\nxNome=Sem UF", 12},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ini);
        TCFe c;
        // A value that none of the states in the table gives, so only the case without UF can end
        // with it.
        c.ide.cUF = 12;
        ASSERT_TRUE(c.LoadFromIni(Ini(k.ini)));
        EXPECT_EQ(c.ide.cUF, k.cUF);
    }
}

// Each case starts at 02/01/2023 08:30, so the result shows which half the text replaced. A dhEmi
// with a value sets both halves and hEmi beside it is ignored. Otherwise dEmi, or its older name
// Emissao, sets the day alone, even if a time follows, and hEmi sets the time: Emissao=05/03/2024
// 22:00:00 gives that day at 08:30.
TEST(LeitorIniCFe, InstanteDaEmissaoPeloDiaEPelaHora)
{
    struct Caso {
        const char* ini;
        QDateTime esperado;
    };
    const QDate dia(2024, 3, 5);
    const QDate antes(2023, 1, 2);
    // In the last case the empty dhEmi key changes nothing itself, yet its presence still keeps
    // hEmi from being read: 10:00:00 is not taken and the time stays 08:30.
    const Caso casos[] = {
        {"[Identificacao]\ndhEmi=05/03/2024 14:07:09", QDateTime(dia, QTime(14, 7, 9), Qt::UTC)},
        {"[Identificacao]\ndhEmi=5/3/2024 14:07\nhEmi=11:00:00", QDateTime(dia, QTime(14, 7), Qt::UTC)},
        {"[Identificacao]\ndEmi=05/03/2024\nhEmi=14:07:09", QDateTime(dia, QTime(14, 7, 9), Qt::UTC)},
        {"[Identificacao]\nEmissao=05/03/2024 22:00:00", QDateTime(dia, QTime(8, 30), Qt::UTC)},
        {"[Identificacao]\nhEmi=9:15:00", QDateTime(antes, QTime(9, 15), Qt::UTC)},
        {"[Identificacao]\ndEmi=05/03/2024", QDateTime(dia, QTime(8, 30), Qt::UTC)},
        // A date alone in dhEmi is at midnight.
        {"[Identificacao]\ndhEmi=05/03/2024", QDateTime(dia, QTime(0, 0), Qt::UTC)},
        // Empty is absent.
        {"[Identificacao]\ndhEmi=\nhEmi=10:00:00", QDateTime(antes, QTime(8, 30), Qt::UTC)},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ini);
        TCFe c;
        c.ide.SetdEmi(antes);
        c.ide.SethEmi(QTime(8, 30));
        ASSERT_TRUE(c.LoadFromIni(Ini(k.ini)));
        // Compared as ISO text, so that the UTC mark is checked along with the digits.
        EXPECT_EQ(c.ide.dhEmi().toString(Qt::ISODate), k.esperado.toString(Qt::ISODate));
    }
    // The zero date of older programs stands for none.
    TCFe c;
    // A valid day is put in first, so that the result shows it was removed and not merely left
    // unset.
    c.ide.SetdEmi(antes);
    ASSERT_TRUE(c.LoadFromIni(Ini("[Identificacao]\ndEmi=30/12/1899")));
    EXPECT_FALSE(c.ide.dEmi().isValid());
}

// Reading stops at the first number that is missing: without Produto002, neither Produto003 nor
// its ICMS003 is read. Numbering must therefore start at 001 and have no gaps.
TEST(LeitorIniCFe, ProdutoQueFaltaEncerraOsItens)
{
    TCFe c;
    ASSERT_TRUE(c.LoadFromIni(Ini("[Produto001]\ncProd=A\n[Produto003]\ncProd=C\n[ICMS003]\nCST=40")));
    ASSERT_EQ(c.Det.Count(), 1);
    EXPECT_EQ(c.Det[0].Prod.cProd, QStringLiteral("A"));
    EXPECT_EQ(c.Det[0].nItem, 1);
    // A section whose code key is there but empty still is an item.
    TCFe d;
    // Presence of the key decides, not its value: the empty cProd counts as an item, and the older
    // name Codigo opens the second.
    ASSERT_TRUE(d.LoadFromIni(Ini("[Produto001]\ncProd=\n[Produto002]\nCodigo=B")));
    EXPECT_EQ(d.Det.Count(), 2);
    EXPECT_EQ(d.Det[1].nItem, 2);
}

// Each tax group has its own condition for being read, and an ignored section raises no error: the
// values are simply left at their defaults. The first product has sections that lack the deciding
// keys, the second has those keys.
TEST(LeitorIniCFe, GruposDeImpostoSoQuandoPresentes)
{
    TCFe c;
    ASSERT_TRUE(c.LoadFromIni(Ini("[Produto001]\ncProd=1\n[ISSQN001]\nvBC=10\n[ICMS001]\npICMS=7\n"
                                  "[PIS001]\nvBC=5\n[PISST001]\npPis=1\n"
                                  "[Produto002]\ncProd=2\n[ICMS002]\nCSOSN=900\n[PIS002]\nCST=99\n"
                                  "[PISST002]\nvBC=1\n[COFINS002]\nCST=\n[Produto003]\ncProd=3\n[ICMS003]\nCST=01")));
    ASSERT_EQ(c.Det.Count(), 3);
    const TImposto& a = c.Det[0].Imposto;
    // Here the section's presence alone changes the value from iiNao, the default, to iiSim.
    EXPECT_EQ(a.ISSQN.indIncFisc, TindIncentivo::iiSim); // a section without the key
    EXPECT_EQ(a.ISSQN.vBC, Valor("10"));
    EXPECT_EQ(a.ICMS.pICMS, Currency()); // no CST nor CSOSN: not read
    EXPECT_EQ(a.PIS.vBC, Currency());    // no CST: not read
    EXPECT_EQ(a.PISST.pPis, Currency()); // none of its four keys: not read
    const TImposto& b = c.Det[1].Imposto;
    EXPECT_EQ(b.ISSQN.indIncFisc, TindIncentivo::iiNao); // no section: the default stays
    EXPECT_EQ(b.ICMS.CSOSN, TCSOSNIcms::csosn900);
    EXPECT_EQ(b.ICMS.CST, TCSTIcms::cst00); // absent CST is "00"
    EXPECT_EQ(b.PIS.CST, TCSTPis::pis99);
    EXPECT_EQ(b.PISST.vBc, Valor("1"));
    // An empty CST differs from an absent one: the key is there, so the group is read and the code
    // falls to pis-style 01, the first entry.
    EXPECT_EQ(b.COFINS.CST, TCSTCofins::cof01); // an empty code is the table's first
    // The two-digit CSTs the CF-e writes from the document core's table read back.
    EXPECT_EQ(c.Det[2].Imposto.ICMS.CST, TCSTIcms::cst01);
}

// Two limits lie in the data version. From 0,08 on, the observations go to the document instead of
// the additional information; from 0,09 on, the card authorization cAut is kept. At 0,08 itself
// the observations have moved but cAut is still dropped.
TEST(LeitorIniCFe, VersaoDosDadosDecideAutorizacaoEObservacoes)
{
    struct Caso {
        const char* versao;
        const char* cAut;
        int adicionais, documento;
    };
    const Caso casos[] = {
        {"0,07", "", 2, 0},
        {"0,08", "", 0, 2},
        {"0,09", "AUT9", 0, 2},
        {"0.10", "AUT9", 0, 2},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.versao);
        TCFe c;
        // ObsFisco003 has an empty field name, which ends the list, so the complete-looking 004 is
        // not reached and each version yields two entries.
        const QString ini = QStringLiteral("[infCFe]\nVersaoDadosEnt=%1\n[pag001]\ncMP=03\nvMP=5\ncAut=AUT9\n"
                                           "[ObsFisco001]\nxCampo=a\nxTexto=1\n[ObsFisco002]\nxCampo=b\nxTexto=2\n"
                                           "[ObsFisco003]\nxCampo=\nxTexto=3\n[ObsFisco004]\nxCampo=d\n")
                                .arg(QLatin1String(k.versao));
        ASSERT_TRUE(c.LoadFromIni(ini));
        EXPECT_EQ(c.Pagto[0].cAut, QLatin1String(k.cAut));
        EXPECT_EQ(c.InfAdic.obsFisco.Count(), k.adicionais);
        EXPECT_EQ(c.obsFisco.Count(), k.documento);
        // Picks whichever list the version filled; the counts above have shown that the other is
        // empty.
        const TobsFiscoCollection& lista = k.adicionais ? c.InfAdic.obsFisco : c.obsFisco;
        EXPECT_EQ(lista[1].xCampo + lista[1].xTexto, QStringLiteral("b2"));
    }
}

// The section number joins two counters of three digits: 001002 is the second observation of the
// first item. The list ends at the first section without xCampoDet, so 003 loses its text and 004
// is not read, while the second item starts its own count at 001.
TEST(LeitorIniCFe, ObservacoesDoItemAteAPrimeiraSemCampo)
{
    TCFe c;
    ASSERT_TRUE(c.LoadFromIni(Ini("[Produto001]\ncProd=1\n[OBSFISCODET001001]\nxCampoDet=Lote\nxTextoDet=L9\n"
                                  "[ObsFiscoDet001002]\nxCampoDet=Val\nxTextoDet=2025\n"
                                  "[OBSFISCODET001003]\nxTextoDet=perdido\n[OBSFISCODET001004]\nxCampoDet=X\n"
                                  "[Produto002]\ncProd=2\n[OBSFISCODET002001]\nxCampoDet=Y\nxTextoDet=y")));
    ASSERT_EQ(c.Det.Count(), 2);
    const TobsFiscoDetCollection& a = c.Det[0].Prod.obsFiscoDet;
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[1].xCampoDet + a[1].xTextoDet, QStringLiteral("Val2025"));
    EXPECT_EQ(c.Det[1].Prod.obsFiscoDet.Count(), 1);
}

// Only the mark decides: 1 means fuel, and 2 does not. For the rounding rule, T gives truncation
// and the unknown X falls back to rounding.
TEST(LeitorIniCFe, CombustivelPelaSuaMarca)
{
    TCFe c;
    ASSERT_TRUE(c.LoadFromIni(Ini("[Produto001]\ncProd=1\nCombustivel=1\ncANP=320102001\nindRegra=T\n"
                                  "[Produto002]\ncProd=2\nCombustivel=2\nindRegra=X")));
    EXPECT_TRUE(c.Det[0].Prod.EhCombustivel);
    EXPECT_EQ(c.Det[0].Prod.cANP, 320102001);
    EXPECT_EQ(c.Det[0].Prod.indRegra, TindRegra::irTruncamento);
    EXPECT_FALSE(c.Det[1].Prod.EhCombustivel);
    EXPECT_EQ(c.Det[1].Prod.indRegra, TindRegra::irArredondamento);
}

// Several fields can come from more than one section here, and the texts carry conflicting values
// to show which source wins.
TEST(LeitorIniCFe, TextoAntigoLidoComoAntes)
{
    TCFe c;
    ASSERT_TRUE(c.LoadFromIni(Ini("[infCFe]\nversao=0,07\n"
                                  "[Total]\nvPIS=1,11\nvCOFINS=2,22\nvTroco=3,5\nvAcresSubtot=0,7\n"
                                  "[ISSQNtot]\nValorBaseISS=100\nValorISSQN=5\nValorPISISS=0,65\nValorCONFINSISS=3\n"
                                  "ValorPISISSST=0,1\nValorCONFINSISSST=0,2\n"
                                  "[DescAcrEntr]\nvAcresSubtot=9\nvDescSubtot=0,4\n"
                                  "[pag001]\ncMP=01\nvMP=10\nvTroco=8")));
    EXPECT_EQ(c.infCFe.versaoDadosEnt, Valor("0,07"));
    // The spellings ValorCONFINSISS and ValorCONFINSISSST are keys that existing texts use; they
    // are matched as written and must not be corrected.
    const TISSQNtot& s = c.Total.ISSQNtot;
    EXPECT_EQ(s.vBC, Valor("100"));
    EXPECT_EQ(s.vISS, Valor("5"));
    // Total's vPIS and vCOFINS are there, so the ISSQN totals take them, as such texts always did.
    EXPECT_EQ(s.vPIS, Valor("1,11"));
    EXPECT_EQ(s.vCOFINS, Valor("2,22"));
    EXPECT_EQ(s.vPISST, Valor("0,1"));
    EXPECT_EQ(s.vCOFINSST, Valor("0,2"));
    EXPECT_EQ(c.Total.ICMSTot.vPIS, Valor("1,11"));
    // Total's 3,5 wins over the 8 in the first payment.
    EXPECT_EQ(c.Pagto.vTroco, Valor("3,5"));
    // The surcharge in Total, 0,7, wins over the 9 in DescAcrEntr, whereas the discount is absent
    // from Total and so comes from DescAcrEntr.
    EXPECT_EQ(c.Total.DescAcrEntr.vAcresSubtot, Valor("0,7"));
    EXPECT_EQ(c.Total.DescAcrEntr.vDescSubtot, Valor("0,4"));

    // The ISSQN section's own keys come first; the change from the first payment otherwise.
    TCFe d;
    ASSERT_TRUE(d.LoadFromIni(Ini("[Total]\nvPIS=1,11\n[ISSQNtot]\nvPIS=0,65\nValorPISISS=9\n"
                                  "[Pagto001]\ntpag=01\nvPag=10\nvTroco=8")));
    // Three sources in order: vPIS of ISSQNtot, then vPIS of Total, then the older ValorPISISS.
    // Here 0,65 beats both 1,11 and 9; in the text above, without the first, 1,11 beat 0,65.
    EXPECT_EQ(d.Total.ISSQNtot.vPIS, Valor("0,65"));
    EXPECT_EQ(d.Total.ICMSTot.vPIS, Valor("1,11"));
    EXPECT_EQ(d.Pagto.vTroco, Valor("8"));
}

// Lists are appended to, not replaced, while single fields are overwritten. A caller that wants
// the text alone in a used document has to clear it first.
TEST(LeitorIniCFe, MesmoTextoDuasVezesDobraOsItens)
{
    const QString ini = Ini("[Identificacao]\nnCFe=5\n[Produto001]\ncProd=A\n[Produto002]\ncProd=B\n"
                            "[pag001]\ncMP=01\nvMP=10\n[infCFe]\nVersaoDadosEnt=0,08\n[ObsFisco001]\nxCampo=a\nxTexto=1");
    TCFe c;
    ASSERT_TRUE(c.LoadFromIni(ini));
    ASSERT_TRUE(c.LoadFromIni(ini));
    ASSERT_EQ(c.Det.Count(), 4);
    EXPECT_EQ(c.Det[2].Prod.cProd, QStringLiteral("A"));
    // The item number comes from the section number and not from the place in the list, so the
    // third item is number 1 again.
    EXPECT_EQ(c.Det[2].nItem, 1);
    EXPECT_EQ(c.Pagto.Count(), 2);
    EXPECT_EQ(c.obsFisco.Count(), 2);
    EXPECT_EQ(c.ide.nCFe, 5);
}

// The doubtful cases matter most: "[a]=<b>" is INI text in spite of the angle brackets,
// "cfe=1.ini" is a file in spite of the equals sign, and "[1, 2]" is neither in spite of the
// bracket. A name may have up to 254 characters; at 255 it is invalid.
TEST(LeitorIniCFe, OrigemDoArgumento)
{
    struct Caso {
        QString argumento;
        // The kind of argument only: the file need not exist, since a missing one is reported
        // later by LoadFromIni.
        TOrigemIni origem;
    };
    const Caso casos[] = {
        {QStringLiteral("[Total]\nvCFe=1"), TOrigemIni::oiTexto},
        {QStringLiteral("[a]=<b>"), TOrigemIni::oiTexto},
        {QStringLiteral("/tmp/cfe.ini"), TOrigemIni::oiArquivo},
        {QStringLiteral("cfe=1.ini"), TOrigemIni::oiArquivo},
        {QString(254, u'a'), TOrigemIni::oiArquivo},
        {QString(255, u'a'), TOrigemIni::oiInvalida},
        {QString(), TOrigemIni::oiInvalida},
        {QStringLiteral("<CFe><infCFe/></CFe>"), TOrigemIni::oiInvalida},
        {QStringLiteral("  {\"ide\": 1}  "), TOrigemIni::oiInvalida},
        {QStringLiteral("[1, 2]"), TOrigemIni::oiInvalida},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.argumento.left(40).toStdString());
        EXPECT_EQ(OrigemDoIni(k.argumento), k.origem);
    }
}

class LeitorIniCFeArquivo : public kalvo::teste::PastaDoProgramaDeTeste {};

// The two files hold the same product name, one in UTF-8 with CR LF and one in Windows-1252 with a
// lone CR, so both the encoding and the line ends have to be recognized.
TEST_F(LeitorIniCFeArquivo, ArquivoLidoEmQualquerCodificacao)
{
    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    // The letters "ca" are written as \x63\x61 because both are hexadecimal digits: typed plainly
    // after \xBA or \xFA, they would be taken into that escape.
    const Caso casos[] = {
        {"utf8.ini", QByteArray("[Produto001]\r\ncProd=1\r\nxProd=P\xC3\xA3o de a\xC3\xA7\xC3\xBA\x63\x61r\r\n")},
        {"cp1252.ini", QByteArray("[Produto001]\rcProd=1\rxProd=P\xE3o de a\xE7\xFA\x63\x61r\r")},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const QString arquivo = Pasta() + QLatin1String(k.nome);
        Gravar(arquivo, k.bytes);
        TCFe c;
        ASSERT_TRUE(c.LoadFromIni(arquivo));
        // One item proves that the lines were split; with the lone CR unrecognized, the section
        // would not be found.
        ASSERT_EQ(c.Det.Count(), 1);
        EXPECT_EQ(c.Det[0].Prod.xProd, QStringLiteral("Pão de açúcar"));
    }
}

// The argument is judged before the document is touched, so after each of these exceptions the
// item put in below is still there.
TEST_F(LeitorIniCFeArquivo, ArgumentoRuimLevantaEDeixaODocumento)
{
    TCFe c;
    c.Det.New().Prod.cProd = QStringLiteral("X");
    const QString ausente = Pasta() + QStringLiteral("nao_existe.ini");
    EXPECT_EQ(Erro([&] { c.LoadFromIni(ausente); }), QStringLiteral("Arquivo: %1 não encontrado.").arg(ausente));
    // A folder is no INI file.
    EXPECT_EQ(Erro([&] { c.LoadFromIni(Pasta()); }), QStringLiteral("Arquivo: %1 não encontrado.").arg(Pasta()));
    const QString invalida = QStringLiteral("String INI informada não é válida.");
    // JSON, XML, a text one character too long for a file name, and an empty argument share one
    // message.
    for (const QString& a : {QStringLiteral("{\"ide\": {\"cNF\": 1}}"), QStringLiteral("<CFe><ide/></CFe>"),
                             QString(255, u'c'), QString()}) {
        SCOPED_TRACE(a.left(30).toStdString());
        EXPECT_EQ(Erro([&] { c.LoadFromIni(a); }), invalida);
    }
    ASSERT_EQ(c.Det.Count(), 1);
    EXPECT_EQ(c.Det[0].Prod.cProd, QStringLiteral("X"));
}

// Here the failure comes while the text is being read, so part of it may already be in the
// document. It is cleared entirely, and the caller gets false instead of an exception; the cause
// is found in the log alone.
TEST_F(LeitorIniCFeArquivo, DataQueNaoEDataLimpaODocumentoERegistraACausa)
{
    struct Caso {
        const char* ini;
        const char* causa;
    };
    // The first has the right form but 31 February is no day; the second is a real date in
    // year-month-day order, which is not accepted; the third has an impossible time.
    const Caso casos[] = {
        {"[Produto001]\ncProd=1\n[Identificacao]\ndhEmi=31/02/2024 10:00:00", "31/02/2024 10:00:00"},
        {"[Identificacao]\ndEmi=2024-03-05", "2024-03-05"},
        {"[Identificacao]\nhEmi=25:61:00", "25:61:00"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ini);
        // Removes the lines of the previous case, so that the cause found below was written by
        // this load.
        QFile::remove(ArquivoDoLog(QStringLiteral("SAT")));
        TCFe c;
        c.Emit.xNome = QStringLiteral("Loja");
        // An item from before the load, so the empty list afterwards shows that the old content
        // goes too and not only what was read.
        c.Det.New();
        EXPECT_FALSE(c.LoadFromIni(Ini(k.ini)));
        EXPECT_EQ(c.Det.Count(), 0);
        EXPECT_EQ(c.Emit.xNome, QString()); // cleared completely, not only the sale's part
        const QByteArray log = Ler(ArquivoDoLog(QStringLiteral("SAT")));
        EXPECT_TRUE(log.contains("ERRO")) << log.constData();
        // The offending value must appear as it was written in the text, so that it can be found
        // there.
        EXPECT_TRUE(log.contains(k.causa)) << log.constData();
    }
}

} // namespace
