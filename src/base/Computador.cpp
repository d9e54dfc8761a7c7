/*
 * Derives the computer name from gethostname, giving LOCALHOST when the call fails or nothing
 * remains before the first dot.
 */
#include "base/Computador.h"

#include <unistd.h>

namespace kalvo {

QString NomeDoComputador()
{
    char nome[256] = {};
    if (gethostname(nome, sizeof nome - 1) != 0)
        return QStringLiteral("LOCALHOST");
    QString s = QString::fromLocal8Bit(nome);
    const qsizetype ponto = s.indexOf('.');
    if (ponto >= 0)
        s.truncate(ponto);
    s = s.trimmed().toUpper().left(15);
    return s.isEmpty() ? QStringLiteral("LOCALHOST") : s;
}

} // namespace kalvo
