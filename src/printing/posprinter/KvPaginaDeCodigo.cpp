/*
 * Turns text into printer bytes by one of two routes, picked from a table of code pages. A page
 * with an iconv name is converted by iconv, and anything else is folded to ASCII through a table
 * of letter ranges. Both routes put a substitute where a character has no equivalent; an exception
 * comes only from a page that iconv cannot open. TextoComoBytes uses neither table.
 */
#include "printing/posprinter/KvPaginaDeCodigo.h"

#include "printing/posprinter/KvTextoLiteral.h"

#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <iconv.h>

namespace kalvo {

namespace {
struct PaginaDeCodigo {
    TKvPosPaginaCodigo pagina;
    int codePage;
    // Null sends the page down the ASCII route of CodificarPaginaDeCodigo.
    const char* iconv;
};

const PaginaDeCodigo paginas[] = {
    {pcNone, 0, nullptr},       {pc437, 437, "IBM437"}, {pc850, 850, "IBM850"}, {pc852, 852, "IBM852"},
    {pc860, 860, "IBM860"},     {pcUTF8, 65001, "UTF-8"}, {pc1252, 1252, "CP1252"},
};

// Latin-1 letters and signs that plain ASCII writes another way.
struct SemAcento {
    char16_t de;
    char16_t ate;
    char ascii;
};

// Both ends of a range are included. The ranges cover U+00C0 to U+00FF without gap or overlap, so
// their order does not matter.
const SemAcento semAcentos[] = {
    {u'À', u'Æ', 'A'}, {u'Ç', u'Ç', 'C'}, {u'È', u'Ë', 'E'}, {u'Ì', u'Ï', 'I'}, {u'Ð', u'Ð', 'D'},
    {u'Ñ', u'Ñ', 'N'}, {u'Ò', u'Ö', 'O'}, {u'×', u'×', 'x'}, {u'Ø', u'Ø', '0'}, {u'Ù', u'Ü', 'U'},
    {u'Ý', u'Ý', 'Y'}, {u'Þ', u'Þ', 'b'}, {u'ß', u'ß', 'B'}, {u'à', u'æ', 'a'}, {u'ç', u'ç', 'c'},
    {u'è', u'ë', 'e'}, {u'ì', u'ï', 'i'}, {u'ð', u'ð', 'o'}, {u'ñ', u'ñ', 'n'}, {u'ò', u'ö', 'o'},
    {u'÷', u'÷', '/'}, {u'ø', u'ø', '0'}, {u'ù', u'ü', 'u'}, {u'ý', u'ý', 'y'}, {u'þ', u'þ', 'b'},
    {u'ÿ', u'ÿ', 'y'},
};

char ParaAscii(char16_t c)
{
    for (const auto& s : semAcentos)
        if (c >= s.de && c <= s.ate)
            return s.ascii;
    // Tab and form feed are not in this list, so they become blanks.
    if (c == 8 || c == 10 || c == 13 || (c >= 32 && c <= 126) || c == char16_t(cMenorLiteral)
        || c == char16_t(cMaiorLiteral))
        return char(c);
    return ' ';
}

QByteArray ParaAscii(const QString& texto)
{
    // One byte per UTF-16 unit keeps the length of the text; a character stored as a surrogate
    // pair gives two blanks.
    QByteArray r(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i)
        r[i] = ParaAscii(texto.at(i).unicode());
    return r;
}

QByteArray PorIconv(const QString& texto, const char* destino)
{
    // The byte order is named outright because the characters lie in memory in the order of the
    // host, without a byte order mark.
    const iconv_t cd = ::iconv_open(destino, QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-32LE" : "UTF-32BE");
    if (cd == iconv_t(-1))
        throw EPosPrinterException(QStringLiteral("Página de código não disponível: %1").arg(QString::fromLatin1(destino)));
    const QList<uint> ucs4 = texto.toUcs4();
    QByteArray entrada(reinterpret_cast<const char*>(ucs4.constData()), ucs4.size() * 4);
    QByteArray saida(entrada.size() + 16, Qt::Uninitialized); // 4 bytes per character at most
    char* in = entrada.data();
    size_t inResta = size_t(entrada.size());
    char* out = saida.data();
    size_t outResta = size_t(saida.size());
    while (inResta > 0) {
        if (::iconv(cd, &in, &inResta, &out, &outResta) != size_t(-1))
            break;
        // iconv stops with its pointers at the character it refused, so "?" takes that place and
        // the next pass resumes 4 bytes on: "aЖb" in CP1252 gives "a?b". Other errors end the loop
        // with what is converted so far.
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // a character this code page lacks
        *out++ = '?';
        --outResta;
        in += 4;
        // The count is unsigned, so taking 4 from a smaller rest would wrap round.
        inResta -= inResta >= 4 ? 4 : inResta;
    }
    ::iconv_close(cd);
    saida.truncate(out - saida.data());
    return saida;
}
} // namespace

int PaginaCodigoParaCodePage(TKvPosPaginaCodigo APagCodigo)
{
    for (const auto& p : paginas)
        if (p.pagina == APagCodigo)
            return p.codePage;
    return 0;
}

QByteArray CodificarPaginaDeCodigo(const QString& ATexto, TKvPosPaginaCodigo APagCodigo)
{
    for (const auto& p : paginas)
        if (p.pagina == APagCodigo && p.iconv)
            return PorIconv(ATexto, p.iconv);
    return ParaAscii(ATexto);
}

QByteArray TextoComoBytes(const QString& ATexto)
{
    QByteArray r(ATexto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < ATexto.size(); ++i) {
        const char16_t c = ATexto.at(i).unicode();
        // "é" becomes the byte E9, while "€" (U+20AC) becomes "?".
        r[i] = c <= 0xFF ? char(c) : '?';
    }
    return r;
}

} // namespace kalvo
