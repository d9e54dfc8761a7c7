/*
 * Brings person photos from a file or a database field into one stored form, an opaque JPEG of
 * limited size. CarregarFotoDoArquivo decodes a file onto white, and GravarFotoNoCampo shrinks,
 * encodes and puts the bytes in the field. NormalizarFotoDoCampo rereads a stored photo and passes
 * it through the same writing step when it is not already a small JPEG. Failures that are
 * exceptions are caught and logged, and the caller gets false.
 */
#include "people/fotos/uFotos.h"

#include "base/Excecoes.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QVariant>
#include <cmath>

namespace kalvo::fotos {

namespace {

const QString kArea = QStringLiteral("Foto");

// The picture drawn on white: the stored photo has no transparency to lose.
QImage SobreBranco(const QImage& origem)
{
    QImage r(origem.size(), QImage::Format_RGB888);
    // A new QImage holds undefined pixels, so it is filled before drawing; transparent areas of
    // the source then come out white.
    r.fill(Qt::white);
    QPainter p(&r);
    p.drawImage(0, 0, origem);
    p.end();
    return r;
}

// Qt's allocation limit stays on for every reader, so a crafted file cannot claim gigabytes.
QImage LerImagem(QImageReader& leitor)
{
    // In Qt a limit of 0 means no limit; then 256 MB is set. The setting is static, so it holds
    // for the other image readers of the process too.
    if (QImageReader::allocationLimit() <= 0)
        QImageReader::setAllocationLimit(256);
    return leitor.read();
}

} // namespace

QString FiltroDeImagens()
{
    QStringList padroes;
    for (const QByteArray& formato : QImageReader::supportedImageFormats())
        padroes << QStringLiteral("*.") + QString::fromLatin1(formato).toLower();
    padroes.removeDuplicates();
    return QStringLiteral("Imagens (") + padroes.join(u' ') + QStringLiteral(");;Todos os arquivos (*)");
}

bool CarregarFotoDoArquivo(const QString& nomeArquivo, QImage& bitmap)
{
    try {
        QImageReader leitor(nomeArquivo);
        // Applies the orientation stored in the file, so a photo taken with the camera turned
        // comes out upright.
        leitor.setAutoTransform(true);
        const QImage imagem = LerImagem(leitor);
        if (imagem.isNull()) {
            LogErro(kArea, QStringLiteral("carregar arquivo"),
                    nomeArquivo + QStringLiteral(" | ") + leitor.errorString());
            return false;
        }
        // Assigned only after a successful read; on failure the caller's picture stays as it was.
        bitmap = SobreBranco(imagem);
        return true;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("carregar arquivo"), nomeArquivo + QStringLiteral(" | ") + MensagemDaExcecao(e));
        return false;
    }
}

void ReduzirBitmap(QImage& bitmap, int maximo)
{
    if (bitmap.isNull() || maximo < 1 || (bitmap.width() <= maximo && bitmap.height() <= maximo))
        return;
    // The longer side sets the scale. For 4000x3000 and a maximum of 1000 it is 0.25, giving
    // 1000x750. For 5000x2 the height would round to 0, so each side is kept at 1 or more.
    const double escala = double(maximo) / double(std::max(bitmap.width(), bitmap.height()));
    // The default rounding mode takes halves to the even neighbour.
    const int largura = std::max(1, int(std::nearbyint(bitmap.width() * escala)));
    const int altura = std::max(1, int(std::nearbyint(bitmap.height() * escala)));
    bitmap = bitmap.scaled(largura, altura, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_RGB888);
}

bool GravarFotoNoCampo(db::Campo& campo, QImage& bitmap)
{
    if (bitmap.isNull())
        return false;
    try {
        // Works on the caller's own image, which is therefore the reduced one afterwards.
        ReduzirBitmap(bitmap, kLadoMaximo);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter escritor(&buffer, "jpeg");
        escritor.setQuality(kQualidadeJpeg);
        // Throwing sends an encoder failure to the same catch as the rest, and the field is not
        // touched because it is set only after this.
        if (!escritor.write(bitmap.convertToFormat(QImage::Format_RGB888)))
            throw Exception(escritor.errorString());
        campo.definir(QVariant(jpeg));
        LogInfo(kArea, QStringLiteral("foto gravada"),
                QStringLiteral("%1x%2, %3 bytes no blob").arg(bitmap.width()).arg(bitmap.height()).arg(jpeg.size()));
        return true;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("gravar foto"), MensagemDaExcecao(e));
        return false;
    }
}

bool NormalizarFotoDoCampo(db::Campo& campo)
{
    try {
        if (campo.nulo())
            return false;
        const QByteArray antes = campo.comoBytes();
        if (antes.isEmpty())
            return false;
        // FF D8 opens every JPEG. One that is small enough stays as it is, since encoding it again
        // would only lose quality.
        if (antes.startsWith("\xFF\xD8") && antes.size() <= kBytesSemRegravar)
            return false;
        QBuffer buffer;
        buffer.setData(antes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader leitor(&buffer);
        const QImage imagem = LerImagem(leitor);
        if (imagem.isNull())
            return false;
        QImage branco = SobreBranco(imagem);
        // True is returned only when the field was rewritten; false covers an empty field, a photo
        // left as it was and a failure alike.
        if (!GravarFotoNoCampo(campo, branco))
            return false;
        LogInfo(kArea, QStringLiteral("foto normalizada"),
                QStringLiteral("%1x%2, de %3 para %4 bytes")
                    .arg(imagem.width())
                    .arg(imagem.height())
                    .arg(antes.size())
                    .arg(campo.comoBytes().size()));
        return true;
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("normalizar foto"), MensagemDaExcecao(e));
        return false;
    }
}

} // namespace kalvo::fotos
