// The CF-e work of every sale at the register: the sale data written for the SAT, and the
// authorised document the SAT returns read back, for a small, a usual and a large sale.

#include "VendaDeBench.h"

#include <benchmark/benchmark.h>

#include "Comparacao.h"

namespace {

using namespace kalvo;
using namespace kalvo::cfe;

using kalvo::bench::PreencherVenda;

void BM_GerarDadosDeVenda(benchmark::State& state)
{
    TCFe cfe;
    PreencherVenda(cfe, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cfe.GerarXML(true));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GerarDadosDeVenda)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_GerarCompleto(benchmark::State& state)
{
    TCFe cfe;
    PreencherVenda(cfe, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cfe.GerarXML(false));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GerarCompleto)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_LerAutorizado(benchmark::State& state)
{
    TCFe origem;
    PreencherVenda(origem, int(state.range(0)));
    const QByteArray xml = origem.GerarXML(false);
    TCFe cfe;
    for (auto _ : state) {
        cfe.SetXMLString(xml);
        if (cfe.Det.Count() != state.range(0)) {
            state.SkipWithError("itens perdidos na leitura");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LerAutorizado)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return kalvo::bench::Rodar(argc, argv);
}
