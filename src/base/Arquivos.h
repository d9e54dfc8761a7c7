#pragma once

#include <QByteArray>
#include <QString>

namespace kalvo {

// The operator's text for an errno of a file operation ("sem permissão na pasta ou no arquivo").
QString MotivoDoErro(int erro);

// write(2) until every byte is out (retrying interrupted calls); false on an error, errno set.
bool EscreverTudo(int fd, const QByteArray& bytes);

// Replaces a file whole: a temporary file beside it, flushed, renamed over it, then the folder
// flushed, so that a crash leaves either the old file or the new one. A link keeps pointing at
// the replaced file; the old permissions stay. Throws kalvo::Exception naming the file.
void SubstituirArquivo(const QString& arquivo, const QByteArray& bytes);

} // namespace kalvo
