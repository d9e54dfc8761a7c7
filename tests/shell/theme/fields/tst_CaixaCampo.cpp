/*
 * Checks TCaixaCampo, the drawn box that hosts an edit and, if wanted, a button beside it. The
 * tests cover the ways a control gets in: Hospedar and PorAcessorio by hand, Loaded() for children
 * already there, and EncaixarEmCaixa, which puts a box around an edit in its place. The box lays
 * out what it holds when its size changes and takes its look from the focus and enabled state of
 * the hosted edit.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace kalvo::teste {
namespace {

// A page-coloured card with the boxes under test.
class CaixaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela_.SetCorFundo(CorPagina);
        janela_.resize(500, 300);
    }
    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }
    // A pixel of the border on the left side, half way down.
    static QString Borda(QWidget& w) { return Pixel(w.grab().toImage(), 4, w.height() / 2); }
    // x = 8 lies between the border at 4 and a one-line edit, which starts at 16, so the sample
    // shows the box's fill and not the edit.
    static QString Corpo(QWidget& w) { return Pixel(w.grab().toImage(), 8, w.height() / 2); }

    TPainelBS janela_;
};

TEST_F(CaixaTeste, HospedaEArrumaComAcessorio)
{
    TCaixaCampo caixa(&janela_);
    caixa.resize(300, 42);
    auto* edit = new QLineEdit(&janela_);
    edit->resize(100, 20);
    Ativar();
    caixa.Hospedar(edit);
    EXPECT_EQ(edit->parentWidget(), &caixa);
    EXPECT_EQ(edit->geometry(), QRect(16, 11, 300 - 32, 20)); // (34 - 20) div 2 + 4

    auto* olho = new TBotaoIcone;
    caixa.PorAcessorio(olho, 28);
    // The button is 42 - 12 = 30 high and ends 10 before the right side. The edit gives up exactly
    // its 28, from 268 to 240.
    EXPECT_EQ(olho->geometry(), QRect(300 - 28 - 10, 6, 28, 30));
    EXPECT_EQ(edit->width(), 300 - 28 - 32);

    caixa.resize(200, 50);
    // The edit is centred again: (42 - 20) / 2 + 4 = 15.
    EXPECT_EQ(edit->geometry(), QRect(16, 15, 200 - 28 - 32, 20));

    TCaixaCampo memo(&janela_);
    memo.resize(300, 100);
    auto* texto = new QPlainTextEdit;
    memo.Hospedar(texto);
    // A multi-line box is not centred but fills the room, less 12 at each side and 8 above and
    // below.
    EXPECT_EQ(texto->geometry(), QRect(12, 8, 276, 84));
}

TEST_F(CaixaTeste, AdotaOsFilhosAoCarregar)
{
    TCaixaCampo caixa(&janela_);
    caixa.resize(250, 42);
    auto* botao = new TBotaoIcone(&caixa);
    auto* edit = new QLineEdit(&caixa);
    // Loaded() sorts the children by kind, button to accessory and edit to hosted control, and
    // gives the same layout as the calls by hand.
    caixa.Loaded();
    EXPECT_EQ(caixa.Acessorio(), botao);
    EXPECT_EQ(caixa.Filho(), edit);
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_EQ(botao->width(), 28);
    EXPECT_EQ(edit->width(), 250 - 28 - 32);
}

TEST_F(CaixaTeste, AparenciaPorEstado)
{
    auto* outro = new QLineEdit(&janela_);
    outro->move(20, 200);
    auto* caixa = new TCaixaCampo(&janela_);
    caixa->move(20, 20);
    auto* edit = new QLineEdit;
    caixa->Hospedar(edit);
    Ativar();
    // Another edit must hold the focus first, or the box could already show its focused border.
    outro->setFocus();
    EXPECT_EQ(Pixel(caixa->grab().toImage(), 0, 0), "#F4F6F9"); // the card behind it
    EXPECT_EQ(Borda(*caixa), "#6C757D");
    EXPECT_EQ(Corpo(*caixa), "#FFFFFF");

    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_TRUE(caixa->ComFoco());
    EXPECT_EQ(Borda(*caixa), "#0D6EFD");
    outro->setFocus();
    EXPECT_EQ(Borda(*caixa), "#6C757D");

    // A disabled edit makes the box look disabled even though the box is enabled.
    edit->setEnabled(false);
    EXPECT_TRUE(caixa->isEnabled());
    EXPECT_FALSE(caixa->Habilitado());
    EXPECT_EQ(Corpo(*caixa), "#E9ECEF");
    EXPECT_EQ(Hex(edit->palette().color(QPalette::Disabled, QPalette::Text)), "#676A6E");
    // The disabled base matches the box's fill, so the edit does not stand out as a patch inside
    // it.
    EXPECT_EQ(Hex(edit->palette().color(QPalette::Disabled, QPalette::Base)), "#E9ECEF");
    edit->setEnabled(true);
    EXPECT_EQ(Corpo(*caixa), "#FFFFFF");
    EXPECT_EQ(Hex(edit->palette().color(QPalette::Active, QPalette::Text)), "#212529");
}

TEST_F(CaixaTeste, EncaixarNoLugarDoEdit)
{
    auto* antes = new QLineEdit(&janela_);
    auto* edit = new QLineEdit(&janela_);
    auto* depois = new QLineEdit(&janela_);
    auto* notas = new QPlainTextEdit(&janela_);
    antes->setGeometry(10, 10, 100, 30);
    edit->setGeometry(40, 60, 200, 30);
    depois->setGeometry(10, 110, 100, 30);
    notas->setGeometry(10, 150, 200, 80);
    Ativar();

    TCaixaCampo* caixa = EncaixarEmCaixa(edit);
    ASSERT_NE(caixa, nullptr);
    // The box grows by 4 on each side of the old edit, 200 + 8 by 30 + 8, so that its border
    // surrounds the place the edit had.
    EXPECT_EQ(caixa->geometry(), QRect(36, 56, 208, 38));
    EXPECT_EQ(caixa->Filho(), edit);
    EXPECT_EQ(edit->height(), 24);
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(caixa->isVisible());
    // Already in a box: the same box, nothing new.
    const auto caixas = janela_.findChildren<TCaixaCampo*>().size();
    // Encasing twice must not nest boxes, hence the count taken before and after.
    EXPECT_EQ(EncaixarEmCaixa(edit), caixa);
    EXPECT_EQ(janela_.findChildren<TCaixaCampo*>().size(), caixas);

    // The edit keeps its place in the tab order.
    antes->setFocus();
    QTest::keyClick(antes, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), depois);

    // A multi-line box keeps its height.
    TCaixaCampo* caixaNotas = EncaixarEmCaixa(notas);
    ASSERT_NE(caixaNotas, nullptr);
    EXPECT_EQ(caixaNotas->geometry(), QRect(6, 146, 208, 88));
    // The size comes from the box, 208 - 24 by 88 - 16, as in the hosted memo above.
    EXPECT_EQ(notas->geometry(), QRect(12, 8, 184, 72));

    QLineEdit solto;
    QWidget naoEdit(&janela_);
    // Null, an edit without a parent to hold the box, and a widget that is no edit are refused
    // with null.
    EXPECT_EQ(EncaixarEmCaixa(nullptr), nullptr);
    EXPECT_EQ(EncaixarEmCaixa(&solto), nullptr);
    EXPECT_EQ(EncaixarEmCaixa(&naoEdit), nullptr);
}

} // namespace
} // namespace kalvo::teste
