#include "app/uAcoesConsReceber.h"

#include "people/telas/uAcoesBaixaConsReceber.h"

namespace kalvo {

TAcoesConsReceber AcoesDoConsReceber()
{
    TAcoesConsReceber a;
    TAcoesBaixaConsReceber::Ligar(a);
    return a;
}

} // namespace kalvo
