/*
 * Exercises window dimming, rounded window masks, automatic control names and the line drawn under
 * the focused field. EscurecerFundo lays an overlay on a window and returns its pointer,
 * ClarearFundo takes that pointer to undo it, and JanelasEscurecidas lists what is dimmed in
 * between. The dimming switch, its alpha and the main window live outside the fixture, so they are
 * set again around the tests. AplicarTema gives a form the line that then follows its focus, and
 * SublinhaFoco decides which controls get one.
 */
#include "ApoioTema.h"

#include "shell/theme/fields/uAbasBS.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uBotaoIcone.h"
#include "shell/theme/fields/uCaixaCampo.h"
#include "shell/theme/fields/uCampoData.h"
#include "shell/theme/fields/uCampoLista.h"
#include "shell/theme/window/uJanelaTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace kalvo::teste {
namespace {

// Gives each test a white window of 400 by 300 that is not shown yet; a test shows or activates it
// when that matters.
class Janela : public ::testing::Test {
protected:
    void SetUp() override
    {
        EscurecimentoAtivo = true;
        // Over the white background this alpha leaves 255 * (255 - 150) / 255 = 105, hex 69, which
        // is the grey EscureceUmaVezSo looks for.
        AlfaEscurecimento = 150;
        janela_ = std::make_unique<QWidget>();
        janela_->resize(400, 300);
        janela_->setAutoFillBackground(true);
        QPalette pal = janela_->palette();
        pal.setColor(QPalette::Window, Qt::white);
        janela_->setPalette(pal);
    }
    void TearDown() override
    {
        janela_.reset();
        // The main window is remembered outside the fixture; without this the next test would
        // start with a pointer to the window just destroyed.
        DefinirJanelaPrincipal(nullptr);
        EscurecimentoAtivo = true;
    }

    // Shows a window and waits until it is active, which focus changes and EscurecerFundo without
    // an argument rely on. A failed ASSERT returns from this helper only, so the calling test goes
    // on.
    void Ativar(QWidget* w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    std::unique_ptr<QWidget> janela_;
};

TEST_F(Janela, SemEscurecimentoNadaAcontece)
{
    Ativar(janela_.get());
    EscurecimentoAtivo = false;
    // The window is active and could be dimmed, so the null comes from the switch alone.
    QWidget* sombra = EscurecerFundo();
    EXPECT_EQ(sombra, nullptr);
    ClarearFundo(sombra); // nothing for nullptr
    EXPECT_TRUE(JanelasEscurecidas().isEmpty());
}

TEST_F(Janela, EscureceUmaVezSo)
{
    Ativar(janela_.get());
    QWidget* primeira = EscurecerFundo();
    ASSERT_NE(primeira, nullptr);
    EXPECT_EQ(JanelasEscurecidas(), QList<QWidget*>{janela_.get()});
    EXPECT_EQ(EscurecerFundo(), nullptr) << "a window is never dimmed twice";

    // Black at 150 over white leaves 105 in each channel, and the overlay follows a resize.
    EXPECT_EQ(Pixel(janela_->grab().toImage(), 200, 150), QStringLiteral("#696969"));
    janela_->resize(500, 350);
    EXPECT_EQ(primeira->geometry(), janela_->rect());

    // The pointer goes by reference and comes back null, so the variable cannot be used to undo
    // the same overlay twice.
    ClarearFundo(primeira);
    EXPECT_EQ(primeira, nullptr);
    EXPECT_TRUE(JanelasEscurecidas().isEmpty());
    EXPECT_EQ(Pixel(janela_->grab().toImage(), 200, 150), QStringLiteral("#FFFFFF"));

    QWidget* outra = EscurecerFundo();
    EXPECT_NE(outra, nullptr) << "undimmed, it can be dimmed again";
    ClarearFundo(outra);
}

TEST_F(Janela, AlvoExplicitoPrincipalEInvisivel)
{
    QWidget escondida;
    EXPECT_EQ(EscurecerFundo(&escondida), nullptr) << "a hidden window is not dimmed";

    // With no active window the main window is the target; a child stands for its window.
    janela_->show();
    DefinirJanelaPrincipal(janela_.get());
    auto* filho = new QWidget(janela_.get());
    QWidget* sombra = EscurecerFundo(filho);
    ASSERT_NE(sombra, nullptr);
    EXPECT_EQ(sombra->parentWidget(), janela_.get());
    // Without an argument the target is again the same window, already dimmed, so no second
    // overlay is made.
    EXPECT_EQ(EscurecerFundo(), nullptr);
    ClarearFundo(sombra);
}

TEST_F(Janela, DuasJanelasSaemNaOrdemCerta)
{
    QWidget segunda;
    segunda.resize(200, 100);
    janela_->show();
    segunda.show();
    // The list keeps the order of dimming, and undoing the first must leave the entry of the
    // second alone.
    QWidget* a = EscurecerFundo(janela_.get());
    QWidget* b = EscurecerFundo(&segunda);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(JanelasEscurecidas(), (QList<QWidget*>{janela_.get(), &segunda}));
    ClarearFundo(a);
    EXPECT_EQ(JanelasEscurecidas(), QList<QWidget*>{&segunda});
    ClarearFundo(b);
    EXPECT_TRUE(JanelasEscurecidas().isEmpty());
}

TEST_F(Janela, JanelaFechadaLevaASombra)
{
    janela_->show();
    QWidget* sombra = EscurecerFundo(janela_.get());
    ASSERT_NE(sombra, nullptr);
    janela_.reset(); // the window goes while its pop-up is up
    EXPECT_TRUE(JanelasEscurecidas().isEmpty());
    ClarearFundo(sombra); // must not touch the freed overlay
    // Even with no overlay left to remove, the caller's pointer must end up null.
    EXPECT_EQ(sombra, nullptr);
}

TEST_F(Janela, Arredondar)
{
    janela_->resize(200, 100);
    ArredondarJanela(janela_.get());
    const QRegion mascara = janela_->mask();
    EXPECT_FALSE(mascara.contains(QPoint(0, 0))) << "corner cut off";
    EXPECT_TRUE(mascara.contains(QPoint(100, 50)));
    EXPECT_TRUE(mascara.contains(QPoint(100, 0)));
    EXPECT_TRUE(mascara.contains(QPoint(199, 50)));

    // At radius 40 the corner arc is centred on (40, 40); the point (4, 4) lies 36 away on both
    // axes, about 51 in all, and so falls outside.
    ArredondarJanela(janela_.get(), 40);
    EXPECT_FALSE(janela_->mask().contains(QPoint(4, 4))) << "a larger radius cuts deeper";
    ArredondarJanela(janela_.get(), 0);
    EXPECT_TRUE(janela_->mask().isEmpty()) << "radius 0 removes the rounding";
}

// The walk goes depth first with one counter shared by the prefixes: painel1, its child botao2,
// then botao3 and lineEdit4. A control that already has a name keeps it.
TEST_F(Janela, NomesNaOrdemDaVisita)
{
    QWidget form;
    auto* painel = new TPainelBS(&form);
    auto* b1 = new TBotaoBS(painel); // inside the panel: visited right after it
    auto* b2 = new TBotaoBS(&form);
    b2->SetCaption(QStringLiteral("Gravar"));
    auto* edit = new QLineEdit(&form);
    auto* nomeado = new QLabel(&form);
    nomeado->setObjectName(QStringLiteral("lblFixo"));
    NomearControles(&form);
    EXPECT_EQ(painel->objectName(), QStringLiteral("painel1"));
    EXPECT_EQ(b1->objectName(), QStringLiteral("botao2"));
    EXPECT_EQ(b2->objectName(), QStringLiteral("botao3"));
    EXPECT_EQ(edit->objectName(), QStringLiteral("lineEdit4"));
    EXPECT_EQ(nomeado->objectName(), QStringLiteral("lblFixo"));
    EXPECT_TRUE(b1->Caption().isEmpty()) << "an empty caption stays empty";
    EXPECT_EQ(b2->Caption(), QStringLiteral("Gravar"));
}

TEST_F(Janela, NomeJaUsadoEPulado)
{
    QWidget form;
    auto* existente = new QWidget(&form);
    existente->setObjectName(QStringLiteral("botao2"));
    // The first button gets number 1, so the widget named beforehand used up no number. The second
    // would be botao2, finds it taken and moves on to botao3.
    auto* a = new TBotaoBS(&form);
    auto* b = new TBotaoBS(&form);
    NomearControles(&form);
    EXPECT_EQ(a->objectName(), QStringLiteral("botao1"));
    EXPECT_EQ(b->objectName(), QStringLiteral("botao3"));
    NomearControles(nullptr); // nothing for no form
}

TEST_F(Janela, PrefixoPorClasse)
{
    QWidget form;
    struct Caso {
        QWidget* controle;
        const char* prefixo;
    };
    // QLabel and QPlainTextEdit both inherit QFrame yet must not come out as "painel", so a plain
    // inheritance test for QFrame placed first would break these rows.
    const Caso casos[] = {
        {new TPainelBS(&form), "painel"},     {new TBotaoBS(&form), "botao"},
        {new TBotaoIcone(&form), "botaoIcone"}, {new TAbasBS(&form), "abas"},
        {new TCaixaCampo(&form), "caixa"},    {new TCampoLista(&form), "lista"},
        {new TCampoData(&form), "data"},      {new QLabel(&form), "rotulo"},
        {new QWidget(&form), "painel"},       {new QFrame(&form), "painel"},
        {new QComboBox(&form), "comboBox"},   {new QPlainTextEdit(&form), "plainTextEdit"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PrefixoDoNome(c.controle), QLatin1String(c.prefixo)) << c.controle->metaObject()->className();
}

TEST_F(Janela, AplicarTemaDaOSublinhado)
{
    QWidget form;
    auto* ocupado = new QWidget(&form);
    ocupado->setObjectName(QStringLiteral("focoSublinhado"));
    TFocoSublinhado* foco = AplicarTema(&form);
    ASSERT_NE(foco, nullptr);
    EXPECT_EQ(foco->parentWidget(), &form);
    EXPECT_TRUE(foco->objectName().isEmpty()) << "the name was taken";
    // Disabled and without a focus policy, the line cannot take the focus away from the field it
    // marks.
    EXPECT_FALSE(foco->isEnabled());
    EXPECT_EQ(foco->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(AplicarTema(nullptr), nullptr);

    QWidget outro;
    EXPECT_EQ(AplicarTema(&outro)->objectName(), QStringLiteral("focoSublinhado"));
}

TEST_F(Janela, SublinhadoSegueOFoco)
{
    QWidget& form = *janela_;
    auto* painel = new QWidget(&form);
    painel->setGeometry(10, 20, 300, 200);
    auto* edit = new QLineEdit(painel);
    edit->setGeometry(15, 30, 180, 24);
    auto* caixa = new TCaixaCampo(&form);
    caixa->PorCorpoEm(20, 240, 200);
    auto* hospedado = new QLineEdit;
    caixa->Hospedar(hospedado);
    auto* botao = new TBotaoBS(&form);
    botao->move(250, 240);
    auto* lista = new TCampoLista(&form);
    lista->move(250, 100);
    TFocoSublinhado* foco = AplicarTema(&form);
    Ativar(&form);

    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(foco->isVisible());
    // The edit sits at (15, 30) in a panel at (10, 20), so x is 25 and the line starts at 20 + 30
    // + 24 = 74, right below the edit.
    EXPECT_EQ(foco->geometry(), QRect(25, 74, 180, 2)) << "under the edit, in the form's coordinates";
    EXPECT_EQ(Pixel(form.grab().toImage(), 100, 75), QStringLiteral("#0D6EFD"));

    struct Caso {
        QWidget* controle;
        const char* nome;
    };
    for (const Caso& c : {Caso{hospedado, "edit in a box"}, Caso{botao, "button"}, Caso{lista, "list field"}}) {
        // Focus returns to the edit before each case so that the line is up again; otherwise a
        // line hidden by the previous case would pass the check.
        edit->setFocus();
        QApplication::processEvents();
        c.controle->setFocus();
        QApplication::processEvents();
        EXPECT_FALSE(foco->isVisible()) << c.nome;
    }
}

// The form is never shown: the answer rests on the control and its parents, not on what is visible
// or focused.
TEST_F(Janela, QuemGanhaSublinhado)
{
    QWidget form;
    QWidget solto; // parentless: no line
    auto* edit = new QLineEdit(&form);
    auto* combo = new QComboBox(&form);
    auto* memo = new QPlainTextEdit(&form);
    auto* rotulo = new QLabel(&form);
    auto* data = new TCampoData(&form);
    EXPECT_TRUE(SublinhaFoco(edit));
    EXPECT_TRUE(SublinhaFoco(combo));
    EXPECT_TRUE(SublinhaFoco(memo));
    EXPECT_FALSE(SublinhaFoco(rotulo));
    EXPECT_FALSE(SublinhaFoco(data));
    EXPECT_FALSE(SublinhaFoco(data->Edit())) << "the date field draws its own focus";
    EXPECT_FALSE(SublinhaFoco(&solto));
    EXPECT_FALSE(SublinhaFoco(nullptr));
}

} // namespace
} // namespace kalvo::teste
