// The main of every bench program: runs what is registered, prints the time ratio of each
// pair (ours against a peer) after the table, and exits 1 when a benchmark failed.
#pragma once

#include <string>
#include <vector>

class QString;

namespace kalvo::bench {

// Time of one item of `nosso` over one item of `par` (below 1: ours is faster). Named by the
// benchmark's function (its first argument's run) or by a run with its argument ("BM_X/50"); a
// function run with repetitions is read by its median.
struct Razao {
    std::string rotulo; // "camada/isql-fb (select)"
    std::string nosso;
    std::string par;
    double itensPorIteracaoNosso = 1;
    double itensPorIteracaoPar = 1;
};

// A peer tool found on the PATH (or as given); when it is not, says so on stderr and the
// caller leaves the comparison out.
bool TemFerramenta(const QString& programa);

int Rodar(int argc, char** argv, const std::vector<Razao>& razoes = {});

} // namespace kalvo::bench
