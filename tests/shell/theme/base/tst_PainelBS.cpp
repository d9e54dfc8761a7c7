/*
 * Paints TPainelBS into images and compares pixels, either with a reference drawn by the general
 * rounded-rectangle routine or with fixed colours. The reference tests repaint parts of a card on
 * their own, which shows whether a partial repaint gives the same pixels as a full one. Other
 * tests cover the card preset, the straight rules and the OnPintar signal, whose failures go to
 * the error hook shared through LigacoesTema().
 */
#include "ApoioTema.h"

#include "shell/theme/base/uCoresTema.h"
#include "shell/theme/base/uDesenhoTema.h"
#include "shell/theme/base/uLogTema.h"
#include "shell/theme/base/uPainelBS.h"

#include <QPainter>

#include <stdexcept>

namespace kalvo::teste {
namespace {

const QColor kAtras = CorHex(0xF4F6F9);
const QColor kBorda = CorHex(0xDEE5E6);

// The general path as the rule states it: the surround, then the rounded body over it.
QImage Referencia(const QSize& s, int raio, const QColor& fundo, const QColor& borda, const QColor& atras)
{
    QImage img(s, QImage::Format_RGB32);
    // Magenta is in neither the card nor its surround, so a pixel that nobody painted stands out
    // in the comparison. Diferencas starts from the same colour.
    img.fill(Qt::magenta);
    QPainter p(&img);
    if (atras.isValid())
        p.fillRect(img.rect(), atras);
    PintarRetanguloArredondado(p, img.rect(), raio, fundo, borda, 255, 1);
    return img;
}

// Pixels of a rectangle repainted alone, against the same pixels of the reference.
int Diferencas(TPainelBS& painel, const QRegion& regiao, const QImage& ref)
{
    const QRect r = regiao.boundingRect();
    QImage img(r.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    // render() puts the top left of the region at the image's origin, which is why the loop adds
    // r.left() and r.top() to read the reference. Without DrawWindowBackground in the flags, the
    // pixels come from the panel's own painting.
    painel.render(&img, QPoint(), regiao, QWidget::DrawChildren);
    int n = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            n += img.pixel(x, y) != ref.pixel(r.left() + x, r.top() + y);
    return n;
}

TEST(PainelBS, CantosRapidosIguaisAoCaminhoGeral)
{
    TPainelBS cartao;
    cartao.resize(400, 300);
    cartao.ComoCartao(kAtras);
    // Radius 10, white fill and this border are what ComoCartao is expected to set by itself; only
    // the surround is passed to it.
    const QImage ref = Referencia(cartao.size(), 10, CorBranca, kBorda, kAtras);
    struct Caso {
        const char* nome;
        QRegion regiao;
    };
    const Caso casos[] = {
        {"inteiro", QRegion(0, 0, 400, 300)},
        {"miolo", QRegion(150, 130, 100, 30)},
        {"canto superior esquerdo", QRegion(0, 0, 40, 40)},
        {"canto inferior direito", QRegion(360, 270, 40, 30)},
        {"borda de cima", QRegion(100, 0, 100, 20)},
        {"borda da direita", QRegion(380, 100, 20, 100)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Diferencas(cartao, c.regiao, ref), 0);
    }
    // The straight border and the corner surround in their colours.
    const QImage img = Pintado(cartao);
    EXPECT_EQ(Pixel(img, 200, 0), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 0, 150), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 399, 150), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 200, 299), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 0, 0), "#F4F6F9");
    EXPECT_EQ(Pixel(img, 399, 299), "#F4F6F9");
    EXPECT_EQ(Pixel(img, 200, 150), "#FFFFFF");
    // The card may claim to be opaque because the surround colour also fills its corners. Without
    // such a colour the claim must be off, as SemCorAtrasOsCantosFicamComoEstavam checks, or the
    // corners would keep stale pixels.
    EXPECT_TRUE(cartao.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(PainelBS, CartaoEstreitoPeloCaminhoGeral)
{
    TPainelBS cartao;
    // The limit is 2 * 12 + 2 = 26, so 25 is the widest card below it.
    cartao.resize(25, 120); // narrower than 2 * (10 + 2) + 2
    cartao.ComoCartao(kAtras);
    const QImage ref = Referencia(cartao.size(), 10, CorBranca, kBorda, kAtras);
    EXPECT_EQ(Diferencas(cartao, QRegion(0, 0, 25, 120), ref), 0);
}

TEST(PainelBS, SemCorAtrasOsCantosFicamComoEstavam)
{
    TPainelBS painel;
    painel.resize(200, 100);
    painel.SetRaio(10);
    painel.SetCorBorda(kBorda);
    EXPECT_FALSE(painel.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage img = Pintado(painel, Qt::red);
    EXPECT_EQ(Pixel(img, 0, 0), "#FF0000");
    EXPECT_EQ(Pixel(img, 199, 99), "#FF0000");
    EXPECT_EQ(Pixel(img, 100, 0), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 100, 50), "#FFFFFF");
}

TEST(PainelBS, Cartao)
{
    TPainelBS painel;
    painel.SetCartao(true);
    // Turning the card on supplies the page colour as surround only when none was set; the dark
    // panel below keeps its own.
    EXPECT_EQ(Hex(painel.CorAtras()), "#F4F6F9");
    EXPECT_EQ(painel.Raio(), 10);
    EXPECT_EQ(Hex(painel.CorBorda()), "#DEE5E6");
    EXPECT_EQ(Hex(painel.CorFundo()), "#FFFFFF");
    painel.SetCartao(false);
    EXPECT_EQ(painel.Raio(), 0);
    EXPECT_FALSE(painel.CorBorda().isValid());

    TPainelBS escuro;
    escuro.SetCorAtras(CorHex(0x1D2D4C));
    escuro.SetCartao(true);
    EXPECT_EQ(Hex(escuro.CorAtras()), "#1D2D4C");
}

TEST(PainelBS, RegrasDoPainelReto)
{
    TPainelBS painel;
    painel.resize(100, 40);
    painel.SetCorFundo(CorRodape);
    painel.SetLinhaTopo(true);
    painel.SetLinhaBase(true);
    QImage img = Pintado(painel);
    EXPECT_EQ(Pixel(img, 50, 0), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 50, 39), "#DEE5E6");
    EXPECT_EQ(Pixel(img, 50, 1), "#F8F9F9");
    // On a panel without radius the border colour draws no frame. It recolours the top rule, and
    // row 39 shows the fill again once the bottom rule is off.
    painel.SetCorBorda(CorHex(0x0D6EFD));
    painel.SetLinhaBase(false);
    img = Pintado(painel);
    EXPECT_EQ(Pixel(img, 50, 0), "#0D6EFD");
    EXPECT_EQ(Pixel(img, 50, 39), "#F8F9F9");
}

TEST(PainelBS, OnPintarDepoisDoProprioDesenho)
{
    TPainelBS painel;
    painel.resize(100, 40);
    int chamadas = 0;
    QObject::connect(&painel, &TPainelBS::OnPintar, [&](QPainter* p) {
        ++chamadas;
        p->fillRect(0, 0, 10, 10, Qt::black);
    });
    const QImage img = Pintado(painel);
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(Pixel(img, 5, 5), "#000000");
    EXPECT_EQ(Pixel(img, 50, 20), "#FFFFFF");
}

TEST(PainelBS, OnPintarQueFalhaVaiAoGancho)
{
    QString contexto;
    LigacoesTema().Erro = [&](const QString& c, const std::exception&) { contexto = c; };
    TPainelBS painel;
    painel.resize(100, 40);
    // The exception must not leave the paint event: the panel keeps the fill it had already
    // painted and the hook gets the context.
    QObject::connect(&painel, &TPainelBS::OnPintar, [](QPainter*) { throw std::runtime_error("falha"); });
    const QImage img = Pintado(painel);
    EXPECT_EQ(Pixel(img, 50, 20), "#FFFFFF");
    EXPECT_FALSE(contexto.isEmpty());
    // These tests have no fixture to clear the hook, and it refers to a local string, so it must
    // go before the test returns.
    LigacoesTema().Erro = nullptr;
}

} // namespace
} // namespace kalvo::teste
