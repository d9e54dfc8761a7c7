#pragma once

// The package file: its digest, whether it is a zip, and its unpacking into the waiting folder.

#include "base/Excecoes.h"

#include <QString>

namespace kalvo {

// The package is not one the updater may unpack (unsafe entry, sizes past the limit, or not a
// zip at all); the message is the operator's text.
class EPacoteInvalido : public Exception {
public:
    EPacoteInvalido() : Exception(QStringLiteral("O arquivo baixado não é um pacote válido.")) {}
};

// Declared sizes of a package's entries added up may not pass this.
constexpr qint64 kLimiteDescompactado = qint64(2) << 30;

// SHA-256 of the file as 64 lower-case hexadecimal characters; throws when it cannot be read.
QString Sha256DoArquivo(const QString& aArquivo);

// The file opens as a zip archive.
bool ZipValido(const QString& aArquivo);

// Unpacks the whole archive into aPasta (created), keeping its folders. Every entry is checked
// before anything is written: "..", an absolute path, a drive letter, a backslash or a symbolic
// link, or declared sizes past the limit, refuse the package; so does an entry inflating past its
// declared size. Files get 0644, 0755 when the entry's Unix mode has an execute bit; the entry
// named aExecutavel at the root always 0755. Throws EPacoteInvalido on a refusal (what was
// written stays for the caller to delete).
void ExtrairPacote(const QString& aArquivo, const QString& aPasta, const QString& aExecutavel,
                   qint64 aLimite = kLimiteDescompactado);

} // namespace kalvo
