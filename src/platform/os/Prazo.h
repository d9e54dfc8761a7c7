#pragma once

#include <chrono>

namespace kalvo::os {

// A deadline on the monotonic clock (a clock change cannot stretch or cut a wait).
class Prazo {
public:
    explicit Prazo(int ms) : limite_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0)) {}

    // Milliseconds left, never negative.
    int Restante() const
    {
        const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(limite_ - std::chrono::steady_clock::now()).count();
        return falta > 0 ? int(falta) : 0;
    }
    bool Vencido() const { return std::chrono::steady_clock::now() >= limite_; }

private:
    std::chrono::steady_clock::time_point limite_;
};

} // namespace kalvo::os
