/*
 * Checks the XML wrapper from two sides: through TKvXmlDocument, by building or parsing a tree and
 * comparing the whole serialized string, and underneath it, by running the one-pass writer against
 * libxml2's saving of the same tree. Expected failures go through Mensagem, which turns what a
 * call raises into text to compare. The writer comparison builds its trees with raw libxml2 calls,
 * first a fixed table and then seeded random trees, and counts how often the one pass took the
 * job, because a refusal compares nothing. Each test makes its own documents, so the tests need no
 * order among themselves.
 */
#include "TextoDaFalha.h"

#include "dfe/xml/KvXmlDocument.h"
#include "dfe/xml/KvXmlInterno.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using namespace kalvo;

namespace {

// Used to build documents and to check what is read back; the expected strings spell the URI out
// instead, so changing it here alone makes the first test fail.
const QString NsNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The failure's text, or "(aceitou)" when the call raises nothing.
QString Mensagem(const std::function<void()>& f)
{
    // The marker stands for "nothing was raised": comparing with EXPECT_NE against it accepts any
    // failure text, while EXPECT_EQ with a message pins the exact one.
    return teste::TextoDaFalha(f, QStringLiteral("(aceitou)"));
}

// A small NF-e-shaped tree.
void Montar(TKvXmlDocument& doc)
{
    // Each part exercises one writing rule: an attribute, a text with accents and characters that
    // need escaping, and an element with no content, whose form depends on the save options.
    TKvXmlNode* inf = doc.Root()->AddChild(QStringLiteral("infNFe"));
    inf->SetAttribute(QStringLiteral("Id"), QStringLiteral("NFe123"));
    inf->AddChild(QStringLiteral("xNome"))->SetContent(QStringLiteral("Pão & Café <ltda>"));
    inf->AddChild(QStringLiteral("vazio"));
}

} // namespace

TEST(XmlDocument, SalvaComCadaOpcaoELeDeVolta)
{
    // The namespace goes on the root as its default one; the children added by Montar are written
    // without a declaration or prefix of their own.
    TKvXmlDocument doc(QStringLiteral("NFe"), NsNFe);
    Montar(doc);

    // A new document: indented, with a declaration.
    EXPECT_EQ(doc.Xml(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n"
                                        "  <infNFe Id=\"NFe123\">\n"
                                        "    <xNome>Pão &amp; Café &lt;ltda&gt;</xNome>\n"
                                        "    <vazio/>\n"
                                        "  </infNFe>\n"
                                        "</NFe>\n"));
    // The typed writers' options: one line, no declaration, empty elements with an end tag.
    doc.SetSaveOptions(xsoNoDecl | xsoNoEmpty);
    // One line still ends in a line feed: leaving out the declaration and the indentation does not
    // remove it.
    const QString linha = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe123\">"
                                         "<xNome>Pão &amp; Café &lt;ltda&gt;</xNome><vazio></vazio></infNFe></NFe>\n");
    EXPECT_EQ(doc.Xml(), linha);

    TKvXmlDocument lido;
    lido.LoadFromXml(doc.XmlUtf8());
    // The text read carries no save options, so the reader needs the same ones before the two
    // outputs can be equal.
    lido.SetSaveOptions(xsoNoDecl | xsoNoEmpty);
    EXPECT_EQ(lido.Xml(), linha);
    TKvXmlNode* inf = lido.Root()->Childrens().FindAnyNs(QStringLiteral("infNFe"));
    // ASSERT rather than EXPECT, because the next lines dereference the pointer and a failed
    // search returns null.
    ASSERT_NE(inf, nullptr);
    // Content gives the decoded value, so the name comes back with & and < and not with the
    // entities seen in the output.
    EXPECT_EQ(inf->Attributes().Items(QStringLiteral("Id"))->Content(), QStringLiteral("NFe123"));
    EXPECT_EQ(inf->Childrens().Find(QStringLiteral("xNome"))->Content(), QStringLiteral("Pão & Café <ltda>"));
    EXPECT_EQ(lido.Root()->Namespaces().Items(0)->Content(), NsNFe);

    // Through a file and a stream the same.
    QTemporaryDir pasta;
    // QTemporaryDir deletes the folder and the file in it when pasta goes out of scope, also after
    // a failed expectation.
    const QString arquivo = pasta.filePath(QStringLiteral("nfe.xml"));
    doc.SaveToFile(arquivo);
    TKvXmlDocument doArquivo;
    doArquivo.LoadFromFile(arquivo);
    doArquivo.SetSaveOptions(xsoNoDecl | xsoNoEmpty);
    EXPECT_EQ(doArquivo.Xml(), linha);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    doc.SaveToStream(buffer);
    // Writing moved the buffer's position forward; rewinding makes the load start at the first
    // byte of the document.
    buffer.seek(0);
    TKvXmlDocument doStream;
    doStream.LoadFromStream(buffer);
    EXPECT_EQ(doStream.Root()->LocalName(), QStringLiteral("NFe"));
}

TEST(XmlDocument, TextoDecodificadoPelaDeclaracao)
{
    TKvXmlDocument doc;
    EXPECT_EQ(doc.Root(), nullptr); // no root until one is set or loaded
    // Byte E3 is ã in ISO-8859-1 but, followed by an o, is not valid UTF-8, so getting "João" back
    // proves that the declaration chose the decoding.
    doc.LoadFromXml(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Jo\xe3o</a>"));
    EXPECT_EQ(doc.Root()->Content(), QStringLiteral("João"));
    // A QString is already text: its declaration does not re-decode it.
    doc.LoadFromXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Ação</a>"));
    // Were the declaration applied to the text's UTF-8 form, the two bytes of ç would come back as
    // two separate characters.
    EXPECT_EQ(doc.Root()->Content(), QStringLiteral("Ação"));
}

TEST(XmlDocument, FindExatoEFindAnyNs)
{
    TKvXmlDocument doc(QStringLiteral("NFe"));
    // No ns2 or ns3 is declared, so the prefix stays as plain characters in the name. Find
    // compares that whole name, while FindAnyNs goes by the part after the colon.
    doc.Root()->AddChild(QStringLiteral("ns2:infNFe"));
    doc.Root()->AddChild(QStringLiteral("det"));
    doc.Root()->AddChild(QStringLiteral("ns3:det"));
    const TKvXMLNodeList& filhos = doc.Root()->Childrens();
    EXPECT_EQ(filhos.Find(QStringLiteral("infNFe")), nullptr);
    ASSERT_NE(filhos.FindAnyNs(QStringLiteral("infNFe")), nullptr);
    EXPECT_EQ(filhos.FindAnyNs(QStringLiteral("infNFe"))->Name(), QStringLiteral("ns2:infNFe"));
    // Search and index hand out the same view object for a node, which is why pointers can be
    // compared here and in the tests below.
    EXPECT_EQ(filhos.Find(QStringLiteral("ns2:infNFe")), filhos.Items(0));
    // The exact search finds only the unprefixed det; ignoring the prefix adds ns3:det and makes
    // two.
    EXPECT_EQ(filhos.FindAll(QStringLiteral("det")).size(), 1u);
    EXPECT_EQ(filhos.FindAllAnyNs(QStringLiteral("det")).size(), 2u);

    // A parsed prefix is the namespace's: the name keeps only the local part.
    doc.LoadFromXml(QByteArray("<ns2:NFe xmlns:ns2=\"urn:x\"><ns2:infNFe/></ns2:NFe>"));
    EXPECT_EQ(doc.Root()->Childrens().Find(QStringLiteral("infNFe")), doc.Root()->Childrens().Items(0));
}

TEST(XmlDocument, TextoInvalidoMantemODocumentoAnterior)
{
    TKvXmlDocument doc;
    doc.LoadFromXml(QByteArray("<a><b>1</b></a>"));
    const QString antes = doc.Xml();
    // The end tag of c meets the open b. The parse fails after part of the tree was already read,
    // so this also shows that no half-built tree replaces the old one.
    const QString m = Mensagem([&] { doc.LoadFromXml(QByteArray("<a><b>1</c></a>")); });
    EXPECT_TRUE(m.contains(QStringLiteral("mismatch"))) << m.toStdString(); // libxml2's own text
    EXPECT_EQ(doc.Xml(), antes);
    // Serializing alone would not show whether the views still work, so the old tree is also
    // walked after the failure.
    EXPECT_EQ(doc.Root()->Childrens().Items(0)->Content(), QStringLiteral("1"));
    // Empty input is a failure too, not a way to get an empty document, and it leaves the earlier
    // tree in place as well.
    EXPECT_NE(Mensagem([&] { doc.LoadFromXml(QByteArray()); }), QStringLiteral("(aceitou)"));
    EXPECT_EQ(doc.Xml(), antes);
}

TEST(XmlDocument, DoctypeRecusadoSemLerEntidades)
{
    // The test needs a system with a readable /etc/hostname; its content is the text that must not
    // show up in a message.
    QFile hostname(QStringLiteral("/etc/hostname"));
    ASSERT_TRUE(hostname.open(QIODevice::ReadOnly));
    const QString segredo = QString::fromUtf8(hostname.readAll()).trimmed();
    // An external entity, an internal entity, and an external subset with no entity at all. The
    // third shows that the DOCTYPE itself is refused, whether or not an entity is used.
    const char* casos[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r><xNome>&e;</xNome></r>",
        "<!DOCTYPE r [<!ENTITY e \"interna\">]><r><xNome>&e;</xNome></r>",
        "<!DOCTYPE r SYSTEM \"file:///etc/hostname\"><r/>",
    };
    for (const char* caso : casos) {
        SCOPED_TRACE(caso);
        TKvXmlDocument doc;
        // Loaded first so that there is a known tree to find intact after the refusal.
        doc.LoadFromXml(QByteArray("<ok/>"));
        const QString m = Mensagem([&] { doc.LoadFromXml(QByteArray(caso)); });
        // The message must name the DOCTYPE; a parse error for some other reason would not prove
        // the rule.
        EXPECT_TRUE(m.contains(QStringLiteral("DOCTYPE"))) << m.toStdString();
        // Every string contains the empty string, so with an empty host name the check would fail
        // for no reason; the first condition prevents that.
        EXPECT_FALSE(!segredo.isEmpty() && m.contains(segredo));
        EXPECT_EQ(doc.Root()->Name(), QStringLiteral("ok"));
        // Nor through an imported fragment.
        EXPECT_NE(Mensagem([&] { doc.Root()->ImportXml(QString::fromLatin1(caso)); }), QStringLiteral("(aceitou)"));
        // A refused import leaves nothing behind, not even the elements that surround the entity.
        EXPECT_EQ(doc.Root()->Childrens().Count(), 0);
    }
}

TEST(XmlDocument, CDataSoPelaChamadaExplicita)
{
    TKvXmlDocument doc(QStringLiteral("r"));
    doc.SetSaveOptions(xsoNoDecl | xsoNoEmpty);
    TKvXmlNode* qr = doc.Root()->AddChild(QStringLiteral("qrCode"));
    // CreateCDATA only makes the node; it joins the tree, and so the output, when AppendChild
    // attaches it.
    qr->AppendChild(doc.CreateCDATA(QStringLiteral("abc")));
    ASSERT_EQ(qr->Childrens().Count(), 1);
    EXPECT_EQ(qr->Childrens().Items(0)->NodeType(), TKvXmlNodeType::ntCData);
    // The element's content includes its CDATA children, without the section markers.
    EXPECT_EQ(qr->Content(), QStringLiteral("abc"));
    // Content written is text, whatever it holds: a name with the markers loses nothing.
    TKvXmlNode* nome = doc.Root()->AddChild(QStringLiteral("xNome"));
    nome->SetContent(QStringLiteral("a<![CDATA[b]]>c<d"));
    EXPECT_EQ(nome->Childrens().Items(0)->NodeType(), TKvXmlNodeType::ntText);
    EXPECT_EQ(nome->Content(), QStringLiteral("a<![CDATA[b]]>c<d"));
    EXPECT_EQ(doc.Xml(), QStringLiteral("<r><qrCode><![CDATA[abc]]></qrCode>"
                                        "<xNome>a&lt;![CDATA[b]]&gt;c&lt;d</xNome></r>\n"));
}

TEST(XmlDocument, ListasDeFilhosEAtributos)
{
    TKvXmlDocument doc(QStringLiteral("r"));
    TKvXmlNode* r = doc.Root();

    // ImportXml keeps the elements and drops the text between them.
    r->ImportXml(QStringLiteral("<x/>texto<y>1</y>"));
    ASSERT_EQ(r->Childrens().Count(), 2);
    EXPECT_EQ(r->Childrens().Items(0)->Name(), QStringLiteral("x"));
    EXPECT_EQ(r->Childrens().Items(1)->Content(), QStringLiteral("1"));
    r->ImportXml(QString()); // nothing
    EXPECT_EQ(r->Childrens().Count(), 2);

    // Removing the first of three leaves two, in order; the removed view refuses use.
    TKvXmlNode* z = r->AddChild(QStringLiteral("z"));
    // Taken before the removal on purpose, to have a pointer whose node has left the tree.
    TKvXmlNode* x = r->Childrens().Items(0);
    r->Childrens().Remove(x);
    ASSERT_EQ(r->Childrens().Count(), 2);
    EXPECT_EQ(r->Childrens().Items(0)->Name(), QStringLiteral("y"));
    EXPECT_EQ(r->Childrens().Items(1), z);
    // The pointer x can still be called after Remove. Its view has lost the node, so the call
    // raises this message instead of reading a removed node.
    EXPECT_EQ(Mensagem([&] { x->Name(); }), QStringLiteral("XmlNode não pode ser nulo."));
    EXPECT_EQ(Mensagem([&] { r->Childrens().Remove(x); }), QStringLiteral("Item não se encontra na lista."));

    // An attribute set twice is one attribute with the last value.
    r->SetAttribute(QStringLiteral("versao"), QStringLiteral("3.10"));
    r->SetAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    EXPECT_EQ(r->Attributes().Count(), 1);
    EXPECT_EQ(r->Attributes().Items(QStringLiteral("versao"))->Content(), QStringLiteral("4.00"));
    r->Attributes().Items(QStringLiteral("versao"))->SetName(QStringLiteral("v"));
    // Renaming keeps the value, and the attribute is found under the new name at once.
    EXPECT_EQ(r->Attributes().Items(QStringLiteral("v"))->Content(), QStringLiteral("4.00"));
    EXPECT_EQ(Mensagem([&] { r->Attributes().Items(QStringLiteral("v"))->SetName(QString()); }),
              QStringLiteral("O nome do atributo não pode ser vazio."));
    // A name made only of blanks counts as empty.
    EXPECT_EQ(Mensagem([&] { r->SetName(QStringLiteral(" ")); }), QStringLiteral("O nome do nó não pode ser vazio."));

    // Moving a child keeps each list in step with the tree.
    TKvXmlNode* y = r->Childrens().Items(0);
    // Within one document AppendChild moves the node and keeps its view. The root held y and z, so
    // one child is left there, and z now lists the same pointer y.
    z->AppendChild(y);
    EXPECT_EQ(r->Childrens().Count(), 1);
    EXPECT_EQ(z->Childrens().Items(0), y);
    // Since y already sits under z, this would close a loop in the tree. The check therefore
    // covers ancestors, although the message speaks only of the node itself.
    EXPECT_EQ(Mensagem([&] { y->AppendChild(z); }), QStringLiteral("Um nó não pode ser filho de si mesmo."));

    // SetText replaces the text; Content appends.
    TKvXmlNode* t = r->AddChild(QStringLiteral("t"));
    t->SetContent(QStringLiteral("a"));
    t->SetContent(QStringLiteral("b"));
    EXPECT_EQ(t->Content(), QStringLiteral("ab"));
    t->SetText(QStringLiteral("c"));
    EXPECT_EQ(t->Content(), QStringLiteral("c"));
    EXPECT_EQ(t->InnerXml(), QStringLiteral("c"));
    // Neither InnerXml nor OuterXml adds the final line feed that a whole document gets.
    EXPECT_EQ(t->OuterXml(), QStringLiteral("<t>c</t>"));
}

TEST(XmlDocument, EnumeradoresRecomecam)
{
    TKvXmlDocument doc(QStringLiteral("r"));
    TKvXmlNode* filho = nullptr;
    // With no children the first call already answers false and leaves the pointer null.
    EXPECT_FALSE(doc.Root()->GetNextChild(filho));
    EXPECT_EQ(filho, nullptr);
    doc.Root()->AddChild(QStringLiteral("a"));
    doc.Root()->AddChild(QStringLiteral("b"));
    // The call that answers false at the end also rewinds the enumeration: the second round sees a
    // and b again with no reset in between. A loop left early would not reach that call.
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        QStringList nomes;
        while (doc.Root()->GetNextChild(filho))
            nomes << filho->Name();
        EXPECT_EQ(nomes, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
}

TEST(XmlDocument, Namespaces)
{
    TKvXmlDocument doc(QStringLiteral("r"));
    TKvXmlNode* r = doc.Root();
    // A URI of blanks only is refused, as a blank name is.
    EXPECT_EQ(Mensagem([&] { r->SetNamespace(QStringLiteral("  ")); }), QStringLiteral("Erro Namespace não pode ser vazio ou nulo"));
    r->SetNamespace(QStringLiteral("urn:a"), QStringLiteral("a"));
    // One element cannot declare the same prefix twice, even for another URI; changing the
    // declaration goes through its TKvXmlNamespace, as below.
    EXPECT_EQ(Mensagem([&] { r->SetNamespace(QStringLiteral("urn:b"), QStringLiteral("a")); }), QStringLiteral("Erro ao adicionar namespace"));
    TKvXmlNamespace* ns = r->Namespaces().Items(0);
    // Prefix and URI are changed in place: the same declaration turns from xmlns:a="urn:a" into
    // xmlns:b="urn:b" and keeps its position in the list.
    ns->SetPrefixo(QStringLiteral("b"));
    ns->SetContent(QStringLiteral("urn:b"));
    r->Namespaces().Add(QStringLiteral("urn:padrao"));
    doc.SetSaveOptions(xsoNoDecl);
    // Declarations are written in the order they were added, and the root's own name carries no
    // prefix here.
    EXPECT_EQ(doc.Xml(), QStringLiteral("<r xmlns:b=\"urn:b\" xmlns=\"urn:padrao\"/>\n"));
    r->Namespaces().Remove(ns);
    EXPECT_EQ(doc.Xml(), QStringLiteral("<r xmlns=\"urn:padrao\"/>\n"));
}

TEST(XmlDocument, NoDeOutroDocumentoECopiado)
{
    TKvXmlDocument origem(QStringLiteral("evento"));
    origem.Root()->AddChild(QStringLiteral("id"))->SetContent(QStringLiteral("1"));
    TKvXmlDocument destino(QStringLiteral("envEvento"));
    // Between documents AppendChild copies instead of moving. The copy is deep: the id element and
    // its text arrive too.
    destino.Root()->AppendChild(origem.Root());
    destino.SetSaveOptions(xsoNoDecl);
    EXPECT_EQ(destino.Xml(), QStringLiteral("<envEvento><evento><id>1</id></evento></envEvento>\n"));
    EXPECT_EQ(origem.Root()->Name(), QStringLiteral("evento")); // the source keeps its tree
}

TEST(XmlDocument, ConversoesDoConteudo)
{
    TKvXmlDocument doc;
    // Each value has a trait of its own: blanks around the integer, a decimal point, a decimal
    // comma, a date with an offset, and a text that is no number.
    doc.LoadFromXml(QByteArray("<r><i> 42 </i><d>12.50</d><b>1,5</b><t>2024-02-05T08:09:10-03:00</t><x>abc</x></r>"));
    const TKvXMLNodeList& f = doc.Root()->Childrens();
    EXPECT_EQ(f.Find(QStringLiteral("i"))->AsInteger(), 42);
    EXPECT_DOUBLE_EQ(f.Find(QStringLiteral("d"))->AsDouble(), 12.5);
    EXPECT_DOUBLE_EQ(f.Find(QStringLiteral("b"))->AsDouble(), 1.5);
    // The text does not follow the format passed in, yet the ISO date is read and its -03:00
    // offset kept.
    EXPECT_EQ(f.Find(QStringLiteral("t"))->AsDateTime(QStringLiteral("YYYY/MM/DD")).toString(Qt::ISODate),
              QStringLiteral("2024-02-05T08:09:10-03:00"));
    // A failed conversion raises and quotes the text; it does not fall back to zero.
    EXPECT_EQ(Mensagem([&] { f.Find(QStringLiteral("x"))->AsInteger(); }),
              QStringLiteral("\"abc\" não é um número inteiro válido."));
}

TEST(XmlDocument, UmaLinhaIgualAoQueALibXml2Escreve)
{
    // montar starts from a document whose root is r, and esperado is the complete output, final
    // line feed included.
    struct Caso {
        const char* nome;
        std::function<void(TKvXmlDocument&)> montar;
        TKvXmlSaveOptions opcoes;
        QString esperado;
    };
    const TKvXmlSaveOptions linha = xsoNoDecl | xsoNoEmpty;
    const Caso casos[] = {
        {"texto com marcas, quebras e acentos",
         [](TKvXmlDocument& d) {
             // In text the quotes, line feed and tab stay as they are. The carriage return becomes
             // &#13; because an XML parser turns a raw one into a line feed, and the value would
             // not survive a reading.
             d.Root()->AddChild(QStringLiteral("t"))->SetContent(QStringLiteral("a<b>&c\"d'e\r\nf\tção"));
         },
         linha, QStringLiteral("<r><t>a&lt;b&gt;&amp;c\"d'e&#13;\nf\tção</t></r>\n")},
        {"atributos com marcas e quebras",
         [](TKvXmlDocument& d) {
             // Attributes need more escaping: the double quote would end the value, and a parser
             // replaces raw line ends and tabs with blanks, so they become references. The
             // apostrophe can stay, as the value is delimited by double quotes.
             d.Root()->SetAttribute(QStringLiteral("a"), QStringLiteral("x<y>&\"'\r\n\tz"));
             // A null string still writes the attribute, with an empty value.
             d.Root()->SetAttribute(QStringLiteral("b"), QString());
         },
         linha, QStringLiteral("<r a=\"x&lt;y&gt;&amp;&quot;'&#13;&#10;&#9;z\" b=\"\"></r>\n")},
        {"atributo acentuado", [](TKvXmlDocument& d) { d.Root()->SetAttribute(QStringLiteral("a"), QStringLiteral("São")); },
         linha, QStringLiteral("<r a=\"São\"></r>\n")},
        {"namespaces com e sem prefixo",
         [](TKvXmlDocument& d) {
             d.Root()->SetNamespace(QStringLiteral("urn:a"));
             TKvXmlNode* f = d.Root()->AddChild(QStringLiteral("f"));
             // Adding the declaration also puts f itself in the namespace, so it is written as
             // p:f. Its child g, added afterwards, does not take the prefix.
             f->Namespaces().Add(QStringLiteral("urn:b"), QStringLiteral("p"));
             f->AddChild(QStringLiteral("g"))->SetContent(QStringLiteral("1"));
         },
         linha, QStringLiteral("<r xmlns=\"urn:a\"><p:f xmlns:p=\"urn:b\"><g>1</g></p:f></r>\n")},
        {"namespace com aspas", [](TKvXmlDocument& d) { d.Root()->SetNamespace(QStringLiteral("urn:\"a\"")); }, linha,
         QStringLiteral("<r xmlns='urn:\"a\"'></r>\n")},
        {"CDATA vazio e CDATA com o seu fim dentro",
         [](TKvXmlDocument& d) {
             d.Root()->AddChild(QStringLiteral("a"))->AppendChild(d.CreateCDATA(QString()));
             // A section cannot contain its own end mark, so it is split inside it: the first
             // section holds x]] and the second >y<&, which together give the original text.
             d.Root()->AddChild(QStringLiteral("b"))->AppendChild(d.CreateCDATA(QStringLiteral("x]]>y<&")));
         },
         linha, QStringLiteral("<r><a><![CDATA[]]></a><b><![CDATA[x]]]]><![CDATA[>y<&]]></b></r>\n")},
        {"vazio sem a opção de fechar", [](TKvXmlDocument& d) { d.Root()->AddChild(QStringLiteral("v")); },
         TKvXmlSaveOptions(xsoNoDecl), QStringLiteral("<r><v/></r>\n")},
        {"comentário e instrução lidos",
         [](TKvXmlDocument& d) { d.LoadFromXml(QStringLiteral("<r><!--c--><?pi x?><a>&amp;</a></r>")); }, linha,
         QStringLiteral("<r><!--c--><?pi x?><a>&amp;</a></r>\n")},
    };
    for (const Caso& c : casos) {
        TKvXmlDocument doc(QStringLiteral("r"));
        c.montar(doc);
        // Set after montar, so that nothing a case does while building, a load included, can
        // change the options under test.
        doc.SetSaveOptions(c.opcoes);
        EXPECT_EQ(doc.Xml(), c.esperado) << c.nome;
        // The text and the byte output must agree, so both are checked against the same
        // expectation.
        EXPECT_EQ(doc.XmlUtf8(), c.esperado.toUtf8()) << c.nome;
    }
}

namespace {

// Texts made of what the escaping rules tell apart: markup, quotes, line ends and tabs,
// control characters, accents, characters outside the BMP, the end of a CDATA section.
QByteArray TextoAleatorio(std::mt19937& g)
{
    // Each piece is complete UTF-8 and none contains a zero byte, so any sequence of them is a
    // valid C string for libxml2. Neighbours can also form new cases: "]]" followed by ">" makes
    // the end of a CDATA section.
    static const char* const pedacos[] = {
        "a", "<", ">", "&", "\"", "'", "\r", "\n", "\t", "\r\n", "\x01", "\x1f", "\x7f", "ç", "São", "€",
        "\xF0\x9F\x98\x80", "\xF0\x90\x8D\x88", "]]>", "]]", "&amp;", "&#13;", " ", "9,99",
    };
    // Both bounds are inclusive, hence the -1 on the index; zero pieces gives the empty text.
    std::uniform_int_distribution<int> quantos(0, 6), qual(0, int(std::size(pedacos)) - 1);
    QByteArray t;
    for (int n = quantos(g); n > 0; --n)
        t += pedacos[qual(g)];
    return t;
}

// A random element below `pai`: text, CDATA and elements with namespaces (default, prefixed,
// on the element or only declared) and attributes (some in a namespace).
void GalhoAleatorio(std::mt19937& g, xmlDocPtr doc, xmlNodePtr pai, int profundidade)
{
    static const char* const nomes[] = {"a", "det", "vProd", "x-y", "_z", "infNFe"};
    // The last two URIs hold characters that matter to the writer: & and < need escaping, and the
    // double quote affects how the value is delimited.
    static const char* const uris[] = {"http://www.portalfiscal.inf.br/nfe", "urn:b", "http://www.w3.org/2000/09/xmldsig#",
                                       "urn:a&b<c", "urn:\"q\""};
    // tipo decides the kind of child: 0 and 1 give text, 2 gives CDATA, and 3 to 9 an element, so
    // about seven in ten are elements. quatro is zero one time in four.
    std::uniform_int_distribution<int> tipo(0, 9), filhos(0, 4), nome(0, int(std::size(nomes)) - 1),
        uri(0, int(std::size(uris)) - 1), quatro(0, 3);
    for (int n = filhos(g); n > 0; --n) {
        const int t = tipo(g);
        if (t <= 1) {
            const QByteArray texto = TextoAleatorio(g);
            // libxml2 merges a text added right after another text and frees the new node, so the
            // pointer must not be used after this call.
            xmlAddChild(pai, xmlNewDocTextLen(doc, X(texto), int(texto.size())));
        } else if (t == 2) {
            const QByteArray texto = TextoAleatorio(g);
            xmlAddChild(pai, xmlNewCDataBlock(doc, X(texto), int(texto.size())));
        } else {
            xmlNodePtr f = xmlNewDocNode(doc, nullptr, BAD_CAST nomes[nome(g)], nullptr);
            xmlAddChild(pai, f);
            xmlNsPtr ns = nullptr;
            if (quatro(g) == 0) {
                // One declaration in four is the default namespace, the others use the prefix p;
                // the element then joins it three times in four and otherwise only declares it.
                ns = xmlNewNs(f, BAD_CAST uris[uri(g)], quatro(g) == 0 ? nullptr : BAD_CAST "p");
                if (ns && quatro(g) != 0)
                    xmlSetNs(f, ns);
            }
            for (int a = quatro(g); a > 0; --a) {
                // The counter makes the names unique within an element (at3, at2, at1), so no
                // attribute is ever duplicated.
                const QByteArray nomeAtributo = "at" + QByteArray::number(a), valor = TextoAleatorio(g);
                // A default namespace does not apply to attributes, so only a prefixed one may be
                // given to them.
                if (ns && ns->prefix && quatro(g) == 0)
                    xmlNewNsProp(f, ns, X(nomeAtributo), X(valor));
                else
                    xmlNewProp(f, X(nomeAtributo), X(valor));
            }
            // Calls run from depth 0 to 5, so elements lie at most six levels below the root;
            // without the limit the recursion might not end.
            if (profundidade < 5)
                GalhoAleatorio(g, doc, f, profundidade + 1);
        }
    }
}

// The one pass against libxml2's saving of the same tree, under each option set the pass
// takes; how many of the three it wrote itself.
int CompararComALibXml2(xmlDocPtr doc, const std::string& caso)
{
    int umaPassada = 0;
    for (const TKvXmlSaveOptions o : {TKvXmlSaveOptions(xsoNoDecl | xsoNoEmpty), TKvXmlSaveOptions(xsoNoDecl),
                                      TKvXmlSaveOptions(xsoNoDecl | xsoNoEmpty | xsoAsXml)}) {
        QByteArray direto;
        // False means that the pass declined this tree under these options; then there is nothing
        // to compare and the count does not rise.
        if (EscreverEmUmaPassada(doc, o, 0, direto)) {
            ++umaPassada;
            EXPECT_EQ(direto, SalvarPelaLibXml2(doc, o)) << caso << " opcoes " << int(o);
        }
    }
    return umaPassada;
}

using Documento = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
Documento NovoDocumento()
{
    // The deleter is a plain function pointer and has to be passed along. It frees the document
    // with all nodes attached to it, so the builders need no cleanup of their own.
    Documento doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlDocSetRootElement(doc.get(), xmlNewDocNode(doc.get(), nullptr, BAD_CAST "r", nullptr));
    return doc;
}

} // namespace

// The one-pass writing stands only while it writes what libxml2 writes, byte for byte.
TEST(XmlDocument, EscritaEmUmaPassadaIgualALibXml2)
{
    // Called by hand because this test uses libxml2 directly before making any TKvXmlDocument.
    IniciarLibXml();
    {
        struct Caso {
            const char* nome;
            std::function<void(xmlDocPtr, xmlNodePtr)> montar;
            bool umaPassada = true; // false: left to libxml2
        };
        // xmlNodeAddContent takes the text as raw characters, so & and < reach the tree unescaped
        // and the escaping is left to the writer.
        const auto texto = [](xmlNodePtr r, const char* t) { xmlNodeAddContent(r, BAD_CAST t); };
        const auto atributo = [](xmlNodePtr r, const char* v) { xmlNewProp(r, BAD_CAST "a", BAD_CAST v); };
        // Characters beyond ASCII are taken in text but left to libxml2 in an attribute value. A
        // double quote in a namespace URI, a ]]> inside CDATA and a comment are left to it as
        // well.
        const Caso casos[] = {
            {"marcas no texto", [&](xmlDocPtr, xmlNodePtr r) { texto(r, "<a>&b\"c'd"); }},
            {"quebras no texto", [&](xmlDocPtr, xmlNodePtr r) { texto(r, "1\r\n2\n3\r4\t"); }},
            {"controles no texto", [&](xmlDocPtr, xmlNodePtr r) { texto(r, "\x01\x08\x0b\x1f\x7f"); }},
            {"acentos e fora do BMP no texto", [&](xmlDocPtr, xmlNodePtr r) { texto(r, "ção \xF0\x9F\x98\x80"); }},
            {"marcas no atributo", [&](xmlDocPtr, xmlNodePtr r) { atributo(r, "<>&\"'"); }},
            {"quebras no atributo", [&](xmlDocPtr, xmlNodePtr r) { atributo(r, "\r\n\t"); }},
            {"controles no atributo", [&](xmlDocPtr, xmlNodePtr r) { atributo(r, "\x01\x1f\x7f"); }},
            {"atributo vazio e sem valor",
             [&](xmlDocPtr, xmlNodePtr r) {
                 // Two different trees that look alike when written: a has an empty value, b has
                 // no value at all.
                 atributo(r, "");
                 xmlNewProp(r, BAD_CAST "b", nullptr);
             }},
            {"acento no atributo", [&](xmlDocPtr, xmlNodePtr r) { atributo(r, "ç"); }, false},
            {"fora do BMP no atributo", [&](xmlDocPtr, xmlNodePtr r) { atributo(r, "\xF0\x9F\x98\x80"); }, false},
            {"namespace padrão", [](xmlDocPtr, xmlNodePtr r) { xmlSetNs(r, xmlNewNs(r, BAD_CAST "urn:a", nullptr)); }},
            {"namespace com prefixo e atributo nele",
             [](xmlDocPtr d, xmlNodePtr r) {
                 xmlNodePtr f = xmlNewDocNode(d, nullptr, BAD_CAST "f", nullptr);
                 xmlAddChild(r, f);
                 // The declaration belongs to f, and both the element and its attribute point to
                 // it, so it has to be created before either can use it.
                 xmlNsPtr ns = xmlNewNs(f, BAD_CAST "urn:b", BAD_CAST "p");
                 xmlSetNs(f, ns);
                 xmlNewNsProp(f, ns, BAD_CAST "x", BAD_CAST "1");
             }},
            {"namespace só declarado", [](xmlDocPtr, xmlNodePtr r) { xmlNewNs(r, BAD_CAST "urn:c", BAD_CAST "q"); }},
            {"namespace vazio", [](xmlDocPtr, xmlNodePtr r) { xmlNewNs(r, BAD_CAST "", nullptr); }},
            {"namespace com & e <", [](xmlDocPtr, xmlNodePtr r) { xmlNewNs(r, BAD_CAST "urn:a&b<c", nullptr); }},
            {"namespace com aspas", [](xmlDocPtr, xmlNodePtr r) { xmlNewNs(r, BAD_CAST "urn:\"a\"", nullptr); }, false},
            {"CDATA", [](xmlDocPtr d, xmlNodePtr r) { xmlAddChild(r, xmlNewCDataBlock(d, BAD_CAST "<&>\r\n", 6)); }},
            {"CDATA vazio", [](xmlDocPtr d, xmlNodePtr r) { xmlAddChild(r, xmlNewCDataBlock(d, BAD_CAST "", 0)); }},
            {"CDATA com o seu fim", [](xmlDocPtr d, xmlNodePtr r) { xmlAddChild(r, xmlNewCDataBlock(d, BAD_CAST "a]]>b", 5)); },
             false},
            {"elemento vazio", [](xmlDocPtr d, xmlNodePtr r) { xmlAddChild(r, xmlNewDocNode(d, nullptr, BAD_CAST "v", nullptr)); }},
            {"texto vazio",
             [](xmlDocPtr d, xmlNodePtr r) { xmlAddChild(r, xmlNewDocNode(d, nullptr, BAD_CAST "v", BAD_CAST "")); }},
            {"texto e elementos misturados",
             [&](xmlDocPtr d, xmlNodePtr r) {
                 texto(r, "a");
                 xmlAddChild(r, xmlNewDocNode(d, nullptr, BAD_CAST "b", nullptr));
                 // The element b in between keeps this text from being merged with the first one.
                 texto(r, "c");
             }},
            {"comentário", [](xmlDocPtr d, xmlNodePtr r) { xmlAddChild(r, xmlNewDocComment(d, BAD_CAST "c")); }, false},
        };
        for (const Caso& c : casos) {
            Documento doc = NovoDocumento();
            c.montar(doc.get(), xmlDocGetRootElement(doc.get()));
            // All or nothing: whether the pass takes a tree must not depend on which of the three
            // option sets is used.
            EXPECT_EQ(CompararComALibXml2(doc.get(), c.nome), c.umaPassada ? 3 : 0) << c.nome;
        }
    }
    // Random trees from a fixed seed; the proof holds only if the one pass wrote many of them.
    std::mt19937 g(20261217);
    constexpr int kArvores = 3000;
    int umaPassada = 0;
    // Stops at the first failing tree, so that one defect does not print thousands of differences.
    // A failure in the fixed table above skips the random trees altogether.
    for (int i = 0; i < kArvores && !HasFailure(); ++i) {
        Documento doc = NovoDocumento();
        GalhoAleatorio(g, doc.get(), xmlDocGetRootElement(doc.get()), 0);
        // The comparison turns 0 to 3 into 0 or 1, so a tree counts once however many option sets
        // were written.
        umaPassada += CompararComALibXml2(doc.get(), "arvore " + std::to_string(i)) > 0;
    }
    // More than 750 of the 3000 trees; if the pass began to decline most of them, the comparisons
    // would all succeed while proving little.
    EXPECT_GT(umaPassada, kArvores / 4);
    // The document's own writing takes the same way.
    TKvXmlDocument doc(QStringLiteral("r"));
    doc.Root()->SetAttribute(QStringLiteral("a"), QStringLiteral("<\r\n\t\""));
    // The last character is a surrogate pair in the QString and has to come out as one four-byte
    // UTF-8 sequence, not as two halves.
    doc.Root()->SetContent(QStringLiteral("x\r<&>") + QString::fromUcs4(U"\U0001F600"));
    doc.Root()->AppendChild(doc.CreateCDATA(QStringLiteral("<c>")));
    doc.SetSaveOptions(xsoNoDecl | xsoNoEmpty);
    EXPECT_EQ(doc.XmlUtf8(), QByteArray("<r a=\"&lt;&#13;&#10;&#9;&quot;\">x&#13;&lt;&amp;&gt;\xF0\x9F\x98\x80<![CDATA[<c>]]></r>\n"));
}

// A document written again and again gives the views of each cleared tree back, but never the
// view of a node made here and not attached yet.
TEST(XmlDocument, ClearDevolveAsVistasDaArvoreMasNaoAsDeNosSoltos)
{
    TKvXmlDocument doc(QStringLiteral("r"));
    doc.SetSaveOptions(xsoNoDecl | xsoNoEmpty);
    TKvXmlNode* solto = nullptr;
    // Round 1 makes solto after its tree is filled, the Clear of round 2 has to spare it, round 2
    // attaches it, and the Clear of round 3 meets it as an ordinary part of the tree.
    for (int volta = 0; volta < 4; ++volta) {
        SCOPED_TRACE(volta);
        doc.Clear();
        // Clear leaves the document without the old root, so a new one has to be set before
        // children can be added.
        doc.SetRoot(doc.CreateElement(QStringLiteral("r")));
        // With 300 children, each with an attribute, every round produces many views to give back,
        // and leftovers from an earlier tree would show in the counts below.
        for (int i = 0; i < 300; ++i)
            doc.Root()->AddChild(QStringLiteral("i"))->SetAttribute(QStringLiteral("n"), QString::number(i));
        if (solto) {
            // Made before the last Clear and still not attached: it stayed valid.
            solto->SetContent(QStringLiteral("x"));
            // Once attached, the node belongs to the tree; the pointer is dropped because the next
            // Clear takes the node's view with it.
            doc.Root()->AppendChild(solto);
            solto = nullptr;
        } else if (volta == 1) {
            solto = doc.CreateElement(QStringLiteral("solto"));
        }
        const QByteArray xml = doc.XmlUtf8();
        EXPECT_TRUE(xml.startsWith("<r><i n=\"0\"></i>"));
        EXPECT_EQ(xml.count("<i "), 300);
        // In round 1 solto exists but is not attached, so it must not be written; only round 2
        // shows it, and there the children number 301.
        EXPECT_EQ(xml.contains("<solto>x</solto>"), volta == 2);
        EXPECT_EQ(doc.Root()->Childrens().Count(), volta == 2 ? 301 : 300);
    }
}

TEST(XmlDocument, ListaDeFilhosSegueAArvoreEntreEscritasELeituras)
{
    TKvXmlDocument doc(QStringLiteral("r"));
    doc.SetSaveOptions(xsoNoDecl | xsoNoEmpty);
    TKvXmlNode* r = doc.Root();
    const TKvXMLNodeList& filhos = r->Childrens(); // held across the writes below
    // Walks the list anew on each call, so the one reference taken above has to show the tree as
    // it is at that moment.
    const auto nomes = [&filhos] {
        QStringList n;
        for (const TKvXmlNode* f : filhos)
            n << f->Name();
        return n.join(QLatin1Char(','));
    };
    r->SetContent(QStringLiteral("a"));
    TKvXmlNode* b = r->AddChild(QStringLiteral("b"));
    // Text nodes are listed among the children, under the name "text".
    EXPECT_EQ(nomes(), QStringLiteral("text,b"));
    // Written to after a read: text and elements keep their order.
    r->SetContent(QStringLiteral("c"));
    TKvXmlNode* d = r->AddChild(QStringLiteral("d"));
    r->SetContent(QStringLiteral("e")); // a new text node after d
    EXPECT_EQ(nomes(), QStringLiteral("text,b,text,d,text"));
    EXPECT_EQ(filhos.Items(1), b);
    EXPECT_EQ(filhos.Items(3), d);
    // Moved under a sibling, then a text removed: both lists follow.
    b->AppendChild(d);
    // With d gone, the texts c and e are neighbours but stay two nodes; moving a child does not
    // merge them.
    EXPECT_EQ(nomes(), QStringLiteral("text,b,text,text"));
    EXPECT_EQ(b->Childrens().Count(), 1);
    // This removes the text a, showing that Remove takes text nodes as well as elements.
    r->Childrens().Remove(filhos.Items(0));
    EXPECT_EQ(nomes(), QStringLiteral("b,text,text"));
    TKvXmlNode* f = nullptr;
    QStringList enumerados;
    while (r->GetNextChild(f))
        enumerados << f->Name();
    EXPECT_EQ(enumerados.join(QLatin1Char(',')), QStringLiteral("b,text,text"));
    // The two neighbouring texts are written with nothing between them, as "ce", and d appears
    // once, under its new parent.
    EXPECT_EQ(doc.Xml(), QStringLiteral("<r><b><d></d></b>ce</r>\n"));
}
