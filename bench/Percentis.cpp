/*
 * Sorts a bench's timings and stores two of them as counters; an empty list adds none.
 */
#include "Percentis.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace kalvo::bench {

void RegistrarPercentis(benchmark::State& state, std::vector<double> tempos, const std::string& unidade)
{
    if (tempos.empty())
        return;
    std::sort(tempos.begin(), tempos.end());
    state.counters["p50_" + unidade] = tempos[tempos.size() / 2];
    // Twenty timings give index 19, the largest.
    state.counters["p95_" + unidade] = tempos[std::min(tempos.size() - 1, tempos.size() * 95 / 100)];
}

} // namespace kalvo::bench
