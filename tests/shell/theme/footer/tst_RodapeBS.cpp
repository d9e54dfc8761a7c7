/*
 * Checks the footer bar: how it orders, groups and sizes its buttons, and how it moves those that
 * do not fit into the menu of a "Mais" button. The tests change the window's width or a button's
 * property and then compare positions, since the footer rearranges itself on such changes.
 * Collapsing starts with the last action and spares exit buttons and the lowest group. Choosing a
 * collapsed action from the menu runs that button's own click through the event queue. Plain
 * panels made by the factories are covered too, as are the menu labels taken from captions and
 * hints.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uAlinhamento.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/base/uRelogioTema.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace kalvo::teste {
namespace {

// A button's visible body is 4 pixels inside its widget on each side. CorpoDir is the first x
// after the body, so CorpoEsq of one button minus CorpoDir of the one before it is the gap seen on
// the screen.
int CorpoEsq(const TBotaoBS* b) { return b->x() + 4; }
int CorpoDir(const TBotaoBS* b) { return b->x() + b->width() - 4; }

class RodapeTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcarFonteGlifos(false);
        DefinirMonitores({{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 984)}});
        RelogiosTema().Ticks = [this] { return agora_; };
        janela_.setGeometry(0, 200, 800, 300);
        // The window owns the footer, so there is nothing to delete in TearDown.
        rodape_ = new TRodapeBS(&janela_);
    }
    void TearDown() override
    {
        // Queued calls run while the clock hook is still set; the hook reads agora_ from this
        // fixture and is removed afterwards.
        QApplication::processEvents();
        RelogiosTema().Ticks = nullptr;
        DefinirMonitores({});
        ForcarFonteGlifos(std::nullopt);
    }

    // A fixed-width button (body 118) of the footer.
    TBotaoBS* Botao(const QString& legenda, int grupo = 0, TFuncaoBotao funcao = fnNovo)
    {
        auto* b = new TBotaoBS(rodape_);
        b->SetCaption(legenda);
        b->SetGrupo(grupo);
        b->SetFuncao(funcao);
        // Hidden buttons take no room on the bar, so each one is shown here, even when the window
        // itself comes later.
        b->show();
        return b;
    }
    // Changes the width only; the footer follows the resize without a call to Arrumar().
    void Largura(int w) { janela_.resize(w, janela_.height()); }

    qint64 agora_ = 50000;
    QWidget janela_;
    TRodapeBS* rodape_ = nullptr;
};

TEST_F(RodapeTeste, CriadoNoFundo)
{
    janela_.show();
    EXPECT_EQ(rodape_->geometry(), QRect(0, 300 - 64, 800, 64));
    EXPECT_EQ(Hex(rodape_->CorFundo()), "#F8F9F9");
    EXPECT_TRUE(rodape_->LinhaTopo());
    EXPECT_TRUE(rodape_->Responsivo());
    EXPECT_EQ(Alinhamento(rodape_), alBottom);
}

TEST_F(RodapeTeste, AcoesAEsquerdaESairADireita)
{
    auto* novo = Botao(QStringLiteral("F2 · Novo"));
    auto* alterar = Botao(QStringLiteral("F3 · Alterar"));
    auto* imprimir = Botao(QStringLiteral("F4 · Imprimir"));
    auto* sair = Botao(QStringLiteral("ESC · Sair"), 0, fnSair);
    janela_.show();
    // Bodies start 12 pixels from the edge, and neighbours of the same group stand 8 apart.
    EXPECT_EQ(CorpoEsq(novo), 12);
    EXPECT_EQ(CorpoEsq(alterar), CorpoDir(novo) + 8);
    EXPECT_EQ(CorpoEsq(imprimir), CorpoDir(alterar) + 8);
    EXPECT_EQ(CorpoDir(sair), 800 - 12);
    // The widget, focus margins included, is centred: (64 - 46) / 2 = 9.
    EXPECT_EQ(sair->y(), (64 - 46) / 2);
    EXPECT_EQ(rodape_->BotaoMais(), nullptr);

    // The window grows: the exit button follows the right edge.
    Largura(1000);
    EXPECT_EQ(CorpoDir(sair), 1000 - 12);
    EXPECT_EQ(CorpoEsq(novo), 12);
}

TEST_F(RodapeTeste, GruposFormamBlocosDeLarguraIgual)
{
    auto* painel = CriarRodape(&janela_);
    auto* a = CriarBotao(painel, QStringLiteral("Dinheiro"), QString(), ebPrimario, nullptr);
    auto* b = CriarBotao(painel, QStringLiteral("Cartão de crédito"), QString(), ebPrimario, nullptr);
    auto* c = CriarBotao(painel, QStringLiteral("PIX"), QString(), ebPrimario, nullptr);
    a->SetGrupo(1);
    b->SetGrupo(1);
    c->SetGrupo(2);
    // Groups set after creation take effect on this panel when the buttons are arranged.
    ArrumarBotoes(painel);
    EXPECT_EQ(a->width(), b->width());
    // The group takes the width of its widest button. The 8 added are the two focus margins.
    EXPECT_EQ(b->width(), LarguraNaturalBotao(b) + 8);
    EXPECT_EQ(a->Lugar(), lbPrimeiro);
    EXPECT_EQ(b->Lugar(), lbUltimo);
    EXPECT_EQ(c->Lugar(), lbSozinho);
    EXPECT_EQ(CorpoEsq(a), 12);
    EXPECT_EQ(b->x(), a->x() + a->width()); // the bodies touch
    // 22 pixels separate two groups, against 8 between ungrouped buttons.
    EXPECT_EQ(CorpoEsq(c), CorpoDir(b) + 22);

    // A caption that widens a button moves the ones after it.
    const int antes = CorpoEsq(c);
    const int largura = a->width();
    a->SetCaption(QStringLiteral("Dinheiro em espécie, com troco"));
    EXPECT_GT(a->width(), largura);
    EXPECT_EQ(b->width(), a->width()); // the group keeps one width
    EXPECT_EQ(b->x(), a->x() + a->width());
    EXPECT_GT(CorpoEsq(c), antes);
    EXPECT_EQ(CorpoEsq(c), CorpoDir(b) + 22);
}

TEST_F(RodapeTeste, SemGruposOLugarNaoMuda)
{
    auto* painel = CriarRodape(&janela_);
    auto* a = CriarBotao(painel, QStringLiteral("Um"), QString(), ebPrimario, nullptr);
    auto* b = CriarBotao(painel, QStringLiteral("Dois"), QString(), ebPrimario, nullptr);
    // With every group at 0 the arrangement leaves this value alone, so a place set by hand
    // survives.
    a->SetLugar(lbPrimeiro);
    ArrumarBotoes(painel);
    EXPECT_EQ(a->Lugar(), lbPrimeiro);
    EXPECT_EQ(CorpoEsq(b), CorpoDir(a) + 8);
}

// A (group 1), B (2), C and D (3) on the left, the exit button on the right; all bodies 118.
// Full widths: left 118 * 4 + 22 + 22 + 8 = 524, right 118 + 30: 24 + 148 + 524 = 696 fit.
class RecolherTeste : public RodapeTeste {
protected:
    void SetUp() override
    {
        RodapeTeste::SetUp();
        a_ = Botao(QStringLiteral("F2 · Novo"), 1);
        b_ = Botao(QStringLiteral("F3 · Alterar"), 2);
        c_ = Botao(QStringLiteral("F4 · Imprimir"), 3);
        d_ = Botao(QStringLiteral("F5 · Excluir"), 3);
        sair_ = Botao(QStringLiteral("ESC · Sair"), 0, fnSair);
        // The width of "Mais" depends on the font, so it is measured on a sample, and the limits
        // in the tests are written relative to it.
        TBotaoMais amostra;
        mais_ = LarguraNaturalBotao(&amostra);
        janela_.show();
    }

    // Asks each button for its collapsed state, which is separate from being hidden: a screen can
    // hide a button that is not collapsed.
    std::set<TBotaoBS*> Recolhidos() const
    {
        std::set<TBotaoBS*> r;
        for (TBotaoBS* b : {a_, b_, c_, d_, sair_})
            if (b->Recolhido())
                r.insert(b);
        return r;
    }

    // The "Mais" button stands 22 pixels after the last action left on the bar.
    void ConferirMais(TBotaoBS* ultimo)
    {
        TBotaoMais* mais = rodape_->BotaoMais();
        ASSERT_NE(mais, nullptr);
        ASSERT_FALSE(mais->isHidden());
        EXPECT_EQ(CorpoEsq(mais), CorpoDir(ultimo) + 22);
        // The two margins of 4 are taken off to compare the body with the natural width.
        EXPECT_EQ(mais->width() - 8, mais_);
        EXPECT_EQ(mais->Lugar(), lbSozinho);
        EXPECT_EQ(CorpoDir(sair_), janela_.width() - 12);
    }

    TBotaoBS *a_, *b_, *c_, *d_, *sair_;
    int mais_ = 0;
};

TEST_F(RecolherTeste, EstreitarRecolheDoFimEAlargarDevolve)
{
    struct Caso {
        int largura;
        std::set<TBotaoBS*> recolhidos;
        TBotaoBS* ultimo; // last action left on the bar
    };
    // With "Mais" (body m + 30) the room is 696 - 24 - 148 ... : C goes below 600 + m, B below
    // 460 + m; A is of the lowest group and stays.
    const int m = mais_;
    // 24 for the edges and 148 for the exit button are fixed, and "Mais" costs m + 30. With A, B
    // and C left, the actions take 118 * 3 + 22 + 22 = 398, and 24 + 148 + 398 + 30 gives the 600.
    // With A and B they take 258, which gives the 460.
    const std::vector<Caso> casos = {
        {800, {}, nullptr},
        {696, {}, nullptr},
        {695, {d_}, c_},
        {600 + m, {d_}, c_},
        {599 + m, {c_, d_}, b_},
        {460 + m, {c_, d_}, b_},
        {459 + m, {b_, c_, d_}, a_},
        {200, {b_, c_, d_}, a_},
    };
    const auto conferir = [&](const Caso& c) {
        SCOPED_TRACE(c.largura);
        Largura(c.largura);
        EXPECT_EQ(Recolhidos(), c.recolhidos);
        // Collapsed and hidden have to agree for every button, as the screen hides none of them in
        // this test.
        for (TBotaoBS* b : {a_, b_, c_, d_, sair_})
            EXPECT_EQ(b->isHidden(), c.recolhidos.count(b) > 0);
        if (c.ultimo) {
            ConferirMais(c.ultimo);
        } else {
            // Before the first collapse the "Mais" button may not exist; later on it is kept and
            // merely hidden.
            ASSERT_TRUE(!rodape_->BotaoMais() || rodape_->BotaoMais()->isHidden());
            EXPECT_EQ(CorpoEsq(d_), CorpoDir(c_) + 8);
        }
        EXPECT_EQ(CorpoEsq(a_), 12);
        EXPECT_EQ(CorpoDir(sair_), c.largura - 12);
    };
    // The cases run downwards and then upwards, so the same width must give the same bar from
    // either direction.
    for (const Caso& c : casos)
        conferir(c);
    // Widening gives them back in the same order.
    for (auto it = casos.rbegin(); it != casos.rend(); ++it)
        conferir(*it);
    EXPECT_EQ(rodape_->BotaoMais()->objectName(), QStringLiteral("btMaisAcoes"));
}

TEST_F(RecolherTeste, BotaoEscondidoPelaTelaContinuaEscondido)
{
    Largura(599 + mais_);
    ASSERT_TRUE(c_->Recolhido());
    // The button is already hidden by the bar, so nothing changes on the screen. The footer still
    // has to remember the request, or widening would bring the button back.
    c_->setVisible(false); // the screen hides it while collapsed
    Largura(800);
    EXPECT_FALSE(c_->Recolhido());
    EXPECT_TRUE(c_->isHidden());
    EXPECT_FALSE(d_->isHidden());
    EXPECT_EQ(CorpoEsq(d_), CorpoDir(b_) + 22); // D closes up after B
    c_->setVisible(true);
    EXPECT_EQ(CorpoEsq(c_), CorpoDir(b_) + 22);
    EXPECT_EQ(CorpoEsq(d_), CorpoDir(c_) + 8);
}

TEST_F(RecolherTeste, MostrarUmRecolhidoNaoODevolve)
{
    Largura(599 + mais_);
    ASSERT_TRUE(d_->Recolhido());
    // The reverse case: the request to show is remembered but has to wait for room, and it is met
    // at width 800.
    d_->show(); // the screen shows it: the bar has still no room for it
    EXPECT_TRUE(d_->Recolhido());
    EXPECT_TRUE(d_->isHidden());
    ConferirMais(b_);
    Largura(800);
    EXPECT_FALSE(d_->isHidden());
}

TEST_F(RecolherTeste, SairAEsquerdaNuncaRecolhe)
{
    // An exit button placed among the actions is passed over. Although D is last, only B and C
    // collapse.
    d_->SetFuncao(fnSair);
    d_->SetLado(ldEsquerda);
    Largura(300);
    EXPECT_EQ(Recolhidos(), (std::set<TBotaoBS*>{b_, c_}));
    EXPECT_FALSE(d_->isHidden());
}

TEST_F(RecolherTeste, NaoResponsivoNuncaRecolhe)
{
    rodape_->SetResponsivo(false);
    Largura(300);
    EXPECT_TRUE(Recolhidos().empty());
    // With collapsing switched off the "Mais" button is never created, even though 300 pixels are
    // too few for the bar.
    EXPECT_EQ(rodape_->BotaoMais(), nullptr);
    EXPECT_FALSE(d_->isHidden());
}

TEST_F(RecolherTeste, MenuDoMaisRodaOCliqueDoBotao)
{
    // A disabled button keeps its row in the menu, but the row is disabled too.
    c_->setEnabled(false);
    d_->SetGrupo(2); // B and D of group 2, C of 3: the menu goes by group, then child order
    Largura(300);
    ASSERT_EQ(Recolhidos(), (std::set<TBotaoBS*>{b_, c_, d_}));
    TBotaoMais* mais = rodape_->BotaoMais();
    QSignalSpy clicouD(d_, &TBotaoBS::OnClick);
    QSignalSpy clicouMais(mais, &TBotaoBS::OnClick);
    mais->Click();
    TMenuBS* menu = mais->Menu();
    ASSERT_TRUE(menu->Aberto());
    EXPECT_EQ(clicouMais.count(), 1); // its own click first
    ASSERT_EQ(menu->Contagem(), 3);
    EXPECT_EQ(menu->Item(0).Texto, QStringLiteral("F3 · Alterar"));
    EXPECT_EQ(menu->Item(1).Texto, QStringLiteral("F5 · Excluir"));
    EXPECT_EQ(menu->Item(2).Texto, QStringLiteral("F4 · Imprimir"));
    EXPECT_FALSE(menu->Item(2).Ligado);
    // It opens above the button.
    EXPECT_EQ(menu->Popup()->geometry().bottom() + 1, mais->mapToGlobal(QPoint(0, 0)).y());

    // Row 1 is D, because D now shares group 2 with B and comes before C.
    menu->Escolher(1);
    EXPECT_FALSE(menu->Aberto());
    EXPECT_EQ(clicouD.count(), 0); // after the menu has closed
    QApplication::processEvents();
    ASSERT_EQ(clicouD.count(), 1);

    // A click right after a closing (the click that closed it) does not reopen it.
    agora_ += 300;
    mais->Click();
    ASSERT_TRUE(menu->Aberto());
    menu->Fechar();
    // One millisecond short of the limit the click is taken as the one that closed the menu.
    agora_ += 299;
    mais->Click();
    EXPECT_FALSE(menu->Aberto());
    agora_ += 1;
    mais->Click();
    EXPECT_TRUE(menu->Aberto());
    menu->Fechar();
}

TEST_F(RecolherTeste, BotaoDestruidoComOMenuAberto)
{
    Largura(300);
    TBotaoMais* mais = rodape_->BotaoMais();
    mais->Click();
    TMenuBS* menu = mais->Menu();
    ASSERT_TRUE(menu->Aberto());
    bool rodou = false;
    QObject::connect(d_, &TBotaoBS::OnClick, &janela_, [&] { rodou = true; });
    // The rows are B, C and D, so the last one stands for D.
    menu->Escolher(menu->Contagem() - 1); // D
    // The button is the sender of the queued call, and deleting it must drop that call.
    delete d_;                            // the screen goes away before the queue runs
    d_ = nullptr;
    QApplication::processEvents();
    EXPECT_FALSE(rodou);
}

TEST_F(RecolherTeste, NomeDoMaisJaUsado)
{
    QObject outro(&janela_);
    // The name is taken by another child of the window. The "Mais" button then stays unnamed
    // instead of adding a second object with the same name.
    outro.setObjectName(QStringLiteral("btMaisAcoes"));
    Largura(300);
    ASSERT_NE(rodape_->BotaoMais(), nullptr);
    EXPECT_TRUE(rodape_->BotaoMais()->objectName().isEmpty());
}

TEST_F(RecolherTeste, EscritoresRearrumam)
{
    // Each setter in this test has to rearrange the bar by itself; Arrumar() is never called.
    a_->SetLado(ldDireita); // A joins the exit button on the right
    EXPECT_EQ(CorpoEsq(b_), 12);
    EXPECT_EQ(CorpoDir(sair_), 800 - 12);
    // A stands to the left of the exit button, with the gap of 22 used between groups.
    EXPECT_EQ(CorpoEsq(sair_), CorpoDir(a_) + 22);
    a_->SetLado(ldPelaFuncao);
    EXPECT_EQ(CorpoEsq(a_), 12);

    b_->SetGrupo(0); // the lowest group now: first on the bar
    EXPECT_EQ(CorpoEsq(b_), 12);
    EXPECT_EQ(CorpoEsq(a_), CorpoDir(b_) + 22);

    c_->SetFuncao(fnSair); // an exit button goes right, before the other exit button
    EXPECT_EQ(CorpoDir(sair_), 800 - 12);
    // The gap between two exit buttons is 8, although C is in group 3 and the other in group 0.
    EXPECT_EQ(CorpoDir(c_) + 8, CorpoEsq(sair_));
    EXPECT_EQ(CorpoEsq(d_), CorpoDir(a_) + 22);
}

TEST_F(RecolherTeste, MoverUmBotaoMudaAOrdemNoGrupo)
{
    // C and D share group 3: placing D before C swaps them.
    d_->move(c_->x() - 1, d_->y());
    // The position given to D decides only its order within the group. The final x comes from the
    // arrangement, 22 pixels after B.
    EXPECT_EQ(CorpoEsq(d_), CorpoDir(b_) + 22);
    EXPECT_EQ(CorpoEsq(c_), CorpoDir(d_) + 8);
    EXPECT_EQ(d_->Lugar(), lbPrimeiro);
    EXPECT_EQ(c_->Lugar(), lbUltimo);
}

// The exit button's tone depends on its visible neighbours: full beside a neutral button, an
// outline once a coloured action such as Gravar is on the bar. Hiding Gravar brings the full tone
// back without a call to Arrumar().
TEST_F(RodapeTeste, TomDoBotaoDeSair)
{
    auto* neutro = Botao(QStringLiteral("Atualizar"));
    neutro->SetEstilo(ebNeutro);
    auto* sair = Botao(QStringLiteral("Sair"), 0, fnSair);
    rodape_->Arrumar();
    EXPECT_EQ(sair->Tom(), tmCheio);
    auto* gravar = Botao(QStringLiteral("Gravar"));
    gravar->SetEstilo(ebSucesso);
    rodape_->Arrumar();
    EXPECT_EQ(sair->Tom(), tmContorno);
    gravar->hide();
    EXPECT_EQ(sair->Tom(), tmCheio);

    // A palette colour keeps the tone that was set.
    sair->SetCor(cbDanger);
    sair->SetTom(tmSuave);
    gravar->show();
    EXPECT_EQ(sair->Tom(), tmSuave);
}

TEST_F(RodapeTeste, FabricasDeBarra)
{
    janela_.show();
    // A window of its own, because janela_ already has a footer at the bottom.
    QWidget tela;
    tela.resize(800, 300);
    tela.show();
    TPainelBS* painel = CriarRodape(&tela);
    EXPECT_EQ(painel->geometry(), QRect(0, 300 - 64, 800, 64));
    // The factory gives a plain panel that looks like the footer but is not a TRodapeBS.
    EXPECT_EQ(qobject_cast<TRodapeBS*>(painel), nullptr);
    EXPECT_EQ(Hex(painel->CorFundo()), "#F8F9F9");
    EXPECT_TRUE(painel->LinhaTopo());
    EXPECT_EQ(Alinhamento(painel), alBottom);

    int cliques = 0;
    auto* b = CriarBotao(painel, QStringLiteral("Gravar"), QStringLiteral("Grava a ficha"), ebPrimario,
                         [&] { ++cliques; }, tmSuave);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->Hint(), QStringLiteral("Grava a ficha"));
    EXPECT_TRUE(b->ShowHint());
    EXPECT_TRUE(b->FocoTraco());
    EXPECT_TRUE(b->LarguraAutomatica());
    EXPECT_TRUE(b->PadraoDaAcao());
    // The body starts at 12, so the widget starts at 8; its top is (64 - 46) / 2 = 9.
    EXPECT_EQ(b->geometry(), QRect(8, 9, LarguraNaturalBotao(b) + 8, 46));
    b->Click();
    EXPECT_EQ(cliques, 1);

    auto* sem = CriarBotao(painel, QStringLiteral("Xyzzy"), QString(), ebInfo, nullptr);
    // An empty hint also switches the showing of hints off.
    EXPECT_FALSE(sem->ShowHint());
    EXPECT_EQ(sem->Estilo(), ebInfo); // not in the caption table: the style given stands
    EXPECT_EQ(CorpoEsq(sem), CorpoDir(b) + 8);

    auto* excluir = CriarBotaoFuncao(painel, QStringLiteral("Xyzzy 2"), QString(), fnExcluir, nullptr);
    EXPECT_EQ(excluir->Funcao(), fnExcluir);
    // This factory takes no style: style and tone both follow from the function.
    EXPECT_EQ(excluir->Estilo(), EstiloDaFuncao(fnExcluir));
    EXPECT_EQ(excluir->Tom(), TomDaFuncao(fnExcluir, false));
    EXPECT_EQ(CorpoEsq(excluir), CorpoDir(sem) + 8);

    // On a footer the exit button made by the factory goes right.
    auto* sair = CriarBotaoFuncao(rodape_, QStringLiteral("ESC · Sair"), QString(), fnSair, nullptr);
    EXPECT_EQ(CorpoDir(sair), 800 - 12);
}

TEST(RotuloDoBotao, TextoDoMenu)
{
    struct Caso {
        const char* legenda;
        const char* dica;
        const char* rotulo;
    };
    // The trimmed caption wins. Without one, the label is the hint up to " -- ", and the blanks
    // around the dashes matter: "A--B" stays whole.
    const Caso casos[] = {
        {"  F4 · Imprimir ", "Imprime", "F4 · Imprimir"},
        {"", "Limpar -- apaga tudo", "Limpar"},
        {"  ", "  Só a dica  ", "Só a dica"},
        {"", "A--B", "A--B"},
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dica);
        TBotaoBS b;
        b.SetCaption(QString::fromUtf8(c.legenda));
        b.SetHint(QString::fromUtf8(c.dica));
        EXPECT_EQ(RotuloDoBotao(&b), QString::fromUtf8(c.rotulo));
    }
    EXPECT_EQ(RotuloDoBotao(nullptr), QString());
}

TEST(BotaoMais, Aparencia)
{
    TBotaoMais mais;
    EXPECT_EQ(mais.Caption(), QStringLiteral("Mais"));
    EXPECT_EQ(mais.Estilo(), ebNeutro);
    EXPECT_EQ(mais.Funcao(), fnNeutro);
    EXPECT_EQ(mais.Tom(), tmClaro);
    EXPECT_TRUE(mais.FocoTraco());
    EXPECT_EQ(mais.Hint(), QStringLiteral("Ações que não couberam na barra"));
    EXPECT_TRUE(mais.ShowHint());
    EXPECT_EQ(mais.Glifo(), QString(QChar(0xE712)));
    EXPECT_EQ(LadoEfetivo(&mais), ldEsquerda);
    // A group this high puts the button after the actions left on the bar.
    EXPECT_EQ(GrupoDeOrdem(&mais), INT_MAX - 1);
    // Nothing collapsed: a click opens nothing.
    mais.Click();
    EXPECT_FALSE(mais.Menu()->Aberto());
}

} // namespace
} // namespace kalvo::teste
