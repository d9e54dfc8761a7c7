/*
 * Strips secrets from log text in two passes. Values the caller already knows are replaced
 * literally first; three case-insensitive patterns then find what remains by header name, JSON key
 * or form key, keeping the key and masking its value. Each pattern is compiled once, on first use.
 */
#include "payments/pix/psp/KvPixLogSeguro.h"

#include <QRegularExpression>

#include <algorithm>

namespace kalvo::pix {

namespace {

const QRegularExpression& ReCabecalho()
{
    // The scheme word is an optional group of its own, so "Authorization: Bearer abc" becomes
    // "Authorization:Bearer ****".
    static const QRegularExpression re(QStringLiteral(R"(((?:Proxy-)?Authorization)[ \t]*:[ \t]*(Bearer[ \t]+|Basic[ \t]+)?[^\s][^\r\n]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Keys whose value is a secret, in JSON bodies and forms.
const QString ChavesSecretas = QStringLiteral("access_token|refresh_token|id_token|client_secret|password|senha|token|private_key");

const QRegularExpression& ReJson()
{
    // A backslash escape counts as part of the value, so an escaped quote does not end the match
    // and leave the tail readable.
    static const QRegularExpression re(QStringLiteral("\"(") + ChavesSecretas + QStringLiteral(R"re()"\s*:\s*"(?:[^"\\]|\\.)*")re"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& ReForm()
{
    // The key must open the text or follow &, ? or whitespace; that character is captured so the
    // replacement can put it back.
    static const QRegularExpression re(QStringLiteral(R"re((^|[&?\s])()re") + ChavesSecretas + QStringLiteral(R"re()=[^&\s]*)re"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

QString MascararLinhaPIX(const QString& texto, const QStringList& segredos)
{
    const QString mascara = QString::fromLatin1(MascaraPIX);
    QString r = texto;
    // Longest first, so a secret that holds another is masked whole.
    QStringList valores;
    for (const QString& s : segredos)
        if (!s.trimmed().isEmpty())
            valores << s;
    std::sort(valores.begin(), valores.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& s : std::as_const(valores))
        r.replace(s, mascara);
    r.replace(ReCabecalho(), QStringLiteral("\\1:\\2") + mascara);
    r.replace(ReJson(), QStringLiteral("\"\\1\":\"") + mascara + QLatin1Char('"'));
    r.replace(ReForm(), QStringLiteral("\\1\\2=") + mascara);
    return r;
}

} // namespace kalvo::pix
