/*
 * Checks the page header and the title banner through their geometry, fonts and grabbed pixels.
 * The tests with a form size and show it first, then compare positions made of fixed offsets plus
 * the wrapped height of the subtitle. That height sets the height of the header, which in turn
 * places whatever is docked below it, so a change in wrapping moves everything under it.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uCabecalhoBS.h"
#include "shell/theme/base/uFaixaTituloBS.h"
#include "shell/theme/base/uSubtituloBS.h"

#include <QFontMetrics>
#include <QLabel>

namespace kalvo::teste {
namespace {

const QString kTresLinhas = QStringLiteral(
    "Cadastre aqui os produtos da loja com seus preços, a tributação de cada um e as embalagens "
    "em que são vendidos, para que a venda encontre o item pelo código de barras");

// Integer division drops any partial line: with a line spacing of 15, a label 32 high gives (32 -
// 2) / 15 = 2.
int Linhas(const QLabel* r)
{
    return (r->height() - 2) / QFontMetrics(r->font()).lineSpacing();
}

TEST(CabecalhoBS, PartesNoLugar)
{
    QWidget form;
    form.resize(600, 400);
    TCabecalhoBS* c = CriarCabecalho(&form, QStringLiteral("Produtos"), QStringLiteral("Cadastro"));
    form.show();
    EXPECT_EQ(c->Titulo(), QStringLiteral("Produtos"));
    EXPECT_EQ(c->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(c->width(), 600);
    EXPECT_TRUE(c->LinhaBase());
    EXPECT_EQ(c->Filete()->geometry(), QRect(0, 0, 600, 4));
    EXPECT_EQ(c->RotuloTitulo()->geometry(), QRect(18, 14, 600 - 28, 26));
    EXPECT_EQ(c->RotuloSubtitulo()->geometry().topLeft(), QPoint(18, 40));
    EXPECT_EQ(c->RotuloSubtitulo()->width(), 600 - 36);
    // The subtitle starts at 40, right where the title ends (14 + 26), so the 50 leaves 10 pixels
    // under it for the bottom rule.
    EXPECT_EQ(c->height(), 50 + c->RotuloSubtitulo()->height());
    EXPECT_EQ(c->RotuloSubtitulo()->height(), AlturaDoRotulo(c->RotuloSubtitulo(), 564));
    // The strip, the white body and the bottom rule.
    const QImage img = c->grab().toImage();
    EXPECT_EQ(Pixel(img, 300, 2), "#0D6EFD");
    // This point is clear of both labels: the title spans x 18 to 589 and starts at y 14.
    EXPECT_EQ(Pixel(img, 590, 10), "#FFFFFF");
    EXPECT_EQ(Pixel(img, 300, c->height() - 1), "#DEE5E6");
}

TEST(CabecalhoBS, CresceComOSubtitulo)
{
    QWidget form;
    form.resize(600, 400);
    TCabecalhoBS* c = CriarCabecalho(&form, QStringLiteral("Produtos"), QString());
    form.show();
    const int umaLinha = c->height();
    c->SetSubtitulo(kTresLinhas);
    QLabel* sub = c->RotuloSubtitulo();
    EXPECT_GE(Linhas(sub), 2);
    EXPECT_EQ(c->height(), 50 + sub->height());
    EXPECT_GT(c->height(), umaLinha);

    // A narrower form makes it taller on the next resize.
    const int largo = c->height();
    form.resize(300, 400);
    EXPECT_EQ(c->width(), 300);
    EXPECT_GT(c->height(), largo);
    EXPECT_EQ(c->height(), 50 + sub->height());
    EXPECT_EQ(sub->height(), AlturaDoRotulo(sub, 300 - 36));

    // Controls docked below it follow its height, also when it grows in answer to a resize.
    QWidget corpo(&form);
    DefinirAlinhamento(&corpo, alClient);
    corpo.show();
    EXPECT_EQ(corpo.y(), c->height());
    // The header grows while the form is still resizing, so the docked body has to be placed from
    // the new height, not the one before the resize.
    form.resize(200, 400);
    EXPECT_GT(c->height(), largo);
    EXPECT_EQ(corpo.geometry(), QRect(0, c->height(), 200, 400 - c->height()));
}

TEST(CabecalhoBS, AlturaDoRotuloTemLarguraMinima)
{
    QLabel r(kTresLinhas);
    // Equal heights at 10 and 100 show that a very narrow request is raised to a floor, which
    // keeps a label not yet laid out from measuring absurdly tall.
    EXPECT_EQ(AlturaDoRotulo(&r, 10), AlturaDoRotulo(&r, 100));
    EXPECT_GT(AlturaDoRotulo(&r, 100), AlturaDoRotulo(&r, 600));
    EXPECT_EQ(AlturaDoRotulo(nullptr, 100), 0);
}

TEST(FaixaTituloBS, VesteAoGanharPai)
{
    QWidget form;
    QFont fonte = form.font();
    fonte.setFamily(QStringLiteral("DejaVu Sans"));
    form.setFont(fonte);
    form.resize(500, 300);
    // Has no owner until setParent hands it to the form, and no family to inherit either: the font
    // must be picked up at that moment, with the texts already set.
    auto* faixa = new TFaixaTituloBS;
    faixa->SetTitulo(QStringLiteral("Fechamento do caixa"));
    faixa->SetSubtitulo(QStringLiteral("Confira os valores"));
    faixa->setParent(&form);
    faixa->show();
    form.show();
    const QFont titulo = faixa->RotuloTitulo()->font();
    EXPECT_EQ(titulo.pixelSize(), 17);
    EXPECT_TRUE(titulo.bold());
    EXPECT_EQ(titulo.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Hex(faixa->RotuloTitulo()->palette().color(QPalette::WindowText)), "#FFFFFF");
    EXPECT_EQ(Hex(faixa->RotuloSubtitulo()->palette().color(QPalette::WindowText)), "#FFFFFF");
    EXPECT_EQ(faixa->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(faixa->width(), 500);
    EXPECT_EQ(faixa->RotuloTitulo()->geometry(), QRect(16, 9, 500 - 32, 24));
    EXPECT_EQ(faixa->RotuloSubtitulo()->geometry().topLeft(), QPoint(16, 34));
    EXPECT_EQ(faixa->height(), 48 + faixa->RotuloSubtitulo()->height());
    EXPECT_EQ(Pixel(faixa->grab().toImage(), 490, 4), "#2C5AA0");
}

} // namespace
} // namespace kalvo::teste
