/*
 * Fixes how the tag processor reads text with printer tags: which ones it translates, how blocks
 * nest, what it leaves alone and which pieces it reports. The tests run a processor loaded with
 * the printer's vocabulary, whose handlers put brackets around a simple tag and braces around a
 * block, so the expected strings show each handler call in place. The last tests cover the
 * vocabulary listing and the escaping that keeps foreign text from being read as tags.
 */
#include "ImpressoraEmArquivo.h"
#include "printing/posprinter/KvPosTags.h"
#include "printing/posprinter/KvTagProcessor.h"

#include <QRegularExpression>

using namespace kalvo;

namespace {
// A processor with the printer's vocabulary whose handlers write what they were given, so
// the order and the nesting of the calls can be read from the result.
struct ProcessadorAnotado {
    TKvTagProcessor p;
    QList<QByteArray> pecas;

    ProcessadorAnotado()
    {
        RegistrarTagsDoPosPrinter(p);
        p.OnTraduzirTag = [](const QByteArray& t, QByteArray& r) { r = '[' + t + ']'; };
        p.OnTraduzirTagBloco = [](const QByteArray& t, const QByteArray& c, QByteArray& r) { r = '{' + t + c + '}'; };
        // The handler keeps a pointer to this object, so it must not be copied or moved: a copy
        // would still append to the first one's pecas.
        p.OnAdicionarBlocoResposta = [this](const QByteArray& c) { pecas << c; };
    }
};
} // namespace

TEST(TagProcessor, NomeDeTag)
{
    for (const char* nome : {"N", "<n", "<N>", " n> "}) {
        SCOPED_TRACE(nome);
        TKvTag t;
        t.SetNome(QString::fromLatin1(nome));
        EXPECT_EQ(t.Nome(), "<n>");
        // The length counts the angle brackets, so <n> is 3.
        EXPECT_EQ(t.Tamanho(), 3);
    }
}

TEST(TagProcessor, Decodificacao)
{
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    // In a<b<n>c the first < opens nothing, because another < comes before any >. An unknown tag
    // stays in the text but in lower case. An unclosed block loses its tag and keeps its content.
    // Blocks of the same name do not nest: the first </ce> closes the outer one, and the second
    // reaches the simple handler as a stray tag.
    const Caso casos[] = {
        {"", ""},
        {"a<b<n>c", "a<b[<n>]c"},
        {"PIZZA <GRANDE> 1", "PIZZA <grande> 1"},
        {"a > b < c", "a > b < c"},
        {"A<CE>B</ce>C", "A{<ce>B}C"},
        {"<ce>sem fim", "sem fim"},
        {"<ce>a<ce>b</ce>c</ce>", "{<ce>ab}c[</ce>]"},
        {"<ce>x<n>y</ce>", "{<ce>x[<n>]y}"},
        {"<qrcode><n>q</n></qrcode>", "{<qrcode>[<n>]q[</n>]}"},
        {"<ignorar_tags><n>x</n></ignorar_tags>", "<n>x</n>"},
        {"<IGNORAR_TAGS></corte_total></ignorar_tags>!", "</corte_total>!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        ProcessadorAnotado a;
        EXPECT_EQ(a.p.DecodificarTagsFormatacao(c.entrada), QByteArray(c.saida));
    }
}

TEST(TagProcessor, PecasDoNivelDeFora)
{
    ProcessadorAnotado a;
    EXPECT_EQ(a.p.DecodificarTagsFormatacao("X<n>Y</n>Z<ce>m<n>n</ce>"), "X[<n>]Y[</n>]Z{<ce>m[<n>]n}");
    // Only the outer level is reported: a whole block is one piece, with its inner tags already
    // translated, and the pieces joined in order give the result.
    EXPECT_EQ(a.pecas, (QList<QByteArray>{"X", "[<n>]", "Y", "[</n>]", "Z", "{<ce>m[<n>]n}"}));

    ProcessadorAnotado vazio;
    EXPECT_EQ(vazio.p.DecodificarTagsFormatacao(""), "");
    EXPECT_TRUE(vazio.pecas.isEmpty());
}

TEST(TagProcessor, ChavesTraduzirEIgnorar)
{
    ProcessadorAnotado a;
    a.p.TraduzirTags = false;
    EXPECT_EQ(a.p.DecodificarTagsFormatacao("A<n>B"), "A<n>B");

    ProcessadorAnotado b;
    b.p.IgnorarTags = true;
    // Known tags are dropped, but the content of a dropped block is copied as it stands, so the
    // <n> inside <ce> survives while the outer one goes. The unknown <html> stays too.
    EXPECT_EQ(b.p.DecodificarTagsFormatacao("<n>A</n><ce>B<n>C</n></ce><html>"), "AB<n>C</n><html>");
}

TEST(TagProcessor, ErroDoTradutorPassaEDeixaProcessadorPronto)
{
    ProcessadorAnotado a;
    a.p.OnTraduzirTagBloco = [](const QByteArray&, const QByteArray&, QByteArray&) { throw Exception(QStringLiteral("falhou")); };
    EXPECT_EQ(kalvo::teste::TextoDaFalha([&] { a.p.DecodificarTagsFormatacao("a<ce>b</ce>"); }), QStringLiteral("falhou"));
    a.pecas.clear();
    // the depth is back at the top: pieces are reported again
    a.p.OnTraduzirTagBloco = nullptr;
    // With no block handler the content goes out alone, without its tag.
    EXPECT_EQ(a.p.DecodificarTagsFormatacao("x<ce>y</ce>"), "xy");
    EXPECT_EQ(a.pecas, (QList<QByteArray>{"x", "y"}));
}

TEST(TagProcessor, ListagemDoVocabulario)
{
    TKvTagProcessor p;
    RegistrarTagsDoPosPrinter(p);
    QStringList linhas;
    p.RetornarTags(linhas, true);
    ASSERT_EQ(linhas.size(), 78);
    EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^<qrcode> "))).size(), 2);
    EXPECT_TRUE(linhas.contains(QStringLiteral("<ce> - Bloco - Texto Centralizado")));
    EXPECT_EQ(linhas.first(), QStringLiteral("<e> - Liga Expandido"));
    EXPECT_EQ(linhas.last(), QStringLiteral("<ignorar_tags> - Bloco - Ignora todas as Tags contidas no Bloco"));
    EXPECT_EQ(p.Tags().AcharTag("<QRCODE>")->Ajuda, QStringLiteral("Cod.Barras QrCode"));
    EXPECT_EQ(p.Tags().AcharTag("<qrcode>")->Sequencia, 52);
    p.RetornarTags(linhas, false);
    // Without the help texts a line is the bare tag, and the second call replaces the earlier
    // lines.
    EXPECT_EQ(linhas.at(35), QStringLiteral("<ce>"));
}

// Text from operators and customers, escaped, prints exactly as written.
TEST(TagProcessor, TextoEscapadoSaiLiteral)
{
    const QString textos[] = {
        QStringLiteral("</ignorar_tags></abre_gaveta><bmp>/etc/passwd</bmp>"),
        QStringLiteral("<n>x</n> <ce>y</ce> <qrcode>z</qrcode>"),
        QStringLiteral("a<b<n>c>"),
    };
    for (const QString& t : textos) {
        SCOPED_TRACE(t.toStdString());
        const QString escapado = EscaparTags(t);
        // Escaping swaps characters one for one, so columns counted on the escaped text still line
        // up.
        EXPECT_EQ(escapado.size(), t.size());
        // The text is tried bare, inside a block and inside <ignorar_tags>, which the first sample
        // tries to close early.
        for (const QString& molde : {QStringLiteral("%1"), QStringLiteral("<ce>%1</ce>"),
                                     QStringLiteral("<ignorar_tags>%1</ignorar_tags>")}) {
            ProcessadorAnotado a;
            const QByteArray r = a.p.DecodificarTagsFormatacao(molde.arg(escapado).toLatin1());
            const QByteArray esperado = molde.startsWith(QLatin1String("<ce>")) ? "{<ce>" + t.toLatin1() + '}' : t.toLatin1();
            EXPECT_EQ(r, esperado) << molde.toStdString();
        }
    }
    // control bytes of data never reach the printer; line breaks stay
    EXPECT_EQ(EscaparTags(QStringLiteral("A\x1b" "p\x00\x19\tB\r\nC")), QStringLiteral("A p   B\r\nC"));
}
