/*
 * Exercises Currency, a 64-bit count of ten-thousandths, through tables of pt-BR texts that are
 * parsed, computed on and compared as exact values. A row holds an input beside the result of each
 * rounding rule, and SCOPED_TRACE names the row that fails. Expected values are read by
 * Currency::FromString too, so an error in parsing shows up in nearly every test here, and
 * TextoPtBR is the one that checks parsing against written text. Including LocalEstrangeiro.h
 * registers an English locale for the whole program, so commas and thousands dots have to come
 * from Currency itself.
 */
#include "base/Currency.h"
#include "base/Excecoes.h"

#include "LocalEstrangeiro.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace kalvo {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Currency's own
// namespace and outside the unnamed one. A failed comparison then prints all four decimals, as in
// 2,6750, and a difference below a cent stays visible.
void PrintTo(const Currency& c, std::ostream* os)
{
    *os << c.ToString(4, false).toStdString();
}

namespace {

// Table texts follow pt-BR rules: "2,675" is two and a fraction, while "1.000" is one thousand. A
// text that FromString refuses throws, which fails the test that used it.
Currency V(const char* texto)
{
    return Currency::FromString(QString::fromUtf8(texto));
}

// As a raw count this is 922.337.203.685.477,5807, the largest amount the type can hold.
constexpr std::int64_t maxRaw = std::numeric_limits<std::int64_t>::max();
// Lies one ten-thousandth further from zero than maxRaw, so it has no positive counterpart;
// negating it or taking its absolute value cannot be represented.
constexpr std::int64_t minRaw = std::numeric_limits<std::int64_t>::min();

// Half away from zero against ABNT NBR 5891 on the boundaries where they part.
struct CasoArredondamento {
    // Parsed by V, so it can carry at most four significant decimals.
    const char* valor;
    // Decimal places to keep, from 0 to 4 in the table.
    int casas;
    // A half goes away from zero: 2,5 gives 3 and -0,125 gives -0,13.
    const char* meioLonge;
    // A lone 5 goes to the even neighbour: 2,5 gives 2 and 3,5 gives 4.
    const char* abnt;
    // The extra digits are dropped, which moves negatives towards zero: -0,135 gives -0,13.
    const char* truncado;
};
// The sign must not alter the choice of neighbour, so negative rows mirror positive ones. In
// -0,005 the digit before the 5 is 0, which is even, so ABNT gives plain zero while half away from
// zero gives -0,01.
const CasoArredondamento casosArredondamento[] = {
    {"0,125", 2, "0,13", "0,12", "0,12"},    // 5 alone after an even digit stays
    {"0,135", 2, "0,14", "0,14", "0,13"},    // after an odd digit goes up
    {"0,1251", 2, "0,13", "0,13", "0,12"},   // 5 followed by something goes up
    {"0,1249", 2, "0,12", "0,12", "0,12"},
    {"2,665", 2, "2,67", "2,66", "2,66"},
    {"2,675", 2, "2,68", "2,68", "2,67"},
    {"1,005", 2, "1,01", "1,00", "1,00"},
    {"0,995", 2, "1,00", "1,00", "0,99"},    // carry into the integer part
    {"-0,125", 2, "-0,13", "-0,12", "-0,12"},
    {"-0,135", 2, "-0,14", "-0,14", "-0,13"},
    {"-0,005", 2, "-0,01", "0,00", "0,00"},
    {"2,5", 0, "3", "2", "2"},
    {"3,5", 0, "4", "4", "3"},
    {"1,0005", 3, "1,001", "1,000", "1,000"},
    {"1,0015", 3, "1,002", "1,002", "1,001"},
    {"7,1234", 4, "7,1234", "7,1234", "7,1234"},
};

TEST(Currency, ArredondamentoMeioLongeABNTETruncado)
{
    for (const auto& c : casosArredondamento) {
        SCOPED_TRACE(std::string(c.valor) + " casas " + std::to_string(c.casas));
        const Currency v = V(c.valor);
        // With no mode given, Arredondado rounds halves away from zero; the other two rules have
        // to be asked for.
        EXPECT_EQ(v.Arredondado(c.casas), V(c.meioLonge));
        EXPECT_EQ(v.Arredondado(c.casas, arABNT), V(c.abnt));
        EXPECT_EQ(v.Arredondado(c.casas, arTruncar), V(c.truncado));
        EXPECT_EQ(v.ArredondadoABNT(c.casas), V(c.abnt));
        // The names the sale and fiscal rules use.
        EXPECT_EQ(RoundABNT(v, c.casas), V(c.abnt));
        // These two take a power of ten instead of a count of places, hence the minus sign: two
        // places is -2. They also differ in rule, since SimpleRoundTo sends halves away from zero
        // and RoundTo follows ABNT, so one cannot stand in for the other.
        EXPECT_EQ(SimpleRoundTo(v, -c.casas), V(c.meioLonge));
        EXPECT_EQ(RoundTo(v, -c.casas), V(c.abnt));
    }
}

// quantity x price is exact at eight decimals before its one rounding.
struct CasoProduto {
    const char* quantidade;
    const char* preco;
    int casas;
    const char* meioLonge;
    const char* abnt;
};
// Two factors of four decimals give a product of up to eight. In the last row the raw factors are
// 9999999999 each, and their product, near 10^20, is beyond 64 bits although the rounded result
// fits, so the intermediate value needs a wider type.
const CasoProduto casosProduto[] = {
    {"3", "0,335", 2, "1,01", "1,00"},           // 1,005 exactly (1.0050000000000001 in binary)
    {"2,5", "0,05", 2, "0,13", "0,12"},          // 0,125
    {"1,5", "2,33", 2, "3,50", "3,50"},          // 3,495: odd digit goes up
    {"1,001", "0,005", 2, "0,01", "0,01"},       // 0,005005: not a lone 5, so ABNT goes up
    {"0,0001", "0,0001", 4, "0,0000", "0,0000"}, // below the last decimal
    {"1,2345", "2,0001", 4, "2,4691", "2,4691"}, // 2,46912345
    {"0,0005", "1,0001", 4, "0,0005", "0,0005"}, // 0,00050005
    {"-3", "0,335", 2, "-1,01", "-1,00"},
    {"1,5", "-0,25", 2, "-0,38", "-0,38"},       // -0,375
    {"999999,9999", "999999,9999", 2, "999.999.999.800,00", "999.999.999.800,00"},
};

TEST(Currency, ProdutoExatoAntesDeArredondar)
{
    for (const auto& c : casosProduto) {
        SCOPED_TRACE(std::string(c.quantidade) + " x " + c.preco);
        const Currency q = V(c.quantidade), p = V(c.preco);
        EXPECT_EQ(Currency::Produto(q, p, c.casas), V(c.meioLonge));
        EXPECT_EQ(Currency::Produto(q, p, c.casas, arABNT), V(c.abnt));
        // Swapping the factors must not change the result, which holds only if neither is rounded
        // before the multiplication.
        EXPECT_EQ(Currency::Produto(p, q, c.casas, arABNT), V(c.abnt));
    }
}

TEST(Currency, DivisaoEProporcao)
{
    // The third argument is the number of places; without it the quotient keeps all four, as the
    // next line shows with 3,3333.
    EXPECT_EQ(Currency::Quociente(V("10"), V("3"), 2), V("3,33"));
    EXPECT_EQ(Currency::Quociente(V("10"), V("3")), V("3,3333"));
    EXPECT_EQ(Currency::Quociente(V("2"), V("3"), 2), V("0,67"));
    EXPECT_EQ(Currency::Quociente(V("-2"), V("3"), 2), V("-0,67"));
    // 1 / 8 is 0,125, a lone 5 after an even digit, so the two rules part: 0,13 here and 0,12
    // under ABNT. With a negative divisor the half still goes away from zero.
    EXPECT_EQ(Currency::Quociente(V("1"), V("8"), 2), V("0,13"));
    EXPECT_EQ(Currency::Quociente(V("1"), V("8"), 2, arABNT), V("0,12"));
    EXPECT_EQ(Currency::Quociente(V("1"), V("-8"), 2), V("-0,13"));
    // A plain integer divisor has its own overload and is not scaled: 0,05 / 2 is 0,025, giving
    // 0,03 or, under ABNT, 0,02.
    EXPECT_EQ(Currency::Quociente(V("10"), 4, 2), V("2,50"));
    EXPECT_EQ(Currency::Quociente(V("0,05"), 2, 2), V("0,03"));
    EXPECT_EQ(Currency::Quociente(V("0,05"), 2, 2, arABNT), V("0,02"));
    EXPECT_EQ(Currency::Quociente(V("0,05"), -2, 2), V("-0,03"));

    // A discount of 10,00 spread by share: item 33,33 of a 100,00 sale.
    EXPECT_EQ(Currency::Proporcao(V("10"), V("33,33"), V("100")), V("3,33"));
    // The amount is multiplied by the part and then divided by the whole: 1 x 1 / 8 = 0,125. The
    // rounding happens once, at the end.
    EXPECT_EQ(Currency::Proporcao(V("1"), V("1"), V("8"), 2, arABNT), V("0,12"));
    EXPECT_EQ(Currency::Proporcao(V("1"), V("1"), V("8"), 2), V("0,13"));
    // The exact step matters: 1/3 of 0,03 x 3 would be 0,0299... if the share were rounded first.
    EXPECT_EQ(Currency::Proporcao(V("0,03"), V("1"), V("3"), 4), V("0,01"));
    EXPECT_EQ(Currency::Proporcao(V("0,10"), V("2"), V("3"), 2), V("0,07"));

    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have different types and the braced list could not deduce one.
    for (auto divisao : {+[] { Currency::Quociente(V("1"), Currency(), 2); },
                         +[] { Currency::Quociente(V("1"), std::int64_t(0), 2); },
                         +[] { Currency::Proporcao(V("1"), V("1"), Currency()); }}) {
        try {
            divisao();
            ADD_FAILURE() << "a zero divisor must throw";
        } catch (const Exception& e) {
            // The wording is checked as well, so an Exception raised for another reason does not
            // pass as a division by zero.
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Divisão por zero")));
        }
    }
}

TEST(Currency, SomaExataEComparacao)
{
    EXPECT_EQ(V("0,1") + V("0,2"), V("0,3"));
    Currency soma;
    // Each 0,01 is exactly 100 raw units, so a thousand of them make 100000, exactly 10. The same
    // loop on doubles would gather binary error.
    for (int i = 0; i < 1000; ++i)
        soma += V("0,01");
    EXPECT_EQ(soma, V("10"));
    EXPECT_EQ(V("5") - V("7,25"), V("-2,25"));
    EXPECT_EQ(-V("2,25"), V("-2,25"));
    EXPECT_EQ(V("2,25") * 3, V("6,75"));
    // The integer factor is accepted on either side of the product.
    EXPECT_EQ(-4 * V("0,0001"), V("-0,0004"));
    // A default-constructed Currency is zero, which other tests here also rely on.
    EXPECT_LT(V("-0,0001"), Currency());
    EXPECT_GT(V("1.000"), V("999,9999"));
    EXPECT_EQ(V("-3,5").Abs(), V("3,5"));
    EXPECT_TRUE((V("1") - V("1")).EhZero());
    // FromInt scales by 10000: -12 becomes -120000.
    EXPECT_EQ(Currency::FromInt(-12).Raw(), -120000);
}

TEST(Currency, EstouroLancaEmVezDeDarAVolta)
{
    const Currency maior = Currency::FromRaw(maxRaw), menor = Currency::FromRaw(minRaw);
    // Each entry passes the 64-bit limit by a different route. FromInt of 10^15 would need a raw
    // 10^19, above about 9,22 x 10^18. FromScaled from two decimals and ToScaled to six both
    // multiply by 100. Rounding the largest amount to whole units would carry ...477,5807 up to
    // ...478, which no longer fits.
    const std::function<void()> contas[] = {
        [&] { (void)(maior + Currency::FromRaw(1)); },
        [&] { (void)(menor - Currency::FromRaw(1)); },
        [&] { (void)(-menor); },
        [&] { (void)menor.Abs(); },
        [&] { (void)(maior * 2); },
        [&] { (void)(V("1000000") * std::numeric_limits<std::int64_t>::max()); },
        [&] { (void)Currency::FromInt(1'000'000'000'000'000LL); },
        [&] { (void)Currency::FromScaled(maxRaw, -2); },
        [&] { (void)maior.ToScaled(-6); },
        [&] { (void)Currency::FromDouble(1e300); },
        [&] { (void)Currency::Produto(maior, V("2"), 2); },
        [&] { (void)Currency::Quociente(maior, V("0,5"), 2); },
        [&] { (void)Currency::FromString(QStringLiteral("99999999999999999999")); },
        [&] { (void)Currency::FromString(QStringLiteral("922.337.203.685.477,5808")); },
        [&] { (void)maior.Arredondado(0); },
    };
    // Becomes the zero-based position in the table above, the only mark that tells which lambda
    // failed.
    int linha = 0;
    for (const auto& conta : contas) {
        SCOPED_TRACE(linha++);
        try {
            conta();
            ADD_FAILURE() << "overflow went through";
        } catch (const Exception& e) {
            // The text must speak of the limit, so the oversized strings have to be refused as too
            // large and not as badly written.
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("limite"))) << e.what();
        }
    }
    // The edges themselves still work.
    EXPECT_EQ(Currency::FromString(QStringLiteral("922.337.203.685.477,5807")), maior);
    // Without its sign this number is one unit above the positive maximum, so the parser's limit
    // has to depend on the sign.
    EXPECT_EQ(Currency::FromString(QStringLiteral("-922.337.203.685.477,5808")), menor);
    EXPECT_EQ(maior - maior, Currency());
}

TEST(Currency, NumericDoBanco)
{
    struct Caso {
        std::int64_t valor;
        int escala;
        std::int64_t raw;
    };
    // The scale is a power of ten, as databases store NUMERIC: the value is valor x 10^escala. To
    // reach four decimals, -2 multiplies by 100 and -6 divides by 100 with rounding, so 123456
    // becomes 1234,56 and then 1235.
    const Caso casos[] = {
        {12345, -2, 1234500},   // NUMERIC(15,2) 123,45
        {12345, -4, 12345},     // NUMERIC(15,4) 1,2345
        {-5, -2, -500},
        {7, 0, 70000},
        {123456, -6, 1235},     // 0,123456 -> 0,1235
        {-123450, -6, -1235},   // a half away from zero
        {999999999999999, -2, 99999999999999900},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.valor) + " e" + std::to_string(c.escala));
        EXPECT_EQ(Currency::FromScaled(c.valor, c.escala).Raw(), c.raw);
    }

    struct Volta {
        const char* valor;
        int escala;
        std::int64_t escalado;
    };
    // The way back to a column of a given scale. 1,235 is raw 12350; at scale -2 it is 123,5 and
    // the half goes away from zero to 124, or to -124 for the negative amount.
    const Volta voltas[] = {
        {"1,2345", -2, 123}, {"1,235", -2, 124}, {"-1,235", -2, -124}, {"0,005", -2, 1},
        {"-0,005", -2, -1},  {"0,0049", -2, 0},  {"1,2345", -4, 12345}, {"1,2345", -6, 1234500},
        {"12", 0, 12},
    };
    for (const auto& v : voltas) {
        SCOPED_TRACE(std::string(v.valor) + " e" + std::to_string(v.escala));
        EXPECT_EQ(V(v.valor).ToScaled(v.escala), v.escalado);
    }
    // The largest fifteen-digit value with two decimals still fits after being multiplied by 100,
    // and it returns unchanged.
    const Currency maiorNumeric152 = Currency::FromScaled(999999999999999, -2);
    EXPECT_EQ(maiorNumeric152.ToString(), QStringLiteral("9.999.999.999.999,99"));
    EXPECT_EQ(maiorNumeric152.ToScaled(-2), 999999999999999);
}

TEST(Currency, DoubleSoPorConversaoNomeada)
{
    // The nearest double to 2.675 lies slightly below it; rounding to four decimals brings back
    // the decimal that was written.
    EXPECT_EQ(Currency::FromDouble(2.675), V("2,675"));
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2), V("0,3"));
    EXPECT_EQ(Currency::FromDouble(1.00005), V("1,0001")); // 1.000049999... in binary
    EXPECT_EQ(Currency::FromDouble(-1.00005), V("-1,0001"));
    EXPECT_EQ(Currency::FromDouble(0.0), Currency());
    EXPECT_EQ(Currency::FromDouble(-0.0), Currency());
    EXPECT_DOUBLE_EQ(V("1234,5678").ToDouble(), 1234.5678);
    // Neither NaN nor an infinity has a money value, so the conversion throws instead of yielding
    // some number.
    EXPECT_THROW(Currency::FromDouble(std::nan("")), Exception);
    EXPECT_THROW(Currency::FromDouble(-INFINITY), Exception);

    // Rounding doubles works on the number as written, not on its binary neighbour.
    EXPECT_DOUBLE_EQ(SimpleRoundTo(2.675), 2.68);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(-2.675), -2.68);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1.005), 1.01);
    // In the double overloads too the second argument is a power of ten: 0 rounds to units, and 2
    // rounds to hundreds, turning 1250 into 1300.
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1234.5, 0), 1235.0);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1250.0, 2), 1300.0);
    EXPECT_DOUBLE_EQ(RoundABNT(0.125), 0.12);
    EXPECT_DOUBLE_EQ(RoundABNT(0.135), 0.14);
    // The product is 1.0050000000000001 in binary. Taken literally, the tail after the 5 would
    // push ABNT up to 1.01; read as the decimal 1.005 it is a lone 5 after a zero and goes down.
    EXPECT_DOUBLE_EQ(RoundABNT(3 * 0.335), 1.00);
    EXPECT_DOUBLE_EQ(RoundABNT(-0.125), -0.12);
    EXPECT_DOUBLE_EQ(RoundABNT(0.1251), 0.13);   // not a lone 5
    EXPECT_DOUBLE_EQ(RoundABNT(1.001 * 0.005), 0.01);
    EXPECT_DOUBLE_EQ(RoundABNT(0.995), 1.0);
    EXPECT_DOUBLE_EQ(RoundTo(2.665, -2), 2.66);
    // Five decimals are needed to see this half. Going through FromDouble first would already have
    // made it 0,1235, so the double overloads cannot be built on that conversion.
    EXPECT_DOUBLE_EQ(RoundTo(0.12345, -4), 0.1234);
    // NaN passes through here, unlike in FromDouble, where it throws.
    EXPECT_TRUE(std::isnan(RoundABNT(std::nan(""))));
}

TEST(Currency, MesmoValorAbaixoDeMeioCentavo)
{
    struct Caso {
        const char* a;
        const char* b;
        bool igual;
    };
    // Two amounts match while they differ by less than 0,005, in either direction: 100 and
    // 100,0049 are 49 raw units apart and match, while 100 and 100,005 are 50 apart and do not.
    const Caso casos[] = {
        {"100", "100,004", true},  {"100", "100,0049", true}, {"100", "100,005", false},
        {"100,005", "100", false}, {"-1", "-1,0049", true},   {"-1", "-0,995", false},
        {"0", "0", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(MesmoValor(V(c.a), V(c.b)), c.igual);
    }
    // In 64 bits this difference would wrap round to -1 raw unit and look like a match. It has to
    // give false, without throwing either.
    EXPECT_FALSE(MesmoValor(Currency::FromRaw(maxRaw), Currency::FromRaw(minRaw)));
    // In binary 100.005 - 100.0 is 0.00499999...; as money it is half a cent.
    EXPECT_FALSE(MesmoValor(100.0, 100.005));
    EXPECT_TRUE(MesmoValor(100.0, 100.004));
    EXPECT_TRUE(MesmoValor(0.1 + 0.2, 0.3));
}

TEST(Currency, TextoPtBR)
{
    struct Lido {
        const char* texto;
        const char* esperado; // as ToString(4, false)
    };
    // A dot is accepted only between groups of three digits, so "1.234" is 1234 and not a
    // fraction. Outer blanks are dropped, a fifth decimal is rounded half away from zero, and "-0"
    // loses its sign.
    const Lido aceitos[] = {
        {"1234,56", "1234,5600"},   {"1.234,56", "1234,5600"}, {"0,5", "0,5000"},
        {",5", "0,5000"},           {"12", "12,0000"},         {"-0,50", "-0,5000"},
        {"+3", "3,0000"},           {"  7,25\t", "7,2500"},    {"1.234", "1234,0000"},
        {"1.234.567,8", "1234567,8000"}, {"0,12345", "0,1235"}, {"-0,12345", "-0,1235"},
        {"0,12344", "0,1234"},      {"-0", "0,0000"},          {"007", "7,0000"},
    };
    for (const auto& c : aceitos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Currency::FromString(QString::fromUtf8(c.texto)).ToString(4, false), QString::fromUtf8(c.esperado));
    }

    // Mostly texts that a lenient parser would turn into a wrong amount. "12.34" and "1.5" use the
    // dot as a decimal point, "1.234.56" has a short last group, and the digits in "١٢" are digits
    // to Unicode but not ASCII ones.
    const char* recusados[] = {"",     "abc",  "1,2,3",    "12.34", "1234.56", "1.5",  "1.23,4",
                               "12,",  "-",    "1 234",    "1.2345,6", ".5",   "R$ 5", "5-",
                               "--1",  "1e3",  "0x10",     "1.234.56", "١٢",   "1,5a", "+-1"};
    for (const char* t : recusados) {
        SCOPED_TRACE(t);
        const QString texto = QString::fromUtf8(t);
        // The Try form reports a refusal as an empty optional, while FromString throws for the
        // same text.
        EXPECT_FALSE(Currency::TryFromString(texto).has_value());
        try {
            Currency::FromString(texto);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // The message quotes the text after trimming; for the empty text that is a bare pair
            // of quotation marks.
            EXPECT_TRUE(e.mensagem().contains(u'"' + texto.trimmed() + u'"')) << e.what();
            EXPECT_TRUE(e.mensagem().contains(QStringLiteral("não é um valor válido"))) << e.what();
        }
    }

    struct Escrito {
        std::int64_t raw;
        int casas;
        bool milhares;
        const char* texto;
        const char* ponto;
    };
    // Rounding comes before the sign and the grouping are settled. Raw -40 is -0,0040 and rounds
    // to zero, so no minus is written, while -50 is half a cent and gives -0,01. Raw 9999999 is
    // 999,9999, whose carry adds a digit and with it a thousands dot.
    const Escrito escritos[] = {
        {12345600, 2, true, "1.234,56", "1234.56"},
        {-5000, 2, true, "-0,50", "-0.50"},
        {0, 2, true, "0,00", "0.00"},
        {-40, 2, true, "0,00", "0.00"},            // no "-0,00"
        {-50, 2, true, "-0,01", "-0.01"},
        {12345678910, 2, true, "1.234.567,89", "1234567.89"},
        {1234, 4, true, "0,1234", "0.1234"},
        {12345000, 0, true, "1.235", "1235"},
        {12345600, 2, false, "1234,56", "1234.56"},
        {9999999, 2, true, "1.000,00", "1000.00"},
        {maxRaw, 2, true, "922.337.203.685.477,58", "922337203685477.58"},
        {minRaw, 2, true, "-922.337.203.685.477,58", "-922337203685477.58"},
    };
    for (const auto& e : escritos) {
        SCOPED_TRACE(e.raw);
        const Currency v = Currency::FromRaw(e.raw);
        EXPECT_EQ(v.ToString(e.casas, e.milhares), QString::fromUtf8(e.texto));
        // The dotted form has no thousands separator whatever the row's milhares says.
        EXPECT_EQ(v.ToStringPonto(e.casas), QString::fromUtf8(e.ponto));
    }
    // The type holds four decimals, so asking for a fifth is an error and is not padded with a
    // zero.
    EXPECT_THROW(V("1").ToString(5), Exception);
}

} // namespace
} // namespace kalvo
