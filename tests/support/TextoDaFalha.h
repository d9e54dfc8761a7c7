#pragma once

#include "base/Excecoes.h"

#include <QString>

#include <utility>

namespace kalvo::teste {

// The operator's text of the E the call raises; `semFalha` when it raises nothing. Other
// exceptions pass through, so a failure of the wrong kind still fails the test.
template <class E = Exception, class F>
QString TextoDaFalha(F&& chamada, const QString& semFalha = {})
{
    try {
        std::forward<F>(chamada)();
    } catch (const E& e) {
        return e.mensagem();
    }
    return semFalha;
}

} // namespace kalvo::teste
