#pragma once

#include <QString>

namespace kalvo {

// The name of a card brand code as the binding dialog lists it ("06" is "Elo"); a code not in
// the table comes back unchanged.
QString NomeDaBandeira(const QString& codigo);

} // namespace kalvo
