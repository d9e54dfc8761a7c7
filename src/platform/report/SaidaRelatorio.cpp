/*
 * Holds the one shared set of screen hooks, built on first use.
 */
#include "platform/report/SaidaRelatorio.h"

namespace kalvo {

TLigacoesSaidaRelatorio& LigacoesSaidaRelatorio()
{
    static TLigacoesSaidaRelatorio l;
    return l;
}

} // namespace kalvo
