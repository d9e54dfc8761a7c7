#pragma once

// Internal helpers of the layer over the Firebird client's object API.

#include "platform/db/ErroBanco.h"

#include <firebird/Interface.h>

namespace kalvo::db::fb {

// Loads the client library on first use; throws ErroBanco when it cannot be loaded.
Firebird::IMaster* mestre();
Firebird::IUtil* util();

// A status of our own for one call; disposed at the end of the scope.
struct Estado {
    Estado();
    ~Estado();
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;
    Firebird::IStatus* status;
    Firebird::ThrowStatusWrapper w;
};

// The engine failure as ErroBanco with every code of its vector.
ErroBanco converter(const Firebird::FbException& e);
[[noreturn]] void lancar(const Firebird::FbException& e);

// Runs f(ThrowStatusWrapper*) and converts engine failures.
template <class F>
auto chamar(F&& f)
{
    Estado e;
    try {
        return f(&e.w);
    } catch (const Firebird::FbException& x) {
        lancar(x);
    }
}

} // namespace kalvo::db::fb
