/*
 * Checks the reading of 13-digit scale labels against fixed examples. A model number and the
 * company prefix give a layout, and the reader applies it to the text to obtain the product code,
 * the raw value and a one-line summary that also explains a rejection. The check digit is computed
 * separately from the first 12 digits, and the layout decides whether a mismatch rejects the
 * label.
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

TEST(LeitorEtiquetaBalanca, DigitoVerificador)
{
    struct Caso {
        const char* texto;
        const char* digito; // "" when it cannot be computed
    };
    // For 201234001500 the digits weigh 1 and 3 in turn: 7 + 3 x 11 is 40, already a multiple of
    // ten, so the digit is 0. Other lengths and non-digits give a null character.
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
        // Set after the layout is built, so the same model can be read with and without the check.
        layout.ExigirDV = c.exigirDV;
        const auto r = LerEtiquetaBalanca(T(c.texto), layout);
        EXPECT_EQ(r.Reconhecida, c.reconhecida);
        // A label rejected for its check digit still returns its code and value.
        EXPECT_EQ(r.PLU, T(c.plu));
        EXPECT_EQ(r.CodigoProduto, c.codigo);
        EXPECT_EQ(r.ValorBrutoTexto, T(c.valor));
        EXPECT_EQ(r.Divisor, c.modelo == 3 ? 100 : 1000);
        EXPECT_EQ(r.Resumo(), T(c.resumo));
    }
}
