// The waiting card offscreen: absent calls, its painting and that it leaves the focus alone.

#include "catalogue/telas/uLoading.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kalvo;

namespace {

// The rows and the rightmost column inked in the title's dark grey, right of the spinner.
struct Tinta {
    int topo = -1, base = -1, direita = -1;
};
Tinta TintaDoTitulo(const QImage& img)
{
    Tinta t;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 70; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) {
                if (t.topo < 0)
                    t.topo = y;
                t.base = y;
                t.direita = std::max(t.direita, x);
            }
        }
    return t;
}

QImage Pintar(const QString& titulo, const QString& detalhe)
{
    TFrmLoading card;
    card.Relogio()->stop();
    card.Definir(titulo, detalhe);
    return card.grab().toImage();
}

TEST(Aguarde, SemCartaoNadaAcontece)
{
    ASSERT_EQ(CardDeAguarde(), nullptr);
    AtualizarAguarde(QStringLiteral("Consultando"), QStringLiteral("detalhe"));
    EXPECT_EQ(CardDeAguarde(), nullptr);
    FecharAguarde();
    EXPECT_EQ(CardDeAguarde(), nullptr);
}

TEST(Aguarde, OpacidadesDosPontos)
{
    const int fase0[8] = {255, 226, 196, 167, 138, 109, 79, 50};
    const int fase3[8] = {109, 79, 50, 255, 226, 196, 167, 138};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(OpacidadeDoPonto(i, 0), fase0[i]) << i;
        EXPECT_EQ(OpacidadeDoPonto(i, 3), fase3[i]) << i;
    }
    // Painted: the top dot is solid blue at phase 0 and fades once the spinner turned three times.
    TFrmLoading card;
    card.Relogio()->stop();
    EXPECT_EQ(card.Relogio()->interval(), 90);
    const QPoint topo(41, 54 - 15);
    const QColor antes = card.grab().toImage().pixelColor(topo);
    EXPECT_EQ(antes, QColor(13, 110, 253));
    for (int i = 0; i < 3; ++i)
        card.Girar();
    EXPECT_EQ(card.Fase(), 3);
    const QColor depois = card.grab().toImage().pixelColor(topo);
    // 109 of 255 over white.
    EXPECT_NEAR(depois.red(), 255 - (255 - 13) * 109 / 255, 3);
    EXPECT_NEAR(depois.blue(), 253, 3);
    for (int i = 0; i < 5; ++i)
        card.Girar();
    EXPECT_EQ(card.Fase(), 0);
}

TEST(Aguarde, DetalheEmBrancoETituloLongo)
{
    const QImage so = Pintar(QStringLiteral("Aguarde"), {});
    const QImage brancos = Pintar(QStringLiteral("Aguarde"), QStringLiteral("   "));
    const QImage comDetalhe = Pintar(QStringLiteral("Aguarde"), QStringLiteral("Consultando o código"));
    EXPECT_EQ(so, brancos);
    const Tinta a = TintaDoTitulo(so);
    const Tinta b = TintaDoTitulo(comDetalhe);
    ASSERT_GE(a.topo, 0);
    // Alone, the title is centred on the whole height; with a detail it sits above the middle.
    EXPECT_NEAR((a.topo + a.base) / 2.0, 54, 4);
    EXPECT_LT(b.base, 54);

    const QImage longo = Pintar(QString(60, u'M'), {});
    const Tinta c = TintaDoTitulo(longo);
    EXPECT_LE(c.direita, 372 - 18);
    EXPECT_GT(c.direita, 372 - 18 - 30); // cut near the edge, with the ellipsis as its last mark
    const QImage cortado = Pintar(QString(60, u'M'), QStringLiteral("Detalhe longo ") + QString(80, u'W'));
    EXPECT_LE(TintaDoTitulo(cortado).direita, 372 - 18);
}

TEST(Aguarde, FocoFicaNaJanelaDeTras)
{
    EscurecimentoAtivo = true;
    QWidget janela;
    auto* edit = new QLineEdit(&janela);
    new QVBoxLayout(&janela);
    janela.layout()->addWidget(edit);
    janela.resize(640, 480);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    MostrarAguarde(QStringLiteral("Consultando"), QStringLiteral("código 7891234567895"));
    TFrmLoading* card = CardDeAguarde();
    ASSERT_NE(card, nullptr);
    const Qt::WindowFlags f = card->windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::Tool));
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(card->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(JanelasEscurecidas().contains(&janela));
    QTest::qWait(200); // the spinner turns while the caller keeps going
    EXPECT_GT(card->Fase(), 0);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(QApplication::activeWindow(), &janela);

    // Shown again: the same card with the new texts.
    MostrarAguarde(QStringLiteral("Baixando a foto"));
    EXPECT_EQ(CardDeAguarde(), card);
    EXPECT_EQ(card->Titulo(), QStringLiteral("Baixando a foto"));
    AtualizarAguarde(QStringLiteral("Quase"), QStringLiteral("pronto"));
    EXPECT_EQ(card->Detalhe(), QStringLiteral("pronto"));
    // Centred on the window in front.
    EXPECT_NEAR(card->geometry().center().x(), janela.frameGeometry().center().x(), 2);

    FecharAguarde();
    EXPECT_EQ(CardDeAguarde(), nullptr);
    EXPECT_FALSE(JanelasEscurecidas().contains(&janela));
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

} // namespace
