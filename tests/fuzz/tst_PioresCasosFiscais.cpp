// The fiscal readers against their worst inputs: a document cut short, nested past any layout,
// a number no field holds, a field given twice. Each either refuses with a reason or reads what
// is there; none crashes, hangs or takes a cut document for a whole one.

#include "PioresCasos.h"
#include "TextoDaFalha.h"

#include "base/Excecoes.h"
#include "nfe/model/KvInutDFe.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeEventoXmlReader.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "nfe/services/KvConsCad.h"
#include "nfe/services/KvDistDFeInt.h"
#include "nfe/services/KvNFeRecepcao.h"
#include "nfe/services/KvNFeRetConsSit.h"
#include "nfe/services/KvNFeRetRecepcao.h"
#include "nfe/services/KvNFeStatusServico.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using kalvo::teste::Aninhado;
using kalvo::teste::Cortes;
using kalvo::teste::NumeroEnorme;
using kalvo::teste::Semente;
using kalvo::teste::TextoDaFalha;

namespace {

// Takes good documents from the fuzz targets' seeds, damages them in one way per test and checks
// what the readers make of them. The NF-e tests go through LerNFe and judge the failure text. The
// SEFAZ tests run every row of the Respostas table through the same damage and judge the reader's
// return value and the status code left in the record.
QString Texto(const QByteArray& b)
{
    return QString::fromUtf8(b);
}

// ---- NF-e

QString NFe()
{
    return Texto(Semente(QStringLiteral("nfe_xml"), QStringLiteral("01-nf-e-com-todos-os-grupos-de-fechamento.xml")));
}

// Gives back the text of the failure, or an empty string when the document was read; nfe is filled
// by the caller's reference, so its values can be checked afterwards.
QString LerNFe(const QString& xml, TNFe& nfe)
{
    TNFeXmlReader r(&nfe);
    r.Arquivo = xml;
    return TextoDaFalha([&] { r.LerXml(); });
}

TEST(PioresCasosNFe, DocumentoCortadoRecusadoComoXmlInvalido)
{
    const QString inteiro = NFe();
    ASSERT_FALSE(inteiro.isEmpty());
    for (const QString& cortado : Cortes(inteiro)) {
        SCOPED_TRACE(cortado.size());
        TNFe nfe;
        // The read after the << runs only when the check fails, to show the text that came
        // instead.
        EXPECT_TRUE(LerNFe(cortado, nfe).startsWith(QStringLiteral("XML inválido"))) << LerNFe(cortado, nfe).toStdString();
    }
}

TEST(PioresCasosNFe, AninhamentoSemFimRecusado)
{
    QString xml = NFe();
    // The nested elements are closed again and sit just before the end of infNFe, so depth is the
    // only thing wrong with the document.
    xml.replace(QStringLiteral("</infNFe>"), Aninhado(QStringLiteral("<a>"), QStringLiteral("</a>"), 100000) +
                                                 QStringLiteral("</infNFe>"));
    TNFe nfe;
    EXPECT_TRUE(LerNFe(xml, nfe).startsWith(QStringLiteral("XML inválido"))) << LerNFe(xml, nfe).toStdString();
}

TEST(PioresCasosNFe, ValorQueNaoCabeNomeiaOCampo)
{
    QString xml = NFe();
    const qsizetype i = xml.indexOf(QStringLiteral("<vNF>"));
    ASSERT_GE(i, 0);
    // The replaced span stops before the closing tag, which stays in place: the XML remains well
    // formed and only the number is bad.
    xml.replace(i, xml.indexOf(QStringLiteral("</vNF>"), i) - i, QStringLiteral("<vNF>") + NumeroEnorme);
    TNFe nfe;
    const QString falha = LerNFe(xml, nfe);
    EXPECT_TRUE(falha.contains(QStringLiteral("vNF"))) << falha.toStdString();
}

TEST(PioresCasosNFe, GrupoRepetidoValeOPrimeiro)
{
    QString xml = NFe();
    TNFe antes;
    ASSERT_EQ(LerNFe(xml, antes), QString());
    const qsizetype i = xml.indexOf(QStringLiteral("<total>"));
    // The 8 is the length of "</total>", so the copy below takes the whole group with its closing
    // tag.
    const qsizetype f = xml.indexOf(QStringLiteral("</total>")) + 8;
    QString outro = xml.mid(i, f - i);
    // The copy gets another value; with two equal groups the test could not tell which one was
    // read.
    outro.replace(QRegularExpression(QStringLiteral("<vNF>[^<]*</vNF>")), QStringLiteral("<vNF>1.00</vNF>"));
    xml.insert(f, outro);
    TNFe nfe;
    ASSERT_EQ(LerNFe(xml, nfe), QString());
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, antes.Total.ICMSTot.vNF);
    EXPECT_EQ(nfe.Det.Count(), antes.Det.Count());
}

// ---- SEFAZ answers: each reader with a good answer of the tests'.

struct Leitura {
    // The defaults mean nothing read: a cStat of 0 stands for no code, and the tests on damaged
    // answers expect it.
    bool leu = false;
    int cStat = 0;
};

// One row of the table: alvo and semente locate the seed, nome labels a failure, and ler hides the
// differences in how the readers are built and called.
struct Resposta {
    const char* nome;
    const char* alvo;
    const char* semente;
    std::function<Leitura(const QString&)> ler;
};

// Each ler makes a new record on every call, so a code from an earlier answer cannot show up in a
// later one. A new row is picked up by all the SEFAZ tests, and its seed must hold a cStat above
// 0.
const Resposta Respostas[] = {
    {"status", "sefaz_status", "107.xml",
     [](const QString& x) {
         TRetConsStatServ r;
         const bool leu = r.LerXml(x);
         return Leitura{leu, r.cStat};
     }},
    {"autorizacao", "sefaz_autorizacao", "103-recibo.xml",
     [](const QString& x) {
         TretEnvDFe r;
         r.XmlRetorno = x;
         const bool leu = r.LerXml();
         return Leitura{leu, r.cStat};
     }},
    {"recibo", "sefaz_recibo", "104.xml",
     [](const QString& x) {
         TRetConsReciDFe r;
         r.XmlRetorno = x;
         const bool leu = r.LerXML();
         return Leitura{leu, r.cStat};
     }},
    {"consulta", "sefaz_consulta", "100-evento.xml",
     [](const QString& x) {
         TRetConsSitNFe r(QStringLiteral("4.00"));
         r.XmlRetorno = x;
         const bool leu = r.LerXml();
         return Leitura{leu, r.cStat};
     }},
    {"inutilizacao", "sefaz_inutilizacao", "102.xml",
     [](const QString& x) {
         TRetInutDFe r(QStringLiteral("NFe"), QStringLiteral("nNFIni"), QStringLiteral("nNFFin"));
         r.XmlRetorno = x;
         const bool leu = r.LerXml();
         return Leitura{leu, r.cStat};
     }},
    {"eventos", "sefaz_eventos", "128-135.xml",
     [](const QString& x) {
         TRetEventoNFe r;
         r.XmlRetorno = x;
         const bool leu = r.LerXml();
         return Leitura{leu, r.cStat};
     }},
    {"cadastro", "sefaz_cadastro", "111.xml",
     [](const QString& x) {
         TRetConsCad r;
         r.XmlRetorno = x;
         const bool leu = r.LerXML();
         return Leitura{leu, r.cStat};
     }},
    {"distribuicao", "sefaz_distribuicao", "137.xml",
     [](const QString& x) {
         TRetDistDFeInt r;
         r.XmlRetorno = x;
         const bool leu = r.LerXml();
         return Leitura{leu, r.cStat};
     }},
};

// The distribution's seeds carry the target's choice byte first.
QString Documento(const Resposta& r)
{
    QByteArray b = Semente(QString::fromLatin1(r.alvo), QString::fromLatin1(r.semente));
    // The view compares the characters; == on two plain char pointers would compare addresses.
    if (QByteArrayView(r.alvo) == "sefaz_distribuicao")
        b.remove(0, 1);
    return Texto(b);
}

TEST(PioresCasosSefaz, RespostaCortadaNaoELida)
{
    for (const Resposta& r : Respostas) {
        SCOPED_TRACE(r.nome);
        const QString inteira = Documento(r);
        // The whole answer must be read first, or a reader that refuses everything would pass the
        // checks on the cuts.
        ASSERT_TRUE(r.ler(inteira).leu);
        ASSERT_GT(r.ler(inteira).cStat, 0);
        for (const QString& cortada : Cortes(inteira)) {
            SCOPED_TRACE(cortada.size());
            const Leitura l = r.ler(cortada);
            EXPECT_FALSE(l.leu);
            // Returning false is not enough: a code found before the cut must not stay in the
            // record, where it could pass for an answer.
            EXPECT_EQ(l.cStat, 0);
        }
    }
}

TEST(PioresCasosSefaz, AninhamentoSemFimNaoELido)
{
    for (const Resposta& r : Respostas) {
        SCOPED_TRACE(r.nome);
        QString x = Documento(r);
        // The last closing tag is the root's, so the nested elements come after all the real
        // content, the code included. The reader must still end with no code.
        const qsizetype fim = x.lastIndexOf(QStringLiteral("</"));
        x.insert(fim, Aninhado(QStringLiteral("<a>"), QStringLiteral("</a>"), 100000));
        const Leitura l = r.ler(x);
        EXPECT_FALSE(l.leu);
        EXPECT_EQ(l.cStat, 0);
    }
}

// A code that does not fit reads as none, never as some other code.
TEST(PioresCasosSefaz, CodigoQueNaoCabeLidoComoNenhum)
{
    for (const Resposta& r : Respostas) {
        SCOPED_TRACE(r.nome);
        QString x = Documento(r);
        // This replaces every cStat holding digits, those of inner groups too, so no good code is
        // left for a reader to pick up.
        x.replace(QRegularExpression(QStringLiteral("<cStat>\\d+</cStat>")),
                  QStringLiteral("<cStat>%1</cStat>").arg(NumeroEnorme));
        EXPECT_EQ(r.ler(x).cStat, 0);
        // Cut to 32 bits this number would be 100, a code that looks real; the reader has to give
        // 0 instead.
        x.replace(NumeroEnorme, QStringLiteral("4294967396")); // 2^32 + 100
        EXPECT_EQ(r.ler(x).cStat, 0);
    }
}

// The answer's own code is the first one: a second one after it changes nothing.
TEST(PioresCasosSefaz, CodigoRepetidoValeOPrimeiro)
{
    for (const Resposta& r : Respostas) {
        SCOPED_TRACE(r.nome);
        QString x = Documento(r);
        const int original = r.ler(x).cStat;
        // The 8 is the length of "</cStat>", so the second code lands right after the first, as
        // its sibling.
        const qsizetype i = x.indexOf(QStringLiteral("</cStat>")) + 8;
        x.insert(i, QStringLiteral("<cStat>999</cStat>"));
        EXPECT_EQ(r.ler(x).cStat, original);
    }
}

} // namespace
