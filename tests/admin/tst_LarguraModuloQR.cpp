#include "admin/uLarguraModuloQR.h"

#include <gtest/gtest.h>

using namespace kalvo;

// The receipt's own measures: the QR text's length and the height the printer gives it, in the
// 270 dots of the left region.
TEST(LarguraModuloQR, PeloTamanhoDoTexto)
{
    struct Caso {
        int tamanho, altura, modulo;
    };
    const Caso casos[] = {
        {50, 312, 6},  // 29 modules
        {100, 376, 5}, // 37 modules
        {150, 408, 4}, // 45 modules
        {460, 0, 4},   // beyond version 14: not measured
        {10000, 0, 4},
        {17, 58, 6}, // 21 x 6 + 120 is exactly 246
        {17, 56, 5}, // one dot more of margin
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho);
        EXPECT_EQ(LarguraModuloQRLateral(c.tamanho, c.altura, 270), c.modulo);
    }
}

TEST(LarguraModuloQR, LadoPelaCapacidade)
{
    struct Caso {
        int tamanho, lado;
    };
    // each version's last byte and the first of the next
    const Caso casos[] = {{0, 21}, {17, 21}, {18, 25}, {53, 29}, {54, 33}, {458, 73}, {459, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho);
        EXPECT_EQ(ModulosQRPorTamanho(c.tamanho), c.lado);
    }
}

TEST(LarguraModuloQR, SobraAoLado)
{
    struct Caso {
        int altura, largura, sobra;
    };
    const Caso casos[] = {
        {312, 270, 57}, {0, 270, 135}, {537, 270, 1}, {539, 270, 0}, // 269 of the height leaves 1, halved to 0
        {540, 270, 0},  {1000, 270, 0},                              // nothing left: never negative
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.altura);
        EXPECT_EQ(SobraLateralQR(c.altura, c.largura), c.sobra);
    }
}
