/*
 * Reduces texts to a plain form for comparing, so that "Ação" and "acao" both become "acao".
 */
#include "shell/theme/fields/uBuscaTema.h"

#include <QLocale>
#include <QString>

namespace kalvo {

namespace {

const QString kComAcento = QStringLiteral("áàâãäéèêëíìîïóòôõöúùûüçñ");
const QString kSemAcento = QStringLiteral("aaaaaeeeeiiiiooooouuuucn");

} // namespace

QString NormalizarBusca(const QString& texto)
{
    QString r = QLocale(QLocale::Portuguese, QLocale::Brazil).toLower(texto);
    for (QChar& c : r) {
        // The two strings pair up by position and must stay equally long. Only single accented
        // characters match; separate combining marks remain.
        const qsizetype i = kComAcento.indexOf(c);
        if (i >= 0)
            c = kSemAcento.at(i);
    }
    return r;
}

bool ComecaComSemAcento(const QString& texto, const QString& prefixo)
{
    return NormalizarBusca(texto).startsWith(NormalizarBusca(prefixo));
}

} // namespace kalvo
