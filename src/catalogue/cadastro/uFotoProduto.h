#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

// The product photo without a window: the barcode's cache beside the executable, the download
// of a photo address from the outside base (straight, then through the image proxy), a photo
// file drawn into the stored square, the file filter and the image search address.
namespace kalvo {

class TDados;
struct TEnderecosCosmos;

// "imgProdutos" in the program folder, and the GTIN's file in it.
QString PastaDoCacheDeFotos();
QString ArquivoDaFotoEmCache(const QString& gtin);

// The address to fetch: "//host/x" gets "https:"; anything but http or https gives empty.
QString EnderecoDaFoto(const QString& url);
// The image proxy's address for a photo address (its scheme dropped).
QString EnderecoNoProxy(const QString& proxy, const QString& url);
// The web image search for a description, percent-encoded after the search address.
QUrl EnderecoDaBuscaDeImagens(const QString& busca, const QString& descricao);

// A larger answer is no photo.
inline constexpr qsizetype kMaximoDaFoto = 5 * 1024 * 1024;

struct TFotoBaixada {
    QByteArray jpeg;
    QImage imagem;
    QString arquivo; // the cache file
    bool doCache = false;
};
// The cache when it holds a readable photo; otherwise the download, kept in the cache. False
// (and no file) when no image came; never throws.
bool BaixarFotoParaArquivo(const QString& url, const QString& gtin, const TEnderecosCosmos& enderecos,
                           TFotoBaixada& foto);

// The side of the square a photo file is drawn into (the proportions are not kept).
inline constexpr int kLadoDaFoto = 300;
// The file drawn stretched into the square; null when it cannot be read.
QImage FotoDoArquivo(const QString& arquivo);
// What FOTO stores for a photo drawn from a file: a bitmap.
QByteArray BytesDoBitmap(const QImage& imagem);
// The picture-file dialog's filter: one entry per kind this build reads.
QString FiltroDeImagens();

// FOTO of each product, one row at a time, on the central transaction (the caller commits).
void GravarFotoNosProdutos(TDados& dados, const QList<qint64>& produtos, const QByteArray& foto);

} // namespace kalvo
