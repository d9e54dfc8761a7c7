/*
 * Checks the text helpers behind the printed receipt: padding and columns, wrapping, Brazilian
 * numbers and dates, and the masks of documents, postal codes and phones. The tests are tables or
 * single calls on functions that share no state, so they can run in any order. The cases
 * concentrate on the edges, where text is too long, empty, already punctuated or short of digits.
 */
#include "printing/danfe/KvFormatacaoRecibo.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
// Converted to UTF-8 std::string so the result compares with plain literals and a failure prints
// readable text.
std::string S(const QString& s)
{
    return s.toStdString();
}
} // namespace

TEST(FormatacaoRecibo, Preenchimento)
{
    EXPECT_EQ(S(CompletarADireita("AB", 5, u'.')), "AB...");
    EXPECT_EQ(S(CompletarADireita("ABCDEF", 3)), "ABC");
    EXPECT_EQ(S(CompletarADireita("AB", 0)), "");
    EXPECT_EQ(S(CompletarAEsquerda("AB", 5)), "   AB");
    EXPECT_EQ(S(CompletarAEsquerda("ABCDEF", 3)), "ABC"); // the left part survives
    // Of the 5 fill characters 2 go left and 3 right: an odd one falls on the right.
    EXPECT_EQ(S(CentralizarTexto("AB", 7, u'*')), "**AB***");
    EXPECT_EQ(S(CentralizarTexto("ABCDEF", 4, u'*')), "ABCD");
    EXPECT_EQ(S(NumeroComZeros(7, 3)), "007");
    // A number too long for the width loses its last digits, so callers must give enough places.
    EXPECT_EQ(S(NumeroComZeros(1234, 3)), "123");
}

TEST(FormatacaoRecibo, DistribuirColunas)
{
    struct Caso {
        const char* texto;
        int tamanho;
        const char* separador;
        char caractere;
        bool remover;
        const char* esperado;
    };
    // The width left after the pieces is shared among the gaps. In the second row trimming leaves
    // 8 and 4 characters, so the single gap gets 8 blanks to reach 20. Text without a separator is
    // filled on the right or cut.
    const Caso casos[] = {
        {"Qtde. total de itens|003", 48, "|", ' ', true, "Qtde. total de itens                         003"},
        {"  Troco R$|1,50  ", 20, "|", ' ', true, "Troco R$        1,50"},
        {"#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", 48, "|", ' ', false,
         "# Código Descrição Qtde Un Valor unit. Valor tot"}, // 50 characters cut to 48
        {"A|B|C|D", 9, "|", '.', false, "A.B..C..D"}, // two left over: the rightmost gaps
        {"sem separador", 16, "|", ' ', false, "sem separador   "},
        {"sem separador", 5, "|", ' ', false, "sem s"},
        {"A B", 6, " ", '-', false, "A----B"},
        {"A B", 6, " ", ' ', false, "A    B"},      // blank as both: the blanks are the gaps
        {"ABCDEFGHIJ|X", 5, "|", ' ', false, "ABCDE"}, // the separator was cut off
        {"A B ", 6, " ", '-', true, "A----B"},      // the trailing separator went with the blanks
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const QString r = DistribuirColunas(QString::fromUtf8(c.texto), c.tamanho, QString::fromLatin1(c.separador),
                                            QChar::fromLatin1(c.caractere), c.remover);
        EXPECT_EQ(S(r), c.esperado);
        // Size counts characters and not UTF-8 bytes, so accented letters take one column each.
        EXPECT_EQ(r.size(), c.tamanho);
    }
}

TEST(FormatacaoRecibo, DividirEmLinhas)
{
    struct Caso {
        const char* texto;
        int colunas;
        const char* esperado;
    };
    // The blank at which a line breaks stays at its end, so a line may be one longer than the
    // limit: AB CD and its blank make 6 for 5 columns. Line breaks come out as CR LF, and 0
    // columns turns wrapping off.
    const Caso casos[] = {
        {"ABCDEFGHIJ", 4, "ABCD\r\nEFGH\r\nIJ"},
        {"AB CD EF", 5, "AB CD \r\nEF"},
        {"AB\r\nCD", 10, "AB\r\nCD"},
        {"AB\n\nCD", 10, "AB\r\n\r\nCD"},          // an empty line stays
        {"UM DOIS TRES", 7, "UM DOIS \r\nTRES"},
        {"UM  DOIS", 3, "UM  \r\nDOI\r\nS"},     // one blank stays on the line, a long word is cut
        {"<n>NOME</n> X", 11, "<n>NOME</n> \r\nX"}, // tags count as characters
        {"texto", 0, "texto"},
        {"", 5, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(S(DividirEmLinhas(QString::fromLatin1(c.texto), c.colunas)), c.esperado);
    }
    // A character the printer's text cannot hold becomes a question mark and still takes one
    // column.
    EXPECT_EQ(S(DividirEmLinhas(QStringLiteral("Ação ☺"), 10)), "Ação ?");
    EXPECT_EQ(S(DividirEmLinhas(QStringLiteral("A;B;C"), 2, u';')), "A;\r\nB;\r\nC");
}

TEST(FormatacaoRecibo, Numeros)
{
    struct Caso {
        double valor;
        const char* mascara;
        const char* esperado;
    };
    // Halves round away from zero on the decimal value: 2.675 gives 2,68 although its binary form
    // lies slightly below. A comma in the mask asks for thousands points, and a sign in front is
    // printed as it stands, whatever the sign of the value.
    const Caso casos[] = {
        {1234.5, ",0.00", "1.234,50"}, {1.5, "-,0.00", "-1,50"},       {1.5, "+,0.00", "+1,50"},
        {0.125, ",0.00", "0,13"},      {-0.125, ",0.00", "-0,13"},      {1234567.891, "0.000", "1234567,891"},
        {2.675, ",0.00", "2,68"},      {12, "0", "12"},                 {1234.5678, ",0.0000", "1.234,5678"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mascara);
        EXPECT_EQ(S(FormatarDecimalBR(c.valor, QString::fromLatin1(c.mascara))), c.esperado);
    }
    EXPECT_EQ(S(FormatarDecimalBR(1234.5)), "1.234,50");
    EXPECT_EQ(S(MascaraDecimal(2, true)), ",0.00");
    EXPECT_EQ(S(MascaraDecimal(3, true)), ",0.000");
    EXPECT_EQ(S(MascaraDecimal(4, false)), "0.0000");
    // Without decimals the mask is a bare 0, so the request for thousands points is dropped.
    EXPECT_EQ(S(MascaraDecimal(0, true)), "0");
}

TEST(FormatacaoRecibo, Datas)
{
    // Day, month and time parts are single digits and differ, so a swapped field or a lost leading
    // zero shows.
    const QDateTime dh(QDate(2025, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(S(DataBR(dh)), "07/03/2025");
    EXPECT_EQ(S(DataHoraBR(dh)), "07/03/2025 09:05:04");
    EXPECT_EQ(S(DataHoraBR(dh, "hh:mm")), "09:05"); // minutes after an hour
    // Literal runs of different characters side by side, and an apostrophe among them.
    EXPECT_EQ(S(DataHoraBR(dh, "DD/MM/YYYY - hh:nn:ss")), "07/03/2025 - 09:05:04");
    EXPECT_EQ(S(DataHoraBR(dh, "DD 'MM")), "07 '03");
    EXPECT_EQ(S(DataBR(QDate(2025, 12, 31), "MM/YYYY")), "12/2025");
    // An invalid date prints as nothing.
    EXPECT_EQ(S(DataBR(QDateTime())), "");
    EXPECT_EQ(S(DataHoraRegional(dh)), "07/03/2025 09:05:04");
    // At midnight the regional form leaves the time out.
    EXPECT_EQ(S(DataHoraRegional(QDateTime(QDate(2025, 3, 7), QTime(0, 0)))), "07/03/2025");
}

TEST(FormatacaoRecibo, DocumentosECep)
{
    struct Caso {
        QString resultado;
        const char* esperado;
    };
    // The calls run while the table is built, so a case keeps just the result. Short CPFs get
    // zeros on the left: 5678901 becomes 00005678901. A postal code of up to 5 digits is taken as
    // the first part and completed with 000, while 7 digits get a leading zero. State
    // registrations pick the mask by state and, for PE, by the number of digits; text that fits
    // none comes back unchanged.
    const Caso casos[] = {
        {MascararCPF("12345678901"), "123.456.789-01"},
        {MascararCPF("5678901"), "000.056.789-01"},
        {MascararCNPJ("12.345.678/0001-95"), "12.345.678/0001-95"},
        {MascararCNPJ("12ABC34501DE35"), "12.ABC.345/01DE-35"},
        {MascararCNPJouCPF("123.456.789-01"), "123.456.789-01"},
        {MascararCNPJouCPF("12345678000195"), "12.345.678/0001-95"},
        {MascararCNPJouCPF("12345"), "12345"},
        {MascararCEP(1310100), "01310-100"},
        {MascararCEP(12345), "12345-000"},
        {MascararCEP(123), "00123-000"},
        {MascararCEP(123456789), "12345-678"},
        {MascararTelefone("11 3333-4444"), "(11)3333-4444"},
        {MascararTelefone("999998888", "21"), "(21)99999-8888"},
        {MascararTelefone("0"), ""},
        {MascararTelefone(""), ""},
        {MascararTelefone("33334444"), "3333-4444"},
        {MascararTelefone("(011) 98765-4321"), "(11)98765-4321"},
        {MascararTelefone("0800 123 4567"), "0800-123-4567"},
        {MascararTelefone("5511987654321"), "+55(11)98765-4321"},
        {MascararTelefone("551133334444"), "+55(11)3333-4444"},
        {MascararIE("ISENTO", "SP"), "ISENTO"},
        {MascararIE(" isento ", "BA"), " isento "},
        {MascararIE("123456789", "BA"), "1234567-89"},
        {MascararIE("110042490114", "SP"), "110.042.490.114"},
        {MascararIE("P011004243002", "SP"), "P-01100424.3/002"},
        {MascararIE("0623079040081", "MG"), "062.307.904/0081"},
        {MascararIE("0321418-40", "PE"), "0321418-40"}, // punctuated: masked by its digits
        {MascararIE("18100100000049", "PE"), "18.1.001.0000004-9"},
        {MascararIE("29010227836", "TO"), "29.01.022783-6"},
        {MascararIE("12345", "EX"), "12345"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(S(c.resultado), c.esperado);
    }
    // The mask is filled from the right after trimming: 123 becomes 0123 and then 01-23, and
    // surplus digits are lost on the left.
    EXPECT_EQ(S(AplicarMascaraDireita(" 123 ", "**-**")), "01-23");
    EXPECT_EQ(S(AplicarMascaraDireita("123456", "**-**")), "34-56");
}
