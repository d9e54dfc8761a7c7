#pragma once

// The module width of the NFC-e's QR code when it prints beside the receipt text: narrow
// enough that the text keeps its share of the paper. Pure functions, widths in printer dots.
namespace kalvo {

// The side in modules of the smallest QR version (1 to 14, byte mode, level L) holding that
// many characters; 0 beyond version 14.
int ModulosQRPorTamanho(int Tamanho);
// The margin the text needs beside a QR code the printer measures at Altura dots.
int SobraLateralQR(int Altura, int Largura);
// 6, 5 or 4: the widest module whose code and margin fit in Largura less 24 dots.
int LarguraModuloQRLateral(int Tamanho, int Altura, int Largura);

} // namespace kalvo
