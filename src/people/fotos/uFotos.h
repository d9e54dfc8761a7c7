#pragma once

#include <QString>

class QImage;

// A person's photo: read from a picture file or the camera, shrunk and stored as a small JPEG
// in a blob field. The routines never raise: they log under "Foto" and answer False.
// A namespace of their own: the data module's seam of the same name calls the last one.
namespace kalvo {
namespace db {
class Campo;
}

namespace fotos {

// A stored photo: a JPEG of this quality whose longer side is at most kLadoMaximo pixels; a JPEG
// blob of at most kBytesSemRegravar is left as it is, so saving a person does not degrade it.
inline constexpr int kLadoMaximo = 1024;
inline constexpr int kQualidadeJpeg = 85;
inline constexpr int kBytesSemRegravar = 307200;

// The open-dialog filter of every picture format that can be read.
QString FiltroDeImagens();
// The file drawn at the top left of a white 24-bit picture of its size (transparent parts white).
bool CarregarFotoDoArquivo(const QString& nomeArquivo, QImage& bitmap);
// Shrinks in place so that the longer side is `maximo` (sides rounded half to even); nothing for
// an empty picture, a `maximo` below 1 or a picture already within it.
void ReduzirBitmap(QImage& bitmap, int maximo);
// Shrinks the picture to kLadoMaximo and stores it as a JPEG in the field.
bool GravarFotoNoCampo(db::Campo& campo, QImage& bitmap);
// Rewrites the blob when it is not a small JPEG; True when it rewrote it. A blob that is no
// picture stays as it was.
bool NormalizarFotoDoCampo(db::Campo& campo);

} // namespace fotos
} // namespace kalvo
