/*
 * Turns the date-time, zone and money texts of the PIX records into values and back. A date text
 * is read twice, once for the clock and once for the zone bias, and the pair is kept side by side;
 * writing joins them again, so the zone never shifts the clock digits. The clock reader raises
 * EKvPixException on a bad date, while the zone and money readers fall back to BiasSemFuso and to
 * zero.
 */
#include "payments/pix/api/KvPIXDataHora.h"

#include "payments/pix/api/EKvPixException.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <cstdlib>

namespace kalvo::pix {

namespace {

const QDate DataZero(1899, 12, 30);

// The number at [ini, ini + n) when it is all digits.
bool Numero(const QString& t, qsizetype ini, qsizetype n, int& valor)
{
    // Checked before the loop so that t[i] stays inside the text; a text that is too short simply
    // has no number there.
    if (ini + n > t.size())
        return false;
    valor = 0;
    for (qsizetype i = ini; i < ini + n; ++i) {
        if (!EhDigito(t[i]))
            return false;
        valor = valor * 10 + (t[i].unicode() - '0');
    }
    return true;
}

// Lets a text stop early: "2024-05-01T10" reads as 10:00:00.
int NumeroOuZero(const QString& t, qsizetype ini, qsizetype n)
{
    int v = 0;
    return Numero(t, ini, n, v) ? v : 0;
}

[[noreturn]] void DataHoraInvalida(const QString& texto)
{
    throw EKvPixException(QStringLiteral("Data e hora inválida: \"%1\"").arg(texto));
}

} // namespace

// The date and time are rebuilt under the UTC spec without conversion, so 10:00 in a local zone
// stays 10:00. An invalid input becomes the default QDateTime, the null state.
TKvPIXDataHora::TKvPIXDataHora(const QDateTime& relogio, int bias)
    : relogio_(relogio.isValid() ? QDateTime(relogio.date(), relogio.time(), Qt::UTC) : QDateTime()), bias_(bias)
{
}

TKvPIXDataHora TKvPIXDataHora::DeTexto(const QString& texto)
{
    // Blank text has to be caught here, because TextoPIXParaDataHora raises when it finds no year.
    if (AparadoPIX(texto).isEmpty())
        return {};
    return TKvPIXDataHora(TextoPIXParaDataHora(texto), TextoPIXParaBias(texto));
}

QString TKvPIXDataHora::Texto() const
{
    return EhNulo() ? QString() : TextoComZero();
}

QString TKvPIXDataHora::TextoComZero() const
{
    return DataHoraParaTextoPIX(relogio_, FusoParaTextoPIX(bias_));
}

QString TKvPIXDataHora::TextoData() const
{
    return EhNulo() ? QString() : Texto().left(10);
}

QString DataHoraParaTextoPIX(const QDateTime& valor, const QString& fuso)
{
    const QDateTime dh = valor.isValid() ? valor : QDateTime(DataZero, QTime(0, 0), Qt::UTC);
    return dh.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + fuso;
}

QString FusoParaTextoPIX(int bias)
{
    if (bias == 0)
        return QStringLiteral("Z");
    // Must come before the arithmetic: -1 would otherwise be written as the real offset "+00:01".
    if (bias == BiasSemFuso)
        return {};
    const int minutos = std::abs(bias);
    // The sign is the reverse of the bias: 210 is positive, so "-", then 210 / 60 = 3 and 210 % 60
    // = 30 give "-03:30".
    return QStringLiteral("%1%2:%3")
        .arg(bias > 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QDateTime TextoPIXParaDataHora(const QString& texto)
{
    const QString t = AparadoPIX(texto);
    int ano = 0, mes = 0, dia = 0;
    if (!Numero(t, 0, 4, ano) || !Numero(t, 5, 2, mes) || !Numero(t, 8, 2, dia))
        DataHoraInvalida(texto);
    int ms = 0;
    if (t.size() > 19 && t[19] == QLatin1Char('.')) {
        // The fraction's first three digits, as a fraction of a second: ".5" is 500 ms.
        QString fracao;
        // Digits after the third are dropped, not rounded: ".1239" is 123 ms.
        for (qsizetype i = 20; i < t.size() && EhDigito(t[i]) && fracao.size() < 3; ++i)
            fracao += t[i];
        ms = fracao.isEmpty() ? 0 : fracao.leftJustified(3, QLatin1Char('0')).toInt();
    }
    const QDate data(ano, mes, dia);
    const QTime hora(NumeroOuZero(t, 11, 2), NumeroOuZero(t, 14, 2), NumeroOuZero(t, 17, 2), ms);
    // Catches numbers that are digits but no real moment, such as 30 February or hour 25.
    if (!data.isValid() || !hora.isValid())
        DataHoraInvalida(texto);
    return QDateTime(data, hora, Qt::UTC);
}

int TextoPIXParaBias(const QString& texto)
{
    const QString t = AparadoPIX(texto).toUpper();
    if (t.endsWith(QLatin1Char('Z')))
        return 0;
    if (t.size() < 6)
        return BiasSemFuso;
    const qsizetype i = t.size() - 6;
    int horas = 0, minutos = 0;
    const QChar sinal = t[i];
    // The colon test keeps a bare date from passing as an offset: the last six characters of
    // "2024-05-01" are "-05-01", with a sign and two digits but "-" where ":" is needed.
    if ((sinal != QLatin1Char('+') && sinal != QLatin1Char('-')) || !Numero(t, i + 1, 2, horas)
        || t[i + 3] != QLatin1Char(':') || !Numero(t, i + 4, 2, minutos))
        return BiasSemFuso;
    const int bias = horas * 60 + minutos;
    return sinal == QLatin1Char('+') ? -bias : bias;
}

Currency TextoParaValorPIX(const QString& texto)
{
    QString t = AparadoPIX(texto);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    // Removing from the left leaves the rightmost mark: "1,234.56" becomes "1,234,56", then
    // "1234,56". A lone mark is a decimal one, so "1.234" is 1.234 and not 1234.
    while (t.count(QLatin1Char(',')) > 1)
        t.remove(t.indexOf(QLatin1Char(',')), 1);
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    // Requires at least one digit, so "-" or "," alone gives zero without reaching the parser.
    bool algarismo = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (EhDigito(t[i]))
            algarismo = true;
        else if (t[i] != QLatin1Char(',') && !(i == 0 && t[i] == QLatin1Char('-')))
            return {};
    }
    if (!algarismo)
        return {};
    return Currency::TryFromString(t).value_or(Currency());
}

} // namespace kalvo::pix
