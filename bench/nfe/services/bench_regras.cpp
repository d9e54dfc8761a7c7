// The local rule check of an NFC-e, which the contingency path runs while the customer waits:
// a small, a usual and a large sale.

#include "NotasValidas.h"

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;
using namespace kalvo::nfe;

void BM_ValidarRegrasNFCe(benchmark::State& state)
{
    const int itens = int(state.range(0));
    teste::Conferencia c;
    for (int i = 2; i <= itens; ++i) {
        TProd& p = teste::NovoItem(c.nfe, i).Prod;
        p.cEAN = p.cEANTrib = QStringLiteral("SEM GTIN");
    }
    const Currency total = Currency::FromInt(10 * itens);
    c.nfe.Total.ICMSTot.vProd = c.nfe.Total.ICMSTot.vNF = c.nfe.pag.Items(0).vPag = total;
    for (auto _ : state) {
        TNFeValidarRegras r(c.nfe);
        r.Ambiente = c.ambiente;
        r.CodigoUF = c.codigoUF;
        if (!r.Validar(c.agora)) {
            state.SkipWithError(qPrintable(r.Erros));
            break;
        }
        benchmark::DoNotOptimize(r.Erros);
    }
    state.SetItemsProcessed(state.iterations() * itens);
}
BENCHMARK(BM_ValidarRegrasNFCe)->Arg(1)->Arg(50)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
