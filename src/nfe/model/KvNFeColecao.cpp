/*
 * Throws the two list errors outside the template, so the list header does not have to include the
 * exception header itself.
 */
#include "nfe/model/KvNFeColecao.h"

#include "base/Excecoes.h"

namespace kalvo::nfe {

void ErroIndiceDaLista(int indice, int quantidade)
{
    throw Exception(QStringLiteral("Índice fora dos limites da lista: %1 (itens na lista: %2)")
                        .arg(indice)
                        .arg(quantidade));
}

void ErroItemNuloNaLista()
{
    throw Exception(QStringLiteral("Item nulo não pode ser colocado na lista"));
}

} // namespace kalvo::nfe
