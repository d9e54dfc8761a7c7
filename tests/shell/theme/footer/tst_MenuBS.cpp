/*
 * Checks the popup menu: its size, where it is placed, scrolling, keyboard and mouse handling,
 * painting, and the order in which closing and the chosen action happen. Rows are added to the
 * menu, which is then opened at a point or beside a control; from there the tests drive the list
 * inside the popup. A choice closes the menu first and leaves the action in the event queue, so a
 * test has to call processEvents() before it can see the action's effect. Monitor and clock are
 * replaced by fixed ones, which makes pixel positions and the 300 ms limit exact.
 */
#include "ApoioTema.h"

#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/footer/uMenuBS.h"
#include "shell/theme/base/uMonitor.h"
#include "shell/theme/base/uRelogioTema.h"
#include "shell/theme/footer/uRodapeBS.h"

#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace kalvo::teste {
namespace {

// One monitor of 1024 x 768 whose task bar takes the bottom 40 pixels.
const TMonitor kMonitor{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728)};

class MenuTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcarFonteGlifos(false);
        DefinirMonitores({kMonitor});
        RelogiosTema().Ticks = [this] { return agora_; };
        janela_.setGeometry(100, 100, 600, 400);
    }
    // The menu goes first and the queue is drained while the clock hook still works. Only then are
    // the global hooks reset, because the clock lambda reads agora_ from this fixture.
    void TearDown() override
    {
        menu_.reset();
        QApplication::processEvents();
        RelogiosTema().Ticks = nullptr;
        DefinirMonitores({});
        ForcarFonteGlifos(std::nullopt);
    }

    // Adds n enabled rows without an action, each 32 pixels high unless the menu has to press
    // them.
    void Itens(int n)
    {
        for (int i = 0; i < n; ++i)
            menu_->Adicionar(QStringLiteral("Item %1").arg(i), nullptr);
    }
    // Keys go to the list inside the popup, so the menu must be open.
    void Tecla(Qt::Key k) { QTest::keyClick(menu_->Miolo(), k); }

    // The clock in milliseconds. It stands still unless a test advances it.
    qint64 agora_ = 10000;
    QWidget janela_;
    std::unique_ptr<TMenuBS> menu_ = std::make_unique<TMenuBS>();
};

TEST_F(MenuTeste, TamanhoDoPopup)
{
    menu_->Separar();
    EXPECT_EQ(menu_->Contagem(), 0); // no separator on an empty menu

    menu_->Adicionar(QStringLiteral("Abrir"), nullptr);
    menu_->Separar();
    menu_->Adicionar(QStringLiteral("Fechar"), nullptr);
    EXPECT_EQ(menu_->Contagem(), 3);
    // 14 pixels of border and padding, two rows of 32 and a separator of 9 make 87.
    EXPECT_EQ(menu_->AlturaDoPopup(), 14 + 32 + 9 + 32);
    EXPECT_EQ(menu_->LarguraDoPopup(), 160); // short texts: the minimum

    const QFontMetrics fm(FonteDoTema(15));
    const QString medio = QStringLiteral("Imprimir o comprovante da venda");
    menu_->Adicionar(medio, nullptr, true, QString(QChar(0xE749)));
    // The text gets 24 pixels for its sides and 30 more for the glyph, and the sum is kept within
    // 160 and 420.
    EXPECT_EQ(menu_->LarguraDoPopup(), std::clamp(fm.horizontalAdvance(medio) + 24 + 30, 160, 420));
    menu_->Adicionar(QString(80, QLatin1Char('M')), nullptr);
    EXPECT_EQ(menu_->LarguraDoPopup(), 420);
}

// One placement: yTopo and yBase are the control's top and bottom on the screen, acima is the side
// to try first, and esperado counts only when abre is true. Above means yTopo - height - 4, so 400
// - 110 - 4 = 286; below means yBase + 4, so 446 + 4 = 450. From 650 to 696 the popup would end at
// 700 + 110 = 810, past 728, and goes above instead.
struct CasoLugar {
    const char* nome;
    int x, yTopo, yBase;
    bool acima;
    int itens;
    bool abre;
    QRect esperado;
};

// Three items: a popup of 160 x 110.
const CasoLugar kLugares[] = {
    {"acima com sala", 100, 400, 446, true, 3, true, QRect(100, 400 - 110 - 4, 160, 110)},
    {"abaixo com sala", 100, 400, 446, false, 3, true, QRect(100, 450, 160, 110)},
    {"acima sem sala vai abaixo", 100, 50, 96, true, 3, true, QRect(100, 100, 160, 110)},
    {"abaixo sem sala vai acima", 100, 650, 696, false, 3, true, QRect(100, 650 - 110 - 4, 160, 110)},
    {"junto da direita", 1000, 400, 446, true, 3, true, QRect(1024 - 160, 286, 160, 110)},
    // 20 rows near the bottom: above, cut to the room there.
    {"vinte itens", 100, 600, 646, false, 20, true, QRect(100, 0, 160, 600 - 4)},
    // less than a row of room on both sides
    {"sem sala", 100, 30, 700, true, 3, false, QRect()},
};

TEST_F(MenuTeste, Lugar)
{
    for (const CasoLugar& c : kLugares) {
        SCOPED_TRACE(c.nome);
        // Lugar() only computes, so one menu serves all cases once its rows are replaced.
        menu_->Limpar();
        Itens(c.itens);
        // The preferred side stands between the two y values in the argument list.
        const auto lugar = menu_->Lugar(c.x, c.yTopo, c.acima, c.yBase);
        // Stops here on a mismatch, before an empty result could be dereferenced.
        ASSERT_EQ(lugar.has_value(), c.abre);
        if (c.abre)
            EXPECT_EQ(*lugar, c.esperado);
    }
}

TEST_F(MenuTeste, AbreSobreOBotaoSemAMargemDoFoco)
{
    janela_.show();
    auto* b = new TBotaoBS(&janela_);
    b->setGeometry(50, 300, 120, 46);
    b->show();
    Itens(3);
    menu_->AbrirSobre(b);
    ASSERT_TRUE(menu_->Aberto());
    const QPoint topo = b->mapToGlobal(QPoint(0, 0));
    // The button keeps 4 pixels around its body for the focus ring, and the popup lines up with
    // the body. With topo at y 400 the body starts at 404, and a gap of 4 and a height of 110 put
    // the popup at 290.
    EXPECT_EQ(menu_->Popup()->geometry(), QRect(topo.x() + 4, topo.y() + 4 - 4 - 110, 160, 110));
    // The list lies inside a border of one pixel on each side.
    EXPECT_EQ(menu_->Miolo()->geometry(), QRect(1, 1, 158, 108));
    // Opening again while open changes nothing.
    QWidget* popup = menu_->Popup();
    menu_->AbrirAbaixoDe(b);
    EXPECT_EQ(menu_->Popup(), popup);
}

// Beside the key: right of it (left at the screen's right edge), its bottom at the key's bottom,
// every row on the screen; rows are pressed (to 22 px at least) when the screen is short.
TEST_F(MenuTeste, AoLadoDoBotaoComTodasAsLinhas)
{
    struct Caso {
        const char* nome;
        int xBotao, itens;
        int linha;        // the row height used
        bool tudoVisivel; // no scrolling needed
        bool aDireita;
        bool rente; // its bottom at the key's bottom (there is room above)
    };
    // The rows share 728 - 8 - 14 = 706 pixels when they do not fit at 32. For 24 items that is 29
    // each, and the popup of 14 + 24 * 29 = 710 is too tall to end at the key's bottom, y 646. For
    // 60 items it would be 11, below the minimum of 22, so the list scrolls.
    const Caso casos[] = {
        {"poucos itens", 50, 3, 32, true, true, true},
        {"junto da direita", 900, 3, 32, true, false, true},
        {"24 itens apertados", 50, 24, (728 - 8 - 14) / 24, true, true, false},
        {"60 itens rolam", 50, 60, 22, false, true, false},
    };
    janela_.setGeometry(0, 0, 1024, 728);
    janela_.show();
    auto* b = new TBotaoBS(&janela_);
    b->setGeometry(0, 600, 100, 46);
    b->show();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new menu for each case, so that no rows or pressed row height carry over.
        menu_ = std::make_unique<TMenuBS>();
        Itens(c.itens);
        b->move(c.xBotao, 600);
        menu_->AbrirAoLadoDe(b);
        ASSERT_TRUE(menu_->Aberto());
        const QRect botao(b->mapToGlobal(QPoint(0, 0)), b->size());
        const QRect r = menu_->Popup()->geometry();
        EXPECT_EQ(menu_->AlturaDaLinha(), c.linha);
        EXPECT_GE(r.top(), 0);
        // QRect::bottom() is the last row of pixels inside, hence 727 for a work area 728 high.
        EXPECT_LE(r.bottom(), 727);
        // Here the gap of 4 is counted from the button's whole rectangle, not from its body as
        // when opening above. At x 900 the right side would need 900 + 100 + 4 + 160 = 1164
        // pixels, so the popup goes left.
        if (c.aDireita)
            EXPECT_EQ(r.left(), botao.right() + 1 + 4);
        else
            EXPECT_EQ(r.right(), botao.left() - 1 - 4);
        if (c.rente)
            EXPECT_EQ(r.bottom(), botao.bottom());
        if (c.tudoVisivel)
            EXPECT_LE(menu_->Miolo()->AlturaFila(), menu_->Miolo()->height() + 2);
        menu_->Fechar();
        QApplication::processEvents();
    }
}

TEST_F(MenuTeste, ControleEscondidoAbreNoMais)
{
    janela_.show();
    auto* rodape = new QWidget(&janela_);
    rodape->setGeometry(0, 300, 600, 64);
    auto* escondido = new TBotaoBS(rodape);
    escondido->hide();
    auto* mais = new TBotaoMais(rodape);
    mais->setGeometry(200, 9, 90, 46);
    rodape->show();
    Itens(2);
    // The hidden button has no useful position on the screen, so the visible "Mais" in the same
    // parent serves as the anchor.
    menu_->AbrirSobre(escondido);
    ASSERT_TRUE(menu_->Aberto());
    const QPoint topo = mais->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(menu_->Popup()->x(), topo.x() + 4);
    // The body's margin of 4 and the gap of 4 cancel out, so the popup ends exactly where the
    // widget begins.
    EXPECT_EQ(menu_->Popup()->geometry().bottom() + 1, topo.y() + 4 - 4);

    // Without a visible "Mais" the parent stands in.
    menu_->Fechar();
    mais->hide();
    menu_->AbrirAbaixoDe(escondido);
    ASSERT_TRUE(menu_->Aberto());
    // The parent has no focus margin: the popup starts 4 pixels below its full height of 64.
    EXPECT_EQ(menu_->Popup()->y(), rodape->mapToGlobal(QPoint(0, 0)).y() + 64 + 4);

    // Nothing without a control, or for a control without a parent.
    menu_->Fechar();
    QWidget solto;
    menu_->AbrirSobre(nullptr);
    menu_->AbrirSobre(&solto);
    EXPECT_FALSE(menu_->Aberto());
}

TEST_F(MenuTeste, VazioNaoAbre)
{
    menu_->AbrirEm(100, 100);
    EXPECT_FALSE(menu_->Aberto());
    // An empty menu does not even create the popup.
    EXPECT_EQ(menu_->Popup(), nullptr);
}

TEST_F(MenuTeste, RodaDoMouseEBarraDeRolagem)
{
    Itens(40);
    menu_->AbrirEm(100, 600); // more room above 600 than below: opens above, 596 pixels high
    ASSERT_TRUE(menu_->Aberto());
    EXPECT_EQ(menu_->Popup()->geometry(), QRect(100, 0, 160, 596));
    TMioloMenuBS* miolo = menu_->Miolo();
    ASSERT_EQ(miolo->height(), 594);
    // 12 pixels of padding plus 40 rows give 1292. With 594 visible, the largest offset is 698.
    EXPECT_EQ(miolo->AlturaFila(), 12 + 40 * 32);
    const int maximo = miolo->AlturaFila() - miolo->height();

    // Sends one wheel event straight to the list at height y. A delta of 120 is one notch, which
    // moves the list by 96 pixels, or three rows.
    const auto roda = [&](int delta, int y) {
        QWheelEvent e(QPointF(50, y), miolo->mapToGlobal(QPointF(50, y)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(miolo, &e);
        EXPECT_TRUE(e.isAccepted());
    };
    roda(-120, 20);
    EXPECT_EQ(miolo->Desloc(), 96);
    EXPECT_EQ(miolo->Realce(), miolo->LinhaEm(20));
    EXPECT_EQ(miolo->Realce(), 3); // (20 + 96 - 6) div 32
    roda(-1200, 20);
    EXPECT_EQ(miolo->Desloc(), maximo); // clamped
    // Two notches back take 192 off the limit of 698, leaving 506.
    roda(240, 20);
    EXPECT_EQ(miolo->Desloc(), maximo - 192);
    roda(2400, 20);
    EXPECT_EQ(miolo->Desloc(), 0);
    roda(-120 * 5, 20);
    EXPECT_EQ(miolo->Desloc(), 480);

    // The thumb on the right edge, in the line colour.
    const QImage img = miolo->grab().toImage();
    const int w = miolo->width();
    // The track is 590 pixels, the list's height less 4. At offset 480 the thumb is 590 / 1292 *
    // 590 = 269 high and starts at 480 / 698 * 321 = 221. The pixel tested lies in its middle, far
    // from the highlighted row at y 20.
    const int alturaPolegar = std::max(24, int(std::lround(590.0 / miolo->AlturaFila() * 590)));
    const int topoPolegar = int(std::lround(double(miolo->Desloc()) / maximo * (590 - alturaPolegar)));
    EXPECT_EQ(Pixel(img, w - 5, topoPolegar + alturaPolegar / 2), "#DEE5E6");
    EXPECT_EQ(Pixel(img, w - 8, topoPolegar + alturaPolegar / 2), "#FFFFFF");
}

TEST_F(MenuTeste, RolagemSoQuandoNaoCabe)
{
    Itens(3);
    menu_->AbrirEm(100, 100);
    TMioloMenuBS* miolo = menu_->Miolo();
    QWheelEvent e(QPointF(50, 20), miolo->mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(miolo, &e);
    // The event is accepted even without scrolling, so Qt does not pass it on to a parent.
    EXPECT_TRUE(e.isAccepted());
    EXPECT_EQ(miolo->Desloc(), 0);
    EXPECT_EQ(miolo->Realce(), -1); // the highlight follows the wheel only while scrolling
}

TEST_F(MenuTeste, SetasPulamSeparadoresEDesligados)
{
    menu_->Adicionar(QStringLiteral("A"), nullptr, false); // 0, disabled
    menu_->Adicionar(QStringLiteral("B"), nullptr);        // 1
    menu_->Separar();                                      // 2
    menu_->Adicionar(QStringLiteral("C"), nullptr, false); // 3, disabled
    menu_->Adicionar(QStringLiteral("D"), nullptr);        // 4
    menu_->Adicionar(QStringLiteral("E"), nullptr, false); // 5, disabled
    menu_->AbrirEm(100, 100);
    ASSERT_TRUE(menu_->Aberto());
    TMioloMenuBS* miolo = menu_->Miolo();
    EXPECT_EQ(miolo->Realce(), -1);
    struct {
        Qt::Key tecla;
        int realce;
    } const passos[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Down, 4}, {Qt::Key_Down, 1}, // wraps past the disabled ones
        {Qt::Key_Up, 4},   {Qt::Key_Up, 1},   {Qt::Key_Up, 4},   // Up on the first enabled goes to the last
    };
    for (const auto& p : passos) {
        Tecla(p.tecla);
        EXPECT_EQ(miolo->Realce(), p.realce);
    }
}

TEST_F(MenuTeste, SemItemLigadoNadaSeRealca)
{
    menu_->Adicionar(QStringLiteral("A"), nullptr, false);
    menu_->Separar();
    menu_->Adicionar(QStringLiteral("B"), nullptr, false);
    menu_->AbrirEm(100, 100);
    // The search for an enabled row has to end in both directions although none exists.
    Tecla(Qt::Key_Down);
    Tecla(Qt::Key_Up);
    EXPECT_EQ(menu_->Miolo()->Realce(), -1);
    Tecla(Qt::Key_Return); // nothing to choose: stays open
    EXPECT_TRUE(menu_->Aberto());
}

TEST_F(MenuTeste, RolaAteOItemDasSetas)
{
    Itens(30);
    menu_->AbrirEm(100, 200); // below, cut to the room there
    TMioloMenuBS* miolo = menu_->Miolo();
    const int h = miolo->height();
    ASSERT_EQ(h, 728 - 200 - 4 - 2);
    // The first Down lands on row 0, so 17 of them reach row 16.
    for (int i = 0; i < 17; ++i)
        Tecla(Qt::Key_Down);
    ASSERT_EQ(miolo->Realce(), 16);
    // The row ends 6 pixels above the bottom of the list.
    const int desloc = 6 + 16 * 32 - h + 38;
    EXPECT_EQ(miolo->Desloc(), desloc);
    Tecla(Qt::Key_Up); // already in view: no scroll
    EXPECT_EQ(miolo->Realce(), 15);
    EXPECT_EQ(miolo->Desloc(), desloc);
    // From row 15, 14 steps reach the last row, 29, and the next one wraps to 0.
    for (int i = 0; i < 15; ++i)
        Tecla(Qt::Key_Down);
    EXPECT_EQ(miolo->Realce(), 0); // wrapped: back at the top
    EXPECT_EQ(miolo->Desloc(), 0);
}

TEST_F(MenuTeste, EscolhaRodaDepoisDeFechar)
{
    QStringList ordem;
    QObject dado;
    QObject* recebido = nullptr;
    menu_->Adicionar(QStringLiteral("Sem dado"), [&](QObject* s) {
        recebido = s;
        ordem << "acao";
    });
    menu_->Adicionar(QStringLiteral("Com dado"), [&](QObject* s) {
        recebido = s;
        ordem << "acao";
    }, true, QString(), &dado);
    // Records whether the popup is already gone from the menu when the closing is announced.
    // Handlers of OnFechado may open something new only because it is.
    QObject::connect(menu_.get(), &TMenuBS::OnFechado, [&] {
        ordem << QStringLiteral("fechado:%1").arg(menu_->Popup() ? "popup" : "sem popup");
    });

    menu_->AbrirEm(100, 100);
    // A QPointer turns null on deletion, which lets the test tell a hidden popup from a destroyed
    // one.
    QPointer<QWidget> popup = menu_->Popup();
    Tecla(Qt::Key_Down);
    Tecla(Qt::Key_Return);
    EXPECT_FALSE(menu_->Aberto());
    EXPECT_TRUE(popup->isHidden());
    EXPECT_EQ(ordem, QStringList({"fechado:sem popup"})); // the action waits for the queue
    QApplication::processEvents();
    EXPECT_EQ(ordem, QStringList({"fechado:sem popup", "acao"}));
    EXPECT_EQ(recebido, menu_.get()); // no Dado: the menu is the sender
    // Outside a running event loop processEvents() leaves deferred deletions waiting, so they are
    // sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());

    ordem.clear();
    menu_->AbrirEm(100, 100);
    menu_->Escolher(1);
    QApplication::processEvents();
    EXPECT_EQ(recebido, &dado);
    EXPECT_TRUE(menu_->FechouAgora());
    // The menu closed at 10000. At 10299 that still counts as just now, at 10300 it no longer
    // does.
    agora_ += 299;
    EXPECT_TRUE(menu_->FechouAgora());
    agora_ += 1;
    EXPECT_FALSE(menu_->FechouAgora());
}

TEST_F(MenuTeste, RemetenteDestruidoDescartaAEscolha)
{
    int chamadas = 0;
    auto dado = std::make_unique<QObject>();
    // The last argument is the object passed to the action as its sender. The menu does not own it
    // and has to notice when it dies.
    menu_->Adicionar(QStringLiteral("Botao"), [&](QObject*) { ++chamadas; }, true, QString(), dado.get());

    // Destroyed between the choice and the queued call.
    menu_->AbrirEm(100, 100);
    menu_->Escolher(0);
    dado.reset();
    QApplication::processEvents();
    EXPECT_EQ(chamadas, 0);

    // Destroyed before the choice: the menu still closes, nothing runs.
    menu_->AbrirEm(100, 100);
    menu_->Escolher(0);
    EXPECT_FALSE(menu_->Aberto());
    QApplication::processEvents();
    EXPECT_EQ(chamadas, 0);

    // A menu destroyed before its queued call (itself the sender) drops the call too.
    menu_->Adicionar(QStringLiteral("Sem dado"), [&](QObject*) { ++chamadas; });
    menu_->AbrirEm(100, 100);
    menu_->Escolher(1);
    // This row has no sender of its own, so the menu stands in, and its destruction cancels the
    // queued call.
    menu_.reset();
    QApplication::processEvents();
    EXPECT_EQ(chamadas, 0);
}

TEST_F(MenuTeste, CliqueEmDesligadoOuSeparadorNadaFaz)
{
    int chamadas = 0;
    menu_->Adicionar(QStringLiteral("Ligado"), [&](QObject*) { ++chamadas; });
    menu_->Separar();
    menu_->Adicionar(QStringLiteral("Desligado"), [&](QObject*) { ++chamadas; }, false);
    menu_->AbrirEm(100, 100);
    TMioloMenuBS* miolo = menu_->Miolo();
    EXPECT_EQ(miolo->LinhaEm(6 + 32 + 4), -1); // the separator is never hit
    // The three clicks hit y 42 in the separator, y 57 in the disabled row and y 2 in the padding.
    QTest::mouseClick(miolo, Qt::LeftButton, {}, QPoint(40, 6 + 32 + 4));
    QTest::mouseClick(miolo, Qt::LeftButton, {}, QPoint(40, 6 + 32 + 9 + 10));
    QTest::mouseClick(miolo, Qt::LeftButton, {}, QPoint(40, 2)); // above the first row
    EXPECT_TRUE(menu_->Aberto());
    // Indexes outside the list are ignored and leave the menu open.
    menu_->Escolher(7);
    menu_->Escolher(-1);
    EXPECT_TRUE(menu_->Aberto());
    QTest::mouseClick(miolo, Qt::LeftButton, {}, QPoint(40, 6 + 10));
    EXPECT_FALSE(menu_->Aberto());
    QApplication::processEvents();
    // Both actions share the counter, so a total of 1 also shows that the earlier clicks queued
    // nothing.
    EXPECT_EQ(chamadas, 1);
}

TEST_F(MenuTeste, EscapeEDesativacaoFecham)
{
    QSignalSpy fechado(menu_.get(), &TMenuBS::OnFechado);
    Itens(2);
    menu_->AbrirEm(100, 100);
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(menu_->Aberto());
    EXPECT_EQ(fechado.count(), 1);

    // The platform hides a popup when the operator clicks elsewhere.
    menu_->AbrirEm(100, 100);
    // This goes past Fechar(), so the menu has to learn of the closing from the popup itself.
    menu_->Popup()->close();
    EXPECT_FALSE(menu_->Aberto());
    EXPECT_EQ(fechado.count(), 2);
    menu_->Fechar(); // already closed: no second event
    EXPECT_EQ(fechado.count(), 2);
}

TEST_F(MenuTeste, Pintura)
{
    menu_->Adicionar(QStringLiteral("Primeiro"), nullptr);
    menu_->Separar();
    menu_->Adicionar(QStringLiteral("Desligado"), nullptr, false);
    menu_->AbrirEm(100, 100);
    TMioloMenuBS* miolo = menu_->Miolo();
    QTest::mouseMove(miolo, QPoint(100, 6 + 10));
    EXPECT_EQ(miolo->Realce(), 0);
    QImage img = miolo->grab().toImage();
    EXPECT_EQ(Pixel(img, 2, 6 + 1), "#CFE2FF");     // highlighted row, edge to edge
    EXPECT_EQ(Pixel(img, 2, 6 + 32 + 4), "#FFFFFF"); // the separator starts at x 14
    EXPECT_EQ(Pixel(img, 20, 6 + 32 + 4), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 20, 6 + 32 + 5), "#FFFFFF");

    // A disabled row is never highlighted.
    QTest::mouseMove(miolo, QPoint(100, 6 + 32 + 9 + 10));
    // The mouse does record the disabled row as the current one; it is the painting that leaves it
    // white.
    EXPECT_EQ(miolo->Realce(), 2);
    img = miolo->grab().toImage();
    EXPECT_EQ(Pixel(img, 2, 6 + 32 + 9 + 1), "#FFFFFF");
    // Leaving the list clears the highlight.
    QEvent saida(QEvent::Leave);
    QApplication::sendEvent(miolo, &saida);
    EXPECT_EQ(miolo->Realce(), -1);
}

TEST_F(MenuTeste, DestruirAbertoFechaOPopup)
{
    Itens(2);
    menu_->AbrirEm(100, 100);
    QPointer<QWidget> popup = menu_->Popup();
    menu_.reset();
    // Either outcome is accepted at this point. The popup must be gone only after the deferred
    // deletions.
    EXPECT_TRUE(popup.isNull() || popup->isHidden());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}

} // namespace
} // namespace kalvo::teste
