/*
 * Feeds hand-written NFe XML texts to TNFeXmlReader and compares the filled TNFe model, or the
 * error text, with literal values. Documento builds the XML from a body, an identification block,
 * a layout version and trailing groups, and a Leitura pairs a fresh model `nfe` with a reader `r`.
 * Ler runs a read that should succeed, while Falha yields the error text of one that should not.
 * The tests move from the outer frame (root, version, protocol, namespaces, encoding) to
 * identification and then to the parties. Many of them preset a model field first, to tell a value
 * that was read from one that was left alone.
 */
#include "dfe/codes/EKvException.h"
#include "dfe/xml/KvXmlDocument.h"
#include "nfe/model/KvNFeClasses.h"
#include "nfe/model/KvNFeXmlReader.h"
#include "LeituraNFeTeste.h"

#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kalvo::nfe {
namespace {

using namespace teste;

// ---- frame

TEST(LeitorNFeQuadro, TabelaDeErros)
{
    // One row per failing input. The expected message is the full text and not a fragment, so
    // rewording an error in the reader means changing the row here as well.
    struct Caso {
        // The label goes only to SCOPED_TRACE, which prints it when a row fails; without it the
        // loop would not show which input broke.
        const char* nome;
        QString xml;
        QString mensagem;
    };
    // Several rows end in ": " with nothing after it. There the tag is missing, its text is taken
    // as empty, and the enum conversion rejects the empty text. "PISNT sem CST" is one of these,
    // whereas "tpAmb 3" shows the rejected text after the colon. The ISSQN case runs for 4.00 and
    // again for 3.10 because both layouts require indIncentivo.
    const Caso casos[] = {
        {"vazio", QString(), QStringLiteral("Arquivo xml da Nfe não carregado.")},
        {"sem infNFe", QStringLiteral("<NFe><outro/></NFe>"), QStringLiteral("Arquivo xml incorreto.")},
        {"sem Id", QStringLiteral("<NFe><infNFe versao=\"4.00\"/></NFe>"),
         QStringLiteral("Não encontrei o atributo: Id")},
        {"sem versao", QStringLiteral("<NFe><infNFe Id=\"NFe1\"/></NFe>"),
         QStringLiteral("Não encontrei o atributo: versao")},
        {"infProt sem tpAmb",
         QStringLiteral("<nfeProc><protNFe><infProt><cStat>100</cStat></infProt></protNFe></nfeProc>"),
         QStringLiteral("A tag <tpAmb> está ausente no grupo <infProt> do XML carregado.")},
        {"tpAmb 3", Documento({}, QString::fromLatin1(IdeMinima).replace("<tpAmb>2<", "<tpAmb>3<")),
         QStringLiteral("Valor string inválido para TKvTipoAmbiente: 3")},
        {"indPag desconhecido", Documento({}, QString::fromLatin1(IdeMinima) + QStringLiteral("<indPag>7</indPag>")),
         QStringLiteral("Valor string inválido para TIndicadorPagamento: 7")},
        {"PISNT sem CST", Documento(Item(QStringLiteral("<PIS><PISNT></PISNT></PIS>"))),
         QStringLiteral("Valor string inválido para TCSTPIS: ")},
        {"ISSQN sem indIncentivo", Documento(Item(QStringLiteral("<ISSQN><vBC>1.00</vBC></ISSQN>"))),
         QStringLiteral("Valor string inválido para TindIncentivo: ")},
        {"ISSQN 3.10 sem indIncentivo",
         Documento(Item(QStringLiteral("<ISSQN><vBC>1.00</vBC></ISSQN>")), QString::fromLatin1(IdeMinima),
                   QStringLiteral("3.10")),
         QStringLiteral("Valor string inválido para TindIncentivo: ")},
        {"dest 4.00 sem indIEDest", Documento(QStringLiteral("<dest><CPF>12345678909</CPF></dest>")),
         QStringLiteral("Valor string inválido para TindIEDest: ")},
        {"tpIntegra desconhecido",
         Documento(QStringLiteral("<pag><detPag><tPag>03</tPag><vPag>1.00</vPag><card><tpIntegra>9</tpIntegra>"
                                  "</card></detPag></pag>")),
         QStringLiteral("Valor string inválido para TtpIntegra: 9")},
        {"cRegTrib desconhecido",
         Documento(QStringLiteral("<total><ISSQNtot><cRegTrib>8</cRegTrib></ISSQNtot></total>")),
         QStringLiteral("Valor string inválido para TRegTribISSQN: 8")},
        {"CST IBS/CBS desconhecido", Documento(Item(QStringLiteral("<IBSCBS><CST>999</CST></IBSCBS>"))),
         QStringLiteral("Valor string inválido para TCSTIBSCBS: 999")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new model and reader for each row, so that fields filled before one row's error cannot
        // influence the next.
        Leitura l;
        // The comparison is exact, trailing space included, which matters for the rows whose
        // rejected text is empty.
        EXPECT_EQ(l.Falha(c.xml), c.mensagem);
    }
}

// Covers the two failures that come before any field is looked at: no model to fill, and text that
// the XML parser refuses. Constructing the reader with a null model and setting Arquivo are both
// accepted; the complaint comes from LerXml.
TEST(LeitorNFeQuadro, SemModeloETextoQueNaoEhXml)
{
    TNFeXmlReader semModelo(nullptr);
    // A valid document is loaded here so that the missing model is the one thing wrong and must be
    // what the message names.
    semModelo.Arquivo = Documento({});
    try {
        semModelo.LerXml();
        // Reached only if LerXml returns normally. ADD_FAILURE records the failure without
        // throwing, so the catch block below does not mistake it for the expected exception.
        ADD_FAILURE() << "leu sem modelo";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Destino não informado, informe a classe [TNFe] de destino."));
    }

    // The first text has no markup at all. The second starts as a proper document, with a good Id
    // and version, but is never closed, so it has to fail as XML and not on one of the attribute
    // checks.
    for (const char* texto : {"isto nao e xml", "<NFe><infNFe Id=\"NFe1\" versao=\"4.00\">"}) {
        SCOPED_TRACE(texto);
        Leitura l;
        l.r.Arquivo = QString::fromLatin1(texto);
        // Only the exception type is fixed here, not the message, since the wording of a syntax
        // error depends on where parsing stopped.
        EXPECT_THROW(l.r.LerXml(), EKvXmlException);
    }
}

// The version attribute accepts a decimal comma as well as a point: "4,00" gives 4.0. Text that is
// not wholly a number stops the read, because the version decides which fields the rest of the
// read looks for.
TEST(LeitorNFeQuadro, VersaoComVirgulaEVersaoInvalida)
{
    Leitura l;
    l.Ler(Documento({}, QString::fromLatin1(IdeMinima), QStringLiteral("4,00")));
    EXPECT_DOUBLE_EQ(l.nfe.infNFe.Versao, 4.0);
    // The Id is stored as written, with its "NFe" prefix in front of the key. Code that wants the
    // bare key has to strip the prefix itself.
    EXPECT_EQ(l.nfe.infNFe.ID, QStringLiteral("NFe") + Chave);

    // "nan" is a word that many number parsers accept, and "4.00a" begins with a valid number, so
    // neither a plain conversion nor a prefix match would be strict enough. The empty text is a
    // different case from the absent attribute in the error table above.
    for (const char* versao : {"abc", "", "nan", "4.00a"}) {
        SCOPED_TRACE(versao);
        Leitura invalida;
        // A non-empty message is enough; these inputs share the fact that they fail, not a common
        // wording.
        EXPECT_FALSE(invalida.Falha(Documento({}, QString::fromLatin1(IdeMinima), QString::fromLatin1(versao))).isEmpty());
    }
}

TEST(LeitorNFeQuadro, RaizesEProtocolo)
{
    // The protocol values differ from one another, so a field stored in the wrong place shows up.
    // The %1 marker inside chNFe receives the same key that the document uses.
    const QString prot = QStringLiteral(
        "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><tpAmb>2</tpAmb><verAplic>SP_NFE_1</verAplic>"
        "<chNFe>%1</chNFe><dhRecbto>2024-05-10T14:31:02-03:00</dhRecbto><nProt>135240000000001</nProt>"
        "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg>7</cMsg>"
        "<xMsg>ok</xMsg></infProt></protNFe>")
                             .arg(Chave);
    const QString nfe = Documento({});

    // Both wrapper names have to be accepted, and each must give the protocol and the document it
    // encloses.
    for (const char* raiz : {"nfeProc", "procNFe"}) {
        SCOPED_TRACE(raiz);
        Leitura l;
        // The three-argument form of arg fills all markers in one pass, so a percent sign in the
        // inserted XML is not taken for another marker. %1 stands twice in the pattern, for the
        // opening and the closing tag of the root.
        l.Ler(QStringLiteral("<%1 xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">%2%3</%1>")
                  .arg(QString::fromLatin1(raiz), nfe, prot));
        const TProcDFe& p = l.nfe.procNFe;
        EXPECT_EQ(p.tpAmb, TKvTipoAmbiente::taHomologacao);
        EXPECT_EQ(p.verAplic, QStringLiteral("SP_NFE_1"));
        // The XML tag is chNFe but the model field is chDFe; a search for the tag name alone will
        // not find where the value ends up.
        EXPECT_EQ(p.chDFe, Chave);
        // Formatting as ISO text checks the clock time and the offset together. Comparing two
        // QDateTime values would compare instants and accept another offset.
        EXPECT_EQ(p.dhRecbto.toString(Qt::ISODate), QStringLiteral("2024-05-10T14:31:02-03:00"));
        EXPECT_EQ(p.nProt, QStringLiteral("135240000000001"));
        EXPECT_EQ(p.digVal, QStringLiteral("abc="));
        EXPECT_EQ(p.cStat, 100);
        EXPECT_EQ(p.xMotivo, QStringLiteral("Autorizado o uso da NF-e"));
        EXPECT_EQ(p.cMsg, 7);
        EXPECT_EQ(p.xMsg, QStringLiteral("ok"));
        // The wrapped document has to be read as well as the protocol, so its number is checked
        // next to the protocol fields.
        EXPECT_EQ(l.nfe.Ide.nNF, 100);
    }

    // Without a protocol the one already in the model stays.
    Leitura semProt;
    // Preset before the read: a wrapper without protNFe must not clear procNFe, so "999" has to
    // survive while the document's own fields are filled.
    semProt.nfe.procNFe.nProt = QStringLiteral("999");
    semProt.Ler(QStringLiteral("<nfeProc>%1</nfeProc>").arg(nfe));
    EXPECT_EQ(semProt.nfe.procNFe.nProt, QStringLiteral("999"));
    EXPECT_EQ(semProt.nfe.Ide.nNF, 100);

    // Without the document only the protocol is read.
    Leitura soProt;
    // A wrapper holding just a protocol is accepted, although a bare NFe root without infNFe is an
    // error in the table above. The zero number and empty ID below confirm that no document data
    // was invented.
    soProt.Ler(QStringLiteral("<nfeProc>%1</nfeProc>").arg(prot));
    EXPECT_EQ(soProt.nfe.procNFe.cStat, 100);
    EXPECT_EQ(soProt.nfe.Ide.nNF, 0);
    EXPECT_TRUE(soProt.nfe.infNFe.ID.isEmpty());

    // Any other root name is the document itself.
    Leitura outra;
    // replace changes the string in place, so it works on a copy. The search texts "<NFe " and
    // "</NFe>" match the root's tags but not infNFe, whose tags have "inf" before "NFe".
    outra.Ler(QString(nfe)
                  .replace(QStringLiteral("<NFe "), QStringLiteral("<Documento "))
                  .replace(QStringLiteral("</NFe>"), QStringLiteral("</Documento>")));
    EXPECT_EQ(outra.nfe.Ide.nNF, 100);
}

// A document with every element prefixed, or in another namespace, reads as the plain one.
TEST(LeitorNFeQuadro, PrefixoENamespaceNaoImportam)
{
    // The body has an issuer with a nested address, a recipient, an item with a tax group, and a
    // group outside infNFe, so name lookup is tried at several depths and not just at the root.
    const QString base = Documento(QString::fromLatin1(EmitMinimo)
                                       + QStringLiteral("<dest><CPF>12345678909</CPF><xNome>ANA</xNome>"
                                                        "<indIEDest>9</indIEDest></dest>")
                                       + Item(QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN>"
                                                             "</ICMSSN102></ICMS>")),
                                   QString::fromLatin1(IdeMinima),
                                   QStringLiteral("4.00"),
                                   QStringLiteral("<infNFeSupl><qrCode>https://qr?p=1</qrCode></infNFeSupl>"));
    QString prefixado = base;
    // Puts the prefix after "<" or "</" when a letter follows: "<emit>" becomes "<nfe:emit>" and
    // "</emit>" becomes "</nfe:emit>". Attributes are left alone because they do not follow a "<".
    prefixado.replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z])")), QStringLiteral("<\\1nfe:\\2"));
    // Declares the prefix that the tags have just been given. Without this the prefix would have
    // no namespace bound to it, and the text would no longer be an equivalent document.
    prefixado.replace(QStringLiteral("xmlns="), QStringLiteral("xmlns:nfe="));
    QString outroNs = base;
    // Here only the namespace URI changes and the tag names stay the same, so this variant fails
    // if the reader ever starts to compare URIs.
    outroNs.replace(QStringLiteral("http://www.portalfiscal.inf.br/nfe"), QStringLiteral("urn:outro"));
    QString semNs = base;
    semNs.replace(QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""), QString());

    for (const QString& xml : {base, prefixado, outroNs, semNs}) {
        SCOPED_TRACE(xml.left(60).toStdString());
        Leitura l;
        l.Ler(xml);
        EXPECT_EQ(l.nfe.Ide.nNF, 100);
        EXPECT_EQ(l.nfe.Emit.CNPJCPF, QStringLiteral("11222333000181"));
        EXPECT_EQ(l.nfe.Emit.EnderEmit.CEP, 1001000);
        EXPECT_EQ(l.nfe.Dest.xNome, QStringLiteral("ANA"));
        EXPECT_EQ(l.nfe.Dest.indIEDest, TindIEDest::inNaoContribuinte);
        // ASSERT and not EXPECT, because the next line takes item 0; with an empty list the test
        // has to stop here.
        ASSERT_EQ(l.nfe.Det.Count(), 1);
        EXPECT_EQ(l.nfe.Det.Items(0).Imposto.ICMS.CSOSN, TCSOSNIcms::csosn102);
        EXPECT_EQ(l.nfe.infNFeSupl.qrCode, QStringLiteral("https://qr?p=1"));
    }
}

TEST(LeitorNFeQuadro, SuplementoAssinaturaEAplicativo)
{
    // Signature declares its own namespace inside the document, and the QR text is wrapped in
    // CDATA and contains "|". Both have to read like ordinary content.
    const QString depois = QStringLiteral(
        "<infNFeSupl><qrCode><![CDATA[https://qr?p=1|2]]></qrCode><urlChave>https://chave</urlChave></infNFeSupl>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe%1\">"
        "<DigestValue>dig=</DigestValue></Reference></SignedInfo><SignatureValue>sig=</SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate>cert=</X509Certificate></X509Data></KeyInfo></Signature>")
                               .arg(Chave);
    // infPAA carries a SignatureValue of its own. It is "paa=" here against "sig=" in the document
    // signature, so that picking up the wrong one would be noticed.
    const QString paa = QStringLiteral(
        "<infPAA><CNPJPAA>99888777000166</CNPJPAA><PAASignature><SignatureValue>paa=</SignatureValue>"
        "<RSAKeyValue><Modulus>mod=</Modulus><Exponent>AQAB</Exponent></RSAKeyValue></PAASignature></infPAA>");

    // The application signature is read inside infNFe, as the official layout puts it, and beside it.
    for (bool dentro : {true, false}) {
        SCOPED_TRACE(dentro);
        Leitura l;
        // The two conditional expressions put the group in exactly one place per pass: in the body
        // when dentro is true, in the trailing text when it is false. The expectations below are
        // the same for both.
        l.Ler(Documento(dentro ? paa : QString(), QString::fromLatin1(IdeMinima), QStringLiteral("4.00"),
                        depois + (dentro ? QString() : paa)));
        EXPECT_EQ(l.nfe.infNFeSupl.qrCode, QStringLiteral("https://qr?p=1|2"));
        EXPECT_EQ(l.nfe.infNFeSupl.urlChave, QStringLiteral("https://chave"));
        EXPECT_EQ(l.nfe.signature.URI, QStringLiteral("#NFe") + Chave);
        EXPECT_EQ(l.nfe.signature.DigestValue, QStringLiteral("dig="));
        EXPECT_EQ(l.nfe.signature.SignatureValue, QStringLiteral("sig="));
        EXPECT_EQ(l.nfe.signature.X509Certificate, QStringLiteral("cert="));
        EXPECT_EQ(l.nfe.infPAA.CNPJPAA, QStringLiteral("99888777000166"));
        EXPECT_EQ(l.nfe.infPAA.SignatureValue, QStringLiteral("paa="));
        EXPECT_EQ(l.nfe.infPAA.Modulus, QStringLiteral("mod="));
        EXPECT_EQ(l.nfe.infPAA.Exponent, QStringLiteral("AQAB"));
    }

    // CDATA markers that reached the text (escaped) are taken off too.
    Leitura escapado;
    escapado.Ler(Documento({}, QString::fromLatin1(IdeMinima), QStringLiteral("4.00"),
                           QStringLiteral("<infNFeSupl><qrCode>&lt;![CDATA[https://qr?p=3]]&gt;</qrCode></infNFeSupl>")));
    EXPECT_EQ(escapado.nfe.infNFeSupl.qrCode, QStringLiteral("https://qr?p=3"));
}

// The text keeps its accents whatever the declaration says: Arquivo is already decoded, and a
// file or stream in the 8-bit code page is decoded on loading.
TEST(LeitorNFeQuadro, AcentosDoTextoDoArquivoEDoFluxo)
{
    // The ampersand has to be escaped for the text to be well-formed XML. The parser turns it
    // back, so the expected name has a plain "&".
    const QString corpo = QStringLiteral("<emit><CNPJ>1</CNPJ><xNome>AÇÚCAR & CAFÉ</xNome></emit>").replace("&", "&amp;");
    for (const char* declaracao : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", ""}) {
        SCOPED_TRACE(declaracao);
        Leitura l;
        // The declaration is put in front of a QString, which holds characters and not bytes. An
        // encoding named there must have no effect; decoding again as ISO-8859-1 would damage the
        // accents.
        l.Ler(QString::fromLatin1(declaracao) + Documento(corpo));
        EXPECT_EQ(l.nfe.Emit.xNome, QStringLiteral("AÇÚCAR & CAFÉ"));
    }
    const QString latin1 = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + Documento(corpo);
    // Both byte forms carry the ISO-8859-1 declaration, which is true for the first and false for
    // the second. "Ç" is the byte C7 in Latin-1 and the pair C3 87 in UTF-8, so obeying the
    // declaration blindly would garble the second form.
    for (const QByteArray& bytes : {latin1.toLatin1(), latin1.toUtf8()}) {
        QBuffer fluxo;
        // The bytes are set before opening because QBuffer ignores setData while it is open.
        fluxo.setData(bytes);
        ASSERT_TRUE(fluxo.open(QIODevice::ReadOnly));
        Leitura l;
        // This test goes through CarregarArquivo instead of Ler, since the decoding under test
        // happens while loading. The load has to come before LerXml, which parses what was loaded.
        ASSERT_TRUE(l.r.CarregarArquivo(fluxo));
        ASSERT_TRUE(l.r.LerXml());
        EXPECT_EQ(l.nfe.Emit.xNome, QStringLiteral("AÇÚCAR & CAFÉ"));
    }
}

// ---- identification

TEST(LeitorNFeIde, CamposDoLayout400)
{
    // Appends the optional fields to the minimal block, then five NFref entries, one for each kind
    // of referenced document, so that each form of reference is taken once.
    const QString ide = QString::fromLatin1(IdeMinima)
        + QStringLiteral("<dhSaiEnt>2024-05-10T15:00:00Z</dhSaiEnt><dPrevEntrega>2024-05-20</dPrevEntrega>"
                         "<cMunFGIBS>3550308</cMunFGIBS><tpNFDebito>02</tpNFDebito><tpNFCredito>03</tpNFCredito>"
                         "<indIntermed>1</indIntermed><dhCont>2024-05-10T14:00:00</dhCont><xJust>SEFAZ FORA DO AR</xJust>"
                         "<cIndOp>123</cIndOp>"
                         "<NFref><refNFe>35240511222333000181550010000000011000000019</refNFe></NFref>"
                         "<NFref><refNF><cUF>35</cUF><AAMM>2405</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
                         "<serie>2</serie><nNF>33</nNF></refNF></NFref>"
                         "<NFref><refNFP><cUF>31</cUF><AAMM>2404</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE>"
                         "<mod>04</mod><serie>0</serie><nNF>7</nNF></refNFP></NFref>"
                         "<NFref><refCTe>35240511222333000181570010000000011000000011</refCTe></NFref>"
                         "<NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref>");
    Leitura l;
    l.Ler(Documento({}, ide));
    const TIde& i = l.nfe.Ide;
    EXPECT_EQ(i.cUF, 35);
    EXPECT_EQ(i.cNF, 12345678);
    EXPECT_EQ(i.natOp, QStringLiteral("VENDA"));
    EXPECT_EQ(i.indPag, TIndicadorPagamento::ipNenhum); // absent
    EXPECT_EQ(i.modelo, 65);
    EXPECT_EQ(i.dEmi.toString(Qt::ISODate), QStringLiteral("2024-05-10T14:30:00-03:00"));
    EXPECT_EQ(i.dSaiEnt, QDateTime(QDate(2024, 5, 10), QTime(15, 0), Qt::UTC));
    // Equality of QDateTime compares instants, so the line above would also accept 12:00 at
    // -03:00. This check makes sure that "Z" was kept as offset zero.
    EXPECT_EQ(i.dSaiEnt.offsetFromUtc(), 0);
    EXPECT_EQ(i.dPrevEntrega, QDate(2024, 5, 20));
    EXPECT_EQ(i.tpNF, TTipoNFe::tnSaida);
    EXPECT_EQ(i.idDest, TDestinoOperacao::doInterna);
    EXPECT_EQ(i.cMunFGIBS, 3550308);
    EXPECT_EQ(i.tpImp, TKvTipoImpressao::tiNFCe);
    EXPECT_EQ(i.tpEmis, TKvTipoEmissao::teNormal);
    EXPECT_EQ(i.cDV, 9);
    EXPECT_EQ(i.tpAmb, TKvTipoAmbiente::taHomologacao);
    EXPECT_EQ(i.tpNFDebito, TtpNFDebito::tdAnulacao);
    EXPECT_EQ(i.tpNFCredito, TtpNFCredito::tcRetorno);
    EXPECT_EQ(i.indFinal, TConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(i.indPres, TPresencaComprador::pcPresencial);
    EXPECT_EQ(i.indIntermed, TindIntermed::iiOperacaoComIntermediador);
    EXPECT_EQ(i.dhCont.toString(Qt::ISODate), QStringLiteral("2024-05-10T14:00:00"));
    EXPECT_EQ(i.xJust, QStringLiteral("SEFAZ FORA DO AR"));
    EXPECT_EQ(i.cIndOp, QStringLiteral("123"));
    // The references stay in document order; the index checks that follow rely on it.
    ASSERT_EQ(i.NFref.Count(), 5);
    EXPECT_EQ(i.NFref.Items(0).refNFe, QStringLiteral("35240511222333000181550010000000011000000019"));
    EXPECT_EQ(i.NFref.Items(1).RefNF.AAMM, QStringLiteral("2405"));
    EXPECT_EQ(i.NFref.Items(1).RefNF.modelo, 1);
    EXPECT_EQ(i.NFref.Items(1).RefNF.nNF, 33);
    // A CPF and a CNPJ share the one field CNPJCPF in the model, so the producer's CPF lands
    // there.
    EXPECT_EQ(i.NFref.Items(2).RefNFP.CNPJCPF, QStringLiteral("12345678909"));
    // The model code is text in this group, yet "04" reads as "4": the leading zero is lost even
    // though the field is a string. nCOO further down keeps its zeros.
    EXPECT_EQ(i.NFref.Items(2).RefNFP.modelo, QStringLiteral("4"));
    EXPECT_EQ(i.NFref.Items(3).refCTe, QStringLiteral("35240511222333000181570010000000011000000011"));
    EXPECT_EQ(i.NFref.Items(4).RefECF.modelo, TECFModRef::ECFModRef2D);
    EXPECT_EQ(i.NFref.Items(4).RefECF.nCOO, QStringLiteral("000123"));
}

// Checks that a timestamp is neither shifted to the machine's time zone nor given an offset it did
// not have. Five spellings of 14:30 are read, and then a word that is no date must stop the read.
TEST(LeitorNFeIde, DataHoraComFusoComZESemFuso)
{
    // The time as written; the offset, when there is one ("Z" is +00:00), stays with it.
    struct Caso {
        const char* texto;
        const char* lido;
    };
    // The last row also carries a fraction of a second. Qt::ISODate prints none, so the expected
    // text leaves it out, and the QTime comparison below shows that the milliseconds were really
    // dropped.
    for (const Caso& c : {Caso{"2024-05-10T14:30:00-03:00", "2024-05-10T14:30:00-03:00"},
                          Caso{"2024-05-10T14:30:00-04:00", "2024-05-10T14:30:00-04:00"},
                          Caso{"2024-05-10T14:30:00Z", "2024-05-10T14:30:00Z"}, // UTC, no longer local
                          Caso{"2024-05-10T14:30:00", "2024-05-10T14:30:00"},
                          Caso{"2024-05-10T14:30:00.123+01:00", "2024-05-10T14:30:00+01:00"}}) {
        SCOPED_TRACE(c.texto);
        Leitura l;
        l.Ler(Documento({}, QString::fromLatin1(IdeMinima)
                                .replace(QStringLiteral("2024-05-10T14:30:00-03:00"), QString::fromLatin1(c.texto))));
        EXPECT_EQ(l.nfe.Ide.dEmi.toString(Qt::ISODate), QString::fromLatin1(c.lido));
        // The wall clock must be 14:30 whatever the offset. A conversion to local time would pass
        // on some machines and fail on others.
        EXPECT_EQ(l.nfe.Ide.dEmi.time(), QTime(14, 30));
    }
    Leitura invalida;
    EXPECT_FALSE(invalida.Falha(Documento({}, QString::fromLatin1(IdeMinima)
                                                  .replace(QStringLiteral("2024-05-10T14:30:00-03:00"),
                                                           QStringLiteral("ontem"))))
                     .isEmpty());
}

// Two kinds of lenient reading in the identification block: a numeric code that is zero, empty or
// absent, and a purpose code that is not known.
TEST(LeitorNFeIde, CodigoNumericoZeroECodigosFlexiveis)
{
    for (const char* cnf : {"<cNF>00000000</cNF>", "<cNF></cNF>", ""}) {
        SCOPED_TRACE(cnf);
        Leitura l;
        l.Ler(Documento({}, QString::fromLatin1(IdeMinima).replace(QStringLiteral("<cNF>12345678</cNF>"),
                                                                   QString::fromLatin1(cnf))));
        // All three spellings give -2 and not 0. Code that uses cNF therefore cannot tell a code
        // of zeros from a missing tag, and must not take a negative value for a code found in the
        // XML.
        EXPECT_EQ(l.nfe.Ide.cNF, -2);
    }
    // finNFe 9 is unknown to a flag conversion: the first value, no error.
    Leitura l;
    // Preset to something other than the expected result. If the reader just skipped the unknown
    // code, the old value would remain and the check below would fail.
    l.nfe.Ide.finNFe = TFinalidadeNFe::fnDevolucao;
    l.Ler(Documento({}, QString::fromLatin1(IdeMinima).replace(QStringLiteral("<finNFe>1<"), QStringLiteral("<finNFe>9<"))));
    EXPECT_EQ(l.nfe.Ide.finNFe, TFinalidadeNFe::fnNormal);
}

// Reads a 2.00 document that also contains fields the reader takes only from later layouts. The
// old dates must be read and the newer fields ignored, even though their tags are there.
TEST(LeitorNFeIde, Layout200LeDatasAntigasEIgnoraCamposNovos)
{
    // The newer tags carry values that differ from the expected ones, such as idDest 2 against
    // doInterna, so a version check that was dropped would be seen.
    const QString ide = QStringLiteral(
        "<cUF>35</cUF><cNF>1</cNF><natOp>VENDA</natOp><indPag>1</indPag><mod>55</mod><serie>1</serie><nNF>5</nNF>"
        "<dEmi>2010-03-04</dEmi><dSaiEnt>2010-03-05</dSaiEnt><hSaiEnt>08:15:30</hSaiEnt><tpNF>0</tpNF>"
        "<idDest>2</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>1</tpAmb>"
        "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>2</indPres><indIntermed>1</indIntermed>"
        "<tpNFDebito>02</tpNFDebito><procEmi>0</procEmi><verProc>X</verProc>");
    const QString dest = QStringLiteral("<dest><CNPJ>11222333000181</CNPJ><idEstrangeiro>X1</idEstrangeiro>"
                                        "<xNome>B</xNome><IE>123</IE><IM>55</IM></dest>");
    Leitura l;
    // Preset so that the outcome is visible. In 4.00 a recipient without indIEDest is an error; in
    // 2.00 the field is not looked at, and the model keeps inIsento.
    l.nfe.Dest.indIEDest = TindIEDest::inIsento;
    l.Ler(Documento(dest, ide, QStringLiteral("2.00")));
    const TIde& i = l.nfe.Ide;
    // The old layout gives only a date, which becomes midnight in local time. The time of
    // departure has its own tag and goes to hSaiEnt instead of being merged into dSaiEnt.
    EXPECT_EQ(i.dEmi, QDateTime(QDate(2010, 3, 4), QTime(0, 0)));
    EXPECT_EQ(i.dSaiEnt, QDateTime(QDate(2010, 3, 5), QTime(0, 0)));
    EXPECT_EQ(i.hSaiEnt, QTime(8, 15, 30));
    EXPECT_EQ(i.indPag, TIndicadorPagamento::ipPrazo);
    EXPECT_EQ(i.tpNF, TTipoNFe::tnEntrada);
    EXPECT_EQ(i.idDest, TDestinoOperacao::doInterna);
    EXPECT_EQ(i.indFinal, TConsumidorFinal::cfNao);
    EXPECT_EQ(i.indPres, TPresencaComprador::pcNao);
    EXPECT_EQ(i.indIntermed, TindIntermed::iiSemOperacao);
    EXPECT_EQ(i.tpNFDebito, TtpNFDebito::tdNenhum);
    EXPECT_EQ(l.nfe.Dest.CNPJCPF, QStringLiteral("11222333000181"));
    EXPECT_EQ(l.nfe.Dest.IE, QStringLiteral("123"));
    // Both tags are present in the recipient, but the old layout does not read them, so the fields
    // stay empty while CNPJ and IE are filled.
    EXPECT_TRUE(l.nfe.Dest.idEstrangeiro.isEmpty());
    EXPECT_TRUE(l.nfe.Dest.IM.isEmpty());
    EXPECT_EQ(l.nfe.Dest.indIEDest, TindIEDest::inIsento);
}

// ---- parties

TEST(LeitorNFePartes, EmitenteDestinatarioELocais)
{
    // Names written with "&amp;amp;" are escaped twice. The XML parser takes off one level and
    // leaves "&amp;" in the text; the expectations below show which parties get a second decoding
    // and which do not.
    const QString corpo = QStringLiteral(
        "<emit><CNPJ></CNPJ><CPF>12345678909</CPF><xNome>JOSÉ &amp;amp; FILHOS</xNome><xFant>ZÉ</xFant>"
        "<enderEmit><xLgr>RUA</xLgr><nro>1</nro><xCpl>SALA 2</xCpl><xBairro>B</xBairro><cMun>3550308</cMun>"
        "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><fone>1133334444</fone></enderEmit>"
        "<IE>123</IE><IEST>456</IEST><IM>789</IM><CNAE>4711302</CNAE><CRT>3</CRT></emit>"
        "<avulsa><CNPJ>00394460000141</CNPJ><xOrgao>SEFAZ</xOrgao><matr>1</matr><xAgente>FISCAL</xAgente>"
        "<UF>SP</UF><nDAR>9</nDAR><dEmi>2024-05-01</dEmi><vDAR>12,50</vDAR><repEmi>R1</repEmi><dPag>2024-05-02</dPag></avulsa>"
        "<dest><CNPJ>11222333000181</CNPJ><CPF>12345678909</CPF><xNome>ANA &amp;amp; BIA &amp;#233;</xNome>"
        "<enderDest><xLgr>AV</xLgr><nro>2</nro><xBairro>C</xBairro><cMun>3304557</cMun><xMun>RIO</xMun><UF>RJ</UF>"
        "<CEP>20000000</CEP><cPais>1058</cPais><xPais>Brasil</xPais></enderDest><indIEDest>1</indIEDest>"
        "<IE>12345</IE><ISUF>S1</ISUF><IM>M1</IM><email>ana@x.com</email></dest>"
        "<retirada><CNPJ>11222333000181</CNPJ><xNome>DEPÓSITO &amp;amp; CIA</xNome><xLgr>R</xLgr><nro>3</nro>"
        "<xBairro>D</xBairro><cMun>3550308</cMun><xMun>SP</xMun><UF>SP</UF></retirada>"
        "<entrega><CPF>12345678909</CPF><xNome>CASA</xNome><xLgr>E</xLgr><nro>4</nro><xBairro>F</xBairro>"
        "<cMun>3550308</cMun><xMun>SP</xMun><UF>SP</UF><CEP>1234</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
        "<fone>11</fone><email>e@x</email><IE>ISENTO</IE></entrega>"
        "<autXML><CNPJ>99888777000166</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>");
    Leitura l;
    l.Ler(Documento(corpo));
    const TNFe& n = l.nfe;
    // The issuer has an empty CNPJ followed by a CPF. An empty CNPJ counts as absent, so the CPF
    // is used.
    EXPECT_EQ(n.Emit.CNPJCPF, QStringLiteral("12345678909"));
    EXPECT_EQ(n.Emit.xNome, QStringLiteral("JOSÉ &amp; FILHOS")); // decoded once only
    EXPECT_EQ(n.Emit.xFant, QStringLiteral("ZÉ"));
    // The issuer's address has no country tags, so 1058 and "BRASIL" are filled in. The
    // recipient's "Brasil" below keeps its own spelling because it came from the XML.
    EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(n.Emit.EnderEmit.xPais, QStringLiteral("BRASIL"));
    // The postal code is a number in the model, so 01001000 becomes 1001000. Code that prints it
    // has to pad it to eight digits again.
    EXPECT_EQ(n.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(n.Emit.EnderEmit.xCpl, QStringLiteral("SALA 2"));
    EXPECT_EQ(n.Emit.CRT, TCRT::crtRegimeNormal);
    EXPECT_EQ(n.Emit.CNAE, QStringLiteral("4711302"));
    EXPECT_EQ(n.Avulsa.xOrgao, QStringLiteral("SEFAZ"));
    EXPECT_EQ(n.Avulsa.vDAR, Currency::FromString(QStringLiteral("12,50")));
    EXPECT_EQ(n.Avulsa.dPag, QDate(2024, 5, 2));
    EXPECT_EQ(n.Dest.CNPJCPF, QStringLiteral("11222333000181")); // the CNPJ wins
    // Here the second decoding takes place: "&amp;amp;" ends as "&", and "&amp;#233;" becomes
    // "&#233;" in the parser and then "é".
    EXPECT_EQ(n.Dest.xNome, QStringLiteral("ANA & BIA é"));
    EXPECT_EQ(n.Dest.indIEDest, TindIEDest::inContribuinte);
    EXPECT_EQ(n.Dest.ISUF, QStringLiteral("S1"));
    EXPECT_EQ(n.Dest.IM, QStringLiteral("M1"));
    EXPECT_EQ(n.Dest.Email, QStringLiteral("ana@x.com"));
    EXPECT_EQ(n.Dest.EnderDest.xPais, QStringLiteral("Brasil"));
    EXPECT_EQ(n.Retirada.xNome, QStringLiteral("DEPÓSITO & CIA"));
    EXPECT_EQ(n.Retirada.cPais, 0); // places get no country by default
    EXPECT_TRUE(n.Retirada.xPais.isEmpty());
    EXPECT_EQ(n.Entrega.CNPJCPF, QStringLiteral("12345678909"));
    // A short postal code is taken as it is, without padding and without an error.
    EXPECT_EQ(n.Entrega.CEP, 1234);
    EXPECT_EQ(n.Entrega.Email, QStringLiteral("e@x"));
    EXPECT_EQ(n.Entrega.IE, QStringLiteral("ISENTO"));
    ASSERT_EQ(n.autXML.Count(), 2);
    // Each autXML element holds one identifier, and again CNPJ and CPF go to the same field, in
    // the order of the document.
    EXPECT_EQ(n.autXML.Items(0).CNPJCPF, QStringLiteral("99888777000166"));
    EXPECT_EQ(n.autXML.Items(1).CNPJCPF, QStringLiteral("12345678909"));
}

// A document without a recipient is accepted and reads as inNaoContribuinte, whereas a dest group
// that lacks indIEDest is an error in 4.00. The second half shows that the extra decoding of names
// does not fail on text it cannot resolve.
TEST(LeitorNFePartes, SemDestinatarioENomeComReferenciaInvalida)
{
    Leitura l;
    l.Ler(Documento({}));
    EXPECT_TRUE(l.nfe.Dest.CNPJCPF.isEmpty());
    EXPECT_EQ(l.nfe.Dest.indIEDest, TindIEDest::inNaoContribuinte);

    // A reference that does not name a character stays as written.
    Leitura r;
    r.Ler(Documento(QStringLiteral("<dest><CPF>1</CPF><xNome>A &amp;#xZZ; B &amp;nada; C</xNome>"
                                   "<indIEDest>9</indIEDest></dest>")));
    EXPECT_EQ(r.nfe.Dest.xNome, QStringLiteral("A &#xZZ; B &nada; C"));
}

// The group holds either a list of pesticide prescriptions or one transit guide, so the two forms
// are read from separate documents. In the second prescription CPFRespTec is missing and the entry
// still counts.
TEST(LeitorNFePartes, Agropecuario)
{
    Leitura l;
    l.Ler(Documento(QStringLiteral("<agropecuario><defensivo><nReceituario>R1</nReceituario><CPFRespTec>12345678909"
                                   "</CPFRespTec></defensivo><defensivo><nReceituario>R2</nReceituario></defensivo>"
                                   "</agropecuario>")));
    ASSERT_EQ(l.nfe.agropecuario.defensivo.Count(), 2);
    EXPECT_EQ(l.nfe.agropecuario.defensivo.Items(0).CPFRespTec, QStringLiteral("12345678909"));
    EXPECT_EQ(l.nfe.agropecuario.defensivo.Items(1).nReceituario, QStringLiteral("R2"));

    Leitura g;
    g.Ler(Documento(QStringLiteral("<agropecuario><guiaTransito><UFGuia>MT</UFGuia><tpGuia>1</tpGuia>"
                                   "<serieGuia>A</serieGuia><nGuia>123</nGuia></guiaTransito></agropecuario>")));
    EXPECT_EQ(g.nfe.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgGTA);
    EXPECT_EQ(g.nfe.agropecuario.guiaTransito.nGuia, QStringLiteral("123"));

    Leitura invalida;
    // An unknown guide type stops the read and names the enum, unlike finNFe above, where an
    // unknown code falls back to the first value.
    EXPECT_EQ(invalida.Falha(Documento(QStringLiteral("<agropecuario><guiaTransito><tpGuia>9</tpGuia></guiaTransito>"
                                                      "</agropecuario>"))),
              QStringLiteral("Valor string inválido para TtpGuia: 9"));
}

} // namespace
} // namespace kalvo::nfe
