#pragma once

#include <QString>

namespace kalvo {

// This computer's name as the store knows it: the host name's first label, upper case,
// at most 15 characters (the key of its VENDAS_TERMINAIS row).
QString NomeDoComputador();

} // namespace kalvo
