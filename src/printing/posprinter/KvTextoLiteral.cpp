/*
 * Swaps escaped marks back to angle brackets in its own copy.
 */
#include "printing/posprinter/KvTextoLiteral.h"

namespace kalvo {

QByteArray RestaurarLiterais(QByteArray texto)
{
    texto.replace(cMenorLiteral, '<');
    texto.replace(cMaiorLiteral, '>');
    return texto;
}

} // namespace kalvo
