#pragma once

#include "people/telas/uConsReceber.h"

namespace kalvo {

// The receivables browser's actions, each bound to the module that carries it out.
TAcoesConsReceber AcoesDoConsReceber();

} // namespace kalvo
