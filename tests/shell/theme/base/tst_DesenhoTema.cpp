/*
 * Paints the theme's drawing primitives onto small in-memory images and reads single pixels back
 * to fix their exact edges, colours and rounding. Tela supplies a white opaque canvas, a painter
 * draws in an inner block, and the pixels are read once that block has ended the painter. Text
 * measuring and the detection of the glyph font are covered too; the latter uses an override
 * shared by the whole process, which its test puts back at the end.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace kalvo::teste {
namespace {

const QColor kVermelho = CorHex(0xDC3545);
const QColor kAzul = CorHex(0x0D6EFD);
const QColor kFundo = CorHex(0xFFFFFF);

// RGB32 holds no transparency, so translucent paint is blended with the white at once and the
// pixels read back are the final mix.
QImage Tela(int w = 80, int h = 60)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kFundo);
    return img;
}

TEST(DesenhoTema, RetanguloArredondadoCobreOsPixelsDoRetangulo)
{
    QImage img = Tela();
    {
        QPainter p(&img);
        // Right and bottom are exclusive, so 10 to 50 covers columns 10 to 49 and 10 to 40 covers
        // rows 10 to 39. The red is the fill, the blue the one-pixel border.
        PintarRetanguloArredondado(p, Retangulo(10, 10, 50, 40), 5, kVermelho, kAzul, 255, 1);
    }
    // Border on Left..Right-1 and Top..Bottom-1, nothing past it.
    EXPECT_EQ(Pixel(img, 10, 25), "#0D6EFD");
    EXPECT_EQ(Pixel(img, 49, 25), "#0D6EFD");
    EXPECT_EQ(Pixel(img, 30, 10), "#0D6EFD");
    EXPECT_EQ(Pixel(img, 30, 39), "#0D6EFD");
    EXPECT_EQ(Pixel(img, 9, 25), "#FFFFFF");
    EXPECT_EQ(Pixel(img, 50, 25), "#FFFFFF");
    EXPECT_EQ(Pixel(img, 30, 40), "#FFFFFF");
    EXPECT_EQ(Pixel(img, 30, 25), "#DC3545");
    EXPECT_EQ(Pixel(img, 10, 10), "#FFFFFF"); // rounded corner
}

TEST(DesenhoTema, SemCorNaoPinta)
{
    QImage soPreenchido = Tela();
    QImage soBorda = Tela();
    {
        QPainter p(&soPreenchido);
        PintarRetanguloArredondado(p, Retangulo(10, 10, 50, 40), 5, kVermelho, clNone);
        QPainter q(&soBorda);
        PintarRetanguloArredondado(q, Retangulo(10, 10, 50, 40), 5, clNone, kAzul);
    }
    // Sampled one pixel inside the edge; on the edge itself the test asks merely that no border
    // colour appears, leaving the exact shade open.
    EXPECT_EQ(Pixel(soPreenchido, 11, 25), "#DC3545");
    EXPECT_NE(Pixel(soPreenchido, 10, 25), "#0D6EFD");
    EXPECT_EQ(Pixel(soBorda, 10, 25), "#0D6EFD");
    EXPECT_EQ(Pixel(soBorda, 30, 25), "#FFFFFF");
}

TEST(DesenhoTema, AlfaDoPreenchimento)
{
    QImage img = Tela();
    {
        QPainter p(&img);
        PintarRetanguloArredondado(p, Retangulo(10, 10, 50, 40), 5, CorHex(0x000000), clNone, 128);
    }
    const QColor c(img.pixel(30, 25));
    // Black at alpha 128 over white leaves 255 - 128 = 127; the tolerance of 2 absorbs rounding in
    // the blend.
    EXPECT_NEAR(c.red(), 127, 2);
}

TEST(DesenhoTema, LadosArredondados)
{
    struct Caso {
        bool esquerda, direita;
        const char* cantoEsquerdo;
        const char* cantoDireito;
    };
    const Caso casos[] = {
        {true, false, "#FFFFFF", "#0D6EFD"},
        {false, true, "#0D6EFD", "#FFFFFF"},
        {false, false, "#0D6EFD", "#0D6EFD"},
        {true, true, "#FFFFFF", "#FFFFFF"},
    };
    // With no border, a square corner shows the fill in its outermost pixel and a rounded one
    // leaves the white canvas there. Top and bottom are both read, since one flag governs the two
    // corners of its side.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.esquerda) + std::to_string(c.direita));
        QImage img = Tela();
        {
            QPainter p(&img);
            PintarRetanguloLados(p, Retangulo(10, 10, 50, 40), 6, kAzul, clNone, c.esquerda, c.direita);
        }
        EXPECT_EQ(Pixel(img, 10, 10), c.cantoEsquerdo);
        EXPECT_EQ(Pixel(img, 10, 39), c.cantoEsquerdo);
        EXPECT_EQ(Pixel(img, 49, 10), c.cantoDireito);
        EXPECT_EQ(Pixel(img, 49, 39), c.cantoDireito);
        EXPECT_EQ(Pixel(img, 50, 39), "#FFFFFF");
    }
}

TEST(DesenhoTema, CaminhoRefeitoNosLimitesDoRetangulo)
{
    QPainterPath caminho;
    // Leftover content that the call must discard: if the new shape were merely appended, the
    // bounds would still reach from 0 to 500.
    caminho.addRect(0, 0, 500, 500);
    CaminhoArredondado(caminho, Retangulo(10, 10, 50, 40), 5);
    const QRectF limites = caminho.boundingRect();
    EXPECT_DOUBLE_EQ(limites.left(), 10);
    EXPECT_DOUBLE_EQ(limites.top(), 10);
    // One less than the exclusive right edge, 50 - 1, so that a one-pixel outline along this path
    // falls on the last column of the rectangle.
    EXPECT_DOUBLE_EQ(limites.right(), 49);
    EXPECT_DOUBLE_EQ(limites.bottom(), 39);
}

TEST(DesenhoTema, HaloDeFoco)
{
    QImage img = Tela(100, 40);
    {
        QPainter p(&img);
        PintarHaloDeFoco(p, 100, 40);
    }
    // The same tone that the colour tests expect for the palette blue lightened by 70 percent. The
    // ring is sampled in columns 0 and 2 and at the far right, and column 3 is already clear.
    EXPECT_EQ(Pixel(img, 0, 20), "#B6D3FE");
    EXPECT_EQ(Pixel(img, 2, 20), "#B6D3FE");
    EXPECT_EQ(Pixel(img, 99, 20), "#B6D3FE");
    EXPECT_EQ(Pixel(img, 50, 0), "#B6D3FE");
    EXPECT_EQ(Pixel(img, 3, 20), "#FFFFFF"); // the field body starts 4 pixels in
    EXPECT_EQ(Pixel(img, 50, 20), "#FFFFFF");
}

TEST(DesenhoTema, Elipse)
{
    QImage img = Tela(30, 30);
    {
        QPainter p(&img);
        PintarElipse(p, QRect(0, 0, 30, 30), kAzul, 255);
    }
    EXPECT_EQ(Pixel(img, 15, 15), "#0D6EFD");
    EXPECT_EQ(Pixel(img, 15, 1), "#0D6EFD");
    EXPECT_EQ(Pixel(img, 0, 0), "#FFFFFF");
    EXPECT_EQ(Pixel(img, 29, 29), "#FFFFFF");
}

// Stops at the first pixel that differs from the background, so it works only on an image that was
// filled with kFundo, as Tela does.
bool TemTinta(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) != kFundo)
                return true;
    return false;
}

TEST(DesenhoTema, EscreverCentradoMostraOEComercial)
{
    QImage img = Tela(40, 30);
    int largura = 0;
    {
        QPainter p(&img);
        p.setFont(FonteDoTema(15));
        p.setPen(CorTexto);
        // Qt treats an ampersand as a shortcut marker when mnemonics are on, and a lone one would
        // vanish. The returned width and the ink on the canvas are checked separately because text
        // could be measured and still not drawn.
        largura = EscreverCentrado(p, QStringLiteral("&"), QRect(0, 0, 40, 30));
    }
    EXPECT_GT(largura, 0);
    EXPECT_TRUE(TemTinta(img));
}

TEST(DesenhoTema, AlturaTextoQuebrado)
{
    const QFont fonte = FonteDoTema(13);
    EXPECT_EQ(AlturaTextoQuebrado(nullptr, fonte, QStringLiteral("   "), 200), 0);
    EXPECT_EQ(AlturaTextoQuebrado(nullptr, fonte, QString(), 200), 0);
    const int umaLinha = AlturaTextoQuebrado(nullptr, fonte, QStringLiteral("Gravar"), 200);
    // Trailing blanks and line breaks are ignored, so they don't add an empty second line.
    EXPECT_EQ(AlturaTextoQuebrado(nullptr, fonte, QStringLiteral("Gravar   \r\n "), 200), umaLinha);
    const QFontMetrics fm(fonte);
    // A line takes one and a half font heights, with the half truncated: a height of 15 gives 15 +
    // 7 = 22.
    EXPECT_EQ(umaLinha, fm.height() + fm.height() / 2);
    const QString longo = QStringLiteral("uma explicação comprida que não cabe numa linha estreita");
    EXPECT_GT(AlturaTextoQuebrado(nullptr, fonte, longo, 80), 3 * fm.height());

    // With a canvas the canvas takes the font.
    QImage img = Tela();
    QPainter p(&img);
    EXPECT_EQ(AlturaTextoQuebrado(&p, fonte, QStringLiteral("Gravar"), 200), umaLinha);
    // The font stays set on the painter after the call, so a caller that needs its earlier font
    // must save and restore it.
    EXPECT_EQ(p.font().pixelSize(), 13);
}

TEST(DesenhoTema, FonteDeGlifos)
{
    // The system's font substitution must not pass for the glyph font.
    ForcarFonteGlifos(std::nullopt);
    EXPECT_EQ(TemFonteGlifos(), QFontDatabase::families().contains(QStringLiteral("Segoe MDL2 Assets")));
    ForcarFonteGlifos(true);
    EXPECT_TRUE(TemFonteGlifos());
    ForcarFonteGlifos(false);
    EXPECT_FALSE(TemFonteGlifos());
    // Returns to real detection; a forced answer left behind would leak into later tests of the
    // same process.
    ForcarFonteGlifos(std::nullopt);
}

} // namespace
} // namespace kalvo::teste
