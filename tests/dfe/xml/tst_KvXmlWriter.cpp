/*
 * Checks how the XML writer turns typed values into elements and alerts, and how the reader turns
 * element text back into typed values. The field tests run tables of cases, each case on a fresh
 * writer or document, and compare the saved XML, the whole alert list or the value read with its
 * type. The signature test goes both ways: the same signature is written through the writer's
 * document and through its own text template, and the template's text is then parsed and read
 * back. Alerts pile up in a writer from call to call, so tests that make several calls on one
 * writer depend on their order.
 */
#include "base/Excecoes.h"
#include "dfe/xml/KvXmlBase.h"
#include "dfe/xml/KvXmlDocument.h"
#include "dfe/xml/KvXmlReader.h"
#include "dfe/xml/KvXmlWriter.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <functional>
#include <gtest/gtest.h>

// Failing comparisons of read values show the type and the text.
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}

using namespace kalvo;
using T = TKvTipoCampo;

namespace {

// The smallest writer that can be instantiated. GerarXml does no work because the tests call the
// field methods directly, and CriarOpcoes supplies the plain options object that a case may change
// before its field is written.
class Escritor : public TKvXmlWriter {
public:
    bool GerarXml() override { return true; }

protected:
    std::unique_ptr<TKvXmlWriterOptions> CriarOpcoes() override { return std::make_unique<TKvXmlWriterOptions>(); }
};

// The element as the writer's document saves it, or "(nenhum)".
QString Texto(Escritor& w, TKvXmlNode* no)
{
    // A null node is an expected outcome, not an error: optional empty fields and the
    // validate-only option make no element.
    if (!no)
        return QStringLiteral("(nenhum)");
    // Xml() saves a whole document, so the loose node is made its root first. A later call on the
    // same writer puts another node in that place.
    w.Document().SetRoot(no);
    // Trimming leaves white space around the document out of the comparison; blanks inside the
    // element still count.
    return w.Document().Xml().trimmed();
}

// Builds the complete alert expected from the writer. %TAGNIVEL% is no arg() marker and stays in
// the text literally; the four values go in at one pass, so a percent sign inside msg is not
// replaced again. With "B02", "v", "Valor" and "Conteúdo inválido" the result is "TAG:%TAGNIVEL%
// ID:B02/v(Valor) - Conteúdo inválido."
QString Alerta(const char* id, const char* tag, const char* descricao, const QString& msg)
{
    return QStringLiteral("TAG:%TAGNIVEL% ID:%1/%2(%3) - %4.")
        .arg(QLatin1String(id), QLatin1String(tag), QString::fromUtf8(descricao), msg);
}

// One row: the arguments of a single AdicionarCampo call and what must come out of it. The last
// member has a default, so rows that need no special option simply end at the alert.
struct Caso {
    const char* nome;
    T tipo;
    // Sizes and occurrence go to the writer as they are. In the rows 1 makes the field required, 0
    // lets an empty or zero value vanish, and -1 drops the field even with text in it.
    int min, max, ocorrencia;
    TKvValor valor;
    const char* xml; // "(nenhum)" when no element is made
    const char* alerta; // message of the one alert, "" for none
    std::function<void(TKvXmlWriterOptions&)> opcoes = nullptr;
};

// Day, month and time parts are single digits and differ from one another, so a missing leading
// zero or a swapped day and month shows in the text. It is defined before the table because
// objects of one source file are initialized in order.
const QDateTime Momento(QDate(2024, 2, 5), QTime(8, 9, 10));

// Sizes of decimals leave out the point: 1234567890123.45 has 16 characters but 15 digits and
// passes a maximum of 15, and 5 with size 5 becomes 005.00. A size alert quotes the value as
// given, while the element holds the formatted one. FromRaw counts ten-thousandths, so 10050 is
// 1.005 and gives 1.01. The double 1.005 lies slightly below that value in binary, which is why
// its shortest text is rounded instead. An integer beyond 32 bits is written as 0 under tcInt and
// whole under tcInt64.
const Caso Casos[] = {
    {"decimal com ponto", T::tcDe2, 1, 15, 1, 1234.5, "<v>1234.50</v>", ""},
    {"decimal sem casas", T::tcDe2, 1, 15, 1, 1234.0, "<v>1234</v>", "",
     [](TKvXmlWriterOptions& o) { o.SuprimirDecimais = true; }},
    {"decimal com virgula", T::tcDe2, 1, 15, 1, 1234.5, "<v>1234,50</v>", "",
     [](TKvXmlWriterOptions& o) { o.DecimalChar = QLatin1Char(','); }},
    {"16 com o ponto cabem em 15", T::tcDe2, 1, 15, 1, QStringLiteral("1234567890123.45"), "<v>1234567890123.45</v>", ""},
    {"17 passam de 15", T::tcDe2, 1, 15, 1, QStringLiteral("12345678901234.5"), "<v>12345678901234.50</v>",
     "Tamanho maior que o máximo permitido [12345678901234.5]"},
    {"preenchido ate o minimo com o ponto", T::tcDe2, 5, 5, 1, 5, "<v>005.00</v>", ""},
    {"decimal que nao e numero", T::tcDe4, 1, 15, 1, QStringLiteral("abc"), "<v>0.00</v>", ""},
    {"decimal zero opcional", T::tcDe2, 1, 15, 0, Currency(), "(nenhum)", ""},
    {"decimal zero obrigatorio", T::tcDe2, 1, 15, 1, 0.0, "<v>0.00</v>", ""},
    // Half away from zero on the exact value: money as it is, a double by its shortest text.
    {"moeda 1,005", T::tcDe2, 1, 15, 1, Currency::FromRaw(10050), "<v>1.01</v>", ""},
    {"moeda -2,675", T::tcDe2, 1, 15, 1, Currency::FromRaw(-26750), "<v>-2.68</v>", ""},
    {"double 1.005", T::tcDe2, 1, 15, 1, 1.005, "<v>1.01</v>", ""},
    {"double 2.675", T::tcDe2, 1, 15, 1, 2.675, "<v>2.68</v>", ""},
    {"double 1.00499", T::tcDe2, 1, 15, 1, 1.00499, "<v>1.00</v>", ""},
    {"double 0.995", T::tcDe2, 1, 15, 1, 0.995, "<v>1.00</v>", ""},
    {"double 0.1 + 0.2", T::tcDe10, 1, 15, 1, 0.1 + 0.2, "<v>0.3000000000</v>", ""},
    {"quatro casas", T::tcDe4, 1, 15, 1, 0.00005, "<v>0.0001</v>", ""},
    {"inteiro zero opcional", T::tcInt, 1, 9, 0, 0, "(nenhum)", ""},
    {"inteiro zero obrigatorio", T::tcInt, 1, 9, 1, 0, "<v>0</v>", ""},
    {"inteiro preenchido", T::tcInt, 8, 8, 1, 123, "<v>00000123</v>", ""},
    {"inteiro opcional zero com minimo", T::tcInt, 7, 7, 0, 0, "(nenhum)", ""},
    {"inteiro que nao e inteiro", T::tcInt, 1, 9, 1, 12.5, "<v>0</v>", ""},
    {"inteiro grande demais", T::tcInt, 1, 12, 1, qint64(5000000000), "<v>0</v>", ""},
    {"inteiro 64", T::tcInt64, 1, 12, 1, qint64(5000000000), "<v>5000000000</v>", ""},
    {"texto vazio obrigatorio", T::tcStr, 1, 60, 1, QString(), "<v></v>", "Nenhum valor informado"},
    {"texto vazio opcional", T::tcStr, 1, 60, 0, QStringLiteral("  "), "(nenhum)", ""},
    {"um caractere nao e curto", T::tcStr, 2, 60, 1, QStringLiteral("x"), "<v>x</v>", ""},
    {"dois caracteres curtos", T::tcStr, 3, 60, 1, QStringLiteral("xy"), "<v>xy</v>",
     "Tamanho menor que o mínimo permitido [xy]"},
    {"texto longo inteiro", T::tcStr, 1, 3, 1, QStringLiteral("abcd"), "<v>abcd</v>",
     "Tamanho maior que o máximo permitido [abcd]"},
    {"texto aparado", T::tcStr, 1, 10, 1, QStringLiteral("  a  "), "<v>a</v>", ""},
    {"texto original", T::tcStrOrig, 1, 10, 1, QStringLiteral(" a "), "<v>a</v>", ""},
    {"quebras e acentos", T::tcStr, 1, 60, 1, QStringLiteral("Ação\nFeijão\r\nPão  de   ló"),
     "<v>Acao;Feijao;Pao de lo</v>", ""},
    {"escapado", T::tcStr, 1, 60, 1, QStringLiteral("A & B <c>"), "<v>A &amp; B &lt;c&gt;</v>", ""},
    {"marcador de CDATA fica texto", T::tcStr, 1, 60, 1, QStringLiteral("<![CDATA[x]]>"),
     "<v>&lt;![CDATA[x]]&gt;</v>", ""},
    {"numero texto", T::tcNumStr, 4, 4, 1, QStringLiteral("12"), "<v>0012</v>", ""},
    {"digitos invalidos", T::tcEsp, 1, 14, 1, QStringLiteral("12a"), "<v>12a</v>", "Conteúdo inválido"},
    {"data zero opcional", T::tcDat, 10, 10, 0, QDate(1899, 12, 30), "(nenhum)", ""},
    {"data nula obrigatoria", T::tcDat, 10, 10, 1, QDate(), "<v></v>", "Nenhum valor informado"},
    {"data", T::tcDat, 10, 10, 1, QDate(2024, 2, 5), "<v>2024-02-05</v>", ""},
    {"data e hora", T::tcDatHor, 19, 19, 1, Momento, "<v>2024-02-05T08:09:10</v>", ""},
    {"data do CF-e", T::tcDatCFe, 8, 8, 1, Momento, "<v>20240205</v>", ""},
    {"vencimento", T::tcDatVcto, 10, 10, 1, QDate(2024, 2, 5), "<v>05/02/2024</v>", ""},
    {"hora", T::tcHor, 8, 8, 1, QTime(8, 9, 10), "<v>08:09:10</v>", ""},
    {"meia-noite opcional", T::tcHor, 8, 8, 0, QTime(0, 0), "(nenhum)", ""},
    {"booleano", T::tcBool, 4, 5, 1, true, "<v>true</v>", ""},
    {"ocorrencia negativa", T::tcStr, 1, 2, -1, QStringLiteral("abcdef"), "(nenhum)", ""},
    {"so validar", T::tcStr, 3, 60, 1, QStringLiteral("xy"), "(nenhum)", "Tamanho menor que o mínimo permitido [xy]",
     [](TKvXmlWriterOptions& o) { o.SomenteValidar = true; }},
};

} // namespace

// Runs each row through one AdicionarCampo call. The writer is created inside the loop, so neither
// alerts nor options of one row reach the next.
TEST(XmlWriter, AdicionarCampo)
{
    for (const Caso& c : Casos) {
        SCOPED_TRACE(c.nome);
        Escritor w;
        // An empty std::function throws when called, hence the test. The options must be set
        // before the field is written, since that call already formats and validates.
        if (c.opcoes)
            c.opcoes(w.Opcoes());
        // Id and description are passed with blanks around them, while the expected alert has
        // "B02" and "Valor": a row with an alert also proves that both are trimmed.
        TKvXmlNode* no = w.AdicionarCampo(c.tipo, QStringLiteral(" B02 "), QStringLiteral("v"), c.min, c.max,
                                          c.ocorrencia, c.valor, QStringLiteral(" Valor "));
        EXPECT_EQ(Texto(w, no), QString::fromUtf8(c.xml));
        // An empty message stands for an empty list, not for a list holding one empty alert.
        // Comparing whole lists makes an unexpected second alert fail the row too.
        const QStringList esperado = *c.alerta ? QStringList{Alerta("B02", "v", "Valor", QString::fromUtf8(c.alerta))}
                                               : QStringList{};
        EXPECT_EQ(w.ListaDeAlertas(), esperado);
    }
}

// With the flag false GerarCampo leaves accents and double blanks alone; in the table above,
// treated text loses both ("Pão  de   ló" becomes "Pao de lo").
TEST(XmlWriter, TextoSemTratamentoPrefixoEAtributo)
{
    Escritor w;
    // The default prefix is set before the first field, and both fields below get it although
    // their calls pass only the bare name.
    w.PrefixoPadrao = QStringLiteral("ns2");
    TKvXmlNode* no = w.GerarCampo(T::tcStr, QStringLiteral("ZX03"), QStringLiteral("urlChave"), 1, 100, 1,
                                  QStringLiteral("Ação  x"), QString(), false, QStringLiteral("versao = 4.00"));
    EXPECT_EQ(no->Name(), QStringLiteral("ns2:urlChave"));
    EXPECT_EQ(no->Content(), QStringLiteral("Ação  x"));
    // The attribute was given as the single text "versao = 4.00". It is split at the equals sign
    // and the blanks on both sides are dropped.
    EXPECT_EQ(no->Attributes().Items(QStringLiteral("versao"))->Content(), QStringLiteral("4.00"));

    // The explicit CDATA field: untreated text in a CDATA section, sizes of the text.
    TKvXmlNode* qr = w.AdicionarCampoCDATA(QStringLiteral("ZX02"), QStringLiteral("qrCode"), 60, 1000, 1,
                                           QStringLiteral("https://x/?chNFe=1&a=2"));
    // Inside CDATA the ampersand stays as it is; escaped as "&amp;" it would be read back as five
    // characters.
    EXPECT_EQ(Texto(w, qr), QStringLiteral("<ns2:qrCode><![CDATA[https://x/?chNFe=1&a=2]]></ns2:qrCode>"));
    // The text has 22 characters against a minimum of 60. The alert names the tag without the
    // prefix and leaves the description empty, as none was passed. Being the only entry, it also
    // shows that the first field raised no alert.
    EXPECT_EQ(w.ListaDeAlertas(),
              QStringList{Alerta("ZX02", "qrCode", "", QStringLiteral("Tamanho menor que o mínimo permitido [https://x/?chNFe=1&a=2]"))});
}

// Follows one number through the choice between CNPJ and CPF, the removal of punctuation, the
// filling with zeros and the check digits. An invalid number is still written; only the alert
// tells.
TEST(XmlWriter, CNPJeCPF)
{
    // obrigatorio and zeros are the last two arguments of GerarCampoCNPJCPF: whether an empty
    // number still makes an element, and whether a short one is filled with zeros on the left.
    struct CasoDoc {
        const char* numero;
        bool obrigatorio, zeros;
        const char* xml;
        QStringList alertas;
    };
    // The alert for a CNPJ names the first id of the call and the one for a CPF the second, so
    // these texts also show which branch was taken.
    const QString invalidoCNPJ = Alerta("C02", "CNPJ", "CNPJ", QStringLiteral("Conteúdo inválido"));
    const QString invalidoCPF = Alerta("C02a", "CPF", "CPF", QStringLiteral("Conteúdo inválido"));
    // This one carries both ids and both tags joined. It comes after the CNPJ's own alert in the
    // rows of 13 and 15 digits, where the length fits neither document.
    const QString tamanho = Alerta("C02-C02a", "CNPJ-CPF", "CNPJ/CPF", QStringLiteral("Conteúdo inválido"));
    // "191" is filled to the 11 digits 00000000191 and passes as a CPF. Thirteen digits without
    // filling go to the CNPJ branch and fail there. Letters are accepted in a CNPJ and written in
    // upper case. An empty required number becomes an empty CNPJ without an alert, or, with
    // filling, fourteen zeros that fail validation. The order inside each alert list matters,
    // because the lists are compared whole.
    const CasoDoc casos[] = {
        {"123.456.789-09", true, true, "<CPF>12345678909</CPF>", {}},
        {"191", true, true, "<CPF>00000000191</CPF>", {}},
        {"123.456.789-00", true, true, "<CPF>12345678900</CPF>", {invalidoCPF}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"12.abc.345/01de-35", true, true, "<CNPJ>12ABC34501DE35</CNPJ>", {}},
        {"1234567890123", true, false, "<CNPJ>1234567890123</CNPJ>", {invalidoCNPJ, tamanho}},
        // Never cut: a longer number is written whole and alerted.
        {"112223330001810", true, true, "<CNPJ>112223330001810</CNPJ>",
         {Alerta("C02", "CNPJ", "", QStringLiteral("Tamanho maior que o máximo permitido [112223330001810]")),
          invalidoCNPJ, tamanho}},
        {"", false, true, "(nenhum)", {}},
        {"", true, false, "<CNPJ></CNPJ>", {}},
        {"", true, true, "<CNPJ>00000000000000</CNPJ>", {invalidoCNPJ}},
    };
    for (const CasoDoc& c : casos) {
        SCOPED_TRACE(c.numero);
        Escritor w;
        TKvXmlNode* no = w.GerarCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"),
                                             QString::fromLatin1(c.numero), c.obrigatorio, c.zeros);
        EXPECT_EQ(Texto(w, no), QString::fromLatin1(c.xml));
        EXPECT_EQ(w.ListaDeAlertas(), c.alertas);
    }

    Escritor w;
    // The third argument decides whether the number is written at all: with 1600 the element stays
    // empty even for a valid CNPJ, with 1058 the number appears.
    EXPECT_EQ(Texto(w, w.GerarCampoCNPJ(QStringLiteral("B17"), QStringLiteral("11222333000181"), 1600, true)),
              QStringLiteral("<CNPJ></CNPJ>"));
    EXPECT_EQ(Texto(w, w.GerarCampoCNPJ(QStringLiteral("B17"), QStringLiteral("12.abc.345/01de-35"), 1058, true)),
              QStringLiteral("<CNPJ>12ABC34501DE35</CNPJ>"));
    // Nothing has been alerted so far on this writer, so the single alert expected below can only
    // come from the next call.
    EXPECT_TRUE(w.ListaDeAlertas().isEmpty());
    // The last digit is 2 where the valid number above ends in 1, which breaks the check digits.
    // The node is ignored; only the alert matters here.
    w.GerarCampoCNPJ(QStringLiteral("B17"), QStringLiteral("11222333000182"), 1058, true);
    EXPECT_EQ(w.ListaDeAlertas(), QStringList{Alerta("B17", "CNPJ", "CNPJ(MF)", QStringLiteral("Conteúdo inválido"))});
}

// One expected body serves both ways of writing a signature, with only the form of the empty
// elements changing between them. The comparison is exact, so the order of attributes and elements
// counts as well.
TEST(XmlWriter, AssinaturaEscritaELida)
{
    TSignature a;
    a.URI = QStringLiteral("#NFe123");
    a.DigestValue = QStringLiteral("ZGln");
    a.SignatureValue = QStringLiteral("c2ln");
    a.X509Certificate = QStringLiteral("Y2VydA==");
    // The algorithm elements: empty-element tags in the template (a blank before "/>" except
    // in DigestMethod), start and end tags from the writer's document.
    const auto corpo = [](bool modelo) {
        // Ends a tag that the literal before it left open. For Transform it gives " />" in the
        // template's form and "></Transform>" in the document's form.
        const auto vazio = [modelo](const char* nome, bool branco) {
            return modelo ? QString::fromLatin1(branco ? " />" : "/>")
                          : QStringLiteral("></") + QLatin1String(nome) + QLatin1Char('>');
        };
        return QStringLiteral("<SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"")
            + vazio("CanonicalizationMethod", true)
            + QStringLiteral("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"")
            + vazio("SignatureMethod", true) + QStringLiteral("<Reference URI=\"#NFe123\"><Transforms>")
            + QStringLiteral("<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"")
            + vazio("Transform", true)
            + QStringLiteral("<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"")
            + vazio("Transform", true) + QStringLiteral("</Transforms>")
            + QStringLiteral("<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"")
            + vazio("DigestMethod", false)
            + QStringLiteral("<DigestValue>ZGln</DigestValue></Reference></SignedInfo>");
    };
    // Begins with the ">" that closes the SignatureValue start tag, so that each caller can put an
    // Id attribute, or none, in front of it.
    const QString fim = QStringLiteral(">c2ln</SignatureValue><KeyInfo><X509Data>"
                                       "<X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature>");

    Escritor w;
    EXPECT_EQ(Texto(w, w.GerarAssinatura(a)),
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">") + corpo(false)
                  + QStringLiteral("<SignatureValue") + fim);

    // Both Id texts bring their own leading blank and attribute name, because the template sets
    // them straight into the start tag. They are assigned after the writer's comparison, whose
    // expected text has no Id.
    a.IdSignature = QStringLiteral(" Id=\"Sig1\"");
    a.IdSignatureValue = QStringLiteral(" Id=\"Val1\"");
    const QString modelo = a.GerarXML();
    EXPECT_EQ(modelo, QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Sig1\">")
                          + corpo(true) + QStringLiteral("<SignatureValue Id=\"Val1\"") + fim);

    // Read back, also with a prefix.
    for (const QString& texto : {modelo, QString(modelo).replace(QStringLiteral("<"), QStringLiteral("<ds:"))
                                             .replace(QStringLiteral("<ds:/"), QStringLiteral("</ds:"))
                                             .replace(QStringLiteral("xmlns="), QStringLiteral("xmlns:ds="))}) {
        // In the prefixed round the first replacement turns "</Reference>" into "<ds:/Reference>"
        // and the second mends that to "</ds:Reference>". The namespace declaration follows, so
        // the prefix is bound.
        SCOPED_TRACE(texto.toStdString());
        TKvXmlDocument doc;
        doc.LoadFromXml(texto);
        // A new target in each round: values left by the first text cannot hide a failed read of
        // the second.
        TSignature lida;
        LerAssinaturaXml(doc.Root(), lida);
        EXPECT_EQ(lida.URI, a.URI);
        EXPECT_EQ(lida.DigestValue, a.DigestValue);
        EXPECT_EQ(lida.SignatureValue, a.SignatureValue);
        EXPECT_EQ(lida.X509Certificate, a.X509Certificate);
    }
    TSignature intacta = a;
    // A null node must leave the target untouched instead of clearing it, so a document without a
    // signature can be read by the same call.
    LerAssinaturaXml(nullptr, intacta);
    EXPECT_EQ(intacta.URI, a.URI);
}

// Sets each text as the content of a root element and reads it under a given field type. Both the
// value and the type inside the QVariant are part of the result.
TEST(XmlReader, ObterConteudoTag)
{
    struct CasoLeitura {
        const char* texto;
        T tipo;
        // Says that the text has no decimal separator and its last digits are the decimals:
        // "12345" with two places is 123.45, "5" with three is 0.005.
        bool inteiroImplicito;
        QVariant esperado;
    };
    // Of two separators the last one is the decimal, so "1.234,56" and "1,234.56" read alike.
    // Fractions of a second are dropped. The incomplete offset "-3" is ignored and the moment read
    // as local time. tcDat yields a QDateTime at midnight, whereas tcDatVcto yields a QDate.
    const CasoLeitura casos[] = {
        {"12345", T::tcDe2, true, 123.45},
        {"5", T::tcDe3, true, 0.005},
        {"1.234,56", T::tcDe2, false, 1234.56},
        {"1,234.56", T::tcDe2, false, 1234.56},
        {" 12.50 ", T::tcDe2, false, 12.5},
        {"abc", T::tcDe2, false, 0.0},
        {"", T::tcDe2, false, 0.0},
        {"TRUE", T::tcBool, false, true},
        {"1", T::tcBool, false, false},
        {"-5", T::tcInt, false, 5},
        {"", T::tcInt, false, 0},
        {"99999999999", T::tcInt, false, 0},
        {"99999999999", T::tcInt64, false, qint64(99999999999)},
        {"  texto  ", T::tcStr, false, QStringLiteral("texto")},
        // The offset stays with the moment written, "Z" as +00:00; no zone reads as local.
        {"2024-02-05T08:09:10-03:00", T::tcDatHor, false, QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10), Qt::OffsetFromUTC, -3 * 3600)},
        {"2024-02-05T08:09:10-02:00", T::tcDatHor, false, QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10), Qt::OffsetFromUTC, -2 * 3600)},
        {"2024-02-05T08:09:10.5-05:00", T::tcDatHor, false, QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10), Qt::OffsetFromUTC, -5 * 3600)},
        {"2024-02-05 08:09:10+0130", T::tcDatHor, false, QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10), Qt::OffsetFromUTC, 90 * 60)},
        {"2024-02-05T08:09:10.123Z", T::tcDatHor, false, QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10), Qt::OffsetFromUTC, 0)},
        {"2024-02-05T08:09:10-3", T::tcDatHor, false, QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10))},
        {"2024-02-05", T::tcDat, false, QDateTime(QDate(2024, 2, 5), QTime(0, 0))},
        {"20240205", T::tcDat, false, QDateTime(QDate(2024, 2, 5), QTime(0, 0))},
        {"0000-00-00", T::tcDat, false, QDateTime()},
        {"", T::tcDat, false, QDateTime()},
        {"08:09", T::tcHor, false, QTime(8, 9, 0)},
        {"080910", T::tcHorCFe, false, QTime(8, 9, 10)},
        {"31/12/2024", T::tcDatVcto, false, QDate(2024, 12, 31)},
        {"12/31/2024", T::tcDatUSA, false, QDate(2024, 12, 31)},
        {"31122024", T::tcDatBol, false, QDate(2024, 12, 31)},
    };
    for (const CasoLeitura& c : casos) {
        // The type number belongs in the trace because some texts, such as "99999999999", appear
        // under more than one type.
        SCOPED_TRACE(std::string(c.texto) + " / " + std::to_string(int(c.tipo)));
        TKvXmlDocument doc(QStringLiteral("v"));
        doc.Root()->SetContent(QString::fromLatin1(c.texto));
        doc.Root()->FloatIsIntString = c.inteiroImplicito;
        const QVariant lido = ObterConteudoTag(doc.Root(), c.tipo);
        // QVariant converts between number types when comparing, so an int would equal a qint64 of
        // the same value. The type is therefore checked on its own.
        EXPECT_EQ(lido.typeId(), c.esperado.typeId());
        if (c.esperado.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(lido.toDouble(), c.esperado.toDouble());
        else
            EXPECT_EQ(lido, c.esperado);
        if (c.esperado.typeId() == QMetaType::QDateTime) // the same instant is not enough: the same offset
            EXPECT_EQ(lido.toDateTime().toString(Qt::ISODate), c.esperado.toDateTime().toString(Qt::ISODate));
    }

    TKvXmlDocument doc(QStringLiteral("dEmi"));
    doc.Root()->SetContent(QStringLiteral("32/13/2024"));
    // Month 13 is no date: text that is present but unreadable throws, while the empty and
    // all-zero dates in the table give a null value.
    EXPECT_THROW(ObterConteudoTag(doc.Root(), T::tcDat), Exception);
    try {
        // 200 is outside the types used here and reaches the reader's final error, whose message
        // quotes the element's name and content.
        ObterConteudoTag(doc.Root(), TKvTipoCampo(200));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Node <dEmi> com conteúdo inválido. 32/13/2024"));
    }
    // Optional elements may be absent, so a null node reads as an empty text and a null attribute
    // likewise.
    EXPECT_EQ(ObterConteudoTag(nullptr, T::tcStr), QVariant(QString()));
    EXPECT_EQ(ObterConteudoAtributo(nullptr), QString());
}

// Goes through a reader subclass, because ObterCNPJCPF and ObterConteudo are called on a reader
// and work on nodes of its document.
TEST(XmlReader, CNPJouCPFDoNo)
{
    class Leitor : public TKvXmlReader {
    public:
        bool LerXml() override
        {
            Document().LoadFromXml(Arquivo);
            return true;
        }
    } leitor;
    // The first group has a CNPJ of one blank, which counts as empty, so the CPF is taken and
    // trimmed. The second has a one-digit CNPJ, returned as it stands without filling.
    leitor.Arquivo = QStringLiteral("<r><emit><CNPJ> </CNPJ><CPF> 12345678909 </CPF></emit><dest><CNPJ>1</CNPJ></dest></r>");
    // Fatal on failure, since the lines below follow the root pointer.
    ASSERT_TRUE(leitor.LerXml());
    const TKvXMLNodeList& f = leitor.Document().Root()->Childrens();
    EXPECT_EQ(leitor.ObterCNPJCPF(f.Find(QStringLiteral("emit"))), QStringLiteral("12345678909"));
    EXPECT_EQ(leitor.ObterCNPJCPF(f.Find(QStringLiteral("dest"))), QStringLiteral("1"));
    // dest holds no text directly, only its CNPJ child; reading it as an integer yields the
    // child's 1.
    EXPECT_EQ(leitor.ObterConteudo(f.Find(QStringLiteral("dest")), T::tcInt), QVariant(1));
}
