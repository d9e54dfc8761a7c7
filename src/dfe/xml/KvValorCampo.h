#pragma once

// The value handed to the typed field writers and the text each field kind makes of it.

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <concepts>
#include <optional>
#include <variant>

namespace kalvo {

// An exact decimal: digitos x 10^-casas (digitos has no sign and may be empty for zero).
struct TKvDecimal {
    bool negativo = false;
    QString digitos;
    int casas = 0;

    bool EhZero() const;
    bool EhInteiro() const; // no non-zero digit after the point
    // Rounded half away from zero to `casas` (0 or more) places: "1234.50", with `separador`.
    QString Formatar(int casasDesejadas, QChar separador = QLatin1Char('.')) const;
    // Has a non-zero digit beyond that many places.
    bool TemCasasAlem(int casasPermitidas) const;
};

// Whatever a model holds: text, whole number, decimal, money, date, time or flag.
class TKvValor {
public:
    TKvValor() = default;
    TKvValor(const QString& v) : v_(v) {}
    TKvValor(const char* v) : v_(QString::fromUtf8(v)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    TKvValor(T v) : v_(static_cast<qint64>(v)) {}
    TKvValor(bool v) : v_(v) {}
    TKvValor(double v) : v_(v) {}
    TKvValor(Currency v) : v_(v) {}
    TKvValor(const QDate& v) : v_(v) {}
    TKvValor(const QDateTime& v) : v_(v) {}
    TKvValor(const QTime& v) : v_(v) {}

    bool Vazio() const { return v_.index() == 0; }
    // The value as text: numbers in machine form ("1234.5"), dates dd/MM/yyyy.
    QString Texto() const;
    // A whole number, or none (a decimal with a fraction, text that is no integer).
    std::optional<qint64> Inteiro() const;
    // The exact decimal: a double by its shortest text (1.005 is 1.005), money exactly, text in
    // machine form ("12.5" or "12,5"); none when it is no number.
    std::optional<TKvDecimal> Decimal() const;
    // A date (and time); null for no date or the zero date 30/12/1899.
    QDateTime DataHora() const;
    QTime Hora() const;
    bool Booleano() const;

private:
    std::variant<std::monostate, QString, qint64, double, Currency, QDate, QDateTime, QTime, bool> v_;
};

// The decimals of a decimal kind (tcDe1 ... tcDe10), -1 for other kinds.
int CasasDoTipo(TKvTipoCampo tipo);

struct TKvTextoCampo {
    QString texto;
    bool vazio = false;
    bool suportado = true; // false: this kind has no text form here
    bool casasAlem = false; // a decimal with non-zero digits beyond the kind's places
};

// The text of a field of that kind: integers and decimals left-padded with zeros to `minimo`,
// decimals rounded half away from zero ("0.00" when the value is no number), dates in the
// layouts' forms. An integer or decimal is empty only when it is zero and `ocorrencias` is 0.
TKvTextoCampo TextoDoCampo(TKvTipoCampo tipo, const TKvValor& valor, int minimo, int ocorrencias,
                           QChar decimalChar, bool suprimirDecimais);

// A party's CNPJ/CPF field from its cleaned number: none or more than 11 characters make a CNPJ
// (zero-padded to 14 when asked and the number is given or required), 1 to 11 a CPF (padded to
// 11 when asked). A number is never cut.
struct TKvCampoCNPJCPF {
    bool ehCNPJ = false;
    QString numero;
    bool informado = false;        // the cleaned number was not empty
    bool digitosInvalidos = false; // the number written is not empty and its check digits fail
    bool tamanhoInvalido = false;  // the final length is not 0, 11 or 14
};
TKvCampoCNPJCPF PrepararCNPJCPF(const QString& limpo, bool obrigatorio, bool preencherZeros);

} // namespace kalvo
