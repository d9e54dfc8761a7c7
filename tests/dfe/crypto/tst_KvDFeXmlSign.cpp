/*
 * Exercises XML signing, signature checking and schema validation through TDFeSSL, with the
 * xmlsec1 program as an independent second opinion. A sample NF-e goes from Documento into
 * Assinador, and the signed text is then checked both by the same facade and by XmlSec; one test
 * runs the other way, with xmlsec1 signing. Both sides take their keys and certificates from the
 * shared CertificadosDeTeste instance. The signature tests that use XmlSec need xmlsec1 on the
 * path, and the official schema test needs the folder named by KALVO_SCHEMAS_NFE. The schema tests
 * reuse Assinador only for its facade.
 */
#include "dfe/crypto/KvDFeSSL.h"
#include "dfe/crypto/KvDFeUtilXml.h"
#include "dfe/crypto/KvDFeXmlSignLibXml2.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CertificadosDeTeste.h"
#include "TextoDaFalha.h"
#include "dfe/codes/KvDFeException.h"

using namespace kalvo;

namespace {

const CertificadosDeTeste& Certs() { return CertificadosDeTeste::Instancia(); }

// The 44 digits that follow "NFe" in the Id of infNFe. The tests build the expected reference,
// "#NFe" plus this key, from the same constant, so the two cannot drift apart.
const QString Chave = QStringLiteral("35240111222333000181650010000000011000000010");

// An NF-e shaped document; `infCpl` may hold a line break.
QString Documento(const QString& infCpl = QStringLiteral("Obrigado pela preferencia"),
                  const QString& atributosRaiz = {})
{
    // The three values are put in by one arg call, so a percent sign inside one of them is not
    // taken for a placeholder. They go in as raw XML: infCpl must already be escaped, and
    // atributosRaiz must begin with a space because it directly follows the closing quote of
    // xmlns.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"%1><infNFe versao=\"4.00\" Id=\"NFe%2\">"
                          "<ide><cUF>35</cUF><natOp>VENDA</natOp><mod>65</mod></ide>"
                          "<emit><CNPJ>11222333000181</CNPJ><xNome>LOJA EXEMPLO &amp; CIA</xNome></emit>"
                          "<det nItem=\"1\"><prod><xProd>CAFÉ 500g</xProd><vProd>12.50</vProd></prod></det>"
                          "<infAdic><infCpl>%3</infCpl></infAdic></infNFe></NFe>")
        .arg(atributosRaiz, Chave, infCpl);
}

// A facade set up to sign with a certificate held in memory. Each instance has its own TDFeSSL, so
// a certificate loaded or dropped in one does not show in another.
struct Assinador {
    TDFeSSL ssl;
    // SHA-1 is the default digest here, so a test that wants SHA-256 has to ask for it.
    explicit Assinador(const CertificadoDeTeste& c = Certs().empresa, TSSLDgst dgst = TSSLDgst::dgstSHA1)
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        ssl.SetDadosPFX(c.pfx);
        ssl.SetSenha(CertificadosDeTeste::Senha);
        ssl.SetSSLDgst(dgst);
    }
    // The signature covers infNFe, and NFe is the element that receives it.
    QString Assinar(const QString& xml) { return ssl.Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe")); }
    bool Verificar(const QString& xml, QString& erro)
    {
        return ssl.VerificarAssinatura(xml, erro, QStringLiteral("infNFe"));
    }
};

// xmlsec1 as the outside checker and signer.
struct XmlSec {
    // The folder and the files in it are deleted with this object, so the paths below are good
    // only while it lives. It is declared first because the constructor body writes into it.
    QTemporaryDir dir;
    QString ca, cert, chave;
    XmlSec()
    {
        ca = Gravar(QStringLiteral("ca.pem"), Certs().caPem);
        cert = Gravar(QStringLiteral("cert.pem"), Certs().empresa.certPem);
        chave = Gravar(QStringLiteral("chave.pem"), Certs().empresa.chavePem);
    }
    // The file is closed when f goes out of scope on return, so its content is complete on disk
    // before xmlsec1 is started on the returned path. Writing the same name again replaces the
    // earlier content.
    QString Gravar(const QString& nome, const QByteArray& dados)
    {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(dados);
        return f.fileName();
    }
    // Exit code 0 and the tool's output.
    bool Rodar(const QStringList& argumentos, QString& saida)
    {
        QProcess p;
        // xmlsec1 explains failures on its error stream; merging the streams puts that text in
        // saida, where the assertions print it.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("xmlsec1"), argumentos);
        // This is also false when the program could not be started. In that case, or after 30
        // seconds, saida keeps whatever it held before.
        if (!p.waitForFinished(30000))
            return false;
        saida = QString::fromLocal8Bit(p.readAll());
        // The exit code means something only after a normal exit, so a crash has to be ruled out
        // first.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool Verificar(const QString& xml, QString& saida)
    {
        const QString arq = Gravar(QStringLiteral("verificar.xml"), xml.toUtf8());
        // Without a DTD, xmlsec1 does not know which attribute is an ID. The id-attr option
        // declares Id of infNFe as one, so that "#NFe..." can be resolved. The certificate inside
        // the signature must chain to the test CA.
        return Rodar({QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ca, QStringLiteral("--id-attr:Id"),
                      QStringLiteral("infNFe"), arq},
                     saida);
    }
    QString Assinar(const QString& xml)
    {
        const QString entrada = Gravar(QStringLiteral("modelo.xml"), xml.toUtf8());
        const QString saida = dir.filePath(QStringLiteral("assinado.xml"));
        QString log;
        // Key and certificate are joined by a comma in a single argument, which is how xmlsec1
        // ties a certificate to the private key. A failure comes back as text starting with
        // "falhou: ", which the caller tests for before using the result.
        if (!Rodar({QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), chave + QLatin1Char(',') + cert,
                    QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"), QStringLiteral("--output"), saida, entrada},
                   log))
            return QStringLiteral("falhou: ") + log;
        QFile f(saida);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

int Ocorrencias(const QString& texto, const QString& trecho)
{
    return int(texto.count(trecho));
}

} // namespace

// Both checkers must accept the same text, because an error shared by our signing and our checking
// would pass unnoticed if only our side looked.
TEST(AssinaturaXml, AssinaEVerificaComONossoEOXmlsec)
{
    Assinador a;
    XmlSec xmlsec;
    // A line break inside signed content is kept and still verifies.
    const QString assinado = a.Assinar(Documento(QStringLiteral("linha 1\nlinha 2")));
    EXPECT_TRUE(assinado.endsWith(QStringLiteral("</Signature></NFe>"))) << qPrintable(assinado.right(80));
    EXPECT_TRUE(assinado.contains(QStringLiteral("<Reference URI=\"#NFe") + Chave + QStringLiteral("\">")));
    EXPECT_TRUE(assinado.contains(QStringLiteral("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
    EXPECT_TRUE(assinado.contains(QStringLiteral("<infCpl>linha 1\nlinha 2</infCpl>")));
    // The only line break is the one inside infCpl, so the signature adds none, not even within
    // its base64 values.
    EXPECT_EQ(Ocorrencias(assinado, QStringLiteral("\n")), 1);
    EXPECT_TRUE(assinado.contains(QStringLiteral("<X509Certificate>") + QString::fromLatin1(Certs().empresa.der.toBase64())));

    QString erro;
    EXPECT_TRUE(a.Verificar(assinado, erro)) << qPrintable(erro);
    QString saida;
    EXPECT_TRUE(xmlsec.Verificar(assinado, saida)) << qPrintable(saida);

    // Signing again replaces the signature.
    const QString denovo = a.Assinar(assinado);
    // The search includes " xmlns" so that SignatureValue and SignatureMethod are not counted as
    // signatures.
    EXPECT_EQ(Ocorrencias(denovo, QStringLiteral("<Signature xmlns")), 1);
    EXPECT_TRUE(a.Verificar(denovo, erro)) << qPrintable(erro);
    EXPECT_TRUE(xmlsec.Verificar(denovo, saida)) << qPrintable(saida);
}

// Each case damages a fresh copy of one valid signed document, so a refusal comes from that single
// change.
TEST(AssinaturaXml, ConteudoAlteradoOuReferenciaErrada)
{
    Assinador a;
    const QString assinado = a.Assinar(Documento());
    QString erro;

    QString alterado = assinado;
    alterado.replace(QStringLiteral("<vProd>12.50</vProd>"), QStringLiteral("<vProd>12.60</vProd>"));
    EXPECT_FALSE(a.Verificar(alterado, erro));
    EXPECT_EQ(erro, QStringLiteral("DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"));

    // A signature whose reference names another Id does not vouch for infNFe.
    QString outraReferencia = assinado;
    // No element has the Id "NFx...", and the message must speak of the URI rather than of a
    // changed digest.
    outraReferencia.replace(QStringLiteral("URI=\"#NFe"), QStringLiteral("URI=\"#NFx"));
    EXPECT_FALSE(a.Verificar(outraReferencia, erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("URI"))) << qPrintable(erro);

    QString outraAssinatura = assinado;
    const QRegularExpression valor(QStringLiteral("<SignatureValue>[A-Za-z0-9]"));
    outraAssinatura.replace(valor, QStringLiteral("<SignatureValue>A"));
    // If the value already began with A, the first replacement changed nothing, so B is used to
    // make the copy differ. The digest of infNFe still matches; only the signature value is wrong.
    if (outraAssinatura == assinado)
        outraAssinatura.replace(valor, QStringLiteral("<SignatureValue>B"));
    EXPECT_FALSE(a.Verificar(outraAssinatura, erro));

    // The entity is declared but not used anywhere: the DOCTYPE itself is enough for the document
    // to be refused while parsing.
    const QString comDoctype = QStringLiteral("<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>") + assinado;
    EXPECT_FALSE(a.Verificar(comDoctype, erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "))) << qPrintable(erro);
    EXPECT_TRUE(erro.contains(QStringLiteral("DOCTYPE")));

    // An unsigned document is a false result with a message, not an exception.
    EXPECT_FALSE(a.Verificar(Documento(), erro));
    EXPECT_EQ(erro, QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
}

TEST(AssinaturaXml, DocumentoAssinadoPeloXmlsec)
{
    Assinador a;
    XmlSec xmlsec;
    QString modelo = Documento();
    // "</NFe>" does not occur inside "</infNFe>", so the template goes in once, as the last child
    // of the root. xmlsec1 then fills in the digest and signature values.
    modelo.replace(QStringLiteral("</NFe>"),
                   GerarModeloAssinatura(QStringLiteral("NFe") + Chave, true, {}, TSSLDgst::dgstSHA1, {}, false)
                       + QStringLiteral("</NFe>"));
    const QString assinado = xmlsec.Assinar(modelo);
    ASSERT_FALSE(assinado.startsWith(QStringLiteral("falhou"))) << qPrintable(assinado);
    QString erro;
    EXPECT_TRUE(a.Verificar(assinado, erro)) << qPrintable(erro);
}

TEST(AssinaturaXml, SHA256)
{
    Assinador a(Certs().empresa, TSSLDgst::dgstSHA256);
    XmlSec xmlsec;
    const QString assinado = a.Assinar(Documento());
    EXPECT_TRUE(assinado.contains(QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")));
    EXPECT_TRUE(assinado.contains(QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256")));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<DigestValue>([^<]*)</DigestValue>")).match(assinado);
    ASSERT_TRUE(m.hasMatch());
    // A SHA-256 digest has 32 bytes, which base64 turns into 44 characters; a SHA-1 digest of 20
    // bytes would give 28.
    EXPECT_EQ(m.captured(1).size(), 44);
    QString erro, saida;
    EXPECT_TRUE(a.Verificar(assinado, erro)) << qPrintable(erro);
    EXPECT_TRUE(xmlsec.Verificar(assinado, saida)) << qPrintable(saida);
}

TEST(AssinaturaXml, DeclaracaoUriEId)
{
    Assinador a;
    XmlSec xmlsec;
    const QString declaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    struct Caso { const char* nome; QString entrada; bool comDeclaracao; };
    // A declaration is kept if present and not added if absent. The third case has a line break
    // after it, which must be gone from the output: the root follows the declaration directly.
    const Caso casos[] = {
        {"sem declaração", Documento(), false},
        {"com declaração UTF-8", declaracao + Documento(), true},
        {"com quebra entre declaração e raiz", declaracao + QStringLiteral("\r\n") + Documento(), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString assinado = a.Assinar(c.entrada);
        EXPECT_EQ(assinado.startsWith(declaracao), c.comDeclaracao);
        EXPECT_EQ(assinado.startsWith(declaracao + QStringLiteral("<NFe")), c.comDeclaracao);
        EXPECT_FALSE(assinado.contains(QLatin1Char('\n')));
        QString erro;
        EXPECT_TRUE(a.Verificar(assinado, erro)) << qPrintable(erro);
    }

    // The URI is the Id of the parsed element, not the first "Id=" of the text.
    const QString assinado = a.Assinar(Documento({}, QStringLiteral(" versaoId=\"9\"")));
    // A text search would stop at versaoId="9" on the root and give "#9".
    EXPECT_TRUE(assinado.contains(QStringLiteral("URI=\"#NFe") + Chave + QLatin1Char('"')));

    // Without an Id the whole document is signed.
    QString semId = Documento();
    // The leading space is removed along with the attribute. An empty URI in the reference then
    // stands for the whole document.
    semId.replace(QStringLiteral(" Id=\"NFe") + Chave + QLatin1Char('"'), QString());
    const QString todo = a.Assinar(semId);
    EXPECT_TRUE(todo.contains(QStringLiteral("<Reference URI=\"\">")));
    QString erro, saida;
    EXPECT_TRUE(a.Verificar(todo, erro)) << qPrintable(erro);
    EXPECT_TRUE(xmlsec.Verificar(todo, saida)) << qPrintable(saida);
}

TEST(AssinaturaXml, AssinarDepoisDeVerificarUsaOCertificadoDaEmpresa)
{
    Assinador outra(Certs().outraEmpresa);
    const QString deOutro = outra.Assinar(Documento());
    Assinador a;
    QString erro;
    // The check works with the certificate carried by the document, so another company's signature
    // is accepted by this facade.
    EXPECT_TRUE(a.Verificar(deOutro, erro)) << qPrintable(erro);
    EXPECT_FALSE(a.ssl.CertificadoLido()); // the document's certificate does not stay
    const QString meu = a.Assinar(Documento());
    EXPECT_TRUE(meu.contains(QStringLiteral("<X509Certificate>") + QString::fromLatin1(Certs().empresa.der.toBase64())));
    EXPECT_EQ(a.ssl.CertCNPJ(), QStringLiteral("11222333000181"));
}

TEST(AssinaturaXml, AntesDeAssinar)
{
    Assinador a;
    // A hook that leaves xml as it was lets the normal signing go ahead; one that changes it, as
    // below, has its text returned as the final result.
    a.ssl.AntesDeAssinar = [](QString&, const QString&, const QString&, const QString&, const QString&, const QString&) {};
    EXPECT_TRUE(a.Assinar(Documento()).contains(QStringLiteral("<Signature")));
    a.ssl.AntesDeAssinar = [](QString& xml, const QString&, const QString&, const QString&, const QString&,
                              const QString&) { xml = QStringLiteral("<assinado/>"); };
    EXPECT_EQ(a.Assinar(Documento()), QStringLiteral("<assinado/>"));
}

namespace {

QString PastaSchemas()
{
    return QString::fromLocal8Bit(qgetenv("KALVO_SCHEMAS_NFE"));
}

QString ConsStatServ(const char* tpAmb)
{
    return QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                          "<tpAmb>%1</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>")
        .arg(QLatin1String(tpAmb));
}

} // namespace

TEST(SchemaXml, ValidaContraOSchemaOficial)
{
    // An unset variable reads as an empty string, and the test stops here showing the variable's
    // name.
    ASSERT_FALSE(PastaSchemas().isEmpty()) << "KALVO_SCHEMAS_NFE";
    const QString schema = QDir(PastaSchemas()).filePath(QStringLiteral("consStatServ_v4.00.xsd"));
    Assinador a;
    QString erro;
    EXPECT_TRUE(a.ssl.Validar(ConsStatServ("2"), schema, erro)) << qPrintable(erro);
    EXPECT_TRUE(erro.isEmpty());
    EXPECT_TRUE(a.ssl.Validar(ConsStatServ("1"), schema, erro)) << qPrintable(erro); // the cached schema

    EXPECT_FALSE(a.ssl.Validar(ConsStatServ("3"), schema, erro));
    // A schema violation is reported as " --> ", a number, " - " and a text that names the
    // element, whereas XML that cannot be parsed gets the "Erro:" prefix checked below.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ --> \\d+ - .*tpAmb")).match(erro).hasMatch()) << qPrintable(erro);

    EXPECT_FALSE(a.ssl.Validar(QStringLiteral("<consStatServ"), schema, erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> "))) << qPrintable(erro);

    const QString falta = QDir(PastaSchemas()).filePath(QStringLiteral("naoExiste_v4.00.xsd"));
    // Through the facade, a missing file or an empty schema name throws instead of returning
    // false.
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { a.ssl.Validar(ConsStatServ("2"), falta, erro); }),
              QStringLiteral("Arquivo \r\n") + falta + QStringLiteral("\r\nNão encontrado"));
    EXPECT_EQ(teste::TextoDaFalha<EKvDFeException>([&] { a.ssl.Validar(ConsStatServ("2"), {}, erro); }),
              QStringLiteral("Arquivo de Schema não especificado"));

    // The back end itself answers a schema it cannot read with a message, not a crash.
    TDFeSSLXmlSignLibXml2 direto(a.ssl);
    EXPECT_FALSE(direto.Validar(ConsStatServ("2"), falta, erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro: Schema inválido"))) << qPrintable(erro);
}

// A schema file replaced while running is compiled again, even when the copy keeps the old
// modification time (copied within one timestamp tick, or with its time preserved).
TEST(SchemaXml, ArquivoDeSchemaTrocadoEhCompiladoDeNovo)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("nota.xsd"));
    // A failed ASSERT inside this lambda leaves only the lambda, not the test. Without a valid
    // time the file keeps the one given by the write itself.
    const auto Gravar = [&](const char* tipo, const QDateTime& quando) {
        QFile f(arq);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArrayLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                  "<xs:element name=\"nota\" type=\"xs:")
                + tipo + QByteArrayLiteral("\"/></xs:schema>"));
        f.flush(); // the time is set after the last write
        if (quando.isValid())
            ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
    };
    // One minute in the past, so that the last write, which sets no time, is clearly newer.
    const QDateTime quando = QDateTime::currentDateTime().addSecs(-60);
    Gravar("string", quando);
    Assinador a;
    QString erro;
    EXPECT_TRUE(a.ssl.Validar(QStringLiteral("<nota>abc</nota>"), arq, erro)) << qPrintable(erro);

    // Same time as before, but "long" is two characters shorter than "string": a cache that
    // compared only the time would still accept "abc" below.
    Gravar("long", quando);
    EXPECT_FALSE(a.ssl.Validar(QStringLiteral("<nota>abc</nota>"), arq, erro));
    EXPECT_TRUE(a.ssl.Validar(QStringLiteral("<nota>12</nota>"), arq, erro)) << qPrintable(erro);

    Gravar("Name", {}); // the size of the one cached, a newer time
    // An xs:Name cannot begin with a digit, so "12" is now refused and "abc" accepted, the reverse
    // of xs:long.
    EXPECT_FALSE(a.ssl.Validar(QStringLiteral("<nota>12</nota>"), arq, erro));
    EXPECT_TRUE(a.ssl.Validar(QStringLiteral("<nota>abc</nota>"), arq, erro)) << qPrintable(erro);
}

// What the root declares for the element that receives the signature is part of the signed
// SignedInfo; the outside checker must agree with it.
TEST(AssinaturaXml, RaizComNamespacesEAtributosXml)
{
    Assinador a;
    XmlSec xmlsec;
    // Inclusive canonicalization carries the root's namespaces and xml: attributes down to
    // SignedInfo. A signer that left them out could still agree with its own check, but not with
    // xmlsec1. The empty string is the plain root for comparison.
    for (const QString& raiz : {QString(), QStringLiteral(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""),
                                QStringLiteral(" xml:lang=\"pt-BR\"")}) {
        SCOPED_TRACE(qPrintable(raiz));
        const QString assinado = a.Assinar(Documento(QStringLiteral("Obrigado"), raiz));
        QString erro, saida;
        EXPECT_TRUE(a.Verificar(assinado, erro)) << qPrintable(erro);
        EXPECT_TRUE(xmlsec.Verificar(assinado, saida)) << qPrintable(saida);
    }
}
