/*
 * Rewrites SQL text in one pass from left to right: each ":NAME" becomes a "?" and its name joins
 * a list. Quoted text, quoted identifiers and both kinds of comment are copied whole, so a colon
 * or question mark inside them is not taken for a marker. The list gets one entry per marker, in
 * order, which lets values be matched to markers by position.
 */
#include "platform/db/Parametros.h"

#include "platform/db/ErroBanco.h"

namespace kalvo::db {

namespace {
bool inicioDeNome(QChar c) { return c.isLetter() || c == '_'; }
bool parteDeNome(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }
} // namespace

SqlPreparado PrepararParametros(const QString& sql)
{
    SqlPreparado r;
    r.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"') {
            const qsizetype inicio = i++;
            for (;;) {
                if (i >= n)
                    throw ErroUsoBanco(QStringLiteral("SQL com aspas sem fechamento a partir da posição %1.").arg(inicio + 1));
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) { // doubled quote inside
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            r.sql += QStringView(sql).mid(inicio, i - inicio);
            continue;
        }
        if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            // The line break is left for the next turn of the loop; a comment on the last line
            // runs to the end of the text.
            const qsizetype fim = sql.indexOf('\n', i);
            const qsizetype ate = fim < 0 ? n : fim;
            r.sql += QStringView(sql).mid(i, ate - i);
            i = ate;
            continue;
        }
        if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            const qsizetype fim = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (fim < 0)
                throw ErroUsoBanco(QStringLiteral("SQL com comentário sem fechamento a partir da posição %1.").arg(i + 1));
            r.sql += QStringView(sql).mid(i, fim + 2 - i);
            i = fim + 2;
            continue;
        }
        // A letter or underscore must follow the colon, so ":1" passes through as plain text. "ID
        // = :cli_id" gives "ID = ?" and the name "CLI_ID".
        if (c == ':' && i + 1 < n && inicioDeNome(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && parteDeNome(sql.at(j)))
                ++j;
            r.nomes << sql.mid(i + 1, j - i - 1).toUpper();
            r.sql += '?';
            i = j;
            continue;
        }
        // The empty entry keeps later names aligned with their markers: "?, :A" gives an empty
        // name, then "A".
        if (c == '?')
            r.nomes << QString();
        r.sql += c;
        ++i;
    }
    return r;
}

} // namespace kalvo::db
