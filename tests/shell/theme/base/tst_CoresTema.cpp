/*
 * Pins the colour arithmetic of the theme to exact hex results: lightening and darkening, mixing,
 * the choice of text colour over a background, and the palette table. The functions are called
 * directly and share no state, so the tests can run in any order. The expected values depend on
 * how fractions are truncated, so a change of rounding shows up here as a difference of one in a
 * channel.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uCoresTema.h"

namespace kalvo::teste {
namespace {

struct CasoLuz {
    unsigned cor;
    int percentual;
    const char* esperado;
};

// A positive percentage darkens by a share of the channel, a negative one lightens by a share of
// what is left to 255, and the share is truncated first. For 0xDE at 12: 222 - 26 = 196, or C4.
// For 0x0D at -70: 13 + 169 = 182, or B6.
TEST(CoresTema, AjustarLuz)
{
    const CasoLuz casos[] = {
        {0x0D6EFD, -70, "#B6D3FE"}, // focus halo
        {0xDEE5E6, 12, "#C4CACB"},  // light button pressed
        {0xDEE5E6, 6, "#D1D8D9"},   // light button hovered
        {0x198754, 12, "#16774A"},  // filled button hovered
        {0x198754, 20, "#146C44"},  // filled button pressed
        {0x198754, -68, "#B5D8C8"}, // pale tint of a style
        {0x3A4860, 0, "#3A4860"},
        {0x3A4860, 150, "#000000"}, // beyond 100: every channel clamps
        {0x3A4860, -150, "#FFFFFF"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(Hex(CorHex(c.cor)).toStdString() + " " + std::to_string(c.percentual));
        EXPECT_EQ(Hex(AjustarLuz(CorHex(c.cor), c.percentual)), c.esperado);
    }
}

TEST(CoresTema, MisturarCores)
{
    // The percentage is the weight of the first colour: for red, 33 * 0.65 + 233 * 0.35 = 103, or
    // 67 in hex.
    EXPECT_EQ(Hex(MisturarCores(CorHex(0x212529), CorHex(0xE9ECEF), 65)), "#676A6E");
    EXPECT_EQ(Hex(MisturarCores(CorHex(0x198754), CorHex(0xF8F9F9), 65)), "#67AE8D");
    // Out of range percentages stay valid colours.
    EXPECT_EQ(Hex(MisturarCores(CorHex(0xFFFFFF), CorHex(0x000000), 200)), "#FFFFFF");
    EXPECT_EQ(Hex(MisturarCores(CorHex(0x000000), CorHex(0xFFFFFF), 200)), "#000000");
}

struct CasoTexto {
    unsigned fundo;
    const char* sobre;
    const char* contraste;
};

// The contrast rule gives up white below 4.5 to 1. On 0x3D8BFD white reaches only about 3.3, so
// that rule turns dark while the other stays white.
TEST(CoresTema, TextoSobreACor)
{
    const CasoTexto casos[] = {
        {0xFFC107, "#212529", "#212529"},
        {0x0D6EFD, "#FFFFFF", "#FFFFFF"}, // contrast 4.5008: just enough
        {0x198754, "#FFFFFF", "#FFFFFF"}, // contrast 4.53
        {0x0DCAF0, "#212529", "#212529"},
        {0x3D8BFD, "#FFFFFF", "#212529"}, // mid-tone: the two rules disagree
        {0x212529, "#FFFFFF", "#FFFFFF"},
        {0xF8F9F9, "#212529", "#212529"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(Hex(CorHex(c.fundo)).toStdString());
        EXPECT_EQ(Hex(CorDoTextoSobre(CorHex(c.fundo))), c.sobre);
        EXPECT_EQ(Hex(CorDoTextoContraste(CorHex(c.fundo))), c.contraste);
    }
}

TEST(CoresTema, OutrosModelosDeCorViramRgb)
{
    const QColor hsv = QColor::fromHsv(152, 208, 135);
    const QColor rgb = hsv.toRgb();
    EXPECT_EQ(Hex(AjustarLuz(hsv, 0)), Hex(rgb));
    EXPECT_EQ(AjustarLuz(hsv, 0).spec(), QColor::Rgb);
    EXPECT_EQ(Hex(AjustarLuz(hsv, 20)), Hex(AjustarLuz(rgb, 20)));
    EXPECT_EQ(ParaRgb(QColor(10, 20, 30, 40)).alpha(), 255);
    // No colour has to stay no colour; turning it into black would make callers paint something.
    EXPECT_FALSE(AjustarLuz(clNone, 20).isValid());
    EXPECT_FALSE(ParaRgb(clNone).isValid());
}

TEST(CoresTema, Paleta)
{
    EXPECT_FALSE(CorDaPaleta(cbNenhuma).isValid());
    EXPECT_EQ(Hex(CorDaPaleta(cbPrimary)), "#0D6EFD");
    EXPECT_EQ(Hex(CorDaPaleta(cbOrange)), "#C84E10");
    EXPECT_EQ(Hex(CorDaPaleta(cbMidnight)), "#1E1D2D");
    EXPECT_FALSE(CorDaPaleta(static_cast<TCorBS>(99)).isValid());
    // The table is indexed by the enum, so an entry inserted or moved in just one of the two
    // breaks this match.
    for (int i = cbNenhuma; i <= cbMidnight; ++i)
        EXPECT_EQ(EntradaDaPaleta(static_cast<TCorBS>(i)).valor, i);
}

TEST(CoresTema, CorGdiLevaOAlfa)
{
    const QColor c = CorGdi(CorHex(0x0D6EFD), 70);
    EXPECT_EQ(Hex(c), "#0D6EFD");
    EXPECT_EQ(c.alpha(), 70);
    // Alpha 0 wins over the requested 255, so drawing with a missing colour leaves no mark.
    EXPECT_EQ(CorGdi(clNone, 255).alpha(), 0);
}

} // namespace
} // namespace kalvo::teste
