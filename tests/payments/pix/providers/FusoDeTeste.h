/*
 * Sets TZ for the object's lifetime and calls tzset after each change so the C library takes it
 * up; tinha_ separates an unset variable from an empty one, so the destructor knows whether to
 * restore or remove it.
 */
#pragma once

// The machine's time zone for one test, put back afterwards.

#include <cstdlib>
#include <ctime>
#include <string>

namespace kalvo::pix::teste {

class FusoDeTeste {
public:
    explicit FusoDeTeste(const char* tz)
    {
        if (const char* v = std::getenv("TZ")) {
            tinha_ = true;
            antes_ = v;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~FusoDeTeste()
    {
        if (tinha_)
            ::setenv("TZ", antes_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    FusoDeTeste(const FusoDeTeste&) = delete;
    FusoDeTeste& operator=(const FusoDeTeste&) = delete;

private:
    bool tinha_ = false;
    std::string antes_;
};

} // namespace kalvo::pix::teste
