/*
 * Checks a generator that appends XML to a string and a reader that finds fields by searching
 * text. The generator keeps the text, the alerts, the path of open groups and the indentation
 * level between calls, so groups must be opened and closed in order. The reader works in two
 * steps: rExtrai cuts a group out of the file into Grupo, and rCampo and rAtributo then search
 * that group. What a read returns therefore depends on the extraction before it, which is why the
 * reader's checks stand in a fixed sequence.
 */
#include "base/Excecoes.h"
#include "dfe/xml/dfeGerador.h"
#include "dfe/xml/dfeLeitor.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <functional>
#include <gtest/gtest.h>

using namespace kalvo;
using T = TKvTipoCampo;

namespace {

// Builds the complete alert, with the path of open groups first. For "<CFe><ide>", "B12", "signAC"
// and "Assinatura" it begins "TAG:<CFe><ide> ID:B12/signAC(Assinatura) - ". All five values are
// replaced at one pass, so a percent sign in a message is harmless.
QString Alerta(const char* nivel, const char* id, const char* tag, const char* descricao, const QString& msg)
{
    return QStringLiteral("TAG:%1 ID:%2/%3(%4) - %5.")
        .arg(QLatin1String(nivel), QLatin1String(id), QLatin1String(tag), QString::fromUtf8(descricao), msg);
}

// The arguments of one wCampo call with the text and messages it must produce. The two members
// with defaults come last; a row that sets parse has to give opcoes as well, as nullptr when it
// needs none.
struct CasoCampo {
    const char* nome;
    T tipo;
    int min, max, ocorrencia;
    TKvValor valor;
    const char* xml;
    QStringList alertas; // messages
    std::function<void(TGeradorOpcoes&)> opcoes = nullptr;
    bool parse = true;
};

} // namespace

TEST(Gerador, wCampo)
{
    // Too many decimals are rounded and alerted together: 1.25 with one place is written as 1.3. A
    // size counts digits without the point, so 5 with size 5 becomes 005.00. Treated text loses
    // accents and line breaks and has quotes escaped; with parse false it goes in raw, markup
    // included. tcBool produces neither text nor alert here, unlike tcBoolStr. Values outside the
    // size limits are written whole.
    const CasoCampo casos[] = {
        {"decimal", T::tcDe2, 1, 15, 1, 12.5, "<v>12.50</v>", {}},
        {"decimal inteiro sem casas", T::tcDe2, 1, 15, 1, 12.0, "<v>12</v>", {},
         [](TGeradorOpcoes& o) { o.SuprimirDecimais = true; }},
        {"sete casas", T::tcDe7, 1, 15, 1, 1.5, "<v>1.5000000</v>", {}},
        {"uma casa", T::tcDe1, 1, 15, 1, 1.25, "<v>1.3</v>", {QStringLiteral("Numero máximo de casas decimais permitidas 1")}},
        {"aliquota 5..5", T::tcDe2, 5, 5, 1, 5, "<v>005.00</v>", {}},
        {"casas demais", T::tcDe2, 1, 15, 1, 1.234, "<v>1.23</v>", {QStringLiteral("Numero máximo de casas decimais permitidas 2")}},
        {"obrigatorio vazio", T::tcStr, 1, 60, 1, QString(), "<v/>", {QStringLiteral("Nenhum valor informado")}},
        {"obrigatorio vazio longo", T::tcStr, 1, 60, 1, QString(), "<v></v>", {QStringLiteral("Nenhum valor informado")},
         [](TGeradorOpcoes& o) { o.TagVaziaNoFormatoResumido = false; }},
        {"inteiro zero opcional", T::tcInt, 1, 3, 0, 0, "", {}},
        {"inteiro zero obrigatorio", T::tcInt, 1, 3, 1, 0, "<v>0</v>", {}},
        {"numero do caixa", T::tcInt, 3, 3, 1, 7, "<v>007</v>", {}},
        {"longo escrito inteiro", T::tcStr, 1, 3, 1, QStringLiteral("abcde"), "<v>abcde</v>",
         {QStringLiteral("Tamanho maior que o máximo permitido [abcde]")}},
        {"curto de um caractere", T::tcStr, 2, 3, 1, QStringLiteral("a"), "<v>a</v>",
         {QStringLiteral("Tamanho menor que o mínimo permitido [a]")}},
        {"entidades", T::tcStr, 1, 60, 1, QStringLiteral("A & B <c> \"d\" 'é'"),
         "<v>A &amp; B &lt;c&gt; &quot;d&quot; &#39;e&#39;</v>", {}},
        {"sem tratamento", T::tcStr, 1, 60, 1, QStringLiteral("<x>é</x>"), "<v><x>é</x></v>", {}, nullptr, false},
        {"quebras removidas", T::tcStr, 1, 60, 1, QStringLiteral("a\r\nb\nc"), "<v>abc</v>", {}},
        {"digitos", T::tcEsp, 1, 9, 1, QStringLiteral("12x"), "<v>12x</v>", {QStringLiteral("Conteúdo inválido")}},
        {"data do CF-e", T::tcDatCFe, 8, 8, 1, QDate(2024, 2, 5), "<v>20240205</v>", {}},
        {"data e hora do CF-e", T::tcDatHorCFe, 14, 14, 1, QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10)),
         "<v>20240205080910</v>", {}},
        {"hora do CF-e", T::tcHorCFe, 6, 6, 1, QTime(8, 9, 10), "<v>080910</v>", {}},
        {"booleano texto", T::tcBoolStr, 4, 5, 1, false, "<v>false</v>", {}},
        {"tipo sem texto", T::tcBool, 0, 5, 0, true, "", {}},
        {"so validar", T::tcStr, 1, 3, 1, QStringLiteral("abcde"), "", {QStringLiteral("Tamanho maior que o máximo permitido [abcde]")},
         [](TGeradorOpcoes& o) { o.SomenteValidar = true; }},
    };
    for (const CasoCampo& c : casos) {
        SCOPED_TRACE(c.nome);
        // Text and alerts accumulate in the generator, so each row needs its own.
        TGerador g;
        if (c.opcoes)
            c.opcoes(g.Opcoes);
        g.wCampo(c.tipo, QStringLiteral("B01"), QStringLiteral("v"), c.min, c.max, c.ocorrencia, c.valor,
                 QStringLiteral("Valor"), c.parse);
        // The comparison is made without trimming: with indentation off, no line break may follow
        // the element.
        EXPECT_EQ(g.ArquivoFormatoXML, QString::fromUtf8(c.xml));
        QStringList esperados;
        // The table holds only the messages; the rest of the alert is the same for all rows. The
        // path is empty because no group is open.
        for (const QString& m : c.alertas)
            esperados << Alerta("", "B01", "v", "Valor", m);
        EXPECT_EQ(g.ListaDeAlertas, esperados);
    }
}

// Writes nested groups and follows three things that change with them: the indentation, the path
// quoted in alerts, and the return of both to their start.
TEST(Gerador, GruposIdentacaoECaminhoDosAlertas)
{
    TGerador g;
    // Groups on this list are left out of the alert path. "infCFe versao" matches the group opened
    // below with that attribute, so the path reads "<CFe><ide>". "CFe xmlns" does not match the
    // plain "CFe", which therefore stays in it.
    g.IgnorarTagNivel = QStringLiteral("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
    g.Opcoes.IdentarXML = true;
    g.wGrupo(QStringLiteral("CFe"));
    // Attributes are passed as part of the group's name; the closing call gives the name alone.
    g.wGrupo(QStringLiteral("infCFe versao=\"0.08\""));
    g.wGrupo(QStringLiteral("ide"));
    g.wCampo(T::tcInt, QStringLiteral("B05"), QStringLiteral("numeroCaixa"), 3, 3, 1, 7);
    g.wCampo(T::tcStr, QStringLiteral("B12"), QStringLiteral("signAC"), 1, 344, 1, QString(), QStringLiteral("Assinatura"));
    // A leading slash closes the group and takes the indentation back one level.
    g.wGrupo(QStringLiteral("/ide"));
    g.wGrupo(QStringLiteral("/infCFe"));
    g.wGrupo(QStringLiteral("/CFe"));
    // Each level adds three blanks and each line ends in CR LF, the last one too. The required
    // empty field takes the short form <signAC/>.
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CFe>\r\n   <infCFe versao=\"0.08\">\r\n      <ide>\r\n"
                                                  "         <numeroCaixa>007</numeroCaixa>\r\n         <signAC/>\r\n"
                                                  "      </ide>\r\n   </infCFe>\r\n</CFe>\r\n"));
    EXPECT_EQ(g.ListaDeAlertas,
              QStringList{Alerta("<CFe><ide>", "B12", "signAC", "Assinatura", QStringLiteral("Nenhum valor informado"))});
    // As many groups were closed as opened, so the path is empty and the level is zero again. A
    // forgotten closing call would show here.
    EXPECT_EQ(g.TagNivel, QString());
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);
}

// All calls share one generator, and the expected text is their output joined in call order.
TEST(Gerador, DocumentosDaPessoa)
{
    const QString invalido = QStringLiteral("Conteúdo inválido");
    TGerador g;
    g.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), QStringLiteral("123.456.789-09"));
    // The valid number ends in 81; with 82 the check digits fail. It is written all the same, and
    // this call gives the only alert of the test.
    g.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), QStringLiteral("11.222.333/0001-82"));
    // Empty and not required: nothing is written, so six calls leave five elements.
    g.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), QString(), false);
    g.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), QString(), true); // zeros, no alert
    g.wCampoCNPJ(QStringLiteral("C04"), QStringLiteral("11222333000181"), 1058, true);
    // 1600 instead of 1058 leaves the element empty even though the CPF is valid, and no alert
    // follows.
    g.wCampoCPF(QStringLiteral("C05"), QStringLiteral("12345678909"), 1600, true);
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CPF>12345678909</CPF><CNPJ>11222333000182</CNPJ>"
                                                  "<CNPJ>00000000000000</CNPJ><CNPJ>11222333000181</CNPJ><CPF/>"));
    EXPECT_EQ(g.ListaDeAlertas, QStringList{Alerta("", "E02", "CNPJ", "CNPJ", invalido)});
}

// Reads one document step by step; each rExtrai replaces the group that the reads after it search.
TEST(Leitor, ExtraiCamposEAtributos)
{
    TLeitor l;
    // Attributes come in single and double quotes, and versaoDadosEnt stands before versao so that
    // a search by mere beginning of the name would find the wrong one.
    l.Arquivo = QStringLiteral(
        "<CFe><infCFe versaoDadosEnt='0.07' versao='0.08' Id=\"CFe123\">"
        "<ide><dEmi>20240205</dEmi><hEmi>080910</hEmi><CNPJ>11222333000181</CNPJ></ide>"
        "<emit><CPF>12345678909</CPF><xNome>A &amp; B &#233;&#xE9;</xNome><IE>123</IE></emit>"
        "<det nItem=\"1\"><prod><vUnCom>1.50</vUnCom></prod></det>"
        "<det nItem=\"2\"><prod><vUnCom>2,75</vUnCom><vDesc>1.234,56</vDesc></prod></det>"
        "<total><vCFe>4.25</vCFe></total></infCFe></CFe>");

    EXPECT_FALSE(l.rExtrai(1, QStringLiteral("infCFe")).isEmpty());
    EXPECT_EQ(l.rAtributo(QStringLiteral("versao")), QStringLiteral("0.08"));
    // The name may also be given with its equals sign.
    EXPECT_EQ(l.rAtributo(QStringLiteral("Id=")), QStringLiteral("CFe123"));
    // The second argument names the tag to look in. Two det elements lie inside the extracted
    // infCFe, and the first one answers.
    EXPECT_EQ(l.rAtributo(QStringLiteral("nItem"), QStringLiteral("<det")), QStringLiteral("1"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("falta")), QString());

    // Level 2 does not search the current group: emit, extracted next, lies outside ide and is
    // still found.
    l.rExtrai(2, QStringLiteral("ide"));
    EXPECT_EQ(l.rCampo(T::tcDatCFe, QStringLiteral("dEmi")), QVariant(QDate(2024, 2, 5)));
    EXPECT_EQ(l.rCampo(T::tcHorCFe, QStringLiteral("hEmi")), QVariant(QTime(8, 9, 10)));
    EXPECT_EQ(l.rCampo(T::tcDat, QStringLiteral("dVenc")), QVariant(QDate())); // absent: the empty date
    EXPECT_EQ(l.rCampoCNPJCPF(), QStringLiteral("11222333000181"));

    l.rExtrai(2, QStringLiteral("emit"));
    EXPECT_EQ(l.rCampoCNPJCPF(), QStringLiteral("12345678909"));
    // Tag names match regardless of case, and named, decimal and hexadecimal entities are decoded:
    // &#233; and &#xE9; are both é.
    EXPECT_EQ(l.rCampo(T::tcStr, QStringLiteral("XNOME")), QVariant(QStringLiteral("A & B éé")));
    // Under tcEsp the text comes back as it stands in the file, entities included.
    EXPECT_EQ(l.rCampo(T::tcEsp, QStringLiteral("xNome")), QVariant(QStringLiteral("A &amp; B &#233;&#xE9;")));
    EXPECT_EQ(l.rCampo(T::tcStr, QStringLiteral("IE"), QStringLiteral("xNome")), QVariant(QString())); // beyond the stop
    EXPECT_EQ(l.rCampo(T::tcInt, QStringLiteral("IE")), QVariant(123));
    try {
        // This reader does not convert tcBool and throws an exception that names the tag and its
        // content. FAIL runs only if nothing was thrown.
        l.rCampo(T::tcBool, QStringLiteral("IE"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Tag <IE> com conteúdo inválido. 123"));
    }

    // The last argument picks the occurrence. The first 14 characters reach just past nItem's
    // value, enough to tell the second det from the first.
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("det"), QString(), 2).left(14), QStringLiteral("<det nItem=\"2\""));
    EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe2, QStringLiteral("vUnCom")).toDouble(), 2.75);
    EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe2, QStringLiteral("vDesc")).toDouble(), 1234.56);
    // There is no third det. The call returns an empty text and also clears Grupo, so a loop over
    // items can stop on it without reading the previous item again.
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("det"), QString(), 3), QString());
    EXPECT_EQ(l.Grupo, QString());
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("obsFisco")), QString());

    l.FloatIsIntString = true;
    // Grupo can be set directly, without a file or an extraction. With the flag on, the last two
    // digits of 12345 are the decimals.
    l.Grupo = QStringLiteral("<v>12345</v>");
    EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe2, QStringLiteral("v")).toDouble(), 123.45);

    // Dates with slashes are read day first, and missing seconds become zero. The third value has
    // the right form, but February has no day 31, so reading it throws.
    l.Grupo = QStringLiteral("<d>05/02/2024 08:09</d><e>2024-02-05T08:09:10</e><f>31/02/2024</f>");
    EXPECT_EQ(l.rCampo(T::tcDatHor, QStringLiteral("d")), QVariant(QDateTime(QDate(2024, 2, 5), QTime(8, 9, 0))));
    EXPECT_EQ(l.rCampo(T::tcDatHor, QStringLiteral("e")), QVariant(QDateTime(QDate(2024, 2, 5), QTime(8, 9, 10))));
    EXPECT_THROW(l.rCampo(T::tcDatVcto, QStringLiteral("f")), Exception);
}

// Shows how a caller can keep its group while it extracts others: store it, change Grupo, restore
// it.
TEST(Leitor, PilhaDeGrupos)
{
    TLeitor l;
    l.Arquivo = QStringLiteral("<a>1</a>");
    l.Grupo = QStringLiteral("g1");
    l.GroupStore();
    l.Grupo = QStringLiteral("g2");
    // With false the stored group is restored but stays on the stack, so the next call finds it
    // again. Without the argument it is also removed.
    l.GroupRestore(false);
    EXPECT_EQ(l.Grupo, QStringLiteral("g1"));
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, QStringLiteral("g1"));
    // The stack is empty by now, and the fallback is the whole file.
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, l.Arquivo);
    // Positions count from 1, which leaves 0 for "not found". The last "a" of "<a>1</a>" is the
    // seventh character.
    EXPECT_EQ(l.PosLast(QStringLiteral("a"), QStringLiteral("<a>1</a>")), 7);
    EXPECT_EQ(l.PosLast(QStringLiteral("z"), QStringLiteral("<a>")), 0);
}
