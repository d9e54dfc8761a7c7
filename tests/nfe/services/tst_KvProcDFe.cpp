// The processed document: the signed note and its protocol in one nfeProc, built from texts
// or from the files and fields.

#include "base/Excecoes.h"
#include "nfe/services/KvNFe.h"
#include "nfe/services/KvNFeNotasFiscais.h"
#include "nfe/services/KvNFeProtocolo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::nfe;

namespace {

// 44 digits that open with the state code 35 and end in the check digit 8; the tests below replace
// either end to get another state or another note.
const QString kChave = QStringLiteral("35261211222333000181650010000001001204813578");
// The Id is the key behind the prefix NFe, and the key is taken from there when only the document
// is given.
const QString kNFe = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" "
                                    "versao=\"4.00\"><ide><cUF>35</cUF></ide></infNFe></NFe>")
                         .arg(kChave);
const QString kProt = QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
                                     "<chNFe>%1</chNFe><nProt>135260000000001</nProt><cStat>100</cStat></infProt>"
                                     "</protNFe>")
                          .arg(kChave);

// Writes the text as UTF-8 and returns the full path. The file is closed when f goes out of scope,
// so the content is complete before it is read. The directory deletes its files when destroyed and
// must outlive every use of the path.
QString Gravar(const QTemporaryDir& dir, const QString& nome, const QString& texto)
{
    QFile f(dir.filePath(nome));
    f.open(QIODevice::WriteOnly);
    f.write(texto.toUtf8());
    return f.fileName();
}

// Gives the message of the exception that GerarXML throws, or an empty string if it returns
// normally. The generated text is dropped, so an empty generated document cannot be told from a
// good one here.
QString Falha(TProcDFe& p)
{
    try {
        p.GerarXML();
    } catch (const std::exception& e) {
        return MensagemDaExcecao(e);
    }
    return {};
}

TEST(ProcDFe, SoODocumentoEOProtocoloSemDeclaracao)
{
    TProcDFe p = NovoProcNFe(QStringLiteral("4.00"));
    // The declaration, the line break and the trailing comment must all go, because only the NFe
    // element may stand inside nfeProc.
    p.XML_DFe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kNFe + QStringLiteral("<!-- fim -->");
    p.XML_prot = kProt;
    EXPECT_EQ(p.GerarXML(), QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">")
                                + kNFe + kProt + QStringLiteral("</nfeProc>"));
    // the document inside an older nfeProc comes out alone
    p.XML_DFe = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"x\">") + kNFe + QStringLiteral("<protNFe/></nfeProc>");
    // The same object is used again with its protocol kept. The old envelope and its empty protNFe
    // are dropped, so the result equals the first one and holds a single protocol.
    EXPECT_EQ(p.GerarXML(), QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">")
                                + kNFe + kProt + QStringLiteral("</nfeProc>"));
}

// Incomplete text yields an empty result and no exception. The three cases are a missing protocol,
// an NFe without a namespace and an NFe that is never closed.
TEST(ProcDFe, ParteQueFaltaDaVazio)
{
    struct Caso {
        QString documento, protocolo;
    };
    for (const Caso& c : {Caso{kNFe, {}}, Caso{QStringLiteral("<NFe><infNFe/></NFe>"), kProt},
                          Caso{QStringLiteral("<NFe xmlns=\"x\"><infNFe/>"), kProt}}) {
        TProcDFe p = NovoProcNFe(QStringLiteral("4.00"));
        p.XML_DFe = c.documento;
        p.XML_prot = c.protocolo;
        EXPECT_EQ(p.GerarXML(), QString()) << c.documento.toStdString();
    }
}

// With no protocol text, protNFe is built from the fields. The offset depends on the state in the
// key and on verAplic: state 12 gets -05:00, but -03:00 when the version begins with SVRS.
TEST(ProcDFe, ProtocoloDosCamposComOFusoDoEstado)
{
    struct Caso {
        const char* uf;
        const char* verAplic;
        const char* fuso;
    };
    for (const Caso& c : {Caso{"35", "SP_NFE_PL009_V4", "-03:00"}, Caso{"12", "AC_1.0", "-05:00"},
                          Caso{"12", "SVRS202612", "-03:00"}}) {
        QTemporaryDir dir;
        // Replaces the first two digits and leaves the check digit as it was, so this path must
        // accept a key whose digit no longer fits.
        const QString chave = QString::fromLatin1(c.uf) + kChave.mid(2);
        TProcDFe p = NovoProcNFe(QStringLiteral("4.00"));
        // replace edits in place, hence the copy of the constant.
        p.PathDFe = Gravar(dir, QStringLiteral("nfe.xml"), QString(kNFe).replace(kChave, chave));
        p.tpAmb = TKvTipoAmbiente::taHomologacao;
        p.verAplic = QString::fromLatin1(c.verAplic);
        // The hyphen and the space must be removed: 135-26000 0000001 becomes 135260000000001 in
        // both nProt and the Id.
        p.nProt = QStringLiteral("135-26000 0000001");
        // Carries no offset; the clock time is written unchanged and the state's offset is
        // appended to it.
        p.dhRecbto = QDateTime(QDate(2026, 12, 15), QTime(10, 31, 2));
        p.digVal = QStringLiteral("abc=");
        p.cStat = 100;
        // The ampersand must come out escaped as &amp; or the result would not be well-formed XML.
        p.xMotivo = QStringLiteral("Autorizado & conferido");
        const QString r = p.GerarXML();
        // Nobody set chDFe; GerarXML fills it from the document, so it can be checked only after
        // the call.
        EXPECT_EQ(p.chDFe, chave);
        EXPECT_TRUE(r.endsWith(
            QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb><verAplic>%1"
                           "</verAplic><chNFe>%2</chNFe><dhRecbto>2026-12-15T10:31:02%3</dhRecbto>"
                           "<nProt>135260000000001</nProt><digVal>abc=</digVal><cStat>100</cStat>"
                           "<xMotivo>Autorizado &amp; conferido</xMotivo><cMsg>0</cMsg><xMsg></xMsg></infProt>"
                           "</protNFe></nfeProc>")
                .arg(QString::fromLatin1(c.verAplic), chave, QString::fromLatin1(c.fuso))))
            << r.toStdString();
        EXPECT_TRUE(r.startsWith(QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                                "<NFe xmlns=")));
    }
}

TEST(ProcDFe, ProtocoloDaRespostaDoRecibo)
{
    QTemporaryDir dir;
    TProcDFe p = NovoProcNFe(QStringLiteral("4.00"));
    p.PathDFe = Gravar(dir, QStringLiteral("nfe.xml"), kNFe);
    // Differs from the note's key in the last digit only, so a match on part of the key would pick
    // the wrong protocol.
    const QString outra = kChave.left(43) + QLatin1Char('9');
    // The other note's protocol comes first, so taking the first one found would give 111 instead
    // of 222.
    p.PathRetConsReciDFe = Gravar(
        dir, QStringLiteral("rec.xml"),
        QStringLiteral("<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><cStat>104</cStat>"
                       "<protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe><nProt>111</nProt></infProt></protNFe>"
                       "<protNFe versao=\"4.00\"><infProt><chNFe>%2</chNFe><nProt>222</nProt></infProt></protNFe>"
                       "</retConsReciNFe>")
            .arg(outra, kChave));
    const QString r = p.GerarXML();
    // The number found in the reply is also written back to the field.
    EXPECT_EQ(p.nProt, QStringLiteral("222"));
    // The reply has no Id on infProt; it is added as ID followed by the protocol number.
    EXPECT_TRUE(r.contains(QStringLiteral("<infProt Id=\"ID222\"><chNFe>%1</chNFe><nProt>222</nProt>").arg(kChave)))
        << r.toStdString();
    // The key itself contains no 111, so finding it could only mean that the other protocol leaked
    // in.
    EXPECT_FALSE(r.contains(QStringLiteral("111")));

    // the note's protocol without a number: no processed document
    TProcDFe q = NovoProcNFe(QStringLiteral("4.00"));
    q.PathDFe = p.PathDFe;
    // The key matches but nProt is empty, and that ends in an empty result rather than an
    // exception.
    q.PathRetConsReciDFe = Gravar(dir, QStringLiteral("rec2.xml"),
                                  QStringLiteral("<retConsReciNFe><protNFe><infProt><chNFe>%1</chNFe><nProt/></infProt>"
                                                 "</protNFe></retConsReciNFe>")
                                      .arg(kChave));
    EXPECT_EQ(q.GerarXML(), QString());
}

// For a cancelled note the protocol is put together from three places: number and time from the
// cancellation (999 at 11:00), digest from the original protocol, and environment, version, status
// and reason from the reply's root. The original number 111 and its time must not survive.
TEST(ProcDFe, ProtocoloDaConsultaDeUmaNotaCancelada)
{
    QTemporaryDir dir;
    TProcDFe p = NovoProcNFe(QStringLiteral("4.00"));
    p.PathDFe = Gravar(dir, QStringLiteral("nfe.xml"), kNFe);
    p.PathRetConsSitDFe =
        Gravar(dir, QStringLiteral("sit.xml"),
               QStringLiteral("<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>101</cStat>"
                              "<xMotivo>Cancelamento de NF-e homologado</xMotivo><chNFe>%1</chNFe><protNFe><infProt>"
                              "<dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto><nProt>111</nProt><digVal>d=</digVal>"
                              "</infProt></protNFe><retCancNFe><infCanc><dhRecbto>2026-12-15T11:00:00-03:00</dhRecbto>"
                              "<nProt>999</nProt></infCanc></retCancNFe></retConsSitNFe>")
                   .arg(kChave));
    EXPECT_TRUE(p.GerarXML().endsWith(
        QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID999\"><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                       "<chNFe>%1</chNFe><dhRecbto>2026-12-15T11:00:00-03:00</dhRecbto><nProt>999</nProt>"
                       "<digVal>d=</digVal><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
                       "<cMsg></cMsg><xMsg></xMsg></infProt></protNFe></nfeProc>")
            .arg(kChave)));
}

// Unlike incomplete texts, which give an empty result, a missing file or a document without a key
// raises an exception with its own message.
TEST(ProcDFe, ArquivosQueFaltamLevantam)
{
    QTemporaryDir dir;
    TProcDFe semArquivo = NovoProcNFe(QStringLiteral("4.00"));
    semArquivo.PathDFe = dir.filePath(QStringLiteral("nao-existe.xml"));
    EXPECT_EQ(Falha(semArquivo), QString::fromUtf8("Arquivo não encontrado"));

    TProcDFe semChave = NovoProcNFe(QStringLiteral("4.00"));
    // This file exists and can be read; what it lacks is an Id from which to take the key.
    semChave.PathDFe = Gravar(dir, QStringLiteral("nfe.xml"), QStringLiteral("<NFe><infNFe/></NFe>"));
    EXPECT_EQ(Falha(semChave), QStringLiteral("Numero da chave da DFe:Nenhum valor informado"));

    TProcDFe semResposta = NovoProcNFe(QStringLiteral("4.00"));
    // The document is valid here, so the error can only come from the reply's path.
    semResposta.PathDFe = Gravar(dir, QStringLiteral("nfe2.xml"), kNFe);
    semResposta.PathRetConsSitDFe = dir.filePath(QStringLiteral("sit.xml"));
    EXPECT_EQ(Falha(semResposta), QString::fromUtf8("Arquivo não encontrado"));
}

// A failed attachment returns false, logs one reason and leaves the signed XML exactly as it was;
// only a complete document and protocol replace it.
TEST(ProcDFe, NotaNuncaFicaSemOXmlAssinado)
{
    const QString assinado =
        QString(kNFe).replace(QStringLiteral("</infNFe>"), QStringLiteral("</infNFe><Signature>s</Signature>"));
    struct Caso {
        QString documento, protocolo;
        // A fragment that the logged message must contain, telling which part was refused.
        const char* motivo;
    };
    for (const Caso& c :
         {Caso{assinado, {}, "protNFe"}, Caso{QStringLiteral("<NFe><infNFe/></NFe>"), kProt, "grupo NFe"},
          Caso{{}, kProt, "assinado"}}) {
        TKvNFe kv;
        QStringList log;
        kv.OnGerarLog = [&](const QString& m, bool&) { log << m; };
        NotaFiscal& n = kv.NotasFiscais().Add();
        n.SetXMLOriginal(assinado);
        // Read back from the note, so the comparison holds whatever form SetXMLOriginal stores.
        const QString antes = n.XMLOriginal();
        EXPECT_FALSE(AnexarNFeProc(n, QStringLiteral("4.00"), c.documento, c.protocolo));
        EXPECT_EQ(n.XMLOriginal(), antes);
        EXPECT_EQ(n.XMLAssinadoAtual(), antes);
        // Must stop the test on failure, because front() on an empty list is not allowed.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.front().contains(QString::fromLatin1(c.motivo))) << log.front().toStdString();
    }
    TKvNFe kv;
    NotaFiscal& n = kv.NotasFiscais().Add();
    n.SetXMLOriginal(assinado);
    EXPECT_TRUE(AnexarNFeProc(n, QStringLiteral("4.00"), n.XMLOriginal(), kProt));
    // The declaration is removed first, so the check holds whether or not the stored XML has one.
    EXPECT_TRUE(SemDeclaracaoXml(n.XMLOriginal()).startsWith(QStringLiteral("<nfeProc ")));
    EXPECT_EQ(n.XMLAssinadoAtual(), n.XMLOriginal());
}

} // namespace
