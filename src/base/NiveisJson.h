#pragma once

// A limit on how deep a JSON text read from outside may nest. nlohmann's reading holds any depth,
// but its writing (and so every error text that shows a value) recurses once a level: a value
// nested without end, once read, overflows the stack the first time it is written.

namespace kalvo {

// Deeper than any answer a service sends.
inline constexpr int kNiveisJSON = 256;

// Thrown by LimitarNiveisJSON to stop a reading.
struct EJsonFundoDemais {};

// A parse callback, for nlohmann's parse(texto, LimitarNiveisJSON<Json>, ...).
template <class J>
bool LimitarNiveisJSON(int nivel, typename J::parse_event_t, J&)
{
    if (nivel > kNiveisJSON)
        throw EJsonFundoDemais{};
    return true;
}

} // namespace kalvo
