// The payment means of a CF-e by the line's kind and the layout, and the consumer's document.

#include "checkout/cfe/uRegrasCFe.h"

#include <gtest/gtest.h>

using namespace kalvo;

// The kind is matched without regard to case ("d" as "D") and as a whole text: "DD", the empty
// text and letters without a code of their own give mpOutros instead of an error.
TEST(RegrasCFe, MeioDePagamentoPeloTipo)
{
    struct Caso {
        const char* tipo;
        double versao;
        TCodigoMP cMP;
        bool cartao;
    };
    const Caso casos[] = {
        {"D", 0.08, TCodigoMP::mpDinheiro, false},
        {"d", 0.08, TCodigoMP::mpDinheiro, false},
        {"Q", 0.08, TCodigoMP::mpCheque, false},
        {"C", 0.08, TCodigoMP::mpCartaodeCredito, true},
        {"E", 0.08, TCodigoMP::mpCartaodeDebito, true},
        {"F", 0.08, TCodigoMP::mpCreditoLoja, false},
        {"R", 0.08, TCodigoMP::mpValeRefeicao, false},
        {"P", 0.08, TCodigoMP::mpValePresente, false},
        {"O", 0.08, TCodigoMP::mpValeCombustivel, false},
        {"T", 0.08, TCodigoMP::mpOutros, false},
        {"N", 0.08, TCodigoMP::mpOutros, false},
        {"X", 0.08, TCodigoMP::mpOutros, false},
        {"V", 0.08, TCodigoMP::mpOutros, false},
        {"A", 0.09, TCodigoMP::mpOutros, false},
        {"", 0.09, TCodigoMP::mpOutros, false},
        {"DD", 0.09, TCodigoMP::mpOutros, false},
        // boleto and PIX have codes of their own only from layout 0.09
        {"B", 0.08, TCodigoMP::mpOutros, false},
        {"I", 0.08, TCodigoMP::mpOutros, false},
        {"B", 0.09, TCodigoMP::mpBoletoBancario, false},
        {"I", 0.09, TCodigoMP::mpPagamentoInstantaneo, false},
        {"i", 0.10, TCodigoMP::mpPagamentoInstantaneo, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.versao));
        const TMeioDoCFe m = MeioDoCFe(QString::fromLatin1(c.tipo), c.versao);
        EXPECT_EQ(m.cMP, c.cMP);
        EXPECT_EQ(m.Cartao, c.cartao);
    }
}

// The result is the digits of the entry in their order, with no minimum length: "12.345" gives
// "12345", and an empty entry gives an empty text.
TEST(RegrasCFe, DocumentoDoConsumidor)
{
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    for (const Caso& c : {Caso{"123.456.789-09", "12345678909"}, Caso{"04.252.011/0001-10", "04252011000110"},
                          Caso{" (12) 345,6 ", "123456"}, Caso{"12.345", "12345"}, Caso{"", ""}})
        EXPECT_EQ(DocumentoDoConsumidor(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida)) << c.entrada;
}
