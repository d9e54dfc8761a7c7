// Number voiding: the request's Id and document, the signed request against its schema, the
// processed voiding for a granted or already voided range, and the checks made before sending.

#include "AmbienteEnvio.h"

#include "nfe/model/KvInutDFe.h"
#include "nfe/services/KvNFeInutilizacao.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;
using namespace kalvo::nfe::teste;

namespace {

// The bare digits, which are also what a punctuated number is expected to become.
const QString kCNPJ = QStringLiteral("11222333000181");
const QString kJustificativa = QStringLiteral("Numeracao pulada por falha no envio");

// Builds an answer in which only status and reason vary; series 1 and range 10 to 12 match what
// Inutilizar asks for. The protocol is present even in a refusal, so code that went by the
// protocol instead of the status would be caught.
QString RetInutNFe(int cStat, const QString& xMotivo)
{
    return QStringLiteral("<retInutNFe xmlns=\"%1\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb>"
                          "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>%2</cStat><xMotivo>%3</xMotivo><cUF>35</cUF>"
                          "<ano>25</ano><CNPJ>%4</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
                          "<nNFFin>12</nNFFin><dhRecbto>2026-12-15T11:00:00-03:00</dhRecbto>"
                          "<nProt>135260000000900</nProt></infInut></retInutNFe>")
        .arg(kNs)
        .arg(cStat)
        .arg(xMotivo, kCNPJ);
}

// Checks the document alone, without service or network: how the Id is put together, which tag
// holds the issuer, and how the values are written.
TEST(DocumentoDeInutilizacao, IdEDocumento)
{
    struct Caso {
        // The year may have two or four digits; 2025 and 25 both end up as 25.
        int cUF, ano;
        // The issuer's number as a caller might type it, with or without punctuation.
        const char* documento;
        const char* id;
        const char* grupo;
    };
    // The Id is ID, state, two-digit year, issuer, model, series in three digits and both numbers
    // in nine: 35, 25, 11222333000181, 65, 001, 000000010, 000000012. In state 51 the 11-digit CPF
    // is padded to 14 with three zeros. In the last row it goes in unpadded, which leaves that Id
    // three characters shorter.
    const Caso casos[] = {
        {35, 2025, "11.222.333/0001-81", "ID35251122233300018165001000000010000000012", "<ano>25</ano><CNPJ>11222333000181</CNPJ>"},
        {35, 25, "11222333000181", "ID35251122233300018165001000000010000000012", "<ano>25</ano><CNPJ>11222333000181</CNPJ>"},
        {51, 2025, "123.456.789-09", "ID51250001234567890965001000000010000000012", "<ano>25</ano><CPF>12345678909</CPF>"},
        // a CPF outside state 51 is no issuer there: written as it is, under CNPJ
        {35, 2025, "12345678909", "ID35251234567890965001000000010000000012", "<CNPJ>12345678909</CNPJ>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        // The constructor takes the namespace attribute and the tag names of the first and last
        // number, which appear as given in the XML.
        TinutDFe inut(QStringLiteral("xmlns=\"%1\"").arg(kNs), QStringLiteral("nNFIni"), QStringLiteral("nNFFin"),
                      QStringLiteral("NFe"));
        inut.cUF = c.cUF;
        inut.ano = c.ano;
        inut.CNPJ = QString::fromUtf8(c.documento);
        inut.modelo = 65;
        inut.serie = 1;
        inut.nNumIni = 10;
        inut.nNumFin = 12;
        // The ampersand must come out escaped, or the document would not be well-formed XML.
        inut.xJust = QStringLiteral("A & B");
        inut.Versao = QStringLiteral("4.00");
        const QString xml = inut.GerarXML();
        EXPECT_EQ(inut.ID(), QString::fromLatin1(c.id));
        EXPECT_TRUE(xml.contains(QString::fromLatin1(c.grupo))) << xml.toStdString();
        EXPECT_EQ(inut.ObterNomeArquivo(), inut.ID().mid(2) + QStringLiteral("-ped-inu.xml"));
        // The environment is never set in this test, so tpAmb 2 is the default of the class.
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"4.00\"><infInut Id=\"%2\">"
                                                  "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>%3</cUF>")
                                       .arg(kNs, inut.ID())
                                       .arg(c.cUF)));
        EXPECT_TRUE(xml.endsWith(QStringLiteral("<mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
                                                "<xJust>A &amp; B</xJust></infInut></inutNFe>")));
    }
}

struct AmbienteInutilizacao : AmbienteEnvio {
    AmbienteInutilizacao()
    {
        // Puts the environment's clock in place of the service's own. The lambda keeps a pointer
        // to this object, which must therefore not be copied or moved while the service can still
        // call it.
        kv.WebServices().Inutilizacao().Agora = [this] { return relogio; };
        auto& arq = kv.Configuracoes().Arquivos();
        arq.PathInu = dir.filePath(QStringLiteral("inu"));
        arq.Salvar = true;
    }
    // Returns the error text, or an empty string when the voiding went through. Year 2025, series
    // 1 and range 10 to 12 are fixed.
    QString Inutilizar(const QString& cnpj = kCNPJ, const QString& just = kJustificativa, int modelo = 65)
    {
        return Mensagem([&] { kv.WebServices().Inutiliza(cnpj, just, 2025, modelo, 1, 10, 12); });
    }
};

TEST(Inutilizacao, ConcedidaOuJaFeitaGuardaOProcessado)
{
    // 102 grants the voiding and 563 says the range was already voided. Both count as success and
    // must leave the same processed document behind.
    for (const int cStat : {102, 563}) {
        SCOPED_TRACE(cStat);
        AmbienteInutilizacao a;
        a.Responder("NfeInutilizacao", RetInutNFe(cStat, QStringLiteral("Inutilizacao de numero homologado")));
        // The number goes in with punctuation; the service must hold it as bare digits afterwards,
        // since both the Id and the schema need it that way.
        EXPECT_EQ(a.Inutilizar(QStringLiteral("11.222.333/0001-81")), QString());
        TNFeInutilizacao& s = a.kv.WebServices().Inutilizacao();
        EXPECT_EQ(s.cStat, cStat);
        EXPECT_EQ(s.Protocolo, QStringLiteral("135260000000900"));
        EXPECT_EQ(s.CNPJ, kCNPJ);
        const QString id = QStringLiteral("ID35251122233300018165001000000010000000012");
        EXPECT_EQ(s.ID(), id);

        const auto pedidos = a.Pedidos("NfeInutilizacao");
        ASSERT_EQ(pedidos.size(), 1);
        const QString pedido =
            QString::fromUtf8(kalvo::teste::SefazFalsa::ConteudoDe(pedidos.front().corpo, "nfeDadosMsg"));
        QString erro;
        const QString schemas = QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"));
        EXPECT_TRUE(a.kv.SSLRef().Validar(pedido, schemas + QStringLiteral("/inutNFe_v4.00.xsd"), erro))
            << erro.toStdString() << pedido.toStdString();
        QString saida;
        // For a voiding the signed element is infInut, not infEvento.
        EXPECT_TRUE(VerificarComXmlSec(pedido, saida, QStringLiteral("infInut"))) << saida.toStdString();

        const QString proc = s.XML_ProcInutNFe();
        // The processed document holds the signed request first and the answer last, inside one
        // wrapper.
        EXPECT_TRUE(proc.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"4.00\" "
                                                   "xmlns=\"%1\"><inutNFe ").arg(kNs)))
            << proc.toStdString();
        EXPECT_TRUE(proc.endsWith(QStringLiteral("</retInutNFe></ProcInutNFe>")));
        EXPECT_TRUE(s.NomeArquivo.endsWith(QStringLiteral("/") + id.mid(2) + QStringLiteral("-procInutNFe.xml")));
        QFile f(s.NomeArquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file must hold the same text that the service keeps in memory.
        EXPECT_EQ(QString::fromUtf8(f.readAll()), proc);

        // read back: the request and the answer
        TinutDFe lido(QStringLiteral("xmlns=\"%1\"").arg(kNs), QStringLiteral("nNFIni"), QStringLiteral("nNFFin"),
                      QStringLiteral("NFe"));
        // Reading the wrapper must restore both halves, the request with its Id, range,
        // justification and signature and the answer with its status and protocol.
        ASSERT_TRUE(lido.LerXMLFromString(proc));
        EXPECT_EQ(lido.ID(), id);
        EXPECT_EQ(lido.nNumFin, 12);
        EXPECT_EQ(lido.xJust, kJustificativa);
        EXPECT_EQ(lido.RetInutDFe().cStat, cStat);
        EXPECT_EQ(lido.RetInutDFe().nProt, QStringLiteral("135260000000900"));
        EXPECT_FALSE(lido.signature.SignatureValue.isEmpty());
    }
}

// These inputs are refused locally, with an exact message and no request sent.
TEST(Inutilizacao, RecusasAntesDeEnviar)
{
    struct Caso {
        const char* cnpj;
        QString justificativa;
        int modelo;
        QString falha;
    };
    // The first number ends in 82 where the valid one ends in 81, so its check digits fail.
    // "Quatorze letra" has 14 characters once the outer spaces are gone, one below the minimum.
    // Blanks alone trim to nothing and get the message for a missing justification instead.
    const Caso casos[] = {
        {"11.222.333/0001-82", kJustificativa, 65, QString::fromUtf8("CNPJ: 11222333000182, inválido.")},
        {"11222333000181", QStringLiteral("  Quatorze letra  "), 65,
         QString::fromUtf8("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo "
                           "15 caracteres")},
        {"11222333000181", QStringLiteral("   "), 65,
         QString::fromUtf8("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica")},
        {"11222333000181", kJustificativa, 57, QString::fromUtf8("Modelo Inválido: 57")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.falha.toStdString());
        AmbienteInutilizacao a;
        EXPECT_EQ(a.Inutilizar(QString::fromLatin1(c.cnpj), c.justificativa, c.modelo), c.falha);
        EXPECT_TRUE(a.sefaz.Servidor().Pedidos().isEmpty());
    }
    // fifteen after trimming are enough
    AmbienteInutilizacao a;
    a.Responder("NfeInutilizacao", RetInutNFe(102, QStringLiteral("Inutilizacao de numero homologado")));
    // "Quinze  letras." is 6 + 2 + 6 + 1 = 15 characters. The two inner spaces count and are kept;
    // just the outer ones are removed.
    EXPECT_EQ(a.Inutilizar(kCNPJ, QStringLiteral("  Quinze  letras.  ")), QString());
    EXPECT_EQ(a.kv.WebServices().Inutilizacao().Justificativa(), QStringLiteral("Quinze  letras."));
}

// A refusal must surface as the authority's reason and leave no processed document. It goes
// through the component's own Inutilizar, which takes no model.
TEST(Inutilizacao, RecusadaLevantaOMotivo)
{
    AmbienteInutilizacao a;
    a.Responder("NfeInutilizacao", RetInutNFe(241, QStringLiteral("Rejeicao: Um numero da faixa ja foi utilizado")));
    EXPECT_EQ(Ambiente::Mensagem([&] {
                  a.kv.Inutilizar(kCNPJ, kJustificativa, 2025, 1, 10, 12);
              }),
              QStringLiteral("Rejeicao: Um numero da faixa ja foi utilizado"));
    // The refused answer also carried a protocol, so the empty document here follows from the
    // status 241.
    EXPECT_TRUE(a.kv.WebServices().Inutilizacao().XML_ProcInutNFe().isEmpty());
    // the component voids in its configured model
    EXPECT_EQ(a.kv.WebServices().Inutilizacao().Modelo, 65);
}

} // namespace
