/*
 * Checks two functions that work in sequence. MontarLayoutEtiqueta turns a model number and a
 * prefix into a scale-label layout, and AnalisarEntrada uses this layout to classify what was
 * typed. Both tables run without a database, and the parsed result is checked by field and through
 * its Resumo() text. The layout has to be complete before the call, since it decides whether a
 * 13-digit code is read as a label or stays a plain EAN-13.
 */
#include "sale/uParserEntradaKalvo.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(ParserEntradaKalvo, MontagemDoLayout)
{
    struct Caso {
        int modelo;
        const char* prefixo;
        char letra;
        int tamanhoPLU;
        TModoValorBalanca modo;
    };
    // The prefix is trimmed, so " 7 " gives '7', and an empty or blank one falls back to '2'. In
    // these rows model 2 widens the PLU to five digits and model 3 switches the value from weight
    // to price.
    const Caso casos[] = {
        {0, "2", '2', 4, mvbPeso},
        {2, " 7 ", '7', 5, mvbPeso},
        {3, "", '2', 4, mvbPreco},
        {4, "  ", '2', 4, mvbPeso},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo);
        const auto l = MontarLayoutEtiqueta(c.modelo, T(c.prefixo));
        EXPECT_EQ(l.Prefixo, QLatin1Char(c.letra));
        EXPECT_EQ(l.TamanhoPLU, c.tamanhoPLU);
        EXPECT_EQ(l.Modo, c.modo);
        EXPECT_EQ(l.Tamanho, 13);
        EXPECT_EQ(l.InicioValor, 8);
        EXPECT_FALSE(l.ExigirDV);
    }
}

TEST(ParserEntradaKalvo, Classificacao)
{
    struct Caso {
        const char* texto;
        TTipoEntrada tipo;
        const char* nucleo;
        const char* multiplicador; // nullptr: none
        const char* resumo;
    };
    // The text splits at the first asterisk: "1*2*3" is multiplier 1 and core "2*3". A multiplier
    // that is zero, negative, missing or not a number makes the entry invalid and leaves the whole
    // text as the core, while "3*" is invalid but still keeps its 3.
    const Caso casos[] = {
        {"", tpeVazio, "", nullptr, "[VAZIO] busca=\"\""},
        {"   ", tpeVazio, "", nullptr, "[VAZIO] busca=\"\""},
        {"3*", tpeInvalido, "", "3", "[INVALIDO] x3 busca=\"\""},
        {"0*123", tpeInvalido, "0*123", nullptr, "[INVALIDO] busca=\"\""},
        {"x*123", tpeInvalido, "x*123", nullptr, "[INVALIDO] busca=\"\""},
        {"*5", tpeInvalido, "*5", nullptr, "[INVALIDO] busca=\"\""},
        {"-2*123", tpeInvalido, "-2*123", nullptr, "[INVALIDO] busca=\"\""},
        {"3*7891234567895", tpeEan13, "7891234567895", "3", "[EAN13] x3 busca=\"7891234567895\""},
        {" 2,5 * 7891234567895 ", tpeEan13, "7891234567895", "2,5", "[EAN13] x2,5 busca=\"7891234567895\""},
        {"2012340015005", tpeEtiquetaBalanca, "2012340015005", nullptr,
         "[BALANCA] busca=\"0123\" | etiqueta: PLU=0123 (cod=123) | valor=1,500 kg | modo=PESO | DV=5(False)"},
        {"2*2012340015005", tpeEtiquetaBalanca, "2012340015005", "2",
         "[BALANCA] x2 busca=\"0123\" | etiqueta: PLU=0123 (cod=123) | valor=1,500 kg | modo=PESO | DV=5(False)"},
        {"7891234567895", tpeEan13, "7891234567895", nullptr, "[EAN13] busca=\"7891234567895\""},
        {"201234001500", tpeCodigoInterno, "201234001500", nullptr, "[CODIGO] busca=\"201234001500\""}, // not a label
        {"12345678", tpeEan8, "12345678", nullptr, "[EAN8] busca=\"12345678\""},
        {"123456", tpeCodigoInterno, "123456", nullptr, "[CODIGO] busca=\"123456\""},
        {"PARAFUSO 3/8", tpeDescricao, "PARAFUSO 3/8", nullptr, "[DESCRICAO] busca=\"PARAFUSO 3/8\""},
        {"1*2*3", tpeDescricao, "2*3", "1", "[DESCRICAO] x1 busca=\"2*3\""},
    };
    // ExigirDV is off in this layout, so 2012340015005 counts as a label although its last digit
    // is 5 and the calculated one is 0.
    const auto layout = MontarLayoutEtiqueta(0, T("2"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto e = AnalisarEntrada(T(c.texto), layout);
        EXPECT_EQ(e.Tipo, c.tipo);
        // Bruta loses just the outer spaces. In " 2,5 * 7891234567895 " the spaces around the
        // asterisk stay there, while Nucleo and the multiplier come out without them.
        EXPECT_EQ(e.Bruta, T(c.texto).trimmed());
        EXPECT_EQ(e.Nucleo, T(c.nucleo));
        EXPECT_EQ(e.TemMultiplicador, c.multiplicador != nullptr);
        EXPECT_EQ(e.MultiplicadorTexto, c.multiplicador ? T(c.multiplicador) : QString());
        EXPECT_EQ(e.Resumo(), T(c.resumo));
    }
}

TEST(ParserEntradaKalvo, EtiquetaNaoReconhecidaVoltaAoEan13)
{
    // with the check digit required, a wrong one leaves a plain EAN-13 with the reading kept
    auto layout = MontarLayoutEtiqueta(1, T("2"));
    layout.ExigirDV = true;
    const auto e = AnalisarEntrada(T("2012340015005"), layout);
    EXPECT_EQ(e.Tipo, tpeEan13);
    EXPECT_EQ(e.CodigoBusca, T("2012340015005"));
    // Over 201234001500 the EAN weights 1 and 3 give 7 + 3 × 11 = 40, a multiple of ten, so the
    // calculated digit is 0.
    EXPECT_EQ(e.Etiqueta.Motivo, T("DV informado 5, calculado 0"));
    // another prefix: an EAN-13 that was never read as a label
    const auto outro = AnalisarEntrada(T("7012340015005"), MontarLayoutEtiqueta(1, T("2")));
    EXPECT_EQ(outro.Tipo, tpeEan13);
    EXPECT_TRUE(outro.Etiqueta.PLU.isEmpty());
}
