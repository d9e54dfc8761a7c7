#pragma once

#include <cstdint>

namespace kalvo {

// A whole number from 0 to `maximo`, both included, drawn evenly from the operating system's
// cryptographic generator (access-key codes and mask keys must not be guessable).
std::uint64_t SortearInteiro(std::uint64_t maximo);

} // namespace kalvo
