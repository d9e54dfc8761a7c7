// Rules of the product datasets: group keys, and the lists a product screen picks from.

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uDadosRegrasAreas.h"

namespace kalvo::regras {

using db::ConjuntoDados;

db::ConjuntoDados::Evento NumerarGrupo(TDados& d, TConjuntosDados& c)
{
    return [&d, &c](ConjuntoDados&) {
        if (c.qryGrupo.estado() == db::EstadoDados::Inserindo)
            Definir(c.qryGrupo, "CODIGO", d.Numerador(QStringLiteral("GRUPO"), QStringLiteral("CODIGO")));
    };
}

void Produtos(TDados& d, TConjuntosDados& c)
{
    c.qryGrupo.antesDeGravar = NumerarGrupo(d, c);
    c.qryGrupo.depoisDeGravar = Comitar(d);

    // Fresh groups, units and suppliers whenever a product or its tax classification opens.
    auto listasDoProduto = [&c](ConjuntoDados&) {
        for (db::ConsultaDados* q : {&c.qryGrupo, &c.qryUnidade, &c.qryFornecedor}) {
            q->fechar();
            q->abrir();
        }
    };
    c.qryProdutos.antesDeAbrir = listasDoProduto;
    c.qryIBS.antesDeAbrir = listasDoProduto;
}

} // namespace kalvo::regras
