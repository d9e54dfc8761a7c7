/*
 * Reduces free text to a payer's phone digits or e-mail by its form alone; an empty result lets
 * PreencherContatoPagador fall back from the mobile number to the phone.
 */
#include "data/services/uContatoPagador.h"

namespace kalvo {

QString FoneDoPagador(const QString& texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit() && c.unicode() < 128)
            d += c;
    // The length is tested too, so an 11-digit number whose area code is 55 keeps it.
    if (d.size() == 13 && d.startsWith(QLatin1String("55")))
        d = d.mid(2);
    else if (d.size() == 12 && d.startsWith(u'0'))
        d = d.mid(1);
    return d.size() == 10 || d.size() == 11 ? d : QString();
}

QString EmailDoPagador(const QString& texto)
{
    const QString e = texto.trimmed();
    const qsizetype arroba = e.indexOf(u'@');
    if (arroba < 1 || !e.mid(arroba).contains(u'.'))
        return {};
    for (const QChar c : e)
        if (c.isSpace())
            return {};
    return e;
}

} // namespace kalvo
