/*
 * Exercises the footer and its buttons, a button that repeats while held, a money input and a
 * payment card, checking their geometry, signals and painted pixels. Footer buttons are created
 * with a group number, from which Arrumar works out their places. Holding a button is tested with
 * a hand-fired clock and a replaced mouse state instead of real time, while the input and the card
 * receive simulated keys and clicks. The mouse hook, glyph font, key letters and default locale
 * are shared settings, so tests that change them put them back at the end.
 */
#include "ApoioTema.h"

#include "shell/theme/grid/uBotaoKalvo.h"
#include "shell/theme/grid/uCampoValorKalvo.h"
#include "shell/theme/grid/uCartaoFormaPgto.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/grid/uRodapeKalvo.h"
#include "shell/theme/grid/uTemaKalvo.h"

#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace kalvo::teste {
namespace {

// A block is a run of neighbours with the same group number, not the whole set with that number:
// in {1, 2, 1} the two 1s do not touch, so all three buttons stand alone.
TEST(RodapeKalvo, LugaresPelosGrupos)
{
    const struct {
        std::vector<int> grupos;
        std::vector<TLugarNoBloco> lugares;
    } casos[] = {
        {{1, 1, 2}, {lbPrimeiro, lbUltimo, lbSozinho}},
        {{1, 1, 1}, {lbPrimeiro, lbMeio, lbUltimo}},
        {{1, 2, 1}, {lbSozinho, lbSozinho, lbSozinho}},
        {{}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.grupos.size());
        EXPECT_EQ(LugaresDosGrupos(c.grupos), c.lugares);
    }
}

class Rodape : public ::testing::Test {
protected:
    void SetUp() override
    {
        janela.resize(900, 200);
        rodape = CriarRodapeKalvo(&janela);
        rodape->resize(900, 74);
    }
    TBotaoKalvo* Botao(const char* tecla, const char* legenda, int grupo)
    {
        return CriarBotaoKalvo(rodape, QString::fromLatin1(tecla), QString::fromLatin1(legenda), {}, fnNovo, grupo, {});
    }
    // A control reaches 4 px beyond its painted body on either side. Distances are checked between
    // bodies, so a body starting at 12 belongs to a control at x = 8.
    static int CorpoEsq(const TBotaoBS* b) { return b->x() + 4; }
    static int CorpoDir(const TBotaoBS* b) { return b->x() + b->width() - 4; }

    QWidget janela;
    TRodapeKalvo* rodape = nullptr;
};

TEST_F(Rodape, GruposUmUmDoisEADireita)
{
    auto* a = Botao("F2", "Novo", 1);
    auto* b = Botao("F3", "Buscar", 1);
    auto* c = Botao("F4", "Excluir", 2);
    auto* sair = Botao("ESC", "Sair", 100);
    // Called once after the buttons exist; the later hide() and show() must rearrange the footer
    // without another call.
    rodape->Arrumar();
    EXPECT_EQ(a->Lugar(), lbPrimeiro);
    EXPECT_EQ(b->Lugar(), lbUltimo);
    EXPECT_EQ(c->Lugar(), lbSozinho);
    EXPECT_EQ(CorpoEsq(a), 12);
    EXPECT_EQ(b->x(), a->x() + a->width()); // the controls touch, and so do the bodies of a block
    // A gap of 22 between the bodies of two blocks leaves 22 - 4 - 4 = 14 between the controls
    // themselves.
    EXPECT_EQ(CorpoEsq(c), CorpoDir(b) + 22);
    EXPECT_EQ(CorpoDir(sair), 900 - 12);
    EXPECT_EQ(a->y(), (74 - 60) / 2);
    EXPECT_EQ(a->height(), 60);

    // A hidden button takes no place: the group left with one button is alone.
    b->hide();
    EXPECT_EQ(a->Lugar(), lbSozinho);
    EXPECT_EQ(CorpoEsq(c), CorpoDir(a) + 22);
    b->show();
    EXPECT_EQ(a->Lugar(), lbPrimeiro);
}

TEST_F(Rodape, BotaoPelaFuncao)
{
    auto* gravar = CriarBotaoKalvo(rodape, QStringLiteral("F3"), QStringLiteral("Gravar"), QStringLiteral("Grava a venda"), fnGravar, 1, {});
    auto* neutro = CriarBotaoKalvo(rodape, QStringLiteral("F9"), QStringLiteral("Outros"), {}, fnNeutro, 2, {});
    EXPECT_EQ(gravar->Tom(), tmCheio);
    EXPECT_EQ(neutro->Tom(), tmClaro);
    EXPECT_TRUE(gravar->ShowHint());
    EXPECT_FALSE(neutro->ShowHint()); // no hint given: none shown
    EXPECT_EQ(gravar->CorFundo(), CorRodape);
    const QImage cheio = Pintado(*gravar);
    EXPECT_EQ(Pixel(cheio, 10, gravar->height() - 10), Hex(CorDoEstilo(EstiloDaFuncao(fnGravar))));
    const QImage claro = Pintado(*neutro);
    EXPECT_EQ(Pixel(claro, 10, neutro->height() - 10), "#FFFFFF");
    EXPECT_EQ(Pixel(claro, 1, 1), "#F8F9F9"); // the footer's colour around the body
    // A colour set by hand takes precedence over the one that came from the button's function.
    gravar->SetCorCheia(CorHex(0x6F60EA));
    EXPECT_EQ(Pixel(Pintado(*gravar), 10, gravar->height() - 10), "#6F60EA");
}

TEST(BotaoKalvo, LarguraPelaTeclaOuLegenda)
{
    TBotaoKalvo b;
    b.SetCaption(QStringLiteral("Ok"));
    b.SetTecla(QStringLiteral("Ctrl+Shift+F12"));
    b.MedirLargura();
    const int tecla = LarguraDoTexto(FonteDoTema(11, true), b.Tecla());
    // Makes sure the key text, not the minimum, decides the width. The body is that text + 14 +
    // 24, and the 4 px on either side bring the control to tecla + 46.
    ASSERT_GT(tecla + 14 + 24, b.LarguraMinima());
    EXPECT_EQ(b.width(), tecla + 46);

    b.SetTecla(QString());
    b.MedirLargura();
    EXPECT_EQ(b.width(), 86 + 8); // the minimum body
    b.SetDestaque(true);
    b.SetCaption(QStringLiteral("Finalizar a venda agora"));
    // No MedirLargura call comes before this check: the setters alone must leave the width up to
    // date.
    EXPECT_EQ(b.width(), LarguraDoTexto(b.font(), b.Caption()) + 40 + 8);
}

// A repeat timer driven by the test.
class RelogioManual : public TRelogioRepeticao {
public:
    void Iniciar(int ms) override { intervalo = ms, ativo = true; }
    void MudarIntervalo(int ms) override { intervalo = ms; }
    void Parar() override { ativo = false; }
    bool Ativo() const override { return ativo; }
    int Intervalo() const override { return intervalo; }
    // Plays one elapsed interval. A stopped clock fires nothing, as a real timer would.
    void Disparar() { if (ativo) aoDisparar(); }
    int intervalo = 0;
    bool ativo = false;
};

TEST(BotaoKalvo, RepeteAos600EDepoisACada400)
{
    bool preso = true;
    MouseBotaoKalvo().BotaoEsquerdoPreso = [&] { return preso; };
    QWidget janela;
    auto* b = new TBotaoKalvo(&janela);
    b->SetRepetir(true);
    auto dono = std::make_unique<RelogioManual>();
    // The plain pointer is taken before the move, since dono is empty afterwards; it stays usable
    // while the button keeps the clock.
    RelogioManual* relogio = dono.get();
    b->DefinirRelogio(std::move(dono));
    int cliques = 0;
    QObject::connect(b, &TControleBS::OnClick, [&] { ++cliques; });
    janela.show();

    // The press alone gives no click. The first tick, due after 600 ms, gives one and shortens the
    // interval to 400 for the ticks that follow.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(b->Pressionado());
    EXPECT_EQ(relogio->Intervalo(), 600);
    EXPECT_EQ(cliques, 0);
    relogio->Disparar();
    EXPECT_EQ(cliques, 1);
    EXPECT_EQ(relogio->Intervalo(), 400);
    relogio->Disparar();
    EXPECT_EQ(cliques, 2);

    // Released outside: the timer stops at once and no click follows.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-50, -50));
    EXPECT_FALSE(relogio->Ativo());
    EXPECT_FALSE(b->Pressionado());
    EXPECT_EQ(cliques, 2);

    // The button let go elsewhere (the release never came here): the next tick stops.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(20, 20));
    preso = false;
    relogio->Disparar();
    EXPECT_FALSE(relogio->Ativo());
    EXPECT_FALSE(b->Pressionado());
    EXPECT_EQ(cliques, 2);
    // The hook's lambda refers to the local preso, so it must be removed before this test returns.
    MouseBotaoKalvo() = {};
}

class CampoValor : public ::testing::Test {
protected:
    void SetUp() override
    {
        campo.Campo()->clear();
        campo.show();
    }
    QString Digitar(const char* teclas)
    {
        // Sends real key events, so the key filter and the current selection take part, which
        // setText would bypass.
        QTest::keyClicks(campo.Campo(), QString::fromLatin1(teclas));
        return campo.Campo()->text();
    }
    TCampoValorKalvo campo;
};

TEST_F(CampoValor, FiltroDeTeclas)
{
    const struct {
        const char* teclas;
        const char* texto;
    } casos[] = {
        {"12.5", "12,5"},  // a point becomes a comma
        {"a1b2", "12"},    // letters dropped
        {"-3 x", "3"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.teclas);
        campo.Campo()->clear();
        EXPECT_EQ(Digitar(c.teclas), QString::fromLatin1(c.texto));
    }
    // The last case left "3" in the field; Backspace must pass the filter and empty it.
    QTest::keyClick(campo.Campo(), Qt::Key_Backspace);
    EXPECT_EQ(campo.Campo()->text(), "");
}

TEST_F(CampoValor, PorValorESelecionarTrocaNoPrimeiroDigito)
{
    // With true the text is selected and the cursor ends after its 8 characters, so the first
    // digit typed replaces everything.
    campo.PorValor(Currency::FromDouble(1234.5), true);
    EXPECT_EQ(campo.Campo()->text(), "1.234,50");
    EXPECT_EQ(campo.Campo()->cursorPosition(), 8);
    EXPECT_EQ(Digitar("7"), "7");
    EXPECT_EQ(Digitar("5"), "75"); // only the first key replaces
    // With false nothing is selected, and the digit is added at the end: "3,00" becomes "3,001".
    campo.PorValor(Currency::FromInt(3), false);
    EXPECT_EQ(Digitar("1"), "3,001");
}

TEST_F(CampoValor, ValorDigitadoEmQualquerLocalidade)
{
    const QLocale antes;
    // The point groups thousands and the comma marks decimals whatever the default locale is.
    // Blank or malformed text, such as "1,2,3", counts as zero instead of being read in part.
    const struct {
        const char* texto;
        double valor;
    } casos[] = {{"1.234,56", 1234.56}, {"", 0}, {"   ", 0}, {"0,5", 0.5}, {"1,2,3", 0}, {"abc", 0}};
    for (QLocale local : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        QLocale::setDefault(local);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.texto) + " " + local.name().toStdString());
            campo.Campo()->setText(QString::fromLatin1(c.texto));
            EXPECT_EQ(campo.ValorDigitado(), Currency::FromDouble(c.valor));
        }
    }
    QLocale::setDefault(antes);
}

TEST_F(CampoValor, VestirCheioPintaNaCor)
{
    campo.Vestir(QStringLiteral("TROCO"), CorHex(0x198754), true, true);
    EXPECT_TRUE(campo.Campo()->isReadOnly());
    EXPECT_EQ(campo.Rotulo(), "TROCO");
    const QImage img = Pintado(campo);
    EXPECT_EQ(Pixel(img, 30, 4), "#198754");   // the body in the theme colour
    EXPECT_EQ(Pixel(img, 0, 0), "#F4F6F9");    // outside the rounded corner
}

class Cartao : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcarFonteGlifos(false);
        cartao.SetCaption(QStringLiteral("Dinheiro"));
        cartao.SetTecla(QStringLiteral("D"));
        cartao.show();
    }
    void TearDown() override
    {
        // Done here rather than in the test, so the letters are switched off again even when a
        // check fails.
        DefinirTeclasVisiveis(false);
        ForcarFonteGlifos(std::nullopt);
    }
    TCartaoFormaPgto cartao;
};

TEST_F(Cartao, RemoverDoPagoDesfazSemClique)
{
    QSignalSpy desfazer(&cartao, &TCartaoFormaPgto::OnDesfazer);
    QSignalSpy clique(&cartao, &TControleBS::OnClick);
    // Taken while the card is unpaid and reused later: the area's position does not depend on the
    // payment, only its effect does.
    const QPoint x = cartao.AreaDoX().center();

    // Unpaid: no remove area, a press there is an ordinary click.
    QTest::mouseClick(&cartao, Qt::LeftButton, {}, x);
    EXPECT_EQ(desfazer.count(), 0);
    EXPECT_EQ(clique.count(), 1);

    cartao.SetValor(Currency::FromDouble(25.5));
    QTest::mouseClick(&cartao, Qt::LeftButton, {}, x);
    EXPECT_EQ(desfazer.count(), 1);
    EXPECT_EQ(clique.count(), 1); // the click that followed was swallowed
    QTest::mouseClick(&cartao, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(clique.count(), 2);

    // Disabling the card must also disable the remove area, although the value is still there.
    cartao.setEnabled(false);
    QTest::mouseClick(&cartao, Qt::LeftButton, {}, x);
    EXPECT_EQ(desfazer.count(), 1);
}

TEST_F(Cartao, CoresPorEstado)
{
    // The last case is both paid and current: the green of a paid card wins over the blue of the
    // current one.
    const struct {
        double valor;
        bool corrente;
        const char* borda;
    } casos[] = {{0, false, "#DEE5E6"}, {0, true, "#0D6EFD"}, {10, true, "#198754"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.borda);
        cartao.SetValor(Currency::FromDouble(c.valor));
        cartao.SetCorrente(c.corrente);
        const QImage img = Pintado(cartao);
        EXPECT_EQ(Pixel(img, 90, 0), QString::fromLatin1(c.borda));
    }
}

TEST_F(Cartao, LetraSoComTeclasVisiveis)
{
    QWidget pai;
    // Made as a child of pai because RepintarCartoes is given the parent and has to reach the card
    // through it.
    auto* c = new TCartaoFormaPgto(&pai);
    c->SetTecla(QStringLiteral("D"));
    const QPoint canto(10, 16); // inside the badge, off its letter
    EXPECT_EQ(Pixel(Pintado(*c), canto.x(), canto.y()), "#FFFFFF");
    DefinirTeclasVisiveis(true);
    RepintarCartoes(&pai);
    EXPECT_EQ(Pixel(Pintado(*c), canto.x(), canto.y()), "#E2E3E5");
}

} // namespace
} // namespace kalvo::teste
