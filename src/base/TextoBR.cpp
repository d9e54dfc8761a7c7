/*
 * Converts numbers, dates and times to Brazilian text and back. Every number to be written becomes
 * a DecimalExato first, so the double, Currency and integer overloads share one path: Montar for
 * fixed decimals, or Formatar with the result of LerMascara for masks. Readers of doubles build on
 * TentarLerNumeroBR, while amounts are left to Currency's own parser. Dates and times are split at
 * their separators and checked digit by digit before Qt judges whether they exist. The functions
 * share no state, so they can be called in any order.
 */
#include "base/TextoBR.h"

#include "base/Decimal.h"
#include "base/Excecoes.h"

#include <QList>
#include <QTime>
#include <cmath>

namespace kalvo {

using detalhe::DecimalExato;

namespace {

QString NaoFinito(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// A negative casas counts as 0.
QString Montar(DecimalExato d, int casas, bool milhares)
{
    return detalhe::TextoBR(std::move(d), qMax(casas, 0), milhares);
}

// What a mask asks for.
struct Mascara {
    QString antes, depois;
    bool temDigitos = false;
    bool milhares = false;
    // Digits from the first "0" on, later "#" included: "##00" gives 2, "0##" gives 3.
    int minimoInteiro = 0;
    int maximoDecimais = 0;
    // Position of the last "0" after the point: "0.0##" gives 1, "0.#0" gives 2. Zeros up to it
    // are kept.
    int minimoDecimais = 0;
};

// One pass over the mask. "R$ ,0.00" gives the prefix "R$ ", grouping, one integer digit and
// exactly two decimals. Quoted text is copied without its quotes, and a quote left open runs to
// the end. An unquoted "," or "." ends the prefix just as a digit sign does, so a prefix holding
// one must be quoted.
Mascara LerMascara(const QString& m)
{
    Mascara r;
    bool viuEspecial = false;
    bool naParteDecimal = false;
    bool achouZeroInteiro = false;
    QChar aspas;
    // Text before the first digit sign is the prefix; text after the digits is the suffix.
    const auto literal = [&](QChar c) { (viuEspecial ? r.depois : r.antes).append(c); };
    for (const QChar c : m) {
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();
            else
                literal(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            aspas = c;
            continue;
        }
        const bool especial = c == u'0' || c == u'#' || c == u',' || c == u'.';
        if (!especial || !r.depois.isEmpty()) {
            // A second run of digit signs after the suffix is not a number format: kept as text.
            literal(c);
            continue;
        }
        viuEspecial = true;
        if (c == u',') {
            r.milhares = true;
        } else if (c == u'.') {
            naParteDecimal = true;
        } else {
            r.temDigitos = true;
            if (naParteDecimal) {
                ++r.maximoDecimais;
                if (c == u'0')
                    r.minimoDecimais = r.maximoDecimais;
            } else {
                achouZeroInteiro = achouZeroInteiro || c == u'0';
                if (achouZeroInteiro)
                    ++r.minimoInteiro;
            }
        }
    }
    return r;
}

QString Formatar(const QString& mascara, DecimalExato d)
{
    // A negative exponent is the number of decimals the value carries; otherwise there are none
    // and no comma is written.
    if (mascara.isEmpty()) {
        // Shortest text: every significant digit.
        const int casas = qMax(0, -d.expoente);
        QString s = d.negativo ? QStringLiteral("-") : QString();
        s += detalhe::ParteInteira(d, 1, QChar());
        if (casas > 0)
            s += u',' + detalhe::ParteDecimal(d, casas);
        return s;
    }
    const Mascara m = LerMascara(mascara);
    // With no digit sign the value does not appear at all, only the mask's text.
    if (!m.temDigitos)
        return m.antes + m.depois;
    // Rounding comes first because the digits and the sign below are taken from the rounded value.
    detalhe::Arredondar(d, m.maximoDecimais, arMeioLongeDoZero);
    QString decimais = detalhe::ParteDecimal(d, m.maximoDecimais);
    // With "0.0##", 1.5 has the decimals "500", cut to "5"; 2 has "000", cut to "0", and stops
    // there because one decimal is required.
    while (decimais.size() > m.minimoDecimais && decimais.endsWith(u'0'))
        decimais.chop(1);
    QString inteiro = detalhe::ParteInteira(d, m.minimoInteiro, m.milhares ? QChar(u'.') : QChar());
    // A mask made only of "#" may leave zero without any digit; it still has to show something.
    if (inteiro.isEmpty() && decimais.isEmpty())
        inteiro = QStringLiteral("0");
    QString s = d.negativo ? QStringLiteral("-") : QString();
    s += m.antes + inteiro;
    if (!decimais.isEmpty())
        s += u',' + decimais;
    return s + m.depois;
}

// Only ASCII digits pass, so the toInt calls that follow never meet a sign, a blank or an empty
// part.
bool Algarismos(QStringView s, int minimo, int maximo)
{
    if (s.size() < minimo || s.size() > maximo)
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QDate LerSoData(QStringView t)
{
    const auto partes = t.split(u'/');
    if (partes.size() != 3 || !Algarismos(partes[0], 1, 2) || !Algarismos(partes[1], 1, 2)
        || !Algarismos(partes[2], 4, 4))
        return {};
    // The text is day, month, year and QDate takes the reverse.
    const QDate d(partes[2].toInt(), partes[1].toInt(), partes[0].toInt());
    return d.isValid() ? d : QDate();
}

// Seconds may be missing and count as 0: "8:5" is 08:05:00. "24:00" passes the digit check but is
// refused by QTime.
QTime LerSoHora(QStringView t)
{
    const auto partes = t.split(u':');
    if (partes.size() < 2 || partes.size() > 3)
        return {};
    for (const auto& p : partes)
        if (!Algarismos(p, 1, 2))
            return {};
    const QTime h(partes[0].toInt(), partes[1].toInt(), partes.size() == 3 ? partes[2].toInt() : 0);
    return h.isValid() ? h : QTime();
}

QString DoisDigitos(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatarNumero(double valor, int casas, bool milhares)
{
    const auto d = detalhe::DeDouble(valor);
    return d ? Montar(*d, casas, milhares) : NaoFinito(valor);
}

QString FormatarNumero(Currency valor, int casas, bool milhares)
{
    return Montar(detalhe::DeCurrency(valor), casas, milhares);
}

QString FormatarInteiro(qint64 valor, bool milhares)
{
    return Montar(detalhe::DeInteiro(valor), 0, milhares);
}

QString FormatFloatBR(const QString& mascara, double valor)
{
    const auto d = detalhe::DeDouble(valor);
    return d ? Formatar(mascara, *d) : NaoFinito(valor);
}

QString FormatFloatBR(const QString& mascara, Currency valor)
{
    return Formatar(mascara, detalhe::DeCurrency(valor));
}

std::optional<double> TentarLerNumeroBR(const QString& texto)
{
    const auto d = detalhe::LerDecimalBR(texto);
    if (!d)
        return std::nullopt;
    // A text with enough digits can exceed the range of a double; it is refused instead of
    // returned as infinity.
    const double v = detalhe::ParaDouble(*d);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

double LerNumeroBR(const QString& texto)
{
    const auto v = TentarLerNumeroBR(texto);
    if (!v)
        throw Exception(QStringLiteral("\"%1\" não é um número válido. Digite o número como 1.234,56.").arg(texto.trimmed()));
    return *v;
}

std::optional<Currency> TentarLerValorBR(const QString& texto)
{
    return Currency::TryFromString(texto);
}

Currency LerValorBR(const QString& texto)
{
    return Currency::FromString(texto);
}

// The default replaces only text that does not read; a typed "0" stays 0.
double LerNumeroBR(const QString& texto, double padrao)
{
    return TentarLerNumeroBR(texto).value_or(padrao);
}

Currency LerValorBR(const QString& texto, Currency padrao)
{
    return TentarLerValorBR(texto).value_or(padrao);
}

// The year is padded to four digits, the only length LerData accepts. The zero date is written out
// like any other, so values from old records go through SemDataZero first.
QString FormatarData(const QDate& data)
{
    if (!data.isValid())
        return {};
    return DoisDigitos(data.day()) + u'/' + DoisDigitos(data.month()) + u'/'
        + QStringLiteral("%1").arg(data.year(), 4, 10, QLatin1Char('0'));
}

QString FormatarDataHora(const QDateTime& dataHora)
{
    if (!dataHora.isValid())
        return {};
    const QTime h = dataHora.time();
    return FormatarData(dataHora.date()) + u' ' + DoisDigitos(h.hour()) + u':' + DoisDigitos(h.minute()) + u':'
        + DoisDigitos(h.second());
}

// The whole text must be the date; one followed by a time gives a null date.
QDate LerData(const QString& texto)
{
    return SemDataZero(LerSoData(QStringView(texto).trimmed()));
}

QDateTime LerDataHora(const QString& texto)
{
    // The first blank ends the date, and further blanks before the time are ignored. A time that
    // does not read refuses the whole text, rather than falling back to midnight.
    const QStringView t = QStringView(texto).trimmed();
    qsizetype espaco = 0;
    while (espaco < t.size() && !t[espaco].isSpace())
        ++espaco;
    const QDate data = LerSoData(t.left(espaco));
    if (!data.isValid() || EhDataZero(data))
        return {};
    const QStringView resto = t.mid(espaco).trimmed();
    if (resto.isEmpty())
        return QDateTime(data, QTime(0, 0));
    const QTime hora = LerSoHora(resto);
    if (!hora.isValid())
        return {};
    return QDateTime(data, hora);
}

QDate DataZero()
{
    return QDate(1899, 12, 30);
}

bool EhDataZero(const QDate& data)
{
    return data == DataZero();
}

QDate SemDataZero(const QDate& data)
{
    return EhDataZero(data) ? QDate() : data;
}

// The date alone decides, so a time stored with the zero date is dropped too.
QDateTime SemDataZero(const QDateTime& dataHora)
{
    return EhDataZero(dataHora.date()) ? QDateTime() : dataHora;
}

bool TemSoDigitos(const QString& texto)
{
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace kalvo
