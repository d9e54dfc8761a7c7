#include "sale/uParserEntradaKalvo.h"

#include <gtest/gtest.h>

using namespace kalvo;

namespace {
QString T(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(LeitorEtiquetaBalanca, DigitoVerificador)
{
    struct Caso {
        const char* texto;
        const char* digito; // "" when it cannot be computed
    };
    const Caso casos[] = {
        {"789123456789", "5"}, {"201234001500", "0"}, {"000000000000", "0"},
        {"78912345678", ""},   {"7891234567890", ""}, {"78912345678X", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const QChar d = DigitoVerificadorEAN13(T(c.texto));
        EXPECT_EQ(d.isNull() ? QString() : QString(d), T(c.digito));
    }
}

TEST(LeitorEtiquetaBalanca, LeituraPeloModelo)
{
    struct Caso {
        const char* texto;
        int modelo;
        bool exigirDV;
        bool reconhecida;
        const char* plu;
        int codigo;
        const char* valor;
        const char* resumo;
    };
    const Caso casos[] = {
        // the check digit 5 is not the computed 0, and the sale does not ask for it
        {"2012340015005", 0, false, true, "0123", 123, "01500",
         "PLU=0123 (cod=123) | valor=1,500 kg | modo=PESO | DV=5(False)"},
        {"2012340015005", 2, false, true, "01234", 1234, "01500",
         "PLU=01234 (cod=1234) | valor=1,500 kg | modo=PESO | DV=5(False)"},
        {"2012340015005", 3, false, true, "0123", 123, "01500",
         "PLU=0123 (cod=123) | valor=15,00 (R$) | modo=PRECO | DV=5(False)"},
        {" 2012340015000 ", 1, true, true, "0123", 123, "01500",
         "PLU=0123 (cod=123) | valor=1,500 kg | modo=PESO | DV=0(True)"},
        {"2012340015005", 1, true, false, "0123", 123, "01500", "NAO RECONHECIDA: DV informado 5, calculado 0"},
        {"201234001500", 0, false, false, "", 0, "", "NAO RECONHECIDA: tamanho 12, esperado 13"},
        {"20123400150A5", 0, false, false, "", 0, "", "NAO RECONHECIDA: contem caractere nao numerico"},
        {"3012340015005", 0, false, false, "", 0, "", "NAO RECONHECIDA: prefixo \"3\", esperado \"2\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.texto << " modelo " << c.modelo);
        auto layout = MontarLayoutEtiqueta(c.modelo, T("2"));
        layout.ExigirDV = c.exigirDV;
        const auto r = LerEtiquetaBalanca(T(c.texto), layout);
        EXPECT_EQ(r.Reconhecida, c.reconhecida);
        EXPECT_EQ(r.PLU, T(c.plu));
        EXPECT_EQ(r.CodigoProduto, c.codigo);
        EXPECT_EQ(r.ValorBrutoTexto, T(c.valor));
        EXPECT_EQ(r.Divisor, c.modelo == 3 ? 100 : 1000);
        EXPECT_EQ(r.Resumo(), T(c.resumo));
    }
}

TEST(ParserEntradaKalvo, MontagemDoLayout)
{
    struct Caso {
        int modelo;
        const char* prefixo;
        char letra;
        int tamanhoPLU;
        TModoValorBalanca modo;
    };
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
    const auto layout = MontarLayoutEtiqueta(0, T("2"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto e = AnalisarEntrada(T(c.texto), layout);
        EXPECT_EQ(e.Tipo, c.tipo);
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
    EXPECT_EQ(e.Etiqueta.Motivo, T("DV informado 5, calculado 0"));
    // another prefix: an EAN-13 that was never read as a label
    const auto outro = AnalisarEntrada(T("7012340015005"), MontarLayoutEtiqueta(1, T("2")));
    EXPECT_EQ(outro.Tipo, tpeEan13);
    EXPECT_TRUE(outro.Etiqueta.PLU.isEmpty());
}
