/*
 * Checks the Brazilian text forms of numbers, dates and times in both directions: a comma before
 * the decimals, dots between thousands, and day before month. Most tests are tables of input and
 * expected result, walked by one loop that names the row in a failure. Writing rounds halves away
 * from zero on the decimal digits as read by a person. Reading is strict: what does not fit the
 * form is refused, not guessed. The TentarLer functions answer with an empty optional, while
 * LerNumeroBR and LerValorBR throw; LerData and LerDataHora return an invalid date.
 */
#include "base/TextoBR.h"
#include "base/Excecoes.h"

#include "LocalEstrangeiro.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kalvo {
namespace {

// Decodes the literals as UTF-8, so that accented text compares equal whatever the locale of the
// machine.
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(TextoBR, NumeroComCasasFixas)
{
    struct Caso {
        double valor;
        int casas;
        bool milhares;
        const char* texto;
    };
    // Rounding may carry into a new group: 999.995 becomes 1000.00 and only then gets its dot,
    // 1.000,00. The sign is settled after rounding too, which is why -0.001 loses it.
    const Caso casos[] = {
        {1234.5, 2, true, "1.234,50"},
        {1234.5, 2, false, "1234,50"},
        {2.675, 2, true, "2,68"},   // as written, not its binary neighbour 2.67499...
        {1.005, 2, true, "1,01"},
        {-2.675, 2, true, "-2,68"},
        {-0.001, 2, true, "0,00"},  // no "-0,00"
        {0.0, 0, true, "0"},
        {0.5, 0, true, "1"},
        {999.995, 2, true, "1.000,00"},
        {1234567.891, 3, true, "1.234.567,891"},
        {-1234.5, 1, true, "-1.234,5"},
        {0.1 + 0.2, 2, true, "0,30"},
        {1e15, 2, true, "1.000.000.000.000.000,00"},
        {123.0, 4, true, "123,0000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(FormatarNumero(c.valor, c.casas, c.milhares), T(c.texto));
    }
    EXPECT_EQ(FormatarNumero(std::nan(""), 2), T("NAN"));
    EXPECT_EQ(FormatarNumero(-INFINITY, 2), T("-INF"));

    // Currency keeps four decimals exactly, so -1234,5678 rounds to -1.234,57 with two places and
    // comes out whole with four.
    EXPECT_EQ(FormatarNumero(Currency::FromString(T("-1234,5678")), 2), T("-1.234,57"));
    EXPECT_EQ(FormatarNumero(Currency::FromString(T("1234,5678")), 4, false), T("1234,5678"));
    EXPECT_EQ(FormatarInteiro(1234567), T("1.234.567"));
    EXPECT_EQ(FormatarInteiro(-1000), T("-1.000"));
    EXPECT_EQ(FormatarInteiro(999), T("999"));
    EXPECT_EQ(FormatarInteiro(1234567, false), T("1234567"));
    // The lowest qint64 has no positive counterpart in its own type, so its digits cannot be had
    // by just negating it.
    EXPECT_EQ(FormatarInteiro(std::numeric_limits<qint64>::min()), T("-9.223.372.036.854.775.808"));
}

TEST(TextoBR, Mascaras)
{
    struct Caso {
        const char* mascara;
        double valor;
        const char* texto;
    };
    // The mask is written with a dot for decimals and a comma for thousands, and the result with
    // the two swapped. A 0 forces a digit and a # shows one only if needed: ##00.00 turns 5 into
    // 05,00, and 0.## turns 2 into 2. The minus goes before literal text, so -5 under R$ ,0.00
    // gives -R$ 5,00. An empty mask writes the number without grouping or padding.
    const Caso casos[] = {
        {",0.00", 1234.5, "1.234,50"},
        {",0.00", 0.0, "0,00"},
        {"R$ ,0.00", 1234.5, "R$ 1.234,50"},
        {"R$ ,0.00", -5, "-R$ 5,00"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", 1234567.5, "1.234.567,50"},
        {"0.00", -1.5, "-1,50"},
        {"0.00", -0.004, "0,00"},
        {"-,0.00", 1.5, "-1,50"},         // a literal sign in front
        {"0.##", 1.5, "1,5"},
        {"0.##", 2, "2"},                 // no comma when the optional decimals are zeros
        {",0.##", 1234.567, "1.234,57"},
        {"0.0#", 1, "1,0"},
        {"0.0#", 1.256, "1,26"},
        {"#,##0.###", 1234.5, "1.234,5"},
        {"##00.00", 5, "05,00"},
        {"###,##00.00", 1234.5, "1.234,50"},
        {"#000000000", 123, "000000123"},
        {"0000", 12, "0012"},
        {"0", 2.5, "3"},
        {"0.000", 1.0005, "1,001"},
        {"0.00 kg", 1.5, "1,50 kg"},
        {"\"Total: \"0.00", 2, "Total: 2,00"},
        {"", 1234.5, "1234,5"},
        {"", 0.1 + 0.2, "0,3"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mascara);
        EXPECT_EQ(FormatFloatBR(T(c.mascara), c.valor), T(c.texto));
    }
    EXPECT_EQ(FormatFloatBR(T(",0.00"), Currency::FromString(T("1234,505"))), T("1.234,51"));
    EXPECT_EQ(FormatFloatBR(T("0.####"), Currency::FromString(T("0,1200"))), T("0,12"));
}

TEST(TextoBR, LeituraEstrita)
{
    struct Caso {
        const char* texto;
        double valor;
    };
    // A dot only separates thousands, so 1.234 between spaces is one thousand two hundred and
    // thirty-four, not a fraction. Outer spaces are dropped and the zero before the comma may be
    // missing.
    const Caso aceitos[] = {
        {"1234,56", 1234.56}, {"1.234,56", 1234.56}, {"0,5", 0.5},       {",5", 0.5},
        {"12", 12.0},         {"-0,1", -0.1},         {" 1.234 ", 1234}, {"1.234.567,891", 1234567.891},
        {"0,000000001", 1e-9},
    };
    for (const auto& c : aceitos) {
        SCOPED_TRACE(c.texto);
        const auto v = TentarLerNumeroBR(T(c.texto));
        // ASSERT, not EXPECT: the next line reads the optional, which must not be empty there.
        ASSERT_TRUE(v.has_value());
        EXPECT_DOUBLE_EQ(*v, c.valor);
        EXPECT_DOUBLE_EQ(LerNumeroBR(T(c.texto)), c.valor);
    }
    // 1.5 and 1.23 are refused because their dots do not cut off groups of three. Dropping such
    // dots would read 1234.56 as 123456, a hundred times too much.
    for (const char* t : {"", "x", "1234.56", "1.5", "12,3,4", "1,", "- 1", "1e5", "nan", "inf", "1.23"}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(TentarLerNumeroBR(T(t)).has_value());
    }
    EXPECT_FALSE(TentarLerNumeroBR(T("1") + QString(400, u'0')).has_value()); // beyond a double

    try {
        // The message quotes the text already trimmed, without the spaces typed around it.
        LerNumeroBR(T(" 12.5 "));
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.mensagem(), T("\"12.5\" não é um número válido. Digite o número como 1.234,56."));
    }
    // The raw value counts ten-thousandths: 1234.56 times 10000 is 12345600.
    EXPECT_EQ(LerValorBR(T("1.234,56")), Currency::FromRaw(12345600));
    EXPECT_FALSE(TentarLerValorBR(T("1234.56")).has_value());
    EXPECT_THROW(LerValorBR(T("abc")), Exception);

    // What is written reads back.
    for (double v : {0.0, 1234.5, -0.05, 987654321.125}) {
        SCOPED_TRACE(v);
        EXPECT_DOUBLE_EQ(LerNumeroBR(FormatarNumero(v, 3)), v);
    }
}

TEST(TextoBR, Datas)
{
    struct Caso {
        const char* texto;
        QDate data; // null: refused or not set
    };
    // Day and month may have one digit, but the year needs four: 1/2/2024 is read and 01/02/24 is
    // not. Only 30/12/1899 stands for no date; the day after it is an ordinary one.
    const Caso casos[] = {
        {"29/02/2024", QDate(2024, 2, 29)},
        {"31/02/2024", QDate()},
        {"29/02/2023", QDate()},
        {"1/2/2024", QDate(2024, 2, 1)},
        {" 05/06/2024 ", QDate(2024, 6, 5)},
        {"31/12/9999", QDate(9999, 12, 31)},
        {"30/12/1899", QDate()},      // the zero date of old records: not set
        {"31/12/1899", QDate(1899, 12, 31)},
        {"2024-02-01", QDate()},
        {"01/02/24", QDate()},
        {"00/01/2024", QDate()},
        {"01/13/2024", QDate()},
        {"01/01/0000", QDate()},
        {"aa/bb/cccc", QDate()},
        {"05/06/2024 10:00", QDate()},
        {"", QDate()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(LerData(T(c.texto)), c.data);
    }
    EXPECT_EQ(FormatarData(QDate(2024, 2, 1)), T("01/02/2024"));
    // The year is filled up to four digits, the length that LerData asks for.
    EXPECT_EQ(FormatarData(QDate(987, 7, 9)), T("09/07/0987"));
    EXPECT_EQ(FormatarData(QDate()), QString());
    EXPECT_EQ(LerData(FormatarData(QDate(2031, 11, 3))), QDate(2031, 11, 3));

    EXPECT_TRUE(EhDataZero(DataZero()));
    EXPECT_TRUE(SemDataZero(QDate(1899, 12, 30)).isNull());
    EXPECT_EQ(SemDataZero(QDate(2024, 1, 1)), QDate(2024, 1, 1));
    // A date with time is judged in the same way, and any other value passes through with its time
    // untouched.
    EXPECT_TRUE(SemDataZero(QDateTime(QDate(1899, 12, 30), QTime(0, 0))).isNull());
    EXPECT_EQ(SemDataZero(QDateTime(QDate(2024, 1, 1), QTime(1, 2))), QDateTime(QDate(2024, 1, 1), QTime(1, 2)));
}

TEST(TextoBR, DatasComHora)
{
    struct Caso {
        const char* texto;
        QDateTime valor;
    };
    const QDate d(2024, 12, 31);
    // A date alone means midnight, and the seconds may be left out. The zero date is not set
    // whatever its hour, so 30/12/1899 10:00:00 comes back invalid as well.
    const Caso casos[] = {
        {"31/12/2024 23:59:59", QDateTime(d, QTime(23, 59, 59))},
        {"31/12/2024 08:05", QDateTime(d, QTime(8, 5))},
        {"31/12/2024", QDateTime(d, QTime(0, 0))},
        {"31/12/2024   7:05:09", QDateTime(d, QTime(7, 5, 9))},
        {"31/12/2024 24:00:00", QDateTime()},
        {"31/12/2024 10:60:00", QDateTime()},
        {"31/12/2024 10:00:00 x", QDateTime()},
        {"31/12/2024T10:00:00", QDateTime()},
        {"31/02/2024 10:00:00", QDateTime()},
        {"30/12/1899 00:00:00", QDateTime()},
        {"30/12/1899 10:00:00", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const QDateTime lido = LerDataHora(T(c.texto));
        // Validity is compared for every row, the value only where one is expected: a refused text
        // just has to come back invalid.
        EXPECT_EQ(lido.isValid(), c.valor.isValid());
        if (c.valor.isValid()) {
            EXPECT_EQ(lido, c.valor);
        }
    }
    EXPECT_EQ(FormatarDataHora(QDateTime(QDate(2024, 1, 2), QTime(8, 5, 9))), T("02/01/2024 08:05:09"));
    EXPECT_EQ(FormatarDataHora(QDateTime()), QString());
}

// Codes typed or read from a scanner: an empty text and other scripts' digits are not codes.
TEST(TextoBR, SoDigitos)
{
    EXPECT_TRUE(TemSoDigitos(QStringLiteral("0")));
    EXPECT_TRUE(TemSoDigitos(QStringLiteral("7891234567895")));
    EXPECT_FALSE(TemSoDigitos(QString()));
    EXPECT_FALSE(TemSoDigitos(QStringLiteral("78912A")));
    EXPECT_FALSE(TemSoDigitos(QStringLiteral(" 123")));
    EXPECT_FALSE(TemSoDigitos(QStringLiteral("12,5")));
    // QChar::isDigit is true for these Arabic digits, so a check built on it would accept them.
    EXPECT_FALSE(TemSoDigitos(QString::fromUtf8("١٢٣")));
}

} // namespace
} // namespace kalvo
