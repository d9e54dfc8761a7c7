#pragma once

#include <QByteArray>

namespace kalvo {

class TKvPosPrinter;

// What the receipt printer makes of each tag: the dialect's commands, the column padding of
// the aligned blocks, the settings tags and the font state that follows the tags printed.
class TKvPosTradutorDeTags {
public:
    explicit TKvPosTradutorDeTags(TKvPosPrinter& APosPrinter) : fPosPrinter(APosPrinter) {}

    void AoTraduzirTag(const QByteArray& ATag, QByteArray& TagTraduzida);
    void AoTraduzirTagBloco(const QByteArray& ATag, const QByteArray& ConteudoBloco, QByteArray& BlocoTraduzido);
    void AoAdicionarBlocoResposta(const QByteArray& ConteudoBloco);

private:
    void AtualizarEstadoFonte(const QByteArray& ATag);
    QByteArray TraduzirSimples(const QByteArray& ATag) const;
    QByteArray TraduzirBloco(const QByteArray& ATag, const QByteArray& AConteudo) const;

    TKvPosPrinter& fPosPrinter;
};

// Barcode data as the dialects want it: digits only for the numeric codes (EAN-13 padded or
// cut to 12, EAN-8 to 7, UPC-A to 11, Interleaved 2 of 5 made even), only the characters each
// code accepts for the others; at most 255 characters.
QByteArray AjustarCodBarras(const QByteArray& ABarCode, const QByteArray& ABarCodeTag);

// The image command for the content of "<bmp>": rows of "0" and "1", a BMP in Base64, or the
// name of an image file.
QByteArray ComandoImagemBmp(TKvPosPrinter& APosPrinter, const QByteArray& AConteudo);

} // namespace kalvo
