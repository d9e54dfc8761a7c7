/*
 * Works out which UTC offset belongs to a date-time and writes it as text. Offsets travel as
 * signed minutes: a state table, a manual text or the computer's zone supplies them according to
 * the configured mode, and TextoUTC turns them into the written form. An offset that the moment
 * itself carries takes precedence over the mode when a date-time is written. The manual text is
 * validated when it is set, so later readers meet either an empty or a well-formed one.
 */
#include "dfe/config/KvDFeFusoHorario.h"

#include "dfe/codes/KvDFeException.h"
#include "dfe/codes/dfeConversao.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>
#include <optional>

namespace kalvo {

namespace {

struct FusoDaUF {
    const char* uf;
    int minutos;
};

// States off Brasília time; every other state and DF is at -03:00. Brazil keeps no daylight
// saving since 2019.
constexpr FusoDaUF kFusos[] = {
    {"AC", -300}, {"AM", -240}, {"RR", -240}, {"RO", -240}, {"MT", -240}, {"MS", -240},
};
constexpr int kBrasilia = -180;

const QRegularExpression& FormatoUTC()
{
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    return re;
}

// Minutes of a "-03:00" text; nothing for an empty or malformed text.
std::optional<int> LerUTC(const QString& texto)
{
    const auto m = FormatoUTC().match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(2).toInt();
    const int min = m.captured(3).toInt();
    // The pattern admits any two digits, so the range is checked here: "+14:59" passes, "+15:00"
    // and "-03:60" do not.
    if (h > 14 || min > 59)
        return std::nullopt;
    const int total = h * 60 + min;
    // The sign applies to the whole sum, so "-03:30" is -(180 + 30) = -210 and not -150.
    return m.captured(1) == QLatin1String("-") ? -total : total;
}

// Reduces either form of a state to the abbreviation that the table uses. Text that is not a
// number is just trimmed and upper-cased, so " ac " becomes "AC" without a check that such a state
// exists.
QString SiglaDe(const QString& ufOuCodigo)
{
    const QString t = ufOuCodigo.trimmed();
    bool numero = false;
    const int codigo = t.toInt(&numero);
    if (!numero)
        return t.toUpper();
    if (codigo == 90 || codigo == 91)
        return QStringLiteral("DF");
    return dfeConversao::CodigoUFParaSigla(codigo);
}

int MinutosDoComputador(const QDateTime& quando)
{
    const QDateTime base = quando.isValid() ? quando : QDateTime::currentDateTime();
    // Date and clock time are read again as local time of the system zone, so the offset is the
    // one in force on that date, which can differ from today's where daylight saving applies. An
    // invalid moment is replaced by the current one.
    return QDateTime(base.date(), base.time(), QTimeZone::systemTimeZone()).offsetFromUtc() / 60;
}

} // namespace

void TTimeZoneConf::SetTimeZoneStr(const QString& valor)
{
    const QString t = valor.trimmed();
    // Raises before the field is touched, so a bad text leaves the previous offset in place.
    if (!t.isEmpty() && !LerUTC(t))
        throw EKvDFeException(QStringLiteral("Fuso horário inválido: %1. Use o formato -03:00").arg(valor));
    FTimeZoneStr = t;
}

int MinutosUTCDaUF(const QString& ufOuCodigo)
{
    const QString uf = SiglaDe(ufOuCodigo);
    for (const FusoDaUF& f : kFusos)
        if (uf == QLatin1String(f.uf))
            return f.minutos;
    return kBrasilia;
}

int MinutosUTC(const TTimeZoneConf& conf, const QString& ufOuCodigo, const QDateTime& quando)
{
    switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzUF:
        return MinutosUTCDaUF(ufOuCodigo);
    case TTimeZoneModoDeteccao::tzManual:
        // An empty manual text yields no value and falls through to the computer's zone below.
        if (const auto m = LerUTC(conf.TimeZoneStr()))
            return *m;
        break;
    case TTimeZoneModoDeteccao::tzSistema:
        break;
    }
    return MinutosDoComputador(quando);
}

QString TextoUTC(int minutos)
{
    // The sign is written from the total and the digits from its absolute value; otherwise -30
    // would lose its sign, as its hour part is 0. It comes out as "-00:30".
    const int a = std::abs(minutos);
    return QStringLiteral("%1%2:%3")
        .arg(minutos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> MinutosUTCProprios(const QDateTime& quando)
{
    // A moment tied to a named time zone also counts as having no offset of its own, so the mode
    // decides for it.
    if (!quando.isValid() || (quando.timeSpec() != Qt::OffsetFromUTC && quando.timeSpec() != Qt::UTC))
        return std::nullopt;
    return quando.offsetFromUtc() / 60;
}

QString DataHoraComUTC(const TTimeZoneConf& conf, const QString& ufOuCodigo, const QDateTime& quando)
{
    const std::optional<int> proprios = MinutosUTCProprios(quando);
    // The clock reading is written as it stands; the offset is appended, not used to convert it.
    return quando.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + TextoUTC(proprios ? *proprios : MinutosUTC(conf, ufOuCodigo, quando));
}

QDateTime AgoraNoFuso(const TTimeZoneConf& conf, const QString& ufOuCodigo)
{
    // Leaves the cases where the computer's clock already gives the answer. For the rest
    // MinutosUTC does not look at the date, which is why an invalid QDateTime can be passed to it.
    const bool doComputador = conf.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema
        || (conf.ModoDeteccao() == TTimeZoneModoDeteccao::tzManual && conf.TimeZoneStr().isEmpty());
    if (doComputador)
        return QDateTime::currentDateTime();
    const int minutos = MinutosUTC(conf, ufOuCodigo, QDateTime());
    // toOffsetFromUtc expects seconds: -180 minutes becomes -10800. The instant stays the same and
    // only its local reading shifts.
    return QDateTime::currentDateTimeUtc().toOffsetFromUtc(minutos * 60);
}

} // namespace kalvo
