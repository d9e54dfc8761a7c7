#include "dfe/codes/KvDFeAleatorio.h"

#include "dfe/codes/KvDFeException.h"

#include <openssl/rand.h>

#include <limits>

namespace kalvo {

std::uint64_t SortearInteiro(std::uint64_t maximo)
{
    if (maximo == std::numeric_limits<std::uint64_t>::max())
        maximo -= 1; // keeps the span below representable; never asked for in practice
    const std::uint64_t faixa = maximo + 1;
    // Values at or above the last whole multiple of the span are drawn again, so every result
    // is equally likely.
    const std::uint64_t limite = std::numeric_limits<std::uint64_t>::max()
        - std::numeric_limits<std::uint64_t>::max() % faixa;
    for (;;) {
        std::uint64_t v = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
            throw EKvDFeException(QStringLiteral("Gerador de números aleatórios indisponível"));
        if (v < limite)
            return v % faixa;
    }
}

} // namespace kalvo
