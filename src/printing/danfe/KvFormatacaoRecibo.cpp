/*
 * Turns raw texts, numbers and dates into the fixed shapes of the receipt printouts: padded,
 * spread or wrapped columns, formatted dates, and document numbers with their punctuation. The
 * document formatters strip the input to digits, or to letters and digits, adjust its length where
 * needed, and hand it to AplicarMascaraDireita, which fills a mask from its right end. Dates with
 * a caller's format go through FormatoQt, which translates the layouts' letters into Qt's. Nothing
 * is kept between calls, so no order of calls matters.
 */
#include "printing/danfe/KvFormatacaoRecibo.h"

#include "base/Cp1252.h"
#include "base/TextoBR.h"

namespace kalvo {

namespace {
const QChar lf = u'\n';

// Only ASCII passes: accented letters are dropped even with letras set, since isLetter() alone
// would let them through.
QString Filtrar(const QString& texto, bool letras)
{
    QString r;
    for (const QChar c : texto)
        if ((c >= u'0' && c <= u'9') || (letras && c.isLetter() && c.unicode() < 128))
            r += c;
    return r;
}

QString Digitos(const QString& texto)
{
    return Filtrar(texto, false);
}

QString LetrasEDigitos(const QString& texto)
{
    return Filtrar(texto, true);
}

// Leading and trailing blanks and control characters, all of them below the space.
QString Aparar(const QString& texto)
{
    qsizetype i = 0, j = texto.size();
    while (i < j && texto.at(i).unicode() <= 32)
        ++i;
    while (j > i && texto.at(j - 1).unicode() <= 32)
        --j;
    return texto.mid(i, j - i);
}

// "DD/MM/YYYY hh:nn:ss" as a Qt format: "mm" right after an hour stands for minutes, as the
// layouts write it; any other character is literal.
QString FormatoQt(const QString& formato)
{
    // "DD/MM/YYYY hh:nn" becomes dd'/'MM'/'yyyy' 'hh':'mm, each run keeping its length. Whatever
    // is not one of the seven format letters is quoted, so a letter that means something to Qt,
    // such as "t" for the time zone, prints as itself.
    QString r;
    QString literal; // consecutive literal characters quoted as one run: Qt reads '' as an apostrophe
    const auto fecharLiteral = [&] {
        if (!literal.isEmpty())
            r += u'\'' + literal.replace(u'\'', QStringLiteral("''")) + u'\'';
        literal.clear();
    };
    // Format letters update this flag and literals leave it alone: the ":" in "hh:mm" does not
    // hide the hour, so mm gives minutes there and the month in "DD/MM".
    bool depoisDaHora = false;
    for (qsizetype i = 0; i < formato.size();) {
        const QChar c = formato.at(i).toLower();
        qsizetype n = 1;
        while (i + n < formato.size() && formato.at(i + n).toLower() == c)
            ++n;
        QChar qt;
        if (c == u'd')
            qt = u'd';
        else if (c == u'm')
            qt = depoisDaHora ? u'm' : u'M';
        else if (c == u'y')
            qt = u'y';
        else if (c == u'h')
            qt = u'h';
        else if (c == u'n')
            qt = u'm';
        else if (c == u's')
            qt = u's';
        else if (c == u'z')
            qt = u'z';
        if (qt.isNull()) {
            literal += formato.mid(i, n);
        } else {
            fecharLiteral();
            r += QString(n, qt);
            depoisDaHora = c == u'h';
        }
        i += n;
    }
    fecharLiteral();
    return r;
}

struct MascaraIE {
    const char* ufs;
    const char* mascara;
};

// States whose mask depends on the length or first letter of the number are absent here;
// MascaraDoIE settles them before it searches this table.
const MascaraIE mascarasIE[] = {
    {"AC", "**.***.***/***-**"},   {"AL AP ES MA PI", "*********"}, {"AM GO MS SE", "**.***.***-*"},
    {"BA", "*******-**"},          {"CE PB RR", "********-*"},      {"DF", "***********-**"},
    {"MT", "**********-*"},        {"MG", "***.***.***/****"},      {"PA", "**-******-*"},
    {"PR", "***.*****-**"},        {"RJ", "**.***.**-*"},           {"RS", "***/*******"},
    {"RO", "*************-*"},     {"SC", "***.***.***"},
};

QString MascaraDoIE(const QString& uf, const QString& ie)
{
    // The length must be that of the bare number. In PE, more than 9 characters take the 14-place
    // mask; in SP, a leading P takes the 13-place one.
    const qsizetype l = ie.size();
    if (uf == u"PE")
        return QString::fromLatin1(l > 9 ? "**.*.***.*******-*" : "*******-**");
    if (uf == u"RN")
        return QString::fromLatin1(l > 9 ? "**.*.***.***-*" : "**.***.***-*");
    if (uf == u"SP")
        return QString::fromLatin1(l >= 2 && ie.startsWith(u'P') ? "*-********.*/***" : "***.***.***.***");
    if (uf == u"TO")
        return QString::fromLatin1(l == 11 ? "**.**.******-*" : "**.***.***-*");
    for (const auto& m : mascarasIE)
        if (uf.size() == 2 && QString::fromLatin1(m.ufs).split(u' ').contains(uf))
            return QString::fromLatin1(m.mascara);
    // An unlisted state gets one "*" per character, so the number comes back without punctuation
    // but with nothing added or lost.
    return QString(l, u'*');
}
} // namespace

QString CompletarADireita(const QString& Texto, int Tamanho, QChar Caractere)
{
    // left() with a negative count would return the whole text, hence the early exit.
    if (Tamanho <= 0)
        return {};
    return Texto.size() < Tamanho ? Texto + QString(Tamanho - Texto.size(), Caractere) : Texto.left(Tamanho);
}

QString CompletarAEsquerda(const QString& Texto, int Tamanho, QChar Caractere)
{
    if (Tamanho <= 0)
        return {};
    return Texto.size() < Tamanho ? QString(Tamanho - Texto.size(), Caractere) + Texto : Texto.left(Tamanho);
}

QString CentralizarTexto(const QString& Texto, int Tamanho, QChar Caractere)
{
    if (Texto.size() >= Tamanho)
        return Texto.left(qMax(Tamanho, 0));
    // An odd blank goes to the right: "abc" in 8 columns gets 2 in front and 3 behind.
    return CompletarADireita(QString((Tamanho - Texto.size()) / 2, Caractere) + Texto, Tamanho, Caractere);
}

QString DistribuirColunas(const QString& Texto, int Tamanho, const QString& Separador, QChar Caractere,
                          bool RemoverEspacos)
{
    QString t = Texto.left(qMax(Tamanho, 0));
    QString separador = Separador;
    if (Separador.size() == 1 && Separador.at(0) == Caractere) {
        separador = QString(QChar(0xFF));
        t.replace(Separador, separador);
    }
    if (!separador.isEmpty() && t.contains(separador) && RemoverEspacos)
        t = Aparar(t);
    // counted after trimming: a blank separator at an end is gone with the blanks
    const qsizetype n = separador.isEmpty() ? 0 : t.count(separador);
    // Also covers a Tamanho of zero or less, where t is empty, and keeps n from being a zero
    // divisor below.
    if (n == 0)
        return CompletarADireita(t, Tamanho, Caractere);
    // "A|B|C" in 10 columns has 3 characters of text and 7 to share between 2 gaps: q is 3 and
    // resto 1, so the gaps are 3 and 4 wide. Because t was cut to Tamanho first, a gap is never
    // narrower than the separator it replaces.
    const qsizetype texto = t.size() - n * separador.size();
    const qsizetype q = (Tamanho - texto) / n;
    const qsizetype resto = Tamanho - texto - n * q;
    QString r;
    qsizetype k = 0, de = 0;
    for (qsizetype achado = t.indexOf(separador); achado >= 0; achado = t.indexOf(separador, de)) {
        ++k;
        r += t.mid(de, achado - de);
        r += QString(q + ((n - k + 1) <= resto ? 1 : 0), Caractere);
        de = achado + separador.size();
    }
    return r + t.mid(de);
}

QString DividirEmLinhas(const QString& Texto, int Colunas, QChar CaractereQuebra)
{
    // The round trip through the code page comes first, so the columns are counted on the
    // characters that will really be printed.
    QString t = DeCp1252(ParaCp1252(Texto));
    t.replace(QStringLiteral("\r\n"), QString(lf));
    // Without a usable width the text returns unwrapped, its breaks as a bare LF.
    if (Colunas < 1)
        return t;
    const qsizetype n = t.size();
    // positions count from 1, as the wrapping rules are written
    auto em = [&](qsizetype i) { return t.at(i - 1); };
    auto quebra = [&](qsizetype i) { return em(i) == lf || em(i) == CaractereQuebra; };
    QString r;
    qsizetype inicio = 1;
    while (inicio <= n) {
        // A line that already ended in LF needs no second one.
        if (inicio > 1 && em(inicio - 1) != lf)
            r += lf;
        qsizetype fim = inicio + Colunas - 1;
        // With 5 columns, "abc def" backs up from "d" to the blank and yields "abc ". With 7, "abc
        // def ghi" takes the blank after "def" along, so a line may hold one character more than
        // Colunas.
        if (fim < n) {
            if (quebra(fim + 1))
                ++fim;
            else
                while (!quebra(fim) && fim > inicio)
                    --fim;
        }
        // No break was found on the way back, so a word longer than the line is cut at the full
        // width; otherwise it would advance one character at a time.
        if (fim == inicio)
            fim = inicio + Colunas - 1;
        // A line break inside the chosen stretch wins over the width and ends the line there.
        for (qsizetype k = inicio + 1; k <= qMin(fim - 1, n); ++k)
            if (em(k) == lf) {
                fim = k;
                break;
            }
        r += t.mid(inicio - 1, fim - inicio + 1);
        inicio = fim + 1;
        // Breaks right after a line are consumed here: LFs are copied, which preserves empty
        // lines, while blanks are dropped so that the next line does not start with them.
        while (inicio <= n && quebra(inicio)) {
            if (em(inicio) == lf)
                r += lf;
            ++inicio;
        }
    }
    // Works on LF alone, because the CR LF pairs were reduced at the start; a pair left in would
    // gain a second CR.
    return r.replace(lf, QStringLiteral("\r\n"));
}

QString NumeroComZeros(qint64 Valor, int Digitos)
{
    return CompletarAEsquerda(QString::number(Valor), Digitos, u'0');
}

QString MascaraDecimal(int Casas, bool ComMilhar)
{
    if (Casas <= 0)
        return QStringLiteral("0");
    return (ComMilhar ? QStringLiteral(",") : QString()) + QStringLiteral("0.") + QString(Casas, u'0');
}

QString FormatarDecimalBR(double Valor, const QString& Mascara)
{
    return FormatFloatBR(Mascara, Valor);
}

QString DataBR(const QDateTime& Data, const QString& Formato)
{
    return Data.isValid() ? Data.toString(FormatoQt(Formato)) : QString();
}

QString DataBR(const QDate& Data, const QString& Formato)
{
    // Going through the start of the day lets formats with hour letters work for a plain date too.
    return Data.isValid() ? Data.startOfDay().toString(FormatoQt(Formato)) : QString();
}

QString DataHoraBR(const QDateTime& DataHora, const QString& Formato)
{
    return DataBR(DataHora, Formato);
}

QString DataHoraRegional(const QDateTime& DataHora)
{
    if (!DataHora.isValid())
        return {};
    const QString data = DataHora.toString(QStringLiteral("dd/MM/yyyy"));
    return DataHora.time() == QTime(0, 0) ? data : data + u' ' + DataHora.toString(QStringLiteral("hh:mm:ss"));
}

QString DataRegional(const QDate& Data)
{
    return Data.isValid() ? Data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString AplicarMascaraDireita(const QString& Valor, const QString& Mascara)
{
    // "12345" under "***-***" gives "012-345". A value with more characters than the mask has "*"
    // loses its first ones, so callers that want the first ones kept must cut it beforehand.
    const QString v = Valor.trimmed();
    QString r;
    qsizetype proximo = v.size();
    for (qsizetype i = Mascara.size() - 1; i >= 0; --i) {
        if (Mascara.at(i) == u'*')
            r.prepend(proximo > 0 ? v.at(--proximo) : u'0');
        else
            r.prepend(Mascara.at(i));
    }
    return r;
}

QString MascararCPF(const QString& Texto)
{
    // Padding restores zeros lost in front: "1234567890" prints as 012.345.678-90.
    return AplicarMascaraDireita(CompletarAEsquerda(Digitos(Texto), 11, u'0'), QStringLiteral("***.***.***-**"));
}

QString MascararCNPJ(const QString& Texto)
{
    return AplicarMascaraDireita(CompletarAEsquerda(LetrasEDigitos(Texto), 14, u'0'),
                                 QStringLiteral("**.***.***/****-**"));
}

QString MascararCNPJouCPF(const QString& Texto)
{
    // Counted without punctuation, so a number that is already formatted is recognised as well.
    const qsizetype n = LetrasEDigitos(Texto).size();
    if (n == 11)
        return MascararCPF(Texto);
    if (n == 14)
        return MascararCNPJ(Texto);
    return Texto;
}

QString MascararCEP(qint64 Numero)
{
    // Up to 5 digits are taken as the prefix alone: 1310 becomes 01310 and then 01310-000. With 6
    // or 7 digits only the leading zero is missing: 1310100 gives 01310-100.
    QString d = Digitos(QString::number(Numero));
    if (d.size() < 5)
        d = CompletarAEsquerda(d, 5, u'0');
    if (d.size() == 5)
        d = CompletarADireita(d, 8, u'0');
    else
        d = CompletarAEsquerda(d, 8, u'0');
    return d.left(5) + u'-' + d.mid(5, 3);
}

QString MascararTelefone(const QString& Fone, const QString& DDDPadrao)
{
    QString d = Digitos(Fone);
    // Remembered before the zeros go, since the toll-free shape below depends on it.
    const bool comecaComZero = d.startsWith(u'0');
    while (d.size() > 1 && d.startsWith(u'0'))
        d.remove(0, 1);
    if (d.isEmpty() || d == u"0")
        return {};
    if (d.size() <= 9 && !DDDPadrao.isEmpty())
        d.prepend(DDDPadrao.left(2));
    // Drops the trunk zero between country and area code: 5501199998888 becomes 551199998888,
    // printed as +55(11)9999-8888.
    if (d.size() > 12) {
        QString resto = d.mid(2);
        while (resto.startsWith(u'0'))
            resto.remove(0, 1);
        d = d.left(2) + resto;
    }
    const char* mascara;
    switch (d.size()) {
    case 9: mascara = "*****-****"; break;
    // 08001234567 arrives here as 8001234567; the mask has 11 places, so its missing first digit
    // is filled with "0" again, giving 0800-123-4567.
    case 10: mascara = comecaComZero && d.mid(1, 2) == u"00" ? "****-***-****" : "(**)****-****"; break;
    case 11: mascara = "(**)*****-****"; break;
    case 12: mascara = "+**(**)****-****"; break;
    default: mascara = d.size() >= 13 ? "+**(**)*****-****" : "****-****"; break;
    }
    return AplicarMascaraDireita(d, QString::fromLatin1(mascara));
}

QString MascararIE(const QString& IE, const QString& UF)
{
    if (IE.trimmed().toUpper() == u"ISENTO")
        return IE;
    // the masks go by the count of letters and digits, so an IE typed with its punctuation
    // gets the same mask as the bare one
    const QString valor = LetrasEDigitos(IE).toUpper();
    return AplicarMascaraDireita(valor, MascaraDoIE(UF.toUpper(), valor));
}

} // namespace kalvo
