#pragma once

// The one way to read a JSON text that came from outside (a peer's answer, a downloaded file):
// bounded in depth (see NiveisJson.h) and in size, so that no answer can overflow the stack when
// a value is copied or written, nor fill the memory.

#include "base/Excecoes.h"
#include "base/NiveisJson.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace kalvo {

// Larger than any answer a service sends.
inline constexpr std::size_t kTamanhoJSON = std::size_t(8) << 20;

// The refusal of an answer too deep or too large, naming who sent it.
class EJsonDeFora : public Exception {
public:
    using Exception::Exception;
};

// Reads `texto` sent by `origem` ("do PSP Santander", "do banco"...). Deeper than
// kNiveisJSON or larger than kTamanhoJSON throws E with a text naming `origem`; a text that is
// not JSON reads as a discarded value (is_discarded()), which each reader takes as it always has.
template <class J, class E = EJsonDeFora>
J LerJsonDeFora(const char* texto, std::size_t tamanho, const QString& origem)
{
    if (tamanho > kTamanhoJSON)
        throw E(QStringLiteral("Resposta %1 recusada: maior que %2 MiB").arg(origem).arg(kTamanhoJSON >> 20));
    try {
        return J::parse(texto, texto + tamanho, LimitarNiveisJSON<J>, false);
    } catch (const EJsonFundoDemais&) {
        throw E(QStringLiteral("Resposta %1 recusada: JSON com mais de %2 níveis de aninhamento")
                    .arg(origem)
                    .arg(kNiveisJSON));
    }
}

template <class J, class E = EJsonDeFora>
J LerJsonDeFora(const QByteArray& texto, const QString& origem)
{
    return LerJsonDeFora<J, E>(texto.constData(), std::size_t(texto.size()), origem);
}

// The answer as an object; an empty object when it is not one (or not JSON at all).
template <class J, class E = EJsonDeFora>
J ObjetoJsonDeFora(const QByteArray& texto, const QString& origem)
{
    J j = LerJsonDeFora<J, E>(texto, origem);
    return j.is_object() ? j : J::object();
}

// A whole number of a JSON value that holds one in 64 bits: an integer, or a number with no
// fraction; none for a number past the range (a cast of it would be undefined).
template <class J>
std::optional<std::int64_t> InteiroJson(const J& v)
{
    if (v.is_number_unsigned()) {
        const auto n = v.template get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(n);
    }
    if (v.is_number_integer())
        return v.template get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.template get<double>();
        // 2^63 exactly is out of range; every double below it converts.
        if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

} // namespace kalvo
