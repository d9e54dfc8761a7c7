/*
 * Checks the theme's buttons mostly by painting them and comparing single pixels with expected
 * colours, and otherwise through their state, geometry and signals. The fixture holds one window
 * in which each test places its buttons; it is shown and activated just for the tests about focus,
 * real clicks and hints, while the others grab unshown widgets. Hover is simulated with events
 * sent straight to the button. The glyph font setting lives outside the fixture, so each test
 * forces it and then releases it.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uDicaBS.h"
#include "shell/theme/base/uPainelBS.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace kalvo::teste {
namespace {

// A footer-coloured window holding the buttons under test.
class BotaoTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed so that widths and pixels do not vary with the fonts of the machine;
        // LarguraNatural switches it on where it needs glyphs.
        ForcarFonteGlifos(false);
        janela_.resize(600, 200);
        janela_.move(100, 300);
    }
    void TearDown() override
    {
        // A balloon left open would still be among the top-level widgets when
        // ComLegendaUsaADicaDaPlataforma looks for visible ones.
        TDicaBS::EsconderDica();
        ForcarFonteGlifos(std::nullopt);
    }

    // The window owns the button, so tests do not delete it. The position is that of the whole
    // widget, whose body starts 4 pixels further in. A button created after Ativar stays hidden
    // until the test calls show, because Qt does not show children added to a visible parent.
    TBotaoBS* Novo(const QString& legenda, int x = 20, int y = 20)
    {
        auto* b = new TBotaoBS(&janela_);
        b->SetCaption(legenda);
        b->move(x, y);
        return b;
    }

    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }

    static void Entrar(QWidget* w)
    {
        QEnterEvent e(QPointF(10, 10), QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(w, &e);
    }

    static void Sair(QWidget* w)
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }

    // A point of the body away from the caption.
    static QString Corpo(TBotaoBS* b) { return Pixel(b->grab().toImage(), 10, b->height() / 2); }

    QWidget janela_;
};

TEST_F(BotaoTeste, EstadosDoGravar)
{
    auto* b = Novo(QStringLiteral("Gravar"));
    b->SetEstilo(ebSucesso);
    // The colour expected outside the body; later pixel checks use it to mean "not painted as
    // button".
    EXPECT_EQ(Hex(b->CorFundo()), "#F8F9F9");
    EXPECT_EQ(Corpo(b), "#198754");
    Entrar(b);
    EXPECT_EQ(Corpo(b), "#16774A");
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(Corpo(b), "#146C44");
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(20, 20));
    Sair(b);
    EXPECT_EQ(Corpo(b), "#198754");
    b->setEnabled(false);
    // Agrees with the green at 65 percent over the background: for red, 0.65 * 25 + 0.35 * 248 =
    // 103, which is 0x67.
    EXPECT_EQ(Corpo(b), "#67AE8D");
}

// The brightest or darkest channel sum inside the body: the caption's colour shows there.
int ExtremoDoTexto(TBotaoBS* b, bool claro)
{
    const QImage img = b->grab().toImage();
    // The sum runs from 0 (black) to 765 (white), and each search starts at the opposite end so
    // that the first pixel replaces it.
    int extremo = claro ? 0 : 255 * 3;
    // The 8 pixels skip the outer margin of 4 and the border with its rounded corners, whose
    // colours could be mistaken for the caption.
    for (int y = 8; y < b->height() - 8; ++y)
        for (int x = 8; x < b->width() - 8; ++x) {
            const QColor c(img.pixel(x, y));
            const int soma = c.red() + c.green() + c.blue();
            extremo = claro ? std::max(extremo, soma) : std::min(extremo, soma);
        }
    return extremo;
}

TEST_F(BotaoTeste, Aparencias)
{
    auto* gravar = Novo(QStringLiteral("Gravar"));
    gravar->SetEstilo(ebSucesso);
    EXPECT_GT(ExtremoDoTexto(gravar, true), 700); // white caption

    auto* info = Novo(QStringLiteral("Info"), 160);
    info->SetCor(cbInfo);
    EXPECT_EQ(Corpo(info), "#0DCAF0");
    // The body itself sums to 13 + 202 + 240 = 455, so a value under 150 can only come from the
    // caption.
    EXPECT_LT(ExtremoDoTexto(info, false), 150); // dark caption by contrast

    auto* perigo = Novo(QStringLiteral("Limpar"), 300);
    // With a palette colour set, the light tone still gives a full-strength body; without one, as
    // in the button "Mais" below, it gives the pale #DEE5E6.
    perigo->SetTom(tmClaro);
    perigo->SetCor(cbDanger);
    EXPECT_EQ(Corpo(perigo), "#DC3545");
    EXPECT_GT(ExtremoDoTexto(perigo, true), 700);

    auto* claro = Novo(QStringLiteral("Mais"), 20, 100);
    claro->SetTom(tmClaro);
    EXPECT_EQ(Corpo(claro), "#DEE5E6");

    auto* suave = Novo(QStringLiteral("Suave"), 160, 100);
    suave->SetEstilo(ebPrimario);
    suave->SetTom(tmSuave);
    EXPECT_EQ(Corpo(suave), Hex(AjustarLuz(CorHex(0x0D6EFD), -68)));
    // Column 4 is the first of the body, where the border runs; it is shifted less than the fill.
    EXPECT_EQ(Pixel(suave->grab().toImage(), 4, suave->height() / 2), Hex(AjustarLuz(CorHex(0x0D6EFD), -45)));
}

TEST_F(BotaoTeste, SecundarioEContorno)
{
    auto* b = Novo(QStringLiteral("Voltar"));
    const QImage parado = b->grab().toImage();
    EXPECT_EQ(Pixel(parado, 10, 23), "#F8F9F9");
    EXPECT_EQ(Pixel(parado, 4, 23), "#6C757D"); // grey outline
    Entrar(b);
    EXPECT_EQ(Corpo(b), "#6C757D");
}

TEST_F(BotaoTeste, LegendaForaDaTabelaContinuaLegivel)
{
    // A secondary button that follows the caption table, with a caption the table lacks,
    // stays an outline: its caption must not turn white on the light background.
    auto* b = Novo(QStringLiteral("Voltar"));
    b->SetPadraoDaAcao(true);
    EXPECT_EQ(Corpo(b), "#F8F9F9");
    // The grey #6C757D sums to 350 and the background to 746, so a white caption would leave the
    // darkest value far above 400.
    EXPECT_LT(ExtremoDoTexto(b, false), 400);
}

TEST_F(BotaoTeste, Teclas)
{
    auto* b = Novo(QStringLiteral("Gravar"));
    QSignalSpy cliques(b, &TBotaoBS::OnClick);
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        int cliques;
    };
    // The keypad's Enter arrives with KeypadModifier and must still click, while Shift, Alt or
    // Control cancels the click.
    const Caso casos[] = {
        {Qt::Key_Return, Qt::NoModifier, 1},  {Qt::Key_Enter, Qt::KeypadModifier, 1},
        {Qt::Key_Space, Qt::NoModifier, 1},   {Qt::Key_Space, Qt::ControlModifier, 0},
        {Qt::Key_Return, Qt::ShiftModifier, 0}, {Qt::Key_Return, Qt::AltModifier, 0},
        {Qt::Key_A, Qt::NoModifier, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QKeySequence(c.tecla).toString().toStdString());
        // The spy accumulates, so each case starts from zero.
        cliques.clear();
        QTest::keyClick(b, c.tecla, c.mod);
        EXPECT_EQ(cliques.count(), c.cliques);
    }
    b->setEnabled(false);
    cliques.clear();
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(cliques.count(), 0);
}

TEST_F(BotaoTeste, CliqueDoMouse)
{
    Ativar();
    auto* b = Novo(QStringLiteral("Gravar"));
    b->show();
    QSignalSpy cliques(b, &TBotaoBS::OnClick);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(cliques.count(), 1);
    EXPECT_TRUE(b->hasFocus());
    // Released away from the button: no click.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_EQ(cliques.count(), 1);
    EXPECT_FALSE(b->Pressionado());
}

TEST_F(BotaoTeste, BlocoDeTres)
{
    const TLugarNoBloco lugares[] = {lbPrimeiro, lbMeio, lbUltimo};
    TBotaoBS* botoes[3];
    for (int i = 0; i < 3; ++i) {
        // The step of 126 equals the default button width, so the widgets touch without
        // overlapping.
        botoes[i] = Novo(QStringLiteral("Grupo"), 10 + i * 126, 20);
        botoes[i]->SetEstilo(ebSucesso);
        botoes[i]->SetLugar(lugares[i]);
    }
    const int w = botoes[0]->width();
    const int h = botoes[0]->height();
    const QImage primeiro = botoes[0]->grab().toImage();
    const QImage meio = botoes[1]->grab().toImage();
    const QImage ultimo = botoes[2]->grab().toImage();
    // Only the outer corners are rounded, and neighbours touch.
    EXPECT_EQ(Pixel(primeiro, 4, 4), "#F8F9F9");
    EXPECT_EQ(Pixel(primeiro, 4, h - 5), "#F8F9F9");
    EXPECT_EQ(Pixel(primeiro, w - 1, 4), "#198754");
    EXPECT_EQ(Pixel(meio, 0, 4), "#198754");
    EXPECT_EQ(Pixel(meio, w - 1, h - 5), "#198754");
    EXPECT_EQ(Pixel(ultimo, 0, h - 5), "#198754");
    // Column w - 5 is the last of the body, cut by the rounded corner; w - 4 below is already in
    // the margin.
    EXPECT_EQ(Pixel(ultimo, w - 5, 4), "#F8F9F9");
    EXPECT_EQ(Pixel(ultimo, w - 4, 20), "#F8F9F9");

    const QImage tudo = Pintado(janela_);
    // Runs from x 20 to 377: the block spans 10 to 387, less a margin of 4 and a corner of 6 at
    // each end. The assertion stops at the first gap instead of reporting every column.
    for (int x = 10 + 4 + 6; x < 10 + 3 * 126 - 4 - 6; ++x) // between the outer rounded corners
        ASSERT_EQ(Pixel(tudo, x, 20 + 6), "#198754") << "gap at x " << x;
}

TEST_F(BotaoTeste, FocoSegueOsCantos)
{
    Ativar();
    auto* b = Novo(QStringLiteral("Grupo"));
    b->SetEstilo(ebSucesso);
    b->SetLugar(lbPrimeiro);
    b->show();
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    const int w = b->width();
    QImage img = b->grab().toImage();
    // The ring is drawn in the 4-pixel margin around the body, so these checks look at the
    // widget's very edge.
    EXPECT_EQ(Pixel(img, w - 1, 0), "#198754"); // square end of the ring
    EXPECT_EQ(Pixel(img, 0, 0), "#F8F9F9");     // rounded end
    EXPECT_EQ(Pixel(img, 1, 23), "#198754");

    // The underline instead of the ring.
    b->SetFocoTraco(true);
    img = b->grab().toImage();
    EXPECT_EQ(Pixel(img, w - 1, 0), "#F8F9F9");
    EXPECT_EQ(Pixel(img, 1, 23), "#F8F9F9");
    // For a height of 46 this is row 35: the margin takes 4 rows and the line sits 7 above the end
    // of the body.
    const int linha = b->height() - 4 - 7;
    EXPECT_EQ(Pixel(img, w / 2, linha), "#FFFFFF");
    EXPECT_EQ(Pixel(img, w / 2, linha + 1), "#16774A"); // focused body
}

TEST_F(BotaoTeste, Vertical)
{
    auto* b = Novo(QStringLiteral("Gravar"));
    b->SetEstilo(ebSucesso);
    b->SetLugar(lbPrimeiro);
    // Width and height are swapped by hand before turning, so the body's last row is now 126 - 5 =
    // 121.
    b->resize(46, 126);
    b->SetVertical(true);
    const QImage img = b->grab().toImage();
    // Turned counter-clockwise: the block's open end is at the top, the rounded one at the bottom.
    EXPECT_EQ(Pixel(img, 4, 0), "#198754");
    EXPECT_EQ(Pixel(img, 41, 0), "#198754");
    EXPECT_EQ(Pixel(img, 4, 121), "#F8F9F9");
    EXPECT_EQ(Pixel(img, 10, 60), "#198754");
    EXPECT_EQ(Pixel(img, 2, 60), "#F8F9F9");
}

TEST_F(BotaoTeste, CoresDosIrmaos)
{
    // Created out of order: the rule follows the positions.
    auto* confirmar = Novo(QStringLiteral("F4 · Confirmar"), 280);
    auto* gravar = Novo(QStringLiteral("F2 · Gravar"), 20);
    auto* salvar = Novo(QStringLiteral("Salvar"), 150);
    for (auto* b : {confirmar, gravar, salvar})
        b->SetPadraoDaAcao(true);
    // From left to right the buttons get green, purple and teal. Had creation order counted,
    // "Confirmar", made first, would be the green one.
    EXPECT_EQ(Hex(gravar->CorDoBotao()), "#198754");
    EXPECT_EQ(Hex(salvar->CorDoBotao()), "#9553DB");
    EXPECT_EQ(Hex(confirmar->CorDoBotao()), "#12827D");
    EXPECT_EQ(Corpo(salvar), "#9553DB");

    // A palette colour stands over the rule.
    salvar->SetCor(cbPink);
    EXPECT_EQ(Hex(salvar->CorDoBotao()), "#CD388D");
}

TEST_F(BotaoTeste, EsconderOPrimeiroDevolveACor)
{
    auto* a = Novo(QStringLiteral("Excluir"), 20);
    auto* b = Novo(QStringLiteral("Excluir"), 150);
    a->SetPadraoDaAcao(true);
    b->SetPadraoDaAcao(true);
    EXPECT_EQ(Hex(b->CorDoBotao()), "#9553DB");
    // The window is never shown, so isVisible is false for both buttons throughout; the rule has
    // to react to the explicit hide.
    a->hide();
    EXPECT_EQ(Hex(b->CorDoBotao()), "#DC3545");
    // A button outside the rule keeps the colour of its style.
    a->show();
    a->SetPadraoDaAcao(false);
    // The first button is visible and red again, yet the second stays red: a button outside the
    // rule does not use up a colour.
    a->SetEstilo(ebPerigo);
    EXPECT_EQ(Hex(b->CorDoBotao()), "#DC3545");
}

TEST_F(BotaoTeste, PadraoDaAcaoAplicaATabela)
{
    auto* b = Novo(QStringLiteral("ESC · Sair"));
    b->SetEstilo(ebPrimario);
    b->SetPadraoDaAcao(true);
    // The table replaces the style set by hand, and a later caption change applies it again.
    EXPECT_EQ(b->Estilo(), ebNeutro);
    EXPECT_EQ(b->Tom(), tmCheio);
    b->SetCaption(QStringLiteral("F3 · Alterar"));
    EXPECT_EQ(Hex(b->CorDoBotao()), "#FFC107");
    EXPECT_EQ(b->Estilo(), ebAmarelo);
    // Not in the table: the button keeps what it had.
    b->SetCaption(QStringLiteral("F9 · Voltar"));
    EXPECT_EQ(Hex(b->CorDoBotao()), "#FFC107");
}

TEST_F(BotaoTeste, Recolhido)
{
    auto* b = Novo(QStringLiteral("Imprimir"));
    b->PorRecolhido(true);
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(b->Disponivel());
    b->PorRecolhido(false);
    EXPECT_FALSE(b->isHidden());

    // Hidden by the screen while collapsed: it stays hidden when given back.
    b->PorRecolhido(true);
    // The widget is already hidden by the collapse, so this call changes nothing on screen; it
    // must still be remembered, and Disponivel is what reveals it.
    b->setVisible(false);
    EXPECT_FALSE(b->Disponivel());
    b->PorRecolhido(false);
    EXPECT_TRUE(b->isHidden());
    EXPECT_FALSE(b->Recolhido());
}

TEST_F(BotaoTeste, LarguraNatural)
{
    auto* vazio = Novo(QString());
    vazio->SetGlifo(QString(QChar(0xE711)));
    ForcarFonteGlifos(true);
    EXPECT_EQ(LarguraNaturalBotao(vazio), 38);
    // A null button is accepted and measures the same as one with a glyph alone.
    EXPECT_EQ(LarguraNaturalBotao(nullptr), 38);

    auto* b = Novo(QStringLiteral("Gravar"));
    b->SetGlifo(QString(QChar(0xE74E)));
    ForcarFonteGlifos(false);
    const int semGlifo = LarguraNaturalBotao(b);
    ForcarFonteGlifos(true);
    EXPECT_GT(LarguraNaturalBotao(b), semGlifo);

    ForcarFonteGlifos(false);
    b->SetLarguraExtra(10);
    EXPECT_EQ(b->width(), 126); // only with the automatic width
    b->SetLarguraAutomatica(true);
    AjustarLarguraBotao(b);
    // The natural width, plus the extra 10, plus the margin of 4 on each side.
    EXPECT_EQ(b->width(), semGlifo + 10 + 8);
    b->SetCaption(QStringLiteral("Gravar e fechar"));
    EXPECT_GT(b->width(), semGlifo + 18);
}

TEST_F(BotaoTeste, LugarDoCorpo)
{
    auto* b = Novo(QStringLiteral("Gravar"));
    b->PorCorpoEm(12, 13, 100);
    // The arguments describe the body; the widget grows by 4 on each side, so x 12 becomes 8 and
    // width 100 becomes 108.
    EXPECT_EQ(b->geometry(), QRect(8, 9, 108, 46));
    b->PorCorpoNoRodape(30, 90);
    // Centred in the window's height of 200, which gives y 77.
    EXPECT_EQ(b->geometry(), QRect(26, (200 - 46) / 2, 98, 46));
}

TEST_F(BotaoTeste, DicaEmBalaoSemLegenda)
{
    Ativar();
    auto* b = Novo(QString(), 200, 100);
    b->SetHint(QStringLiteral("Limpar"));
    b->SetShowHint(true);
    b->show();
    // Sent directly, so the test need not wait for the platform's hover delay.
    QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(b, &e);
    TDicaBS* balao = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TDicaBS*>(w); d && d->isVisible())
            balao = d;
    ASSERT_NE(balao, nullptr);
    EXPECT_EQ(balao->Caption(), QStringLiteral("Limpar"));
    const QRect esperado = TDicaBS::Lugar(b, QStringLiteral("Limpar"));
    EXPECT_EQ(balao->geometry(), esperado);
    // QRect::bottom is the last row inside, so one more is the first row below the balloon. That
    // row is the top of the button's body: the balloon covers the 4-pixel margin and touches the
    // body.
    EXPECT_EQ(esperado.bottom() + 1, b->mapToGlobal(QPoint(0, 0)).y() + 4);
    // Leaving the button takes it away.
    Sair(b);
    EXPECT_FALSE(balao->isVisible());
}

TEST_F(BotaoTeste, ComLegendaUsaADicaDaPlataforma)
{
    Ativar();
    auto* b = Novo(QStringLiteral("Gravar"), 200, 100);
    b->SetHint(QStringLiteral("Grava o registro"));
    b->SetShowHint(true);
    b->show();
    QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(b, &e);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<TDicaBS*>(w)) {
            // A balloon kept from an earlier test may exist, provided it is hidden.
            EXPECT_FALSE(d->isVisible());
        }
    }
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Grava o registro"));
    QToolTip::hideText();
}

TEST(BotaoIcone, Aparencia)
{
    // There is no fixture here, so the test forces the glyph font and releases it at the end by
    // itself.
    ForcarFonteGlifos(false);
    TPainelBS claro;
    claro.resize(100, 100);
    auto* x = new TBotaoIcone(&claro);
    EXPECT_EQ(x->GlifoAlt(), QStringLiteral("X"));
    EXPECT_EQ(x->size(), QSize(30, 30));
    EXPECT_FALSE(x->TabStop());
    // Near the top of the 30-pixel button, inside the circle but clear of the glyph; the corner at
    // 0, 0 lies outside the circle.
    EXPECT_EQ(Pixel(x->grab().toImage(), 15, 3), "#FFFFFF");
    QEnterEvent entrar(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(x, &entrar);
    const QImage sobre = x->grab().toImage();
    EXPECT_EQ(Pixel(sobre, 15, 3), "#E2E3E5");
    EXPECT_EQ(Pixel(sobre, 0, 0), "#FFFFFF");

    // On a dark background: a translucent white circle.
    claro.SetCorFundo(CorHex(0x212529));
    const QColor escuro(x->grab().toImage().pixel(15, 3));
    // No leave event was sent, so the button is still hovered. Red must lie above 33 + 40 = 73 and
    // below 255, neither the bare background nor solid white.
    EXPECT_GT(escuro.red(), 0x21 + 40);
    EXPECT_LT(escuro.red(), 0xFF);
    ForcarFonteGlifos(std::nullopt);
}

} // namespace
} // namespace kalvo::teste
