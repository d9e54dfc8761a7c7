/*
 * Turns a field value of varying type into the text a document carries, and reports whether it is
 * empty, has more decimals than the field holds or has no text form. Decimals pass through
 * TKvDecimal (a sign, a string of digits and a count of decimal places), so scaling and rounding
 * work on written digits and not on binary fractions. TextoDoCampo finds the kind's class in
 * Formas and asks TKvValor for the matching reading. An integer or decimal reading that cannot be
 * made comes back as nullopt, which TextoDoCampo writes as a zero. PrepararCNPJCPF stands apart:
 * it sorts, pads and checks a taxpayer number.
 */
#include "dfe/xml/KvValorCampo.h"

#include "base/TextoBR.h"
#include "dfe/codes/KvValidador.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kalvo {

namespace {

// "[-]123.456" or "[-]123,456" (one separator at most) into an exact decimal.
std::optional<TKvDecimal> LerDecimal(const QString& texto)
{
    // "-12,50" becomes negativo, digitos "1250" and casas 2. A second separator is refused, so
    // "1.234,56" with its thousands point gives nothing.
    QString t = texto.trimmed();
    TKvDecimal d;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        d.negativo = t[0] == QLatin1Char('-');
        t.remove(0, 1);
    }
    int separador = -1;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (separador >= 0)
                return std::nullopt;
            // Only ASCII digits pass: Formatar compares and increments the characters as codes,
            // which digits of other scripts would break.
            separador = i;
        } else if (!c.isDigit() || c.unicode() > '9') {
            return std::nullopt;
        }
    }
    // Refuses an empty text, a lone sign and a lone separator; ".5" and "5." are both accepted.
    if (t.isEmpty() || t.size() == (separador >= 0 ? 1 : 0))
        return std::nullopt;
    if (separador >= 0) {
        d.casas = int(t.size()) - separador - 1;
        t.remove(separador, 1);
    }
    d.digitos = t;
    return d;
}

TKvDecimal DeInteiro(qint64 v)
{
    TKvDecimal d;
    d.negativo = v < 0;
    // Negating in unsigned arithmetic keeps the lowest qint64 valid: its magnitude,
    // 9223372036854775808, does not fit in a signed one.
    const unsigned long long m = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    d.digitos = QString::number(m);
    return d;
}

std::optional<TKvDecimal> DeDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Fixed notation writes large and tiny doubles without an exponent, which can take more than
    // 300 characters.
    char buf[400];
    // Without a precision, to_chars gives the shortest digits that read back as the same double:
    // 0.1 yields "0.1", not its long binary expansion.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::nullopt;
    // "[-]123[.456]": the digits without the point.
    TKvDecimal d;
    const char* p = buf;
    d.negativo = *p == '-';
    if (d.negativo)
        ++p;
    char digitos[400];
    int n = 0;
    for (; p < r.ptr; ++p) {
        // In "123.456" four characters remain from the point on, so casas is 3. Leading zeros stay
        // in the digits ("0.05" gives "005"); Formatar drops them.
        if (*p == '.')
            d.casas = int(r.ptr - p) - 1;
        else
            digitos[n++] = *p;
    }
    d.digitos = QString::fromLatin1(digitos, n);
    return d;
}

TKvDecimal DeCurrency(Currency c)
{
    // Raw() is taken as the amount already scaled by Currency::Casas places, so only the scale is
    // set and nothing is divided or rounded.
    TKvDecimal d = DeInteiro(c.Raw());
    d.casas = Currency::Casas;
    return d;
}

// The shortest machine text of an exact decimal: no trailing zeros after the point.
QString TextoCurto(TKvDecimal d)
{
    // "2500" with 3 places becomes "25" with 1. Stopping at casas 0 protects the zeros of a whole
    // number such as 100.
    while (d.casas > 0 && d.digitos.endsWith(QLatin1Char('0'))) {
        d.digitos.chop(1);
        --d.casas;
    }
    return d.Formatar(d.casas);
}

// Pads on the left up to minimo and never cuts: "7" with 3 gives "007", while longer text comes
// back unchanged.
QString PreencherZeros(const QString& texto, int minimo)
{
    return texto.size() < minimo ? QString(minimo - texto.size(), QLatin1Char('0')) + texto : texto;
}

// How each kind turns into text.
enum TClasse { cTexto, cTextoOriginal, cNumeroTexto, cDigitos, cInteiro, cInteiro64, cDecimal, cData, cHora, cBooleano, cSemTexto };

// Ties a field kind to the way it is written; formato is a Qt pattern and is set only for the date
// and time classes, the only ones that read it.
struct Forma {
    TKvTipoCampo tipo;
    TClasse classe;
    const char* formato; // date and time kinds
};

// The patterns carry no zone, so a moment's offset does not show in the text. A kind left out of
// the table is reported as unsupported.
const Forma Formas[] = {
    {TKvTipoCampo::tcStr, cTexto, nullptr},
    {TKvTipoCampo::tcInt, cInteiro, nullptr},
    {TKvTipoCampo::tcInt64, cInteiro64, nullptr},
    {TKvTipoCampo::tcDat, cData, "yyyy-MM-dd"},
    {TKvTipoCampo::tcDatHor, cData, "yyyy-MM-dd'T'hh:mm:ss"},
    {TKvTipoCampo::tcEsp, cDigitos, nullptr},
    {TKvTipoCampo::tcDe1, cDecimal, nullptr},
    {TKvTipoCampo::tcDe2, cDecimal, nullptr},
    {TKvTipoCampo::tcDe3, cDecimal, nullptr},
    {TKvTipoCampo::tcDe4, cDecimal, nullptr},
    {TKvTipoCampo::tcDe5, cDecimal, nullptr},
    {TKvTipoCampo::tcDe6, cDecimal, nullptr},
    {TKvTipoCampo::tcDe7, cDecimal, nullptr},
    {TKvTipoCampo::tcDe8, cDecimal, nullptr},
    {TKvTipoCampo::tcDe10, cDecimal, nullptr},
    {TKvTipoCampo::tcHor, cHora, "hh:mm:ss"},
    {TKvTipoCampo::tcDatCFe, cData, "yyyyMMdd"},
    {TKvTipoCampo::tcHorCFe, cHora, "hhmmss"},
    {TKvTipoCampo::tcDatVcto, cData, "dd/MM/yyyy"},
    {TKvTipoCampo::tcDatHorCFe, cData, "yyyyMMddhhmmss"},
    {TKvTipoCampo::tcBool, cBooleano, nullptr},
    {TKvTipoCampo::tcStrOrig, cTextoOriginal, nullptr},
    {TKvTipoCampo::tcNumStr, cNumeroTexto, nullptr},
    {TKvTipoCampo::tcDatUSA, cSemTexto, nullptr},
    {TKvTipoCampo::tcBoolStr, cBooleano, nullptr},
    {TKvTipoCampo::tcDatBol, cSemTexto, nullptr},
};

const Forma& FormaDe(TKvTipoCampo tipo)
{
    for (const Forma& f : Formas)
        if (f.tipo == tipo)
            return f;
    // Static because a reference is returned; TextoDoCampo reads only the class and the pattern
    // from it.
    static const Forma nenhuma{tipo, cSemTexto, nullptr};
    return nenhuma;
}

} // namespace

// A number without digits counts as zero too.
bool TKvDecimal::EhZero() const
{
    for (QChar c : digitos)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

bool TKvDecimal::EhInteiro() const
{
    return !TemCasasAlem(0);
}

bool TKvDecimal::TemCasasAlem(int casasPermitidas) const
{
    // 12.345 is "12345" with 3 places; allowing 2 starts the scan at 5 - 3 + 2 = 4, where the 5
    // answers true. Trailing zeros do not count, so 5.00 is whole. The start can be negative when
    // there are fewer digits than places, hence the test on i.
    for (int i = int(digitos.size()) - casas + qMax(casasPermitidas, 0); i < digitos.size(); ++i)
        if (i >= 0 && digitos[i] != QLatin1Char('0'))
            return true;
    return false;
}

QString TKvDecimal::Formatar(int casasDesejadas, QChar separador) const
{
    casasDesejadas = qMax(casasDesejadas, 0);
    // Digits at the wanted scale, then a half of the last dropped digit goes away from zero.
    const qsizetype n = digitos.size();
    QVarLengthArray<char16_t, 64> d;
    if (casas <= casasDesejadas) {
        d.append(reinterpret_cast<const char16_t*>(digitos.constData()), n);
        for (int i = casas; i < casasDesejadas; ++i)
            d.append(u'0');
    } else {
        // Digits kept, counted from the left: 2.345 at 2 places keeps 4 - 1 = 3, and the dropped 5
        // lifts "234" to "235". At 0 the first digit itself decides, so 0.5 becomes 1; below 0 the
        // value is under a tenth of the last place and gives zero.
        const qsizetype manter = n - (casas - casasDesejadas);
        const bool sobe = manter >= 0 && manter < n && digitos[manter] >= QLatin1Char('5');
        if (manter > 0)
            d.append(reinterpret_cast<const char16_t*>(digitos.constData()), manter);
        if (sobe) {
            qsizetype i = d.size() - 1;
            // The carry runs left through the nines: 9.995 at 2 places goes from "999" to "000",
            // and the inserted 1 makes it 10.00.
            while (i >= 0 && d[i] == u'9')
                d[i--] = u'0';
            if (i >= 0)
                ++d[i];
            else
                d.insert(d.begin(), u'1');
        }
    }
    // At least one digit before the point, no leading zeros beyond it.
    while (d.size() < casasDesejadas + 1)
        d.insert(d.begin(), u'0');
    const qsizetype ponto = d.size() - casasDesejadas;
    qsizetype inicio = 0;
    while (inicio < ponto - 1 && d[inicio] == u'0')
        ++inicio;
    // Judged after rounding, so -0.004 at 2 places is written "0.00" without a sign.
    bool zero = true;
    for (char16_t c : d)
        zero = zero && c == u'0';
    QString r;
    r.reserve(d.size() - inicio + 2);
    if (negativo && !zero)
        r += QLatin1Char('-');
    r.append(reinterpret_cast<const QChar*>(d.data() + inicio), ponto - inicio);
    if (casasDesejadas > 0) {
        r += separador;
        r.append(reinterpret_cast<const QChar*>(d.data() + ponto), casasDesejadas);
    }
    return r;
}

QString TKvValor::Texto() const
{
    struct Visita {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(const QString& s) const { return s; }
        QString operator()(qint64 i) const { return QString::number(i); }
        QString operator()(double x) const
        {
            const auto d = DeDouble(x);
            // Infinity and NaN have no decimal form and fall back to Qt's own text.
            return d ? TextoCurto(*d) : QString::number(x);
        }
        QString operator()(Currency c) const { return TextoCurto(DeCurrency(c)); }
        QString operator()(const QDate& d) const { return FormatarData(d); }
        QString operator()(const QDateTime& d) const { return FormatarDataHora(d); }
        QString operator()(const QTime& t) const { return t.toString(QStringLiteral("hh:mm:ss")); }
        QString operator()(bool b) const { return b ? QStringLiteral("True") : QStringLiteral("False"); }
    };
    return std::visit(Visita{}, v_);
}

std::optional<qint64> TKvValor::Inteiro() const
{
    if (const auto* i = std::get_if<qint64>(&v_))
        return *i;
    if (const auto* s = std::get_if<QString>(&v_)) {
        bool ok = false;
        const qint64 i = s->trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(i) : std::nullopt;
    }
    if (std::holds_alternative<double>(v_) || std::holds_alternative<Currency>(v_)) {
        // A fraction is refused rather than truncated: 12.0 gives 12, 12.5 gives nothing. The way
        // back through text also catches overflow, since toLongLong fails on 1e19.
        const auto d = Decimal();
        if (!d || !d->EhInteiro())
            return std::nullopt;
        bool ok = false;
        const qint64 i = d->Formatar(0).toLongLong(&ok);
        return ok ? std::optional<qint64>(i) : std::nullopt;
    }
    return std::nullopt;
}

// Dates, times, booleans and an unset value have no decimal reading and give nullopt.
std::optional<TKvDecimal> TKvValor::Decimal() const
{
    if (const auto* i = std::get_if<qint64>(&v_))
        return DeInteiro(*i);
    if (const auto* x = std::get_if<double>(&v_))
        return DeDouble(*x);
    if (const auto* c = std::get_if<Currency>(&v_))
        return DeCurrency(*c);
    if (const auto* s = std::get_if<QString>(&v_))
        return LerDecimal(*s);
    return std::nullopt;
}

QDateTime TKvValor::DataHora() const
{
    QDateTime r;
    if (const auto* dt = std::get_if<QDateTime>(&v_))
        r = *dt;
    else if (const auto* d = std::get_if<QDate>(&v_))
        r = d->isValid() ? QDateTime(*d, QTime(0, 0)) : QDateTime();
    else if (const auto* s = std::get_if<QString>(&v_))
        r = LerDataHora(*s);
    // Invalid moments and those EhDataZero recognises both come out as a null QDateTime, so
    // callers need only isValid().
    return (r.isValid() && !EhDataZero(r.date())) ? r : QDateTime();
}

QTime TKvValor::Hora() const
{
    if (const auto* t = std::get_if<QTime>(&v_))
        return *t;
    // A date without a time reads as midnight here, which TextoDoCampo counts as an empty time.
    const QDateTime dt = DataHora();
    return dt.isValid() ? dt.time() : QTime();
}

bool TKvValor::Booleano() const
{
    if (const auto* b = std::get_if<bool>(&v_))
        return *b;
    // Among texts only "true", in any case, is true; "1" is false. Numbers go through Inteiro(),
    // so a value with a fraction is false as well.
    if (const auto* s = std::get_if<QString>(&v_))
        return s->trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    const auto i = Inteiro();
    return i && *i != 0;
}

// Decimal places of the tcDe kinds, -1 for the others. A new decimal kind needs a line here as
// well as in Formas.
int CasasDoTipo(TKvTipoCampo tipo)
{
    switch (tipo) {
    case TKvTipoCampo::tcDe1: return 1;
    case TKvTipoCampo::tcDe2: return 2;
    case TKvTipoCampo::tcDe3: return 3;
    case TKvTipoCampo::tcDe4: return 4;
    case TKvTipoCampo::tcDe5: return 5;
    case TKvTipoCampo::tcDe6: return 6;
    case TKvTipoCampo::tcDe7: return 7;
    case TKvTipoCampo::tcDe8: return 8;
    case TKvTipoCampo::tcDe10: return 10;
    default: return -1;
    }
}

TKvTextoCampo TextoDoCampo(TKvTipoCampo tipo, const TKvValor& valor, int minimo, int ocorrencias,
                           QChar decimalChar, bool suprimirDecimais)
{
    TKvTextoCampo r;
    const Forma& forma = FormaDe(tipo);
    switch (forma.classe) {
    case cTexto:
    case cDigitos:
        r.texto = valor.Texto().trimmed();
        r.vazio = r.texto.isEmpty();
        break;
    case cTextoOriginal:
        r.texto = valor.Texto();
        r.vazio = r.texto.isEmpty();
        break;
    case cNumeroTexto:
        r.texto = valor.Texto().trimmed();
        // Emptiness is settled before padding, which would turn an empty text into zeros.
        r.vazio = r.texto.isEmpty();
        r.texto = PreencherZeros(r.texto, minimo);
        break;
    case cInteiro:
    case cInteiro64: {
        auto i = valor.Inteiro();
        // A value beyond 32 bits is dropped and written as 0, like one that is no integer at all.
        if (i && forma.classe == cInteiro && (*i < INT32_MIN || *i > INT32_MAX))
            i.reset();
        r.texto = QString::number(i.value_or(0));
        // Zero counts as empty only when ocorrencias is 0; otherwise it is a value to be written.
        r.vazio = r.texto == QLatin1String("0") && ocorrencias == 0;
        r.texto = PreencherZeros(r.texto, minimo);
        break;
    }
    case cDecimal: {
        const int casas = CasasDoTipo(tipo);
        const auto d = valor.Decimal();
        if (!d)
            r.texto = QStringLiteral("0.00");
        else if (suprimirDecimais && d->EhInteiro())
            r.texto = d->Formatar(0);
        else
            r.texto = d->Formatar(casas, decimalChar);
        // Tells the caller that rounding lost digits: 1.005 in a tcDe2 field is written 1.01 and
        // sets this flag.
        r.casasAlem = d && d->TemCasasAlem(casas);
        // Looks at the value and not at its rounded text: 0.004 in a tcDe2 field reads "0.00" but
        // is not empty.
        r.vazio = (!d || d->EhZero()) && ocorrencias == 0;
        r.texto = PreencherZeros(r.texto, minimo);
        break;
    }
    case cData: {
        const QDateTime dt = valor.DataHora();
        r.vazio = !dt.isValid();
        r.texto = r.vazio ? QString() : dt.toString(QString::fromLatin1(forma.formato));
        break;
    }
    case cHora: {
        const QTime t = valor.Hora();
        // Midnight cannot be told from a missing time here; both give empty text.
        r.vazio = !t.isValid() || (t.hour() == 0 && t.minute() == 0 && t.second() == 0);
        r.texto = r.vazio ? QString() : t.toString(QString::fromLatin1(forma.formato));
        break;
    }
    case cBooleano:
        r.texto = valor.Booleano() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case cSemTexto:
        r.suportado = false;
        break;
    }
    return r;
}

TKvCampoCNPJCPF PrepararCNPJCPF(const QString& limpo, bool obrigatorio, bool preencherZeros)
{
    TKvCampoCNPJCPF r;
    const int n = int(limpo.size());
    // The length alone decides, so limpo must come without punctuation: a CPF written with points
    // and dash has 14 characters and would be taken for a CNPJ. An empty number counts as a CNPJ.
    r.ehCNPJ = n == 0 || n > 11;
    r.numero = limpo;
    // "191" is padded to the CPF "00000000191". An empty number becomes fourteen zeros when
    // obrigatorio and stays empty otherwise; informado still reports what was given before
    // padding.
    if (preencherZeros && (!r.ehCNPJ || obrigatorio || n > 0))
        r.numero = PreencherZeros(limpo, r.ehCNPJ ? 14 : 11);
    r.informado = n > 0;
    const QString erro = r.ehCNPJ ? TKvValidador::ValidarCNPJ(r.numero) : TKvValidador::ValidarCPF(r.numero);
    r.digitosInvalidos = !r.numero.isEmpty() && !erro.isEmpty();
    // Measured after padding, so a short number is a wrong length only when preencherZeros is off;
    // more than 14 characters is always wrong.
    const int final = int(r.numero.size());
    r.tamanhoInvalido = final != 0 && final != 11 && final != 14;
    return r;
}

} // namespace kalvo
