#pragma once

#include <QByteArray>

class QImage;

namespace kalvo {

// Image conversion of the receipt printer. The raster: rows from top to bottom, each
// ceil(width / 8) bytes, the leftmost dot of each eight the most significant bit, a set bit a
// black dot. A colour or grey dot is black when trunc(0.3 red + 0.59 green + 0.11 blue) is
// 127 or less; a transparent dot is white.
struct TKvRaster {
    QByteArray Dados;
    int Largura = 0;
    int Altura = 0;
    bool Vazio() const { return Dados.isEmpty() || Largura <= 0 || Altura <= 0; }
};

TKvRaster ImagemParaRaster(const QImage& AImagem);
// A BMP file in memory; an empty raster when it is no readable picture.
TKvRaster BmpParaRaster(const QByteArray& ABMP);
// One text line per row of dots, "1" black and anything else white; shorter rows are
// completed with white up to the longest.
TKvRaster AsciiArtParaRaster(const QByteArray& AArte);

// Columns of the rows topo .. topo + pontos - 1 (pontos a multiple of 8), left to right, each
// column pontos / 8 bytes from the top, the top dot the most significant bit; rows below the
// picture are white. ESC * 33 slices are 24 dots, the legacy logo one slice of the whole picture.
QByteArray RasterParaColunas(const TKvRaster& ARaster, int topo, int pontos);

// A BMP header of one plane and one bit per dot.
bool EhBmpMonocromatico(const QByteArray& ACabecalho);

} // namespace kalvo
