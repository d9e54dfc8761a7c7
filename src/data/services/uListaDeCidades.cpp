/*
 * Reopens the city query and copies it into three parallel lists, so one index gives the bare
 * name, the "name - UF" item and the key of a row.
 */
#include "data/services/uListaDeCidades.h"

#include "platform/db/ConsultaDados.h"

namespace kalvo {

TListaDeCidades LerListaDeCidades(db::ConsultaDados& cidades)
{
    cidades.fechar();
    cidades.abrir();
    TListaDeCidades r;
    for (int i = 0; i < cidades.quantidade(); ++i) {
        const QString descricao = cidades.valorEm(i, 1).comoTexto().trimmed();
        r.nomes << descricao;
        r.itens << descricao + QStringLiteral(" - ") + cidades.valorEm(i, 2).comoTexto().trimmed();
        r.chaves << cidades.valorEm(i, 0).comoTexto();
    }
    return r;
}

} // namespace kalvo
