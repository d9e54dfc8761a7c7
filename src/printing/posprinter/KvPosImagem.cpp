/*
 * Converts pictures and rows of text digits to a packed one-bit raster, and cuts that raster into
 * column bytes. Each source starts from a white raster and sets its black dots with MarcarPreto,
 * while PontoPreto reads them back for the columns. Both depend on the row length of
 * BytesPorLinha, so the layout can only change in all three at once. Input without a picture gives
 * an empty raster.
 */
#include "printing/posprinter/KvPosImagem.h"

#include <QImage>
#include <QList>
#include <QtEndian>

namespace kalvo {

namespace {
// Pure red weighs 76 and prints black; yellow weighs 226 and stays white.
bool Preto(QRgb cor)
{
    if (qAlpha(cor) < 128)
        return false;
    // in hundredths, so that a grey of 128 does not fall to 127.99
    return (30 * qRed(cor) + 59 * qGreen(cor) + 11 * qBlue(cor)) / 100 <= 127;
}

int BytesPorLinha(int largura)
{
    // Rounds up to whole bytes: 9 dots take 2 bytes, the last 7 bits unused.
    return (largura + 7) / 8;
}

bool PontoPreto(const TKvRaster& r, int x, int y)
{
    // Dots past the right or lower edge read as white, which completes the last slice of a
    // picture. Negative coordinates are not caught.
    if (x >= r.Largura || y >= r.Altura)
        return false;
    const auto byte = quint8(r.Dados.at(qsizetype(y) * BytesPorLinha(r.Largura) + x / 8));
    // Dot 10 of a row is in its second byte, under the mask 0x20.
    return (byte & (0x80 >> (x % 8))) != 0;
}

// Checks no bounds; the callers stay within the size they gave RasterBranco.
void MarcarPreto(TKvRaster& r, int x, int y)
{
    char& byte = r.Dados[qsizetype(y) * BytesPorLinha(r.Largura) + x / 8];
    byte = char(quint8(byte) | (0x80 >> (x % 8)));
}

// A white raster of that size.
TKvRaster RasterBranco(int largura, int altura)
{
    TKvRaster r;
    r.Largura = largura;
    r.Altura = altura;
    // Widened before multiplying, so that a large picture does not overflow int.
    r.Dados = QByteArray(qsizetype(BytesPorLinha(largura)) * altura, '\0');
    return r;
}
} // namespace

TKvRaster ImagemParaRaster(const QImage& AImagem)
{
    if (AImagem.isNull())
        return {};
    // This format holds each dot as one QRgb, which the cast of the scan line below requires.
    const QImage img = AImagem.convertToFormat(QImage::Format_ARGB32);
    TKvRaster r = RasterBranco(img.width(), img.height());
    for (int y = 0; y < r.Altura; ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < r.Largura; ++x)
            if (Preto(linha[x]))
                MarcarPreto(r, x, y);
    }
    return r;
}

TKvRaster BmpParaRaster(const QByteArray& ABMP)
{
    QImage img;
    if (!img.loadFromData(ABMP, "BMP"))
        return {};
    return ImagemParaRaster(img);
}

TKvRaster AsciiArtParaRaster(const QByteArray& AArte)
{
    QList<QByteArray> linhas;
    int largura = 0;
    for (QByteArray linha : AArte.split('\n')) {
        // Trimming removes carriage returns and indentation. A blank line is dropped, so a white
        // row has to be written with characters such as "0".
        linha = linha.trimmed();
        if (linha.isEmpty())
            continue;
        largura = qMax(largura, int(linha.size()));
        linhas << linha;
    }
    if (linhas.isEmpty())
        return {};
    TKvRaster r = RasterBranco(largura, int(linhas.size()));
    for (int y = 0; y < r.Altura; ++y)
        for (int x = 0; x < int(linhas[y].size()); ++x)
            if (linhas[y].at(x) == '1')
                MarcarPreto(r, x, y);
    return r;
}

QByteArray RasterParaColunas(const TKvRaster& ARaster, int topo, int pontos)
{
    // With 24 dots a column takes 3 bytes, so column x starts at byte 3x and its byte b covers the
    // 8 rows from topo + 8b.
    const int bytes = pontos / 8;
    QByteArray r(qsizetype(ARaster.Largura) * bytes, '\0');
    for (int x = 0; x < ARaster.Largura; ++x)
        for (int b = 0; b < bytes; ++b) {
            quint8 v = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (PontoPreto(ARaster, x, topo + b * 8 + bit))
                    v |= quint8(0x80 >> bit);
            r[qsizetype(x) * bytes + b] = char(v);
        }
    return r;
}

bool EhBmpMonocromatico(const QByteArray& ACabecalho)
{
    // The last field read below is 2 bytes at offset 28, so 30 bytes are the least that will do.
    if (ACabecalho.size() < 30 || !ACabecalho.startsWith("BM"))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(ACabecalho.constData());
    return qFromLittleEndian<quint16>(p + 26) == 1 && qFromLittleEndian<quint16>(p + 28) == 1;
}

} // namespace kalvo
