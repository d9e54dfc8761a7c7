// The p50 and p95 of a bench's timed calls, as counters named by their unit ("ms", "us").
#pragma once

#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace kalvo::bench {

void RegistrarPercentis(benchmark::State& state, std::vector<double> tempos, const std::string& unidade);

} // namespace kalvo::bench
