/*
 * Trims, filters, pads and formats short texts for the fiscal documents, and looks up state codes
 * and the configured local time. The two character filters test ASCII ranges, so digits and
 * letters of other scripts are dropped. TextoEhNumerico builds on the digit filter: a text is
 * numeric when filtering leaves its length unchanged.
 */
#include "dfe/codes/KvDFeUtil.h"

#include "dfe/config/KvDFeConfiguracoes.h"
#include "dfe/codes/dfeConversao.h"

namespace kalvo {

namespace {

bool EhDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool EhLetraAscii(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

QString ApenasDigitos(const QString& texto)
{
    QString r;
    for (QChar c : texto)
        if (EhDigito(c))
            r += c;
    return r;
}

QString ApenasLetrasEDigitos(const QString& texto, bool maiusculas)
{
    QString r;
    for (QChar c : texto)
        if (EhDigito(c) || EhLetraAscii(c))
            r += maiusculas ? c.toUpper() : c;
    return r;
}

QString NormalizarNumeroSerie(const QString& numero)
{
    QString r = numero;
    r.remove(QLatin1Char(' '));
    return r.toUpper().trimmed();
}

QString ComBarraFinal(const QString& pasta)
{
    return pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
}

bool TextoEhNumerico(const QString& texto)
{
    return !texto.isEmpty() && ApenasDigitos(texto).size() == texto.size();
}

QString FormatarNumeroDocumento(const QString& numero)
{
    // The last argument also cuts longer texts, so n has exactly 9 characters and the three groups
    // are full: "1234567890" gives "123.456.789".
    const QString n = numero.trimmed().rightJustified(9, QLatin1Char('0'), true);
    return n.left(3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6, 3);
}

QString AjustarNumeroEndereco(bool completar, const QString& numero)
{
    const QString n = numero.trimmed();
    if (completar && n.size() <= 2 && TextoEhNumerico(n))
        return n.rightJustified(3, QLatin1Char('0'));
    return n;
}

int CodigoDaUF(const QString& sigla)
{
    // Keeps an empty text from matching a code for which the table has no abbreviation.
    if (sigla.size() != 2)
        return 0;
    // The state codes run from 11 to 53; the conversion table is the one list of states.
    for (int codigo = 11; codigo <= 53; ++codigo)
        if (dfeConversao::CodigoUFParaSigla(codigo) == sigla)
            return codigo;
    return 0;
}

QDateTime DataHoraNoFusoDFe(const TConfiguracoes& configuracoes)
{
    const TWebServicesConf& ws = configuracoes.WebServices();
    return AgoraNoFuso(ws.TimeZoneConf, ws.UF());
}

} // namespace kalvo
