/*
 * Carries numbers between doubles, integers, Currency and pt-BR text by way of one decimal form, a
 * string of digits with a power of ten, so that rounding looks at decimal digits and not at binary
 * fractions. A value comes in through DeDouble, DeCurrency, DeInteiro or LerDecimalBR, may pass
 * through Arredondar, and leaves through ParaDouble, ParaCurrency or TextoBR. Normalizar closes
 * the building and the rounding of a value, and the other functions rely on the form it leaves.
 * DeDouble, ParaCurrency and LerDecimalBR report failure by an empty optional.
 */
#include "base/Decimal.h"

#include <QList>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kalvo::detalhe {

namespace {

// Strips zeros at both ends and moves the trailing ones into the exponent: "0012300" with exponent
// -4 becomes "123" with -2. Zero gets a single form without a sign.
void Normalizar(DecimalExato& d)
{
    const auto primeiro = d.digitos.find_first_not_of('0');
    if (primeiro == std::string::npos) {
        d.digitos.clear();
        d.expoente = 0;
        d.negativo = false;
        return;
    }
    d.digitos.erase(0, primeiro);
    const auto ultimo = d.digitos.find_last_not_of('0');
    const auto zerosFinais = d.digitos.size() - 1 - ultimo;
    d.digitos.resize(ultimo + 1);
    d.expoente += int(zerosFinais);
}

// True for an empty view as well, so a caller that needs at least one digit must check that
// itself.
bool SoAlgarismos(QStringView s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

std::optional<DecimalExato> DeDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    // "-d.ddddddddddddddde+XX"
    DecimalExato d;
    const char* p = buf;
    if (*p == '-') {
        d.negativo = true;
        ++p;
    }
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digitos.push_back(*p);
    int expoente = 0;
    if (p < r.ptr) {
        ++p;
        // std::from_chars does not accept a leading plus, which to_chars writes for exponents from
        // zero up.
        if (*p == '+')
            ++p;
        std::from_chars(p, r.ptr, expoente);
    }
    // The point was skipped above, so the 15 digits read as an integer are 10^14 times too large:
    // 2.675 gives "267500000000000" with -14, then "2675" with -3.
    d.expoente = expoente - 14;
    Normalizar(d);
    return d;
}

DecimalExato DeCurrency(Currency c)
{
    DecimalExato d;
    const std::int64_t raw = c.Raw();
    d.negativo = raw < 0;
    // Through unsigned so that the lowest value has a magnitude too.
    std::uint64_t m = raw < 0 ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    d.digitos = std::to_string(m);
    d.expoente = -Currency::Casas;
    Normalizar(d);
    return d;
}

DecimalExato DeInteiro(long long v)
{
    DecimalExato d;
    d.negativo = v < 0;
    const unsigned long long m = v < 0 ? 0ULL - (unsigned long long)(v) : (unsigned long long)(v);
    d.digitos = std::to_string(m);
    Normalizar(d);
    return d;
}

double ParaDouble(const DecimalExato& d)
{
    if (d.zero())
        return 0.0;
    std::string s = (d.negativo ? "-" : "") + d.digitos + "e" + std::to_string(d.expoente);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return d.negativo ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return v;
}

std::optional<Currency> ParaCurrency(DecimalExato d)
{
    Arredondar(d, Currency::Casas, arMeioLongeDoZero);
    if (d.zero())
        return Currency();
    const int zeros = d.expoente + Currency::Casas; // >= 0 after the rounding
    // The largest raw value has 19 digits, so a longer one cannot fit. The test also bounds the
    // loops below, which keeps m well inside 128 bits.
    if (d.digitos.size() + std::size_t(zeros) > 19)
        return std::nullopt;
    unsigned __int128 m = 0;
    for (const char c : d.digitos)
        m = m * 10 + unsigned(c - '0');
    for (int i = 0; i < zeros; ++i)
        m *= 10;
    // The negative side reaches one unit further than the positive one.
    const unsigned __int128 limite = d.negativo ? (unsigned __int128)(std::numeric_limits<std::int64_t>::max()) + 1
                                                : (unsigned __int128)(std::numeric_limits<std::int64_t>::max());
    if (m > limite)
        return std::nullopt;
    const std::int64_t raw = d.negativo ? std::int64_t(std::uint64_t(0) - std::uint64_t(m)) : std::int64_t(m);
    return Currency::FromRaw(raw);
}

// Cuts the digit string at manter and lets the first discarded digit decide: 2,675 to two decimals
// is "2675" with -3, the '5' goes and "267" becomes "268" with -2. The sign plays no part, so
// negative values mirror positive ones.
void Arredondar(DecimalExato& d, int casas, TArredondamento regra)
{
    if (d.zero() || d.expoente >= -casas)
        return;
    const std::size_t descartar = std::size_t(-casas - d.expoente);
    // Leading zeros so that at least one digit is kept (0,004 -> "0004").
    if (d.digitos.size() <= descartar)
        d.digitos.insert(0, descartar + 1 - d.digitos.size(), '0');
    const std::size_t manter = d.digitos.size() - descartar;
    const char primeiro = d.digitos[manter];
    // With a single discarded digit the search starts at the end of the string and finds nothing,
    // which is the exact tie.
    const bool restoNaoZero = d.digitos.find_first_not_of('0', manter + 1) != std::string::npos;
    const bool ultimoImpar = (d.digitos[manter - 1] - '0') % 2 == 1;

    bool sobe = false;
    switch (regra) {
    case arTruncar:
        break;
    case arMeioLongeDoZero:
        sobe = primeiro >= '5';
        break;
    case arABNT:
        sobe = primeiro > '5' || (primeiro == '5' && (restoNaoZero || ultimoImpar));
        break;
    }
    d.digitos.resize(manter);
    d.expoente = -casas;
    // Adds one with carry from the right. When the carry leaves the first digit a new one is put
    // in front: 9,995 to two decimals goes from "999" to "1000" with -2, which is 10,00.
    if (sobe) {
        std::size_t i = d.digitos.size();
        while (i > 0) {
            --i;
            if (d.digitos[i] == '9') {
                d.digitos[i] = '0';
            } else {
                ++d.digitos[i];
                break;
            }
            if (i == 0)
                d.digitos.insert(0, 1, '1');
        }
    }
    Normalizar(d);
}

QString ParteInteira(const DecimalExato& d, int minimoInteiro, QChar milhar)
{
    std::string inteiro;
    // Number of digits left of the decimal point: "123456" with -2 gives 4, "5" with -2 gives -1,
    // so a result of zero or less means there is no integer part.
    const long long tamanho = (long long)(d.digitos.size()) + d.expoente;
    if (tamanho > 0) {
        if (d.expoente >= 0)
            inteiro = d.digitos + std::string(std::size_t(d.expoente), '0');
        else
            inteiro = d.digitos.substr(0, std::size_t(tamanho));
    }
    if ((long long)(inteiro.size()) < minimoInteiro)
        inteiro.insert(0, std::size_t(minimoInteiro) - inteiro.size(), '0');

    QString saida;
    saida.reserve(qsizetype(inteiro.size() + inteiro.size() / 3));
    for (std::size_t i = 0; i < inteiro.size(); ++i) {
        // Groups are counted from the right end: 1234567 gets a separator before positions 1 and
        // 4.
        if (!milhar.isNull() && i > 0 && (inteiro.size() - i) % 3 == 0)
            saida.append(milhar);
        saida.append(QLatin1Char(inteiro[i]));
    }
    return saida;
}

QString ParteDecimal(const DecimalExato& d, int casas)
{
    if (casas <= 0)
        return {};
    std::string fracao;
    if (d.expoente < 0) {
        // n is the number of decimals the value has. Zeros right after the point are not in
        // digitos and must be put back: "5" with -2 is 0,05 and gives "05".
        const std::size_t n = std::size_t(-d.expoente);
        if (d.digitos.size() >= n)
            fracao = d.digitos.substr(d.digitos.size() - n);
        else
            fracao = std::string(n - d.digitos.size(), '0') + d.digitos;
    }
    // Restores the trailing zeros that Normalizar removed, "5" to "50" for two decimals. A longer
    // fraction would be cut here without rounding.
    fracao.resize(std::size_t(casas), '0');
    return QString::fromLatin1(fracao.data(), qsizetype(fracao.size()));
}

std::optional<DecimalExato> LerDecimalBR(const QString& texto)
{
    const QString t = texto.trimmed();
    QStringView s(t);
    DecimalExato d;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        d.negativo = s.front() == u'-';
        s = s.mid(1);
    }
    const qsizetype virgula = s.indexOf(u',');
    const QStringView inteiro = virgula < 0 ? s : s.left(virgula);
    const QStringView fracao = virgula < 0 ? QStringView() : s.mid(virgula + 1);

    // A comma needs digits after it, so "12," is refused. A second comma falls into fracao and
    // fails there.
    if (virgula >= 0 && (fracao.isEmpty() || !SoAlgarismos(fracao)))
        return std::nullopt;
    // Empty text, or a sign alone.
    if (inteiro.isEmpty() && fracao.isEmpty())
        return std::nullopt;

    // A point only groups thousands: 1 to 3 digits, then groups of exactly three.
    const auto grupos = inteiro.split(u'.');
    if (grupos.size() > 1) {
        if (grupos.front().isEmpty() || grupos.front().size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < grupos.size(); ++i)
            if (grupos[i].size() != 3)
                return std::nullopt;
    }
    for (const auto& g : grupos) {
        if (!SoAlgarismos(g))
            return std::nullopt;
        d.digitos += g.toLatin1().toStdString();
    }
    // Both parts join into one integer: "1.234,56" becomes "123456" with -2.
    d.digitos += fracao.toLatin1().toStdString();
    d.expoente = -int(fracao.size());
    Normalizar(d);
    return d;
}

QString TextoBR(DecimalExato d, int casas, bool milhares)
{
    // Must come before the sign is looked at: -0,004 at two decimals rounds to zero, loses its
    // sign and prints as "0,00".
    Arredondar(d, casas, arMeioLongeDoZero);
    QString s = d.negativo ? QStringLiteral("-") : QString();
    s += ParteInteira(d, 1, milhares ? QChar(u'.') : QChar());
    if (casas > 0)
        s += u',' + ParteDecimal(d, casas);
    return s;
}

} // namespace kalvo::detalhe
