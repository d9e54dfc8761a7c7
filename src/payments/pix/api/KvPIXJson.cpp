/*
 * Moves single values between a JSON object and the types of the PIX records. The readers look the
 * key up through one helper that treats absent and null alike, then accept only the JSON kinds
 * that fit and raise through one shared error that names the key and shows the value. The date and
 * tolerant money readers go through the text reader first, so they inherit its rules. The writers
 * set the key whatever the value, so leaving a field out is the caller's decision.
 */
#include "payments/pix/api/KvPIXJson.h"

#include "payments/pix/api/EKvPixException.h"
#include "payments/pix/api/KvPIXUtil.h"

#include <nlohmann/json.hpp>

namespace kalvo::pix {

using nlohmann::ordered_json;

namespace {

// The pointer refers into o and holds only while o is unchanged. Anything but an object counts as
// having no key.
const ordered_json* Valor(const ordered_json& o, const char* chave)
{
    if (!o.is_object())
        return nullptr;
    const auto it = o.find(chave);
    return it == o.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void TipoInvalido(const char* chave, const ordered_json& v)
{
    throw EKvPixException(
        QStringLiteral("Valor inválido em \"%1\": %2").arg(QLatin1String(chave), QString::fromStdString(v.dump())));
}

// A JSON integer a qint64 holds: above its range nlohmann keeps it unsigned.
bool Cabe64(const ordered_json& v)
{
    // True for a fraction as well, so callers test is_number_integer first.
    return !v.is_number_unsigned() || v.get<std::uint64_t>() <= std::uint64_t(INT64_MAX);
}

// "-12.5", "10", ".5": a point as the decimal mark and nothing else.
bool NumeroComPonto(const QString& t)
{
    bool algarismo = false, ponto = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (EhDigito(t[i]))
            algarismo = true;
        else if (t[i] == QLatin1Char('.') && !ponto)
            ponto = true;
        else if (!(i == 0 && t[i] == QLatin1Char('-')))
            return false;
    }
    return algarismo;
}

} // namespace

bool TemValorPIX(const ordered_json& AJSon, const char* chave)
{
    return Valor(AJSon, chave) != nullptr;
}

QString LerTextoPIX(const ordered_json& AJSon, const char* chave)
{
    const ordered_json* v = Valor(AJSon, chave);
    if (!v)
        return {};
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    // An identifier sent without quotes, such as 12345, still reads as "12345". Objects and arrays
    // are refused.
    if (v->is_number() || v->is_boolean())
        return QString::fromStdString(v->dump());
    TipoInvalido(chave, *v);
}

qint64 LerInteiroPIX(const ordered_json& AJSon, const char* chave)
{
    const ordered_json* v = Valor(AJSon, chave);
    if (!v)
        return 0;
    // A number with a fraction part, even 10.0, is refused rather than cut to an integer.
    if (v->is_number_integer() && Cabe64(*v))
        return v->get<qint64>();
    if (v->is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    TipoInvalido(chave, *v);
}

int LerInteiro32PIX(const ordered_json& AJSon, const char* chave)
{
    const qint64 n = LerInteiroPIX(AJSon, chave);
    // The cast changes a number an int cannot hold: 2147483648 does not survive it and so differs
    // from n. The key is certain to exist here, since an absent one gives 0, which fits.
    if (n != int(n))
        TipoInvalido(chave, *Valor(AJSon, chave));
    return int(n);
}

bool LerBooleanoPIX(const ordered_json& AJSon, const char* chave)
{
    const ordered_json* v = Valor(AJSon, chave);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() != 0;
    TipoInvalido(chave, *v);
}

Currency LerValorPIX(const ordered_json& AJSon, const char* chave)
{
    const ordered_json* v = Valor(AJSon, chave);
    if (!v)
        return {};
    try {
        // Integers skip the double so that large amounts keep all their digits; those beyond
        // qint64 take the double branch below.
        if (v->is_number_integer() && Cabe64(*v))
            return Currency::FromInt(v->get<qint64>());
        if (v->is_number())
            return Currency::FromDouble(v->get<double>());
        if (v->is_string()) {
            const QString t = QString::fromStdString(v->get<std::string>()).trimmed();
            // Tested before the point is swapped for the comma that is passed to Currency, so
            // "1,50" and "1,234.50" are refused instead of being guessed at.
            if (NumeroComPonto(t))
                return Currency::FromString(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
        }
    } catch (const EKvPixException&) {
        throw;
    } catch (const Exception&) {
        // out of the money range: reported as the key's bad value below
    }
    // Reached by a wrong kind, by a string that is no plain number and by an amount Currency
    // refused.
    TipoInvalido(chave, *v);
}

// A JSON number works too, through its text: 10.5 becomes "10.5" and then 10.50. An object or
// array still raises.
Currency LerValorTolerantePIX(const ordered_json& AJSon, const char* chave)
{
    return TextoParaValorPIX(LerTextoPIX(AJSon, chave));
}

TKvPIXDataHora LerDataHoraPIX(const ordered_json& AJSon, const char* chave)
{
    return TKvPIXDataHora::DeTexto(LerTextoPIX(AJSon, chave));
}

// A full date-time is accepted and cut to its date, but its time must be valid too:
// "2024-05-01T25:00" raises.
QDate LerDataPIX(const ordered_json& AJSon, const char* chave)
{
    const QString t = LerTextoPIX(AJSon, chave);
    return AparadoPIX(t).isEmpty() ? QDate() : TextoPIXParaDataHora(t).date();
}

void EscreverTextoPIX(ordered_json& AJSon, const char* chave, const QString& valor)
{
    AJSon[chave] = valor.toStdString();
}

void EscreverValorPIX(ordered_json& AJSon, const char* chave, Currency valor)
{
    AJSon[chave] = ValorPixComoTexto(valor).toStdString();
}

void EscreverDataHoraPIX(ordered_json& AJSon, const char* chave, const TKvPIXDataHora& valor)
{
    AJSon[chave] = valor.TextoComZero().toStdString();
}

void EscreverDataPIX(ordered_json& AJSon, const char* chave, const QDate& valor)
{
    // The same zero date that DataHoraParaTextoPIX writes for a null date-time; keep the two
    // equal.
    AJSon[chave] = (valor.isValid() ? valor : QDate(1899, 12, 30)).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

} // namespace kalvo::pix
