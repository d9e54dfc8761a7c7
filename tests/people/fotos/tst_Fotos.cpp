// A person's photo: what the registry stores and what the person post rewrites.
#include "people/fotos/uFotos.h"

#include "PastaDoProgramaDeTeste.h"
#include "log/uLogOperacao.h"
#include "platform/db/TabelaMemoria.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kalvo;
using namespace kalvo::fotos;
using namespace kalvo::teste;

namespace {

// Encodes in memory, so the tests need no picture files. A quality of -1 leaves the choice to the
// format's own default; a failed save is reported but the bytes written so far are still returned.
QByteArray Codificar(const QImage& img, const char* formato, int qualidade = -1)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, formato, qualidade));
    return b;
}

// The format is worked out from the bytes themselves. Undecodable bytes give a null image, whose
// size matches none of the sizes the tests expect.
QImage Decodificar(const QByteArray& b)
{
    return QImage::fromData(b);
}

// Detail that a JPEG cannot squeeze much: every pixel its own colour.
QImage Ruido(int largura, int altura)
{
    // The seed is fixed and the unsigned product wraps, so every run draws the same picture and
    // encoded sizes stay repeatable. The shift by 8 leaves 24 bits, one full RGB colour per pixel.
    QImage img(largura, altura, QImage::Format_RGB32);
    quint32 x = 12345;
    for (int y = 0; y < altura; ++y)
        for (int c = 0; c < largura; ++c) {
            x = x * 1103515245u + 12345u;
            img.setPixel(c, y, x >> 8);
        }
    return img;
}

// A JPEG of exactly `tamanho` bytes: a noisy picture padded with bytes after its end marker.
QByteArray JpegDeTamanho(int tamanho)
{
    // Padding can only lengthen, so the encoded picture must come out below `tamanho`. Bytes after
    // the end marker do not stop decoding, so the result still reads as 300 x 200.
    QByteArray b = Codificar(Ruido(300, 200), "jpeg", 95);
    EXPECT_LT(b.size(), tamanho);
    b.append(QByteArray(tamanho - b.size(), '\0'));
    return b;
}

// A one-field table in memory with a row already appended, so Foto() can be read and set at once;
// on that new row the field is still null.
struct Fotos : PastaDoProgramaDeTeste {
    db::TabelaMemoria t;
    void SetUp() override
    {
        PastaDoProgramaDeTeste::SetUp();
        t.adicionarCampo(QStringLiteral("FOTO"), db::TipoCampo::Bytes);
        t.abrir();
        t.acrescentar();
    }
    db::Campo& Foto() { return t.campo(QStringLiteral("FOTO")); }
    QString Log() const { return QString::fromUtf8(Ler(ArquivoDoLog(QStringLiteral("Foto")))); }
};

TEST_F(Fotos, NormalizacaoPorTamanhoEFormato)
{
    struct Caso {
        const char* nome;
        QByteArray blob;
        bool regrava;
        QSize tamanho; // of the stored JPEG when rewritten
    };
    QImage grande(3000, 2000, QImage::Format_ARGB32);
    grande.fill(QColor(20, 120, 200));
    // Two things force a rewrite: a format other than JPEG, or more than 307,200 bytes (300 x
    // 1024). The sides shrink only above 1024: 2000 x 1024 / 3000 = 682.67 becomes 683, while the
    // BMP keeps 800 x 600. Bytes that cannot be decoded stay as they are, even when large.
    const Caso casos[] = {
        {"PNG 3000 x 2000", Codificar(grande, "png"), true, {1024, 683}},
        {"BMP 800 x 600", Codificar(Ruido(800, 600), "bmp"), true, {800, 600}},
        {"JPEG de 307.200 bytes", JpegDeTamanho(307200), false, {}},
        {"JPEG de 307.201 bytes", JpegDeTamanho(307201), true, {300, 200}},
        {"JPEG pequeno", Codificar(Ruido(50, 40), "jpeg"), false, {}},
        {"nenhuma imagem", QByteArray("isto nao e uma imagem"), false, {}},
        {"começa como JPEG, grande e ilegível", QByteArray("\xFF\xD8") + QByteArray(400000, 'x'), false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Foto().definir(QVariant(c.blob));
        EXPECT_EQ(NormalizarFotoDoCampo(Foto()), c.regrava);
        const QByteArray depois = Foto().comoBytes();
        if (!c.regrava) {
            EXPECT_EQ(depois, c.blob); // byte for byte
            continue;
        }
        // FF D8 opens every JPEG. The reader then confirms format and sides from the stored bytes,
        // not from what the function reported.
        EXPECT_TRUE(depois.startsWith("\xFF\xD8"));
        QBuffer buf;
        buf.setData(depois);
        QImageReader leitor(&buf);
        EXPECT_EQ(leitor.format(), QByteArray("jpeg"));
        EXPECT_EQ(leitor.size(), c.tamanho);
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("3000x2000, de "))) << Log().toStdString();
}

TEST_F(Fotos, CampoNuloOuVazioFicaComoEsta)
{
    // The null check has to come first, because definir replaces the null that the new row started
    // with.
    EXPECT_FALSE(NormalizarFotoDoCampo(Foto()));
    EXPECT_TRUE(Foto().nulo());
    Foto().definir(QVariant(QByteArray()));
    EXPECT_FALSE(NormalizarFotoDoCampo(Foto()));
}

TEST_F(Fotos, TransparenciaViraBranco)
{
    QImage png(40, 20, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the image is free to be saved below.
    // Columns 0 to 9 are black and the rest stays clear: x = 5 samples the black part, x = 30 the
    // clear one.
    QPainter(&png).fillRect(0, 0, 10, 20, Qt::black);
    const QString arquivo = Pasta() + QStringLiteral("transparente.png");
    ASSERT_TRUE(png.save(arquivo));
    QImage bitmap;
    ASSERT_TRUE(CarregarFotoDoArquivo(arquivo, bitmap));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
    EXPECT_EQ(bitmap.size(), QSize(40, 20));
    EXPECT_EQ(bitmap.pixelColor(30, 10), QColor(Qt::white));
    EXPECT_EQ(bitmap.pixelColor(5, 10), QColor(Qt::black));
    // And through the post: the stored JPEG is white where the PNG was clear.
    Foto().definir(QVariant(Codificar(png, "png")));
    ASSERT_TRUE(NormalizarFotoDoCampo(Foto()));
    // JPEG is lossy, so white may come back slightly off; the check accepts anything above 245 per
    // channel instead of exact white.
    const QColor fundo = Decodificar(Foto().comoBytes()).pixelColor(30, 10);
    EXPECT_GT(fundo.red(), 245);
    EXPECT_GT(fundo.green(), 245);
    EXPECT_GT(fundo.blue(), 245);
}

TEST_F(Fotos, ArquivoQueNaoEImagem)
{
    const QString arquivo = Pasta() + QStringLiteral("foto.jpg");
    Gravar(arquivo, "texto com nome de foto");
    // Starts with a known size so that a failed load that still wrote to the image would show. The
    // first file has a picture's extension but text inside, the second does not exist.
    QImage bitmap(3, 3, QImage::Format_RGB888);
    EXPECT_FALSE(CarregarFotoDoArquivo(arquivo, bitmap));
    EXPECT_FALSE(CarregarFotoDoArquivo(Pasta() + QStringLiteral("nao-existe.png"), bitmap));
    EXPECT_EQ(bitmap.size(), QSize(3, 3)); // untouched
    EXPECT_TRUE(Log().contains(QStringLiteral("carregar arquivo")));
}

TEST(ReduzirBitmap, LadosArredondados)
{
    struct Caso {
        QSize antes;
        int maximo;
        QSize depois;
    };
    const Caso casos[] = {
        {{3000, 2000}, 1024, {1024, 683}},
        {{2000, 3000}, 1024, {683, 1024}},
        {{1024, 500}, 1024, {1024, 500}}, // already within
        {{4, 3}, 2, {2, 2}},              // 1.5 goes to the even 2
        {{8, 5}, 4, {4, 2}},              // 2.5 goes to the even 2
        {{8, 7}, 4, {4, 4}},              // 3.5 goes to 4
        {{300, 200}, 0, {300, 200}},      // no maximum
    };
    for (const Caso& c : casos) {
        // Packs both sides into one number for the failure message: 3000 x 2000 shows as 30002000.
        SCOPED_TRACE(c.antes.width() * 10000 + c.antes.height());
        QImage img(c.antes, QImage::Format_RGB888);
        img.fill(Qt::red);
        ReduzirBitmap(img, c.maximo);
        EXPECT_EQ(img.size(), c.depois);
    }
    // A null image has no sides to take a ratio from and must come back still null.
    QImage vazia;
    ReduzirBitmap(vazia, 10);
    EXPECT_TRUE(vazia.isNull());
}

TEST_F(Fotos, GravarReduzEGuardaJpeg)
{
    QImage img = Ruido(2048, 1024);
    ASSERT_TRUE(GravarFotoNoCampo(Foto(), img));
    // The caller's own image is reduced, not just the stored copy: 2048 x 1024 halves to 1024 x
    // 512 in both.
    EXPECT_EQ(img.size(), QSize(1024, 512));
    EXPECT_EQ(Decodificar(Foto().comoBytes()).size(), QSize(1024, 512));
    QImage vazia;
    EXPECT_FALSE(GravarFotoNoCampo(Foto(), vazia));
    EXPECT_TRUE(Log().contains(QStringLiteral("1024x512, ")));
}

TEST(FiltroDeImagens, OfereceOsFormatosLidos)
{
    // Both spellings of the JPEG extension are needed, since a file dialog matches names by
    // pattern.
    const QString filtro = FiltroDeImagens();
    for (const char* f : {"*.png", "*.jpg", "*.jpeg", "*.bmp"})
        EXPECT_TRUE(filtro.contains(QLatin1String(f))) << filtro.toStdString();
}

} // namespace
