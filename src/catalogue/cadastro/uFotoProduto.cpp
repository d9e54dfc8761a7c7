/*
 * Gets a product's photo from the local cache or the web, prepares one from a picture file, and
 * writes the bytes to the product rows. A download tries the cache first, then the photo's own
 * address, then the image proxy, and the bytes must decode as an image before they are cached as
 * JPEG. Photos picked from a file take another path: they are drawn into a fixed square and
 * encoded as a bitmap. No state is kept between calls except the cache files, one per GTIN.
 */
#include "catalogue/cadastro/uFotoProduto.h"

#include "base/Programa.h"
#include "catalogue/cadastro/uConsultaCodigoBarras.h"
#include "data/module/uDados.h"
#include "dfe/transport/KvHttpTroca.h"
#include "platform/db/Consulta.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

namespace kalvo {

namespace {

constexpr int kMaximoRedirecionamentos = 5;
// A photo that keeps trickling in is given up after this.
constexpr int kPrazoDaFotoMs = 20000;

// Both the direct and the proxy request start from here, so they share the same limits on time,
// size and redirects.
TKvPedidoHttp PedidoDeFoto(const QString& url, const TEnderecosCosmos& e)
{
    TKvPedidoHttp p;
    p.url = url;
    p.redirecionamentos = kMaximoRedirecionamentos;
    p.tempoConexaoMs = kConexaoCosmosMs;
    p.tempoLimiteMs = kLeituraCosmosMs;
    p.prazoTotalMs = kPrazoDaFotoMs;
    p.maximoDoCorpo = kMaximoDaFoto + 1; // a larger body is refused as it arrives
    p.arquivoCA = e.ArquivoCA;
    p.caSomaSistema = true;
    return p;
}

// Tells only that a whole reply arrived. A 404 page also passes, so the status has to be tested
// apart.
bool Respondeu(const TKvRespostaHttp& r) { return r.completou && !r.cortada; }

// The image in the body, and its bytes as JPEG (as they came when they already are).
bool LerImagem(const QByteArray& corpo, QImage& imagem, QByteArray& jpeg)
{
    if (corpo.isEmpty() || corpo.size() > kMaximoDaFoto)
        return false;
    QBuffer b;
    b.setData(corpo);
    b.open(QIODevice::ReadOnly);
    QImageReader leitor(&b);
    // The buffer has no file name, so the format is detected from the content, whatever the
    // address or the server called it.
    const QByteArray formato = leitor.format();
    if (!leitor.read(&imagem) || imagem.isNull())
        return false;
    // Bytes that are already JPEG are kept untouched, which avoids the loss of a second
    // compression.
    if (formato == "jpeg" || formato == "jpg") {
        jpeg = corpo;
        return true;
    }
    if (imagem.hasAlphaChannel()) {
        // JPEG has no transparency: what was see-through becomes white, not black.
        QImage fundo(imagem.size(), QImage::Format_RGB32);
        fundo.fill(Qt::white);
        QPainter pintor(&fundo);
        pintor.drawImage(0, 0, imagem);
        pintor.end();
        imagem = fundo;
    }
    QBuffer saida(&jpeg);
    saida.open(QIODevice::WriteOnly);
    return imagem.save(&saida, "JPG", 95);
}

} // namespace

QString PastaDoCacheDeFotos() { return PastaDoPrograma() + QStringLiteral("imgProdutos"); }

QString ArquivoDaFotoEmCache(const QString& gtin) { return PastaDoCacheDeFotos() + u'/' + gtin + QStringLiteral(".jpg"); }

QString EnderecoDaFoto(const QString& url)
{
    QString u = url.trimmed();
    if (!u.contains(QLatin1String("http"), Qt::CaseInsensitive) && u.startsWith(QLatin1String("//")))
        u.prepend(QStringLiteral("https:"));
    // The address comes from the answer: only the web, never a local file or another protocol.
    const QUrl q(u);
    const QString esquema = q.scheme().toLower();
    if (!q.isValid() || q.host().isEmpty() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        return {};
    return u;
}

QString EnderecoNoProxy(const QString& proxy, const QString& url)
{
    QString endereco = url;
    for (const QLatin1String esquema : {QLatin1String("https://"), QLatin1String("http://")}) {
        const qsizetype i = endereco.indexOf(esquema, 0, Qt::CaseInsensitive);
        if (i >= 0) {
            endereco.remove(i, esquema.size());
            break;
        }
    }
    return proxy + QStringLiteral("/?url=") + endereco + QStringLiteral("&w=500&output=jpg&bg=white&q=95&we=1");
}

QUrl EnderecoDaBuscaDeImagens(const QString& busca, const QString& descricao)
{
    // The search address is taken as already encoded and only the description is escaped, so a
    // space becomes %20 and an "&" cannot start another parameter. In strict mode a malformed
    // search address gives an invalid QUrl instead of a corrected one.
    return QUrl::fromEncoded(busca.trimmed().toUtf8() + QUrl::toPercentEncoding(descricao.trimmed()), QUrl::StrictMode);
}

bool BaixarFotoParaArquivo(const QString& url, const QString& gtin, const TEnderecosCosmos& e, TFotoBaixada& foto)
{
    foto = {};
    try {
        const QString arquivo = ArquivoDaFotoEmCache(gtin);
        QDir().mkpath(PastaDoCacheDeFotos());
        // The cache is consulted before the address is even checked, so a cached photo is served
        // with an empty address too, and a photo changed on the web is not noticed while the file
        // exists. A file that does not decode falls through to the download, which replaces it.
        if (QFileInfo::exists(arquivo)) {
            QImage guardada;
            QFile f(arquivo);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                if (guardada.loadFromData(bytes, "JPG")) {
                    foto.jpeg = bytes;
                    foto.imagem = guardada;
                    foto.arquivo = arquivo;
                    foto.doCache = true;
                    return true;
                }
            }
        }
        const QString endereco = EnderecoDaFoto(url);
        if (endereco.isEmpty())
            return false;

        TKvPedidoHttp direto = PedidoDeFoto(endereco, e);
        direto.agente = QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                       "Gecko) Chrome/120.0.0.0 Safari/537.36");
        direto.cabecalhos << QStringLiteral("Referer: ") + e.Site + QStringLiteral("/produtos/") + gtin
                          << QStringLiteral("Accept: image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8")
                          << QStringLiteral("Sec-Fetch-Dest: image") << QStringLiteral("Sec-Fetch-Mode: no-cors")
                          << QStringLiteral("Sec-Fetch-Site: cross-site");
        TKvRespostaHttp r = TrocarHttp(direto);
        // The proxy is a second try for an incomplete reply, a 403 or an empty body. A 404 with a
        // body does not use it. Its reply replaces the first one, so the status test below judges
        // whichever came last.
        if ((!Respondeu(r) || r.status == 403 || r.corpo.isEmpty()) && !e.ProxyImagens.isEmpty()) {
            TKvPedidoHttp proxy = PedidoDeFoto(EnderecoNoProxy(e.ProxyImagens, endereco), e);
            proxy.agente = QStringLiteral("Mozilla/5.0");
            r = TrocarHttp(proxy);
        }
        if (!Respondeu(r) || r.status != 200)
            return false;
        QImage imagem;
        QByteArray jpeg;
        // Decoded before the cache file is opened, so an error page sent with status 200 is never
        // stored as a photo.
        if (!LerImagem(r.corpo, imagem, jpeg))
            return false;
        // QSaveFile replaces the target only on commit, so an interrupted write leaves no half
        // photo for the next call to find. The result is filled in after that, and a failure
        // returns it empty.
        QSaveFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size() || !f.commit())
            return false;
        foto.jpeg = jpeg;
        foto.imagem = imagem;
        foto.arquivo = arquivo;
        return true;
    } catch (...) {
        foto = {};
        return false;
    }
}

QImage FotoDoArquivo(const QString& arquivo)
{
    QImageReader leitor(arquivo);
    // Applies the orientation stored in the file, without which many camera photos would be drawn
    // lying on their side.
    leitor.setAutoTransform(true);
    const QImage origem = leitor.read();
    if (origem.isNull())
        return {};
    // The white base shows through where the picture is transparent. A 600x300 picture ends up
    // squeezed to half its width.
    QImage quadro(kLadoDaFoto, kLadoDaFoto, QImage::Format_RGB32);
    quadro.fill(Qt::white);
    QPainter p(&quadro);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, kLadoDaFoto, kLadoDaFoto), origem);
    p.end();
    return quadro;
}

QByteArray BytesDoBitmap(const QImage& imagem)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // A null image writes nothing, and the empty result makes GravarFotoNosProdutos clear the
    // column.
    imagem.save(&b, "BMP");
    return bytes;
}

QString FiltroDeImagens()
{
    struct Tipo {
        const char* nome;
        const char* formato;
        const char* extensoes;
    };
    // Vector formats and TIFF have no reader in this build's Qt.
    static const Tipo tipos[] = {
        {"GIF", "gif", "*.gif"},           {"PNG", "png", "*.png"},    {"JPEG", "jpeg", "*.jpg *.jpeg"},
        {"Bitmap", "bmp", "*.bmp"},        {"Ícone", "ico", "*.ico"},
    };
    const QList<QByteArray> lidos = QImageReader::supportedImageFormats();
    QStringList entradas, todas;
    for (const Tipo& t : tipos) {
        // A kind whose reader is not available at run time is left out of its own entry and of the
        // combined one.
        if (!lidos.contains(QByteArray(t.formato)))
            continue;
        entradas << QString::fromUtf8(t.nome) + QStringLiteral(" (") + QLatin1String(t.extensoes) + u')';
        todas << QLatin1String(t.extensoes);
    }
    // Put first so that the dialog starts on it. The ";;" below is the separator Qt's file dialogs
    // expect between entries.
    entradas.prepend(QStringLiteral("Todas as imagens (") + todas.join(u' ') + u')');
    return entradas.join(QStringLiteral(";;"));
}

void GravarFotoNosProdutos(TDados& dados, const QList<qint64>& produtos, const QByteArray& foto)
{
    db::Transacao& tr = dados.Transacao();
    for (const qint64 codigo : produtos) {
        db::Consulta q(tr, QStringLiteral("update PRODUTO set FOTO = :FOTO where CODIGO = :CODIGO"));
        // Empty bytes are bound as NULL, which removes the photo from the product. If a later
        // product fails, the rows already updated wait in the transaction for the caller to commit
        // or undo.
        q.param(QStringLiteral("FOTO"), foto.isEmpty() ? QVariant() : QVariant(foto));
        q.param(QStringLiteral("CODIGO"), codigo);
        q.executar();
    }
}

} // namespace kalvo
