#pragma once

// What the base back ends share: the refusal of an operation they do not offer.

#include "dfe/codes/KvDFeException.h"

#include <QString>

namespace kalvo {

[[noreturn]] inline void Recusar(const char* operacao, const char* como, const QString& classe)
{
    throw EKvDFeException(QStringLiteral("\"%1\" %2 em: %3").arg(QLatin1String(operacao), QString::fromUtf8(como), classe));
}

} // namespace kalvo
