/*
 * Drives the horizontal tab strip TAbasBS and the vertical list TPilhaBS with real mouse and key
 * events, then reads their index, signals and painted pixels. Either one can be bound to a
 * QTabWidget: its own tab bar is hidden, and a choice in the strip or list changes the current
 * page. Each fixture builds a window with the control in it, and a test calls Ativar() before it
 * needs a shown window. Positions come from the controls' own measures where text widths matter,
 * so they hold with any font.
 */
#include "ApoioTema.h"

#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/fields/uPilhaBS.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

namespace kalvo::teste {
namespace {

class AbasTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela_.resize(600, 400);
        paginas_ = new QTabWidget(&janela_);
        paginas_->setGeometry(0, 40, 600, 360);
        for (const char* t : {"Geral", "Fiscal", "Impressão"})
            paginas_->addTab(new QWidget, QString::fromUtf8(t));
        abas_ = new TAbasBS(&janela_);
        abas_->resize(600, 40);
    }
    void Ativar()
    {
        janela_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela_));
    }
    // x of the middle of tab i.
    int MeioDaAba(int i) const
    {
        // Sums the strip's own widths from the indent on, so a click lands on the tab whatever the
        // font measures.
        int x = abas_->Recuo();
        for (int j = 0; j < i; ++j)
            x += abas_->LarguraDaAba(j);
        return x + abas_->LarguraDaAba(i) / 2;
    }

    QWidget janela_;
    QTabWidget* paginas_ = nullptr;
    TAbasBS* abas_ = nullptr;
};

TEST_F(AbasTeste, LigadaAsPaginas)
{
    paginas_->setCurrentIndex(2);
    QSignalSpy trocou(abas_, &TAbasBS::OnTrocar);
    // Binding copies the captions and makes the strip's index win: the pages stood at 2 and go to
    // 0.
    abas_->SetPageControl(paginas_);
    Ativar();
    EXPECT_EQ(abas_->Itens(), QStringList({"Geral", "Fiscal", "Impressão"}));
    EXPECT_FALSE(paginas_->tabBar()->isVisible());
    EXPECT_EQ(paginas_->currentIndex(), 0);

    QTest::mouseClick(abas_, Qt::LeftButton, {}, QPoint(MeioDaAba(1), 20));
    EXPECT_EQ(abas_->Indice(), 1);
    EXPECT_EQ(paginas_->currentIndex(), 1);
    EXPECT_EQ(trocou.count(), 1);
    QTest::mouseClick(abas_, Qt::LeftButton, {}, QPoint(MeioDaAba(1), 20));
    // A click on the tab already selected is no change, so the count stays at 1.
    EXPECT_EQ(trocou.count(), 1);
    QTest::mouseClick(abas_, Qt::LeftButton, {}, QPoint(abas_->LarguraTotal() + 5, 20)); // past the last
    EXPECT_EQ(abas_->Indice(), 1);

    // With three tabs the valid range is 0 to 2, so 3 is the first value past it. Bad values are
    // ignored, not clamped, and give no signal.
    for (int invalido : {5, 3, -1}) {
        SCOPED_TRACE(invalido);
        abas_->SetIndice(invalido);
        EXPECT_EQ(abas_->Indice(), 1);
    }
    EXPECT_EQ(trocou.count(), 1);

    // A page control destroyed leaves the strip unbound.
    delete paginas_;
    EXPECT_EQ(abas_->PageControl(), nullptr);
    // The captions copied on binding stay, so index 2 is still valid without pages.
    abas_->SetIndice(2);
    EXPECT_EQ(abas_->Indice(), 2);
}

TEST_F(AbasTeste, LarguraEItens)
{
    abas_->SetRecuo(10);
    abas_->Adicionar(QStringLiteral("Vendas"));
    abas_->Adicionar(QStringLiteral("Mesas"));
    abas_->Adicionar(QStringLiteral("Delivery"));
    // Tabs are measured in bold even when not selected, so the widths do not move with the
    // selection. Each adds 32 to its caption.
    QFont negrito = abas_->font();
    negrito.setBold(true);
    const QFontMetrics fm(negrito);
    EXPECT_EQ(abas_->LarguraDaAba(0), fm.horizontalAdvance(QStringLiteral("Vendas")) + 32);
    // The total leaves out the indent, which is why the checks below add 10: x = 10 + the first
    // width is the first pixel of tab 1, and 10 + the total is the first one past the last tab.
    EXPECT_EQ(abas_->LarguraTotal(), abas_->LarguraDaAba(0) + abas_->LarguraDaAba(1) + abas_->LarguraDaAba(2));
    EXPECT_EQ(abas_->AbaEm(9), 0); // left of the indent is the first tab's
    EXPECT_EQ(abas_->AbaEm(10 + abas_->LarguraDaAba(0)), 1);
    EXPECT_EQ(abas_->AbaEm(10 + abas_->LarguraTotal()), -1);

    abas_->SetIndice(2);
    abas_->SetItens({});
    // An emptied list takes the index back to 0, while a list that still holds the index keeps it,
    // as with 1 when \"C\" is added.
    EXPECT_EQ(abas_->Indice(), 0);
    abas_->SetItens({"A", "B"});
    abas_->SetIndice(1);
    abas_->SetItens({"A", "B", "C"});
    EXPECT_EQ(abas_->Indice(), 1);
}

TEST_F(AbasTeste, Estilos)
{
    abas_->SetItens({"Geral", "Fiscal", "Impressão"});
    abas_->SetIndice(1);
    const int x = MeioDaAba(1);
    const int fora = 4; // in the first tab, clear of its caption
    Ativar();

    abas_->SetEstilo(eaCartao);
    QImage img = abas_->grab().toImage();
    EXPECT_EQ(Pixel(img, fora, 39), "#DEE5E6");  // the line under the strip
    EXPECT_EQ(Pixel(img, x, 39), "#FFFFFF");     // the selected card opens into the page
    EXPECT_EQ(Pixel(img, x, 2), "#DEE5E6");      // its top border
    EXPECT_EQ(Pixel(img, 590, 20), "#F4F6F9");

    abas_->SetEstilo(eaSublinha);
    img = abas_->grab().toImage();
    // The underline of the selected tab sits on row 38, just above the line that runs under the
    // strip on row 39.
    EXPECT_EQ(Pixel(img, x, 38), "#0D6EFD");
    EXPECT_EQ(Pixel(img, fora, 38), "#F4F6F9");
    EXPECT_EQ(Pixel(img, fora, 39), "#DEE5E6");

    abas_->SetEstilo(eaPilula);
    abas_->SetCorRealce(CorHex(0x198754));
    img = abas_->grab().toImage();
    // Four pixels into the selected tab is still inside its padding, so the sample misses the
    // caption.
    EXPECT_EQ(Pixel(img, abas_->LarguraDaAba(0) + 4, 20), "#198754");
    EXPECT_EQ(Pixel(img, fora, 20), "#F4F6F9");

    abas_->SetEstilo(eaPilulaSuave);
    img = abas_->grab().toImage();
    EXPECT_EQ(Pixel(img, abas_->LarguraDaAba(0) + 4, 20), Hex(AjustarLuz(CorHex(0x198754), -82)));

    abas_->SetEstilo(eaSegmento);
    img = abas_->grab().toImage();
    EXPECT_EQ(Pixel(img, fora, 20), "#E2E3E5"); // the track
    EXPECT_EQ(Pixel(img, abas_->LarguraDaAba(0) + 5, 20), "#FFFFFF");
    EXPECT_EQ(Pixel(img, abas_->LarguraTotal() + 10, 20), "#F4F6F9");
}

class PilhaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Glyph font use is forced off for the whole process, so TearDown must lift the override
        // again for later tests.
        ForcarFonteGlifos(false);
        janela_.resize(400, 400);
        pilha_ = new TPilhaBS(&janela_);
        pilha_->move(10, 10);
        pilha_->resize(220, 300);
    }
    void TearDown() override { ForcarFonteGlifos(std::nullopt); }
    void Ativar()
    {
        janela_.show();
        janela_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela_));
    }
    static int Meio(const QRect& r) { return r.top() + r.height() / 2; }

    QWidget janela_;
    TPilhaBS* pilha_ = nullptr;
};

TEST_F(PilhaTeste, LinhasPelaAltura)
{
    pilha_->Itens().Add(QStringLiteral("Empresa"));
    pilha_->Itens().Add(QStringLiteral("Caixa"));
    pilha_->Itens().Add(QStringLiteral("Fiscal"));
    struct Caso {
        int y;
        int linha;
    };
    // Without a heading the rows start at 8: row 0 at 8..41, a gap at 42..43, row 1 at 44..77.
    const Caso casos[] = {{7, -1}, {8, 0}, {41, 0}, {42, -1}, {43, -1}, {44, 1}, {80 + 33, 2}, {116, -1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.y);
        // Rows repeat every 36 pixels, 34 of row and 2 of gap, so row 2 covers 80 to 113 and 116
        // lies past it.
        EXPECT_EQ(pilha_->LinhaEm(c.y), c.linha);
    }
    pilha_->SetCabecalho(QStringLiteral("Assuntos"));
    EXPECT_EQ(pilha_->LinhaEm(31), -1);
    EXPECT_EQ(pilha_->LinhaEm(32), 0);
    // The heading moves the rows from 8 to 32, so row 1 starts at 32 + 36 = 68. The width is 220
    // less 8 on each side.
    EXPECT_EQ(pilha_->RetanguloDaLinha(1), QRect(8, 68, 204, 34));

    // The mouse over the gap clears the hover.
    Ativar();
    QTest::mouseMove(pilha_, QPoint(50, 40));
    EXPECT_EQ(pilha_->Sobre(), 0);
    QTest::mouseMove(pilha_, QPoint(50, 66));
    EXPECT_EQ(pilha_->Sobre(), -1);
}

TEST_F(PilhaTeste, EscolhaPeloMouseETeclas)
{
    QTabWidget paginas(&janela_);
    for (int i = 0; i < 3; ++i)
        paginas.addTab(new QWidget, QString::number(i));
    for (const char* t : {"Empresa", "Caixa", "Fiscal"})
        pilha_->Itens().Add(QString::fromLatin1(t));
    pilha_->SetPageControl(&paginas);
    QSignalSpy trocou(pilha_, &TPilhaBS::OnTrocar);
    Ativar();
    EXPECT_TRUE(paginas.tabBar()->isHidden());

    QTest::mouseClick(pilha_, Qt::LeftButton, {}, QPoint(50, Meio(pilha_->RetanguloDaLinha(2))));
    // The click also takes the focus, which the key presses below depend on.
    EXPECT_TRUE(pilha_->hasFocus());
    EXPECT_EQ(pilha_->Indice(), 2);
    EXPECT_EQ(paginas.currentIndex(), 2);
    QTest::keyClick(pilha_, Qt::Key_Down); // already the last
    EXPECT_EQ(pilha_->Indice(), 2);
    QTest::keyClick(pilha_, Qt::Key_Home);
    EXPECT_EQ(pilha_->Indice(), 0);
    QTest::keyClick(pilha_, Qt::Key_Up);
    EXPECT_EQ(pilha_->Indice(), 0);
    QTest::keyClick(pilha_, Qt::Key_End);
    QTest::keyClick(pilha_, Qt::Key_Up);
    EXPECT_EQ(pilha_->Indice(), 1);
    EXPECT_EQ(paginas.currentIndex(), 1);
    // The four changes are the click, Home, End and the last Up. Down on the last row and Up on
    // the first change nothing and are not told.
    EXPECT_EQ(trocou.count(), 4);

    pilha_->Itens().Delete(2);
    pilha_->Itens().Delete(1);
    EXPECT_EQ(pilha_->Indice(), 0); // past the last: back to the first
    pilha_->Itens().Clear();
    QTest::keyClick(pilha_, Qt::Key_End); // nothing to go to
    QTest::keyClick(pilha_, Qt::Key_Home);
    EXPECT_EQ(pilha_->Indice(), 0);
    // Falling back to row 0 after the deletions gives no signal.
    EXPECT_EQ(trocou.count(), 4);
}

TEST_F(PilhaTeste, Aparencia)
{
    // The reference is used again after the next Add, so adding a row must not move the items
    // already in the list.
    auto& aviso = pilha_->Itens().Add(QStringLiteral("Um título comprido que não cabe na linha"), {}, cbWarning,
                                      QStringLiteral("12 itens"));
    pilha_->Itens().Add(QStringLiteral("Caixa"), {}, cbNenhuma);
    Ativar();
    const QRect r0 = pilha_->RetanguloDaLinha(0);
    const QRect r1 = pilha_->RetanguloDaLinha(1);
    QImage img = pilha_->grab().toImage();
    EXPECT_EQ(Pixel(img, r0.left() + 4, Meio(r0)), "#FFC107");
    // The dot is centred 15 pixels in and 17 down, half of the row's 34.
    EXPECT_EQ(Pixel(img, r1.left() + 15, r1.top() + 17), "#0D6EFD"); // the dot, primary for no colour
    EXPECT_EQ(Pixel(img, r1.left() + 4, Meio(r1)), "#FFFFFF");
    EXPECT_EQ(Pixel(img, 0, 0), Hex(CorDoPincel(&janela_)));
    EXPECT_EQ(Pixel(img, 100, 0), "#DEE5E6");

    // Dark text on warning; the long title ends with an ellipsis before its detail.
    int escuros = 0;
    for (int y = r0.top(); y < r0.bottom(); ++y)
        for (int x = r0.left() + 28; x < r0.right() - 10; ++x)
            escuros += QColor(img.pixel(x, y)).lightness() < 80;
    EXPECT_GT(escuros, 20);
    QFont negrito = pilha_->font();
    negrito.setBold(true);
    QFont menor = pilha_->font();
    menor.setPixelSize(11);
    const int detalhe = QFontMetrics(menor).horizontalAdvance(QStringLiteral("12 itens"));
    // right() is the last pixel inside, hence the + 1. The row ends at 212, so with a detail 40
    // wide the title would end at 212 - 10 - 40 - 6 = 156 and have 156 - 8 - 28 = 120 pixels,
    // since it starts 28 into the row.
    const int fimDoTitulo = r0.right() + 1 - 10 - detalhe - 6;
    const QString mostrado = QFontMetrics(negrito).elidedText(aviso.Titulo(), Qt::ElideRight, fimDoTitulo - r0.left() - 28);
    EXPECT_TRUE(mostrado.endsWith(QChar(0x2026)));
    // Nothing but the row's colour in the 6 pixels between the title and the detail.
    int entre = 0;
    for (int y = r0.top() + 4; y < r0.bottom() - 4; ++y)
        for (int x = fimDoTitulo + 1; x < fimDoTitulo + 5; ++x)
            entre += Pixel(img, x, y) != "#FFC107";
    EXPECT_EQ(entre, 0);

    // Selected with a dark colour: white text, no dot.
    aviso.SetCor(cbNavy);
    img = pilha_->grab().toImage();
    // This is where the dot would be, and it shows the row's own colour.
    EXPECT_EQ(Pixel(img, r0.left() + 15, r0.top() + 17), "#1D2D4C");
}

TEST_F(PilhaTeste, DicaPorLinha)
{
    pilha_->Itens().Add(QStringLiteral("Empresa"), QStringLiteral("Dados da empresa"));
    pilha_->Itens().Add(QStringLiteral("Caixa"));
    Ativar();
    const QRect r1 = pilha_->RetanguloDaLinha(1);
    // The row without a hint goes first, while no tip is on screen. The events are sent directly,
    // so no hover delay is involved.
    QHelpEvent semDica(QEvent::ToolTip, r1.center(), pilha_->mapToGlobal(r1.center()));
    QApplication::sendEvent(pilha_, &semDica);
    EXPECT_FALSE(QToolTip::isVisible());
    const QRect r0 = pilha_->RetanguloDaLinha(0);
    QHelpEvent sobre(QEvent::ToolTip, r0.center(), pilha_->mapToGlobal(r0.center()));
    QApplication::sendEvent(pilha_, &sobre);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Dados da empresa");
    // The tip belongs to the application, not to this window, so it is closed before the test
    // ends.
    QToolTip::hideText();
}

} // namespace
} // namespace kalvo::teste
