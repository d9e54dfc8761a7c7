/*
 * Checks how a loosely typed QVariant becomes a Valor of a given column type, and how values turn
 * into money and compare. A table feeds ConverterPara and compares the result through comoTexto,
 * so each row pins both the parsing of pt-BR input and the neutral text form that comes out. Input
 * that does not fit the type must raise ErroUsoBanco rather than yield an approximate value.
 */
#include "platform/db/ErroBanco.h"
#include "platform/db/Valor.h"

#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::db;

TEST(Valor, ConversaoParaOTipoDaColuna)
{
    struct Caso {
        const char* nome;
        QVariant entrada;
        TipoCampo tipo;
        int escala;
        const char* texto; // comoTexto of the result; nullptr: refused
    };
    // The scale is a power of ten, so -2 keeps two decimals. "1.234,565" gives 1234.57, where
    // half-to-even rounding would give 1234.56. The double 2.675 is stored slightly below that
    // number, so rounding its exact binary value would give 2.67 instead of 2.68.
    const Caso casos[] = {
        {"decimal pt-BR", QStringLiteral("1.234,565"), TipoCampo::Decimal, -2, "1234.57"},
        {"decimal de double", 2.675, TipoCampo::Decimal, -2, "2.68"},
        {"decimal de inteiro", 7, TipoCampo::Decimal, -3, "7.000"},
        {"decimal com ponto recusado", QStringLiteral("12.5"), TipoCampo::Decimal, -2, nullptr},
        {"inteiro de texto", QStringLiteral(" 42 "), TipoCampo::Inteiro, 0, "42"},
        {"inteiro com fracao recusado", 1.5, TipoCampo::Inteiro, 0, nullptr},
        {"inteiro de letras recusado", QStringLiteral("abc"), TipoCampo::Inteiro, 0, nullptr},
        {"real pt-BR", QStringLiteral("0,5"), TipoCampo::Real, 0, "0.5"},
        {"data pt-BR", QStringLiteral("29/02/2024"), TipoCampo::Data, 0, "2024-02-29"},
        {"data inexistente", QStringLiteral("31/02/2024"), TipoCampo::Data, 0, nullptr},
        {"data e hora de data", QDate(2026, 12, 15), TipoCampo::DataHora, 0, "2026-12-15 00:00:00.000"},
        {"logico de S", QStringLiteral("s"), TipoCampo::Logico, 0, "True"},
        {"nulo", QVariant(), TipoCampo::Inteiro, 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The null row expects "", which is not a null pointer, so it goes to the comparison below
        // and must convert without throwing.
        if (!c.texto) {
            EXPECT_THROW(ConverterPara(c.entrada, c.tipo, c.escala, QStringLiteral("CAMPO")), ErroUsoBanco);
            continue;
        }
        EXPECT_EQ(ConverterPara(c.entrada, c.tipo, c.escala, QStringLiteral("CAMPO")).comoTexto(),
                  QString::fromLatin1(c.texto));
    }
    try {
        ConverterPara(QStringLiteral("x"), TipoCampo::Data, 0, QStringLiteral("NASC"));
        FAIL();
    } catch (const ErroUsoBanco& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("NASC"))) << e.mensagem().toStdString();
    }
}

TEST(Valor, MoedaEIgualdade)
{
    // -123456 at scale -2 is -1234.56.
    EXPECT_EQ(Valor::decimal(-123456, -2).comoMoeda(), Currency::FromString(QStringLiteral("-1234,56")));
    // comoMoeda reads a dot followed by two digits as decimals, although ConverterPara refuses
    // "12.5" for a Decimal column.
    EXPECT_EQ(Valor::texto(QStringLiteral("12.50")).comoMoeda(), Currency::FromString(QStringLiteral("12,5")));
    EXPECT_EQ(Valor::texto(QStringLiteral("1.234,56")).comoMoeda(), Currency::FromString(QStringLiteral("1234,56")));
    EXPECT_THROW(Valor::texto(QStringLiteral("doze")).comoMoeda(), ErroUsoBanco);
    EXPECT_EQ(Valor::decimal(150, -2), Valor::decimal(15000, -4)); // same amount, other scale
    EXPECT_FALSE(Valor::decimal(150, -2) == Valor::inteiro(1));
    // A null value is not the same as an empty text.
    EXPECT_FALSE(Valor() == Valor::texto(QString()));
    EXPECT_EQ(Valor::deVariant(QVariant()).tipo(), Valor::Tipo::Nulo);
}
