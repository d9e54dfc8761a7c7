#pragma once

#include "dfe/codes/KvDFeException.h"

#include <QString>
#include <functional>

// The message of the fiscal-core failure the call raises; empty when it raises none.
inline QString MensagemDe(const std::function<void()>& chamada)
{
    try {
        chamada();
    } catch (const kalvo::EKvDFeException& e) {
        return e.mensagem();
    }
    return {};
}
