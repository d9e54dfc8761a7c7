/*
 * Checks option rows, which pair a title and explanation with a control, and the containers that
 * arrange them in a grid or in equal columns. Rows find the control among their children and set
 * their own height; a group then places its rows and takes its height from them. Expected sizes
 * are built from the theme fonts' metrics, so they follow whatever font is in use. Most tests
 * build the widgets under the fixture's page, show it, and then compare geometry, state or grabbed
 * pixels.
 */
#include "ApoioTema.h"

#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/base/uColunasBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uDicaBS.h"
#include "shell/theme/base/uFundoTema.h"
#include "shell/theme/fields/uGrupoOpcoesBS.h"
#include "shell/theme/fields/uOpcaoBS.h"
#include "shell/theme/base/uPainelBS.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace kalvo::teste {
namespace {

// The search is trimmed and looked for as one piece of text in the title, the explanation or the
// extra terms, ignoring case and accents. A blank search matches, while "impressora" fails
// although it shares "impress" with the title.
TEST(OpcaoBS, CasaSemAcento)
{
    TOpcaoBS opcao;
    opcao.SetTitulo(QStringLiteral("Impressão do comprovante"));
    opcao.SetDica(QStringLiteral("Imprime ao fechar a venda"));
    opcao.SetTermos(QStringLiteral("nfc-e cupom"));
    struct Caso {
        const char* busca;
        bool casa;
    };
    const Caso casos[] = {
        {"impressao", true}, {"IMPRESSÃO", true}, {"", true},        {"   ", true},
        {"NFC-E", true},     {"fechar a", true},  {"  cupom ", true}, {"boleto", false},
        {"impressora", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.busca);
        EXPECT_EQ(opcao.Casa(QString::fromUtf8(c.busca)), c.casa);
    }
}

class OpcaoTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcarFonteGlifos(false);
        pagina_.SetCorFundo(CorBranca);
        pagina_.resize(700, 500);
        pagina_.move(50, 50);
    }
    void TearDown() override
    {
        // The balloon is a top-level window, not part of the page, so it is hidden here to keep it
        // from showing into the next test.
        TDicaBS::EsconderDica();
        ForcarFonteGlifos(std::nullopt);
    }
    void Ativar()
    {
        pagina_.show();
        pagina_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pagina_));
    }
    // The height of 44 is only a starting value: the row's layout replaces it, and the tests check
    // the result. The parent given owns the row.
    TOpcaoBS* Linha(QWidget* pai, const QString& titulo, int largura = 500)
    {
        auto* o = new TOpcaoBS(pai);
        o->SetTitulo(titulo);
        o->resize(largura, 44);
        return o;
    }
    int AlturaDoTitulo() const { return QFontMetrics(FonteDoTema(13)).height(); }
    // Each further line of an explanation adds this much, while the first line is counted with the
    // font's height.
    int LinhaDaDica() const { return QFontMetrics(FonteDoTema(12)).lineSpacing(); }

    TPainelBS pagina_;
};

TEST_F(OpcaoTeste, AlturaDaLinhaDeMarca)
{
    const int th = AlturaDoTitulo();
    auto* semDica = Linha(&pagina_, QStringLiteral("Imprimir"));
    auto* marca = new QCheckBox(semDica);
    auto* umaLinha = Linha(&pagina_, QStringLiteral("Imprimir"));
    new QCheckBox(umaLinha);
    umaLinha->SetDica(QStringLiteral("Uma linha só."));
    auto* duasLinhas = Linha(&pagina_, QStringLiteral("Imprimir"));
    new QCheckBox(duasLinhas);
    duasLinhas->SetDica(QStringLiteral("Primeira linha.\nSegunda linha."));
    Ativar();

    EXPECT_EQ(semDica->Controle(), marca);
    EXPECT_EQ(semDica->X0(), 23);
    EXPECT_EQ(semDica->height(), std::max(th, 17) + 10);
    // The 17-pixel box is centred on the title line, below a margin of 5. With a title height of
    // 19 it stands at y = 6 and the row is 29 high.
    EXPECT_EQ(marca->geometry(), QRect(0, (th - 17) / 2 + 5, 17, 17));
    EXPECT_EQ(umaLinha->height(), QFontMetrics(FonteDoTema(12)).height() + th + 11);
    EXPECT_EQ(duasLinhas->height() - umaLinha->height(), LinhaDaDica());

    // A row without a control is laid out as a tick row.
    auto* vazia = Linha(&pagina_, QStringLiteral("Nada"));
    // Qt keeps a child hidden when it is created after its parent was shown, so the layout is
    // asked for directly.
    vazia->Arrumar();
    EXPECT_EQ(vazia->height(), std::max(th, 17) + 10);
}

TEST_F(OpcaoTeste, LinhaDeCampo)
{
    const int th = AlturaDoTitulo();
    auto* opcao = Linha(&pagina_, QStringLiteral("Série"));
    auto* caixa = new TCaixaCampo(opcao);
    auto* edit = new QLineEdit;
    caixa->Hospedar(edit);
    opcao->SetLarguraCampo(200);
    Ativar();
    EXPECT_EQ(opcao->X0(), 4);
    EXPECT_EQ(caixa->geometry(), QRect(0, th + 8, 200, 42));
    EXPECT_EQ(opcao->height(), 42 + th + 8 + 5);
    opcao->SetLarguraCampo(600);
    // The width asked for is 600, but the box is held to the row's 500.
    EXPECT_EQ(caixa->width(), 500);
    opcao->SetDica(QStringLiteral("O número da série."));
    EXPECT_EQ(opcao->height(), 42 + th + 8 + QFontMetrics(FonteDoTema(12)).height() + 8);

    // A click on the row focuses the box's edit.
    QTest::mouseClick(opcao, Qt::LeftButton, {}, QPoint(300, 8));
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(OpcaoTeste, CliqueEHabilitacao)
{
    auto* opcao = Linha(&pagina_, QStringLiteral("Imprimir"));
    auto* marca = new QCheckBox(opcao);
    QSignalSpy clicou(marca, &QCheckBox::clicked);
    Ativar();
    // The point lies on the row, well past the tick box. The box must answer as if clicked itself,
    // with one clicked signal and not just a changed state.
    QTest::mouseClick(opcao, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_TRUE(marca->isChecked());
    EXPECT_EQ(clicou.count(), 1);

    // A title pixel: dark while enabled, grey once the row is disabled.
    const auto escuro = [&] {
        const QImage img = opcao->grab().toImage();
        int menor = 255;
        for (int y = 5; y < 5 + AlturaDoTitulo(); ++y)
            for (int x = 23; x < 100; ++x)
                menor = std::min(menor, QColor(img.pixel(x, y)).lightness());
        return menor;
    };
    EXPECT_LT(escuro(), 80);
    opcao->setEnabled(false);
    EXPECT_FALSE(marca->isEnabled());
    EXPECT_FALSE(opcao->Habilitada());
    EXPECT_GT(escuro(), 90);
    QTest::mouseClick(opcao, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_TRUE(marca->isChecked());
    EXPECT_EQ(clicou.count(), 1);

    opcao->setEnabled(true);
    EXPECT_TRUE(marca->isEnabled());
    marca->setEnabled(false); // a disabled control alone also greys the row and ignores clicks
    EXPECT_FALSE(opcao->Habilitada());
    QTest::mouseClick(opcao, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_EQ(clicou.count(), 1);
}

TEST_F(OpcaoTeste, Aparencia)
{
    auto* opcao = Linha(&pagina_, QStringLiteral("Imprimir"));
    new QCheckBox(opcao);
    opcao->SetSelo(QStringLiteral("novo"));
    opcao->SetSeloCor(cbSuccess);
    Ativar();
    QImage img = opcao->grab().toImage();
    QFont f = FonteDoTema(13);
    // The badge starts 8 pixels after the title's end, and the sample is taken 2 pixels inside it.
    const int xSelo = 23 + QFontMetrics(f).horizontalAdvance(QStringLiteral("Imprimir")) + 8;
    EXPECT_EQ(Pixel(img, xSelo + 2, 12), Hex(AjustarLuz(CorHex(0x198754), -80)));
    EXPECT_EQ(Pixel(img, 400, 20), "#FFFFFF");
    opcao->SetDestacada(true);
    img = opcao->grab().toImage();
    EXPECT_EQ(Pixel(img, 400, 20), "#FFF3CD");
    EXPECT_EQ(Pixel(img, 0, 0), "#FFFFFF"); // the rounded corner shows what is behind
}

TEST_F(OpcaoTeste, GrupoEmGrade)
{
    auto* grupo = new TGrupoOpcoesBS(&pagina_);
    grupo->resize(600, 120);
    grupo->SetDicasEmBalao(false);
    TOpcaoBS* l[4];
    const int ocupa[] = {1, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        l[i] = Linha(grupo, QStringLiteral("Opção %1").arg(i + 1));
        new QCheckBox(l[i]);
        l[i]->SetOcupa(ocupa[i]);
    }
    l[1]->SetDica(QStringLiteral("Uma explicação\nem duas linhas"));
    Ativar();
    // Two columns with a gap of 24 give (600 - 24) / 2 = 288, so the second starts at 312. Lines
    // are 8 apart, and each is as tall as its tallest row, though every row keeps its own height.
    const int coluna = (600 - 24) / 2;
    EXPECT_EQ(l[0]->geometry(), QRect(0, 0, coluna, l[0]->height()));
    EXPECT_EQ(l[1]->geometry(), QRect(coluna + 24, 0, 600 - coluna - 24, l[1]->height()));
    const int linha1 = std::max(l[0]->height(), l[1]->height());
    EXPECT_EQ(l[2]->geometry(), QRect(0, linha1 + 8, 600, l[2]->height()));
    const int topo3 = linha1 + 8 + l[2]->height() + 8;
    EXPECT_EQ(l[3]->geometry(), QRect(0, topo3, coluna, l[3]->height()));
    EXPECT_EQ(grupo->height(), topo3 + l[3]->height());

    // Invalid values are ignored.
    grupo->SetColunas(0);
    l[2]->SetOcupa(-1);
    EXPECT_EQ(grupo->Colunas(), 2);
    EXPECT_EQ(l[2]->Ocupa(), 2);

    // A hidden row gives its place up; 0 spans the whole line.
    l[2]->hide();
    EXPECT_EQ(l[3]->geometry().topLeft(), QPoint(0, linha1 + 8));
    l[0]->SetOcupa(0);
    EXPECT_EQ(l[0]->width(), 600);
    // With the first row filling line one, the second no longer fits beside it and drops to the
    // next line.
    EXPECT_EQ(l[1]->y(), l[0]->height() + 8);
}

TEST_F(OpcaoTeste, DicasEmBalao)
{
    auto* grupo = new TGrupoOpcoesBS(&pagina_);
    grupo->resize(600, 120);
    grupo->SetColunas(1);
    auto* opcao = Linha(grupo, QStringLiteral("Imprimir"));
    new QCheckBox(opcao);
    opcao->SetDica(QStringLiteral("Imprime o comprovante ao fechar a venda."));
    pagina_.move(300, 200); // clear of the screen's edges, where the balloon would be pushed in
    Ativar();
    EXPECT_TRUE(opcao->EmBalao());
    const int th = AlturaDoTitulo();
    EXPECT_EQ(opcao->height(), std::max(th, 17) + 10); // no explanation text
    EXPECT_EQ(grupo->height(), opcao->height());

    // The tooltip event is sent by hand, which skips the hover delay. sendEvent returns after it
    // is handled, so the balloon can be looked for at once.
    QHelpEvent sobre(QEvent::ToolTip, QPoint(200, 10), opcao->mapToGlobal(QPoint(200, 10)));
    QApplication::sendEvent(opcao, &sobre);
    TDicaBS* balao = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TDicaBS*>(w); d && d->isVisible())
            balao = d;
    ASSERT_NE(balao, nullptr);
    EXPECT_EQ(balao->Caption(), opcao->Dica());
    // Centred over the title, not over the whole row.
    const int larguraTitulo = QFontMetrics(FonteDoTema(13)).horizontalAdvance(QStringLiteral("Imprimir"));
    EXPECT_NEAR(balao->geometry().center().x(), opcao->mapToGlobal(QPoint(23 + larguraTitulo / 2, 0)).x(), 1);
    EXPECT_EQ(opcao->TempoDaDica(), 8000);
    opcao->SetDica(QString(200, QLatin1Char('x')));
    // The time grows with the text: 40 characters gave 8000 and 200 give 14000.
    EXPECT_EQ(opcao->TempoDaDica(), 14000);

    // Leaving balloon mode brings the explanation back.
    grupo->SetDicasEmBalao(false);
    EXPECT_GT(opcao->height(), std::max(th, 17) + 10);
    EXPECT_EQ(grupo->height(), opcao->height());
}

TEST_F(OpcaoTeste, ColunasIguais)
{
    auto* colunas = new TColunasBS(&pagina_);
    colunas->resize(600, 50);
    TPainelBS* p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = new TPainelBS(colunas);
        p[i]->resize(100, 80 + 20 * i);
    }
    Ativar();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Two gaps of 12 leave 576, or 192 for each column, so they start at 0, 204 and 408.
        // Heights stay as the panels set them, and the tallest gives the container's.
        EXPECT_EQ(p[i]->geometry(), QRect(204 * i, 0, 192, 80 + 20 * i));
    }
    EXPECT_EQ(colunas->height(), 120);
    colunas->resize(605, 120); // the last column takes what the division leaves
    // 605 - 24 = 581 gives 193 to a column with 2 left over, so the last starts at 410 and is 195
    // wide.
    EXPECT_EQ(p[2]->geometry(), QRect(2 * (193 + 12), 0, 605 - 2 * (193 + 12), 120));
    colunas->SetVao(-3);
    EXPECT_EQ(colunas->Vao(), 12);
    p[2]->resize(193, 200);
    EXPECT_EQ(colunas->height(), 200);
}

TEST_F(OpcaoTeste, CorAtrasPorGrupoEColunas)
{
    pagina_.SetCorFundo(CorPagina);
    auto* grupo = new TGrupoOpcoesBS(&pagina_);
    auto* opcao = Linha(grupo, QStringLiteral("Imprimir"));
    // The group has no colour of its own here, so the answer comes from the page behind it.
    EXPECT_EQ(Hex(CorAtrasDoControle(opcao, CorBranca)), "#F4F6F9");

    QWidget comum;
    QPalette pal = comum.palette();
    pal.setColor(QPalette::Window, CorHex(0x123456));
    comum.setPalette(pal);
    auto* colunas = new TColunasBS(&comum);
    auto* dentro = new QWidget(colunas);
    EXPECT_EQ(Hex(CorAtrasDoControle(dentro, CorBranca)), "#123456"); // the brush behind the columns
    // Asked for the columns themselves, whose parent is a plain widget, the function returns the
    // fallback colour; only a control inside the columns gets the palette's brush.
    EXPECT_EQ(Hex(CorAtrasDoControle(colunas, CorBranca)), "#FFFFFF");
    auto* nasColunas = new TColunasBS(&pagina_);
    auto* grupoNasColunas = new TGrupoOpcoesBS(nasColunas);
    auto* fundo = Linha(grupoNasColunas, QStringLiteral("Fundo"));
    EXPECT_EQ(Hex(CorAtrasDoControle(fundo, CorBranca)), "#F4F6F9");
    TColunasBS solta;
    // Declared after its parent, so it is destroyed first and solta does not try to delete an
    // object on the stack.
    QWidget naSolta(&solta);
    EXPECT_EQ(Hex(CorAtrasDoControle(&naSolta, CorBranca)), "#FFFFFF");

    Ativar();
    EXPECT_EQ(Pixel(grupo->grab().toImage(), 5, 5), "#F4F6F9");
    EXPECT_EQ(Pixel(opcao->grab().toImage(), 250, 5), "#F4F6F9");
}

} // namespace
} // namespace kalvo::teste
