#include "app/uAcoesConsReceber.h"

namespace kalvo {

TAcoesConsReceber AcoesDoConsReceber()
{
    TAcoesConsReceber a;
    return a;
}

} // namespace kalvo
