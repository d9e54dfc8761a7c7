#include "app/uAcoesConsReceber.h"

#include "people/telas/uAcoesBaixaConsReceber.h"
#include "people/telas/uAvisoDoConsReceber.h"
#include "people/telas/uBoletoDoConsReceber.h"

namespace kalvo {

TAcoesConsReceber AcoesDoConsReceber()
{
    TAcoesConsReceber a;
    TAcoesBaixaConsReceber::Ligar(a);
    a.boleto = &EmitirBoletosDoConsReceber;
    a.aviso = &CobrarAtrasadosDoConsReceber;
    return a;
}

} // namespace kalvo
