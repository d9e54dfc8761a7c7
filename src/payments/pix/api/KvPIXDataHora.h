#pragma once

// The date-time of the PIX records: the clock time as the text wrote it, with its zone bias
// beside it, and the money and date texts of the same records.

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace kalvo::pix {

// Bias: the zone offset in minutes, positive west of UTC (UTC = clock + bias): 0 for "Z", 180
// for -03:00. BiasSemFuso marks a text read without a zone designator.
constexpr int BiasSemFuso = -1;

// A date-time field of a record. Null is "not set"; the clock is kept as written, never
// converted between zones.
class TKvPIXDataHora {
public:
    TKvPIXDataHora() = default;
    explicit TKvPIXDataHora(const QDateTime& relogio, int bias = 0);

    // Empty text gives a null value; otherwise TextoPIXParaDataHora and TextoPIXParaBias.
    static TKvPIXDataHora DeTexto(const QString& texto);

    bool EhNulo() const { return !relogio_.isValid(); }
    // The clock time as written (time spec UTC only so that no local-time rule touches it).
    QDateTime Relogio() const { return relogio_; }
    int Bias() const { return bias_; }

    // Empty when null. A value read without a designator is written back without one: any
    // offset would claim a zone the text never gave.
    QString Texto() const;
    // As Texto, but null writes the zero date, for the fields whose table asks for it.
    QString TextoComZero() const;
    // The date text "yyyy-mm-dd"; empty when null.
    QString TextoData() const;

    friend bool operator==(const TKvPIXDataHora&, const TKvPIXDataHora&) = default;

private:
    QDateTime relogio_;
    int bias_ = 0;
};

// "2024-05-01T10:20:30.123" and the designator ("Z" when none is given). Null writes the zero
// date 1899-12-30T00:00:00.000.
QString DataHoraParaTextoPIX(const QDateTime& valor, const QString& fuso = QStringLiteral("Z"));
// 0 is "Z", 180 "-03:00", -90 "+01:30"; BiasSemFuso has no designator (empty).
QString FusoParaTextoPIX(int bias);
// Year, month and day are required; missing time parts are 0; no zone conversion. A text that
// gives no valid date-time raises EKvPixException.
QDateTime TextoPIXParaDataHora(const QString& texto);
// "Z" is 0, a trailing "+hh:mm"/"-hh:mm" its bias, anything else BiasSemFuso.
int TextoPIXParaBias(const QString& texto);
// Tolerant money: "," and "." both mark decimals and only the rightmost counts (1.234,56 is
// 1234.56); anything still not a number is 0.
Currency TextoParaValorPIX(const QString& texto);

} // namespace kalvo::pix
