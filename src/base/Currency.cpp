/*
 * Does exact money arithmetic on 64-bit counts of ten-thousandths. Operands are widened to 128
 * bits, Dividir rounds the exact result by the chosen rule, and Caber brings it back to 64 bits or
 * throws. Text and doubles pass through the decimal helpers of detalhe instead. The rounding
 * functions at the end share two helpers, one for Currency and one for double, which count the
 * rounding position with opposite signs.
 */
#include "base/Currency.h"

#include "base/Decimal.h"
#include "base/Excecoes.h"

#include <limits>

namespace kalvo {

namespace {

using i128 = __int128;

constexpr std::int64_t maximo = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minimo = std::numeric_limits<std::int64_t>::min();

[[noreturn]] void Estouro()
{
    throw Exception(QStringLiteral("O valor passou do limite que o sistema consegue guardar (cerca de "
                                   "922 trilhões). Confira os números digitados."));
}

// The range is tested while the value is still 128 bits wide, since the cast alone would silently
// drop the high part.
std::int64_t Caber(i128 v)
{
    if (v > maximo || v < minimo)
        Estouro();
    return std::int64_t(v);
}

i128 Potencia10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// n / d rounded to an integer by the rule; d is not zero.
i128 Dividir(i128 n, i128 d, TArredondamento regra)
{
    // With the sign moved to n, d is positive and the remainder can be compared with it directly.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    i128 q = n / d;
    const i128 r = n % d; // same sign as n
    if (r == 0 || regra == arTruncar)
        return q;
    const i128 dobro = r < 0 ? -2 * r : 2 * r;
    // The direction comes from n because q may be zero: -3 / 4 gives q 0 and r -3, and 6 > 4 moves
    // it to -1.
    const i128 passo = n < 0 ? -1 : 1;
    if (dobro > d)
        return q + passo;
    // On an exact half, arMeioLongeDoZero steps away from zero, while arABNT steps only from an
    // odd q and so ends on an even one: 25 / 10 stays 2, 35 / 10 becomes 4.
    if (dobro == d && (regra == arMeioLongeDoZero || q % 2 != 0))
        return q + passo;
    return q;
}

void ConferirCasas(int casas)
{
    if (casas < 0 || casas > Currency::Casas)
        throw Exception(QStringLiteral("Número de casas decimais inválido para valores: %1 (use de 0 a 4).").arg(casas));
}

// A value counted in units of 10^-casas back to ten-thousandths.
Currency DeCasas(i128 v, int casas)
{
    return Currency::FromRaw(Caber(v * Potencia10(Currency::Casas - casas)));
}

[[noreturn]] void DivisaoPorZero()
{
    throw Exception(QStringLiteral("Divisão por zero num cálculo de valores."));
}

} // namespace

Currency Currency::FromInt(std::int64_t reais)
{
    return Currency(Caber(i128(reais) * Escala));
}

// The scale is a power of ten: 12345 at -2 is 123.45, held as 1234500. Beyond four decimals the
// excess is rounded, so 1234567 at -6 is held as 12346.
Currency Currency::FromScaled(std::int64_t valor, int escala)
{
    if (escala < -18 || escala > 18)
        throw Exception(QStringLiteral("Escala decimal inválida: %1.").arg(escala));
    const int casasDoValor = -escala;
    if (casasDoValor <= Casas)
        return Currency(Caber(i128(valor) * Potencia10(Casas - casasDoValor)));
    return Currency(Caber(Dividir(valor, Potencia10(casasDoValor - Casas), arMeioLongeDoZero)));
}

// Scales coarser than -4 lose digits: 1.2345 at -2 gives 123.
std::int64_t Currency::ToScaled(int escala) const
{
    if (escala < -18 || escala > 18)
        throw Exception(QStringLiteral("Escala decimal inválida: %1.").arg(escala));
    const int casasDoValor = -escala;
    if (casasDoValor >= Casas)
        return Caber(i128(v_) * Potencia10(casasDoValor - Casas));
    return Caber(Dividir(v_, Potencia10(Casas - casasDoValor), arMeioLongeDoZero));
}

Currency Currency::FromDouble(double valor)
{
    const auto d = detalhe::DeDouble(valor);
    if (!d)
        throw Exception(QStringLiteral("Valor numérico inválido (não é um número)."));
    const auto c = detalhe::ParaCurrency(*d);
    if (!c)
        Estouro();
    return *c;
}

// Unreadable text and a value too large both come back empty here; FromString tells them apart
// with different messages.
std::optional<Currency> Currency::TryFromString(const QString& texto)
{
    const auto d = detalhe::LerDecimalBR(texto);
    if (!d)
        return std::nullopt;
    return detalhe::ParaCurrency(*d);
}

Currency Currency::FromString(const QString& texto)
{
    const auto d = detalhe::LerDecimalBR(texto);
    if (!d)
        throw Exception(QStringLiteral("\"%1\" não é um valor válido. Digite o valor como 1.234,56.").arg(texto.trimmed()));
    const auto c = detalhe::ParaCurrency(*d);
    if (!c)
        Estouro();
    return *c;
}

QString Currency::ToString(int casas, bool milhares) const
{
    ConferirCasas(casas);
    return detalhe::TextoBR(detalhe::DeCurrency(*this), casas, milhares);
}

QString Currency::ToStringPonto(int casas) const
{
    ConferirCasas(casas);
    auto d = detalhe::DeCurrency(*this);
    // Rounding comes before the split so that a carry reaches the integer part: 1.9999 with two
    // places gives 2.00.
    detalhe::Arredondar(d, casas, arMeioLongeDoZero);
    QString s = d.negativo ? QStringLiteral("-") : QString();
    s += detalhe::ParteInteira(d, 1, QChar());
    if (casas > 0)
        s += u'.' + detalhe::ParteDecimal(d, casas);
    return s;
}

Currency Currency::Arredondado(int casas, TArredondamento regra) const
{
    ConferirCasas(casas);
    // For 1.2450 to two places, 12450 / 100 is a tie at 124: arABNT keeps 1.24, arMeioLongeDoZero
    // gives 1.25.
    return DeCasas(Dividir(v_, Potencia10(Casas - casas), regra), casas);
}

Currency Currency::Produto(Currency a, Currency b, int casas, TArredondamento regra)
{
    ConferirCasas(casas);
    // Eight decimals exactly; one rounding down to `casas`.
    const i128 exato = i128(a.v_) * i128(b.v_);
    return DeCasas(Dividir(exato, Potencia10(2 * Casas - casas), regra), casas);
}

Currency Currency::Quociente(Currency a, Currency b, int casas, TArredondamento regra)
{
    ConferirCasas(casas);
    if (b.v_ == 0)
        DivisaoPorZero();
    // The four decimals of a and b cancel out, so only the wanted places are multiplied in: 10 / 3
    // to two places is 10000000 / 30000, which gives 333, or 3.33.
    return DeCasas(Dividir(i128(a.v_) * Potencia10(casas), b.v_, regra), casas);
}

Currency Currency::Quociente(Currency a, std::int64_t b, int casas, TArredondamento regra)
{
    ConferirCasas(casas);
    if (b == 0)
        DivisaoPorZero();
    // Here b is a plain integer and a keeps its four decimals, so the surplus places go into the
    // divisor: 100000 / 300 also gives 333.
    return DeCasas(Dividir(a.v_, i128(b) * Potencia10(Casas - casas), regra), casas);
}

Currency Currency::Proporcao(Currency valor, Currency parte, Currency todo, int casas, TArredondamento regra)
{
    ConferirCasas(casas);
    if (todo.v_ == 0)
        DivisaoPorZero();
    // valor x parte has eight decimals; over todo (four) leaves four, then down to `casas`.
    const i128 n = i128(valor.v_) * i128(parte.v_);
    const i128 d = i128(todo.v_) * Potencia10(Casas - casas);
    return DeCasas(Dividir(n, d, regra), casas);
}

Currency Currency::operator-() const
{
    // The lowest 64-bit value has no positive counterpart, so negating it throws instead of
    // wrapping; Abs inherits this.
    return Currency(Caber(-i128(v_)));
}

Currency& Currency::operator+=(Currency o)
{
    // Caber throws before the assignment, so an overflow leaves the old value in place.
    v_ = Caber(i128(v_) + o.v_);
    return *this;
}

Currency& Currency::operator-=(Currency o)
{
    v_ = Caber(i128(v_) - o.v_);
    return *this;
}

Currency& Currency::operator*=(std::int64_t n)
{
    v_ = Caber(i128(v_) * n);
    return *this;
}

Currency Currency::Abs() const
{
    return v_ < 0 ? -*this : *this;
}

// Values less than 0.005 apart count as equal: a gap of 0.0049 passes, 0.0050 does not. This is
// not transitive: 1.000 matches 1.004 and 1.004 matches 1.008, yet 1.000 and 1.008 differ.
bool MesmoValor(Currency a, Currency b)
{
    const i128 dif = i128(a.Raw()) - b.Raw();
    return (dif < 0 ? -dif : dif) < 50;
}

bool MesmoValor(double a, double b)
{
    return MesmoValor(Currency::FromDouble(a), Currency::FromDouble(b));
}

namespace {

Currency ArredondarPorDigito(Currency valor, int digito, TArredondamento regra)
{
    // 10^digito; digits below the fourth decimal leave the value as it is.
    if (digito <= -Currency::Casas)
        return valor;
    if (digito > 18)
        throw Exception(QStringLiteral("Casa de arredondamento inválida: %1.").arg(digito));
    // Positive digits round left of the decimal point: digit 2 makes the step 1000000, so 1250.00
    // becomes 1200 under arABNT and 1300 under arMeioLongeDoZero.
    const i128 passo = Potencia10(digito + Currency::Casas);
    return Currency::FromRaw(Caber(Dividir(valor.Raw(), passo, regra) * passo));
}

double ArredondarDouble(double valor, int casas, TArredondamento regra)
{
    auto d = detalhe::DeDouble(valor);
    // A double that DeDouble rejects is returned unchanged, whereas Currency::FromDouble throws
    // for it.
    if (!d)
        return valor;
    detalhe::Arredondar(*d, casas, regra);
    return detalhe::ParaDouble(*d);
}

} // namespace

Currency RoundABNT(Currency valor, int casas)
{
    // The sign flips because casas counts decimals while the helper takes a power of ten: two
    // places is digit -2.
    return ArredondarPorDigito(valor, -casas, arABNT);
}

double RoundABNT(double valor, int casas)
{
    return ArredondarDouble(valor, casas, arABNT);
}

Currency SimpleRoundTo(Currency valor, int digito)
{
    return ArredondarPorDigito(valor, digito, arMeioLongeDoZero);
}

double SimpleRoundTo(double valor, int digito)
{
    return ArredondarDouble(valor, -digito, arMeioLongeDoZero);
}

// Differs from SimpleRoundTo only on exact halves: 2.5 at digit 0 gives 2 here and 3 there.
Currency RoundTo(Currency valor, int digito)
{
    return ArredondarPorDigito(valor, digito, arABNT);
}

double RoundTo(double valor, int digito)
{
    // ArredondarDouble takes decimal places, so this time the digit is the one negated.
    return ArredondarDouble(valor, -digito, arABNT);
}

} // namespace kalvo
