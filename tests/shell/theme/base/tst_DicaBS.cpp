/*
 * Checks the hint balloon from measuring to painting. Medir gives the size for a text, Lugar
 * centres that size above a control, AjustarAoMonitor pushes the result inside a screen, and
 * ActivateHint shows the window there. Renderizar draws the balloon into an image with
 * transparency, and Pintar blends it onto an existing canvas. Most of these are static and need no
 * window, so the arithmetic is tested without showing one.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uDicaBS.h"
#include "shell/theme/base/uMonitor.h"

#include <QApplication>
#include <QPainter>

namespace kalvo::teste {
namespace {

TEST(DicaBS, Medidas)
{
    EXPECT_EQ(TDicaBS::Medir(QStringLiteral("Ok")).width(), 56);
    const QString longo = QStringLiteral(
        "Mostra as vendas do dia separadas por forma de pagamento, com os totais de cada operador "
        "e as devoluções que entraram no caixa depois da abertura");
    const QSize s = TDicaBS::Medir(longo);
    EXPECT_LE(s.width(), 378);
    EXPECT_GT(s.width(), 300);
    EXPECT_GT(s.height(), TDicaBS::Medir(QStringLiteral("Ok")).height() * 2 - 34);
    TDicaBS d;
    // The 50 passed here has no effect: the rectangle is the measured size placed at the origin.
    EXPECT_EQ(d.CalcHintRect(50, longo), QRect(QPoint(0, 0), s));
}

TEST(DicaBS, LugarAcimaDoControle)
{
    QWidget janela;
    janela.setGeometry(200, 300, 400, 200);
    QWidget alvo(&janela);
    alvo.setGeometry(50, 60, 120, 40);
    const QString texto = QStringLiteral("Limpar");
    const QSize s = TDicaBS::Medir(texto);
    const QRect r = TDicaBS::Lugar(&alvo, texto);
    const QPoint topo = alvo.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(r.size(), s);
    // With a balloon 60 wide over a control at global x 250, the left edge is 250 + (120 - 60) / 2
    // = 280.
    EXPECT_EQ(r.left(), topo.x() + (120 - s.width()) / 2);
    EXPECT_EQ(r.bottom() + 1, topo.y() + 4); // the pointer overlaps by 4
    // The area is in the control's own coordinates. A balloon wider than the area makes the offset
    // negative, so it sticks out evenly on both sides.
    const QRect area = TDicaBS::Lugar(&alvo, QRect(10, 20, 30, 10), texto);
    EXPECT_EQ(area.left(), topo.x() + 10 + (30 - s.width()) / 2);
    EXPECT_EQ(area.top(), topo.y() + 20 - s.height() + 4);
}

struct CasoMonitor {
    const char* nome;
    QRect balao;
    QRect esperado;
};

// The balloon is moved, not cut, as long as it fits: 850 + 100 passes the edge at 900, so x
// becomes 800. When it is larger than the screen, its size is reduced to the screen's.
TEST(DicaBS, PresoAoMonitor)
{
    const QRect monitor(100, 50, 800, 600); // x 100..899, y 50..649
    const CasoMonitor casos[] = {
        {"dentro", QRect(300, 300, 100, 40), QRect(300, 300, 100, 40)},
        {"acima do topo", QRect(300, 20, 100, 40), QRect(300, 50, 100, 40)},
        {"inteiro acima", QRect(300, -100, 100, 40), QRect(300, 50, 100, 40)},
        {"passa da direita", QRect(850, 300, 100, 40), QRect(800, 300, 100, 40)},
        {"antes da esquerda", QRect(60, 300, 100, 40), QRect(100, 300, 100, 40)},
        {"passa de baixo", QRect(300, 630, 100, 40), QRect(300, 610, 100, 40)},
        {"maior que o monitor", QRect(0, 0, 1000, 700), QRect(100, 50, 800, 600)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TDicaBS::AjustarAoMonitor(c.balao, monitor), c.esperado);
    }
}

TEST(DicaBS, ActivateHintNumMonitorFalso)
{
    // Two screens side by side, the second starting at x 640. A hint at x 600 would straddle them
    // and has to stay whole on the first; one at 1400 belongs to the second, whose right edge is
    // 1440.
    DefinirMonitores({{QRect(0, 0, 640, 480), QRect(0, 0, 640, 440)}, {QRect(640, 0, 800, 600), QRect(640, 0, 800, 600)}});
    TDicaBS d;
    const QSize s = TDicaBS::Medir(QStringLiteral("Fechar"));
    d.ActivateHint(QRect(QPoint(600, -20), s), QStringLiteral("Fechar"));
    EXPECT_EQ(d.geometry(), QRect(QPoint(640 - s.width(), 0), s));
    EXPECT_EQ(d.Caption(), QStringLiteral("Fechar"));
    EXPECT_TRUE(d.isVisible());
    d.ActivateHint(QRect(QPoint(1400, 100), s), QStringLiteral("Fechar"));
    EXPECT_EQ(d.geometry(), QRect(QPoint(1440 - s.width(), 100), s));
    d.hide();
    // The screen list outlives the test, so it is emptied to keep later placements off these
    // invented screens.
    DefinirMonitores({});
}

TEST(DicaBS, Desenho)
{
    const QSize s(100, 50);
    const QImage img = TDicaBS::Renderizar(s, QString());
    // Stops the test here, since the pixel reads below need a real image.
    ASSERT_FALSE(img.isNull());
    const int meio = 50; // body 6..94
    const auto alfa = [&](int x, int y) { return qAlpha(img.pixel(x, y)); };
    // Body white and opaque with a grey outline; the pointer below its middle.
    EXPECT_EQ(Pixel(img, 50, 20), "#FFFFFF");
    EXPECT_EQ(alfa(50, 20), 255);
    EXPECT_LT(QColor(img.pixel(30, 6)).red(), 0xF0); // the outline
    EXPECT_EQ(alfa(meio, 40), 255);
    EXPECT_EQ(Pixel(img, meio, 40), "#FFFFFF");
    // At this height the body has ended: the pointer is opaque in the middle, and 12 pixels to
    // either side there is at most shadow.
    EXPECT_LT(alfa(meio - 12, 40), 100);
    EXPECT_LT(alfa(meio + 12, 40), 100);
    // A soft shadow around, nothing in the outer corner.
    EXPECT_GT(alfa(96, 20), 0);
    EXPECT_LT(alfa(96, 20), 80);
    EXPECT_EQ(alfa(0, 0), 0);

    EXPECT_TRUE(TDicaBS::Renderizar(QSize(0, 30), QStringLiteral("x")).isNull());
    EXPECT_TRUE(TDicaBS::Renderizar(QSize(-5, -5), QStringLiteral("x")).isNull());
}

// The balloon sits at (20, 10), so the shadow point (96, 20) of the drawing test becomes (116, 30)
// here. On pure red, a black shadow of alpha 80 would leave 255 - 80 = 175, which is why the value
// must fall between 150 and 255.
TEST(DicaBS, PintarMisturaNoDestino)
{
    QImage destino(200, 100, QImage::Format_RGB32);
    destino.fill(Qt::red);
    {
        QPainter p(&destino);
        TDicaBS::Pintar(p, QRect(20, 10, 100, 50), QStringLiteral("Ok"));
        TDicaBS::Pintar(p, QRect(150, 10, 0, 0), QStringLiteral("Ok")); // nothing
    }
    EXPECT_EQ(Pixel(destino, 30, 30), "#FFFFFF");
    EXPECT_EQ(Pixel(destino, 20, 10), "#FF0000");
    EXPECT_EQ(Pixel(destino, 150, 10), "#FF0000");
    const QColor sombra(destino.pixel(116, 30));
    EXPECT_LT(sombra.red(), 255);
    EXPECT_GT(sombra.red(), 150);
}

} // namespace
} // namespace kalvo::teste
