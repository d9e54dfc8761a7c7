/*
 * Tests the way pictures become printer commands and the height calculations for page mode. Small
 * pictures are built in memory, as a hand-made one-bit BMP or as lines of "1" and "0", and most
 * reach the printer through a tag or a direct call. The bytes on the FILE port are compared with
 * one known raster command, whatever the source was, or with column slices when raster printing is
 * switched off. The last tests call the conversion and height functions without a port.
 */
#include "ImpressoraEmArquivo.h"
#include "printing/posprinter/KvPosImagem.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

using namespace kalvo;
using kalvo::teste::TextoDaFalha;

namespace {
// A one-bit BMP as paint programs write it: rows bottom-up, each padded to 4 bytes; index 0
// black, 1 white. linhas holds "1" for a black dot.
QByteArray Bmp1Bit(const QStringList& linhas)
{
    // The list must not be empty and every row must be at least as long as the first, which sets
    // the width.
    const int w = int(linhas.first().size());
    const int h = int(linhas.size());
    // Rounds up to whole groups of 32 bits: for 10 dots (10 + 31) / 32 is 1, so a row takes 4
    // bytes.
    const int porLinha = ((w + 31) / 32) * 4;
    QByteArray pixels;
    for (int y = h - 1; y >= 0; --y) {
        QByteArray linha(porLinha, '\0');
        // Bits are set for white, since index 1 is white. "1000000001" becomes 7F 80 00 00; the
        // padding stays zero.
        for (int x = 0; x < w; ++x)
            if (linhas[y].at(x) != u'1')
                linha[x / 8] = char(quint8(linha[x / 8]) | (0x80 >> (x % 8)));
        pixels += linha;
    }
    // 62 bytes are the 14 of the file header, the 40 of the information header and 8 of palette,
    // so the pixels start at offset 62.
    QByteArray cab(62, '\0');
    auto* p = reinterpret_cast<uchar*>(cab.data());
    p[0] = 'B';
    p[1] = 'M';
    // qToLittleEndian writes through a pointer that need not be aligned, which offsets such as 2,
    // 10 and 18 require.
    qToLittleEndian<quint32>(quint32(62 + pixels.size()), p + 2);
    qToLittleEndian<quint32>(62, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(w, p + 18);
    // A positive height tells the reader that the rows are stored bottom-up, matching the loop
    // above.
    qToLittleEndian<qint32>(h, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(1, p + 28);
    qToLittleEndian<quint32>(quint32(pixels.size()), p + 34);
    p[58] = p[59] = p[60] = 0xFF; // palette: black, then white
    return cab + pixels;
}

QByteArray Bmp24Bits()
{
    QImage img(8, 2, QImage::Format_RGB888);
    // The picture is all black, so a refusal can come from the colour format and not from the
    // colours in it.
    img.fill(Qt::black);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return b;
}

// Ten dots need two bytes per raster row, with six spare bits at the end. Black is 1 here, the
// reverse of the BMP palette: the first row is FF C0 and the second 80 40.
const QStringList kDesenho = {QStringLiteral("1111111111"), QStringLiteral("1000000001")};
// kDesenho as a raster command: GS ( L 112 with its 14-byte block, then GS ( L 50 to print it.
const QByteArray kComandoDoDesenho = BytesHex("1D 28 4C 0E 00 30 70 30 01 01 31 0A 00 02 00 FF C0 80 40 1D 28 4C 02 00 30 32");
} // namespace

class ImagensDaImpressora : public kalvo::teste::ImpressoraEmArquivo {
protected:
    void SetUp() override
    {
        ImpressoraEmArquivo::SetUp();
        Preparar();
        Gravar(Pasta() + QStringLiteral("mono.bmp"), Bmp1Bit(kDesenho));
        Gravar(Pasta() + QStringLiteral("cores.bmp"), Bmp24Bits());
        // Begins with the BMP signature but holds no picture, so a check of the first two letters
        // would not be enough.
        Gravar(Pasta() + QStringLiteral("texto.bmp"), "BM nao e imagem");
    }
};

TEST_F(ImagensDaImpressora, SoBmpMonocromaticoEhLogo)
{
    struct Caso {
        const char* arquivo;
        bool valido;
    };
    const Caso casos[] = {{"mono.bmp", true}, {"cores.bmp", false}, {"texto.bmp", false}, {"falta.bmp", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        // The spaces in front must be trimmed, or even the valid file would not be found.
        EXPECT_EQ(TKvPosPrinter::ValidaLogoBmp(QStringLiteral("  ") + Pasta() + QString::fromLatin1(c.arquivo)), c.valido);
    }
    EXPECT_FALSE(TKvPosPrinter::ValidaLogoBmp(QStringLiteral("  ")));

    // An unsuitable file is logged and skipped, with no exception and no byte sent.
    impressora.ImprimirImagemArquivo(Pasta() + QStringLiteral("cores.bmp"));
    EXPECT_EQ(Enviado(), QByteArray());
    EXPECT_TRUE(LinhasDoLog().contains(QStringLiteral("ImprimirImagemArquivo( %1cores.bmp ) é inválido").arg(Pasta())));
    impressora.ImprimirImagemArquivo(Pasta() + QStringLiteral("mono.bmp"));
    EXPECT_EQ(Enviado(), kComandoDoDesenho);
}

TEST_F(ImagensDaImpressora, ConteudoDaTagBmp)
{
    struct Caso {
        QString conteudo;
        QByteArray bytes;
    };
    // The tag accepts drawn rows, a BMP in base64 or a file path, and blank content prints
    // nothing. Rows are trimmed and empty lines ignored. In the third case the widest row sets the
    // width, 11 (0B), and the shorter row is filled with white, so it stays FF C0 while
    // "10000000011" gives 80 60.
    const Caso casos[] = {
        {kDesenho.join(u'\n'), kComandoDoDesenho},
        {QStringLiteral("\n 1111111111\r\n1000000001 \n"), kComandoDoDesenho},
        {QStringLiteral("1111111111\n10000000011"), BytesHex("1D 28 4C 0E 00 30 70 30 01 01 31 0B 00 02 00 FF C0 80 60 1D 28 4C 02 00 30 32")},
        {QString::fromLatin1(Bmp1Bit(kDesenho).toBase64()), kComandoDoDesenho},
        {Pasta() + QStringLiteral("mono.bmp"), kComandoDoDesenho},
        {QStringLiteral("   "), QByteArray()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.conteudo.toStdString());
        EXPECT_EQ(Imprimir(QStringLiteral("<bmp>") + c.conteudo + QStringLiteral("</bmp>")), c.bytes);
    }
    EXPECT_EQ(TextoDaFalha([&] { impressora.Imprimir(QStringLiteral("<bmp>%1texto.bmp</bmp>").arg(Pasta())); }),
              QStringLiteral("Arquivo: %1texto.bmp não é uma imagem válida").arg(Pasta()));
    EXPECT_EQ(TextoDaFalha([&] { impressora.GravarLogoArquivo(Pasta() + QStringLiteral("falta.bmp")); }),
              QStringLiteral("Arquivo: %1falta.bmp não encontrado").arg(Pasta()));

    Limpar();
    // One call takes a complete BMP and the other takes ready raster bits with width and height;
    // both must end in the same command.
    impressora.ImprimirImagemStream(Bmp1Bit(kDesenho));
    impressora.ImprimirImagemRasterStr(BytesHex("FF C0 80 40"), 10, 2);
    EXPECT_EQ(Enviado(), kComandoDoDesenho + kComandoDoDesenho);
}

// Without a second key code the picture goes out in ESC * slices of 24 dots.
TEST_F(ImagensDaImpressora, ImagemEmColunas)
{
    impressora.ConfigLogo().KeyCode2 = 0;
    // Each column is three bytes from top to bottom. A dot in the first row is 80, in the second
    // 40 and in the third 20; columns 2 to 8 are empty, hence 7 x 3 zeros.
    const QStringList art = {QStringLiteral("1000000000"), QStringLiteral("0100000000"), QStringLiteral("0000000001")};
    const QByteArray coluna0 = BytesHex("80 00 00"), coluna1 = BytesHex("40 00 00"), coluna9 = BytesHex("20 00 00");
    QByteArray colunas = coluna0 + coluna1 + QByteArray(7 * 3, '\0') + coluna9;
    EXPECT_EQ(Imprimir(QStringLiteral("<bmp>") + art.join(u'\n') + QStringLiteral("</bmp>")),
              BytesHex("1B 33 10 1B 2A 21 0A 00") + colunas + "\n" + BytesHex("1B 32"));

    // two slices for 30 rows; the spacing of the component comes back at the end
    impressora.SetEspacoEntreLinhas(50);
    QStringList alta;
    for (int i = 0; i < 30; ++i)
        alta << QStringLiteral("1111111111");
    const QByteArray r = Imprimir(QStringLiteral("<bmp>") + alta.join(u'\n') + QStringLiteral("</bmp>"));
    const QByteArray fatia1 = BytesHex("1B 2A 21 0A 00") + QByteArray(30, char(0xFF)) + "\n";
    QByteArray fatia2 = BytesHex("1B 2A 21 0A 00");
    // 30 rows are 24 + 6, so the second slice has six dots at the top of each column: 1111 1100 is
    // FC.
    for (int x = 0; x < 10; ++x)
        fatia2 += BytesHex("FC 00 00");
    EXPECT_EQ(r, BytesHex("1B 33 10") + fatia1 + fatia2 + "\n" + BytesHex("1B 33 32"));
}

TEST(ImagemParaRaster, TonsDeCinza)
{
    QImage img(4, 1, QImage::Format_ARGB32);
    // 127 is the lightest grey that still prints and 128 is already white. The transparent dot
    // stays white although its colour is black, and pure blue is dark enough to print: 1001,
    // padded to 90.
    img.setPixel(0, 0, qRgb(127, 127, 127));
    img.setPixel(1, 0, qRgb(128, 128, 128));
    img.setPixel(2, 0, qRgba(0, 0, 0, 0)); // transparent
    img.setPixel(3, 0, qRgb(0, 0, 255));
    const TKvRaster r = ImagemParaRaster(img);
    EXPECT_EQ(r.Largura, 4);
    EXPECT_EQ(r.Altura, 1);
    EXPECT_EQ(r.Dados, BytesHex("90"));
    // Unreadable data gives an empty raster and no exception.
    EXPECT_TRUE(BmpParaRaster("BM quebrado").Vazio());
}

TEST(AlturasDoModoPagina, QRCodeETexto)
{
    struct Caso {
        int tamanho;
        int altura;
    };
    // The sizes sit on both sides of a step: 19 and 20, 310 and 311. 599 is the last length
    // accepted, and 600 throws.
    for (const Caso& c : {Caso{0, 248}, Caso{19, 248}, Caso{20, 280}, Caso{310, 536}, Caso{311, 568}, Caso{599, 696}}) {
        SCOPED_TRACE(c.tamanho);
        EXPECT_EQ(TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(QByteArray(c.tamanho, 'A')), c.altura);
    }
    EXPECT_EQ(TextoDaFalha([] { TKvPosPrinter::CalcularAlturaQRCodeAlfaNumM(QByteArray(600, 'A')); }),
              QStringLiteral("QRCode muito grande"));

    TKvPosPrinter p;
    // With the default spacing a line takes 62 dots, so 3 lines are 186. Going back, 31 / 62 = 0,5
    // rounds to 0 and 93 / 62 = 1,5 rounds to 2.
    EXPECT_EQ(p.CalcularAlturaTexto(3), 186);
    EXPECT_EQ(p.CalcularLinhasAltura(186), 3);
    EXPECT_EQ(p.CalcularLinhasAltura(31), 0); // halves to even
    EXPECT_EQ(p.CalcularLinhasAltura(93), 2);
    p.SetEspacoEntreLinhas(48);
    // The height depends on the component's spacing: now each line takes 50 dots.
    EXPECT_EQ(p.CalcularAlturaTexto(3), 150);
}
