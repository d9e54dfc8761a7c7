/*
 * Checks the wording of money amounts in Portuguese, from zero up to the largest Currency. Each
 * row goes from text to Currency and then to words, so fractions below a centavo reach the
 * function and are rounded there. The second test reaches the trilhões, which the table does not.
 */
#include "base/ValorPorExtenso.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
struct Caso {
    const char* valor;
    const char* extenso;
};

// The rows pin the small words. Thousands take "e" before a rest below 100 or an exact hundred
// (mil e um, mil e cem), but not before 101. "de" comes only after whole millions or billions:
// 1.000.000 has it and 1.001.000 does not.
const Caso casos[] = {
    {"0,50", "cinquenta centavos"},
    {"0,01", "um centavo"},
    {"1,00", "um real"},
    {"2,00", "dois reais"},
    {"1,01", "um real e um centavo"},
    {"15,00", "quinze reais"},
    {"21,00", "vinte e um reais"},
    {"100,00", "cem reais"},
    {"101,00", "cento e um reais"},
    {"110,00", "cento e dez reais"},
    {"999,99", "novecentos e noventa e nove reais e noventa e nove centavos"},
    {"1.000,00", "mil reais"},
    {"1.001,00", "mil e um reais"},
    {"1.100,00", "mil e cem reais"},
    {"1.101,00", "mil cento e um reais"},
    {"1.234,56", "mil duzentos e trinta e quatro reais e cinquenta e seis centavos"},
    {"21.000,00", "vinte e um mil reais"},
    {"100.000,00", "cem mil reais"},
    {"1.000.000,00", "um milhão de reais"},
    {"2.000.000,00", "dois milhões de reais"},
    {"1.001.000,00", "um milhão e mil reais"},
    {"1.200.000,00", "um milhão e duzentos mil reais"},
    {"2.000.001,01", "dois milhões e um reais e um centavo"},
    {"3.000.000.000,00", "três bilhões de reais"},
    {"0,00", "zero reais"},
    {"0,004", "zero reais"}, // below half a centavo
    {"0,995", "um real"},    // rounded to centavos first
    {"-12,00", "menos doze reais"},
};
} // namespace

TEST(ValorPorExtenso, Tabela)
{
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(ValorPorExtenso(Currency::FromString(QString::fromUtf8(c.valor))), QString::fromUtf8(c.extenso));
    }
}

TEST(ValorPorExtenso, MaiorValorDoTipo)
{
    // the largest Currency still has names for every group
    const QString t = ValorPorExtenso(Currency::FromRaw(INT64_MAX));
    // INT64_MAX ten-thousandths are 922.337.203.685.477,5807, hence 922 trilhões in front and 58
    // centavos at the end.
    EXPECT_TRUE(t.startsWith(QStringLiteral("novecentos e vinte e dois trilhões"))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QStringLiteral("sete reais e cinquenta e oito centavos"))) << t.toStdString();
}
