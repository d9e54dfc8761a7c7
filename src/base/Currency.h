#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace kalvo {

// How a value loses decimals.
enum TArredondamento {
    arMeioLongeDoZero, // a half goes away from zero: 2,675 -> 2,68; -2,675 -> -2,68
    arABNT,            // ABNT NBR 5891: a discarded 5 with nothing after it goes to the even
                       // neighbour (0,125 -> 0,12; 0,135 -> 0,14); anything above the half goes up.
                       // On exact values this is the same as ties to even.
    arTruncar,         // the discarded digits are dropped (towards zero)
};

// Money: a 64-bit count of ten-thousandths, so sums and differences are exact.
// Every loss of decimals is an explicit call that names its rule; overflow throws
// kalvo::Exception instead of wrapping.
class Currency {
public:
    static constexpr std::int64_t Escala = 10000; // units per 1,00
    static constexpr int Casas = 4;

    constexpr Currency() noexcept = default;

    static constexpr Currency FromRaw(std::int64_t decimosDeMilesimo) noexcept { return Currency(decimosDeMilesimo); }
    constexpr std::int64_t Raw() const noexcept { return v_; }

    static Currency FromInt(std::int64_t reais);

    // Database NUMERIC values as the client gives them: a raw integer and the negative decimal
    // exponent (-2 for NUMERIC(15,2), -4 for NUMERIC(15,4)). Digits beyond the fourth decimal
    // are rounded half away from zero.
    static Currency FromScaled(std::int64_t valor, int escala);
    // The value as a raw integer at that scale, rounded half away from zero (2,345 at -2 is 235).
    std::int64_t ToScaled(int escala) const;

    // Doubles only at the edges (rates, old records): the double is taken at 15 significant
    // digits, which removes binary noise (2.675 is 2,675), then rounded half away from zero to
    // four decimals. NaN, infinity and values beyond the range throw.
    static Currency FromDouble(double valor);
    double ToDouble() const noexcept { return double(v_) / double(Escala); }

    // pt-BR text. Reading accepts "1234,56", "1.234,56", "0,5", ",5", "12", "-3,40"; a point is
    // only a thousands separator, so "1234.56" is refused rather than guessed. More than four
    // decimals are rounded half away from zero. Bad text throws kalvo::Exception.
    static Currency FromString(const QString& texto);
    static std::optional<Currency> TryFromString(const QString& texto);
    // "1.234,56", "-0,50": rounded half away from zero to the given decimals (0 to 4).
    QString ToString(int casas = 2, bool milhares = true) const;
    // Machine text with a point and no grouping ("1234.56"), for XML, QR codes and web services.
    QString ToStringPonto(int casas = 2) const;

    // Rounding to a number of decimals (0 to 4; 4 leaves the value as it is).
    Currency Arredondado(int casas = 2, TArredondamento regra = arMeioLongeDoZero) const;
    Currency ArredondadoABNT(int casas = 2) const { return Arredondado(casas, arABNT); }

    // a x b computed exactly (eight decimals) and then rounded once to `casas` (0 to 4):
    // quantity x price, discount per unit x quantity.
    static Currency Produto(Currency a, Currency b, int casas = 2, TArredondamento regra = arMeioLongeDoZero);
    // a / b rounded once to `casas`; a zero divisor throws.
    static Currency Quociente(Currency a, Currency b, int casas = 4, TArredondamento regra = arMeioLongeDoZero);
    static Currency Quociente(Currency a, std::int64_t b, int casas = 4, TArredondamento regra = arMeioLongeDoZero);
    // valor x parte / todo in one exact step (a discount spread over the items by their share).
    static Currency Proporcao(Currency valor, Currency parte, Currency todo, int casas = 2,
                              TArredondamento regra = arMeioLongeDoZero);

    Currency operator-() const;
    Currency& operator+=(Currency o);
    Currency& operator-=(Currency o);
    Currency& operator*=(std::int64_t n);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, std::int64_t n) { return a *= n; }
    friend Currency operator*(std::int64_t n, Currency a) { return a *= n; }

    friend constexpr bool operator==(Currency a, Currency b) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) noexcept = default;

    Currency Abs() const;
    constexpr bool EhZero() const noexcept { return v_ == 0; }

private:
    constexpr explicit Currency(std::int64_t v) noexcept : v_(v) {}
    std::int64_t v_ = 0;
};

// Two money values closer than 0,005 count as the same amount (0,004 apart: same; 0,005: not).
bool MesmoValor(Currency a, Currency b);
// The same for doubles; each side is first taken as Currency, so 100.005 against 100.00 is a
// difference of 0,005 (not 0.00499999... as in binary).
bool MesmoValor(double a, double b);

// The rounding names of the fiscal and sale rules. `casas` counts decimals; the Simple/RoundTo
// pair keeps the digit convention of the routines they stand for (-2 means two decimals).
Currency RoundABNT(Currency valor, int casas = 2);
double RoundABNT(double valor, int casas = 2);
// Half away from zero.
Currency SimpleRoundTo(Currency valor, int digito = -2);
double SimpleRoundTo(double valor, int digito = -2);
// Ties to even on the decimal value.
Currency RoundTo(Currency valor, int digito);
double RoundTo(double valor, int digito);

} // namespace kalvo
