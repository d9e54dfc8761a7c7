#pragma once

// A handler that Qt calls itself (a slot, an event override, an event filter, a timer) runs its
// action through NoHandler: a failure is shown there, as the program's hook shows any other,
// and never crosses Qt's frames, which are built without exception cleanup and so would keep
// what they hold (a click's weak pointer, an event's points).

#include "shell/uGanchoErro.h"

#include <exception>

namespace kalvo {

template <class F>
void NoHandler(QObject* receptor, F&& acao)
{
    try {
        acao();
    } catch (const std::exception& erro) {
        // Without the program's application object (a test's) the failure goes on as before.
        if (!TAplicacao::TratarFalha(receptor, erro))
            throw;
    }
}

} // namespace kalvo
