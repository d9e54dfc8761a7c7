/*
 * Holds one column value as a tagged kind plus the storage that kind uses, and converts between
 * kinds. Integers, decimals and booleans share i_, while dates, times and timestamps share dt_.
 * The como... readers switch on the kind and either convert, give a default or throw ErroUsoBanco.
 * ConverterPara goes the other way, turning a caller's QVariant into the kind a column holds.
 */
#include "platform/db/Valor.h"

#include "base/TextoBR.h"
#include "platform/db/ErroBanco.h"

namespace kalvo::db {

Valor Valor::inteiro(qint64 v) { Valor r; r.tipo_ = Tipo::Inteiro; r.i_ = v; return r; }
Valor Valor::decimal(qint64 e, int esc) { Valor r; r.tipo_ = Tipo::Decimal; r.i_ = e; r.escala_ = esc; return r; }
// Keeps the raw scaled integer, so no rounding happens: 12.50 is stored as 125000 with scale -4.
Valor Valor::moeda(Currency v) { return decimal(v.Raw(), -Currency::Casas); }
Valor Valor::real(double v) { Valor r; r.tipo_ = Tipo::Real; r.r_ = v; return r; }
Valor Valor::texto(QString v) { Valor r; r.tipo_ = Tipo::Texto; r.s_ = std::move(v); return r; }
Valor Valor::bytes(QByteArray v) { Valor r; r.tipo_ = Tipo::Bytes; r.b_ = std::move(v); return r; }
// A date is kept as its midnight, so it can be read as a timestamp without conversion.
Valor Valor::data(QDate v) { Valor r; r.tipo_ = Tipo::Data; r.dt_ = QDateTime(v, QTime(0, 0)); return r; }
// The fixed day is only a carrier: with the same day in each, two equal times compare equal
// through dt_.
Valor Valor::hora(QTime v) { Valor r; r.tipo_ = Tipo::Hora; r.dt_ = QDateTime(QDate(1, 1, 1), v); return r; }
Valor Valor::dataHora(QDateTime v) { Valor r; r.tipo_ = Tipo::DataHora; r.dt_ = std::move(v); return r; }
Valor Valor::logico(bool v) { Valor r; r.tipo_ = Tipo::Logico; r.i_ = v ? 1 : 0; return r; }

// Picks the kind from the variant's own type, with no column to guide it; types not listed become
// text.
Valor Valor::deVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return logico(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: return inteiro(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return real(v.toDouble());
    case QMetaType::QDate: return data(v.toDate());
    case QMetaType::QTime: return hora(v.toTime());
    case QMetaType::QDateTime: return dataHora(v.toDateTime());
    case QMetaType::QByteArray: return bytes(v.toByteArray());
    default: return texto(v.toString());
    }
}

namespace {
QString decimalComoTexto(qint64 v, int escala)
{
    if (escala >= 0) {
        QString s = QString::number(v);
        // A positive scale is a power of ten: 12 with scale 2 reads "1200".
        return escala == 0 ? s : s + QString(escala, '0');
    }
    const int casas = -escala;
    const bool neg = v < 0;
    // Work on the unsigned magnitude so INT64_MIN does not overflow.
    const quint64 mag = neg ? quint64(0) - quint64(v) : quint64(v);
    // Padding to casas + 1 digits leaves at least one digit before the point. For -5 with scale
    // -2, "5" becomes "005", then "0.05", and the sign goes on last: "-0.05".
    QString digitos = QString::number(mag).rightJustified(casas + 1, '0');
    digitos.insert(digitos.size() - casas, '.');
    return neg ? '-' + digitos : digitos;
}
} // namespace

// Gives machine text, not pt-BR: a point for decimals and year-first dates, whatever the locale.
QString Valor::comoTexto() const
{
    switch (tipo_) {
    case Tipo::Nulo: return {};
    case Tipo::Inteiro: return QString::number(i_);
    case Tipo::Decimal: return decimalComoTexto(i_, escala_);
    // Seventeen significant digits are enough to read back the same double.
    case Tipo::Real: return QString::number(r_, 'g', 17);
    case Tipo::Texto: return s_;
    case Tipo::Bytes: return QString::fromUtf8(b_);
    case Tipo::Data: return dt_.date().toString(Qt::ISODate);
    case Tipo::Hora: return dt_.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    case Tipo::DataHora: return dt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Tipo::Logico: return i_ ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

qint64 Valor::comoInteiro() const
{
    switch (tipo_) {
    case Tipo::Nulo: return 0;
    case Tipo::Inteiro:
    case Tipo::Logico: return i_;
    case Tipo::Decimal: {
        // Integer division drops the decimals toward zero: 1299 with scale -2 gives 12, and -1299
        // gives -12.
        qint64 v = i_;
        for (int k = escala_; k < 0; ++k)
            v /= 10;
        return v;
    }
    case Tipo::Real: return qint64(r_);
    case Tipo::Texto:
    case Tipo::Bytes: {
        bool ok = false;
        // Spaces around the number are accepted, but text such as "12.5" or an empty text throws.
        const qint64 v = comoTexto().trimmed().toLongLong(&ok);
        if (!ok)
            throw ErroUsoBanco(QStringLiteral("O valor \"%1\" não é um número inteiro.").arg(comoTexto()));
        return v;
    }
    default:
        throw ErroUsoBanco(QStringLiteral("Uma data não pode ser lida como número."));
    }
}

// Text may have decimals here, with a point. Kinds without a case of their own go through
// comoInteiro, so null gives 0, bytes must spell a whole number and dates throw.
double Valor::comoReal() const
{
    switch (tipo_) {
    case Tipo::Real: return r_;
    case Tipo::Decimal: {
        double v = double(i_);
        for (int k = escala_; k < 0; ++k)
            v /= 10.0;
        return v;
    }
    case Tipo::Texto: {
        bool ok = false;
        const double v = s_.trimmed().toDouble(&ok);
        if (!ok)
            throw ErroUsoBanco(QStringLiteral("O valor \"%1\" não é um número.").arg(s_));
        return v;
    }
    default: return double(comoInteiro());
    }
}

Currency Valor::comoMoeda() const
{
    switch (tipo_) {
    case Tipo::Nulo: return {};
    // Goes from scaled integer to Currency without passing through a double.
    case Tipo::Decimal: return Currency::FromScaled(i_, escala_);
    case Tipo::Inteiro: return Currency::FromInt(i_);
    case Tipo::Real: return Currency::FromDouble(r_);
    case Tipo::Texto: {
        // pt-BR when it has a comma ("1.234,56"); else a machine number ("12.50"), read exactly.
        QString t = s_.trimmed();
        // "12.50" becomes "12,50" for the pt-BR parser. "1.234,56" already has a comma and keeps
        // its point as a thousands separator. With no comma, a point marks decimals.
        if (!t.contains(','))
            t.replace('.', ',');
        if (auto c = Currency::TryFromString(t))
            return *c;
        throw ErroUsoBanco(QStringLiteral("O valor \"%1\" não é um valor em dinheiro.").arg(s_));
    }
    default:
        throw ErroUsoBanco(QStringLiteral("Este valor não pode ser lido como dinheiro."));
    }
}

QByteArray Valor::comoBytes() const { return tipo_ == Tipo::Bytes ? b_ : comoTexto().toUtf8(); }
// Other kinds, text included, give an invalid date rather than throwing; comoHora and comoDataHora
// do likewise.
QDate Valor::comoData() const { return (tipo_ == Tipo::Data || tipo_ == Tipo::DataHora) ? dt_.date() : QDate(); }
QTime Valor::comoHora() const
{
    return (tipo_ == Tipo::Hora || tipo_ == Tipo::DataHora) ? dt_.time() : QTime();
}
QDateTime Valor::comoDataHora() const { return (tipo_ == Tipo::Data || tipo_ == Tipo::DataHora) ? dt_ : QDateTime(); }
bool Valor::comoLogico() const
{
    // Text is true for "S", "1" or "true" and false for anything else, with no error. The
    // remaining kinds are true when comoInteiro is not zero, so null is false and dates throw.
    if (tipo_ == Tipo::Texto)
        return s_.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0 || s_ == QStringLiteral("1")
            || s_.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return comoInteiro() != 0;
}

QVariant Valor::comoVariant() const
{
    switch (tipo_) {
    case Tipo::Nulo: return {};
    case Tipo::Inteiro: return QVariant(i_);
    case Tipo::Decimal: return QVariant(comoReal());
    case Tipo::Real: return QVariant(r_);
    case Tipo::Texto: return QVariant(s_);
    case Tipo::Bytes: return QVariant(b_);
    case Tipo::Data: return QVariant(dt_.date());
    case Tipo::Hora: return QVariant(dt_.time());
    case Tipo::DataHora: return QVariant(dt_);
    case Tipo::Logico: return QVariant(i_ != 0);
    }
    return {};
}

// Values of different kinds are unequal even when they show the same number: integer 1 differs
// from decimal 1. Two nulls are equal, unlike in SQL.
bool operator==(const Valor& a, const Valor& b)
{
    if (a.tipo_ != b.tipo_)
        return false;
    switch (a.tipo_) {
    case Valor::Tipo::Nulo: return true;
    case Valor::Tipo::Inteiro:
    case Valor::Tipo::Logico: return a.i_ == b.i_;
    case Valor::Tipo::Decimal:
        if (a.escala_ == b.escala_)
            return a.i_ == b.i_;
        // Different scales meet in Currency: 1250 with scale -2 and 12500 with scale -3 are both
        // 12.5.
        return a.comoMoeda() == b.comoMoeda();
    case Valor::Tipo::Real: return a.r_ == b.r_;
    case Valor::Tipo::Texto: return a.s_ == b.s_;
    case Valor::Tipo::Bytes: return a.b_ == b.b_;
    case Valor::Tipo::Data:
    case Valor::Tipo::Hora:
    case Valor::Tipo::DataHora: return a.dt_ == b.dt_;
    }
    return false;
}

namespace {

// Common exit for a value that does not convert; noreturn lets callers use the result right after
// the check.
[[noreturn]] void naoServe(const QVariant& v, const QString& campo)
{
    throw ErroUsoBanco(QStringLiteral("O valor \"%1\" não serve para o campo %2.").arg(v.toString(), campo));
}

// Goes through Currency whatever the source, with anything that is not a listed number type read
// as pt-BR text.
Valor decimalDe(const QVariant& v, int escala, const QString& campo)
{
    Currency c;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short: c = Currency::FromInt(v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: c = Currency::FromDouble(v.toDouble()); break;
    default: {
        const auto lido = TentarLerValorBR(v.toString());
        if (!lido)
            naoServe(v, campo);
        c = *lido;
    }
    }
    // A positive scale is treated as 0, and one finer than Currency's four places stays at four.
    // The value 12.5 becomes 1250 with scale -2 for a column of two places, and 125000 with scale
    // -4 for a column of six.
    const int e = escala < 0 ? escala : 0;
    return Valor::decimal(e < -Currency::Casas ? c.Raw() : c.ToScaled(e), e < -Currency::Casas ? -Currency::Casas : e);
}

} // namespace

// An invalid or null variant gives a null value for any column kind; whether the column accepts
// null is not checked here. Otherwise the result has the kind of the column or the call throws.
Valor ConverterPara(const QVariant& v, TipoCampo tipo, int escala, const QString& nomeDoCampo)
{
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = true;
    switch (tipo) {
    case TipoCampo::Texto:
    case TipoCampo::Memo:
        return Valor::texto(v.toString());
    case TipoCampo::Bytes:
        return Valor::bytes(v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray());
    case TipoCampo::Inteiro: {
        if (v.typeId() == QMetaType::QString) {
            // Text must be plain digits with an optional sign: " 42 " gives 42 and "4.2" is
            // refused.
            const qint64 n = v.toString().trimmed().toLongLong(&ok);
            if (!ok)
                naoServe(v, nomeDoCampo);
            return Valor::inteiro(n);
        }
        // A double must be whole: 3.0 passes and 3.5 is refused. Without this check toLongLong
        // would round it silently.
        if (v.typeId() == QMetaType::Double && v.toDouble() != double(qint64(v.toDouble())))
            naoServe(v, nomeDoCampo);
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            naoServe(v, nomeDoCampo);
        return Valor::inteiro(n);
    }
    case TipoCampo::Decimal:
        return decimalDe(v, escala, nomeDoCampo);
    case TipoCampo::Real: {
        if (v.typeId() == QMetaType::QString) {
            const auto n = TentarLerNumeroBR(v.toString());
            if (!n)
                naoServe(v, nomeDoCampo);
            return Valor::real(*n);
        }
        const double n = v.toDouble(&ok);
        if (!ok)
            naoServe(v, nomeDoCampo);
        return Valor::real(n);
    }
    case TipoCampo::Logico:
        // Uses the rules of comoLogico because QVariant's own toBool takes a text such as "N" for
        // true.
        if (v.typeId() == QMetaType::QString)
            return Valor::logico(Valor::texto(v.toString()).comoLogico());
        return Valor::logico(v.toBool());
    case TipoCampo::Data: {
        const QDate d = v.typeId() == QMetaType::QString ? LerData(v.toString()) : v.toDate();
        if (!d.isValid())
            naoServe(v, nomeDoCampo);
        return Valor::data(d);
    }
    case TipoCampo::Hora: {
        const QTime t = v.toTime();
        if (!t.isValid())
            naoServe(v, nomeDoCampo);
        return Valor::hora(t);
    }
    case TipoCampo::DataHora: {
        // A plain date becomes its midnight and text goes through LerDataHora; other types rely on
        // QVariant's conversion, and the check below refuses what comes out invalid.
        const QDateTime dt = v.typeId() == QMetaType::QDate     ? QDateTime(v.toDate(), QTime(0, 0))
                           : v.typeId() == QMetaType::QString ? LerDataHora(v.toString())
                                                              : v.toDateTime();
        if (!dt.isValid())
            naoServe(v, nomeDoCampo);
        return Valor::dataHora(dt);
    }
    }
    // Reached only when tipo is none of the enumerators.
    naoServe(v, nomeDoCampo);
}

} // namespace kalvo::db
