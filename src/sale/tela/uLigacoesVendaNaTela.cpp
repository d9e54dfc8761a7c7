/*
 * Holds the program's one set of sale-screen bindings, created on the first call and handed out by
 * reference.
 */
#include "sale/tela/uLigacoesVendaNaTela.h"

namespace kalvo {

TLigacoesVendaNaTela& LigacoesVendaNaTela()
{
    static TLigacoesVendaNaTela l;
    return l;
}

} // namespace kalvo
