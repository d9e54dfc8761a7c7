#pragma once

// The SEFAZ answer targets read the input twice: as the SOAP envelope the answer comes in (the
// service's result element taken out of it) and as the answer document itself.

#include "AlvoDeFuzz.h"

#include "nfe/services/KvNFeWebService.h"

#include <QStringList>

namespace kalvo::fuzz {

inline QString RetornoDoEnvelope(const QString& envelope, const QStringList& resultados)
{
    return nfe::ConteudoDoPrimeiroElemento(envelope, resultados);
}

} // namespace kalvo::fuzz
