// The documents of the distribution, CSC and NFC-e download services without a network: the
// gzip limit, the reading of each distributed kind, NSU padding and the masking of codes.

#include "nfe/services/KvAdmCscNFCe.h"
#include "nfe/services/KvDistDFeInt.h"
#include "nfe/services/KvObterDFe.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

// windowBits 15 + 16 writes gzip, 15 the zlib format.
QByteArray Deflate(const QByteArray& dados, int windowBits = 15 + 16)
{
    // Value initialisation leaves zalloc, zfree and opaque null, which deflateInit2 reads as a
    // request for zlib's own allocator.
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound runs after deflateInit2 so that it knows the chosen wrapper and level. A buffer
    // of at least that size lets the single Z_FINISH call below write everything, with no loop.
    QByteArray saida(int(deflateBound(&z, uLong(dados.size()))) + 32, '\0');
    // zlib declares next_in as non-const by default, though deflate only reads from it; hence the
    // const_cast.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(int(z.total_out));
    deflateEnd(&z);
    return saida;
}

TEST(DocumentosDFe, DescompactarGZipComLimite)
{
    // 200000 equal bytes shrink to a tiny gzip, so the limit cases below measure the inflated
    // size, not the size of the input.
    const QByteArray texto(200000, 'x');
    const QByteArray gz = Deflate(texto);
    struct Caso {
        const char* nome;
        QByteArray entrada;
        qsizetype limite;
        bool ok, excedeu;
    };
    // The limit is inclusive: 200000 passes and 199999 sets the excess flag. The cut entry loses 6
    // of the 8 trailer bytes that hold the CRC and length, so all the compressed data is there but
    // the stream cannot be verified. Only the size case reports an excess; the other failures
    // leave the flag false.
    const Caso casos[] = {
        {"inteiro", gz, texto.size(), true, false}, // exactly at the limit
        {"um byte acima do limite", gz, texto.size() - 1, false, true},
        {"vazio", {}, kLimiteDocZip, false, false},
        {"texto puro", QByteArray("<resNFe/>"), kLimiteDocZip, false, false},
        {"cortado", gz.left(gz.size() - 6), kLimiteDocZip, false, false},
        {"formato zlib", Deflate(texto, 15), kLimiteDocZip, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Old content in the output shows that a failure clears it, including after part of the
        // data was inflated.
        QByteArray saida("sobra");
        // The flag starts as the opposite of the expected value, so a path that forgets to write
        // it fails the check.
        bool excedeu = !c.excedeu;
        EXPECT_EQ(DescompactarGZip(c.entrada, saida, c.limite, &excedeu), c.ok);
        EXPECT_EQ(excedeu, c.excedeu);
        EXPECT_EQ(saida, c.ok ? texto : QByteArray());
    }
}

TEST(DocumentosDFe, FormatarNSUETipoPeloSchema)
{
    // Trimming comes before padding: " 12 " gives two digits and 13 zeros. An empty NSU becomes
    // fifteen zeros, and a value of full width stays as it is.
    EXPECT_EQ(FormatarNSU(QStringLiteral(" 12 ")), QStringLiteral("000000000000012"));
    EXPECT_EQ(FormatarNSU({}), QStringLiteral("000000000000000"));
    EXPECT_EQ(FormatarNSU(QStringLiteral("123456789012345")), QStringLiteral("123456789012345"));
    // The whole name before the underscore decides the kind. The version may differ or lack its
    // "v", but resNFeX must not pass as resNFe, which a plain prefix test would allow.
    const std::pair<const char*, TTipoDocDFe> tipos[] = {
        {"resNFe_v1.01.xsd", TTipoDocDFe::tdResNFe},
        {"resEvento_1.00.xsd", TTipoDocDFe::tdResEvento},
        {"procNFe_v4.00.xsd", TTipoDocDFe::tdProcNFe},
        {"procEventoNFe_v1.00.xsd", TTipoDocDFe::tdProcEventoNFe},
        {"resNFeX_v1.00.xsd", TTipoDocDFe::tdDesconhecido},
        {"", TTipoDocDFe::tdDesconhecido},
    };
    for (const auto& [schema, tipo] : tipos)
        EXPECT_EQ(TipoDocPeloSchema(QString::fromLatin1(schema)), tipo) << schema;
}

// The NSU limits in the envelope are fixed and do not follow the documents passed in.
QString Lote(const QString& docs)
{
    return QStringLiteral("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>1</tpAmb>"
                          "<verAplic>1.4.0</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo>"
                          "<dhResp>2026-12-15T10:31:00-03:00</dhResp><ultNSU>000000000000002</ultNSU>"
                          "<maxNSU>000000000000002</maxNSU><loteDistDFeInt>%1</loteDistDFeInt></retDistDFeInt>")
        .arg(docs);
}

// The values go in unescaped and unchecked, which lets a test pass content that is not valid
// base64.
QString DocZip(const char* nsu, const char* schema, const QByteArray& base64)
{
    return QStringLiteral("<docZip NSU=\"%1\" schema=\"%2\">%3</docZip>")
        .arg(QString::fromLatin1(nsu), QString::fromLatin1(schema), QString::fromLatin1(base64));
}

TEST(DocumentosDFe, LeituraDosDocumentosDistribuidos)
{
    const QString chave = QStringLiteral("35261111222333000181550010000001001000001234");
    const QByteArray evento =
        QStringLiteral("<resEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><CPF>12345678909</CPF><chNFe>%1</chNFe>"
                       "<dhEvento>2026-11-04T10:00:00-03:00</dhEvento><tpEvento>210210</tpEvento>"
                       "<nSeqEvento>3</nSeqEvento></resEvento>")
            .arg(chave)
            .toUtf8();
    // Base64 broken into lines, as some encoders write it
    QByteArray linhas = Deflate(evento).toBase64();
    // The step is 41 because each inserted break moves the rest by one: breaks land at 40, 81 and
    // 122, leaving lines of 40 characters. The size is read again on each turn since the array
    // grows.
    for (qsizetype i = 40; i < linhas.size(); i += 41)
        linhas.insert(i, '\n');
    TRetDistDFeInt r;
    // One good document, then a stray "*" after the base64, gzip that holds plain text, and a
    // schema of no known kind. Line breaks in base64 are accepted but the "*" is not; skipping it
    // would give valid gzip and a different refusal.
    r.XmlRetorno = Lote(DocZip("000000000000001", "resEvento_v1.01.xsd", linhas)
                        + DocZip("000000000000002", "resNFe_v1.01.xsd", Deflate("<resNFe>").toBase64() + "*")
                        + DocZip("000000000000003", "resNFe_v1.01.xsd", Deflate("nao e xml").toBase64())
                        + DocZip("000000000000004", "outro_v1.00.xsd", Deflate("<outro/>").toBase64()));
    // A bad document does not fail the batch: LerXml succeeds and each refused entry keeps its
    // place with the reason in Recusa.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.tpAmb, TKvTipoAmbiente::taProducao);
    EXPECT_EQ(r.cStat, 138);
    // QDateTime compares instants, here 13:31 UTC, so a lost or inverted offset would fail.
    EXPECT_EQ(r.dhResp, QDateTime(QDate(2026, 12, 15), QTime(10, 31), Qt::OffsetFromUTC, -3 * 3600));
    ASSERT_EQ(r.docZip.size(), 4);
    const TDocZipDFe& ev = r.docZip[0];
    EXPECT_TRUE(ev.Recusa.isEmpty()) << ev.Recusa.toStdString();
    EXPECT_EQ(ev.Tipo, TTipoDocDFe::tdResEvento);
    EXPECT_EQ(ev.chDFe, chave);
    EXPECT_EQ(ev.CNPJCPF, QStringLiteral("12345678909"));
    EXPECT_EQ(ev.tpEvento, QStringLiteral("210210"));
    EXPECT_EQ(ev.nSeqEvento, 3);
    // The XML is kept exactly as inflated, not written anew from the parsed fields.
    EXPECT_EQ(ev.XML, QString::fromUtf8(evento));
    EXPECT_EQ(r.docZip[1].Recusa, QString::fromUtf8("conteúdo não é gzip válido"));
    EXPECT_EQ(r.docZip[2].Recusa, QString::fromUtf8("conteúdo não é um documento XML"));
    EXPECT_TRUE(r.docZip[2].XML.isEmpty());
    // An unknown kind is not a refusal: the content was readable, so the caller still receives the
    // entry.
    EXPECT_EQ(r.docZip[3].Tipo, TTipoDocDFe::tdDesconhecido);
    EXPECT_TRUE(r.docZip[3].Recusa.isEmpty());

    TRetDistDFeInt ruim;
    ruim.XmlRetorno = QStringLiteral("isto nao e xml");
    EXPECT_FALSE(ruim.LerXml());
}

TEST(DocumentosDFe, CodigosDoCscMascarados)
{
    // The mask is eight asterisks whatever the code's length, even for an empty element, so it
    // does not reveal the size. Prefix, attributes and a space in the closing tag survive, and the
    // longer name codigoCscs is left alone.
    const std::pair<const char*, const char*> casos[] = {
        {"<codigoCsc>ABC123</codigoCsc>", "<codigoCsc>********</codigoCsc>"},
        {"<n:codigoCsc a=\"1\">ABC</n:codigoCsc >", "<n:codigoCsc a=\"1\">********</n:codigoCsc >"},
        {"<codigoCsc></codigoCsc><idCsc>1</idCsc><codigoCsc>X&amp;Y</codigoCsc>",
         "<codigoCsc>********</codigoCsc><idCsc>1</idCsc><codigoCsc>********</codigoCsc>"},
        {"<codigoCscs>fica</codigoCscs>", "<codigoCscs>fica</codigoCscs>"},
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(MascararCodigoCsc(QString::fromLatin1(entrada)), QString::fromLatin1(saida)) << entrada;
}

TEST(DocumentosDFe, PedidosDoCscEDaListagem)
{
    // The CNPJ loses its punctuation and keeps its first eight digits, 01222333; idCsc 12 is
    // padded to 000012; the code is trimmed and then escaped. tpAmb 2 appears without being
    // assigned here.
    TAdmCscNFCe csc;
    csc.Versao = QStringLiteral("1.00");
    csc.indOp = TIndOperacao::ioRevogaCSC;
    csc.RaizCNPJ = QStringLiteral("01.222.333/0001-81");
    csc.idCsc = 12;
    csc.codigoCsc = QStringLiteral(" A<B ");
    EXPECT_EQ(csc.GerarXML(), QStringLiteral("<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                             "<tpAmb>2</tpAmb><indOp>3</indOp><raizCNPJ>01222333</raizCNPJ><dadosCsc>"
                                             "<idCsc>000012</idCsc><codigoCsc>A&lt;B</codigoCsc></dadosCsc></admCscNFCe>"));

    TRetAdmCscNFCe ret;
    // The answer is well-formed but has no cStat, and that alone must make the reading fail.
    ret.XmlRetorno = QStringLiteral("<retAdmCscNFCe><tpAmb>2</tpAmb><indOp>2</indOp><xMotivo>x</xMotivo></retAdmCscNFCe>");
    EXPECT_FALSE(ret.LerXml());

    TObterDFe lst;
    // Raiz becomes the root element's name. The whole text is compared, so an empty element
    // written for an unset field would fail the test.
    lst.Raiz = QStringLiteral("nfceListagemChaves");
    lst.Versao = QStringLiteral("1.00");
    lst.Tipo = TKvObterTipo::aotListaChaves;
    lst.dhFinal = QStringLiteral("2026-12-14T23:59:59-03:00");
    EXPECT_EQ(lst.GerarXML(), QStringLiteral("<nfceListagemChaves xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                             "versao=\"1.00\"><tpAmb>2</tpAmb><tpConsulta>1</tpConsulta>"
                                             "<dhFinal>2026-12-14T23:59:59-03:00</dhFinal></nfceListagemChaves>"));
}

} // namespace
